/*
 * Renders parsed labels to raster images at one pixel per printer dot. pintar first sizes the
 * image. The width comes from the label, clamped to kMaximoPontos. When no length is set, a
 * measuring pass runs PintaItem with a null painter over every item to find the lowest extent. A
 * second pass visits each item with a real painter: PintaItem dispatches on the item's type,
 * places text and barcodes through posiciona, and fills paths in black, or with XOR for reverse
 * fields. Barcode modules come from codificar, and an inverted label is mirrored on both axes at
 * the end.
 */
#include "labels/zpl/PintorZpl.h"

#include "labels/zpl/FontesZpl.h"
#include "labels/zpl/SimboloZint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace korva::zpl {

namespace {

// Upper bound for both image dimensions; pintar clamps width and height into 1..kMaximoPontos.
constexpr int kMaximoPontos = 4800;   // 8 inches at 600 dpi: a wrong ^PW/^LL draws no giant image

// A field drawn in its own upright frame (0,0)-(caixa), placed on the label by `t`.
struct Geometria {
    // Maps field-local points, where the field spans (0,0) to caixa, onto label dots.
    QTransform t;
    QSizeF caixa;
};

// ^FO puts the top-left corner of the (rotated) field at the origin; ^FT puts the field's
// reference point (a text's first baseline, a barcode's bottom-left corner) there.
Geometria posiciona(QPoint origem, Referencia ref, Orientacao o, QSizeF caixa, QPointF pontoReferencia)
{
    Geometria g;
    g.caixa = caixa;
    // Orientations become quarter turns with Qt's rotate on a y-down surface, so 90 turns the
    // field clockwise as seen on the label.
    const double angulo = o == Orientacao::Rotacionada ? 90 : o == Orientacao::Invertida ? 180
                        : o == Orientacao::Baixo ? 270 : 0;
    QTransform t;
    t.translate(origem.x(), origem.y());
    // For ^FT the rotation pivots about the reference point: it goes to (0,0), turns with the
    // field, then lands exactly on origem.
    if (ref == Referencia::LinhaBase) {
        t.rotate(angulo);
        t.translate(-pontoReferencia.x(), -pontoReferencia.y());
    } else {
        // Rotating about the top-left would push the box left or up of the origin; the pre-shift
        // brings its top-left back to origem. Example: at 90 degrees a 100x20 box maps local (0,0)
        // to (20,0) and covers x 0..20, y 0..100 from origem.
        const double w = caixa.width(), h = caixa.height();
        if (o == Orientacao::Rotacionada)
            t.translate(h, 0);
        else if (o == Orientacao::Invertida)
            t.translate(w, h);
        else if (o == Orientacao::Baixo)
            t.translate(0, w);
        t.rotate(angulo);
    }
    g.t = t;
    return g;
}

// Fills without an outline. Reverse XORs white onto the label, so black turns white and white
// turns black; branca only matters for non-reverse fields.
void preparaCor(QPainter &p, bool reverso, bool branca = false)
{
    if (reverso) {
        // Reverse fields invert whatever lies under them.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
    } else {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(Qt::NoPen);
        p.setBrush(branca ? Qt::white : Qt::black);
    }
}

class PintaItem {
public:
    explicit PintaItem(QPainter *p) : m_p(p) {}
    // Set by every operator() before it checks m_p, so pintar can measure a label without
    // painting.
    QRectF extensao;   // what was (or would be) drawn, label coordinates

    void operator()(const Texto &t)
    {
        const QFont f = fonteQt(t.fonte);
        const QFontMetricsF m(f);
        // Line pitch is the font height, plus the block's extra line spacing only for ^FB blocks.
        const double passo = t.fonte.altura + (t.bloco ? t.parametrosBloco.espacoLinhas : 0);
        // A block's width is fixed by its parameters; other text is as wide as its widest line.
        double largura = t.bloco ? t.parametrosBloco.largura : 0;
        if (!t.bloco)
            for (const QString &l : t.linhas)
                largura = std::max(largura, m.horizontalAdvance(l));
        // At least one line, so empty text still has one line's height. Example: 3 lines, height
        // 30, spacing 5 give pitch 35 and box height 35*2+30 = 100.
        const qsizetype n = std::max<qsizetype>(1, t.linhas.size());
        const QSizeF caixa(largura, passo * double(n - 1) + t.fonte.altura);
        // ^FT with a block names the baseline of its last line.
        const double base = m.ascent() + (t.bloco ? passo * double(n - 1) : 0);
        const Geometria g = posiciona(t.origem, t.referencia, t.orientacao, caixa, QPointF(0, base));
        extensao = g.t.mapRect(QRectF(QPointF(), caixa));
        if (!m_p)
            return;
        m_p->save();
        m_p->setTransform(g.t);
        m_p->setFont(f);
        preparaCor(*m_p, t.reverso);
        for (qsizetype i = 0; i < t.linhas.size(); ++i) {
            const QString &l = t.linhas[i];
            double x = 0;
            if (t.bloco) {
                const double lw = m.horizontalAdvance(l);
                const QChar j = t.parametrosBloco.justificacao;
                // C centres and R right-aligns each line within the block width; any other letter
                // leaves it at the left. recuo shifts every line after the first.
                x = j == QLatin1Char('C') ? (largura - lw) / 2 : j == QLatin1Char('R') ? largura - lw : 0;
                if (i > 0)
                    x += t.parametrosBloco.recuo;
            }
            // Text is added as a path and filled with the brush from preparaCor, since the pen
            // there is off.
            QPainterPath caminho;
            caminho.addText(QPointF(x, m.ascent() + passo * double(i)), f, l);
            m_p->drawPath(caminho);
        }
        m_p->restore();
    }

