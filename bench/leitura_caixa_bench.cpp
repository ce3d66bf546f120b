// Reading boxes into a load at the dock: the accepted box read, from the code field to the box
// link, on a plant of one million boxes.
//
// The plant (company 92, built on first run and kept for later runs): 200 products on two lines
// with first in, first out (100 chilled by expiry date, alert 2 / block 5 days; 100 frozen by
// production date, alert 10 / block 30 days), 5,000 boxes of each produced over the last 90 days
// in three chambers, the oldest 40% of them shipped in 400,000 box links (and 600,000 more links
// of old orders without a stock box, so the link table holds a million), a few blocked by quality
// control, and 50,000 orders of four items over 12,500 loads. The load under test is 92000001;
// its first order has ten items of 100,000 kg, five products of each line, so no read closes one.
// Loads 92012501 to 92012508 are the same for eight more docks, each on ten products of its own.
//
// The real detail screen of that load is shown in reader mode and boxes are read through the code
// field, each the oldest free box of its product (so first in, first out lets it pass), cycling
// over the ten products. Every run starts from empty loads (the boxes an earlier run read go back
// to stock). Prints, with the machine's load average beside each figure:
//   * the truck: the time to read the first 3,000 boxes into the empty load, end to end;
//   * the read at 100, 1,000, 3,000 and 5,000 boxes already in the load (p50, p90, p99, max),
//     statements (each one round trip) per read, and the spread of the p50s;
//   * the same with 5,000 more boxes spread over the load's other orders, read product after
//     product (the item stays between reads; elsewhere every read changes the item), and with a
//     current FIFO campaign on the order's products;
//   * the floor: one call of a server function that finds the box, inserts the link (its
//     triggers) and commits; the read's p50 over the floor's;
//   * one link deleted (a reversal) with a million links, and without the carcass-link index;
//   * docks in processes of their own (tests' leitor_concorrente): one alone, eight into eight
//     loads, two into the same load; reads per second, p99 of each, links lost or doubled;
//   * for a few reads with every plan explained by the server (auto_explain, the campaign path
//     included), each sequential scan of a table of more than 10,000 rows and the statements that
//     took longest.
// Ends with status 1 when a read is refused, a dock fails or a link is lost or doubled.
//
//   leitura_caixa_bench [reads, default 5200] [reads per dock, default 300] [reads of each further
//                       measure, default 300]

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
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using korva::bench::Clock;
using korva::bench::exec;
using korva::bench::percentil;
using korva::bench::constroiPlanta;

namespace {

const int empresa = 92;
const double romaneio = 92000001;
const int aquecimento = 20;   // reads before the timed ones
const int explicadas = 5;     // reads run with the plans explained

// Eight more loads of one order of ten items of 100,000 kg, for docks of their own: dock k on the
// products 920001 + 5k ... + 4 and 920101 + 5k ... + 4 (none shared with another dock).
const char *const sqlDocas = R"(
BEGIN;
INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO, PLACA_VEICULO)
SELECT 92012500 + k, 92, localtimestamp::date + time '06:00', 1, 'DOC ' || lpad(k::text, 4, '0') FROM generate_series(1, 8) k;
CREATE TEMP TABLE pd AS SELECT nextval('KORVA_VEN.SQ_PEDIDO') AS seq, k FROM generate_series(1, 8) k;
INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO,
       CODIGO_CLIENTE, DATA_PEDIDO, DATA_ENTREGA, SITUACAO, EXPEDIDO, FECHADO, LOCAL_EXPEDICAO, ORDEM_CARREGAMENTO,
       SITUACAO_SEFAZ_EXPEDICAO)
SELECT seq, seq, 92, 92012500 + k, 920, 920000 + k, localtimestamp - interval '2 days', localtimestamp + interval '1 day',
       'A', 0, 1, 'L', 1, 'H' FROM pd;
INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, QUANTIDADE_ORIGINAL,
       QUANTIDADE_FATURAR, MODO_EMBARQUE, VALOR_UNITARIO)
SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO'), pd.seq, 920001 + 5 * pd.k + d + 100 * h, 100000, 100000, 100000, 'L', 32.5
  FROM pd CROSS JOIN generate_series(0, 1) h CROSS JOIN generate_series(0, 4) d;
COMMIT;
)";

// 600,000 links more for old shipped orders (four per item of 150,000 of their items), of boxes
// of another plant without a stock record, with the totals of their items and orders: the link
// table then holds a million rows.
const char *const sqlMilhaoDeLinks = R"(
BEGIN;
SET LOCAL session_replication_role = replica;
CREATE TEMP TABLE it AS
SELECT i.SEQUENCIAL_ITEM_PEDIDO, i.SEQUENCIAL_PEDIDO, i.SEQUENCIAL_PRODUTO
  FROM KORVA_VEN.ITEM_PEDIDO i JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO
 WHERE p.CODIGO_EMPRESA = 92 AND p.EXPEDIDO = 1 ORDER BY i.SEQUENCIAL_ITEM_PEDIDO LIMIT 150000;
INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, SEQUENCIAL_PRODUTO,
       PESO, TARA, QUANTIDADE, QUANTIDADE_APURADA, PESO_BRUTO, DATA_PRODUCAO, DATA_MOVIMENTACAO, NOME_TERMINAL, USUARIO_CRIACAO)
SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO_LOTE'), it.SEQUENCIAL_ITEM_PEDIDO, n, n, it.SEQUENCIAL_PRODUTO, 20, 1, 1, 1, 21,
       localtimestamp - interval '60 days', localtimestamp - interval '60 days', 'DOCA 01', 'expedicao'
  FROM it CROSS JOIN generate_series(1, 4) j
 CROSS JOIN LATERAL (SELECT '93' || lpad((it.SEQUENCIAL_ITEM_PEDIDO * 4 + j)::text, 10, '0') AS n) x;
UPDATE KORVA_VEN.ITEM_PEDIDO i SET CAIXAS_LIDAS = i.CAIXAS_LIDAS + 4, QUANTIDADE_EXPEDIDO = i.QUANTIDADE_EXPEDIDO + 4,
       QUANTIDADE_PESO = i.QUANTIDADE_PESO + 80, PESO_BRUTO_EXPEDIDO = i.PESO_BRUTO_EXPEDIDO + 84
  FROM it WHERE it.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO;
UPDATE KORVA_VEN.PEDIDO p SET CAIXAS_LIDAS = p.CAIXAS_LIDAS + c.n * 4, QUANTIDADE_LIDA = p.QUANTIDADE_LIDA + c.n * 4,
       PESO_LIQUIDO_LIDO = p.PESO_LIQUIDO_LIDO + c.n * 80, PESO_BRUTO_LIDO = p.PESO_BRUTO_LIDO + c.n * 84
  FROM (SELECT SEQUENCIAL_PEDIDO, count(*) AS n FROM it GROUP BY SEQUENCIAL_PEDIDO) c
 WHERE c.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO;
SET LOCAL session_replication_role = origin;
SELECT KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(r) FROM (SELECT DISTINCT p.SEQUENCIAL_ROMANEIO AS r FROM KORVA_VEN.PEDIDO p
                                                     JOIN it ON it.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO) x;
COMMIT;
)";

double umNumero(PGconn *c, const char *sql)
{
    PGresult *r = PQexec(c, sql);
    const double v = PQntuples(r) > 0 ? std::atof(PQgetvalue(r, 0, 0)) : 0;
    PQclear(r);
    return v;
}

void ampliaPlanta(PGconn *c)
{
    bool mudou = false;
    if (umNumero(c, "SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 92012501") == 0) {
        exec(c, sqlDocas);
        mudou = true;
    }
    if (umNumero(c, "SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE") < 990000) {
        std::printf("adding 600,000 links of old orders (once)...\n");
        std::fflush(stdout);
        const auto inicio = Clock::now();
        exec(c, sqlMilhaoDeLinks);
        std::printf("  added in %.1f s\n", std::chrono::duration<double>(Clock::now() - inicio).count());
        mudou = true;
    }
    if (mudou)
        exec(c, "VACUUM ANALYZE");
}

// The machine's load average over the last minute, as `uptime` prints it.
QString cargaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// The free boxes the run reads: for each product of the order under test its oldest free boxes
// (by expiry, which follows the production date), taken one product after the other.
std::vector<QString> caixasParaLer(PGconn *c, int quantas, double carga = romaneio)
{
    const std::string n = std::to_string(quantas), carg = std::to_string(qint64(carga));
    const char *valores[] = {n.c_str(), carg.c_str()};
    PGresult *r = PQexecParams(c,
        "SELECT NUMERO_CAIXA FROM ("
        "  SELECT le.NUMERO_CAIXA, le.SEQUENCIAL_PRODUTO, row_number() OVER (PARTITION BY le.SEQUENCIAL_PRODUTO "
        "                                   ORDER BY le.DATA_VALIDADE, le.DATA_IMPRESSA, le.ID_LOTE_ENTRADA) AS n "
        "    FROM KORVA_PCP.LOTE_ENTRADA le "
        "   WHERE le.SEQUENCIAL_PRODUTO IN (SELECT i.SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO i "
        "                                     JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
        "                                    WHERE p.SEQUENCIAL_ROMANEIO = $2 AND p.ORDEM_CARREGAMENTO = 1) "
        "     AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 AND le.ID_ITEM_PEDIDO_LOTE IS NULL AND le.BLOQUEADO = 0) x "
        " ORDER BY n, SEQUENCIAL_PRODUTO LIMIT $1", 2, nullptr, valores, nullptr, nullptr, 0);
    std::vector<QString> caixas;
    for (int i = 0; i < PQntuples(r); ++i)
        caixas.push_back(QString::fromUtf8(PQgetvalue(r, i, 0)));
    PQclear(r);
    return caixas;
}

// The plans the server explains while the diagnostic reads run (auto_explain at NOTICE level).
std::vector<std::string> g_planos;
bool g_explicando = false;

