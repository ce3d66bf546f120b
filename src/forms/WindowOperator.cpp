#include "WindowOperator.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace korva::forms {

namespace {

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
    CloseWatcher(QWidget *window, QEventLoop &loop) : m_loop(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

WindowOperator::JanelaMensagem &janelaMensagem()
{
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
    if (const JanelaMensagem &janela = janelaMensagem())
        return janela(mensagem);
    if (mensagem.rotina == RotinaMensagem::MostraMensagem)
        message(Icon::Warning, QStringLiteral("Mensagem"), mensagem.texto);
    return 0;
}

void WindowOperator::message(Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

QMessageBox::StandardButton WindowOperator::question(const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, title, text, buttons, QApplication::activeWindow());
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int WindowOperator::execModal(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        return dialog->exec();

    // A plain widget: modal over the whole application until it is closed. The window may
    // delete itself on close, hence the guarded pointer.
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    CloseWatcher watcher(window, loop);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
    return 0;
}

bool WindowOperator::choosePrinter(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace korva::forms
