/*
 * Supplies the data steps of a load's billing closure and its reversal: finding an order with
 * unshipped items, loading the editable header row, finishing the closure, listing reversible
 * loads and undoing the closure. AbreRomaneioCabecalho sets up a DataSet whose saves reach only
 * the columns from colunasCabecalhoRomaneio. ConcluiFechamento and EstornaFechamento each open one
 * transaction and, through paraCadaPedido, call a package function for each live order from
 * PedidosRomaneio. EstornaFechamento also prepares a caller-supplied webhook before clearing the
 * seal and sends its request after the log update, both inside that transaction.
 */
#include "FechamentoFaturamento.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace korva::loads {

const QStringList &colunasCabecalhoRomaneio()
{
    // The key SEQUENCIAL_ROMANEIO is not in this list; AbreRomaneioCabecalho supplies it
    // separately as the update key.
    static const QStringList colunas = {
        QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), QStringLiteral("DATA"),
        QStringLiteral("OBSERVACOES"), QStringLiteral("EXPORTACAO"), QStringLiteral("DATA_SAIDA"), QStringLiteral("FRETE"),
        QStringLiteral("EMBARCACAO"), QStringLiteral("DATA_REMESSA"), QStringLiteral("PLACA_VEICULO"),
        QStringLiteral("TIPO_TRANSPORTE"), QStringLiteral("CODIGO_MOTORISTA"), QStringLiteral("CODIGO_ENTREGADOR"),
        QStringLiteral("CODIGO_ENTREGADOR2"), QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), QStringLiteral("NUMERO_LACRE"),
        QStringLiteral("NUMERO_CERTIFICADO"), QStringLiteral("QUANTIDADE_GANCHO"), QStringLiteral("QUANTIDADE_GANCHEIRA"),
        QStringLiteral("ID_PESAGEM"), QStringLiteral("UF_PLACA"), QStringLiteral("MARCA_VEICULO"),
        QStringLiteral("NUMERO_CONTAINER"), QStringLiteral("NUMERO_LACRE_AGENCIA"), QStringLiteral("PLACA_CARRETA"),
        QStringLiteral("PLACA_CARRETA2"), QStringLiteral("CARREGAMENTO"), QStringLiteral("ID_SETOR_ENTREGA"),
        QStringLiteral("QUANTIDADE_PALLET"), QStringLiteral("ID_CTE_PEDIDO"), QStringLiteral("CODIGO_VEICULO"),
        QStringLiteral("SELO_FISCAL_NUMERO"), QStringLiteral("SELO_FISCAL_DIGITO"), QStringLiteral("SELO_FISCAL_SERIE"),
        QStringLiteral("LACRE_NAVIO"), QStringLiteral("LACRE_INSPECAO"), QStringLiteral("CODIGO_MODALIDADE_FRETE")};
    return colunas;
}

QString PedidoNaoEncerrado(db::Connection &db, double romaneio)
{
    // Picks the lowest order number that has an item with EXPEDIDO 0; the 'X' default makes an
    // item with a null ROTULO count as not cancelled.
    db::Query q(db, QStringLiteral(
        "SELECT /*PRG #7842*/ P.NUMERO_PEDIDO FROM KORVA_VEN.PEDIDO P\n"
        " WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO\n"
        "   AND EXISTS (SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
        "                  AND I.EXPEDIDO = 0 AND COALESCE(I.ROTULO, 'X') <> 'CANCELADO')\n"
        " ORDER BY P.NUMERO_PEDIDO LIMIT 1"));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    // Formatted without decimals, so 1523.0 becomes "1523"; an empty string means no order is
    // pending.
    return q.isEmpty() ? QString() : QString::number(q.number(QStringLiteral("NUMERO_PEDIDO")), 'f', 0);
}

