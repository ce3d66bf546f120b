#pragma once

#include "Operator.h"

#include <functional>

namespace korva::forms {

// The operator seen through real windows: standard message boxes and modal event loops.
class WindowOperator : public Operator {
public:
    void message(Icon icon, const QString &title, const QString &text) override;
    QMessageBox::StandardButton question(const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    int execModal(QWidget *window) override;
    bool choosePrinter(QPrinter &printer, QWidget *parent) override;
    // A small window with the text, the try count and "Cancelar"; tries run from its timer.
    bool aguardaReconexao(const QString &texto, const std::function<bool()> &tenta, int tentativas, int intervaloMs) override;

    // The message window of the loading screens lives in a module above this one; it hands its
    // routine over here (the loads module does so when a loading screen opens). Until then a
    // message shows in a standard box and an option routine answers 0.
    using JanelaMensagem = std::function<int(const MensagemExpedicao &)>;
    static void registraJanelaMensagem(JanelaMensagem janela);

protected:
    int mensagemExpedicao(const MensagemExpedicao &mensagem) override;

public:
    QString InputBox(const QString &titulo, const QString &rotulo, const QString &padrao = {}) override;
};

} // namespace korva::forms
