// Opening the load list of a large plant: a company with 20,000 loads in the 15 days of the
// list's period, among 100,000 loads of other days, each load of the period with three orders
// of four items and one load in three with boxes already read.
//
// The plant is built on first run (company 90, loads dated 2021) and kept for later runs.
// Prints the median and the 90th percentile of: the list's statement alone (executed and
// read into the grid model), and a refresh of the real screen (AtualizaRomaneio) with the
// library attached to the session; then the statement's plan, to show which indexes it uses.
//
//   lista_romaneios_bench [runs, default 30]

#include "db/Connection.h"
#include "db/Query.h"
#include "db/ResultModel.h"
#include "host/plugin/Library.h"
#include "host/DataModule.h"
#include "loads/ListaRomaneios.h"
#include "loads/TF_ExpedicaoNovo.h"

#include "Medicao.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using korva::bench::Clock;
using korva::bench::exec;
using korva::bench::Figuras;
using korva::bench::mede;

namespace {

const int empresa = 90;
const QDate fimPeriodo(2021, 6, 30);


void constroiPlanta(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE CODIGO_EMPRESA = 90");
    const bool existe = PQntuples(r) == 1 && std::atoi(PQgetvalue(r, 0, 0)) > 0;
    PQclear(r);
    if (existe)
        return;
    std::printf("building the synthetic plant (once)...\n");
    std::fflush(stdout);
    const auto inicio = Clock::now();
    exec(c, "BEGIN");
    // Bulk rows without the per-row triggers; the counters they keep are computed at the end.
    exec(c, "SET LOCAL session_replication_role = replica");
    exec(c, "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (90, 'Frigorífico Sintético')");
    exec(c, "INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA) VALUES (90)");
    exec(c, "INSERT INTO KORVA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL) VALUES (900000, 'Cliente Sintético')");
    exec(c, "INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) VALUES (900000, 900000, 'Cliente Sintético')");
    exec(c, "INSERT INTO KORVA_FIN.REPRESENTANTE (CODIGO_AGENTE, RAZAO_SOCIAL, NOME_FANTASIA) VALUES (900000, 'Vendedor', 'VENDEDOR')");
    exec(c, "INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (900000, 900000, 'Produto Sintético')");
    // Loads: 20,000 in the period (15 days up to 2021-06-30), 100,000 on the days before.
    exec(c, "CREATE TEMP TABLE rom AS "
            "SELECT nextval('KORVA_VEN.SQ_ROMANEIO') AS seq, g, g <= 20000 AS periodo, "
            "       CASE WHEN g <= 20000 THEN TIMESTAMP '2021-06-30' - (g % 15) * interval '1 day' "
            "            ELSE TIMESTAMP '2021-06-15' - (1 + g % 400) * interval '1 day' END "
            "       + (g % 86400) * interval '1 second' AS data "
            "  FROM generate_series(1, 120000) g");
    exec(c, "INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO, PLACA_VEICULO, OBSERVACOES) "
            "SELECT seq, 90, data, 1, 'SIN ' || lpad((g % 10000)::text, 4, '0'), 'Carga sintética ' || g FROM rom");
    exec(c, "CREATE TEMP TABLE ped AS SELECT nextval('KORVA_VEN.SQ_PEDIDO') AS seq, r.seq AS romaneio, r.g, k "
            "FROM rom r CROSS JOIN generate_series(1, 3) k WHERE r.periodo OR k = 1");
    exec(c, "INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, CODIGO_CLIENTE, "
            "CODIGO_AGENTE, SITUACAO, EXPEDIDO) "
            "SELECT seq, seq, 90, romaneio, 900000, 900000, CASE WHEN g % 7 = 0 THEN 'F' ELSE 'A' END, "
            "       CASE WHEN g % 7 = 0 THEN 1 ELSE 0 END FROM ped");
    exec(c, "CREATE TEMP TABLE itm AS SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO') AS seq, p.seq AS pedido, p.g, p.k, j "
            "FROM ped p CROSS JOIN generate_series(1, 4) j");
    exec(c, "INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, EXPEDIDO) "
            "SELECT seq, pedido, 900000, 100, CASE WHEN g % 5 = 0 THEN 1 ELSE 0 END FROM itm");
    exec(c, "INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) "
            "SELECT i.seq, 'S' || i.seq || '-' || c, 900000, 20 FROM itm i CROSS JOIN generate_series(1, 2) c "
            "WHERE i.g % 3 = 0 AND i.k = 1 AND i.j = 1");
    exec(c, "UPDATE KORVA_VEN.PEDIDO p SET ITENS_NAO_EXPEDIDOS = c.pendentes, CAIXAS_LIDAS = c.caixas "
            "FROM (SELECT i.SEQUENCIAL_PEDIDO, count(*) FILTER (WHERE i.EXPEDIDO = 0) AS pendentes, "
            "             coalesce(sum(l.n), 0) AS caixas "
            "        FROM KORVA_VEN.ITEM_PEDIDO i JOIN ped ON ped.seq = i.SEQUENCIAL_PEDIDO "
            "        LEFT JOIN (SELECT SEQUENCIAL_ITEM_PEDIDO, count(*) AS n FROM KORVA_VEN.ITEM_PEDIDO_LOTE GROUP BY 1) l "
            "               ON l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO "
            "       GROUP BY i.SEQUENCIAL_PEDIDO) c WHERE c.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO");
    exec(c, "SET LOCAL session_replication_role = origin");
    exec(c, "SELECT KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(seq) FROM rom");
    exec(c, "COMMIT");
    exec(c, "VACUUM ANALYZE");
    std::printf("  built in %.1f s\n", std::chrono::duration<double>(Clock::now() - inicio).count());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 30;

    PGconn *conn = korva::bench::conectaPadrao();
    constroiPlanta(conn);
    exec(conn, "SELECT KORVA.PKG_KORVA_SET_EMPRESA(90)");

    korva::loads::FiltroRomaneios filtro;
    filtro.empresa = empresa;
    filtro.inicio = fimPeriodo.addDays(-15);
    filtro.fim = fimPeriodo;
    filtro.concluido = true;
    filtro.formaFaturamento = QStringLiteral("R");

    korva::db::Connection db;
    db.attach(conn);
    int linhas = 0;
    const Figuras consulta = mede(vezes, [&] {
        korva::db::Query q(db);
        korva::loads::preparaListaRomaneios(q, filtro);
        q.open();
        korva::db::ResultModel modelo;
        modelo.load(q);
        linhas = modelo.rowCount();
    });
    std::printf("list statement + grid model: %d loads, median %.1f ms, p90 %.1f ms\n", linhas, consulta.p50, consulta.p90);

    // The real screen, refreshed as the operator's filter change does.
    auto &lib = korva::host::Library::instance();
    lib.DBSync(conn);
    {
        korva::loads::TF_ExpedicaoNovo tela;
        tela.FormShow();
        tela.AdrockDateTimeEdit1->setText(filtro.inicio.toString(QStringLiteral("dd/MM/yyyy")));
        tela.AdrockDateTimeEdit2->setText(filtro.fim.toString(QStringLiteral("dd/MM/yyyy")));
        tela.cbConcluido->setChecked(true);
        const Figuras tela_ = mede(vezes, [&] { tela.AtualizaRomaneio(); });
        std::printf("screen refresh (AtualizaRomaneio): %d loads, median %.1f ms, p90 %.1f ms\n", tela.Q_Romaneio.rowCount(),
                    tela_.p50, tela_.p90);
    }

    korva::db::Query plano(korva::host::Database1(), QStringLiteral("EXPLAIN ") + korva::loads::sqlListaRomaneios());
    korva::loads::vinculaFiltro(plano, filtro);
    plano.open();
    std::printf("plan:\n");
    for (plano.first(); !plano.eof(); plano.next())
        std::printf("  %s\n", plano.value(0).toString().toUtf8().constData());
    lib.LibExit();
    PQfinish(conn);
    return 0;
}
