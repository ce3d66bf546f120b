/*
 * Remembers a scale's address and port and connects the inherited TCP socket there on request.
 */
#include "SocketBalanca.h"

namespace korva::devices {

SocketBalanca::SocketBalanca(QObject *parent) : QTcpSocket(parent)
{
}

void SocketBalanca::setDestino(const QString &host, int porta)
{
    m_host = host;
    m_porta = porta;
}

void SocketBalanca::conectar()
{
    connectToHost(m_host, quint16(m_porta));
}

} // namespace korva::devices
