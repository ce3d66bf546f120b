#include "TF_ExpedicaoLogin.h"

#include "forms/Guard.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QToolButton>

namespace korva::loads {

TF_ExpedicaoLogin::TF_ExpedicaoLogin(QWidget *parent) : LoginSessaoDialog(parent)
{
    setObjectName(QStringLiteral("F_ExpedicaoLogin"));
    Senha->installEventFilter(this);
}

bool TF_ExpedicaoLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Senha && event->type() == QEvent::FocusOut) {
        // The operator leaving the filled password box (Enter, Tab or a click elsewhere in the
        // dialog) signs in; the window merely losing the focus, or closing, does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool leftByOperator = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (leftByOperator && !isClosing() && isVisible() && !Senha->text().isEmpty())
            forms::guarded([this] { B_OK->click(); });
    }
    return LoginSessaoDialog::eventFilter(watched, event);
}

} // namespace korva::loads
