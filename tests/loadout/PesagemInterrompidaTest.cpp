// A weighing dock killed in the middle of its confirmation: the box it produced is not kept.
#include "PesagemFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <unistd.h>

using namespace korva;
using korva::test::PgHandle;
using korva::test::TestDatabase;
using korva::test::executa;

namespace {

class PesagemInterrompidaTest : public korva::test::PesagemFixture {};

// The dock's link waits on the order item's row, held by another session, after its box was
// written in the weighing's transaction; the dock dies there. No box, link, frame or item total
// remains, and the item can be weighed again.
TEST_F(PesagemInterrompidaTest, DockKilledMidConfirmationLeavesNoBox)
{
    const QString aplicacao = QStringLiteral("pesador_%1").arg(getpid());
    PgHandle admin(TestDatabase::instance().connectAdmin());
    PgHandle bloqueio(TestDatabase::instance().connectAdmin());
    const QString pidBloqueio = executa(bloqueio.get(), QStringLiteral("SELECT pg_backend_pid()")).toString();
    executa(bloqueio.get(), QStringLiteral("BEGIN"));
    executa(bloqueio.get(), QStringLiteral("SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1 FOR UPDATE"), {item});

    const TestDatabase &db = TestDatabase::instance();
    QProcess doca;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVA_LOCK_TIMEOUT"), QStringLiteral("0"));
    doca.setProcessEnvironment(env);
    doca.start(QStringLiteral(PESADOR_CONCORRENTE),
               {QStringLiteral("--conexao"),
                QStringLiteral("host='%1' dbname='%2' user=postgres application_name='%3'").arg(db.socketDir(), db.name(), aplicacao),
                QStringLiteral("--empresa"), QString::number(empresa), QStringLiteral("--romaneio"), QString::number(romaneio, 'f', 0),
                QStringLiteral("--terminal"), QStringLiteral("DOCA-PESO"), QStringLiteral("--bruto"), QStringLiteral("21")});
    ASSERT_TRUE(doca.waitForStarted(-1)) << doca.errorString().toStdString();

    // the dock's session waits on our lock, its box already written in its transaction
    QElapsedTimer guarda;
    guarda.start();
    QString pid;
    while (pid.isEmpty() && guarda.elapsed() < 120000 && doca.state() != QProcess::NotRunning) {
        pid = executa(admin.get(), QStringLiteral(
                          "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND application_name = $1 "
                          "AND wait_event_type = 'Lock' AND $2::int = ANY(pg_blocking_pids(pid))"),
                      {aplicacao, pidBloqueio}).toString();
        if (pid.isEmpty())
            QThread::msleep(20);
    }
    ASSERT_FALSE(pid.isEmpty()) << doca.readAllStandardOutput().toStdString() << doca.readAllStandardError().toStdString();
    EXPECT_EQ(executa(admin.get(), QStringLiteral(
                          "SELECT count(*) FROM pg_locks l WHERE l.pid = $1 AND l.granted AND l.mode = 'RowExclusiveLock' "
                          "AND l.relation = 'korva_pcp.lote_entrada'::regclass"), {pid}).toInt(), 1)
        << "the box is written before the link";

    doca.kill();
    doca.waitForFinished(-1);
    EXPECT_EQ(doca.exitStatus(), QProcess::CrashExit);
    executa(bloqueio.get(), QStringLiteral("ROLLBACK"));
    guarda.restart();
    while (executa(admin.get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1"), {pid}).toInt() != 0
           && guarda.elapsed() < 60000)
        QThread::msleep(20);

    EXPECT_EQ(caixasProduzidas(), 0);
    EXPECT_EQ(linksDoPedido(), 0);
    EXPECT_EQ(quadrosGravados(), 0);
    EXPECT_DOUBLE_EQ(planta.sql(QStringLiteral("SELECT QUANTIDADE_PESO FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                                {item}).toDouble(), 0);

    // the same weighing again, on this screen: one box
    korva::test::ScriptedOperator op;
    auto tela = abreBalanca();
    EXPECT_TRUE(confirma(*tela, 21));
    EXPECT_EQ(caixasProduzidas(), 1);
}

} // namespace
