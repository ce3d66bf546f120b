/*
 * A scripted forms::Operator for tests: each dialog request is recorded as a Call in calls, then
 * answered from a queue that the test filled beforehand. The constructor saves the operator that
 * was current and installs this one, and the destructor reinstalls the saved one, so two of these
 * must end in the reverse order of their creation. Each override records first and then pops the
 * front of its own queue. When that queue is empty it returns a default, and questions, input
 * boxes and option panels also add a GoogleTest failure.
 */
#include "ScriptedOperator.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace korva::test {

ScriptedOperator::ScriptedOperator() : m_previous(&forms::Operator::current())
{
    forms::Operator::install(this);
}

ScriptedOperator::~ScriptedOperator()
{
    forms::Operator::install(m_previous);
}

// Keeps calls in the order they were made; e.g. after a message, a question and another message,
// callsOf(Kind::Message) holds two entries.
std::vector<ScriptedOperator::Call> ScriptedOperator::callsOf(Kind kind) const
{
    std::vector<Call> result;
    for (const Call &call : calls) {
        if (call.kind == kind)
            result.push_back(call);
    }
    return result;
}

void ScriptedOperator::message(Icon icon, const QString &title, const QString &text)
{
    calls.push_back({Kind::Message, icon, title, text, {}, {}});
}

// The offered buttons and the default button are ignored: the result is whatever button the test
// queued, even one that was not offered.
QMessageBox::StandardButton ScriptedOperator::question(const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons, QMessageBox::StandardButton)
{
    respondeu();
    calls.push_back({Kind::Question, Icon::Question, title, text, {}, {}});
    // An unscripted question fails the test but still returns NoButton rather than throwing, so
    // the test runs on.
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << title.toStdString() << " / " << text.toStdString();
        return QMessageBox::NoButton;
    }
    const QMessageBox::StandardButton button = answers.front();
    answers.pop_front();
    return button;
}

int ScriptedOperator::execModal(QWidget *window)
{
    respondeu();
    calls.push_back({Kind::Modal, Icon::Information, {}, {}, window->objectName(), window->windowTitle()});
    // Without a queued action the window is never shown and 0 is returned, the value of
    // QDialog::Rejected.
    if (modalActions.empty())
        return 0;
    ModalAction action = std::move(modalActions.front());
    modalActions.pop_front();

    // The window takes the keyboard while it shows and gives it back when it closes, as the
    // window manager does (the offscreen platform activates only the first window by itself).
    QPointer<QWidget> shown(window);
    // QPointer notices if the previously active window is destroyed during the action, so it is
    // then not reactivated.
    QPointer<QWidget> previous(QApplication::activeWindow());
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Compared with window->window(), the top-level, because QApplication::activeWindow only ever
    // reports top-level windows.
    if (!QTest::qWaitForWindowActive(window) || QApplication::activeWindow() != window->window())
        ADD_FAILURE() << "window " << window->objectName().toStdString() << " did not become active";
    const int result = action(window);
    // The action may destroy the window, so it is hidden only if it still exists.
    if (shown)
        shown->hide();
    if (previous && previous->isVisible() && previous != window)
        QApplication::setActiveWindow(previous);
    return result;
}

// Recorded even without a queued action; returning false counts as the operator cancelling the
// dialog.
bool ScriptedOperator::choosePrinter(QPrinter &printer, QWidget *)
{
    calls.push_back({Kind::PrintDialog, Icon::Information, {}, {}, {}, {}});
    if (printActions.empty())
        return false;
    PrintAction action = std::move(printActions.front());
    printActions.pop_front();
    return action(printer);
}

int ScriptedOperator::mensagemExpedicao(const forms::MensagemExpedicao &m)
{
    // The title holds the routine's name from forms::nomeRotina, and the layout fields are copied
    // so tests can check the formatting too.
    Call call{Kind::MensagemExpedicao, Icon::Warning, forms::nomeRotina(m.rotina), m.texto, {}, {}};
    call.size = m.tamanho;
    call.longLayout = m.layoutLongo;
    call.details = m.detalhes;
    call.nature = m.natureza;
    calls.push_back(call);
    // A queued MensagemAction takes precedence over both the no-answer routines and optionAnswers.
    if (!mensagemActions.empty()) {
        MensagemAction action = std::move(mensagemActions.front());
        mensagemActions.pop_front();
        return action(m);
    }
    // These two routines return 0 without using up an option answer.
    if (m.rotina == forms::RotinaMensagem::MostraMensagem || m.rotina == forms::RotinaMensagem::AvisoProdutoDiferente)
        return 0;
    if (optionAnswers.empty()) {
        ADD_FAILURE() << "unexpected option panel: " << call.title.toStdString();
        return 0;
    }
    const int result = optionAnswers.front();
    optionAnswers.pop_front();
    return result;
}

bool ScriptedOperator::aguardaReconexao(const QString &texto, const std::function<bool()> &tenta, int tentativas,
                                        int intervaloMs)
{
    // A first try that succeeds returns before anything is recorded, so Reconexao calls appear
    // only when that first try failed.
    if (tenta())
        return true;   // the real window does not even show
    calls.push_back({Kind::Reconexao, Icon::Warning, {}, texto, {}, {}});
    if (!reconexaoActions.empty()) {
        ReconexaoAction action = std::move(reconexaoActions.front());
        reconexaoActions.pop_front();
        // A false from the action ends the wait as a cancel, and the base class makes no tries.
        if (!action())
            return false;
    }
    // Otherwise the base class makes the tries with the given count and interval.
    return Operator::aguardaReconexao(texto, tenta, tentativas, intervaloMs);
}

QString ScriptedOperator::InputBox(const QString &titulo, const QString &rotulo, const QString &padrao)
{
    respondeu();
    calls.push_back({Kind::Input, Icon::Question, titulo, rotulo, {}, {}});
    // An unscripted input box fails the test and returns padrao unchanged.
    if (inputs.empty()) {
        ADD_FAILURE() << "unexpected input box: " << titulo.toStdString();
        return padrao;
    }
    const std::optional<QString> text = std::move(inputs.front());
    inputs.pop_front();
    // A queued std::nullopt also yields padrao, so the return value alone does not tell a cancel
    // from accepting the default.
    return text ? *text : padrao;
}

void ScriptedOperator::onPesquisa(PesquisaAction action)
{
    // The result is the dialog's own result only if the action closed it. A window left visible,
    // or one that is not a QDialog, gives Rejected.
    onModal([action = std::move(action)](QWidget *janela) {
        PesquisaDriver driver(janela);
        action(driver);
        auto *dialogo = qobject_cast<QDialog *>(janela);
        return dialogo && !dialogo->isVisible() ? dialogo->result() : int(QDialog::Rejected);
    });
}

} // namespace korva::test
