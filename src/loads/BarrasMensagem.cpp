/*
 * Builds the text sections of the message window's two bars: the product bar from a pallet or box
 * code, and the quantity bar from the context's figures. A box code is cut at the positions that
 * the detail's layout gives for the code's length. Its product, weight and date come from the
 * box's lot entry when the detail reopens one; otherwise they come from the code itself, and then
 * from the newest box with that number in any company, or from the server's date. A pallet is
 * looked up by number, with the weights of its lot entries summed. FormataNumero writes numbers in
 * the screens' formats, and AnoQuatroDigitos widens two-digit years.
 */
#include "BarrasMensagem.h"

#include "ContextoMensagemDetalhe.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "host/DataModule.h"
#include "host/Seams.h"
#include "host/U_KORVA.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace korva::loads {

namespace {

// These labels begin both the bare sections and the filled ones, so a filled section reads label
// plus value.
const QString kCodigo = QStringLiteral(" Código : ");
const QString kProduto = QStringLiteral(" Produto : ");
const QString kPeso = QStringLiteral(" Peso : ");
const QString kData = QStringLiteral(" Data : ");

QStringList rotulos()
{
    // Returned whenever the code cannot be read: the four labels with no values.
    return {kCodigo, kProduto, kPeso, kData};
}

QStringList secoes(const QString &codigo, const QString &produto, double peso, const QDate &data)
{
    // The weight uses thousands grouping and three decimals, so 1234.5 becomes "1.234,500". An
    // invalid date leaves only the label.
    return {kCodigo + codigo, kProduto + produto, kPeso + FormataNumero(QStringLiteral(",0.000"), peso),
            kData + (data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString())};
}

// A key or code read from the database as the operator reads it ("123", not "123.0").
QString textoCodigo(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // A whole double below 1e15 is written without a fraction: 123.0 gives "123", while 12.5
        // still goes through toString.
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(static_cast<qlonglong>(d));
    }
    return v.toString();
}

QDate dataDe(const QVariant &v)
{
    // Date-time values keep only their date; other values are converted with toDate.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QString corta(const QString &codigo, const CampoLayout &campo)
{
    // Positions are 1-based. A non-positive position or length, or a position past the end, gives
    // empty text. For example, code "7891234" at position 3 for 4 digits gives "9123", and mid
    // stops at the end of the code.
    if (campo.posicao <= 0 || campo.qtdDigitos <= 0 || campo.posicao > codigo.size())
        return {};
    return codigo.mid(campo.posicao - 1, campo.qtdDigitos);
}

// LIKE text that matches only itself (PostgreSQL's default escape '\').
QString escapaLike(const QString &texto)
{
    QString r;
    for (QChar c : texto) {
        // Each of these characters gets a preceding backslash, so "10_5%" becomes "10\_5\%".
        if (c == u'\\' || c == u'%' || c == u'_')
            r += u'\\';
        r += c;
    }
    return r;
}

int inteiroOu(const QString &texto, int padrao)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    // Empty or non-numeric text, after trimming, gives the fallback value.
    return ok ? v : padrao;
}

QStringList secoesPallet(const QString &codigoContexto)
{
    // A leading 'P' is dropped, so "P1234" looks up pallet 1234.
    const QString numero = codigoContexto.startsWith(u'P') ? codigoContexto.mid(1) : codigoContexto;
    bool ok = false;
    const double idPallet = numero.trimmed().toDouble(&ok);
    if (!ok)
        return rotulos();

    db::Query q(host::Database1(), QStringLiteral(
        "SELECT /*PRG #7846*/ p.ID_PALLET, "
        "       CASE WHEN p.TIPO = 'N' THEN pr.CODIGO_PRODUTO::text ELSE 'Misto' END AS PRODUTO, "
        "       COALESCE(SUM(l.PESO), 0) AS PESO "
        "  FROM KORVA_PCP.PALLET p "
        "  LEFT JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = p.SEQUENCIAL_PRODUTO "
        "  LEFT JOIN KORVA_PCP.LOTE_ENTRADA l ON l.ID_PALLET = p.ID_PALLET "
        " WHERE p.ID_PALLET = :ID_PALLET "
        " GROUP BY p.ID_PALLET, p.TIPO, pr.CODIGO_PRODUTO"));
    q.bind(QStringLiteral("ID_PALLET"), idPallet).open();
    if (q.isEmpty())
        return rotulos();
    // PRODUTO is the product code for type 'N' and "Misto" otherwise. The weight is 0 for a pallet
    // with no lot entries, and the date is the server's current date rather than a stored one.
    return secoes(textoCodigo(q.value(QStringLiteral("ID_PALLET"))), q.text(QStringLiteral("PRODUTO")),
                  q.number(QStringLiteral("PESO")), host::DataHoraServidor().date());
}

