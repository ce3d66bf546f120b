#pragma once

#include "LeituraTeclado.h"

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace korva::forms {

// Sorts the keys that reach a window into what a keyboard-emulating reader types and what the
// operator presses, by the time stamps of the key events: printable characters are kept (they
// answer nothing), Enter or Tab ending characters typed at reader speed is a scan. Shift and the
// other modifiers pass without breaking a scan (the reader types capitals with Shift).
class TeclasLeitor {
public:
    using AoLer = std::function<void(const QString &codigo)>;

    explicit TeclasLeitor(qint64 intervaloMaximo = IntervaloLeitorAtual()) : m_classificador(intervaloMaximo) {}

    // True when the key was the reader's: keep it from the window's controls.
    bool trata(const QKeyEvent *evento, const AoLer &aoLer);

    ClassificadorLeitura &classificador() { return m_classificador; }

private:
    ClassificadorLeitura m_classificador;
};

// While it lives, keeps the reader's keys from the controls of `janela` (a standard message box,
// a dialog): each scan goes to the queue of reads (FilaLeituras) and the system beep sounds.
class FiltroLeitor : public QObject {
public:
    explicit FiltroLeitor(QWidget *janela);
    ~FiltroLeitor() override;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    QWidget *m_janela;
    TeclasLeitor m_teclas;
};

} // namespace korva::forms
