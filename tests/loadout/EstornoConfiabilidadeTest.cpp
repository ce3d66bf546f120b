// Reversals when docks race and fail, each dock an estornador_concorrente process with the real
// detail screen: one dock takes boxes off an order while another reads boxes (the same ones among
// them) into another order of the load; two docks take the same boxes off; a dock killed while
// its reversal waits on a lock. Whatever the interleaving the load stays consistent.
#include "DocasFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace korva;
using korva::test::PgHandle;
using korva::test::TestDatabase;
using korva::test::executa;

namespace {

struct Linha {
    QString codigo;
    bool feito = false;
    QStringList mensagens;
};

// Runs one parameterised query on connection `c` and returns the first column of the first row as
// text, or an empty string when there are no rows; a status other than PGRES_TUPLES_OK records a
// test failure and also returns empty. Every value goes as untyped UTF-8 text (the types argument
// is nullptr), so the SQL casts where it needs a type ($1::int, $1::text[]); a null QVariant is
// sent as an empty string, not as SQL NULL.
QString valor(PGconn *c, const QString &sql, const QVariantList &values = {})
{
    std::vector<QByteArray> bytes;
    std::vector<const char *> ptrs;
    for (const QVariant &v : values)
        bytes.push_back(v.toString().toUtf8());
    // The pointers are collected in a second pass, once `bytes` has stopped growing.
    for (const QByteArray &b : bytes)
        ptrs.push_back(b.constData());
    PGresult *r = PQexecParams(c, sql.toUtf8().constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
    QString v;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        ADD_FAILURE() << PQresultErrorMessage(r) << " in: " << sql.toStdString();
    else if (PQntuples(r) > 0)
        v = QString::fromUtf8(PQgetvalue(r, 0, 0));
    // PQgetvalue points into `r`, so the value is copied into `v` before the result is freed.
    PQclear(r);
    return v;
}

// The prefix "estorno" makes every dock's application_name "estorno_<terminal>_<pid>", which
// naBarreira and invariantes match with LIKE to count only this program's docks.
class EstornoConfiabilidadeTest : public korva::test::DocasFixture {
protected:
    EstornoConfiabilidadeTest() : DocasFixture("estorno") {}

    void SetUp() override
    {
        DocasFixture::SetUp();
        // Raises the fixture item's quantity to 100000, well above the 150 boxes any test here
        // links to it.
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE = 100000 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        // A second order on the same load, closed (FECHADO = 1), with an item of the same product,
        // so a dock can read boxes into another order of the load.
        pedido2 = planta.pedido(romaneio, empresa);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET FECHADO = 1 WHERE SEQUENCIAL_PEDIDO = $1"), {pedido2});
        item2 = planta.itemDe(pedido2, produto, 100000);
        // The reversal reason whose id every reversing dock gets as --motivo.
        motivo = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.MOTIVO_ESTORNO_EXPEDICAO (DESCRICAO) VALUES ('AVARIA') "
                                           "RETURNING ID_MOTIVO_ESTORNO_EXPEDICAO")).toDouble();
    }

