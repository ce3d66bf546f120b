#pragma once

#include <QString>

#include <deque>
#include <optional>

namespace korva::forms {

// Tells the codes a keyboard-emulating reader types from the keys a person presses, by the time
// between keys: a reader types each printable character a few milliseconds after the last and
// ends with Enter (or Tab) as quickly; a person is far slower. Knows no widget: it is fed each
// key with the time stamp of its event (milliseconds, any origin).
class ClassificadorLeitura {
public:
    // The longest gap between two keys of one scan, in milliseconds.
    static constexpr qint64 kIntervaloPadrao = 40;
    // Fewer characters than this ending in Enter are never a scan (a key and Enter pressed at once).
    static constexpr int kMinimoCaracteres = 2;

    explicit ClassificadorLeitura(qint64 intervaloMaximo = kIntervaloPadrao);

    qint64 intervaloMaximo() const { return m_intervalo; }
    void defineIntervaloMaximo(qint64 ms) { m_intervalo = ms > 0 ? ms : kIntervaloPadrao; }

    // A printable character at `instante`: it starts a scan, or goes on with the one in progress
    // when it comes soon enough after the last key.
    void caractere(QChar c, qint64 instante);
    // Enter or Tab at `instante`: the code when the characters before it were a scan (the scan
    // is then over), nothing when it is a person's key.
    std::optional<QString> fim(qint64 instante);
    // Any other key ends a scan in progress: what was typed is no code.
    void outra();

    // Characters of a scan in progress (not yet ended by Enter).
    bool emAndamento() const { return !m_codigo.isEmpty(); }

private:
    qint64 m_intervalo;
    QString m_codigo;
    qint64 m_ultimo = 0;
};

// The codes read while no read could be made (a message window open, a read in progress), in the
// order they came. One for the process: the dock has one reader, whether it types as a keyboard
// or sends packets on a serial port.
class FilaLeituras {
public:
    static FilaLeituras &atual();

    void enfileira(const QString &codigo);
    std::optional<QString> proxima();
    int tamanho() const { return static_cast<int>(m_codigos.size()); }
    bool vazia() const { return m_codigos.empty(); }
    void limpa() { m_codigos.clear(); }

private:
    std::deque<QString> m_codigos;
};

// The longest gap between keys of one scan for this workstation: the setting
// KORVA_INTERVALO_LEITOR (milliseconds) when it holds a positive number, else the default.
qint64 IntervaloLeitorTeclado(const QString &configurado);
// The gap the windows use, set once the workstation's settings are known (the default until then).
void DefineIntervaloLeitor(qint64 ms);
qint64 IntervaloLeitorAtual();

} // namespace korva::forms
