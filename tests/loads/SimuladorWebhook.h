/*
 * Starts the webhook receiver simulator as a child process, serving HTTPS with a certificate from
 * a directory of test certificates made once per test program, and talks to it over a separate TCP
 * control port. The constructor launches the process with the credentials in its environment, then
 * reads its standard output until it reports readiness, taking the HTTPS address and the control
 * port from it. After that, every query opens a fresh connection, sends one command line and reads
 * one answer line. requisicoes and falhasTls each fetch the "registro" answer and keep different
 * entries of its JSON array. The destructor sends "sair" and stops the process.
 */
#pragma once

// The webhook receiver simulator (tools/sim/sim-webhook) run by a test: HTTPS on a loopback port
// with a certificate of the test CA, driven through its control port.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korva::test {

// The test CA and its certificates, made once per test program.
inline const QString &pastaCertificados()
{
    // Static, so the directory and the certificates in it outlive every test and are removed only
    // at program exit.
    static QTemporaryDir dir;
    // The lambda runs once per program. A failed generation is reported through EXPECT_EQ, but the
    // path is still returned, so later tests reuse it.
    static const QString pasta = [] {
        const QString p = dir.path() + QStringLiteral("/certificados");
        QProcess gera;
        gera.start(QStringLiteral(SIM_WEBHOOK), {QStringLiteral("certificados"), p, QStringLiteral("--testes")});
        // Allows up to two minutes (120000 ms) for generating the CA and certificates.
        gera.waitForFinished(120000);
        EXPECT_EQ(gera.exitCode(), 0) << gera.readAllStandardError().toStdString();
        return p;
    }();
    return pasta;
}

class SimuladorWebhook {
public:
    // certificado is a base name. Its .crt and .key are looked up in the certificate directory,
    // and the user and password reach the simulator only through the environment.
    SimuladorWebhook(const QString &certificado, const QString &usuario, const QString &senha)
    {
        const QString p = pastaCertificados();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIM_WEBHOOK_USUARIO"), usuario);
        env.insert(QStringLiteral("SIM_WEBHOOK_SENHA"), senha);
        m_processo.setProcessEnvironment(env);
        m_processo.start(QStringLiteral(SIM_WEBHOOK),
                         {QStringLiteral("--certificado"), p + u'/' + certificado + QStringLiteral(".crt"),
                          QStringLiteral("--chave"), p + u'/' + certificado + QStringLiteral(".key")});
        QByteArray saida;
        // Accumulates standard output until "pronto" appears, or until 20 s pass with nothing new
        // to read.
        while (!saida.contains("pronto") && m_processo.waitForReadyRead(20000))
            saida += m_processo.readAllStandardOutput();
        for (const QByteArray &linha : saida.split('\n')) {
            if (linha.startsWith("https "))
                https = QString::fromUtf8(linha.mid(6)).trimmed();
            else if (linha.startsWith("controle "))
                controle = linha.mid(linha.lastIndexOf(':') + 1).trimmed().toInt();
        }
        // The constructor cannot ASSERT. On failure, https stays empty and controle stays 0, and
        // the output read so far plus stderr are printed.
        EXPECT_FALSE(https.isEmpty()) << saida.toStdString() << m_processo.readAllStandardError().toStdString();
    }
    ~SimuladorWebhook()
    {
        comando(QStringLiteral("sair"));
        // Gives the simulator 5 s to exit after "sair", then kills it. The last wait lets the
        // killed process be reaped before m_processo is destroyed.
        if (!m_processo.waitForFinished(5000))
            m_processo.kill();
        m_processo.waitForFinished(5000);
    }

    // One command on the control port; its answer line.
    QString comando(const QString &linha)
    {
        // Each command uses its own connection to the control port on loopback.
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(controle));
        // An empty string stands for "no connection within 5 s". Callers that take mid(3) or toInt
        // then see nothing or 0.
        if (!s.waitForConnected(5000))
            return {};
        s.write(linha.toUtf8() + '\n');
        QByteArray resposta;
        // The answer is one line, so reading stops at the first newline, or after 10 s without
        // data.
        while (!resposta.contains('\n') && s.waitForReadyRead(10000))
            resposta += s.readAll();
        return QString::fromUtf8(resposta).trimmed();
    }
    // The requests received (TLS failures apart), oldest first.
    QList<QJsonObject> requisicoes()
    {
        // The first three characters of the answer precede the JSON array and are skipped. Only
        // entries carrying "metodo" count as requests; entries for TLS failures lack it.
        const QString r = comando(QStringLiteral("registro"));
        QList<QJsonObject> lista;
        for (const QJsonValue &v : QJsonDocument::fromJson(r.mid(3).toUtf8()).array())
            if (v.toObject().contains(QLatin1String("metodo")))
                lista << v.toObject();
        return lista;
    }
    // The TLS handshakes it refused or lost, with the reason.
    int falhasTls()
    {
        int n = 0;
        // Fetches its own copy of the log and counts only the entries that carry "tls_falha".
        for (const QJsonValue &v : QJsonDocument::fromJson(comando(QStringLiteral("registro")).mid(3).toUtf8()).array())
            n += v.toObject().contains(QLatin1String("tls_falha")) ? 1 : 0;
        return n;
    }
    // An empty or non-numeric answer gives 0.
    int contagem() { return comando(QStringLiteral("contagem")).mid(3).toInt(); }
    // https holds only host and port, so the scheme is added here.
    QString url() const { return QStringLiteral("https://") + https; }

    // Public so tests can read them; both are filled only by the constructor.
    QString https;
    int controle = 0;

private:
    QProcess m_processo;
};

} // namespace korva::test