// The box in any company, for a code whose product the layout does not say.
struct CaixaQualquerEmpresa {
    QString produto;
    double peso = 0;
    QDate data;
};

CaixaQualquerEmpresa caixaQualquerEmpresa(const QString &numeroCaixa)
{
    CaixaQualquerEmpresa c;
    try {
        db::Connection &db = host::Database1();
        // On db::DbError, the product becomes "0", the weight 0 and the date the workstation's
        // current date.
        db::withSavepoint(db, [&] {
            db::Query q(db, QStringLiteral(
                "SELECT /*PRG #7843*/ p.CODIGO_PRODUTO, l.PESO, l.DATA_PRODUCAO "
                "  FROM KORVA_PCP.LOTE_ENTRADA l "
                "  JOIN KORVA_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = l.SEQUENCIAL_PRODUTO "
                " WHERE l.NUMERO_CAIXA = :NUMERO_CAIXA "
                " ORDER BY l.ID_LOTE_ENTRADA DESC"));
            q.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa).open();
            // Ordered newest first by ID_LOTE_ENTRADA. With no row, the product stays empty, the
            // weight 0 and the date invalid.
            if (!q.isEmpty()) {
                c.produto = textoCodigo(q.value(QStringLiteral("CODIGO_PRODUTO")));
                c.peso = q.number(QStringLiteral("PESO"));
                c.data = dataDe(q.value(QStringLiteral("DATA_PRODUCAO")));
            }
        });
    } catch (const db::DbError &) {
        c.produto = QStringLiteral("0");
        c.peso = 0;
        c.data = host::Workstation::current().now().date();
    }
    return c;
}

// The production date written in the code as YYMMDD from `posicao`; nullopt when the digits
// do not make a date.
std::optional<QDate> dataDoCodigo(const QString &codigo, int posicao)
{
    const int i = posicao - 1;
    // Each two-digit piece that is not a number falls back to 1. Digits such as "991332" give
    // month 13, which makes the date invalid, so nullopt is returned.
    const int ano = inteiroOu(codigo.mid(i, 2), 1);
    const int mes = inteiroOu(codigo.mid(i + 2, 2), 1);
    const int dia = inteiroOu(codigo.mid(i + 4, 2), 1);
    // A negative piece such as "-1" gets past the fallback, so the year is range-checked here.
    if (ano < 0 || ano > 99)
        return std::nullopt;
    const QDate data(AnoQuatroDigitos(ano, host::Workstation::current().now().date().year()), mes, dia);
    if (!data.isValid())
        return std::nullopt;
    return data;
}

QStringList secoesCaixa(const QString &codigoContexto, ContextoMensagemDetalhe &detalhe)
{
    // The untrimmed length selects the layout, and the trimmed code is what gets cut.
    const int chave = codigoContexto.size();
    const QString codigo = codigoContexto.trimmed();
    const auto campo = [&](const char *nome) { return detalhe.localizaParametros(chave, QString::fromLatin1(nome)); };

    CampoLayout caixa = campo("NUMERO_CAIXA");
    // The box number is cut together with the factory code that follows it. For example,
    // NUMERO_CAIXA at position 10 for 6 digits plus a 3-digit CODIGO_FABRICA takes 9 characters
    // from position 10.
    caixa.qtdDigitos += campo("CODIGO_FABRICA").qtdDigitos;
    const QString numeroCaixa = corta(codigo, caixa);

    // An empty context code asks for the lot with an empty number.
    const QVariantMap lote = detalhe.reabreLoteEntrada(codigoContexto.isEmpty() ? QString() : numeroCaixa.trimmed());
    const bool temLote = !lote.isEmpty();

    QString produto;
    std::optional<CaixaQualquerEmpresa> outra;
    if (temLote) {
        produto = textoCodigo(lote.value(QStringLiteral("CODIGO_PRODUTO")));
    } else {
        const QString ean = corta(codigo, campo("EAN13"));
        if (!ean.isEmpty()) {
            // The product is first searched by codes ending with the EAN, and only if none is
            // found, by codes starting with it.
            produto = detalhe.localizaProduto(u'%' + escapaLike(ean));
            if (produto.isEmpty())
                produto = detalhe.localizaProduto(escapaLike(ean) + u'%');
        } else {
            // When the layout has no EAN field, the newest box with this number in any company
            // supplies the product, and possibly the weight and date.
            outra = caixaQualquerEmpresa(numeroCaixa);
            produto = outra->produto;
        }
    }

    double peso = 0;
    if (temLote) {
        peso = db::nz(lote.value(QStringLiteral("PESO")));
    } else {
        const CampoLayout decimais = campo("NUMERO_DECIMAIS");
        // With no NUMERO_DECIMAIS field, 2 decimals are assumed. Decimal digits that are
        // unreadable in the code count as 0.
        const int d = decimais.posicao != 0 ? inteiroOu(corta(codigo, decimais), 0) : 2;
        if (!codigo.isEmpty()) {
            bool ok = false;
            // The leading '0' lets an empty cut parse as 0. For example, "12345" with 3 decimals
            // gives 12.345.
            const double digitos = (u'0' + corta(codigo, campo("PESO_LIQUIDO"))).toDouble(&ok);
            if (ok)
                peso = digitos / std::pow(10.0, d);
        }
        // The other company's weight is used only when the code yielded none.
        if (peso == 0 && outra && outra->peso != 0)
            peso = outra->peso;
    }

    QDate data;
    if (temLote) {
        data = dataDe(lote.value(QStringLiteral("DATA_IMPRESSA")));
    } else if (const int posicao = campo("DATA_PRODUCAO").posicao; posicao != 0) {
        const std::optional<QDate> lida = dataDoCodigo(codigo, posicao);
        if (!lida)
            return rotulos();
        data = *lida;
    } else if (outra && outra->data.isValid()) {
        data = outra->data;
    } else {
        data = host::DataHoraServidor().date();
    }
    return secoes(numeroCaixa, produto, peso, data);
}

} // namespace

