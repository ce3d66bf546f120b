/*
 * Simulates a label printer that takes jobs over TCP, a pseudo-terminal and a spool folder. It
 * records each job as a numbered .prn file plus one JSON line in indice.jsonl, and emits
 * trabalhoRecebido. iniciar must run first: it creates the folders, continues the numbering from
 * the index, and opens the sources the config enables. defineModo switches between online,
 * offline, stalled and interrupting. Each reader checks m_config.modo, so the sources pause and
 * resume with it. TCP bytes build up per socket in m_conexoes until the peer closes. Terminal
 * bytes build up in m_bufferPty until cortaPty finds where a job ends.
 */
#include "Impressora.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace korva::sim {

QString nomeModo(Modo m)
{
    switch (m) {
    case Modo::Online: return QStringLiteral("online");
    case Modo::Offline: return QStringLiteral("offline");
    case Modo::Travada: return QStringLiteral("travada");
    case Modo::Interrompe: return QStringLiteral("interrompe");
    }
    return {};
}

// Matching ignores case and surrounding spaces, so " Travada" matches. With no match *modo is
// untouched and false is returned.
bool modoDoNome(const QString &nome, Modo *modo)
{
    for (Modo m : {Modo::Online, Modo::Offline, Modo::Travada, Modo::Interrompe})
        if (nomeModo(m) == nome.trimmed().toLower()) {
            *modo = m;
            return true;
        }
    return false;
}

Impressora::Impressora(ConfigImpressora config, QObject *parent) : QObject(parent), m_config(std::move(config)) {}

// The notifier goes before the master descriptor it watches is closed. The link path is removed
// only while it is still a symlink.
Impressora::~Impressora()
{
    delete m_notificador;
    if (m_escravo >= 0)
        ::close(m_escravo);
    if (m_mestre >= 0)
        ::close(m_mestre);
    if (!m_config.ptyLink.isEmpty() && QFileInfo(m_config.ptyLink).isSymLink())
        QFile::remove(m_config.ptyLink);
}

bool Impressora::iniciar(QString *erro)
{
    if (m_config.trabalhos.isEmpty() || !QDir().mkpath(m_config.trabalhos)) {
        *erro = QStringLiteral("pasta de trabalhos inválida: %1").arg(m_config.trabalhos);
        return false;
    }
    // The numbering goes on from the jobs already kept.
    QFile indice(QDir(m_config.trabalhos).filePath(QStringLiteral("indice.jsonl")));
    // Counts the non-blank lines, so with 5 jobs kept the next is 6. Without an index numbering
    // starts at 000001.
    if (indice.open(QIODevice::ReadOnly))
        while (!indice.atEnd())
            if (!indice.readLine().trimmed().isEmpty())
                ++m_sequencia;
    if (m_config.tcp) {
        m_servidor = new QTcpServer(this);
        connect(m_servidor, &QTcpServer::newConnection, this, &Impressora::novaConexao);
        if (!escutaTcp(erro))
            return false;
    }
    if (m_config.pty && !abrePty(erro))
        return false;
    if (!m_config.spool.isEmpty()) {
        if (!QDir().mkpath(m_config.spool)) {
            *erro = QStringLiteral("pasta de spool inválida: %1").arg(m_config.spool);
            return false;
        }
        m_observador = new QFileSystemWatcher({m_config.spool}, this);
        connect(m_observador, &QFileSystemWatcher::directoryChanged, this, &Impressora::varreSpool);
        varreSpool();
    }
    // Runs last so the starting mode applies to everything opened above; offline, for instance,
    // closes the listener just opened.
    defineModo(m_config.modo);
    return true;
}

quint16 Impressora::portaTcp() const
{
    // While offline the listener is closed, but escutaTcp stored the port it got, so the same port
    // is reported.
    return m_servidor && m_servidor->isListening() ? m_servidor->serverPort() : m_config.porta;
}

bool Impressora::escutaTcp(QString *erro)
{
    if (m_servidor->isListening())
        return true;
    if (!m_servidor->listen(m_config.host, m_config.porta)) {
        if (erro)
            *erro = QStringLiteral("tcp %1:%2: %3").arg(m_config.host.toString()).arg(m_config.porta)
                        .arg(m_servidor->errorString());
        return false;
    }
    m_config.porta = m_servidor->serverPort();   // port 0 asked for any free port: keep it across offline
    return true;
}