    void operator()(const Caixa &c)
    {
        // With ^FT the given point is the box's bottom-left corner, so the rectangle moves up by
        // its height.
        QPoint origem = c.origem;
        if (c.referencia == Referencia::LinhaBase)
            origem.ry() -= c.tamanho.height();
        const QRectF r(origem, QSizeF(c.tamanho));
        extensao = r;
        if (!m_p)
            return;
        // arredondamento counts eighths of half the shorter side: 4 on a 100x40 box gives 4/8*40/2
        // = 10.
        const double raio = c.arredondamento / 8.0 * std::min(r.width(), r.height()) / 2;
        QPainterPath caminho;
        // Under OddEvenFill the inner rectangle punches a hole, leaving a frame of thickness e.
        // When 2e reaches either side, no hole is added and the box stays solid.
        caminho.setFillRule(Qt::OddEvenFill);
        caminho.addRoundedRect(r, raio, raio);
        const double e = c.espessura;
        if (2 * e < r.width() && 2 * e < r.height()) {
            // The inner corners shrink by the thickness, never below square.
            const double ri = std::max(0.0, raio - e);
            caminho.addRoundedRect(r.adjusted(e, e, -e, -e), ri, ri);
        }
        m_p->save();
        preparaCor(*m_p, c.reverso, c.branca);
        m_p->drawPath(caminho);
        m_p->restore();
    }

    void operator()(const CodigoBarras &b)
    {
        const Simbolo s = codificar(b);
        if (!s.valido()) {
            // What cannot be encoded shows as a marked box, as the printer would leave a gap.
            const QRectF r(b.origem, QSizeF(std::max(40, b.modulo * 40), std::max(10, b.altura)));
            extensao = r;
            if (m_p) {
                m_p->save();
                m_p->setPen(QPen(Qt::red, 2));
                m_p->setBrush(Qt::NoBrush);
                m_p->drawRect(r);
                m_p->drawLine(r.topLeft(), r.bottomRight());
                m_p->restore();
            }
            return;
        }
        if (b.simbologia == Simbologia::QrCode) {
            // s.largura is modules per side and each module is an ampliacao-sided square. The
            // reference is the bottom-left corner, and QR always uses Normal orientation.
            const double lado = double(s.largura) * b.ampliacao;
            const Geometria g = posiciona(b.origem, b.referencia, Orientacao::Normal, QSizeF(lado, lado),
                                          QPointF(0, lado));
            extensao = g.t.mapRect(QRectF(0, 0, lado, lado));
            if (!m_p)
                return;
            m_p->save();
            m_p->setTransform(g.t);
            preparaCor(*m_p, b.reverso);
            for (qsizetype y = 0; y < s.linhas.size(); ++y)
                for (int x = 0; x < s.largura; ++x)
                    if (s.linhas[y].testBit(x))
                        m_p->drawRect(QRectF(x * b.ampliacao, double(y) * b.ampliacao, b.ampliacao, b.ampliacao));
            m_p->restore();
            return;
        }
        // Linear symbols: runs of modules; in 2 of 5 a wide element is `razao` narrow ones.
        struct Barra {
            double x, w;
        };
        QList<Barra> barras;
        double x = 0;
        const QBitArray &linha = s.linhas.first();
        // Walks the single module row in runs of equal bits: set runs are recorded as bars at the
        // running x, clear runs only advance it. In Interleaved 2 of 5 any run longer than one
        // module is a wide element of round(razao*modulo) dots, e.g. razao 2.5 and modulo 3 give
        // 8; elsewhere a run is run*modulo dots.
        for (int i = 0; i < s.largura;) {
            int j = i;
            while (j < s.largura && linha.testBit(j) == linha.testBit(i))
                ++j;
            const int run = j - i;
            const double w = b.simbologia == Simbologia::Interleaved2de5 && run > 1
                                 ? std::round(b.razao * b.modulo) : double(run * b.modulo);
            if (linha.testBit(i))
                barras.append({x, w});
            x += w;
            i = j;
        }
        const double largura = x;
        // The human-readable font scales with the module width: 9 and 7 times it, never below 12
        // and 10.
        const Fonte fonteLegivel = resolveFonte(QLatin1Char('0'), std::max(12, 9 * b.modulo), std::max(10, 7 * b.modulo));
        const QFont f = fonteQt(fonteLegivel);
        const QFontMetricsF m(f);
        // The text band is the font height plus a 2-dot gap; printed above, it pushes the bars
        // down by that band.
        const double alturaTexto = b.interpretacao ? fonteLegivel.altura + 2 : 0;
        const double topoBarras = b.interpretacaoAcima ? alturaTexto : 0;
        const QSizeF caixa(largura, b.altura + alturaTexto);
        // The reference point is the bars' bottom-left, so ^FT pins the bars whether or not text
        // sits above or below.
        const Geometria g = posiciona(b.origem, b.referencia, b.orientacao, caixa, QPointF(0, topoBarras + b.altura));
        extensao = g.t.mapRect(QRectF(QPointF(), caixa));
        if (!m_p)
            return;
        m_p->save();
        m_p->setTransform(g.t);
        preparaCor(*m_p, b.reverso);
        for (const Barra &barra : barras)
            m_p->drawRect(QRectF(barra.x, topoBarras, barra.w, b.altura));
        if (b.interpretacao) {
            // Uses zint's readable text when it gave one, else the raw data, centred over the
            // symbol width.
            const QString texto = s.textoLegivel.isEmpty() ? b.dados : s.textoLegivel;
            const double xt = (largura - m.horizontalAdvance(texto)) / 2;
            const double yt = b.interpretacaoAcima ? m.ascent() : b.altura + 2 + m.ascent();
            QPainterPath caminho;
            caminho.addText(QPointF(xt, yt), f, texto);
            m_p->drawPath(caminho);
        }
        m_p->restore();
    }