    // n boxes in stock; with `noItem` they are already linked to that item.
    QStringList caixas(int n, double noItem = 0)
    {
        // Each call takes a fresh block of 10000 numbers for this run: the first call makes
        // 70000001..70000000+n, the second 70010001..., so boxes from different calls never share
        // a number while n stays below 10000.
        static int lotes = 0;
        const int base = 70000000 + 10000 * lotes++;
        // Weights run from 17 to 21.999; for g = 1, 7919 % 5000 = 2919, which gives 19.919.
        planta.sql(QStringLiteral(
                       "INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, DATA_PRODUCAO, "
                       "  DATA_IMPRESSA, DATA_VALIDADE, PESO, QUANTIDADE, ORIGEM_ETIQUETA) "
                       "SELECT lpad(($1::int + g)::text, 8, '0'), $2, $3, localtimestamp - interval '3 days', "
                       "       localtimestamp - interval '3 days', localtimestamp::date + 87, 17 + (g * 7919 % 5000) / 1000.0, 1, 'E' "
                       "  FROM generate_series(1, $4::int) g"),
                   {base, produto, almox, n});
        // Rebuilds in C++ the same 8-digit, zero-padded numbers that lpad produced in SQL, e.g.
        // base 70000000 with g = 1 gives "70000001".
        QStringList numeros;
        for (int g = 1; g <= n; ++g)
            numeros << QStringLiteral("%1").arg(base + g, 8, 10, QLatin1Char('0'));
        // The BETWEEN compares text, which follows numeric order here only because every number
        // has exactly 8 digits; each link copies the box's own weight.
        if (noItem != 0)
            planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO) "
                                      "SELECT $1, le.NUMERO_CAIXA, le.PESO FROM KORVA_PCP.LOTE_ENTRADA le "
                                      " WHERE le.NUMERO_CAIXA BETWEEN lpad(($2::int + 1)::text, 8, '0') AND lpad(($2::int + $3::int)::text, 8, '0')"),
                       {noItem, base, n});
        return numeros;
    }

    // A dock on order `sequencialPedido`, reversing (a batch as long as its list) or reading.
    QProcess *doca(const QString &terminal, double sequencialPedido, bool estorna, const QStringList &codigos, qint64 barreira)
    {
        // 'f' with 0 decimals prints the order id as a plain integer, never in exponent form.
        QStringList args{QStringLiteral("--pedido"), QString::number(sequencialPedido, 'f', 0),
                         QStringLiteral("--barreira"), QString::number(barreira)};
        // A reversing dock gets a batch size equal to its whole list, under the supervisor
        // "SUPERVISOR".
        if (estorna)
            args << QStringLiteral("--estorno") << QStringLiteral("SUPERVISOR") << QStringLiteral("--lote")
                 << QString::number(codigos.size()) << QStringLiteral("--motivo") << QString::number(motivo, 'f', 0);
        // The codes file comes last, after all the options.
        args << arquivo(terminal + QStringLiteral(".txt"), codigos);
        return iniciaDoca(ESTORNADOR_CONCORRENTE, terminal, args);
    }

    // Waits until `n` docks stand at the barrier.
    bool naBarreira(int n)
    {
        // espera also watches the docks: if one ends before both are seen waiting on the advisory
        // lock, this returns false.
        return espera([&] {
            return valor(admin->get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                      "AND application_name LIKE $1 AND wait_event = 'advisory'"),
                         {QStringLiteral("estorno_%_%1").arg(getpid())})
                   == QString::number(n);
        });
    }

    // Parses a finished dock's output: each line is tab-separated as code, "1" when the action was
    // done, then that code's messages. A line with only a code gives feito = false and no
    // messages, because value(1) is then empty.
    std::vector<Linha> resultado(QProcess *p)
    {
        // Waits without a time limit, so a hung dock hangs the test.
        p->waitForFinished(-1);
        const QString erro = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << erro.toStdString();
        EXPECT_EQ(p->exitCode(), 0) << erro.toStdString();
        std::vector<Linha> out;
        for (const QString &linha : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList campos = linha.split(u'\t');
            out.push_back({campos[0], campos.value(1) == QLatin1String("1"), campos.mid(2)});
        }
        return out;
    }

    // What must hold of the load whatever the docks did.
    void invariantes()
    {
        // Everything here runs on `admin`, outside any dock's transaction.
        PGconn *c = admin->get();
        // at most one link per box record, and a box shipped exactly when a link names it
        EXPECT_EQ(valor(c, QStringLiteral("SELECT count(*) FROM (SELECT ID_LOTE_ENTRADA FROM KORVA_VEN.ITEM_PEDIDO_LOTE "
                                          "WHERE ID_LOTE_ENTRADA IS NOT NULL GROUP BY 1 HAVING count(*) > 1) d")),
                  QStringLiteral("0"));
        // No box number is linked twice, whatever record it came from.
        EXPECT_EQ(valor(c, QStringLiteral("SELECT count(*) FROM (SELECT NUMERO_CAIXA FROM KORVA_VEN.ITEM_PEDIDO_LOTE "
                                          "GROUP BY 1 HAVING count(*) > 1) d")),
                  QStringLiteral("0"));
        // For each box of the fixture's warehouse, EXPEDIDO = 1 exactly when a link exists that
        // names that box record and is named by it. A NULL EXPEDIDO makes the comparison NULL, so
        // such a row is not counted.
        EXPECT_EQ(valor(c, QStringLiteral(
                               "SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA le "
                               "  LEFT JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.ID_ITEM_PEDIDO_LOTE = le.ID_ITEM_PEDIDO_LOTE "
                               "                                       AND l.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA "
                               " WHERE le.CODIGO_ALMOXARIFADO = $1 AND (le.EXPEDIDO = 1) <> (l.ID_ITEM_PEDIDO_LOTE IS NOT NULL)"),
                        {almox}),
                  QStringLiteral("0"));
        // each item's totals are the sums of its links
        for (double i : {item, item2})
            EXPECT_EQ(valor(c, QStringLiteral(
                                   "SELECT (i.CAIXAS_LIDAS = s.n AND i.QUANTIDADE_PESO = s.peso AND i.QUANTIDADE_EXPEDIDO = s.n)::text "
                                   "  FROM KORVA_VEN.ITEM_PEDIDO i, (SELECT count(*) AS n, coalesce(sum(PESO), 0) AS peso "
                                   "  FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1) s WHERE i.SEQUENCIAL_ITEM_PEDIDO = $1"),
                            {i}),
                      QStringLiteral("true"))
                << "item " << i;
        // the load's counts are a fresh count
        EXPECT_EQ(valor(c, QStringLiteral(
                               "SELECT (r.QTDE_CAIXAS = s.n AND r.PESO_LIQUIDO_LIDO = s.peso)::text FROM KORVA_VEN.ROMANEIO r, "
                               "  (SELECT count(*) AS n, coalesce(sum(l.PESO), 0) AS peso FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                               "     JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
                               "     JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
                               "    WHERE p.SEQUENCIAL_ROMANEIO = $1) s WHERE r.SEQUENCIAL_ROMANEIO = $1"),
                        {romaneio}),
                  QStringLiteral("true"));
        // an archived link is gone
        EXPECT_EQ(valor(c, QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO e "
                                          "  JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.ID_ITEM_PEDIDO_LOTE = e.ID_ITEM_PEDIDO_LOTE")),
                  QStringLiteral("0"));
        // No session of this program's docks is left open inside a transaction.
        EXPECT_EQ(valor(c, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND application_name LIKE $1 AND state = 'idle in transaction'"),
                        {QStringLiteral("estorno_%_%1").arg(getpid())}),
                  QStringLiteral("0"));
    }

    int arquivados(const QStringList &numeros)
    {
        // Builds the array literal "{n1,n2,...}"; the numbers are plain digits, so they need no
        // quoting.
        return valor(admin->get(), QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO WHERE NUMERO_CAIXA = ANY($1::text[])"),
                     {u'{' + numeros.join(u',') + u'}'}).toInt();
    }

    double pedido2 = 0, item2 = 0, motivo = 0;
};

