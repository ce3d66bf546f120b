/*
 * Classifies keys by comparing each key's time stamp with the previous key's, keeping the scan in
 * progress in a buffer until Enter or Tab decides it. Also holds the single process-wide queue of
 * codes that wait to be read, and the workstation's gap in a file-level variable that starts at
 * the default.
 */
#include "LeituraTeclado.h"

namespace korva::forms {

ClassificadorLeitura::ClassificadorLeitura(qint64 intervaloMaximo)
{
    defineIntervaloMaximo(intervaloMaximo);
}

void ClassificadorLeitura::caractere(QChar c, qint64 instante)
{
    // A slow key (or one stamped before the last: another clock) starts over.
    const qint64 intervalo = instante - m_ultimo;
    // An empty buffer also takes this branch, so the first key always starts fresh; with a 40 ms
    // gap, keys stamped 100 and 150 give 50 > 40, so the second key starts a new code.
    if (m_codigo.isEmpty() || intervalo < 0 || intervalo > m_intervalo)
        m_codigo.clear();
    m_codigo.append(c);
    m_ultimo = instante;
}

std::optional<QString> ClassificadorLeitura::fim(qint64 instante)
{
    const qint64 intervalo = instante - m_ultimo;
    QString codigo;
    // The swap empties the buffer in every case, so a refused Enter also throws away what was
    // typed.
    codigo.swap(m_codigo);
    // Example: "A" then Enter gives size 1, below kMinimoCaracteres, so no code.
    if (codigo.size() < kMinimoCaracteres || intervalo < 0 || intervalo > m_intervalo)
        return std::nullopt;
    return codigo;
}

void ClassificadorLeitura::outra()
{
    m_codigo.clear();
}

FilaLeituras &FilaLeituras::atual()
{
    static FilaLeituras fila;
    return fila;
}

void FilaLeituras::enfileira(const QString &codigo)
{
    m_codigos.push_back(codigo);
}

std::optional<QString> FilaLeituras::proxima()
{
    if (m_codigos.empty())
        return std::nullopt;
    QString codigo = std::move(m_codigos.front());
    m_codigos.pop_front();
    return codigo;
}

qint64 IntervaloLeitorTeclado(const QString &configurado)
{
    bool ok = false;
    const qint64 ms = configurado.trimmed().toLongLong(&ok);
    // Empty, non-numeric, zero or negative text falls back to the default: " 25 " gives 25, "abc"
    // gives 40.
    return ok && ms > 0 ? ms : ClassificadorLeitura::kIntervaloPadrao;
}

namespace {
qint64 intervaloAtual = ClassificadorLeitura::kIntervaloPadrao;
} // namespace

void DefineIntervaloLeitor(qint64 ms)
{
    intervaloAtual = ms > 0 ? ms : ClassificadorLeitura::kIntervaloPadrao;
}

qint64 IntervaloLeitorAtual()
{
    return intervaloAtual;
}

} // namespace korva::forms
