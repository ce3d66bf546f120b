/*
 * Inserts test rows through TestDatabase's admin session: companies, a client, products, loads,
 * orders, items, boxes, stock rooms and stock boxes. Codes and numbers come from one counter
 * shared by the whole process, so repeated calls never collide. The client and the first product
 * are created once per Planta and reused by pedido() and item(). Rows must be built parent first:
 * empresa, then romaneio, then pedido, then item, then caixa.
 */
#include "Planta.h"

#include "TestDatabase.h"

namespace korva::test {

namespace {
// The counter is file-scope and shared by every Planta in the process, and it is never reset
// between tests.
int g_contador = 1000;
}

int Planta::proximo()
{
    // Pre-increment: the first call returns 1001, the next 1002, and so on.
    return ++g_contador;
}

// Values bind in order to $1, $2 and so on. Callers read the RETURNING column from the result.
QVariant Planta::sql(const QString &text, const QVariantList &values)
{
    return TestDatabase::instance().admin(text, values);
}

int Planta::empresa(const QString &razaoSocial)
{
    const int codigo = proximo();
    sql(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES ($1, $2)"), {codigo, razaoSocial});
    // Each new company also gets its parameters row.
    sql(QStringLiteral("INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA) VALUES ($1)"), {codigo});
    return codigo;
}

int Planta::cliente()
{
    // Zero means not created yet. Counter codes start at 1001, so a created client is never zero.
    if (m_cliente)
        return m_cliente;
    // The entity is inserted first so that its generated id can be stored in the client row.
    const QVariant entidade = sql(QStringLiteral(
        "INSERT INTO KORVA_VEN.ENTIDADE (RAZAO_SOCIAL) VALUES ('Cliente Teste') RETURNING ID_ENTIDADE"));
    m_cliente = proximo();
    sql(QStringLiteral("INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES ($1, $2, 'Cliente Teste')"),
        {m_cliente, entidade});
    return m_cliente;
}

double Planta::produto()
{
    if (m_produto)
        return m_produto;
    // Caches the generated SEQUENCIAL_PRODUTO, not the code taken from the counter.
    m_produto = sql(QStringLiteral("INSERT INTO KORVA_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO) VALUES ($1, 'Produto Teste') "
                                   "RETURNING SEQUENCIAL_PRODUTO"), {proximo()}).toDouble();
    return m_produto;
}

double Planta::romaneio(int empresa, const QDateTime &data, bool liberado)
{
    return sql(QStringLiteral("INSERT INTO KORVA_VEN.ROMANEIO (CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO) VALUES ($1, $2, $3) "
                              "RETURNING SEQUENCIAL_ROMANEIO"),
               {empresa, data.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), liberado ? 1 : 0}).toDouble();
}

double Planta::pedido(double romaneio, int empresa, const QString &situacao, int expedido, const QVariant &sintegra)
{
    return sql(QStringLiteral("INSERT INTO KORVA_VEN.PEDIDO (NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, CODIGO_CLIENTE, "
                              "SITUACAO, EXPEDIDO, SITUACAO_SINTEGRA) VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING SEQUENCIAL_PEDIDO"),
               {proximo(), empresa, romaneio, cliente(), situacao, expedido, sintegra}).toDouble();
}

double Planta::item(double pedido, int expedido)
{
    return sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, EXPEDIDO) "
                              "VALUES ($1, $2, 100, $3) RETURNING SEQUENCIAL_ITEM_PEDIDO"),
               {pedido, produto(), expedido}).toDouble();
}

void Planta::caixa(double item)
{
    // The box number is "X" followed by the next counter value, for example "X1005".
    sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO) VALUES ($1, $2, 20)"),
        {item, QStringLiteral("X%1").arg(proximo())});
}

int Planta::almoxarifado(int empresa)
{
    const int codigo = proximo();
    sql(QStringLiteral("INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA) VALUES ($1, 'Câmara', $2)"),
        {codigo, empresa});
    return codigo;
}

double Planta::novoProduto(int *codigo, double pesoBruto)
{
    const int c = proximo();
    // The code output is optional; passing null skips it.
    if (codigo)
        *codigo = c;
    return sql(QStringLiteral("INSERT INTO KORVA_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, PESO_BRUTO) VALUES ($1, $2, $3) "
                              "RETURNING SEQUENCIAL_PRODUTO"),
               {c, QStringLiteral("Produto %1").arg(c), pesoBruto}).toDouble();
}

double Planta::itemDe(double pedido, double produto, double quantidade)
{
    return sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) "
                              "VALUES ($1, $2, $3) RETURNING SEQUENCIAL_ITEM_PEDIDO"),
               {pedido, produto, quantidade}).toDouble();
}

double Planta::caixaEstoque(double produto, int almoxarifado, const QDateTime &impressa, const QDateTime &validade)
{
    const QString formato = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // $4 fills both the production and the printed date. The box number is padded with zeros to 8
    // digits, so 1007 becomes "00001007".
    return sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, "
                              "DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE, PESO) VALUES ($1, $2, $3, $4, $4, $5, 20) "
                              "RETURNING ID_LOTE_ENTRADA"),
               {QStringLiteral("%1").arg(proximo(), 8, 10, QLatin1Char('0')), produto, almoxarifado,
                impressa.toString(formato), validade.toString(formato)}).toDouble();
}

} // namespace korva::test
