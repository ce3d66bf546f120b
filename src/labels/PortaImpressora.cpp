#include "PortaImpressora.h"

#include "Spooler.h"
#include "Texto.h"
#include "devices/PastaTrabalho.h"
#include "devices/ResolvedorPortas.h"
#include "forms/Operator.h"
#include "host/Seams.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace korva::labels {

namespace {

using Relogio = std::chrono::steady_clock;

QString textoErrno(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Milliseconds left before the deadline (0 when it passed).
int restante(Relogio::time_point prazo)
{
    // A deadline 1500 ms ahead gives 1500; one already past gives 0, which callers take as timed
    // out.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - Relogio::now()).count();
    return ms > 0 ? int(ms) : 0;
}

struct Descritor {
    // Closed when it leaves scope; callers set fd to -1 before closing it themselves, so it is not
    // closed twice.
    int fd = -1;
    ~Descritor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Writing to a pipe whose reader has gone raises SIGPIPE, whose default ends the process: the
// dock must get an error instead. While a job is written the signal is held for this thread, and
// one that the write raised is taken back before the mask is restored; the process's own
// disposition of the signal is left alone.
class SemSigpipe {
public:
    SemSigpipe()
    {
        sigemptyset(&m_sigpipe);
        sigaddset(&m_sigpipe, SIGPIPE);
        sigset_t pendentes;
        sigpending(&pendentes);
        // A SIGPIPE already pending before the block did not come from this write, so the
        // destructor leaves it.
        m_jaPendente = sigismember(&pendentes, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_sigpipe, &m_anterior);
    }
    ~SemSigpipe()
    {
        sigset_t pendentes;
        sigpending(&pendentes);
        if (!m_jaPendente && sigismember(&pendentes, SIGPIPE) == 1) {
            const timespec agora{0, 0};
            // A zero timeout takes the pending signal without waiting, so restoring the mask does
            // not deliver it.
            sigtimedwait(&m_sigpipe, nullptr, &agora);
        }
        pthread_sigmask(SIG_SETMASK, &m_anterior, nullptr);
    }
    SemSigpipe(const SemSigpipe &) = delete;
    SemSigpipe &operator=(const SemSigpipe &) = delete;

private:
    sigset_t m_sigpipe, m_anterior;
    bool m_jaPendente = false;
};

[[noreturn]] void falhaEnvio(int e)
{
    // EPIPE gets a sentence of its own, since it means the printer's end closed in the middle of
    // the job.
    throw ErroPorta(ErroPorta::Fase::Enviar, e == EPIPE ? QStringLiteral("a impressora deixou de receber os dados (%1)")
                                                             .arg(textoErrno(e))
                                                       : textoErrno(e));
}

// Writes everything to a non-blocking descriptor (socket, device, file or pipe) before the deadline.
void escreveTudo(int fd, const QByteArray &bytes, Relogio::time_point prazo)
{
    const SemSigpipe semSigpipe;
    bool socket = true;
    bool outraPontaFechou = false;   // a device or pipe woke us with an error or hang-up
    qsizetype feito = 0;
    while (feito < bytes.size()) {
        const char *dados = bytes.constData() + feito;
        const size_t resta = size_t(bytes.size() - feito);
        // MSG_NOSIGNAL covers sockets. The first ENOTSOCK switches to write for the rest of the
        // job, where SemSigpipe covers pipes.
        const ssize_t n = socket ? ::send(fd, dados, resta, MSG_NOSIGNAL) : ::write(fd, dados, resta);
        if (n < 0 && socket && errno == ENOTSOCK) {
            socket = false;
            continue;
        }
        // A partial write advances the offset, and any progress clears the hang-up mark.
        if (n > 0) {
            feito += n;
            outraPontaFechou = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Only EAGAIN, EWOULDBLOCK or a zero-byte write reach the wait below; any other errno
        // fails the job.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            falhaEnvio(errno);
        // A second stall right after waking on an error or hang-up is taken as a closed far end.
        if (outraPontaFechou)
            falhaEnvio(EPIPE);
        pollfd p{fd, POLLOUT, 0};
        const int espera = restante(prazo);
        // Each wait takes only what is left of the one deadline, so many short stalls together
        // cannot go past it.
        if (espera == 0 || ::poll(&p, 1, espera) == 0)
            throw ErroPorta(ErroPorta::Fase::Enviar, QStringLiteral("a impressora não recebe os dados"));
        if (p.revents & POLLNVAL)
            falhaEnvio(EBADF);
        if (p.revents & (POLLERR | POLLHUP)) {
            if (socket) {
                int e = 0;
                socklen_t l = sizeof e;
                // A hang-up with no pending socket error is reported as EPIPE.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &l) != 0 || e == 0)
                    e = EPIPE;
                falhaEnvio(e);
            }
            // A pipe or device: the next write tells what happened (EPIPE, EIO).
            outraPontaFechou = true;
        }
    }
}

// A raw job over TCP: connect, send, half-close, and wait for the printer to close after
// taking the whole job. A printer that stops reading, or drops the link before the end, fails
// the job within the limit.
void enviaSocket(const QString &host, int porta, const QByteArray &bytes)
{
    const int limite = LimiteImpressoraSegundos();
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *enderecos = nullptr;
    const QByteArray h = host.toUtf8(), p = QByteArray::number(porta);
    if (::getaddrinfo(h.constData(), p.constData(), &dica, &enderecos) != 0 || !enderecos)
        throw ErroPorta(ErroPorta::Fase::Abrir, QStringLiteral("endereço %1 desconhecido").arg(host));
    Descritor s;
    int erro = ECONNREFUSED;
    // One deadline covers all addresses together, not each in turn.
    const auto prazoConexao = Relogio::now() + std::chrono::seconds(limite);
    for (addrinfo *a = enderecos; a && s.fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            erro = errno;
            continue;
        }
        // A modest send buffer: what the printer has not taken stays visible to us.
        const int buffer = 64 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            s.fd = fd;
            break;
        }
        // The socket is non-blocking, so connect usually returns EINPROGRESS. Writability within
        // the time left, then SO_ERROR, tells how the connection ended.
        if (errno == EINPROGRESS) {
            pollfd pf{fd, POLLOUT, 0};
            if (::poll(&pf, 1, restante(prazoConexao)) == 1) {
                int e = 0;
                socklen_t l = sizeof e;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &l);
                if (e == 0) {
                    s.fd = fd;
                    break;
                }
                erro = e;
            } else {
                // A poll that does not report the socket ready, whether it timed out or failed, is
                // recorded as ETIMEDOUT.
                erro = ETIMEDOUT;
            }
        } else {
            erro = errno;
        }
        ::close(fd);
    }
    ::freeaddrinfo(enderecos);
    // The error of the last address tried is the one reported.
    if (s.fd < 0)
        throw ErroPorta(ErroPorta::Fase::Abrir, textoErrno(erro));

    // Sending gets a fresh limit of its own, counted from the connection.
    const auto prazo = Relogio::now() + std::chrono::seconds(limite);
    escreveTudo(s.fd, bytes, prazo);
    ::shutdown(s.fd, SHUT_WR);
    // Once the write side is shut, whatever the printer sends is read and thrown away until it
    // closes its side; only that end of stream within the limit counts as success.
    char resto[512];
    for (;;) {
        pollfd pf{s.fd, POLLIN, 0};
        const int espera = restante(prazo);
        if (espera == 0 || ::poll(&pf, 1, espera) == 0)
            throw ErroPorta(ErroPorta::Fase::Enviar, QStringLiteral("a impressora não concluiu o recebimento"));
        const ssize_t n = ::recv(s.fd, resto, sizeof resto, 0);
        if (n == 0)
            break;   // the printer took the job and closed
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw ErroPorta(ErroPorta::Fase::Enviar, textoErrno(errno));
    }
    if (::close(s.fd) != 0) {
        // Cleared first so the Descritor does not close it again.
        s.fd = -1;
        throw ErroPorta(ErroPorta::Fase::Fechar, textoErrno(errno));
    }
    s.fd = -1;
}

// A spool folder: the job appears whole under its final name.
void enviaPasta(const QString &pasta, const QByteArray &bytes)
{
    // The millisecond stamp, process id and counter keep names apart between processes and between
    // jobs of one process in the same millisecond; job 7 gets "0007".
    static int contador = 0;
    const QString base = QStringLiteral("etiqueta-%1-%2-%3")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")))
                             .arg(QCoreApplication::applicationPid())
                             .arg(++contador, 4, 10, QLatin1Char('0'));
    // The leading dot and the .tmp name hide the job while it is written; the rename makes it
    // appear whole as .prn.
    const QString temporario = QDir(pasta).filePath(u'.' + base + QStringLiteral(".tmp"));
    const QString final = QDir(pasta).filePath(base + QStringLiteral(".prn"));
    QFile f(temporario);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErroPorta(ErroPorta::Fase::Abrir, f.errorString());
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString e = f.errorString();
        f.close();
        QFile::remove(temporario);
        throw ErroPorta(ErroPorta::Fase::Enviar, e);
    }
    f.close();
    if (::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(final).constData()) != 0) {
        const int e = errno;
        QFile::remove(temporario);
        throw ErroPorta(ErroPorta::Fase::Fechar, textoErrno(e));
    }
}

