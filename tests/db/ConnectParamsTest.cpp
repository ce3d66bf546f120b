// The guards every connection carries (time-out, keepalives, verified TLS over the network, no
// NUL in a password), on the library's own connection and its second sessions.
#include "EnvVar.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DeploymentSettings.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korva::db;
using korva::test::TestDatabase;
using namespace Qt::StringLiterals;

namespace {

using korva::test::EnvVar;

// A loopback TCP port whose listener never accepts: the kernel completes the handshake and
// then nothing ever answers, as with a server that hangs or a link that swallows packets.
class SilentListener {
public:
    // With a zero port the kernel picks a free one, which is read back through getsockname. Any
    // failed step leaves m_port at 0, and the tests assert against that.
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // listen without any accept lets the kernel finish handshakes and then stay silent, so a
        // client sees no refusal and no reply.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~SilentListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    // Someone knocked (a completed handshake waits in the queue).
    bool knocked() const
    {
        pollfd p{m_fd, POLLIN, 0};
        // A zero timeout polls without waiting. POLLIN on a listening socket means a finished
        // handshake is waiting to be accepted.
        return ::poll(&p, 1, 0) == 1;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

QString setting(PGconn *c, const char *keyword)
{
    QString out;
    // PQconninfo reports the options libpq actually used for the connection. The array ends at a
    // null keyword and is freed here. A keyword that has no value gives an empty string.
    if (PQconninfoOption *options = PQconninfo(c)) {
        for (PQconninfoOption *o = options; o->keyword; ++o)
            if (qstrcmp(o->keyword, keyword) == 0 && o->val)
                out = QString::fromUtf8(o->val);
        PQconninfoFree(options);
    }
    return out;
}

QStringList ownParams(const QString &server)
{
    // The server name is either the test database's own socket or host:port/database.
    return {u"SERVER NAME="_s + server, u"USER NAME=postgres"_s};
}

TEST(ConnectionGuards, OwnAndSecondSessionsCarryTimeOutAndKeepalives)
{
    // The empty case expects the built-in kConnectTimeout. The "7" case expects the variable's
    // value to reach libpq unchanged.
    for (const QByteArray &timeout : {QByteArray(), QByteArray("7")}) {
        const EnvVar env("KORVA_DB_CONNECT_TIMEOUT", timeout);
        const QString expected = timeout.isEmpty() ? QString::fromLatin1(ConnectParams::kConnectTimeout)
                                                   : QString::fromLatin1(timeout);
        Connection db;
        db.setParams(ownParams(TestDatabase::instance().serverName()));
        db.open();
        // The second session must carry the same guards as the own connection. It is freed with
        // PQfinish at the end of each round.
        PGconn *sibling = db.openSibling();
        for (PGconn *c : {db.handle(), sibling}) {
            const char *which = c == sibling ? "second session" : "own connection";
            EXPECT_EQ(setting(c, "connect_timeout"), expected) << which;
            EXPECT_EQ(setting(c, "keepalives"), u"1"_s) << which;
            EXPECT_EQ(setting(c, "keepalives_idle"), QString::fromLatin1(ConnectParams::kKeepalivesIdle)) << which;
            EXPECT_EQ(setting(c, "keepalives_interval"), QString::fromLatin1(ConnectParams::kKeepalivesInterval)) << which;
            EXPECT_EQ(setting(c, "keepalives_count"), QString::fromLatin1(ConnectParams::kKeepalivesCount)) << which;
            // tcp_user_timeout is in milliseconds, so 60000 is one minute.
            EXPECT_EQ(setting(c, "tcp_user_timeout"), u"60000"_s) << which;
            // A socket folder is no network: no TLS demanded there.
            EXPECT_NE(setting(c, "sslmode"), u"verify-full"_s) << which;
        }
        PQfinish(sibling);
    }
}

TEST(ConnectionGuards, AServerThatNeverAnswersIsGivenUpAfterTheTimeOut)
{
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    QTemporaryDir dir;
    const QString ca = dir.filePath(u"ca.crt"_s);   // never read: the server never gets that far
    // With a 2-second time-out, the expected message names "2 s".
    const EnvVar timeout("KORVA_DB_CONNECT_TIMEOUT", "2");
    // A CA path must be set for a network host. With it set, the open gets as far as the TCP
    // handshake.
    const EnvVar cert("KORVA_DB_SSLROOTCERT", ca.toUtf8());
    Connection db;
    db.setParams(ownParams(u"127.0.0.1:%1/korva"_s.arg(silent.port())));
    try {
        db.open();
        FAIL() << "connected to a port that never answers";
    } catch (const DbError &e) {
        // 08001 is the SQLSTATE for a client unable to establish a connection.
        EXPECT_EQ(e.sqlState(), u"08001"_s);
        EXPECT_TRUE(e.message().contains(u"não respondeu em 2 s"_s)) << e.message().toStdString();
    }
    EXPECT_FALSE(db.isConnected());
    // Proves the attempt reached the port, so the failure came from the time-out and not from a
    // refusal before connecting.
    EXPECT_TRUE(silent.knocked());
}

TEST(ConnectionGuards, RefusedBeforeAnyAttempt)
{
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    const QString tcp = u"localhost:%1/korva"_s.arg(silent.port());
    // With an empty CA path, any network server must be refused before a connection is attempted.
    const EnvVar noCa("KORVA_DB_SSLROOTCERT", "");
    struct Case {
        const char *label;
        QStringList params;
        QString expected;
    };
    // In the third case, on the local socket, no TLS is demanded, so the NUL alone must cause the
    // refusal.
    const Case cases[] = {
        {"a server on the network without a CA file", ownParams(tcp), u"KORVA_DB_SSLROOTCERT"_s},
        {"a password holding a NUL", ownParams(tcp) << u"PASSWORD=abc"_s + QChar(0) + u"def"_s, u"caractere nulo"_s},
        {"a NUL password on the local socket",
         ownParams(TestDatabase::instance().serverName()) << u"PASSWORD=abc"_s + QChar(0) + u"def"_s,
         u"A senha contém um caractere nulo"_s},
    };
    for (const Case &c : cases) {
        Connection db;
        db.setParams(c.params);
        try {
            db.open();
            ADD_FAILURE() << c.label << ": connected";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << c.label << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"não foi tentada"_s)) << c.label << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(db.isConnected()) << c.label;
    }
    // One listener serves all cases. No handshake may reach it, which shows each TCP refusal
    // happened before any attempt.
    EXPECT_FALSE(silent.knocked()) << "a refused connection still reached the server";
}

TEST(DeploymentSettingsFile, ANulInAValueRefusesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"korva.conf"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QByteArray("KORVA_DB_USER=oper\nKORVA_DB_PASSWORD=abc") + '\0' + QByteArray("def\n"));
    f.close();
    // The NUL sits inside KORVA_DB_PASSWORD, after a valid first line.
    const DeploymentSettings s = DeploymentSettings::load(path);
    EXPECT_TRUE(s.error().contains(u"caractere nulo"_s)) << s.error().toStdString();
    EXPECT_TRUE(s.error().contains(u"KORVA_DB_PASSWORD"_s)) << s.error().toStdString();
    // The whole file is refused: even the valid KORVA_DB_USER on the line before is not kept.
    EXPECT_TRUE(s.value(u"KORVA_DB_USER"_s).isEmpty());
}

} // namespace
