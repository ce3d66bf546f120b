#pragma once

#include <QTcpSocket>

namespace korva::devices {

// The client socket of a network scale. It remembers the address and port it was last asked
// to reach, so messages can name them and a switch of scales can tell whether the open
// connection already goes to the right place.
class SocketBalanca : public QTcpSocket {
    Q_OBJECT
public:
    explicit SocketBalanca(QObject *parent = nullptr);

    QString host() const { return m_host; }
    int porta() const { return m_porta; }
    // Connecting or connected. A connection under way counts: it completes in the background.
    bool ativo() const { return state() != QAbstractSocket::UnconnectedState; }
    // The scale to reach (kept also when it is refused, so messages name it).
    void setDestino(const QString &host, int porta);
    // Starts connecting to the destination; its port must already be checked (1 to 65535).
    void conectar();

private:
    QString m_host;
    int m_porta = 0;
};

} // namespace korva::devices
