// sim-impressora: a raw label printer for the dock without hardware. See README ("Simulador
// de impressora") for its options, control commands and modes.
#include "Impressora.h"
#include "JanelaImpressora.h"

#include "labels/zpl/PintorZpl.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace korva::sim;

namespace {

// Self-pipe for signals: the handler writes one byte to the write end, and a QSocketNotifier on
// the read end turns that into a quit inside the event loop. Both ends stay -1 if pipe2 fails, and
// then no handler is installed.
int g_sinal[2] = {-1, -1};

void aoSinal(int)
{
    // Only write() is called here because this runs inside a signal handler. The byte's value does
    // not matter, only its arrival.
    const char c = 1;
    (void)!::write(g_sinal[1], &c, 1);
}

// Flushes after each line so a process reading stdout through a pipe gets every event as it
// happens, rather than when a buffer fills.
void diz(const QString &linha)
{
    std::fputs(qPrintable(linha + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

bool enderecoPorta(const QString &texto, QHostAddress *host, quint16 *porta)
{
    const qsizetype i = texto.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint p = texto.mid(i + 1).toUInt(&ok);
    if (i < 0 || !ok || p > 65535)
        return false;
    *host = QHostAddress(texto.left(i));
    *porta = quint16(p);
    return !host->isNull();
}

// One command a line: online | offline | travada | interrompe [BYTES] | estado.
QString executa(Impressora &impressora, const QString &linha)
{
    // Commands are case-insensitive, and extra spaces are dropped, including the trailing newline
    // left by readLine.
    const QStringList partes = linha.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (partes.isEmpty())
        return QStringLiteral("erro comando vazio");
    const QString cmd = partes[0].toLower();
    // Replies with the mode name, the byte count for interrompe and the number of jobs received so
    // far, whatever the current mode.
    if (cmd == QLatin1String("estado"))
        return QStringLiteral("ok %1 %2 trabalhos %3").arg(nomeModo(impressora.modo())).arg(impressora.interrompeApos())
            .arg(impressora.recebidos());
    Modo m;
    if (!modoDoNome(cmd, &m))
        return QStringLiteral("erro comando desconhecido: %1").arg(cmd);
    // This stays -1, the same value as defineModo's default, unless "interrompe" comes with a
    // count. "interrompe 32" passes 32, while "interrompe -5" and "interrompe x" are refused.
    // Extra words after any other mode are ignored.
    int bytes = -1;
    if (m == Modo::Interrompe && partes.size() > 1) {
        bool ok = false;
        bytes = partes[1].toInt(&ok);
        if (!ok || bytes < 0)
            return QStringLiteral("erro número de bytes inválido: %1").arg(partes[1]);
    }
    impressora.defineModo(m, bytes);
    return QStringLiteral("ok %1").arg(nomeModo(m));
}

} // namespace

int main(int argc, char **argv)
{
    // --janela is looked for by hand because the platform plugin must be chosen before
    // QApplication exists, and the command-line parser runs only after that.
    bool janela = false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--janela") == 0)
            janela = true;
    // Without a window nothing is shown: paint offscreen whatever the display.
    if (!janela && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sim-impressora"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Impressora de etiquetas simulada (ZPL bruto por TCP, "
                                               "pseudo-terminal e pasta de spool)."));
    p.addHelpOption();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Endereço TCP dos trabalhos."),
                                 QStringLiteral("host:porta"), QStringLiteral("127.0.0.1:9101"));
    const QCommandLineOption semTcp(QStringLiteral("sem-tcp"), QStringLiteral("Sem porta TCP."));
    const QCommandLineOption semPty(QStringLiteral("sem-pty"), QStringLiteral("Sem pseudo-terminal."));
    const QCommandLineOption ptyLink(QStringLiteral("pty-link"),
                                     QStringLiteral("Link simbólico mantido apontando para o terminal."),
                                     QStringLiteral("caminho"));
    const QCommandLineOption spool(QStringLiteral("spool"), QStringLiteral("Pasta cujos arquivos novos são trabalhos."),
                                   QStringLiteral("pasta"));
    const QCommandLineOption trabalhos(QStringLiteral("trabalhos"),
                                       QStringLiteral("Pasta dos trabalhos recebidos e do índice."),
                                       QStringLiteral("pasta"), cache + QStringLiteral("/korva/sim-impressora"));
    const QCommandLineOption controle(QStringLiteral("controle"), QStringLiteral("Endereço TCP de controle."),
                                      QStringLiteral("host:porta"), QStringLiteral("127.0.0.1:9102"));
    const QCommandLineOption semControle(QStringLiteral("sem-controle"), QStringLiteral("Sem porta de controle."));
    const QCommandLineOption modo(QStringLiteral("modo"),
                                  QStringLiteral("online, offline, travada ou interrompe."),
                                  QStringLiteral("modo"), QStringLiteral("online"));
    const QCommandLineOption interrompe(QStringLiteral("interrompe-apos"),
                                        QStringLiteral("Bytes lidos antes de derrubar a conexão no modo interrompe."),
                                        QStringLiteral("bytes"), QStringLiteral("16"));
    const QCommandLineOption png(QStringLiteral("png-dir"), QStringLiteral("Grava cada etiqueta recebida como PNG."),
                                 QStringLiteral("pasta"));
    const QCommandLineOption dpi(QStringLiteral("dpi"), QStringLiteral("Resolução da impressora: 203, 300 ou 600."),
                                 QStringLiteral("dpi"), QStringLiteral("203"));
    const QCommandLineOption optJanela(QStringLiteral("janela"), QStringLiteral("Mostra os trabalhos numa janela."));
    const QCommandLineOption comPai(QStringLiteral("termina-com-o-pai"),
                                    QStringLiteral("Termina quando o processo que a iniciou terminar."));
    p.addOptions({tcp, semTcp, semPty, ptyLink, spool, trabalhos, controle, semControle, modo, interrompe, png, dpi,
                  optJanela, comPai});
    p.process(app);
    // The parent's pid is read before prctl so that a parent which ended in between is still
    // noticed by the check below.
    if (p.isSet(comPai)) {
        const pid_t pai = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != pai)   // it ended before the request took hold
            return 0;
    }