// A device or a file: opened for writing (a file is replaced), written within the limit.
void enviaArquivo(const QString &caminho, const QByteArray &bytes)
{
    Descritor d;
    // O_TRUNC replaces an existing file, and O_NONBLOCK lets a stalled device fall under the
    // deadline. O_NOCTTY keeps a terminal device from becoming the controlling terminal.
    d.fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                  0600);
    if (d.fd < 0)
        throw ErroPorta(ErroPorta::Fase::Abrir, textoErrno(errno));
    escreveTudo(d.fd, bytes, Relogio::now() + std::chrono::seconds(LimiteImpressoraSegundos()));
    const int fd = d.fd;
    d.fd = -1;
    if (::close(fd) != 0)
        throw ErroPorta(ErroPorta::Fase::Fechar, textoErrno(errno));
}

// The port name as the map leaves it: the same name when the map does not name it.
bool naoMapeada(const QString &porta)
{
    // A name the map does not rewrite comes back trimmed, so a mapped TSPRN or Generic goes to its
    // target like any other port.
    return devices::ResolvedorPortas::daEstacao().resolver(porta) == porta.trimmed();
}

void mensagem(const QString &texto)
{
    forms::Operator::current().MostraMensagem(texto, 18);
}

} // namespace

ErroPorta::ErroPorta(Fase fase, const QString &detalhe)
    : std::runtime_error(detalhe.toStdString()), m_fase(fase), m_detalhe(detalhe)
{
}

