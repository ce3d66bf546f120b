// The load counts the database keeps for the list, and the load log written once per load,
// whichever session writes first.
#include "Planta.h"
#include "QtPrinters.h"
#include "TestDatabase.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libpq-fe.h>

using korva::test::PgHandle;
using korva::test::Planta;
using korva::test::TestDatabase;

namespace {

// The counts as the list defines them, computed from scratch, next to the ones kept.
const QString divergencias = QStringLiteral(
    "SELECT count(*) FROM KORVA_VEN.ROMANEIO R "
    "CROSS JOIN LATERAL (SELECT count(*) FILTER (WHERE P.SITUACAO <> 'C') AS pedidos, "
    "       count(*) FILTER (WHERE P.SITUACAO <> 'C' AND NOT EXISTS (SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO I "
    "             WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND I.EXPEDIDO = 0)) AS expedidos, "
    "       count(*) FILTER (WHERE P.SITUACAO = 'F' AND P.EXPEDIDO = 1) AS faturados, "
    "       (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE L JOIN KORVA_VEN.ITEM_PEDIDO I "
    "          ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO JOIN KORVA_VEN.PEDIDO P2 "
    "          ON P2.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO WHERE P2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) AS caixas, "
    "       count(*) AS total, "
    "       count(*) FILTER (WHERE P.SITUACAO = 'E' OR P.SITUACAO_SINTEGRA IN ('N', 'B')) AS bloqueados "
    "  FROM KORVA_VEN.PEDIDO P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) C "
    "WHERE (R.QTDE_PEDIDOS, R.QTDE_PEDIDOS_EXPEDIDOS, R.QTDE_PEDIDOS_FATURADOS, R.QTDE_CAIXAS, R.QTDE_PEDIDOS_TOTAL, "
    "       R.QTDE_PEDIDOS_BLOQUEADOS) IS DISTINCT FROM (C.pedidos, C.expedidos, C.faturados, C.caixas, C.total, C.bloqueados)");

// Four loads, ten orders and thirty items are dealt round-robin: order i goes on load i % 4 and
// item i on order i % 10. So loads 0 and 1 start with three orders (0, 4, 8 and 1, 5, 9), loads 2
// and 3 with two, and every order with three items.
TEST(LoadCountsTest, StayInStepWithEveryChangeOfOrdersItemsAndBoxes)
{
    Planta planta;
    const int empresa = planta.empresa();
    const QDateTime agora = QDateTime::currentDateTime();
    QList<double> romaneios, pedidos, itens;
    for (int i = 0; i < 4; ++i)
        romaneios << planta.romaneio(empresa, agora);
    for (int i = 0; i < 10; ++i)
        pedidos << planta.pedido(romaneios[i % 4], empresa);
    for (int i = 0; i < 30; ++i)
        itens << planta.item(pedidos[i % 10]);

    // A random walk over what the dock and the office change, checked after every step.
    QRandomGenerator rnd(20261215);
    // Each step draws an item, an order and a load before choosing the action, whether the action
    // uses them or not, so the fixed seed replays the same 150 steps on every run.
    for (int passo = 0; passo < 150; ++passo) {
        const double item = itens[rnd.bounded(int(itens.size()))];
        const double pedido = pedidos[rnd.bounded(int(pedidos.size()))];
        const double romaneio = romaneios[rnd.bounded(int(romaneios.size()))];
        QString acao;
        // bounded(8) yields 0 to 7, and cases 0 and 1 both read a box, so box reads come up twice
        // as often as any other change.
        switch (rnd.bounded(8)) {
        case 0: case 1: planta.caixa(item); acao = QStringLiteral("box read"); break;
        case 2:
            // Only the box with the lowest id goes. For an item with no boxes min() is NULL, the
            // equality matches no row and the step changes nothing, which the counts must survive
            // as well.
            planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = "
                                      "(SELECT min(ID_ITEM_PEDIDO_LOTE) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1)"), {item});
            acao = QStringLiteral("box reversed");
            break;
        // 1 - EXPEDIDO flips between 0 and 1, so drawing the same item again reopens it; an order
        // counts as shipped only while none of its items is 0.
        case 3: planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 - EXPEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
            acao = QStringLiteral("item closed/reopened"); break;
        // The target order may sit on another load, so one statement moves an item, and the boxes
        // counted through it, from one load's counts to another's.
        case 4: planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET SEQUENCIAL_PEDIDO = $2 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item, pedido});
            acao = QStringLiteral("item moved"); break;
        // The drawn load may be the order's own, a move that changes nothing; otherwise both
        // loads' counts change at once.
        case 5: planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = $2 WHERE SEQUENCIAL_PEDIDO = $1"), {pedido, romaneio});
            acao = QStringLiteral("order moved"); break;
        case 6: {
            static const char *const situacoes[] = {"A", "C", "F", "E"};
            // The situations reach each filter: 'C' leaves the order out of the order and shipped
            // counts, 'F' with EXPEDIDO 1 is billed, and 'E' is blocked. One draw in four sets
            // SITUACAO_SINTEGRA to 'B', also blocked, and the other draws leave it NULL.
            planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SITUACAO = $2, EXPEDIDO = $3, SITUACAO_SINTEGRA = NULLIF($4, '') "
                                      "WHERE SEQUENCIAL_PEDIDO = $1"),
                       {pedido, QString::fromLatin1(situacoes[rnd.bounded(4)]), rnd.bounded(2),
                        rnd.bounded(4) == 0 ? QStringLiteral("B") : QString()});
            acao = QStringLiteral("order situation");
            break;
        }
        // The new item joins the pool, so later steps may box, flip or move it.
        case 7: itens << planta.item(pedido, rnd.bounded(2)); acao = QStringLiteral("item added"); break;
        }
        // divergencias counts the loads whose six kept counts differ from the ones recomputed,
        // using IS DISTINCT FROM so a NULL kept count also differs. The assert stops at the first
        // drift and names the step and action behind it.
        ASSERT_EQ(planta.sql(divergencias).toInt(), 0) << "after step " << passo << ": " << acao.toStdString();
    }
    // Deleting an order and its items leaves its load's counts right too.
    planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO IN "
                              "(SELECT SEQUENCIAL_ITEM_PEDIDO FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = $1)"), {pedidos[0]});
    // With the order's boxes gone, its items and then the order itself are removed. pedidos[0] may
    // have been moved by the walk, and divergencias checks every load, whichever it ended on.
    planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"), {pedidos[0]});
    planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"), {pedidos[0]});
    EXPECT_EQ(planta.sql(divergencias).toInt(), 0);
}