void AbreRomaneioCabecalho(db::DataSet &dados, double romaneio)
{
    // Closing first lets the same DataSet be reused for another load: its SQL, parameter and
    // update settings are replaced before it reopens.
    dados.close();
    dados.setSql(QStringLiteral(
        "SELECT /*PRG #7842*/ V.*, SE.CODIGO_SETOR_ENTREGA, SE.DESCRICAO AS DESCRICAO_SETOR_ENTREGA\n"
        "  FROM KORVA_VEN.V_ROMANEIO V\n"
        "  LEFT JOIN KORVA_VEN.SETOR_ENTREGA SE ON SE.ID_SETOR_ENTREGA = V.ID_SETOR_ENTREGA\n"
        " WHERE V.SEQUENCIAL_ROMANEIO = :ROMANEIO"));
    dados.setParam(QStringLiteral("ROMANEIO"), romaneio);
    db::UpdateSql &u = dados.updateSql();
    // Resetting the update settings drops whatever an earlier use left before the table, key and
    // columns are set.
    u = db::UpdateSql{};
    u.tabela = QStringLiteral("KORVA_VEN.ROMANEIO");
    u.chaves = {QStringLiteral("SEQUENCIAL_ROMANEIO")};
    u.campos = colunasCabecalhoRomaneio();
    // No load row is ever deleted here: a "delete" puts back the seal the row was read with.
    u.deleteSql = QStringLiteral("UPDATE /*PRG #7842*/ KORVA_VEN.ROMANEIO SET NUMERO_LACRE = :OLD_NUMERO_LACRE "
                                 "WHERE SEQUENCIAL_ROMANEIO = :OLD_SEQUENCIAL_ROMANEIO");
    dados.open();
}

QList<double> PedidosRomaneio(db::Connection &db, double romaneio)
{
    // Cancelled orders (SITUACAO 'C') are left out; the ascending order fixes the sequence in
    // which paraCadaPedido runs the package call.
    db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ SEQUENCIAL_PEDIDO FROM KORVA_VEN.PEDIDO "
                                   "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO AND SITUACAO <> 'C' ORDER BY SEQUENCIAL_PEDIDO"));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    QList<double> pedidos;
    for (q.first(); !q.eof(); q.next())
        pedidos << q.number(QStringLiteral("SEQUENCIAL_PEDIDO"));
    return pedidos;
}

namespace {

// One statement is re-bound and re-run for each live order and closed after each run; a load with
// no live order never runs it.
void paraCadaPedido(db::Connection &db, double romaneio, const QString &sql)
{
    db::Query q(db, sql);
    for (double pedido : PedidosRomaneio(db, romaneio)) {
        q.bind(QStringLiteral("PEDIDO"), pedido).open();
        q.close();
    }
}

} // namespace

void ConcluiFechamento(db::Connection &db, double romaneio)
{
    // The per-order calls and the log stamp commit or roll back together.
    db::Transaction t(db);
    paraCadaPedido(db, romaneio, QStringLiteral("SELECT /*PRG #7842*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_PEDIDO_SIMILAR(:PEDIDO)"));
    // Every ROMANEIO_LOG row of the load gets the end time and the session user.
    db::Query log(db, QStringLiteral("UPDATE /*PRG #7842*/ KORVA_VEN.ROMANEIO_LOG SET DATA_TERMINO = CAST(clock_timestamp() AS timestamp), "
                                     "USUARIO_TERMINO = SESSION_USER WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"));
    log.bind(QStringLiteral("ROMANEIO"), romaneio).exec();
    t.commit();
}