int LimiteImpressoraSegundos()
{
    bool ok = false;
    const int s = host::Workstation::current().environment(QStringLiteral("KORVA_LIMITE_IMPRESSORA")).toInt(&ok);
    // A value that is not a number, or is zero or negative, gives 5.
    return ok && s > 0 ? s : 5;
}

bool EhTextoSistema(const QString &porta)
{
    return porta.trimmed() == QLatin1String("TSPRN") && naoMapeada(porta);
}

bool EhGenerica(const QString &porta)
{
    return porta.trimmed().toUpper() == QLatin1String("GENERIC") && naoMapeada(porta);
}

void EscreverPorta(const QString &porta, const QByteArray &bytes)
{
    QString alvo = devices::ResolvedorPortas::daEstacao().resolver(porta);
    if (alvo.isEmpty())
        throw ErroPorta(ErroPorta::Fase::Abrir, QStringLiteral("porta sem destino"));
    if (alvo.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive)) {
        const QUrl url(alvo);
        if (url.host().isEmpty() || url.port() <= 0)
            throw ErroPorta(ErroPorta::Fase::Abrir, QStringLiteral("endereço inválido: %1").arg(alvo));
        enviaSocket(url.host(), url.port(), bytes);
        return;
    }
    if (!alvo.startsWith(u'/'))
        alvo = devices::PastaTrabalho() + alvo;
    // An existing folder is a spool folder. Anything else, including a path that does not exist
    // yet, is opened as a device or file.
    if (QFileInfo(alvo).isDir())
        enviaPasta(alvo, bytes);
    else
        enviaArquivo(alvo, bytes);
}

int LerArquivoImpressao(const QString &arquivo, QByteArray *dados)
{
    dados->clear();
    QFile f(arquivo);
    // A missing file is not an error: the data stays empty, so nothing is sent.
    if (!f.exists())
        return 0;
    if (!f.open(QIODevice::ReadOnly)) {
        mensagem(QStringLiteral("Problemas ao acessar o arquivo de impressão \"%1\"!").arg(arquivo));
        return EACCES;
    }
    QByteArray conteudo = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        mensagem(QStringLiteral("Problemas ao ler o arquivo de impressão \"%1\"!").arg(arquivo));
        return EIO;
    }
    // The lines joined: their ends dropped.
    conteudo.replace("\r\n", "").replace('\n', "").replace('\r', "");
    // All line ends are removed and one CR LF closes the job: "A\r\nB\n" becomes "AB\r\n". A file
    // holding only line ends gives no data.
    if (!conteudo.isEmpty())
        *dados = conteudo + "\r\n";
    return 0;
}

