// The real host program loading the real library: modal and non-modal, through to LibExit.
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using korva::test::TestDatabase;

namespace {

struct HostRun {
    int exitCode = -1;
    QString output;
};

class KorvaHostTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory and a mode-600 settings file for the host_e2e
    // user, whose password ensureUser returns.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto &db = TestDatabase::instance();
        const QString password = db.ensureUser(QStringLiteral("host_e2e"));
        config = dir.filePath(QStringLiteral("korva.conf"));
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QStringLiteral("KORVA_DB_SERVER=%1\nKORVA_DB_USER=host_e2e\nKORVA_DB_PASSWORD=%2\n")
                    .arg(db.serverName(), password).toUtf8());
    }

    // An empty configPath means the fixture's file. Unlike the TLS test, the process inherits the
    // whole environment apart from the offscreen platform.
    HostRun run(const QStringList &args, const QString &configPath = {})
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVA_HOST_PATH),
                QStringList{QStringLiteral("--config"), configPath.isEmpty() ? config : configPath} + args);
        HostRun r;
        // One minute at most; a timed-out host is killed and its output is replaced by "timed
        // out", with the exit code left at -1.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            r.output = QStringLiteral("timed out");
            return r;
        }
        // A crash or kill is reported as -1, not as the process's code.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.output = QString::fromLocal8Bit(p.readAll());
        return r;
    }

    QTemporaryDir dir;
    QString config;
};

TEST_F(KorvaHostTest, OpensTheScreenAndExitsCleanlyModalAndNonModal)
{
    // One run with no mode flag (modal) and one with --nao-modal; both must exit 0 and print the
    // closing line of the screen.
    for (const QStringList &mode : {QStringList{}, QStringList{QStringLiteral("--nao-modal")}}) {
        const HostRun r = run(mode + QStringList{QStringLiteral("--fechar-apos"), QStringLiteral("300")});
        EXPECT_EQ(r.exitCode, 0) << mode.join(u' ').toStdString() << ": " << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("fechando \"Expedição\""))) << r.output.toStdString();
    }
    // The hand-over rows were consumed by the session that wrote them.
    EXPECT_EQ(TestDatabase::instance().admin(QStringLiteral(
                  "SELECT count(*) FROM KORVA_ADMIN.KORVA_SESSION_DADOS WHERE NAME LIKE '*BDE*%'")).toInt(), 0);
}

TEST_F(KorvaHostTest, RefusesASettingsFileOthersCanRead)
{
    // Adding ReadOther is enough: the host exits with 2 and names chmod 600 as the remedy.
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const HostRun r = run({QStringLiteral("--fechar-apos"), QStringLiteral("300")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.output.contains(QStringLiteral("chmod 600"))) << r.output.toStdString();
}

TEST_F(KorvaHostTest, AWrongPasswordIsReportedWithoutShowingIt)
{
    const QString bad = dir.filePath(QStringLiteral("bad.conf"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QStringLiteral("KORVA_DB_SERVER=%1\nKORVA_DB_USER=host_e2e\nKORVA_DB_PASSWORD=SEGREDOERRADO\n")
                .arg(TestDatabase::instance().serverName()).toUtf8());
    f.close();
    const HostRun r = run({}, bad);
    EXPECT_EQ(r.exitCode, 2);
    // The wrong password must be reported without the password itself appearing in the output.
    EXPECT_FALSE(r.output.contains(QStringLiteral("SEGREDOERRADO")));
}

} // namespace