void recebeAviso(void *, const char *mensagem)
{
    if (g_explicando)
        g_planos.emplace_back(mensagem);
    else
        std::fputs(mensagem, stderr);
}

void imprimePlano(const QJsonObject &no, int nivel = 2)
{
    QString linha = QString(nivel * 2, u' ') + no.value(u"Node Type").toString();
    if (no.contains(u"Relation Name"))
        linha += QStringLiteral(" on ") + no.value(u"Schema").toString() + u'.' + no.value(u"Relation Name").toString();
    if (no.contains(u"Index Name"))
        linha += QStringLiteral(" using ") + no.value(u"Index Name").toString();
    std::printf("%s  (rows=%.0f loops=%.0f time=%.3f ms)\n", qPrintable(linha), no.value(u"Actual Rows").toDouble(),
                no.value(u"Actual Loops").toDouble(), no.value(u"Actual Total Time").toDouble());
    for (const QJsonValue &filho : no.value(u"Plans").toArray())
        imprimePlano(filho.toObject(), nivel + 1);
}

void varreSeqScan(const QJsonObject &no, std::set<QString> &tabelas)
{
    if (no.value(u"Node Type").toString() == QLatin1String("Seq Scan"))
        tabelas.insert(no.value(u"Schema").toString() + u'.' + no.value(u"Relation Name").toString());
    for (const QJsonValue &filho : no.value(u"Plans").toArray())
        varreSeqScan(filho.toObject(), tabelas);
}

double cpuMicros()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

QString umaLinha(const QString &texto, int maximo = 150)
{
    return texto.size() > maximo ? texto.left(maximo) + QStringLiteral("...") : texto;
}

// A statement the server explained, by its text: its runs, their executor time in all, its
// longest run with that run's plan, and the large tables its plans read whole.
struct Instrucao {
    int vezes = 0;
    double total = 0, maior = 0;
    QJsonObject plano;
    std::set<QString> varridas;
};

void relataPlanos(PGconn *c)
{
    std::map<QString, double> grandes;   // tables of more than 10,000 rows, by the planner's estimate
    PGresult *r = PQexec(c, "SELECT n.nspname || '.' || c.relname, c.reltuples FROM pg_class c "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'r' AND c.reltuples > 10000");
    for (int k = 0; k < PQntuples(r); ++k)
        grandes[QString::fromUtf8(PQgetvalue(r, k, 0))] = std::atof(PQgetvalue(r, k, 1));
    PQclear(r);

    std::map<QString, Instrucao> instrucoes;
    int execucoes = 0;
    for (const std::string &aviso : g_planos) {
        const size_t chave = aviso.find('{'), duracao = aviso.find("duration: ");
        if (chave == std::string::npos || duracao == std::string::npos)
            continue;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(aviso.substr(chave))).object();
        const QJsonObject plano = o.value(u"Plan").toObject();
        const double ms = std::atof(aviso.c_str() + duracao + 10);
        Instrucao &i = instrucoes[o.value(u"Query Text").toString().simplified()];
        ++execucoes;
        ++i.vezes;
        i.total += ms;
        if (ms >= i.maior) {
            i.maior = ms;
            i.plano = plano;
        }
        std::set<QString> tabelas;
        varreSeqScan(plano, tabelas);
        for (const QString &t : tabelas)
            if (grandes.count(t))
                i.varridas.insert(t);
    }
    std::printf("plans of %d more reads (auto_explain): %d statements run, %zu different\n", explicadas, execucoes,
                instrucoes.size());
    bool varredura = false;
    for (const auto &[texto, i] : instrucoes) {
        for (const QString &t : i.varridas)
            std::printf("  sequential scan of %s (%.0f rows) in: %s\n", qPrintable(t), grandes[t], qPrintable(umaLinha(texto)));
        if (!i.varridas.empty())
            imprimePlano(i.plano);
        varredura = varredura || !i.varridas.empty();
    }
    if (!varredura)
        std::printf("  no sequential scan of a large table\n");
    std::vector<std::pair<QString, Instrucao>> ordem(instrucoes.begin(), instrucoes.end());
    std::sort(ordem.begin(), ordem.end(), [](const auto &a, const auto &b) { return a.second.total > b.second.total; });
    std::printf("  statements that took longest (executor time in all, runs, longest run; a statement run by\n"
                "  a database routine is counted in the routine's call too):\n");
    for (size_t k = 0; k < std::min<size_t>(8, ordem.size()); ++k)
        std::printf("  %8.2f ms %3d x %6.2f ms  %s\n", ordem[k].second.total, ordem[k].second.vezes, ordem[k].second.maior,
                    qPrintable(umaLinha(ordem[k].first, 100)));
    if (!ordem.empty()) {
        std::printf("  plan of the first one's longest run:\n");
        imprimePlano(ordem.front().second.plano);
    }
}

// Figures of a set of reads.
struct Janela {
    std::vector<double> micros;
    std::vector<long long> instrucoes;
    std::vector<long long> idas;   // round trips (statements sent together count once)
};