int EnviarDadosImpressora(const QByteArray &dados, const QString &porta)
{
    // Empty data sends nothing and counts as success.
    if (dados.isEmpty())
        return 0;
    try {
        // Only an unmapped TSPRN goes to the spooler, as plain text; a Generic port is written
        // like any other here.
        if (EhTextoSistema(porta))
            TrabalhoSpooler(ImpressoraAtual(), dados, QStringLiteral("text/plain"));
        else
            EscreverPorta(porta, dados);
    } catch (const ErroPorta &e) {
        switch (e.fase()) {
        case ErroPorta::Fase::Abrir:
            mensagem(QStringLiteral("Problemas ao abrir a porta %1 da impressora !").arg(porta));
            break;
        case ErroPorta::Fase::Enviar:
            mensagem(QStringLiteral("Problemas ao enviar dados para a impressora !"));
            break;
        case ErroPorta::Fase::Fechar:
            mensagem(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
            break;
        case ErroPorta::Fase::Outra:
            mensagem(QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta));
            break;
        }
        // Each phase gets its own message to the operator, but the caller sees only EIO.
        return EIO;
    } catch (const std::exception &) {
        mensagem(QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta));
        return EIO;
    }
    // The listener hears only jobs that went out.
    EscutaEnvios::avisa(dados);
    return 0;
}

int EnviarArquivoImpressora(const QString &arquivo, const QString &porta, bool naoImprimir)
{
    if (naoImprimir)
        return 0;
    QByteArray dados;
    if (const int erro = LerArquivoImpressao(arquivo, &dados))
        return erro;
    return EnviarDadosImpressora(dados, porta);
}

void EnviarImpressoraGenerica(const QString &fragmento, const QString &texto)
{
    const QString procurado = fragmento.toUpper();
    for (const QString &fila : FilasSpooler())
        if (fila.toUpper().contains(procurado)) {
            DefineImpressoraAtual(fila);
            break;
        }
    const QByteArray dados = texto.toUtf8();
    // The raw type has the spooler pass the bytes on unfiltered.
    TrabalhoSpooler(ImpressoraAtual(), dados, QStringLiteral("application/vnd.cups-raw"));
    EscutaEnvios::avisa(dados);
}

void EnviarTextoImpressora(const QString &texto, const QString &porta)
{
    // Text of only blanks and control characters sends nothing and tells no listener.
    if (TrimControle(texto).isEmpty())
        return;
    try {
        if (EhGenerica(porta)) {
            // Generic gets the text without the CR LF the other ports receive.
            EnviarImpressoraGenerica(QStringLiteral("Generic"), texto);
            return;
        }
        const QByteArray dados = texto.toUtf8() + "\r\n";
        if (EhTextoSistema(porta))
            TrabalhoSpooler(ImpressoraAtual(), dados, QStringLiteral("text/plain"));
        else
            EscreverPorta(porta, dados);
    } catch (const std::exception &) {
        // Every failure, of any kind, becomes one runtime_error with the operator's text, which
        // ends ImprimirEtiqueta's loop.
        throw std::runtime_error(
            QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta).toStdString());
    }
    EscutaEnvios::avisa(texto.toUtf8() + "\r\n");
}

namespace {
EscutaEnvios *g_escuta = nullptr;
}

EscutaEnvios::EscutaEnvios(Ouvinte ouvinte) : m_ouvinte(std::move(ouvinte)), m_anterior(g_escuta)
{
    // The newest listener is the only one avisa calls; earlier ones wait under it in the chain.
    g_escuta = this;
}

EscutaEnvios::~EscutaEnvios()
{
    // Out of order too: the chain skips this one.
    for (EscutaEnvios **e = &g_escuta; *e; e = &(*e)->m_anterior)
        if (*e == this) {
            *e = m_anterior;
            break;
        }
}

void EscutaEnvios::avisa(const QByteArray &job)
{
    // With no listener, or one with an empty function, there is nothing to do.
    if (!g_escuta || !g_escuta->m_ouvinte)
        return;
    try {
        g_escuta->m_ouvinte(job);
    } catch (const std::exception &) {
        // the job went out; a preview that cannot show it changes nothing of that
    }
}

} // namespace korva::labels
