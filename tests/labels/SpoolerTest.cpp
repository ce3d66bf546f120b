// "GENERIC" and "TSPRN" labels through a print scheduler of the test's own: a private cupsd on a
// loopback port and private folders, whose queues write each job to a file the test reads.
#include "EtiquetaFixture.h"
#include "EnvVar.h"
#include "labels/EtiquetaZPL.h"
#include "labels/PortaImpressora.h"
#include "labels/Spooler.h"

#include <QDir>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

using namespace korva;
using namespace korva::test;

namespace {

// A cupsd of the test: its configuration, spool and log in a temporary folder, listening on
// 127.0.0.1 only; each queue's device is a file of that folder.
class Agendador {
public:
    explicit Agendador(const QStringList &filas)
    {
        QDir d(m_dir.path());
        for (const char *sub : {"etc", "spool", "tmp", "cache", "state", "log", "saida", "bin/backend"})
            d.mkpath(QString::fromLatin1(sub));
        // The scheduler's programs, with a backend of ours that writes each job to its queue's
        // file ("arquivo:/path"): jobs to raw queues go through it unchanged.
        for (const char *sub : {"daemon", "filter", "notifier", "driver"})
            QFile::link(QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(sub), d.filePath(QStringLiteral("bin/") + QString::fromLatin1(sub)));
        escreve(QStringLiteral("bin/backend/arquivo"),
                QStringLiteral("#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct arquivo \"Unknown\" \"Arquivo\"'; exit 0; }\n"
                               "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"${DEVICE_URI#arquivo:}.tmp\" && "
                               "mv \"${DEVICE_URI#arquivo:}.tmp\" \"${DEVICE_URI#arquivo:}\"\n"));
        QFile::setPermissions(d.filePath(QStringLiteral("bin/backend/arquivo")), QFileDevice::Permissions(0x7555));
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup);
        // The scheduler's jobs run as its own user: they may write the queues' files.
        QFile::setPermissions(d.filePath(QStringLiteral("saida")), QFileDevice::Permissions(0x7777));
        m_porta = portaLivre();
        escreve(QStringLiteral("etc/cups-files.conf"),
                QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                               "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                               "PageLog %1/log/page_log\nServerBin %1/bin\nDataDir /usr/share/cups\n")
                    .arg(m_dir.path()));
        escreve(QStringLiteral("etc/cupsd.conf"),
                QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nDefaultAuthType None\nWebInterface No\nBrowsing No\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n")
                    .arg(m_porta));
        QString impressoras;
        for (int i = 0; i < filas.size(); ++i)
            impressoras += QStringLiteral("<%1 %2>\nDeviceURI arquivo:%3\nState Idle\nType 4\nAccepting Yes\nShared No\n</Printer>\n")
                               .arg(i == 0 ? QStringLiteral("DefaultPrinter") : QStringLiteral("Printer"), filas[i],
                                    saida(filas[i]));
        escreve(QStringLiteral("etc/printers.conf"), impressoras);
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("etc/cupsd.conf")),
                       QStringLiteral("-s"), m_dir.filePath(QStringLiteral("etc/cups-files.conf"))});
        for (int i = 0; i < 100 && !m_pronto; ++i) {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_porta));
            m_pronto = s.waitForConnected(100);
            if (!m_pronto)
                QThread::msleep(50);
        }
    }
    ~Agendador()
    {
        m_cupsd.terminate();
        m_cupsd.waitForFinished(5000);
    }
    bool pronto() const { return m_pronto; }
    QByteArray servidor() const { return QByteArray("127.0.0.1:") + QByteArray::number(m_porta); }
    QString saida(const QString &fila) const { return m_dir.filePath(QStringLiteral("saida/") + fila); }
    QString log() const
    {
        QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // What the queue's device got, once something arrived (empty after ten seconds).
    QByteArray recebido(const QString &fila) const
    {
        for (int i = 0; i < 200; ++i) {
            QFile f(saida(fila));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray b = f.readAll();
                if (!b.isEmpty())
                    return b;
            }
            QThread::msleep(50);
        }
        return {};
    }

    static int portaLivre()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t l = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &l);
        ::close(s);
        return ntohs(a.sin_port);
    }

