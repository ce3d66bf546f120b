/*
 * Builds a resizable top-level window with title, system menu, minimize and close buttons, key
 * preview, and the base form's exit button and exit menu, captioned in Spanish.
 */
#include "TF_Single_Form.h"

namespace korva::forms {

TF_Single_Form::TF_Single_Form(QWidget *parent) : TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("F_Single_Form"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setKeyPreview(true);
    // Enter handling mode passed to the base form; TF_Single_Form5 differs from this screen
    // chiefly in this one value.
    setEnterNavigation(EnterNavigation::MemosMoveOn);
    createExitButton(QStringLiteral("Cerra la pantalla"));
    createExitMenu(QStringLiteral("&Salir"));
}

} // namespace korva::forms
