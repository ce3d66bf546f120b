// A plant's database on another machine: reached over TCP with TLS, the server's certificate and
// host name verified against the CA file of the settings, by the host program, the library's own
// connection, its second sessions and the sign-in check. The server is a private cluster of this
// test on loopback with certificates the test made (cluster_tls.sh); a server that cannot be
// verified is refused.
#include "EnvVar.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "loads/DatabaseLogin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korva;
using namespace Qt::StringLiterals;

namespace {

// Passed to cluster_tls.sh start and used as the dbname of the admin connection and of every
// server string, so the cluster must hold a database of this name.
const QString kDatabase = u"korva_remota"_s;
// Created in SetUpTestSuite as a member of KORVA_USER; the sign-in check is given it in upper
// case.
const QString kUser = u"remota_oper"_s;

using korva::test::EnvVar;

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), len) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// exitCode stays -1 when the host timed out, did not exit normally, or its settings file could not
// be written; output holds stdout and stderr merged.
struct HostRun {
    int exitCode = -1;
    QString output;
};

class RemoteDatabaseTest : public ::testing::Test {
protected:
    // Runs once for the suite. Failures go to s_startError instead of asserting, so SetUp can fail
    // every test with the same message.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_port = freeLoopbackPort();
        const QString out = script({u"start"_s, s_dir->path(), QString::number(s_port), kDatabase});
        if (!out.isNull()) {
            s_startError = u"the TLS cluster did not start: "_s + out;
            return;
        }
        // The host value is the socket directory under s_dir, a path, so libpq reaches the admin
        // session over a Unix socket rather than TCP; the pgpass file in the same directory
        // supplies the postgres password.
        const QByteArray socket = QFile::encodeName(s_dir->filePath(u"socket"_s)), port = QByteArray::number(s_port),
                         passfile = QFile::encodeName(s_dir->filePath(u"pgpass"_s)), dbname = kDatabase.toUtf8();
        const char *keys[] = {"host", "port", "passfile", "user", "dbname", nullptr};
        const char *values[] = {socket.constData(), port.constData(), passfile.constData(), "postgres",
                                dbname.constData(), nullptr};
        test::PgHandle admin(PQconnectdbParams(keys, values, 0));
        if (PQstatus(admin) != CONNECTION_OK) {
            s_startError = QString::fromUtf8(PQerrorMessage(admin));
            return;
        }
        // Derived from the port, so port 54321 gives "REMOTA54321SENHA". The refusal test searches
        // the host's output for this exact text.
        s_password = u"REMOTA"_s + QString::number(s_port) + u"SENHA"_s;
        try {
            test::executa(admin, u"CREATE ROLE %1 LOGIN IN ROLE KORVA_USER"_s.arg(kUser));
            test::executa(admin, test::executa(admin, u"SELECT format('ALTER ROLE %I PASSWORD %L', $1::text, $2::text)"_s,
                                               {kUser, s_password}).toString());
        } catch (const std::exception &e) {
            s_startError = QString::fromUtf8(e.what());
        }
    }

    static void TearDownTestSuite()
    {
        // Stop is given the same directory, so it has to run before delete s_dir removes it.
        script({u"stop"_s, s_dir->path()});
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString(); }

    // Runs cluster_tls.sh; a null string when it succeeded, else what it printed.
    static QString script(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"bash"_s, QStringList{QStringLiteral(CLUSTER_TLS_SCRIPT)} + args);
        // The limit is ten minutes. On timeout the process is killed and reaped before returning.
        if (!p.waitForFinished(600000)) {
            p.kill();
            p.waitForFinished();
            return u"timed out"_s;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return {};
        // For example, a script that prints "fail" and exits with 1 yields "fail (exit 1)".
        return QString::fromLocal8Bit(p.readAll()) + u" (exit "_s + QString::number(p.exitCode()) + u')';
    }

    static QString cert(const char *name) { return s_dir->filePath(u"certs/"_s + QLatin1String(name)); }
    // For example, "localhost" with port 54321 gives "localhost:54321/korva_remota".
    static QString server(const QString &host) { return u"%1:%2/%3"_s.arg(host).arg(s_port).arg(kDatabase); }

    // korva-host with a settings file of its own (mode 600) and nothing of ours in its environment.
    HostRun runHost(const QString &serverName, const QString &ca)
    {
        QTemporaryDir tmp;
        const QString config = tmp.filePath(u"korva.conf"_s);
        QFile f(config);
        // If the file cannot be opened, the default HostRun is returned: exit code -1 and empty
        // output.
        if (!f.open(QIODevice::WriteOnly))
            return {};
        // The permissions are narrowed before the password is written; the host refuses a settings
        // file that others can read.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // An empty ca writes an empty KORVA_DB_SSLROOTCERT= line, which is the "no CA file" case.
        f.write(u"KORVA_DB_SERVER=%1\nKORVA_DB_USER=%2\nKORVA_DB_PASSWORD=%3\nKORVA_DB_SSLROOTCERT=%4\n"_s
                    .arg(serverName, kUser, s_password, ca).toUtf8());
        f.close();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These are removed so the settings file is the host's only source; PGSSLROOTCERT and
        // PGSSLMODE would otherwise let libpq take a CA file or an sslmode from the environment.
        for (const char *key : {"KORVA_DB_SERVER", "KORVA_DB_USER", "KORVA_DB_PASSWORD", "KORVA_DB_SSLROOTCERT",
                                "PGSSLROOTCERT", "PGSSLMODE"})
            env.remove(QString::fromLatin1(key));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KORVA_HOST_PATH), {u"--config"_s, config, u"--fechar-apos"_s, u"300"_s});
        HostRun r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            r.output = u"timed out"_s;
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.output = QString::fromLocal8Bit(p.readAll());
        return r;
    }

    // The library's own connection, as it opens one from its parameter list.
    static QStringList libraryParams(const QString &serverName)
    {
        // No CA entry is included: the library takes its CA file from KORVA_DB_SSLROOTCERT, which
        // each test sets around the connection.
        return {u"SERVER NAME="_s + serverName, u"USER NAME="_s + kUser, u"PASSWORD="_s + s_password};
    }

    // Reads the sslmode that libpq actually applied to an open connection, scanning the option
    // array up to its null keyword. Returns an empty string if the option is absent or PQconninfo
    // fails.
    static QString sslMode(PGconn *c)
    {
        QString out;
        if (PQconninfoOption *options = PQconninfo(c)) {
            for (PQconninfoOption *o = options; o->keyword; ++o)
                if (qstrcmp(o->keyword, "sslmode") == 0 && o->val)
                    out = QString::fromUtf8(o->val);
            PQconninfoFree(options);
        }
        return out;
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline int s_port = 0;
    static inline QString s_password, s_startError;
};