void Impressora::defineModo(Modo modo, int interrompeApos)
{
    m_config.modo = modo;
    // A negative value keeps the previous limit.
    if (interrompeApos >= 0)
        m_config.interrompeApos = interrompeApos;
    const bool le = modo == Modo::Online || modo == Modo::Interrompe;
    if (m_servidor) {
        if (modo == Modo::Offline) {
            m_servidor->close();   // new connections are refused
        } else {
            QString erro;
            if (!escutaTcp(&erro))
                qWarning("%s", qPrintable(erro));
            // Stalled: connections wait in the system's queue, their bytes unread.
            if (modo == Modo::Travada)
                m_servidor->pauseAccepting();
            else
                m_servidor->resumeAccepting();
        }
        // A read buffer of 1 byte stops Qt pulling from the kernel, so unread bytes fill the
        // socket buffers and the sender's writes block. 0 means unlimited.
        for (auto it = m_conexoes.begin(); it != m_conexoes.end(); ++it) {
            // Connections already open stop being read while the printer is not online.
            it.key()->setReadBufferSize(le ? 0 : 1);
            // Drains what built up while paused. Bytes already buffered raise no new readyRead.
            if (le)
                leConexao(it.key());
        }
    }
    // A disabled notifier leaves the bytes waiting in the terminal.
    if (m_notificador) {
        m_notificador->setEnabled(le);
        if (le)
            lePty();
    }
    // Files that came in while paused were skipped by varreSpool, so they are taken now.
    if (le && m_observador)
        varreSpool();
    emit modoMudou(modo);
}

void Impressora::novaConexao()
{
    // Takes every pending connection, each with an empty buffer. The lambdas capture the socket,
    // and leConexao ignores a socket that is no longer in the map.
    while (QTcpSocket *s = m_servidor->nextPendingConnection()) {
        m_conexoes.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leConexao(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { conexaoFechada(s); });
        if (m_config.modo == Modo::Travada || m_config.modo == Modo::Offline)
            s->setReadBufferSize(1);
        // Reads bytes that arrived before the signals were connected.
        leConexao(s);
    }
}

void Impressora::leConexao(QTcpSocket *s)
{
    if (!m_conexoes.contains(s))
        return;
    if (m_config.modo == Modo::Travada || m_config.modo == Modo::Offline)
        return;
    QByteArray &job = m_conexoes[s];
    if (m_config.modo == Modo::Interrompe) {
        // Reads only up to the limit in total. For example, with a limit of 100 and 60 bytes held,
        // at most 40 more are read.
        job += s->read(std::max<qint64>(0, m_config.interrompeApos - job.size()));
        if (job.size() >= m_config.interrompeApos) {
            // A reset, not an orderly close: the sender learns the job did not get through.
            const int fd = int(s->socketDescriptor());
            // Linger on with a zero timeout makes abort send a reset.
            const linger l{1, 0};
            if (fd >= 0)
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            // Taken out of the map before abort, so conexaoFechada finds nothing and the job is
            // not recorded twice.
            const QByteArray parte = m_conexoes.take(s);
            registra(parte, QStringLiteral("tcp"),
                     QStringLiteral("%1:%2").arg(s->peerAddress().toString()).arg(s->peerPort()), false);
            s->abort();
            s->deleteLater();
        }
        return;
    }
    job += s->readAll();
}

void Impressora::conexaoFechada(QTcpSocket *s)
{
    if (!m_conexoes.contains(s))
        return;
    // Reads what is left. In Interrompe this may record and remove the connection, hence the
    // second check.
    if (m_config.modo == Modo::Online || m_config.modo == Modo::Interrompe)
        leConexao(s);
    if (!m_conexoes.contains(s))
        return;
    const QByteArray job = m_conexoes.take(s);
    // A connection that sent nothing leaves no record.
    if (!job.isEmpty())
        registra(job, QStringLiteral("tcp"), QStringLiteral("%1:%2").arg(s->peerAddress().toString()).arg(s->peerPort()),
                 true);
    s->deleteLater();
}

bool Impressora::abrePty(QString *erro)
{
    // Non-blocking so lePty's loop ends when read has nothing left. grantpt and unlockpt must
    // succeed before the port side can be opened.
    m_mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_mestre < 0 || ::grantpt(m_mestre) != 0 || ::unlockpt(m_mestre) != 0) {
        *erro = QStringLiteral("pseudo-terminal indisponível");
        return false;
    }
    m_caminhoPty = QString::fromLocal8Bit(::ptsname(m_mestre));
    // Raw: no echo, no line editing, no newline translation; the printer sees the bytes sent.
    termios t{};
    ::tcgetattr(m_mestre, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_mestre, TCSANOW, &t);
    // Our own handle on the port side keeps the terminal alive between senders.
    m_escravo = ::open(m_caminhoPty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (!m_config.ptyLink.isEmpty()) {
        // Any old entry is removed first, because link fails when the path exists.
        QFile::remove(m_config.ptyLink);
        if (!QFile::link(m_caminhoPty, m_config.ptyLink)) {
            *erro = QStringLiteral("não foi possível criar o link %1").arg(m_config.ptyLink);
            return false;
        }
    }
    m_notificador = new QSocketNotifier(m_mestre, QSocketNotifier::Read, this);
    connect(m_notificador, &QSocketNotifier::activated, this, &Impressora::lePty);
    return true;
}

