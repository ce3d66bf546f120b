/*
 * Builds the same resizable window as TF_Single_Form, differing in the Enter-navigation mode
 * handed to the base form and in the Portuguese exit captions.
 */
#include "TF_Single_Form5.h"

namespace korva::forms {

TF_Single_Form5::TF_Single_Form5(QWidget *parent) : TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setKeyPreview(true);
    setEnterNavigation(EnterNavigation::MemosTakeEnter);
    createExitButton(QStringLiteral("Fechar a tela"));
    createExitMenu(QStringLiteral("&Sair"));
}

} // namespace korva::forms