void imprimeJanela(const char *nome, const Janela &j)
{
    long long total = 0, idas = 0, maisIdas = 0;
    for (long long n : j.instrucoes)
        total += n;
    for (long long n : j.idas) {
        idas += n;
        maisIdas = std::max(maisIdas, n);
    }
    const double n = j.micros.empty() ? 1.0 : double(j.micros.size());
    std::printf("  %-34s %5zu reads: p50 %6.2f  p90 %6.2f  p99 %6.2f  max %6.2f ms; %.1f statements, %.1f round trips/read "
                "(most %lld; goal 6)  [load %s]\n", nome,
                j.micros.size(), percentil(j.micros, 0.50) / 1000, percentil(j.micros, 0.90) / 1000,
                percentil(j.micros, 0.99) / 1000, percentil(j.micros, 1.0) / 1000, double(total) / n, double(idas) / n, maisIdas,
                qPrintable(cargaMaquina()));
}

// Deletes every link of a load (its boxes go back to stock).
void esvaziaCarga(PGconn *c, double carga)
{
    const std::string sql = "DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE l USING KORVA_VEN.ITEM_PEDIDO i, KORVA_VEN.PEDIDO p "
                            " WHERE i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO AND p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
                            "   AND p.SEQUENCIAL_ROMANEIO = " + std::to_string(qint64(carga));
    exec(c, sql.c_str());
}

// The floor: what a read cannot do without, in one server call on the same session — the box by
// its number, the link inserted (its triggers: the box marked shipped, the item, order and load
// totals) and the commit.
const char *const sqlPiso = R"(
CREATE OR REPLACE FUNCTION pg_temp.piso(p_numero text, p_item numeric) RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
  v_caixa record;
  v_id    numeric;
BEGIN
  SELECT le.ID_LOTE_ENTRADA, le.PESO, le.SEQUENCIAL_PRODUTO, le.QUANTIDADE INTO v_caixa
    FROM KORVA_PCP.LOTE_ENTRADA le JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO
   WHERE le.NUMERO_CAIXA = p_numero AND le.EXPEDIDO = 0 AND a.CODIGO_EMPRESA = 92
   ORDER BY le.ID_LOTE_ENTRADA DESC LIMIT 1;
  INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, PESO, SEQUENCIAL_PRODUTO, QUANTIDADE,
                                          NOME_TERMINAL)
  VALUES (p_item, p_numero, p_numero, v_caixa.PESO, v_caixa.SEQUENCIAL_PRODUTO, 1, 'PISO')
  RETURNING ID_ITEM_PEDIDO_LOTE INTO v_id;
  RETURN v_id;
END
$$;
)";

// The dock program of the tests, beside this one in the build tree.
QString programaDoca()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../tests/loadout/leitor_concorrente"));
}

struct Doca {
    double carga;
    std::vector<QString> codigos;
    std::unique_ptr<QProcess> processo;
    int aceitas = 0, lidas = 0;
    std::vector<double> ms;
};

// A server timestamp as text ("2026-12-15 09:40:01.1234") in milliseconds (0 when unreadable).
double msServidor(const QByteArray &texto)
{
    const QString t = QString::fromUtf8(texto);
    const QDateTime segundos = QDateTime::fromString(t.section(u'.', 0, 0), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!segundos.isValid())
        return 0;
    const QString fracao = (t.section(u'.', 1, 1) + QStringLiteral("000000")).left(6);
    return double(segundos.toMSecsSinceEpoch()) + fracao.toDouble() / 1000.0;
}