// Returns only the SQL text; the caller binds :CODIGO_EMPRESA and runs it. A load without a seal,
// or with any invoiced order, is left out.
QString sqlRomaneiosEstornaveis()
{
    return QStringLiteral(
        "SELECT /*PRG #7842*/ R.SEQUENCIAL_ROMANEIO AS \"Romaneio\", RV.NOME AS \"Região de Venda\",\n"
        "       R.PLACA_VEICULO AS \"Placa\", R.NUMERO_LACRE AS \"Lacre\", R.DATA_SAIDA AS \"Data\"\n"
        "  FROM KORVA_VEN.ROMANEIO R\n"
        "  LEFT JOIN KORVA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA\n"
        " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA AND R.NUMERO_LACRE IS NOT NULL\n"
        "   AND NOT EXISTS (SELECT 1 FROM KORVA_VEN.PEDIDO P\n"
        "                    WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND P.DATA_FATURAMENTO IS NOT NULL)\n"
        " ORDER BY R.SEQUENCIAL_ROMANEIO DESC");
}

// True when any weighing audit of the load is in situation 'F'.
bool AuditoriaFechada(db::Connection &db, double romaneio)
{
    db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ 1 FROM KORVA_PEC.PESAGEM_AUDITORIA "
                                   "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO AND SITUACAO = 'F' LIMIT 1"));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    return !q.isEmpty();
}

double PesoBrutoPesagem(db::Connection &db, double romaneio)
{
    // The join runs through the load's ID_PESAGEM, so a load without a weighing gives no row and
    // returns 0; a null gross weight also gives 0.
    db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ COALESCE(P.PESO_BRUTO, 0) AS PESO_BRUTO FROM KORVA_PEC.PESAGEM P "
                                   "JOIN KORVA_VEN.ROMANEIO R ON R.ID_PESAGEM = P.ID_PESAGEM "
                                   "WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO"));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    return q.isEmpty() ? 0 : q.number(QStringLiteral("PESO_BRUTO"));
}

void EstornaFechamento(db::Connection &db, double romaneio, bool limpaPesagem,
                       const std::function<std::function<void()>()> &preparaWebhook)
{
    db::Transaction t(db);
    if (limpaPesagem) {
        // The weighing is found through the load row, so a load without ID_PESAGEM updates
        // nothing.
        db::Query q(db, QStringLiteral(
            "UPDATE /*PRG #7842*/ KORVA_PEC.PESAGEM SET PESO_BRUTO = 0, DATA_PESO_BRUTO = NULL, PESO_LIQUIDO = 0,\n"
            "       PESO_BRUTO_CONFERENCIA = 0, DATA_CONFERENCIA_BRUTO = NULL, USUARIO_CONFERENCIA_BRUTO = NULL\n"
            " WHERE ID_PESAGEM = (SELECT ID_PESAGEM FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO)"));
        q.bind(QStringLiteral("ROMANEIO"), romaneio).exec();
    }
    // The preparation runs before the seal is cleared, so the document it reads still sees the
    // load sealed; a null preparaWebhook skips the webhook entirely.
    const std::function<void()> enviaWebhook = preparaWebhook ? preparaWebhook() : std::function<void()>();
    db::Query lacre(db, QStringLiteral("UPDATE /*PRG #7842*/ KORVA_VEN.ROMANEIO SET NUMERO_LACRE = NULL "
                                       "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"));
    // Clearing NUMERO_LACRE takes the load out of sqlRomaneiosEstornaveis, which lists only sealed
    // loads.
    lacre.bind(QStringLiteral("ROMANEIO"), romaneio).exec();
    paraCadaPedido(db, romaneio, QStringLiteral("SELECT /*PRG #7842*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_DESFAZER_PEDIDO_SIMILAR(:PEDIDO)"));
    db::Query log(db, QStringLiteral("UPDATE /*PRG #7842*/ KORVA_VEN.ROMANEIO_LOG SET DATA_DESFAZER_TERMINO = CAST(clock_timestamp() AS timestamp), "
                                     "USUARIO_DESFAZER_TERMINO = SESSION_USER WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"));
    log.bind(QStringLiteral("ROMANEIO"), romaneio).exec();
    // If the request throws, the commit is never reached and every write above is undone with it.
    if (enviaWebhook)
        enviaWebhook();   // the request goes last, once everything else of the reversal is written
    t.commit();
}

} // namespace korva::loads
