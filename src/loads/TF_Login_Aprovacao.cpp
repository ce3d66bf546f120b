/*
 * Enter or Return without Ctrl, Alt or Meta clicks the OK button and is consumed; every other key,
 * and Enter with those modifiers, goes to the sign-in dialog's own key handling.
 */
#include "TF_Login_Aprovacao.h"

#include "host/U_KORVA.h"

#include <QKeyEvent>
#include <QToolButton>

namespace korva::loads {

TF_Login_Aprovacao::TF_Login_Aprovacao(QWidget *parent) : LoginSessaoDialog(parent)
{
    setObjectName(QStringLiteral("F_Login_Aprovacao"));
}

bool TF_Login_Aprovacao::FormKeyPress(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift alone does not block the sign-in, since only Ctrl, Alt and Meta are tested.
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        B_OK->click();
        return true;
    }
    return LoginSessaoDialog::FormKeyPress(event);
}

} // namespace korva::loads