// Docks in processes of their own, started together (an advisory lock held until all are ready):
// reads per second of all of them, the p99 of each (from the server's clock around each read),
// and whether each ended well.
bool rodaDocas(PGconn *c, std::vector<Doca> &docas, const char *nome, double *leiturasPorSegundo)
{
    QTemporaryDir pasta;
    exec(c, "SELECT pg_advisory_lock(920920)");
    int k = 0;
    for (Doca &d : docas) {
        const QString arquivo = pasta.filePath(QStringLiteral("doca%1.txt").arg(++k));
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly | QIODevice::Text);
        for (const QString &codigo : d.codigos)
            f.write((codigo + u'\n').toUtf8());
        f.close();
        d.processo = std::make_unique<QProcess>();
        d.processo->setProcessChannelMode(QProcess::SeparateChannels);
        d.processo->start(programaDoca(), {QStringLiteral("--conexao"), QStringLiteral("dbname=") + qEnvironmentVariable("PGDATABASE"),
                                           QStringLiteral("--empresa"), QString::number(empresa), QStringLiteral("--romaneio"),
                                           QString::number(qint64(d.carga)), QStringLiteral("--terminal"),
                                           QStringLiteral("DOCA %1").arg(k), QStringLiteral("--barreira"),
                                           QStringLiteral("920920"), arquivo});
    }
    // every dock waiting at the barrier (its shared lock requested), then all at once
    const std::string espera = "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 920920 AND NOT granted";
    for (int t = 0; t < 1200 && umNumero(c, espera.c_str()) < double(docas.size()); ++t)
        QThread::msleep(50);
    const auto inicio = Clock::now();
    exec(c, "SELECT pg_advisory_unlock(920920)");
    bool bem = true;
    for (Doca &d : docas) {
        d.processo->waitForFinished(-1);
        bem = bem && d.processo->exitStatus() == QProcess::NormalExit && d.processo->exitCode() == 0;
        if (d.processo->exitCode() != 0)
            std::printf("  dock on load %.0f failed: %s\n", d.carga, d.processo->readAllStandardError().left(400).constData());
    }
    const double segundos = std::chrono::duration<double>(Clock::now() - inicio).count();
    int total = 0;
    std::printf("  %s: [load %s]\n", nome, qPrintable(cargaMaquina()));
    for (Doca &d : docas) {
        for (const QByteArray &linha : d.processo->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> campos = linha.split('\t');
            if (campos.size() < 4)
                continue;
            ++d.lidas;
            d.aceitas += campos[1] == "1";
            const double antes = msServidor(campos[2]), depois = msServidor(campos[3]);
            if (antes > 0 && depois > 0)
                d.ms.push_back(depois - antes);
        }
        total += d.aceitas;
        std::printf("    dock on load %.0f: %d of %d accepted, p50 %.0f ms, p99 %.0f ms\n", d.carga, d.aceitas, d.lidas,
                    percentil(d.ms, 0.5), percentil(d.ms, 0.99));
    }
    *leiturasPorSegundo = total / segundos;
    std::printf("    %d accepted reads in %.1f s: %.0f reads/s in all\n", total, segundos, *leiturasPorSegundo);
    return bem;
}

