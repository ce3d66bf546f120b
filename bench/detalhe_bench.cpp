// Opening the detail screen of a large load: one load of 200 orders of four items each (one
// composition item per order), half the orders with boxes already read, in a company whose other
// loads add 40,000 orders to the tables.
//
// The plant is built on first run (company 91) and kept for later runs. Prints the median and
// the 90th percentile of creating the real screen and running its show steps (FormShow), with the
// library attached to the session; then the plan of the order list's statement.
//
//   detalhe_bench [runs, default 30]

#include "db/Connection.h"
#include "db/Query.h"
#include "host/DataModule.h"
#include "host/plugin/Library.h"
#include "loadout/EstadoDetalhe.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include "Medicao.h"

#include <QApplication>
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

// Company of the plant built below; main sets the session to it with the literal 91.
const int empresa = 91;
// The load under test, the first of the 10,001 loads the plant inserts; the order-list plan is
// bound to it too.
const double romaneio = 91000001;


// Built one statement per call inside an explicit transaction. Any failed statement ends the
// program and the server discards the open transaction, so the next run starts over.
void constroiPlanta(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 91000001");
    // count(*) always returns one row, so existence is read from the count, not from the row
    // count.
    const bool existe = PQntuples(r) == 1 && std::atoi(PQgetvalue(r, 0, 0)) > 0;
    PQclear(r);
    if (existe)
        return;
    std::printf("building the synthetic plant (once)...\n");
    std::fflush(stdout);
    const auto inicio = Clock::now();
    exec(c, "BEGIN");
    // Bulk rows without the per-row triggers; the totals they keep are computed at the end.
    exec(c, "SET LOCAL session_replication_role = replica");
    exec(c, "INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG) VALUES (1) ON CONFLICT DO NOTHING");
    exec(c, "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (91, 'Frigorífico Sintético do Detalhe')");
    exec(c, "INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_PESO_BRUTO_ROMANEIO) VALUES (91, 1)");
    exec(c, "INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA) VALUES (91)");
    exec(c, "INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA) VALUES (910, 'Câmara', 91)");
    exec(c, "INSERT INTO KORVA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL) VALUES (910000, 'Cliente Sintético')");
    exec(c, "INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA) "
            "VALUES (910000, 910000, 'Cliente Sintético', 'CLIENTE')");
    // Of products 910001 to 910006, only 910004 is a composition product counted in units; 910005
    // and 910006 are its parts.
    exec(c, "INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_BRUTO, PESO_LIQUIDO, "
            "ROMANEIO_COMPOSICAO, TIPO_UNIDADE_MEDIDA) "
            "SELECT 910000 + g, 910000 + g, 'Produto Sintético ' || g, 21, 20, CASE WHEN g = 4 THEN 1 ELSE 0 END, "
            "       CASE WHEN g = 4 THEN 'U' ELSE 'P' END FROM generate_series(1, 6) g");
    exec(c, "INSERT INTO KORVA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO, QUANTIDADE, CODIGO_ALMOXARIFADO) "
            "VALUES (910004, 910005, 1, 910), (910004, 910006, 2, 910)");
    // The load under test and 10,000 other loads of four orders each.
    exec(c, "INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO) "
            "SELECT 91000000 + g, 91, TIMESTAMP '2021-07-01' + g * interval '1 minute', 1 FROM generate_series(1, 10001) g");
    // Load 91000001 keeps k from 1 to 200 and every other load keeps only k from 1 to 4: 200 +
    // 10,000 × 4 = 40,200 orders. k becomes each order's loading rank.
    exec(c, "CREATE TEMP TABLE ped AS SELECT nextval('KORVA_VEN.SQ_PEDIDO') AS seq, r AS romaneio, k "
            "FROM generate_series(91000001, 91010001) r CROSS JOIN generate_series(1, 200) k "
            "WHERE r = 91000001 OR k <= 4");
    exec(c, "INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, CODIGO_CLIENTE, "
            "SITUACAO, ORDEM_CARREGAMENTO) SELECT seq, seq, 91, romaneio, 910000, 'A', k FROM ped");
    // Four items per order with product 910000 + j, so item j = 4 of every order is its
    // composition item.
    exec(c, "CREATE TEMP TABLE itm AS SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO') AS seq, p.seq AS pedido, p.romaneio, p.k, j "
            "FROM ped p CROSS JOIN generate_series(1, 4) j");
    exec(c, "INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
            "QUANTIDADE_ORIGINAL) SELECT seq, pedido, 910000 + j, 100, 100 FROM itm");
    // Only even k get boxes, three per item: 100 orders × 4 items × 3 = 1,200 boxes in the load
    // under test and 24 in each other load.
    exec(c, "INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, ID_LOTE, SEQUENCIAL_PRODUTO, PESO) "
            "SELECT i.seq, 'D' || i.seq || '-' || b, 'D' || i.seq || '-' || b, 910000 + i.j, 20 "
            "  FROM itm i CROSS JOIN generate_series(1, 3) b WHERE i.k % 2 = 0");
    // Release log rows for every tenth order of the load under test: 20 orders × 4 items = 80
    // rows.
    exec(c, "INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOG (SEQUENCIAL_ITEM_PEDIDO, DESCRICAO, LIBERACAO) "
            "SELECT seq, 'Liberado', 1 FROM itm WHERE romaneio = 91000001 AND k % 10 = 0");
    // With triggers off, each boxed item's read quantity and weight are filled from its boxes
    // here: 3 and 60.
    exec(c, "UPDATE KORVA_VEN.ITEM_PEDIDO i SET QUANTIDADE_EXPEDIDO = l.n, QUANTIDADE_PESO = l.peso "
            "FROM (SELECT SEQUENCIAL_ITEM_PEDIDO, count(*) AS n, sum(PESO) AS peso FROM KORVA_VEN.ITEM_PEDIDO_LOTE "
            "       GROUP BY 1) l WHERE l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO");
    exec(c, "SET LOCAL session_replication_role = origin");
    // With triggers back on, counters and load state are recomputed only for the load under test.
    exec(c, "SELECT KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(seq) FROM ped WHERE romaneio = 91000001");
    exec(c, "SELECT KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(91000001)");
    exec(c, "COMMIT");
    exec(c, "VACUUM ANALYZE");
    std::printf("  built in %.1f s\n", std::chrono::duration<double>(Clock::now() - inicio).count());
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication exists so that Qt picks the offscreen platform and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 30;

    PGconn *conn = korva::bench::conectaPadrao();
    constroiPlanta(conn);
    // The company is set on the session before the library attaches to it.
    exec(conn, "SELECT KORVA.PKG_KORVA_SET_EMPRESA(91)");

    auto &lib = korva::host::Library::instance();
    lib.DBSync(conn);

    korva::loads::ContextoExpedicao ctx;
    ctx.sequencialRomaneio = romaneio;
    ctx.empresa = empresa;
    ctx.versaoControleEstoque = 1;
    ctx.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")},
                      {QStringLiteral("IMPRIME_PESO_BRUTO_ROMANEIO"), 1}};
    int pedidos = 0;
    double carga[3] = {0, 0, 0};
    // Each run builds and destroys the screen inside the lambda, so the destructor is part of the
    // figure. pedidos keeps the last run's row count.
    const Figuras abertura = mede(vezes, [&] {
        korva::loadout::TF_ExpedicaoNovoDetalhe tela(ctx);
        tela.FormShow();
        pedidos = tela.state().Q_Pedidos.rowCount();
    });
    // The machine is shared: its load average beside the figure.
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        // A partial read zeroes all three figures.
        if (std::fscanf(f, "%lf %lf %lf", &carga[0], &carga[1], &carga[2]) != 3)
            carga[0] = carga[1] = carga[2] = 0;
        std::fclose(f);
    }
    std::printf("detail screen created and shown: %d orders, median %.1f ms, p90 %.1f ms (goal 60 ms) [load %.2f %.2f %.2f]\n",
                pedidos, abertura.p50, abertura.p90, carga[0], carga[1], carga[2]);

    // EXPLAIN plans the order-list statement without running it, bound to the same load the screen
    // shows.
    korva::db::Query plano(korva::host::Database1(),
                           QStringLiteral("EXPLAIN ") + korva::loadout::EstadoDetalhe::sqlPedidos(0));
    plano.bind(QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio).open();
    std::printf("order list plan:\n");
    for (plano.first(); !plano.eof(); plano.next())
        std::printf("  %s\n", plano.value(0).toString().toUtf8().constData());
    // The library is released before the connection it uses is closed.
    lib.LibExit();
    PQfinish(conn);
    return 0;
}
