/*
 * Reads the barcode layout tables and the product EAN table, and cuts fields out of a scanned
 * code. Each lookup opens one query on host::Database1() and reads its first row or all of its
 * rows. LocalizaParametros and LocalizaCampos also record their key and field name in a file-level
 * variable that UltimaConsultaLayout returns, so that value always describes the most recent of
 * those two calls. CortaCampo applies a position returned by those lookups. LocalizaProduto takes
 * a LIKE pattern escaped with EscapaLike and tests it both forward and reversed.
 */
#include "LayoutCodigoBarras.h"

#include "db/Query.h"
#include "host/DataModule.h"

namespace korva::loadout {

using db::Query;

namespace {

// Field rows of the layouts of one key, in the order "first row" means. The key finds its
// layouts through PARAMETRO_CODIGO_BARRAS_CHAVE_IX, their rows through the layout/field
// unique key.
const QString selectCampos = QStringLiteral(
    "SELECT /*PRG #7843*/ I.COLUNA_RELACIONADA, I.POSICAO, I.QTD_DIGITOS\n"
    "  FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS P\n"
    "  JOIN KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS I ON I.ID_PARAMETRO_CODIGO_BARRAS = P.ID_PARAMETRO_CODIGO_BARRAS\n"
    " WHERE P.CAMPO_CHAVE = :CAMPO_CHAVE\n"
    " ORDER BY P.ID_PARAMETRO_CODIGO_BARRAS, I.ID_ITEM_PARAMETRO_CODIGO_BARRAS");

// Uses the same ordering as selectCampos with LIMIT 1, so its row is the first one LocalizaCampos
// would list for that field. The CAST lets a null field name skip the column test.
const QString selectPrimeiroCampo = QStringLiteral(
    "SELECT /*PRG #7843*/ I.POSICAO, I.QTD_DIGITOS\n"
    "  FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS P\n"
    "  JOIN KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS I ON I.ID_PARAMETRO_CODIGO_BARRAS = P.ID_PARAMETRO_CODIGO_BARRAS\n"
    " WHERE P.CAMPO_CHAVE = :CAMPO_CHAVE\n"
    "   AND (CAST(:COLUNA_RELACIONADA AS text) IS NULL OR I.COLUNA_RELACIONADA = :COLUNA_RELACIONADA)\n"
    " ORDER BY P.ID_PARAMETRO_CODIGO_BARRAS, I.ID_ITEM_PARAMETRO_CODIGO_BARRAS\n"
    " LIMIT 1");

// The company is resolved on the server by PKG_KORVA_GET_EMPRESA(), so nothing is bound.
const QString selectImprimeEmpresa = QStringLiteral(
    "SELECT /*PRG #7843*/ IMPRIME_EMPRESA FROM KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA\n"
    " WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA_GET_EMPRESA()");

// The pattern is tested twice, as given and reversed against the reversed EAN: both say the
// same, and whichever has a fixed beginning lets the planner use PRODUTO_EAN_INICIO_IX
// (EAN + '%') or PRODUTO_EAN_FIM_IX ('%' + EAN). '\' is LIKE's default escape character.
const QString selectProdutoEan = QStringLiteral(
    "SELECT /*PRG #7843*/ P.CODIGO_PRODUTO, P.DIAS_VALIDADE,\n"
    "       CASE WHEN P.SEXO = 'M' THEN 'MACHO' ELSE 'FEMEA' END AS SEXO, P.QUARTO_TRASEIRO\n"
    "  FROM KORVA_VEN.PRODUTO_EAN E\n"
    "  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = E.SEQUENCIAL_PRODUTO\n"
    " WHERE E.CODIGO_EAN LIKE :PADRAO\n"
    "   AND reverse(E.CODIGO_EAN) LIKE :PADRAO_REVERSO\n"
    " ORDER BY E.SEQUENCIAL_PRODUTO, E.CODIGO_EAN\n"
    " LIMIT 1");

// Assigned before each layout query runs, so it records the attempt even when the query finds no
// row.
ConsultaLayout g_ultimaConsulta;

CampoCodigoBarras campoDaLinha(const Query &q)
{
    // POSICAO and QTD_DIGITOS are read as numbers and truncated to int.
    return {int(q.number(QStringLiteral("POSICAO"))), int(q.number(QStringLiteral("QTD_DIGITOS")))};
}

// A LIKE pattern read backwards: an escaped character stays behind its '\' and a character
// outside the basic plane stays whole, as reverse() treats characters.
QString padraoInvertido(const QString &padrao)
{
    // Splits the pattern into units first, then joins the units in reverse order. For example,
    // 78\%9 splits into 7, 8, \%, 9 and becomes 9\%87.
    QList<QStringView> partes;
    for (qsizetype i = 0; i < padrao.size();) {
        qsizetype n = 1;
        // A trailing lone '\' stays a one-character unit. An escaped high surrogate takes three
        // characters: the backslash and the surrogate pair. A high surrogate in the last position
        // stays alone.
        if (padrao.at(i) == u'\\' && i + 1 < padrao.size())
            n = (i + 2 < padrao.size() && padrao.at(i + 1).isHighSurrogate()) ? 3 : 2;
        else if (padrao.at(i).isHighSurrogate() && i + 1 < padrao.size())
            n = 2;
        partes.append(QStringView(padrao).mid(i, n));
        i += n;
    }
    QString invertido;
    // The result holds the same characters as the input, so its size is known in advance.
    invertido.reserve(padrao.size());
    for (auto it = partes.crbegin(); it != partes.crend(); ++it)
        invertido += *it;
    return invertido;
}

} // namespace

CampoCodigoBarras LocalizaParametros(int chave, const QString &campo)
{
    g_ultimaConsulta = {chave, campo};
    Query q(host::Database1(), selectPrimeiroCampo);
    q.bind(QStringLiteral("CAMPO_CHAVE"), chave);
    q.bind(QStringLiteral("COLUNA_RELACIONADA"), campo);   // an empty name travels as null: every field
    q.open();
    // {0, 0} when no row matches, which CortaCampo turns into an empty cut.
    return q.isEmpty() ? CampoCodigoBarras{} : campoDaLinha(q);
}

QList<QPair<QString, CampoCodigoBarras>> LocalizaCampos(int chave)
{
    g_ultimaConsulta = {chave, QString()};
    Query q(host::Database1(), selectCampos);
    q.bind(QStringLiteral("CAMPO_CHAVE"), chave);
    q.open();
    QList<QPair<QString, CampoCodigoBarras>> campos;
    // The list is empty when the key has no layouts or its layouts have no field rows.
    for (q.first(); !q.eof(); q.next())
        campos.append({q.text(QStringLiteral("COLUNA_RELACIONADA")), campoDaLinha(q)});
    return campos;
}

ConsultaLayout UltimaConsultaLayout()
{
    return g_ultimaConsulta;
}

QString CortaCampo(const QString &codigo, const CampoCodigoBarras &campo)
{
    // A position or length of 0 or less means the field is absent, so nothing is cut.
    if (campo.posicao <= 0 || campo.qtdDigitos <= 0)
        return {};
    const QString texto = codigo.trimmed();
    if (campo.posicao > texto.size())
        return {};
    // posicao counts from 1, and mid clips the length at the end of the code. For example, code
    // 0123456789 with posicao 9 and 4 digits gives 89.
    return texto.mid(campo.posicao - 1, campo.qtdDigitos);
}

QString NomeLayout(int chave)
{
    Query q(host::Database1(), QStringLiteral(
        "SELECT /*PRG #7843*/ ID_PARAMETRO_CODIGO_BARRAS, DESCRICAO FROM KORVA_PCP.PARAMETRO_CODIGO_BARRAS\n"
        " WHERE CAMPO_CHAVE = :CAMPO_CHAVE ORDER BY ID_PARAMETRO_CODIGO_BARRAS LIMIT 1"));
    q.bind(QStringLiteral("CAMPO_CHAVE"), chave);
    q.open();
    if (q.isEmpty())
        return {};
    // The 'f' format with 0 decimals prints the id without a decimal part or an exponent, so 12.0
    // becomes "12".
    const QString id = QString::number(q.number(QStringLiteral("ID_PARAMETRO_CODIGO_BARRAS")), 'f', 0);
    const QString descricao = q.text(QStringLiteral("DESCRICAO")).trimmed();
    return descricao.isEmpty() ? id : id + QStringLiteral(" - ") + descricao;
}

bool ImprimeEmpresa()
{
    Query q(host::Database1(), selectImprimeEmpresa);
    q.open();
    // Only a stored 1 counts; no row, a null or any other value gives false.
    return !q.isEmpty() && q.number(QStringLiteral("IMPRIME_EMPRESA")) == 1;
}

QVariantMap LocalizaProduto(const QString &padraoEan)
{
    Query q(host::Database1(), selectProdutoEan);
    q.bind(QStringLiteral("PADRAO"), padraoEan);
    // The reversed pattern is matched against reverse(CODIGO_EAN). An end-anchored pattern such as
    // %123 becomes 321%, which begins with fixed text.
    q.bind(QStringLiteral("PADRAO_REVERSO"), padraoInvertido(padraoEan));
    q.open();
    if (q.isEmpty())
        return {};
    return {
        {QStringLiteral("CODIGO_PRODUTO"), q.number(QStringLiteral("CODIGO_PRODUTO"))},
        {QStringLiteral("DIAS_VALIDADE"), q.number(QStringLiteral("DIAS_VALIDADE"))},
        {QStringLiteral("SEXO"), q.text(QStringLiteral("SEXO"))},
        {QStringLiteral("QUARTO_TRASEIRO"), q.number(QStringLiteral("QUARTO_TRASEIRO"))},
    };
}

QString EscapaLike(const QString &texto)
{
    QString escapado;
    escapado.reserve(texto.size() + 4);
    for (const QChar c : texto) {
        // Each wildcard or backslash gets a leading '\'; for example, 10%_A becomes 10\%\_A.
        if (c == u'\\' || c == u'%' || c == u'_')
            escapado += u'\\';
        escapado += c;
    }
    return escapado;
}

} // namespace korva::loadout