    ConfigImpressora c;
    c.tcp = !p.isSet(semTcp);
    // An address that enderecoPorta rejects prints the help and exits with status 2, and an
    // unknown --modo does the same.
    if (c.tcp && !enderecoPorta(p.value(tcp), &c.host, &c.porta))
        p.showHelp(2);
    c.pty = !p.isSet(semPty);
    c.ptyLink = p.value(ptyLink);
    c.spool = p.value(spool);
    c.trabalhos = p.value(trabalhos);
    if (!modoDoNome(p.value(modo), &c.modo))
        p.showHelp(2);
    c.interrompeApos = p.value(interrompe).toInt();
    const int resolucao = p.value(dpi).toInt();
    const QString pastaPng = p.value(png);
    if (!pastaPng.isEmpty())
        QDir().mkpath(pastaPng);

    // The lines written to stdout after iniciar tell a parent process where to send jobs. The TCP
    // port is read back from the printer rather than taken from c.porta.
    Impressora impressora(c);
    QString erro;
    if (!impressora.iniciar(&erro)) {
        std::fprintf(stderr, "sim-impressora: %s\n", qPrintable(erro));
        return 1;
    }
    if (c.tcp)
        diz(QStringLiteral("tcp %1:%2").arg(c.host.toString()).arg(impressora.portaTcp()));
    if (c.pty)
        diz(QStringLiteral("pty %1").arg(impressora.caminhoPty()));
    if (!c.spool.isEmpty())
        diz(QStringLiteral("spool %1").arg(QDir(c.spool).absolutePath()));
    diz(QStringLiteral("trabalhos %1").arg(QDir(c.trabalhos).absolutePath()));

    QTcpServer servidorControle;
    if (!p.isSet(semControle)) {
        QHostAddress host;
        quint16 porta = 0;
        // A bad control address or a failed listen ends the program with status 1.
        if (!enderecoPorta(p.value(controle), &host, &porta) || !servidorControle.listen(host, porta)) {
            std::fprintf(stderr, "sim-impressora: controle %s: %s\n", qPrintable(p.value(controle)),
                         qPrintable(servidorControle.errorString()));
            return 1;
        }
        // These lambdas capture servidorControle and impressora by reference; both live on main's
        // stack until app.exec() returns. Each control connection deletes itself when it
        // disconnects.
        QObject::connect(&servidorControle, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *s = servidorControle.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, &impressora] {
                    // Only whole lines are answered, with one reply line per command. A partial
                    // line waits in the socket's buffer until the next readyRead.
                    while (s->canReadLine())
                        s->write((executa(impressora, QString::fromUtf8(s->readLine())) + QLatin1Char('\n')).toUtf8());
                });
            }
        });
        diz(QStringLiteral("controle %1:%2").arg(host.toString()).arg(servidorControle.serverPort()));
    }

    QObject::connect(&impressora, &Impressora::modoMudou, [](Modo m) { diz(QStringLiteral("modo %1").arg(nomeModo(m))); });
    korva::zpl::MemoriaGraficos memoria;   // ~DG graphics stay in the printer from job to job
    // The PNGs are painted with the shared memoria, so graphics stored by one job can be recalled
    // by a later one, and the window's preview gets the same memoria. A job with sequence 7
    // painted as two labels is saved as 000007-1.png and 000007-2.png.
    QObject::connect(&impressora, &Impressora::trabalhoRecebido, [&](const Recebido &r) {
        diz(QStringLiteral("trabalho %1 %2 %3 %4 bytes %5")
                .arg(r.arquivo, r.origem, r.de).arg(r.bytes.size())
                .arg(r.completo ? QStringLiteral("completo") : QStringLiteral("interrompido")));
        if (!pastaPng.isEmpty()) {
            korva::zpl::Opcoes o;
            o.dpi = resolucao;
            o.memoria = &memoria;
            const QList<QImage> imagens = korva::zpl::pintar(korva::zpl::interpretar(r.bytes, o), resolucao);
            for (qsizetype i = 0; i < imagens.size(); ++i)
                imagens[i].save(QDir(pastaPng).filePath(QStringLiteral("%1-%2.png")
                                                            .arg(r.sequencia, 6, 10, QLatin1Char('0')).arg(i + 1)));
            diz(QStringLiteral("png %1 %2").arg(r.arquivo).arg(imagens.size()));
        }
    });

    // SIGTERM and SIGINT end the event loop, so the terminal's link is taken away on the way out.
    if (::pipe2(g_sinal, O_CLOEXEC | O_NONBLOCK) == 0) {
        // The notifier is parented to app, so it lives as long as the event loop.
        auto *n = new QSocketNotifier(g_sinal[0], QSocketNotifier::Read, &app);
        QObject::connect(n, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, aoSinal);
        std::signal(SIGINT, aoSinal);
    }

    // Declared after impressora and memoria, so the window is destroyed before the objects it
    // refers to.
    std::unique_ptr<JanelaImpressora> w;
    if (janela) {
        w = std::make_unique<JanelaImpressora>(impressora, resolucao, &memoria);
        w->show();
    }
    diz(QStringLiteral("pronta"));
    return app.exec();
}