// Two sessions race to log the same load. ON CONFLICT on SEQUENCIAL_ROMANEIO, which PostgreSQL
// accepts only with a unique index or constraint on that column, must let the later one finish
// without error.
TEST(LoadLogTest, TwoDocksOpeningTheSameLoadWriteOneRow)
{
    Planta planta;
    const double romaneio = planta.romaneio(planta.empresa(), QDateTime::currentDateTime());
    // The load number is printed with no decimals, so a double such as 5 goes in as 5 rather than
    // 5.0 or in exponent form; clock_timestamp() reads the time of the call, not of the
    // transaction's start.
    const QByteArray insert = QStringLiteral(
        "INSERT INTO KORVA_VEN.ROMANEIO_LOG (SEQUENCIAL_ROMANEIO, DATA_INICIO, USUARIO_INICIO) "
        "VALUES (%1, CAST(clock_timestamp() AS timestamp), SESSION_USER) ON CONFLICT (SEQUENCIAL_ROMANEIO) DO NOTHING")
                                  .arg(QString::number(romaneio, 'f', 0)).toUtf8();
    PgHandle doca1(TestDatabase::instance().connectAdmin()), doca2(TestDatabase::instance().connectAdmin());
    // Both inside a transaction at the same moment: the second waits for the first and then
    // finds the row written.
    PQclear(PQexec(doca1, "BEGIN"));
    PQclear(PQexec(doca2, "BEGIN"));
    // doca1 inserts first and reports one row, which stays uncommitted while its transaction is
    // open.
    PGresult *r1 = PQexec(doca1, insert.constData());
    EXPECT_STREQ(PQcmdTuples(r1), "1");
    PQclear(r1);
    // The query is sent without waiting: doca2's insert meets doca1's uncommitted key and blocks.
    // A blocking PQexec here would never return, since doca1 could not then commit.
    ASSERT_EQ(PQsendQuery(doca2, insert.constData()), 1);
    // Committing doca1 releases doca2, which now sees the row and, through DO NOTHING, inserts
    // none instead of failing on the key.
    PQclear(PQexec(doca1, "COMMIT"));
    PGresult *r2 = PQgetResult(doca2);
    EXPECT_EQ(PQresultStatus(r2), PGRES_COMMAND_OK) << PQresultErrorMessage(r2);
    EXPECT_STREQ(PQcmdTuples(r2), "0");
    PQclear(r2);
    // libpq hands out results until a null one, and the connection takes no new command until all
    // of them are read.
    while (PGresult *r = PQgetResult(doca2))
        PQclear(r);
    PQclear(PQexec(doca2, "COMMIT"));
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO_LOG WHERE SEQUENCIAL_ROMANEIO = $1"), {romaneio}).toInt(), 1);
}

} // namespace
