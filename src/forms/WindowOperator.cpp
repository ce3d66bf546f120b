/*
 * Shows the operator's dialogs as real Qt windows: message boxes, questions, text input, printer
 * choice, a reconnection wait window and modal display of any widget. The message, question and
 * input boxes each hold a FiltroLeitor for as long as they are open, so a scan made meanwhile goes
 * to the reads and does not press a button. Messages for the expedition screens go to one routine
 * stored in a function-local static, shared by every instance and empty until
 * registraJanelaMensagem fills it. A plain widget is made modal by running a local event loop that
 * a CloseWatcher ends.
 */
#include "WindowOperator.h"

#include "TeclasLeitor.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korva::forms {

namespace {

// Maps the four operator icons onto the message box icons; any other value gives NoIcon.
QMessageBox::Icon boxIcon(Operator::Icon icon)
{
    switch (icon) {
    case Operator::Icon::Information: return QMessageBox::Information;
    case Operator::Icon::Warning: return QMessageBox::Warning;
    case Operator::Icon::Critical: return QMessageBox::Critical;
    case Operator::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Ends a local event loop when the watched window is hidden or closed.
class CloseWatcher : public QObject {
public:
    // The loop is held by reference, so it must outlive the watcher; in execModal the loop is
    // declared first and so is destroyed last.
    CloseWatcher(QWidget *window, QEventLoop &loop) : m_loop(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returns false, so the window still handles its own Hide or Close.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

WindowOperator::JanelaMensagem &janelaMensagem()
{
    // Built on first use and shared by the whole process; an empty function means nothing is
    // registered.
    static WindowOperator::JanelaMensagem janela;
    return janela;
}

} // namespace

void WindowOperator::registraJanelaMensagem(JanelaMensagem janela)
{
    janelaMensagem() = std::move(janela);
}

int WindowOperator::mensagemExpedicao(const MensagemExpedicao &mensagem)
{
    // A registered routine answers every routine, option routines included. Without one, only
    // MostraMensagem shows anything (a warning box), and every routine answers 0.
    if (const JanelaMensagem &janela = janelaMensagem())
        return janela(mensagem);
    if (mensagem.rotina == RotinaMensagem::MostraMensagem)
        message(Icon::Warning, QStringLiteral("Mensagem"), mensagem.texto);
    return 0;
}

void WindowOperator::message(Icon icon, const QString &title, const QString &text)
{
    // Parented to the active window; when there is none, the box is a top-level window.
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    // A scan made while the box is open is kept for the read, never taken for its OK.
    const FiltroLeitor leitor(&box);
    box.exec();
}

QMessageBox::StandardButton WindowOperator::question(const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    // respondeu() runs before the box opens, as it does in execModal and InputBox; message() does
    // not call it.
    respondeu();
    QMessageBox box(QMessageBox::Question, title, text, buttons, QApplication::activeWindow());
    // NoButton leaves the choice of default button to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const FiltroLeitor leitor(&box);
    // exec() returns the clicked standard button as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool WindowOperator::aguardaReconexao(const QString &texto, const std::function<bool()> &tenta, int tentativas,
                                      int intervaloMs)
{
    QDialog janela(QApplication::activeWindow());
    janela.setObjectName(QStringLiteral("F_Reconexao"));
    janela.setWindowTitle(QStringLiteral("Banco de dados"));
    // The layout, labels and button are children of janela and are deleted with it when this
    // function returns.
    auto *layout = new QVBoxLayout(&janela);
    auto *mensagem = new QLabel(texto, &janela);
    mensagem->setWordWrap(true);
    auto *situacao = new QLabel(&janela);
    auto *cancelar = new QPushButton(QStringLiteral("&Cancelar"), &janela);
    layout->addWidget(mensagem);
    layout->addWidget(situacao);
    layout->addWidget(cancelar, 0, Qt::AlignRight);
    QObject::connect(cancelar, &QPushButton::clicked, &janela, &QDialog::reject);
    // Counts only the timer's tries. With tentativas 3, tenta runs once at once and then up to
    // three more times; the third failing tick rejects.
    int feitas = 0;
    QTimer timer;
    timer.setInterval(intervaloMs);
    // Runs every intervaloMs while exec() is running; accept() or reject() ends exec().
    QObject::connect(&timer, &QTimer::timeout, &janela, [&] {
        ++feitas;
        situacao->setText(QStringLiteral("Tentativa %1 de %2…").arg(feitas).arg(tentativas));
        if (tenta())
            janela.accept();
        else if (feitas >= tentativas)
            janela.reject();
    });
    // The first try at once: a server that is already back closes the window before it shows.
    if (tenta())
        return true;
    // Started only after the immediate try has failed.
    timer.start();
    // Cancelar, closing the window or running out of tries all give false.
    return janela.exec() == QDialog::Accepted;
}

int WindowOperator::execModal(QWidget *window)
{
    respondeu();
    // A QDialog runs its own exec(), and its result code is returned.
    if (auto *dialog = qobject_cast<QDialog *>(window))
        return dialog->exec();

    // A plain widget: modal over the whole application until it is closed. The window may
    // delete itself on close, hence the guarded pointer.
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    CloseWatcher watcher(window, loop);
    // Deleting the window also ends the loop, in addition to the Hide and Close that the watcher
    // sees.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // If showing the window already closed or deleted it, the loop is not entered, because nothing
    // would be left to end it.
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    // A plain widget always answers 0.
    return 0;
}

bool WindowOperator::choosePrinter(QPrinter &printer, QWidget *parent)
{
    // Without a parent, the dialog centres over the active window.
    QPrintDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

QString WindowOperator::InputBox(const QString &titulo, const QString &rotulo, const QString &padrao)
{
    respondeu();
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(titulo);
    box.setLabelText(rotulo);
    box.setTextValue(padrao);
    const FiltroLeitor leitor(&box);
    // On cancel this returns padrao, so the caller cannot tell a cancel apart from accepting the
    // default unchanged.
    return box.exec() == QDialog::Accepted ? box.textValue() : padrao;
}

} // namespace korva::forms
