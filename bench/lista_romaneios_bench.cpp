// Opening the load list of a large plant: a company with 20,000 loads in the 15 days of the
// list's period, among 100,000 loads of other days, each load of the period with three orders
// of four items and one load in three with boxes already read.
//
// The plant is built on first run (company 90, loads dated 2021) and kept for later runs. Its
// load numbers run against its dates (the period's loads have the lowest numbers), the hard case
// for a list that walks load numbers down. Prints, each with the machine's load average beside
// it, the median, 90th percentile, least and most of: the list's first page (statement and grid
// model) walking down from the top and, as the screen does it, after the status bar's counts
// that bound it, a scroll page (each next page down to the end of the period), the status bar's
// counts, a title sort (the whole list at once), and a refresh of the real screen (AtualizaRomaneio)
// with the library attached to the session; then the page statement's plans, to show which
// indexes they use.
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
#include <QLabel>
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

// The machine's load average now (1, 5 and 15 minutes), printed beside each figure.
std::string cargaMaquina()
{
    std::FILE *f = std::fopen("/proc/loadavg", "r");
    double a = 0, b = 0, c = 0;
    if (f) {
        if (std::fscanf(f, "%lf %lf %lf", &a, &b, &c) != 3)
            a = b = c = 0;
        std::fclose(f);
    }
    char s[64];
    std::snprintf(s, sizeof s, "load %.2f %.2f %.2f", a, b, c);
    return s;
}

// Timings of one step: median, 90th percentile, least and most.
struct Serie {
    std::vector<double> ms;
    void mede(const std::function<void()> &fn)
    {
        const auto t0 = Clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    void imprime(const char *nome) const
    {
        if (ms.empty())
            return;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        std::printf("%-46s n=%-4zu median %6.2f ms  p90 %6.2f ms  min %6.2f  max %7.2f   [%s]\n", nome, v.size(),
                    korva::bench::percentil(v, 0.5), korva::bench::percentil(v, 0.9), v.front(), v.back(),
                    cargaMaquina().c_str());
    }
};

void imprimePlano(const QString &sql, const korva::loads::FiltroRomaneios &filtro, const QString &ultimo)
{
    korva::db::Query plano(korva::host::Database1(), QStringLiteral("EXPLAIN ") + sql);
    korva::loads::vinculaFiltro(plano, filtro);
    plano.bind(QStringLiteral("LINHAS"), korva::loads::PaginasRomaneios::linhasPorPagina);
    plano.bind(QStringLiteral("ULTIMO_ROMANEIO"), ultimo);
    plano.open();
    for (plano.first(); !plano.eof(); plano.next())
        std::printf("  %s\n", plano.value(0).toString().toUtf8().constData());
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
    std::printf("%s\n", cargaMaquina().c_str());

    // The list by pages, as the grid reads it: the first page (as a refresh opens it), then each
    // page the scroll asks for, down to the end of the period.
    const auto primeiraPagina = [&](const QString &ordem, int vezes_, bool contada = false) {
        korva::loads::PaginasRomaneios paginas(db);
        korva::loads::ModeloRomaneios modelo;
        korva::db::Query contagem(db);
        Serie s;
        for (int v = 0; v <= vezes_; ++v) {
            Serie &alvo = s;
            const auto passo = [&] {
                const QString acima = contada ? korva::loads::contaRomaneios(contagem, filtro).acima : QString();
                paginas.abre(filtro, ordem, acima);
                paginas.proxima();
                modelo.load(paginas.query());
            };
            if (v == 0)
                passo();   // warms caches and plans
            else
                alvo.mede(passo);
        }
        return s;
    };
    const auto rolagem = [&](const QString &ordem, int passadas, int &linhas) {
        korva::loads::PaginasRomaneios paginas(db);
        Serie s;
        for (int v = 0; v <= passadas; ++v) {
            korva::loads::ModeloRomaneios modelo;
            paginas.abre(filtro, ordem);
            paginas.proxima();
            modelo.load(paginas.query());
            while (!paginas.terminou()) {
                const auto passo = [&] {
                    if (paginas.proxima())
                        modelo.append(paginas.query());
                };
                if (v == 0)
                    passo();
                else
                    s.mede(passo);
            }
            linhas = modelo.rowCount();
        }
        return s;
    };
    {
        int linhas = 0;
        const Serie primeira = primeiraPagina(QString(), vezes);
        const Serie contada = primeiraPagina(QString(), vezes, true);
        const Serie paginas = rolagem(QString(), std::max(1, vezes / 10), linhas);
        std::printf("list by load number, newest first: %d loads listed to the end, %d a page\n", linhas,
                    korva::loads::PaginasRomaneios::linhasPorPagina);
        primeira.imprime("  first page (statement + grid model)");
        contada.imprime("  counts, then first page from their bound");
        paginas.imprime("  scroll page (next page appended)");
    }
    {
        korva::db::Query q(db);
        Serie contagem;
        korva::loads::ContagemRomaneios c;
        c = korva::loads::contaRomaneios(q, filtro);
        for (int i = 0; i < vezes; ++i)
            contagem.mede([&] { c = korva::loads::contaRomaneios(q, filtro); });
        std::printf("status bar: %s\n", korva::loads::textoContagem(c, filtro).toUtf8().constData());
        contagem.imprime("  counts (one aggregate statement)");
    }
    for (const char *coluna : {"DATA", "REGIAO_NOME"}) {
        int linhas = 0;
        const Serie primeira = primeiraPagina(QString::fromLatin1(coluna), std::max(1, vezes / 3));
        rolagem(QString::fromLatin1(coluna), 0, linhas);
        std::printf("title sort by %s: %d loads, read at once\n", coluna, linhas);
        primeira.imprime("  whole sorted list (statement + grid model)");
    }

    // The real screen, refreshed as the operator's filter change does.
    auto &lib = korva::host::Library::instance();
    lib.DBSync(conn);
    {
        korva::loads::TF_ExpedicaoNovo tela;
        tela.FormShow();
        tela.AdrockDateTimeEdit1->setText(filtro.inicio.toString(QStringLiteral("dd/MM/yyyy")));
        tela.AdrockDateTimeEdit2->setText(filtro.fim.toString(QStringLiteral("dd/MM/yyyy")));
        tela.cbConcluido->setChecked(true);
        tela.AtualizaRomaneio();
        Serie atualiza;
        for (int i = 0; i < vezes; ++i)
            atualiza.mede([&] { tela.AtualizaRomaneio(); });
        std::printf("screen refresh (AtualizaRomaneio): %d loads shown of %s\n", tela.Q_Romaneio.rowCount(),
                    tela.lblContagem->text().toUtf8().constData());
        atualiza.imprime("  first page + counts + parameters");
    }

    std::printf("first page plan:\n");
    imprimePlano(korva::loads::sqlPaginaRomaneios(), filtro, QStringLiteral("1e18"));
    std::printf("scroll page plan (after load 10000):\n");
    imprimePlano(korva::loads::sqlPaginaRomaneios(), filtro, QStringLiteral("10000"));
    lib.LibExit();
    PQfinish(conn);
    return 0;
}