QString FormataNumero(const QString &formato, double valor)
{
    QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // An empty format writes up to 15 significant digits with no grouping.
    if (formato.isEmpty()) {
        br.setNumberOptions(QLocale::OmitGroupSeparator);
        return br.toString(valor, 'g', 15);
    }
    // Only the text before the first ';' is used as the pattern.
    const QString padrao = formato.section(u';', 0, 0);
    const int ponto = padrao.indexOf(u'.');
    // After the point, '0' counts as a required decimal and '#' as an optional one.
    int minimo = 0, maximo = 0;
    if (ponto >= 0) {
        for (QChar c : padrao.mid(ponto + 1)) {
            if (c == u'0')
                ++minimo, ++maximo;
            else if (c == u'#')
                ++maximo;
        }
    }
    // Thousands grouping is written only when the pattern contains a ','.
    if (!padrao.contains(u','))
        br.setNumberOptions(QLocale::OmitGroupSeparator);
    // No "-0,000" for a value that rounds to zero.
    if (std::abs(valor) < 0.5 * std::pow(10.0, -maximo))
        valor = 0;
    QString texto = br.toString(valor, 'f', maximo);
    // Optional decimals ('#') are written only when they are not zero.
    for (int opcionais = maximo - minimo; opcionais > 0 && texto.endsWith(u'0'); --opcionais)
        texto.chop(1);
    // If every decimal was optional and dropped, the trailing comma goes too. With "0.0#", 3.5
    // gives "3,50" then "3,5", and 3 gives "3,00" then "3,0".
    if (texto.endsWith(br.decimalPoint()))
        texto.chop(br.decimalPoint().size());
    return texto;
}

int AnoQuatroDigitos(int ano, int anoAtual)
{
    constexpr int kJanela = 50;
    const int base = anoAtual - kJanela;
    // The year is placed in the century of the window start, and moved one century later if it
    // falls before that start. For example, with anoAtual 2030 the base is 1980: 85 gives 1985,
    // and 10 gives 1910, which becomes 2010.
    int resultado = ano + base / 100 * 100;
    if (resultado < base)
        resultado += 100;
    return resultado;
}

QStringList SecoesProdutoIniciais()
{
    // Fixed placeholder texts, shown before any message context is known.
    return {QStringLiteral(" Código : 12345678901"), QStringLiteral(" Produto : 123"),
            QStringLiteral(" Peso : 0000,000"), QStringLiteral(" Data : 00/00/0000")};
}

QStringList SecoesQuantidadeIniciais()
{
    return {QStringLiteral(" Quantia Pedida : 0000,000"), QStringLiteral(" Quantia Expedida : 0000,000"),
            QStringLiteral(" Quantia Mínima : 0000,000"), QStringLiteral(" Quantia Máxima : 0000,000")};
}

QStringList SecoesProduto(const forms::ContextoMensagem &contexto, ContextoMensagemDetalhe &detalhe)
{
    // The detail's pallet-reading mode decides whether the code is read as a pallet or as a box.
    if (detalhe.leituraDePallets())
        return secoesPallet(contexto.codigo);
    return secoesCaixa(contexto.codigo, detalhe);
}

QStringList SecoesQuantidade(const forms::ContextoMensagem &c)
{
    // All four quantities use the context's format, for example ",0.000".
    return {QStringLiteral(" Quantia Pedida : ") + FormataNumero(c.formato, c.pedida),
            QStringLiteral(" Quantia Expedida : ") + FormataNumero(c.formato, c.expedida),
            QStringLiteral(" Quantia Mínima : ") + FormataNumero(c.formato, c.minima),
            QStringLiteral(" Quantia Máxima : ") + FormataNumero(c.formato, c.maxima)};
}

} // namespace korva::loads
