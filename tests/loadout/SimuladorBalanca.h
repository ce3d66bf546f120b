#pragma once

// The scale simulator (tools/sim/sim-balanca) in a process of its own for the tests that weigh
// through real ports: a pseudo-terminal linked at a path and a loopback TCP port, driven by its
// control socket.
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace korva::test {

inline constexpr int espera = 10000;   // ms a condition may take on a loaded machine (never a timing check)

// The scale simulator in a process of its own, with its endpoints and its control socket.
class Simulador {
public:
    explicit Simulador(const QString &pasta, const QStringList &extra = {})
    {
        m_controle = pasta + QStringLiteral("/controle.sock");
        m_link = pasta + QStringLiteral("/com3");
        m_processo.setProgram(QStringLiteral(SIM_BALANCA));
        m_processo.setArguments(QStringList{QStringLiteral("--pty-link"), m_link, QStringLiteral("--tcp"),
                                            QStringLiteral("127.0.0.1:0"), QStringLiteral("--controle"), m_controle,
                                            QStringLiteral("--intervalo"), QStringLiteral("20")}
                                + extra);
        m_processo.start();
        while (m_processo.waitForReadyRead(espera) || m_processo.canReadLine()) {
            while (m_processo.canReadLine()) {
                const QString linha = QString::fromUtf8(m_processo.readLine()).trimmed();
                if (linha.startsWith(QLatin1String("tcp ")))
                    m_portaTcp = linha.section(u':', -1).toInt();
                if (linha == QLatin1String("pronto"))
                    return;
            }
        }
        throw std::runtime_error("scale simulator did not start");
    }
    ~Simulador()
    {
        comando(QStringLiteral("sair"));
        if (!m_processo.waitForFinished(3000))
            m_processo.kill();
        m_processo.waitForFinished(3000);
    }
    QString link() const { return m_link; }
    int portaTcp() const { return m_portaTcp; }
    // One command; the simulator's answer ("ok ...").
    QString comando(const QString &texto)
    {
        QLocalSocket s;
        s.connectToServer(m_controle);
        if (!s.waitForConnected(espera))
            return {};
        s.write((texto + u'\n').toUtf8());
        s.flush();
        while (!s.canReadLine() && s.waitForReadyRead(espera)) {
        }
        return QString::fromUtf8(s.readLine()).trimmed();
    }

private:
    QProcess m_processo;
    QString m_controle, m_link;
    int m_portaTcp = 0;
};

} // namespace korva::test
