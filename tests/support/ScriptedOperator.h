#pragma once

#include "PesquisaDriver.h"
#include "forms/Operator.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace korva::test {

// The operator of the tests: records every message, question and window shown, answers from
// queues, and never blocks. Installed as the current operator while it lives.
class ScriptedOperator : public forms::Operator {
public:
    enum class Kind { Message, Question, Modal, PrintDialog, MensagemExpedicao, Reconexao, Input };

    struct Call {
        Kind kind;
        Icon icon = Icon::Information;
        QString title;       // for MensagemExpedicao, the routine ("OpcaoLimiteMaximo")
        QString text;        // for MensagemExpedicao, the message or the option panel's heading
        QString objectName;  // the window's, for Modal
        QString windowTitle; // the window's, for Modal
        int size = 0;        // MensagemExpedicao: the text's point size
        bool longLayout = false;
        bool details = false;
        forms::NaturezaMensagem nature = forms::NaturezaMensagem::Indefinida;
    };

    // Runs on a window given to execModal while it is shown (and active); returns its result.
    using ModalAction = std::function<int(QWidget *window)>;
    // Runs on the printer the print dialog would set up; returns whether the operator confirmed.
    using PrintAction = std::function<bool(QPrinter &printer)>;
    // Runs when the reconnection window opens (the test may bring the server back); false is
    // the operator pressing "Cancelar".
    using ReconexaoAction = std::function<bool()>;
    // Runs in place of the scripted answer of the message window (after the call is recorded),
    // e.g. to show the real window and type into it; returns the routine's result.
    using MensagemAction = std::function<int(const forms::MensagemExpedicao &mensagem)>;

    ScriptedOperator();
    ~ScriptedOperator() override;
    ScriptedOperator(const ScriptedOperator &) = delete;
    ScriptedOperator &operator=(const ScriptedOperator &) = delete;

    void answer(QMessageBox::StandardButton button) { answers.push_back(button); }
    void onModal(ModalAction action) { modalActions.push_back(std::move(action)); }
    void onPrintDialog(PrintAction action) { printActions.push_back(std::move(action)); }
    // The result of the next option routine of the message window (false/true as 0/1).
    void answerOption(int result) { optionAnswers.push_back(result); }
    void onReconexao(ReconexaoAction action) { reconexaoActions.push_back(std::move(action)); }
    void onMensagem(MensagemAction action) { mensagemActions.push_back(std::move(action)); }

    // The calls of one kind, in order.
    std::vector<Call> callsOf(Kind kind) const;

    void message(Icon icon, const QString &title, const QString &text) override;
    QMessageBox::StandardButton question(const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    // With a queued action the window is shown (not run modally) while the action works on it,
    // then hidden. Without one the call is only recorded and 0 returned.
    int execModal(QWidget *window) override;
    // Without a queued action: recorded, and the dialog counts as cancelled.
    bool choosePrinter(QPrinter &printer, QWidget *parent) override;
    // Recorded (text), the queued action run, then the tries as the real window makes them.
    bool aguardaReconexao(const QString &texto, const std::function<bool()> &tenta, int tentativas, int intervaloMs) override;

    std::vector<Call> calls;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<ModalAction> modalActions;
    std::deque<PrintAction> printActions;
    std::deque<int> optionAnswers;
    std::deque<ReconexaoAction> reconexaoActions;
    std::deque<MensagemAction> mensagemActions;

    // Lookup dialogs: the next window shown runs `action` with a driver that works it as the
    // operator would (PesquisaDriver); what the window was closed with is its result, a window
    // left open counts as cancelled.
    using PesquisaAction = std::function<void(PesquisaDriver &)>;
    void onPesquisa(PesquisaAction action);

protected:
    // Recorded; an option routine answers from optionAnswers (a failure when it is empty),
    // MostraMensagem and AvisoProdutoDiferente take no answer.
    int mensagemExpedicao(const forms::MensagemExpedicao &mensagem) override;

public:
    // The next text typed into an input box (title and prompt recorded as title and text);
    // std::nullopt is the operator cancelling it.
    void answerInput(std::optional<QString> text) { inputs.push_back(std::move(text)); }
    QString InputBox(const QString &titulo, const QString &rotulo, const QString &padrao = {}) override;
    std::deque<std::optional<QString>> inputs;

private:
    forms::Operator *m_previous;
};

} // namespace korva::test
