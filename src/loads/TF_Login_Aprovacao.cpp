#include "TF_Login_Aprovacao.h"

#include "host/U_KORVA.h"

#include <QKeyEvent>
#include <QToolButton>

namespace korva::loads {

TF_Login_Aprovacao::TF_Login_Aprovacao(QWidget *parent) : LoginDialog(parent)
{
    setObjectName(QStringLiteral("F_Login_Aprovacao"));
}

void TF_Login_Aprovacao::B_OKClick()
{
    if (Conecta()) {
        Current_User = host::UsuarioBanco();
        Codigo_User = host::CodigoUsuarioBanco();
    } else {
        Current_User.clear();
    }
    close();
}

bool TF_Login_Aprovacao::FormKeyPress(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        B_OK->click();
        return true;
    }
    return LoginDialog::FormKeyPress(event);
}

} // namespace korva::loads