    void operator()(const Grafico &g)
    {
        // Each byte holds 8 dots of a row, stretched by the scale factors: 2 bytes by 10 rows at
        // 3x gives 48x30 dots.
        const QSizeF caixa(g.larguraBytes * 8.0 * g.ampliacaoX, double(g.linhas) * g.ampliacaoY);
        QPointF origem = g.origem;
        if (g.referencia == Referencia::LinhaBase)
            origem.ry() -= caixa.height();
        extensao = QRectF(origem, caixa);
        if (!m_p)
            return;
        // Black dots over the label, or (reverse) white dots that invert what lies under them.
        QImage pontos(reinterpret_cast<const uchar *>(g.bits.constData()), g.larguraBytes * 8, g.linhas,
                      g.larguraBytes, QImage::Format_Mono);
        // Normal graphics make clear bits transparent so the label shows through. Reverse maps
        // clear to black, which XOR leaves unchanged, and set to white, which inverts.
        pontos.setColorTable({g.reverso ? qRgb(0, 0, 0) : qRgba(255, 255, 255, 0),
                              g.reverso ? qRgb(255, 255, 255) : qRgb(0, 0, 0)});
        m_p->save();
        m_p->setCompositionMode(g.reverso ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
        // Without smoothing, stretched dots stay sharp squares.
        m_p->setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_p->drawImage(extensao, pontos.convertToFormat(g.reverso ? QImage::Format_RGB32 : QImage::Format_ARGB32));
        m_p->restore();
    }

private:
    QPainter *m_p;
};

} // namespace

QImage pintar(const Etiqueta &etiqueta, int dpi)
{
    // A zero or oversized width from the label still yields a valid image.
    int largura = std::clamp(etiqueta.tamanho.width(), 1, kMaximoPontos);
    int altura = etiqueta.tamanho.height();
    // With no length set, or one that is not positive, the height follows the lowest drawn extent.
    if (!etiqueta.comprimentoDefinido || altura <= 0) {
        // As long as what it draws, at least an inch.
        double fundo = 0;
        for (const Item &item : etiqueta.itens) {
            PintaItem medida(nullptr);
            std::visit(medida, item);
            fundo = std::max(fundo, medida.extensao.bottom());
        }
        // Example: the lowest field ending at 300 at 203 dpi gives max(203, 308) = 308 rows.
        altura = std::max(dpi, int(std::ceil(fundo)) + 8);
    }
    altura = std::clamp(altura, 1, kMaximoPontos);
    QImage imagem(largura, altura, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    // Converts dpi to dots per metre, e.g. 203/0.0254 = 7992.1, which rounds to 7992.
    const int pontosPorMetro = int(std::lround(dpi / 0.0254));
    imagem.setDotsPerMeterX(pontosPorMetro);
    imagem.setDotsPerMeterY(pontosPorMetro);
    {
        QPainter p(&imagem);
        // Shapes land on whole dots without antialiasing, while text edges stay smoothed.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        for (const Item &item : etiqueta.itens) {
            PintaItem pinta(&p);
            std::visit(pinta, item);
        }
    }
    if (etiqueta.invertida)
        imagem = imagem.mirrored(true, true);
    return imagem;
}

QList<QImage> pintar(const Trabalho &trabalho, int dpi)
{
    QList<QImage> imagens;
    for (const Etiqueta &e : trabalho.etiquetas)
        imagens.append(pintar(e, dpi));
    return imagens;
}

QList<QImage> pintarJob(const QByteArray &job, int dpi)
{
    Opcoes o;
    // The parser and the painter get the same dpi.
    o.dpi = dpi;
    return pintar(interpretar(job, o), dpi);
}

} // namespace korva::zpl
