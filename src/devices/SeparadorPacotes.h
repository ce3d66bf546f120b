#pragma once

#include <QByteArray>
#include <QList>

namespace korva::devices {

// The packet splitter of a serial device: cuts its byte stream into packets that begin with
// the start string and end with the stop string, both kept in the packet. Bytes before a start
// string are dropped. Without a stop string each start string begins a new packet (the one
// before ends there); without either, every chunk received is a packet. Pure code.
class SeparadorPacotes {
public:
    void setInicio(const QByteArray &inicio) { m_inicio = inicio; m_buffer.clear(); }
    void setFim(const QByteArray &fim) { m_fim = fim; m_buffer.clear(); }
    QByteArray inicio() const { return m_inicio; }
    QByteArray fim() const { return m_fim; }

    // The complete packets that these bytes finish, in order.
    QList<QByteArray> alimenta(const QByteArray &bytes);
    void limpa() { m_buffer.clear(); }

    // A packet never grows past this: a stream without stop strings is cut here.
    static constexpr qsizetype tamanhoMaximo = 1024;

private:
    QByteArray m_inicio, m_fim, m_buffer;
};

} // namespace korva::devices
