// Reading pallets at the dock: a 60-box pallet read through the code field of the real detail
// screen, from the code to the committed links and the refreshed screen, on the box-read
// benchmark's plant (company 92, a million boxes; built on first run and kept).
//
// Each pallet is the 60 oldest free boxes of one of the products of load 92000001's order (so
// first in, first out lets every box pass), put on a new pallet before its read. Reads pallets box
// by box (each box committed alone) and whole (one transaction), the company's setting switched
// between the runs. Prints, with the machine's load average: p50, p99 and max per pallet, the
// statements and round trips per pallet and per box, and each sequential scan of a table of more
// than 10,000 rows in the plans of the pallet's own statements.
// Ends with status 1 when a box of a pallet is not linked.
//
//   pallet_bench [pallets per mode, default 20]

#include "db/Connection.h"
#include "db/Query.h"
#include "forms/Operator.h"
#include "host/DataModule.h"
#include "host/plugin/Library.h"
#include "loadout/EstadoDetalhe.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include "Medicao.h"
#include "OperadorBench.h"
#include "PlantaLeitura.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdio>
#include <string>
#include <vector>

using korva::bench::Clock;
using korva::bench::exec;
using korva::bench::percentil;

namespace {

const int empresa = 92;
const double romaneio = 92000001;
const int caixasPorPallet = 60;

QString cargaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

std::string umTexto(PGconn *c, const std::string &sql)
{
    PGresult *r = PQexec(c, sql.c_str());
    std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
    PQclear(r);
    return v;
}

// A new pallet of the 60 oldest free boxes of the k-th product of the order under test; its id.
std::string montaPallet(PGconn *c, int k)
{
    const std::string id = umTexto(c, "INSERT INTO KORVA_PCP.PALLET (CODIGO_EMPRESA) VALUES (92) RETURNING ID_PALLET");
    const std::string sql =
        "UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PALLET = " + id + " WHERE ID_LOTE_ENTRADA IN ("
        "  SELECT le.ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA le "
        "   WHERE le.SEQUENCIAL_PRODUTO = (SELECT i.SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO i "
        "                                   JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
        "                                  WHERE p.SEQUENCIAL_ROMANEIO = 92000001 AND p.ORDEM_CARREGAMENTO = 1 "
        "                                  ORDER BY i.SEQUENCIAL_PRODUTO OFFSET " + std::to_string(k % 10) + " LIMIT 1) "
        "     AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 AND le.BLOQUEADO = 0 AND le.ID_PALLET IS NULL "
        "     AND le.ID_PALLET_EXPEDICAO IS NULL "
        "   ORDER BY le.DATA_VALIDADE, le.DATA_IMPRESSA, le.ID_LOTE_ENTRADA LIMIT 60)";
    exec(c, sql.c_str());
    return id;
}

// Sequential scans of large tables in the plans of the pallet's own statements.
void explica(PGconn *c, const std::string &pallet)
{
    const std::vector<std::string> consultas = {
        "SELECT le.ID_LOTE_ENTRADA, (SELECT h.MENSAGEM_ERRO_PALLET FROM KORVA_PCP.V_HIST_BLOQUEIO_LOTE_ENTRADA h "
        "  WHERE h.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA) FROM KORVA_PCP.LOTE_ENTRADA le "
        " WHERE le.ID_PALLET = " + pallet + " OR (le.ID_PALLET IS NULL AND le.ID_PALLET_EXPEDICAO = " + pallet + ")",
        "SELECT count(*) FROM (SELECT 1 FROM KORVA_PCP.PALLET WHERE ID_PALLET = " + pallet + " FOR UPDATE) p, LATERAL ("
        "  SELECT le.ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ID_PALLET = " + pallet +
        "  OR (le.ID_PALLET IS NULL AND le.ID_PALLET_EXPEDICAO = " + pallet + ") ORDER BY le.ID_LOTE_ENTRADA FOR UPDATE OF le) c",
    };
    int varreduras = 0;
    exec(c, "BEGIN");
    for (const std::string &q : consultas) {
        PGresult *r = PQexec(c, ("EXPLAIN " + q).c_str());
        for (int i = 0; i < PQntuples(r); ++i) {
            const std::string linha = PQgetvalue(r, i, 0);
            if (linha.find("Seq Scan on lote_entrada") != std::string::npos || linha.find("Seq Scan on item_pedido") != std::string::npos) {
                std::printf("  sequential scan: %s\n", linha.c_str());
                ++varreduras;
            }
        }
        PQclear(r);
    }
    exec(c, "ROLLBACK");
    std::printf("  plans of the pallet's statements: %d sequential scans of large tables\n", varreduras);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pallets = argc > 1 ? std::atoi(argv[1]) : 20;

    PGconn *conn = korva::bench::conectaPadrao();
    korva::bench::constroiPlanta(conn);
    exec(conn, "DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE l USING KORVA_VEN.ITEM_PEDIDO i, KORVA_VEN.PEDIDO p "
               " WHERE i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO AND p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
               "   AND p.SEQUENCIAL_ROMANEIO = 92000001");
    exec(conn, "UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PALLET = NULL, ID_PALLET_EXPEDICAO = NULL "
               " WHERE ID_PALLET IS NOT NULL OR ID_PALLET_EXPEDICAO IS NOT NULL");
    exec(conn, "DELETE FROM KORVA_VEN.CAMPANHA_FIFO WHERE CODIGO_EMPRESA = 92");
    exec(conn, "ANALYZE KORVA_PCP.LOTE_ENTRADA");
    exec(conn, "SELECT KORVA.PKG_KORVA_SET_EMPRESA(92)");

    auto &lib = korva::host::Library::instance();
    lib.DBSync(conn);
    korva::bench::OperadorBench operador;
    korva::forms::Operator::install(&operador);
    korva::loads::ContextoExpedicao ctx;
    ctx.sequencialRomaneio = romaneio;
    ctx.empresa = empresa;
    ctx.versaoControleEstoque = 1;
    {
        korva::db::Query p(korva::host::Database1(), QStringLiteral("SELECT * FROM KORVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :E"));
        p.bind(QStringLiteral("E"), empresa).open();
        for (int i = 0; i < p.columnCount(); ++i)
            ctx.parametros.insert(p.columnName(i).toUpper(), p.value(i));
    }
    auto tela = std::make_unique<korva::loadout::TF_ExpedicaoNovoDetalhe>(ctx);
    tela->FormShow();

    int falhas = 0, k = 0;
    std::string ultimo;
    for (const bool inteiro : {false, true}) {
        exec(conn, inteiro ? "UPDATE KORVA_VEN.PARAMETROS SET LEITURA_PALLET_INTEGRAL = 1 WHERE CODIGO_EMPRESA = 92"
                           : "UPDATE KORVA_VEN.PARAMETROS SET LEITURA_PALLET_INTEGRAL = 0 WHERE CODIGO_EMPRESA = 92");
        std::vector<double> ms, instrucoes, idas;
        for (int n = -2; n < pallets; ++n, ++k) {   // two pallets to warm up
            const std::string pallet = montaPallet(conn, k);
            ultimo = pallet;
            operador.textos.clear();
            const long long s0 = korva::db::Connection::statementsSent(), r0 = korva::db::Connection::roundTrips();
            const auto t0 = Clock::now();
            tela->EditCodBarra->setText(QStringLiteral("P") + QString::fromStdString(pallet));
            tela->EditCodBarraExit();
            const auto t1 = Clock::now();
            const int ligadas = std::atoi(umTexto(conn, "SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                                                        "JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = l.ID_LOTE_ENTRADA "
                                                        "WHERE le.ID_PALLET_EXPEDICAO = " + pallet + " OR le.ID_PALLET = " + pallet)
                                              .c_str());
            if (ligadas != caixasPorPallet) {
                ++falhas;
                std::printf("pallet %s: %d of %d boxes linked\n", pallet.c_str(), ligadas, caixasPorPallet);
                for (const QString &t : operador.textos)
                    std::printf("  %s\n", qPrintable(t.left(300)));
            }
            if (n < 0)
                continue;
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            instrucoes.push_back(double(korva::db::Connection::statementsSent() - s0));
            idas.push_back(double(korva::db::Connection::roundTrips() - r0));
        }
        std::sort(instrucoes.begin(), instrucoes.end());
        std::sort(idas.begin(), idas.end());
        std::printf("%s, %d pallets of %d boxes: p50 %.0f ms, p99 %.0f ms, max %.0f ms; statements per pallet %.0f (%.1f per box), "
                    "round trips per pallet %.0f [load %s]\n",
                    inteiro ? "whole" : "box by box", pallets, caixasPorPallet, percentil(ms, 0.5), percentil(ms, 0.99),
                    *std::max_element(ms.begin(), ms.end()), instrucoes[instrucoes.size() / 2],
                    instrucoes[instrucoes.size() / 2] / caixasPorPallet, idas[idas.size() / 2], qPrintable(cargaMaquina()));
        std::fflush(stdout);
    }
    explica(conn, ultimo);
    tela.reset();
    korva::forms::Operator::install(nullptr);
    lib.LibExit();
    PQfinish(conn);
    return falhas == 0 ? 0 : 1;
}