TEST_F(RemoteDatabaseTest, HostLibrarySecondSessionsAndSignInConnectOverVerifiedTls)
{
    const HostRun r = runHost(server(u"localhost"_s), cert("ca.crt"));
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(u"fechando \"Expedição\""_s)) << r.output.toStdString();

    // The library's own connection finds its CA file in this variable, not in its parameter list.
    const EnvVar ca("KORVA_DB_SSLROOTCERT", QFile::encodeName(cert("ca.crt")));
    db::Connection lib;
    lib.setParams(libraryParams(server(u"localhost"_s)));
    ASSERT_NO_THROW(lib.open());
    // A raw handle that this test owns and must close with PQfinish.
    PGconn *sibling = lib.openSibling();
    for (PGconn *c : {lib.handle(), sibling}) {
        EXPECT_EQ(PQsslInUse(c), 1);
        EXPECT_EQ(sslMode(c), u"verify-full"_s);
        // pg_stat_ssl gives the server's own view of the backend, confirming TLS from the other
        // side.
        EXPECT_EQ(test::executa(c, u"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"_s).toString(), u"t"_s);
    }
    PQfinish(sibling);

    // The sign-in check reaches the same server the same way (the server takes nothing else).
    EXPECT_TRUE(loads::databaseLoginSucceeds(lib.handle(), kUser.toUpper(), s_password));
    // Appending 'X' makes the same password wrong.
    EXPECT_FALSE(loads::databaseLoginSucceeds(lib.handle(), kUser.toUpper(), s_password + u'X'));

    // A weaker mode asked for by a caller is not what it gets.
    db::ConnectParams weaker;
    weaker.add("host", u"localhost"_s).add("port", QString::number(s_port)).add("dbname", kDatabase)
        .add("user", kUser).add("password", s_password).add("sslrootcert", cert("ca.crt")).add("sslmode", u"disable"_s);
    QString error;
    test::PgHandle c(weaker.connect(&error));
    // connect returns null on failure and fills error.
    ASSERT_NE(c.get(), nullptr) << error.toStdString();
    // sslmode=disable was asked for, yet TLS is in use.
    EXPECT_EQ(PQsslInUse(c), 1);
}

TEST_F(RemoteDatabaseTest, AServerThatCannotBeVerifiedIsRefused)
{
    struct Case {
        const char *label;
        QString host, ca, expected;
    };
    const Case cases[] = {
        // The server's certificate names "localhost" only.
        {"a certificate for another host name", u"127.0.0.1"_s, cert("ca.crt"), u"certificado do servidor"_s},
        {"a certificate from an unknown CA", u"localhost"_s, cert("outra-ca.crt"), u"certificado do servidor"_s},
        {"no CA file in the settings", u"localhost"_s, QString(), u"KORVA_DB_SSLROOTCERT"_s},
    };
    for (const Case &c : cases) {
        const HostRun r = runHost(server(c.host), c.ca);
        // Exit code 2 is the host's refusal, the same code used for a settings file others can
        // read.
        EXPECT_EQ(r.exitCode, 2) << c.label << ": " << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(c.expected)) << c.label << ": " << r.output.toStdString();
        // The password from the settings file must not be echoed in any refusal.
        EXPECT_FALSE(r.output.contains(s_password)) << c.label;

        // In the third case c.ca is empty, so the variable is set to an empty value.
        const EnvVar ca("KORVA_DB_SSLROOTCERT", QFile::encodeName(c.ca));
        db::Connection lib;
        lib.setParams(libraryParams(server(c.host)));
        try {
            lib.open();
            // Reached only if open returned without throwing.
            ADD_FAILURE() << c.label << ": the library connected";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << c.label << ": " << e.message().toStdString();
        }
        // A refused open must leave no connection behind.
        EXPECT_FALSE(lib.isConnected()) << c.label;
    }
}

} // namespace