// A message as a dock reports it, "kind|text": the refusal given when the box to reverse is not on
// the load.
const QString naoExpedido = QStringLiteral("MostraMensagem|Este produto não foi expedido !");

// Dock 1 takes 150 boxes off order 1 while dock 2 reads 150 fresh boxes into order 2, with the
// 150 being taken off among them (each one read just after it may have left order 1).
TEST_F(EstornoConfiabilidadeTest, ReversingWhileAnotherDockReadsIntoAnotherOrder)
{
    const QStringList noPedido1 = caixas(150, item);
    const QStringList novas = caixas(150);
    QStringList lista2;
    // Interleaves the lists as new0, old0, new1, old1, ..., 300 codes in all, so each box of order
    // 1 is read right after a fresh one.
    for (int i = 0; i < 150; ++i)
        lista2 << novas[i] << noPedido1[i];
    const qint64 barreira = 7100000 + planta.proximo();
    // `admin` takes the barrier lock before the docks start, so both block at the same point; it
    // releases the lock only after both are seen waiting, and the two then run together.
    executa(admin->get(), QStringLiteral("SELECT pg_advisory_lock($1)"), {barreira});
    QProcess *d1 = doca(QStringLiteral("DOCA-E"), pedido, true, noPedido1, barreira);
    QProcess *d2 = doca(QStringLiteral("DOCA-L"), pedido2, false, lista2, barreira);
    const bool prontos = naBarreira(2);
    // The lock is released before the assertion, so a failed wait still lets the docks go on and
    // end.
    executa(admin->get(), QStringLiteral("SELECT pg_advisory_unlock($1)"), {barreira});
    ASSERT_TRUE(prontos) << d1->readAllStandardError().toStdString() << d2->readAllStandardError().toStdString();
    const std::vector<Linha> l1 = resultado(d1), l2 = resultado(d2);

    // One output line per code in the dock's file.
    ASSERT_EQ(l1.size(), 150u);
    ASSERT_EQ(l2.size(), 300u);
    // every box of order 1 is taken off once; nothing but the system's own messages
    int estornadas = 0;
    for (const Linha &l : l1) {
        estornadas += l.feito ? 1 : 0;
        EXPECT_TRUE(l.feito) << l.codigo.toStdString() << ": " << l.mensagens.join(u' ').toStdString();
    }
    // Each reversal leaves exactly one archived row.
    EXPECT_EQ(arquivados(noPedido1), estornadas);
    // In dock 2, a read that was done carries no messages, and a refused read only says the box is
    // already shipped in an order. This holds for new and old boxes alike.
    for (const Linha &l : l2) {
        if (l.feito)
            EXPECT_TRUE(l.mensagens.isEmpty()) << l.codigo.toStdString() << ": " << l.mensagens.join(u' ').toStdString();
        else
            for (const QString &m : l.mensagens)
                EXPECT_TRUE(m.startsWith(QStringLiteral("MostraMensagem|Este produto já foi expedido no Pedido: ")))
                    << l.codigo.toStdString() << ": " << m.toStdString();
    }
    // Order 1's item has no links left.
    EXPECT_EQ(valor(admin->get(), QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                    {item}),
              QStringLiteral("0"));
    // These counts depend on the interleaving, so they are printed rather than checked.
    std::printf("[   info   ] reversed %d; boxes read into the other order: %s, of them taken off a moment before: %s\n",
                estornadas,
                qPrintable(valor(admin->get(), QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE "
                                                              "WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item2})),
                qPrintable(valor(admin->get(), QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE "
                                                              "WHERE SEQUENCIAL_ITEM_PEDIDO = $1 AND NUMERO_CAIXA = ANY($2::text[])"),
                                 {item2, u'{' + noPedido1.join(u',') + u'}'})));
    invariantes();
}

// Two docks take the same 120 boxes off, one in order, the other from the end: each box leaves
// once, archived once; the dock that comes second is told the box is not shipped.
TEST_F(EstornoConfiabilidadeTest, TwoDocksReversingTheSameBoxesTakeEachOffOnce)
{
    const QStringList numeros = caixas(120, item);
    QStringList invertida = numeros;
    // Dock 2 works from the end of the list, so the two docks meet around the middle.
    std::reverse(invertida.begin(), invertida.end());
    const qint64 barreira = 7200000 + planta.proximo();
    executa(admin->get(), QStringLiteral("SELECT pg_advisory_lock($1)"), {barreira});
    QProcess *d1 = doca(QStringLiteral("DOCA-1"), pedido, true, numeros, barreira);
    QProcess *d2 = doca(QStringLiteral("DOCA-2"), pedido, true, invertida, barreira);
    const bool prontos = naBarreira(2);
    executa(admin->get(), QStringLiteral("SELECT pg_advisory_unlock($1)"), {barreira});
    ASSERT_TRUE(prontos) << d1->readAllStandardError().toStdString() << d2->readAllStandardError().toStdString();
    const std::vector<Linha> l1 = resultado(d1), l2 = resultado(d2);
    ASSERT_EQ(l1.size(), 120u);
    ASSERT_EQ(l2.size(), 120u);
    int feitas = 0;
    for (const auto *ls : {&l1, &l2})
        for (const Linha &l : *ls) {
            feitas += l.feito ? 1 : 0;
            // A box that was done has no messages; one that was not has exactly the not-shipped
            // refusal.
            EXPECT_EQ(l.mensagens, l.feito ? QStringList() : QStringList{naoExpedido})
                << l.codigo.toStdString() << ": " << l.mensagens.join(u' ').toStdString();
        }
    int feitas1 = 0;
    for (const Linha &l : l1)
        feitas1 += l.feito ? 1 : 0;
    std::printf("[   info   ] boxes taken off by dock 1: %d, by dock 2: %d\n", feitas1, feitas - feitas1);
    // Each of the 120 boxes is taken off by exactly one dock, and each is archived and back in
    // stock (EXPEDIDO = 0).
    EXPECT_EQ(feitas, 120);
    EXPECT_EQ(arquivados(numeros), 120);
    EXPECT_EQ(valor(admin->get(), QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = ANY($1::text[]) "
                                                 "AND EXPEDIDO = 0"), {u'{' + numeros.join(u',') + u'}'}),
              QStringLiteral("120"));
    invariantes();
}

