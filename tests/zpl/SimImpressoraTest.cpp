// The printer simulator as a real process: jobs over TCP, a pseudo-terminal and a spool folder
// kept byte for byte; offline, stalled and dropping printers as a sender meets them.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds every wait here: process start and stop, reading the simulator's lines, and the control
// socket.
constexpr int kEspera = 30000;   // generous: only a hung simulator reaches it

// Each test starts its own simulator in a fresh temporary folder. It asks for port 0 on both
// listeners so the system picks free ports. The real ports and the pseudo-terminal path are then
// read from the lines the simulator prints before "pronta".
class SimImpressora : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        spool = pasta.filePath(QStringLiteral("spool"));
        trabalhos = pasta.filePath(QStringLiteral("trabalhos"));
        processo.setProgram(QStringLiteral(SIM_IMPRESSORA));
        processo.setArguments({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--controle"),
                               QStringLiteral("127.0.0.1:0"), QStringLiteral("--spool"), spool,
                               QStringLiteral("--trabalhos"), trabalhos, QStringLiteral("--png-dir"),
                               pasta.filePath(QStringLiteral("png"))});
        // Stderr goes straight to the test's stderr. Stdout is kept apart, because it carries the
        // lines that linhasAte parses.
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start();
        ASSERT_TRUE(processo.waitForStarted(kEspera));
        // Ports come from the text after the last colon, e.g. "tcp <host>:41234" gives 41234. The
        // pty line keeps everything after "pty ".
        for (const QString &l : linhasAte(QStringLiteral("pronta"))) {
            if (l.startsWith(QLatin1String("tcp ")))
                portaTcp = quint16(l.section(QLatin1Char(':'), -1).toUInt());
            else if (l.startsWith(QLatin1String("controle ")))
                portaControle = quint16(l.section(QLatin1Char(':'), -1).toUInt());
            else if (l.startsWith(QLatin1String("pty ")))
                pty = l.mid(4);
        }
        // A zero port means its line never came before "pronta" or did not parse.
        ASSERT_NE(portaTcp, 0);
        ASSERT_NE(portaControle, 0);
        ASSERT_FALSE(pty.isEmpty());
    }
    void TearDown() override
    {
        processo.kill();
        processo.waitForFinished(kEspera);
    }

    // The simulator's lines up to (and with) the first that starts with `prefixo`.
    QStringList linhasAte(const QString &prefixo)
    {
        QStringList lidas;
        QElapsedTimer t;
        t.start();
        // Drains every complete line, then waits up to 200 ms for more, until kEspera has passed.
        // Lines read are consumed, so each later call sees only newer output. On timeout it
        // records a failure but still returns what it read, so a caller's last() may then be an
        // unrelated line.
        while (t.elapsed() < kEspera) {
            while (processo.canReadLine()) {
                const QString l = QString::fromUtf8(processo.readLine()).trimmed();
                lidas << l;
                if (l.startsWith(prefixo))
                    return lidas;
            }
            processo.waitForReadyRead(200);
        }
        ADD_FAILURE() << "o simulador não disse " << prefixo.toStdString() << "; disse: "
                      << lidas.join(QLatin1Char('|')).toStdString();
        return lidas;
    }
    // The "trabalho ..." line, or empty only when nothing at all was read.
    QString trabalhoSeguinte()
    {
        const QStringList l = linhasAte(QStringLiteral("trabalho "));
        return l.isEmpty() ? QString() : l.last();
    }

    // Opens a new connection for each command and returns the first line of the reply, e.g. "ok
    // offline".
    QString controle(const QString &comando)
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), portaControle);
        EXPECT_TRUE(s.waitForConnected(kEspera));
        s.write((comando + QLatin1Char('\n')).toUtf8());
        // The empty body waits until a full line has arrived or a wait times out.
        while (!s.canReadLine() && s.waitForReadyRead(kEspera)) {
        }
        const QString r = QString::fromUtf8(s.readLine()).trimmed();
        linhasAte(QStringLiteral("modo "));   // the simulator has switched when it says so
        return r;
    }

    // The sequence is padded to six digits, e.g. 1 gives 000001.prn.
    QByteArray bytesDoTrabalho(int seq) const
    {
        QFile f(QDir(trabalhos).filePath(QStringLiteral("%1.prn").arg(seq, 6, 10, QLatin1Char('0'))));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        return f.readAll();
    }
    // Each line is parsed as one JSON object. A missing index gives an empty list, which tests use
    // to check that nothing was recorded.
    QList<QJsonObject> indice() const
    {
        QList<QJsonObject> l;
        QFile f(QDir(trabalhos).filePath(QStringLiteral("indice.jsonl")));
        if (f.open(QIODevice::ReadOnly))
            while (!f.atEnd())
                l << QJsonDocument::fromJson(f.readLine()).object();
        return l;
    }

    // A plain blocking socket, as a port writes to a printer.
    int conecta() const
    {
        // Uses raw POSIX calls so the sends block and errno (ECONNREFUSED, EAGAIN, ECONNRESET)
        // reaches the test directly.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(portaTcp);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            // errno is saved around close so the caller still sees connect's own error.
            const int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        return fd;
    }
    // Loops over partial sends and retries after EINTR. MSG_NOSIGNAL turns a write to a reset peer
    // into an error instead of SIGPIPE, which would end the test process. Returns false on an
    // error or a zero-byte send.
    static bool escreveTudo(int fd, const QByteArray &b)
    {
        qsizetype feito = 0;
        while (feito < b.size()) {
            const ssize_t n = ::send(fd, b.constData() + feito, size_t(b.size() - feito), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            feito += n;
        }
        return true;
    }

    QTemporaryDir pasta;
    QString spool, trabalhos, pty;
    QProcess processo;
    quint16 portaTcp = 0, portaControle = 0;
};

