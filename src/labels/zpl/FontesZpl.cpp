#include "labels/zpl/FontesZpl.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace korva::zpl {

namespace {

struct Celula {
    char nome;
    int altura, largura;
};
// Cell sizes of the resident bitmap fonts, dots.
constexpr Celula kCelulas[] = {{'A', 9, 5},   {'B', 11, 7},  {'C', 18, 10}, {'D', 18, 10},
                               {'E', 28, 15}, {'F', 26, 13}, {'G', 60, 40}, {'H', 21, 13}};

const Celula *celula(QChar nome)
{
    for (const Celula &c : kCelulas)
        if (QLatin1Char(c.nome) == nome)
            return &c;
    return nullptr;
}

class MedidaQt final : public MedidaTexto {
public:
    double largura(const QString &texto, const Fonte &fonte) const override
    {
        return QFontMetricsF(fonteQt(fonte)).horizontalAdvance(texto);
    }
};

} // namespace

Fonte resolveFonte(QChar nome, int altura, int largura)
{
    Fonte f;
    nome = nome.toUpper();
    const Celula *c = celula(nome);
    if (!c) {   // font 0 and fonts the printer would have downloaded: scalable
        f.nome = QLatin1Char('0');
        if (altura <= 0 && largura <= 0)
            altura = largura = 15;
        f.altura = altura > 0 ? altura : largura;
        f.largura = largura > 0 ? largura : f.altura;
        return f;
    }
    f.nome = nome;
    const int mh = altura > 0 ? std::max(1, int(std::lround(double(altura) / c->altura))) : 0;
    const int mw = largura > 0 ? std::max(1, int(std::lround(double(largura) / c->largura))) : 0;
    f.altura = c->altura * (mh ? mh : mw ? mw : 1);
    f.largura = c->largura * (mw ? mw : mh ? mh : 1);
    return f;
}

QFont fonteQt(const Fonte &fonte)
{
    QFont f;
    const bool escalavel = fonte.nome == QLatin1Char('0');
    f.setFamily(escalavel ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(escalavel ? QFont::SansSerif : QFont::Monospace);
    f.setBold(escalavel);
    // The printer's height is the whole cell; a face's pixel size is about its ascent+descent.
    f.setPixelSize(std::max(1, int(std::lround(fonte.altura * (escalavel ? 0.9 : 0.95)))));
    // Width as the printer's: the scalable font is narrow at equal height and width; a bitmap
    // character takes its whole cell (a monospaced advance is 0.6 of its size).
    const double natural = escalavel ? fonte.altura * 0.55 : f.pixelSize() * 0.602;
    const double desejada = escalavel ? fonte.largura * 0.55 * 0.85 : fonte.largura;
    f.setStretch(std::clamp(int(std::lround(100.0 * desejada / natural)), 1, 4000));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

const MedidaTexto &medidaDasFontes()
{
    static const MedidaQt m;
    return m;
}

} // namespace korva::zpl