// Links of the load against the docks' accepted reads, and boxes linked twice.
bool conferenciaDocas(PGconn *c, const std::vector<Doca> &docas, double carga)
{
    int aceitas = 0;
    for (const Doca &d : docas)
        if (d.carga == carga)
            aceitas += d.aceitas;
    const std::string r = std::to_string(qint64(carga));
    const double links = umNumero(c, ("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_VEN.ITEM_PEDIDO i "
                                      "ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO JOIN KORVA_VEN.PEDIDO p "
                                      "ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO WHERE p.SEQUENCIAL_ROMANEIO = " + r).c_str());
    const double dobradas = umNumero(c, ("SELECT count(*) FROM (SELECT l.NUMERO_CAIXA FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                                         "JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
                                         "JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
                                         "WHERE p.SEQUENCIAL_ROMANEIO = " + r + " GROUP BY l.NUMERO_CAIXA HAVING count(*) > 1) x").c_str());
    const double kept = umNumero(c, ("SELECT QTDE_CAIXAS FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = " + r).c_str());
    if (links != aceitas || dobradas != 0 || kept != links) {
        std::printf("    load %.0f: %d accepted reads but %.0f links (%.0f kept), %.0f boxes linked twice\n", carga, aceitas, links,
                    kept, dobradas);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int leituras = argc > 1 ? std::atoi(argv[1]) : 5200;
    const int porDoca = argc > 2 ? std::atoi(argv[2]) : 300;
    const int extras = argc > 3 ? std::atoi(argv[3]) : 300;   // reads of each further measure

    PGconn *conn = korva::bench::conectaPadrao();
    PQsetNoticeProcessor(conn, recebeAviso, nullptr);
    constroiPlanta(conn);
    ampliaPlanta(conn);
    // Every run starts from empty loads: the boxes earlier runs read go back to stock.
    esvaziaCarga(conn, romaneio);
    for (int k = 1; k <= 8; ++k)
        esvaziaCarga(conn, 92012500 + k);
    exec(conn, "DELETE FROM KORVA_VEN.CAMPANHA_FIFO WHERE CODIGO_EMPRESA = 92");
    exec(conn, "SELECT KORVA.PKG_KORVA_SET_EMPRESA(92)");
    const int precisa = aquecimento + leituras + 4 * extras + 2 * explicadas;
    const std::vector<QString> caixas = caixasParaLer(conn, precisa);
    if (int(caixas.size()) < precisa) {
        std::fprintf(stderr, "only %zu free boxes of the order's products in the plant\n", caixas.size());
        return 1;
    }
    std::printf("links in the plant: %.0f\n", umNumero(conn, "SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE"));

    // Client and server on one CPU, as the trivial statement of the query-layer benchmark.
    cpu_set_t todas;
    sched_getaffinity(0, sizeof todas, &todas);
    std::printf("client and server process %s\n",
                korva::bench::pinToOneCpu(conn) ? "pinned to one CPU" : "not pinned (no right to)");
    auto &lib = korva::host::Library::instance();
    lib.DBSync(conn);
    korva::bench::OperadorBench operador;
    korva::forms::Operator::install(&operador);

    korva::loads::ContextoExpedicao ctx;
    ctx.sequencialRomaneio = romaneio;
    ctx.empresa = empresa;
    ctx.versaoControleEstoque = 1;
    {   // the company's sales parameters, as the load list hands them over
        korva::db::Query p(korva::host::Database1(),
                           QStringLiteral("SELECT * FROM KORVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :E"));
        p.bind(QStringLiteral("E"), empresa).open();
        for (int i = 0; i < p.columnCount(); ++i)
            ctx.parametros.insert(p.columnName(i).toUpper(), p.value(i));
    }
    auto tela = std::make_unique<korva::loadout::TF_ExpedicaoNovoDetalhe>(ctx);
    tela->FormShow();

    // One read through the code field: its time, its statements and whether it was accepted.
    double cpu = 0;   // of this process, in the timed reads
    int aceitas = 0, medidas = 0, comMensagem = 0, recusadas = 0;
    auto le = [&](const QString &codigo, Janela *janela) {
        operador.textos.clear();
        tela->state().gravou = false;
        const long long antes = korva::db::Connection::statementsSent();
        const long long idasAntes = korva::db::Connection::roundTrips();
        const double c0 = cpuMicros();
        const auto t0 = Clock::now();
        try {
            tela->EditCodBarra->setText(codigo);
            tela->EditCodBarraExit();
        } catch (const std::exception &e) {
            operador.textos.push_back(QString::fromUtf8(e.what()));
        }
        const auto t1 = Clock::now();
        const bool aceita = tela->state().gravou;
        if (janela) {
            janela->micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            janela->instrucoes.push_back(korva::db::Connection::statementsSent() - antes);
            janela->idas.push_back(korva::db::Connection::roundTrips() - idasAntes);
            aceitas += aceita;
            ++medidas;
            cpu += cpuMicros() - c0;
        }
        comMensagem += !operador.textos.empty();
        if (!aceita && ++recusadas <= 5) {
            std::printf("box %s refused:\n", qPrintable(codigo));
            for (const QString &t : operador.textos)
                std::printf("  %s\n", qPrintable(umaLinha(t.simplified(), 400)));
        }
        QCoreApplication::processEvents();   // what the event loop does between two reads
    };

    size_t proxima = 0;
    // The truck: the load filled from empty, read after read, timed at the sizes asked.
    std::map<int, Janela> porTamanho;
    const std::vector<int> tamanhos = {100, 1000, 3000, 5000};
    Janela outras;   // the timed reads between the sizes
    const auto inicioCaminhao = Clock::now();
    double caminhao = 0;
    for (int i = 0; i < aquecimento + leituras; ++i) {
        const int naCarga = i;   // every read so far was accepted
        Janela *janela = nullptr;
        for (int t : tamanhos)
            if (naCarga >= t && naCarga < t + 200)
                janela = &porTamanho[t];
        le(caixas[proxima++], janela ? janela : (i >= aquecimento ? &outras : nullptr));
        if (i + 1 == 3000)
            caminhao = std::chrono::duration<double>(Clock::now() - inicioCaminhao).count();
    }
    std::printf("box read through the code field, load %.0f (1,000,000 boxes, 1,000,000 links, 50,000 orders, 12,500 loads):\n",
                romaneio);
    std::printf("  a 3,000-box truck loaded end to end through the screen: %.1f s (goal 15 s)  [load %s]\n", caminhao,
                qPrintable(cargaMaquina()));
    double menor = 1e18, maior = 0;
    for (int t : tamanhos) {
        const std::string nome = "at " + std::to_string(t) + " boxes in the load";
        imprimeJanela(nome.c_str(), porTamanho[t]);
        const double p50 = percentil(porTamanho[t].micros, 0.5);
        menor = std::min(menor, p50);
        maior = std::max(maior, p50);
    }
    std::printf("  p50 from the lowest to the highest size: +%.0f %% (goal within 10 %%)\n", (maior / menor - 1) * 100);
    std::printf("  this process's own processor time per read: mean %.0f us\n", cpu / std::max(1, medidas));

    // 5,000 boxes more in the load's other orders (written at the database level).
    exec(conn, "INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, NOME_TERMINAL) "
               "SELECT i.SEQUENCIAL_ITEM_PEDIDO, x.NUMERO_CAIXA, x.PESO, 'DOCA 02' "
               "  FROM KORVA_VEN.PEDIDO p JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO "
               " CROSS JOIN LATERAL (SELECT le.NUMERO_CAIXA, le.PESO FROM KORVA_PCP.LOTE_ENTRADA le "
               "                      WHERE le.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO AND le.EXPEDIDO = 0 "
               "                        AND le.CANCELADO = 0 AND le.ID_ITEM_PEDIDO_LOTE IS NULL "
               "                      ORDER BY le.DATA_VALIDADE DESC LIMIT 417) x "
               " WHERE p.SEQUENCIAL_ROMANEIO = 92000001 AND p.ORDEM_CARREGAMENTO > 1");
    exec(conn, "ANALYZE KORVA_VEN.ITEM_PEDIDO_LOTE");
    Janela espalhadas;
    for (int i = 0; i < extras; ++i)
        le(caixas[proxima++], &espalhadas);
    imprimeJanela("with 5,000 more in 3 other orders", espalhadas);

    // Boxes read product after product (runs of about 30 of one product): the
    // item stays between reads, so no read selects another item (product panel and tare).
    {
        std::vector<QString> seguidas(caixas.begin() + long(proxima), caixas.begin() + long(proxima) + extras);
        proxima += size_t(extras);
        // box 92gggggggg is of product g % 200; within a product the order stays first in, first out
        std::stable_sort(seguidas.begin(), seguidas.end(), [](const QString &a, const QString &b) {
            return a.mid(2).toLongLong() % 200 < b.mid(2).toLongLong() % 200;
        });
        Janela mesmoItem;
        for (const QString &c : seguidas)
            le(c, &mesmoItem);
        imprimeJanela("product after product (item stays)", mesmoItem);
    }

    // A current FIFO campaign on the order's products (boxes expiring 100 to 400 days from now;
    // nothing set aside, so every read still passes).
    exec(conn, "INSERT INTO KORVA_VEN.CAMPANHA_FIFO (CODIGO_EMPRESA, DESCRICAO, DATA_VIGENCIA_FINAL) "
               "VALUES (92, 'Campanha da leitura', localtimestamp + interval '30 days')");
    exec(conn, "INSERT INTO KORVA_VEN.CAMPANHA_FIFO_ITEM (ID_CAMPANHA_FIFO, SEQUENCIAL_PRODUTO, TIPO_FAIXA, DATA_INICIAL, DATA_FINAL, "
               "       QUANTIDADE_DISPONIVEL) "
               "SELECT c.ID_CAMPANHA_FIFO, i.SEQUENCIAL_PRODUTO, 'F', localtimestamp + interval '100 days', "
               "       localtimestamp + interval '400 days', 0 "
               "  FROM KORVA_VEN.CAMPANHA_FIFO c, KORVA_VEN.ITEM_PEDIDO i JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
               " WHERE c.CODIGO_EMPRESA = 92 AND p.SEQUENCIAL_ROMANEIO = 92000001 AND p.ORDEM_CARREGAMENTO = 1");
    Janela campanha;
    for (int i = 0; i < extras; ++i)
        le(caixas[proxima++], &campanha);
    imprimeJanela("with a current FIFO campaign", campanha);

    // The campaign path's plans, then the campaign goes.
    exec(conn, "LOAD 'auto_explain'; SET auto_explain.log_level = 'notice'; SET auto_explain.log_format = 'json'; "
               "SET auto_explain.log_verbose = on; SET auto_explain.log_analyze = on; "
               "SET auto_explain.log_nested_statements = on; SET client_min_messages = notice");
    g_explicando = true;
    exec(conn, "SET auto_explain.log_min_duration = 0");
    for (int i = 0; i < explicadas; ++i)
        le(caixas[proxima++], nullptr);
    exec(conn, "SET auto_explain.log_min_duration = -1");
    g_explicando = false;
    exec(conn, "DELETE FROM KORVA_VEN.CAMPANHA_FIFO WHERE CODIGO_EMPRESA = 92");

    // The floor, on the same session, into the same item, from the same boxes.
    exec(conn, sqlPiso);
    const std::string itemPiso = std::to_string(qint64(umNumero(conn,
        "SELECT i.SEQUENCIAL_ITEM_PEDIDO FROM KORVA_VEN.ITEM_PEDIDO i JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
        " WHERE p.SEQUENCIAL_ROMANEIO = 92000001 AND p.ORDEM_CARREGAMENTO = 1 ORDER BY i.SEQUENCIAL_ITEM_PEDIDO LIMIT 1")));
    std::vector<double> piso;
    {
        PGresult *r = PQprepare(conn, "piso", "SELECT pg_temp.piso($1, $2)", 2, nullptr);
        PQclear(r);
        for (int i = 0; i < extras; ++i) {
            const std::string numero = caixas[proxima++].toStdString();
            const char *valores[] = {numero.c_str(), itemPiso.c_str()};
            const auto t0 = Clock::now();
            r = PQexecPrepared(conn, "piso", 2, valores, nullptr, nullptr, 0);
            piso.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            if (PQresultStatus(r) != PGRES_TUPLES_OK)
                std::printf("floor: %s", PQresultErrorMessage(r));
            PQclear(r);
        }
    }
    const double p50Leitura = percentil(porTamanho[5000].micros, 0.5);
    std::printf("floor (one call: the box found, the link and its triggers, the commit), %d calls: p50 %.2f ms, p99 %.2f ms"
                "  [load %s]\n", extras, percentil(piso, 0.5) / 1000, percentil(piso, 0.99) / 1000, qPrintable(cargaMaquina()));
    std::printf("read p50 at 5,000 boxes / floor p50 = %.2f (goal 2.5)\n", p50Leitura / percentil(piso, 0.5));

    std::vector<double> trivial;
    korva::db::Query um(korva::host::Database1(), QStringLiteral("SELECT 1"));
    for (int i = 0; i < 5000; ++i) {
        const auto t0 = Clock::now();
        um.open();
        trivial.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    um.close();
    std::printf("trivial statement (SELECT 1 through the query layer, 5000 runs): p50 %.1f us\n", percentil(trivial, 0.5));

    // One link deleted (a reversal at the database level), with the carcass-link index and, in a
    // transaction given up afterwards, without it.
    auto apagaLinks = [&](int quantos, std::vector<double> &ms) {
        PGresult *r = PQexec(conn, ("SELECT l.ID_ITEM_PEDIDO_LOTE FROM KORVA_VEN.ITEM_PEDIDO_LOTE l WHERE l.SEQUENCIAL_ITEM_PEDIDO = "
                                    + itemPiso + " ORDER BY l.ID_ITEM_PEDIDO_LOTE DESC LIMIT " + std::to_string(quantos)).c_str());
        std::vector<std::string> ids;
        for (int k = 0; k < PQntuples(r); ++k)
            ids.emplace_back(PQgetvalue(r, k, 0));
        PQclear(r);
        for (const std::string &id : ids) {
            const std::string sql = "DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = " + id;
            const auto t0 = Clock::now();
            exec(conn, sql.c_str());
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    };
    std::vector<double> apagadas, semIndice;
    apagaLinks(200, apagadas);
    exec(conn, "BEGIN; DROP INDEX KORVA_VEN.ITEM_PEDIDO_LOTE_CAPOTE_IX");
    apagaLinks(10, semIndice);
    exec(conn, "ROLLBACK");
    std::printf("one link deleted with %.0f links: p50 %.2f ms, p99 %.2f ms (goal 5 ms); without the carcass-link index "
                "p50 %.1f ms  [load %s]\n", umNumero(conn, "SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE"),
                percentil(apagadas, 0.5), percentil(apagadas, 0.99), percentil(semIndice, 0.5), qPrintable(cargaMaquina()));

    // Plans of the read path (the campaign's included).
    exec(conn, "LOAD 'auto_explain'; SET auto_explain.log_min_duration = 0");
    g_explicando = true;
    for (int i = 0; i < explicadas; ++i)
        le(caixas[proxima++], nullptr);
    exec(conn, "SET auto_explain.log_min_duration = -1");
    g_explicando = false;
    relataPlanos(conn);

    tela.reset();
    korva::forms::Operator::install(nullptr);
    lib.LibExit();

    // Docks in processes of their own, on all the machine's processors.
    sched_setaffinity(PQbackendPID(conn), sizeof todas, &todas);
    sched_setaffinity(0, sizeof todas, &todas);
    bool docasBem = QFile::exists(programaDoca());
    if (!docasBem) {
        std::printf("docks: %s not built\n", qPrintable(programaDoca()));
    } else if (porDoca > 0) {
        std::printf("docks in processes of their own, %d reads each:\n", porDoca);
        for (int k = 1; k <= 8; ++k)
            esvaziaCarga(conn, 92012500 + k);
        std::vector<std::vector<QString>> codigosDoca(9);
        for (int k = 1; k <= 8; ++k)
            codigosDoca[size_t(k)] = caixasParaLer(conn, porDoca, 92012500 + k);
        double sozinha = 0, oito = 0, duas = 0;
        std::vector<Doca> uma;
        uma.push_back({92012501, {codigosDoca[1].begin(), codigosDoca[1].begin() + porDoca}, nullptr});
        docasBem = rodaDocas(conn, uma, "one dock alone", &sozinha) && conferenciaDocas(conn, uma, 92012501);
        esvaziaCarga(conn, 92012501);
        std::vector<Doca> varias;
        for (int k = 1; k <= 8; ++k) {
            const auto inicio = codigosDoca[size_t(k)].begin();
            varias.push_back({92012500 + k, {inicio, inicio + porDoca}, nullptr});
        }
        docasBem = rodaDocas(conn, varias, "eight docks into eight loads", &oito) && docasBem;
        for (int k = 1; k <= 8; ++k)
            docasBem = conferenciaDocas(conn, varias, 92012500 + k) && docasBem;
        std::printf("    eight docks / one dock: %.2f x the reads per second\n", oito / sozinha);
        // two docks on the same load from both sides: each on half of the order's products
        esvaziaCarga(conn, 92012502);
        const std::vector<QString> mesmas = caixasParaLer(conn, 2 * porDoca, 92012502);
        std::vector<Doca> par(2);
        for (size_t k = 0; k < mesmas.size(); ++k)
            par[k % 2].codigos.push_back(mesmas[k]);
        par[0].carga = par[1].carga = 92012502;
        docasBem = rodaDocas(conn, par, "two docks into the same load", &duas) && conferenciaDocas(conn, par, 92012502) && docasBem;
        std::printf("    two docks on one load / one dock: %.2f x the reads per second\n", duas / sozinha);
    }

    PQfinish(conn);
    if (recusadas > 0)
        std::printf("%d reads refused\n", recusadas);
    return recusadas == 0 && aceitas == medidas && docasBem ? 0 : 1;
}