// A real label followed by each byte value 0..255 once.
QByteArray todosOsBytes()
{
    QByteArray b("^XA^CI28^FO20,20^A0N,40^FDOl\xC3\xA1^FS^FO20,80^BCN,60^FD10000106^FS^XZ\r\n");
    for (int i = 0; i < 256; ++i)
        b += char(i);   // whatever the port sends is kept, NUL and all
    return b;
}

TEST_F(SimImpressora, TrabalhoPorTcpGuardadoByteAByteComOrigemEHora)
{
    const QByteArray job = todosOsBytes();
    const int fd = conecta();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(escreveTudo(fd, job));
    // The printer closes its side once the sender has: a sender can tell the job was taken.
    ::shutdown(fd, SHUT_WR);
    char c;
    // recv returning 0 is the orderly end of stream. A reset or a wait with no end fails here
    // instead.
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0);
    ::close(fd);
    // The index has no reply line on the socket, so the simulator's stdout line is awaited before
    // reading the files.
    EXPECT_TRUE(trabalhoSeguinte().endsWith(QStringLiteral("%1 bytes completo").arg(job.size())));
    EXPECT_EQ(bytesDoTrabalho(1), job);
    const auto l = indice();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0][QStringLiteral("origem")].toString(), QStringLiteral("tcp"));
    EXPECT_TRUE(l[0][QStringLiteral("de")].toString().startsWith(QStringLiteral("127.0.0.1:")));
    EXPECT_TRUE(QDateTime::fromString(l[0][QStringLiteral("recebido")].toString(), Qt::ISODateWithMs).isValid());
    EXPECT_TRUE(l[0][QStringLiteral("completo")].toBool());
    EXPECT_EQ(linhasAte(QStringLiteral("png ")).last(), QStringLiteral("png 000001.prn 1"));
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("png/000001-1.png"))));
}