private:
    void escreve(const QString &nome, const QString &texto)
    {
        QFile f(m_dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(texto.toUtf8());
    }
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    int m_porta = 0;
    bool m_pronto = false;
};

class SpoolerTest : public EtiquetaFixture {
protected:
    void TearDown() override
    {
        labels::DefineImpressoraAtual(QString());
        EtiquetaFixture::TearDown();
    }
};

TEST_F(SpoolerTest, GenericoViraAImpressoraAtualETextoSegueParaEla)
{
    Agendador cups({QStringLiteral("Padrao_Texto"), QStringLiteral("Zebra_Generic_Doca")});
    ASSERT_TRUE(cups.pronto()) << cups.log().toStdString();
    EnvVar servidor("CUPS_SERVER", cups.servidor());
    labels::DefineImpressoraAtual(QString());
    EXPECT_EQ(labels::ImpressoraAtual(), QStringLiteral("Padrao_Texto"));
    // "generic" in lower case is the scheduler's: a raw job to the first queue holding the word.
    labels::EnviarTextoImpressora(QStringLiteral("^XA^FDOlá^FS^XZ"), QStringLiteral("generic"));
    EXPECT_EQ(cups.recebido(QStringLiteral("Zebra_Generic_Doca")), QStringLiteral("^XA^FDOlá^FS^XZ").toUtf8())   // a raw job adds no line end
        << cups.log().toStdString();
    EXPECT_EQ(labels::ImpressoraAtual(), QStringLiteral("Zebra_Generic_Doca"));
    // A print file to "TSPRN" then goes to the printer "GENERIC" chose.
    QFile::remove(cups.saida(QStringLiteral("Zebra_Generic_Doca")));
    const QString arq = labels::ArquivoEtiqueta();
    labels::GravarArquivoEtiqueta(arq, {QStringLiteral("LINHA 1"), QStringLiteral("LINHA 2")});
    EXPECT_EQ(labels::EnviarArquivoImpressora(arq, QStringLiteral("TSPRN")), 0);
    EXPECT_EQ(cups.recebido(QStringLiteral("Zebra_Generic_Doca")), QByteArray("LINHA 1LINHA 2\r\n"));
    EXPECT_TRUE(op.calls.empty());
}

TEST_F(SpoolerTest, SemFilaGenericaVaiParaAAtualEAgendadorForaDoArFalha)
{
    {
        Agendador cups({QStringLiteral("Padrao_Texto")});
        ASSERT_TRUE(cups.pronto()) << cups.log().toStdString();
        EnvVar servidor("CUPS_SERVER", cups.servidor());
        labels::EnviarTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("GENERIC"));
        EXPECT_EQ(cups.recebido(QStringLiteral("Padrao_Texto")), QByteArray("^XA^XZ"));
    }
    // No scheduler: the label fails with the port's message, never vanishes as printed.
    EnvVar servidor("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(Agendador::portaLivre()));
    labels::DefineImpressoraAtual(QStringLiteral("Padrao_Texto"));
    try {
        labels::EnviarTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("GENERIC"));
        ADD_FAILURE() << "sem erro";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Problemas ao abrir conexão com a porta GENERIC da impressora !"));
    }
    const QString arq = labels::ArquivoEtiqueta();
    labels::GravarArquivoEtiqueta(arq, {QStringLiteral("X")});
    EXPECT_NE(labels::EnviarArquivoImpressora(arq, QStringLiteral("TSPRN")), 0);
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).size(), 1u);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao)[0].text,
              QStringLiteral("Problemas ao abrir a porta TSPRN da impressora !"));
}

} // namespace