void Impressora::lePty()
{
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(m_mestre, buf, sizeof buf);
        // Stops at end of data or on an error such as EAGAIN once the terminal is empty.
        if (n <= 0)
            break;
        m_bufferPty.append(buf, n);
    }
    cortaPty();
}

// A job on the terminal ends after ^XZ (and the line end that follows it, when it came along);
// text that holds no ^XA (a printer language of lines) ends at its line end.
void Impressora::cortaPty()
{
    // Each pass cuts one job from the front. The uppercase copy has the same length, so its
    // positions hold in the real buffer while ^xa and ^xz still match.
    for (;;) {
        const QByteArray maiusculas = m_bufferPty.toUpper();
        qsizetype texto = 0;   // blank lines wait for the job they come before
        while (texto < maiusculas.size() && std::isspace(static_cast<unsigned char>(maiusculas[texto])))
            ++texto;
        if (texto == maiusculas.size())
            return;
        const qsizetype inicio = maiusculas.indexOf("^XA", texto);
        const qsizetype linha = maiusculas.indexOf('\n', texto);
        qsizetype corte;
        // A line end before any ^XA makes a text job, e.g. "ABC\n^XA..." cuts "ABC\n" first.
        // Otherwise the job waits for ^XZ.
        if (linha >= 0 && (inicio < 0 || linha < inicio)) {
            corte = linha + 1;
        } else {
            const qsizetype fim = maiusculas.indexOf("^XZ");
            if (fim < 0)
                return;
            corte = fim + 3;
        }
        // Takes the line end after ^XZ with the job. If that line end comes in a later write, it
        // leads the buffer as whitespace and joins the next job.
        while (corte < m_bufferPty.size() && (m_bufferPty[corte] == '\r' || m_bufferPty[corte] == '\n'))
            ++corte;
        const QByteArray job = m_bufferPty.left(corte);
        m_bufferPty.remove(0, corte);
        registra(job, QStringLiteral("pty"), m_caminhoPty, true);
    }
}

// Each new file of the spool folder is a job (files being written carry a leading dot or a
// .tmp/.part suffix until they are complete). A printed file leaves the folder.
void Impressora::varreSpool()
{
    // In the paused modes the files stay put until defineModo resumes reading.
    if (m_config.modo != Modo::Online && m_config.modo != Modo::Interrompe)
        return;
    // Time order reversed gives oldest first, so sequence numbers follow modification order.
    const QFileInfoList arquivos = QDir(m_config.spool).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &fi : arquivos) {
        const QString nome = fi.fileName();
        if (nome.startsWith(QLatin1Char('.')) || nome.endsWith(QLatin1String(".tmp")) ||
            nome.endsWith(QLatin1String(".part")))
            continue;
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        f.close();
        // Records only after the file is removed, so a later directoryChanged scan cannot take it
        // again.
        if (!f.remove())
            continue;   // someone else's file we cannot take: leave it
        registra(bytes, QStringLiteral("pasta"), nome, true);
    }
}

void Impressora::registra(const QByteArray &bytes, const QString &origem, const QString &de, bool completo)
{
    Recebido r;
    r.sequencia = ++m_sequencia;
    // For example, sequence 12 gives 000012.prn.
    r.arquivo = QStringLiteral("%1.prn").arg(r.sequencia, 6, 10, QLatin1Char('0'));
    r.origem = origem;
    r.de = de;
    r.hora = QDateTime::currentDateTimeUtc();
    r.bytes = bytes;
    r.completo = completo;
    const QDir pasta(m_config.trabalhos);
    QFile job(pasta.filePath(r.arquivo));
    // A failed write only warns. The index line and the signal still follow.
    if (!job.open(QIODevice::WriteOnly) || job.write(bytes) != bytes.size())
        qWarning("não foi possível gravar %s", qPrintable(job.fileName()));
    job.close();
    QJsonObject linha{{QStringLiteral("seq"), r.sequencia},
                      {QStringLiteral("arquivo"), r.arquivo},
                      {QStringLiteral("origem"), r.origem},
                      {QStringLiteral("de"), r.de},
                      {QStringLiteral("recebido"), r.hora.toString(Qt::ISODateWithMs)},
                      {QStringLiteral("bytes"), qint64(bytes.size())},
                      {QStringLiteral("completo"), completo}};
    QFile indice(pasta.filePath(QStringLiteral("indice.jsonl")));
    if (indice.open(QIODevice::Append)) {
        // Compact JSON plus a newline keeps each object on one line, as iniciar counts them.
        indice.write(QJsonDocument(linha).toJson(QJsonDocument::Compact) + '\n');
        indice.close();
    }
    emit trabalhoRecebido(r);
}

} // namespace korva::sim