TEST_F(SimImpressora, PseudoTerminalCortaOsTrabalhosDepoisDoXZ)
{
    const int fd = ::open(pty.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QByteArray um = "^XA^FO10,10^FDum^FS^XZ\r\n", dois = "^xa^FO10,10^FDdois\n^FS^xz\r\n";
    const QByteArray tres = QByteArray("^XA^CI28^FO10,10^FDtr\xC3\xAAs^FS") + "^XZ";
    // One write carries two whole jobs and the first 12 bytes of the third. Those 12 bytes hold
    // ^XA but no ^XZ, so the third must wait. The lowercase ^xa/^xz must still cut. The newline
    // inside the second ^FD must not split it, because its ^XA comes first.
    ASSERT_EQ(::write(fd, (um + dois + tres.left(12)).constData(), size_t(um.size() + dois.size() + 12)),
              um.size() + dois.size() + 12);
    EXPECT_TRUE(trabalhoSeguinte().contains(QStringLiteral(" pty ")));
    // Consumes the second job's line so the next call waits for the third.
    trabalhoSeguinte();
    EXPECT_EQ(bytesDoTrabalho(1), um);
    EXPECT_EQ(bytesDoTrabalho(2), dois);
    // The rest of the third label comes later, in another write.
    ASSERT_EQ(::write(fd, tres.constData() + 12, size_t(tres.size() - 12)), tres.size() - 12);
    trabalhoSeguinte();
    EXPECT_EQ(bytesDoTrabalho(3), tres);
    // Text without ^XA (a label of plain lines) ends at its line end.
    const QByteArray texto = "\r\nPICANHA BOVINA 12,345 kg\r\n";
    ASSERT_EQ(::write(fd, texto.constData(), size_t(texto.size())), texto.size());
    trabalhoSeguinte();
    EXPECT_EQ(bytesDoTrabalho(4), texto);
    ::close(fd);
    // value(2) is the third record, 0-based. value() gives an empty object if it is missing.
    EXPECT_EQ(indice().value(2)[QStringLiteral("de")].toString(), pty);
}

TEST_F(SimImpressora, ArquivoNovoNaPastaDeSpoolEhUmTrabalho)
{
    const QByteArray job = todosOsBytes();
    // Written under a temporary name, complete when it takes its own.
    QFile f(QDir(spool).filePath(QStringLiteral(".etiqueta.part")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(job);
    f.close();
    ASSERT_TRUE(f.rename(QDir(spool).filePath(QStringLiteral("etiqueta-1.prn"))));
    EXPECT_TRUE(trabalhoSeguinte().contains(QStringLiteral(" pasta etiqueta-1.prn ")));
    EXPECT_EQ(bytesDoTrabalho(1), job);
    // The simulator deletes the file it took.
    EXPECT_FALSE(QFile::exists(QDir(spool).filePath(QStringLiteral("etiqueta-1.prn"))));
}

TEST_F(SimImpressora, OfflineRecusaAConexao)
{
    EXPECT_EQ(controle(QStringLiteral("offline")), QStringLiteral("ok offline"));
    // Cleared first so a stale ECONNREFUSED cannot pass the check.
    errno = 0;
    EXPECT_LT(conecta(), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_EQ(controle(QStringLiteral("online")), QStringLiteral("ok online"));
    const int fd = conecta();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(escreveTudo(fd, "^XA^XZ"));
    ::close(fd);
    // "^XA^XZ" is 6 bytes.
    EXPECT_TRUE(trabalhoSeguinte().endsWith(QStringLiteral("6 bytes completo")));
}

TEST_F(SimImpressora, TravadaAceitaENuncaLe)
{
    EXPECT_EQ(controle(QStringLiteral("travada")), QStringLiteral("ok travada"));
    const int fd = conecta();
    ASSERT_GE(fd, 0) << "a impressora travada aceita a conexão";
    // More than any buffer between the two holds: the sender's writes stop taking bytes.
    QByteArray job = "^XA^FO10,10^FD";
    // 24 << 20 is 25,165,824 bytes of 'x'.
    job += QByteArray(24 << 20, 'x');
    job += "^FS^XZ";
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    qsizetype feito = 0;
    for (;;) {
        const ssize_t n = ::send(fd, job.constData() + feito, size_t(job.size() - feito), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        feito += n;
    }
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_LT(feito, job.size());
    // Nothing is recorded while the printer holds the connection unread.
    EXPECT_EQ(indice().size(), 0);
    // Back online the printer reads on, and the whole job is there.
    EXPECT_EQ(controle(QStringLiteral("online")), QStringLiteral("ok online"));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ASSERT_TRUE(escreveTudo(fd, job.mid(feito)));
    ::close(fd);
    trabalhoSeguinte();
    // Compared with == inside EXPECT_TRUE, so a mismatch reports only false rather than both 24
    // MiB arrays.
    EXPECT_TRUE(bytesDoTrabalho(1) == job);
}

TEST_F(SimImpressora, InterrompeDerrubaAConexaoNoMeioDoTrabalho)
{
    // The simulator will read 100 bytes and then reset the connection.
    EXPECT_EQ(controle(QStringLiteral("interrompe 100")), QStringLiteral("ok interrompe"));
    const int fd = conecta();
    ASSERT_GE(fd, 0);
    const QByteArray job = "^XA^FO10,10^FD" + QByteArray(4000, 'y') + "^FS^XZ";
    // The reset may already fail this send. In that case enviou is false and the check below is
    // skipped.
    const bool enviou = escreveTudo(fd, job);
    EXPECT_TRUE(trabalhoSeguinte().endsWith(QStringLiteral("100 bytes interrompido")));
    // The sender learns it: the connection is reset (on this write or the next read).
    char c;
    const ssize_t n = enviou ? ::recv(fd, &c, 1, 0) : -1;
    EXPECT_TRUE(!enviou || (n < 0 && errno == ECONNRESET)) << n << " " << errno;
    ::close(fd);
    // Only the first 100 bytes are kept.
    EXPECT_EQ(bytesDoTrabalho(1), job.left(100));
    EXPECT_FALSE(indice().value(0)[QStringLiteral("completo")].toBool());
}

} // namespace
