/*
 * Splits a byte stream into packets by start and stop strings, carrying incomplete data in
 * m_buffer from one call of alimenta to the next.
 */
#include "SeparadorPacotes.h"

namespace korva::devices {

QList<QByteArray> SeparadorPacotes::alimenta(const QByteArray &bytes)
{
    QList<QByteArray> pacotes;
    // With neither string set each chunk passes through unchanged and the buffer is not used.
    if (m_inicio.isEmpty() && m_fim.isEmpty()) {
        if (!bytes.isEmpty())
            pacotes.append(bytes);
        return pacotes;
    }
    m_buffer += bytes;
    for (;;) {
        if (!m_inicio.isEmpty()) {
            const qsizetype i = m_buffer.indexOf(m_inicio);
            if (i < 0) {
                // Keep only what may still be the beginning of a start string.
                m_buffer = m_buffer.right(m_inicio.size() - 1);
                break;
            }
            m_buffer.remove(0, i);
        }
        qsizetype fimPacote = -1;
        if (!m_fim.isEmpty()) {
            // The search begins after the start string, so a stop string overlapping it is not
            // taken as the end.
            const qsizetype f = m_buffer.indexOf(m_fim, m_inicio.size());
            if (f >= 0)
                fimPacote = f + m_fim.size();
        } else {
            const qsizetype proximo = m_buffer.indexOf(m_inicio, m_inicio.size());
            if (proximo >= 0)
                fimPacote = proximo;
        }
        if (fimPacote < 0) {
            // The oldest bytes go first; the newest tamanhoMaximo are kept.
            if (m_buffer.size() > tamanhoMaximo)
                m_buffer.remove(0, m_buffer.size() - tamanhoMaximo);
            break;
        }
        pacotes.append(m_buffer.left(fimPacote));
        m_buffer.remove(0, fimPacote);
    }
    return pacotes;
}

} // namespace korva::devices
