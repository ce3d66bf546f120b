// Feeds random barcode layouts and reads to the barcode decoder and checks what every decoded
// read must hold, whatever came in: a box number exactly as long as its layout says, pieces
// never below 1, weights finite and never negative, dates valid, sides and piece types in
// range, EAN patterns that match the label's text and nothing wider.
//
// Input: one flag byte (bit 0 the company prints its plant code, bit 1 the read is UTF-8
// rather than Latin-1), then two layouts of seven fields each, a signed byte for the position
// and one for the length of each field (127 stands for the largest int, -128 for the
// smallest). The first layout is the one of the read's length, the second that of every other
// length. The rest is the read.
#include "loadout/DecodificaCodigo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korva::loadout;

namespace {

const QDate hoje(2024, 3, 15);

void exige(bool condicao, const char *regra, const QString &codigo)
{
    if (condicao)
        return;
    std::fprintf(stderr, "decodificação violou \"%s\" com %s\n", regra, codigo.toUtf8().toHex().constData());
    std::abort();
}

int valorDe(uint8_t byte)
{
    const auto v = int8_t(byte);
    return v == INT8_MAX ? INT_MAX : v == INT8_MIN ? INT_MIN : v;
}

LayoutCampos layoutDe(const uint8_t *dados, int chave)
{
    LayoutCampos l;
    l.chave = chave;
    const QStringList &nomes = camposDecodificacao();
    for (qsizetype i = 0; i < nomes.size(); ++i)
        l.campos.insert(nomes[i], {valorDe(dados[2 * i]), valorDe(dados[2 * i + 1])});
    return l;
}

// The literal text a LIKE pattern body stands for; false when it holds an unescaped wildcard.
bool literal(QStringView corpo, QString *texto)
{
    for (qsizetype i = 0; i < corpo.size(); ++i) {
        QChar c = corpo[i];
        if (c == u'%' || c == u'_')
            return false;
        if (c == u'\\') {
            if (++i == corpo.size())
                return false;
            c = corpo[i];
        }
        *texto += c;
    }
    return true;
}

void confereEan(const QString &ean)
{
    const QStringList padroes = padroesEan(ean);
    if (ean.isEmpty()) {
        exige(padroes.isEmpty(), "no pattern for an empty EAN", ean);
        return;
    }
    exige(padroes.size() == 2, "two patterns", ean);
    QString fim, inicio;
    exige(padroes[0].startsWith(u'%') && literal(QStringView(padroes[0]).mid(1), &fim) && fim == ean,
          "first pattern: EANs ending with the label's text", ean);
    exige(padroes[1].endsWith(u'%') && literal(QStringView(padroes[1]).chopped(1), &inicio) && inicio == ean,
          "second pattern: EANs starting with the label's text", ean);
}

qint64 larguraEsperada(const LayoutCampos &l, bool imprimeEmpresa)
{
    return qint64(l.campo(QStringLiteral("NUMERO_CAIXA")).qtdDigitos)
        + (imprimeEmpresa ? std::max(0, l.campo(QStringLiteral("CODIGO_FABRICA")).qtdDigitos) : 0);
}

void confereCampos(const QString &codigo, const LayoutCampos &l, bool imprimeEmpresa)
{
    const double pecas = quantidadeDoCodigo(codigo, l);
    exige(std::isfinite(pecas) && pecas >= 1, "pieces finite and at least 1", codigo);
    const PesoCodigo peso = pesoDoCodigo(codigo, l);
    exige(!peso.peso || (std::isfinite(*peso.peso) && *peso.peso >= 0), "weight finite and not negative", codigo);
    exige(peso.decimais >= 0, "decimals not negative", codigo);
    const QDate data = dataProducaoDoCodigo(codigo, l, hoje);
    exige(data.isNull() || data == hoje || (data.isValid() && data.year() >= 2000 && data.year() <= 2099),
          "production date valid and in 2000 to 2099", codigo);
    const int banda = bandaDoCodigo(codigo);
    exige(banda >= 0 && banda <= 9, "side a digit", codigo);
    if (const std::optional<QString> numero = cortaNumeroCaixa(codigo, l, imprimeEmpresa)) {
        exige(numero->size() == larguraEsperada(l, imprimeEmpresa) && !numero->isEmpty(),
              "box number as long as its layout says", codigo);
        exige(codigo.contains(*numero), "box number cut from the code", codigo);
    }
    if (const std::optional<CodigoQuarto> q = decodificaQuarto(codigo)) {
        exige(q->banda == 1 || q->banda == 2, "quarter side 1 or 2", codigo);
        exige(q->tipo_peca >= 0 && q->tipo_peca <= 9, "quarter piece type a digit", codigo);
        exige(q->id_registro_abate >= 0 && q->id_registro_abate < 1e13, "slaughter record of 13 digits", codigo);
    }
    confereEan(eanDoCodigo(codigo, l));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    constexpr size_t bytesLayout = 14;
    constexpr size_t cabecalho = 1 + 2 * bytesLayout;
    if (tamanho < cabecalho)
        return 0;
    const bool imprimeEmpresa = dados[0] & 1;
    const char *resto = reinterpret_cast<const char *>(dados + cabecalho);
    const auto n = qsizetype(tamanho - cabecalho);
    const QString texto = (dados[0] & 2) ? QString::fromUtf8(resto, n) : QString::fromLatin1(resto, n);

    const qsizetype tamanhoLido = codigoLido(texto).size();
    const FonteLayout layouts = [&](int chave) {
        return layoutDe(dados + (chave == tamanhoLido ? 1 : 1 + bytesLayout), chave);
    };

    // The parts on their own, on text no entry path has cleaned.
    confereCampos(texto, layouts(int(tamanhoLido)), imprimeEmpresa);
    confereEan(texto);

    const LeituraCaixa l = decodificaLeitura(texto, layouts, imprimeEmpresa, hoje);
    exige(l.codigo == codigoLido(texto), "read text trimmed and upper-cased", texto);
    exige(l.xquantidade >= 1, "pieces at least 1", texto);
    switch (l.situacao) {
    case SituacaoLeitura::Vazia:
        exige(l.codigo.isEmpty(), "only blanks are empty", texto);
        break;
    case SituacaoLeitura::SemLayout:
    case SituacaoLeitura::Invalida:
        exige(l.numeroCaixa.isEmpty(), "no box number from a code that is none", texto);
        break;
    case SituacaoLeitura::Valida: {
        for (const QChar c : l.codigo)
            exige(c.unicode() >= 0x20 && c.unicode() <= 0x7e, "valid codes are printable ASCII", texto);
        exige(l.codigo.size() <= tamanhoMaximoCodigo, "valid codes no longer than a label", texto);
        if (l.familia == FamiliaCodigo::Pallet) {
            exige(l.CodBarra == l.codigo, "pallet codes taken whole", texto);
            break;
        }
        exige(!l.CodBarra.isEmpty() && l.codigo.contains(l.CodBarra), "CodBarra cut from the read", texto);
        const LayoutCampos doCodBarra = layouts(int(l.CodBarra.size()));
        exige(l.numeroCaixa.size() == larguraEsperada(doCodBarra, imprimeEmpresa) && l.CodBarra.contains(l.numeroCaixa),
              "box number cut from CodBarra as long as its layout says", texto);
        exige(!l.peso || (std::isfinite(*l.peso) && *l.peso >= 0), "weight finite and not negative", texto);
        exige(l.dataProducao.isNull() || l.dataProducao.isValid(), "production date valid or none", texto);
        if (l.familia == FamiliaCodigo::Quarto)
            exige(l.banda == 1 || l.banda == 2, "quarter side 1 or 2", texto);
        confereCampos(l.CodBarra, doCodBarra, imprimeEmpresa);
        break;
    }
    }
    return 0;
}