// A dock killed while its reversal waits for the load's row (another program holds it): the
// reversal's writes so far die with its transaction, the box stays on the load.
TEST_F(EstornoConfiabilidadeTest, DockKilledInsideAReversalLeavesEverythingAsBefore)
{
    const QStringList numeros = caixas(1, item);
    // A snapshot of the item, the order, the load and the box as JSON, plus the box's link count
    // and the totals of the archive and log tables, joined with " | " so that any change shows up
    // as a different string.
    const auto foto = [&] {
        return valor(admin->get(), QStringLiteral(
            "SELECT concat_ws(' | ', (SELECT to_jsonb(i)::text FROM KORVA_VEN.ITEM_PEDIDO i WHERE SEQUENCIAL_ITEM_PEDIDO = $1), "
            "  (SELECT to_jsonb(p)::text FROM KORVA_VEN.PEDIDO p WHERE SEQUENCIAL_PEDIDO = $2), "
            "  (SELECT to_jsonb(r)::text FROM KORVA_VEN.ROMANEIO r WHERE SEQUENCIAL_ROMANEIO = $3), "
            "  (SELECT to_jsonb(le)::text FROM KORVA_PCP.LOTE_ENTRADA le WHERE NUMERO_CAIXA = $4), "
            "  (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $4), "
            "  (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO), (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG))"),
            {item, pedido, romaneio, numeros[0]});
    };
    const qint64 barreira = 7300000 + planta.proximo();
    executa(admin->get(), QStringLiteral("SELECT pg_advisory_lock($1)"), {barreira});
    QProcess *d = doca(QStringLiteral("DOCA-K"), pedido, true, numeros, barreira);
    ASSERT_TRUE(naBarreira(1)) << d->readAllStandardError().toStdString();
    // Taken while the dock is still held at the barrier, before it has written anything.
    const QString antes = foto();
    // the load's row held by another program, then the dock let go
    auto outra = std::make_unique<PgHandle>(TestDatabase::instance().connectAdmin());
    // A second session locks the load's row inside an open transaction, so the dock's reversal
    // blocks on it.
    executa(outra->get(), QStringLiteral("BEGIN"));
    executa(outra->get(), QStringLiteral("SELECT 1 FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = $1 FOR UPDATE"), {romaneio});
    executa(admin->get(), QStringLiteral("SELECT pg_advisory_unlock($1)"), {barreira});
    // Polls pg_stat_activity for the dock's exact application_name under the extra condition until
    // the count equals `esperado`, every 5 ms, giving up after 60 s.
    const auto dockEspera = [&](const char *condicao, const QString &esperado) {
        QElapsedTimer guarda;
        guarda.start();
        while (valor(admin->get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = $1 %1")
                                       .arg(QString::fromLatin1(condicao)),
                     {aplicacao(QStringLiteral("DOCA-K"))}) != esperado) {
            if (guarda.elapsed() > 60000)
                return false;
            QThread::msleep(5);
        }
        return true;
    };
    // wait_event_type 'Lock' means the dock's backend is blocked on a row or table lock.
    const bool esperando = dockEspera("AND wait_event_type = 'Lock'", QStringLiteral("1"));
    // The dock is killed before the holder rolls back; in the other order the reversal could go on
    // and commit.
    d->kill();
    d->waitForFinished(-1);
    // Rolled back before the assertion, so the row lock is released whatever the outcome.
    executa(outra->get(), QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(esperando) << d->readAllStandardError().toStdString();
    // the dock's session ends on the server once it finds its client gone
    EXPECT_TRUE(dockEspera("", QStringLiteral("0")));
    // The snapshot matches the one taken before the dock ran, so nothing the killed reversal wrote
    // remains.
    EXPECT_EQ(foto(), antes);
    invariantes();
}

} // namespace
