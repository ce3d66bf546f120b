/*
 * Checks a supervisor's sign-in and reads that user's release rights. OK closes the dialog only
 * once Conecta accepts the user and password. Enter moves from the user box to the password box
 * and then presses OK. Usuario_Liberado looks up the typed user's employee row and reads one of
 * its two right columns, chosen by encerra_item.
 */
#include "TF_Verifica_Senha.h"

#include "db/Query.h"
#include "host/DataModule.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace korva::loads {

TF_Verifica_Senha::TF_Verifica_Senha(QWidget *parent) : LoginDialog(parent)
{
    setObjectName(QStringLiteral("F_Verifica_Senha"));
}

void TF_Verifica_Senha::B_OKClick()
{
    // A refusal keeps the dialog open for another try (Conecta has told the operator).
    if (Conecta())
        close();
}

bool TF_Verifica_Senha::FormKeyPress(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only plain Enter is handled here. With Ctrl, Alt or Meta held, or with focus on any other
    // widget, the key goes to LoginDialog's own handling.
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QWidget *focus = QApplication::focusWidget();
        if (focus == Usuario) {
            Senha->setFocus(Qt::TabFocusReason);
            // Returning true reports the key as used, so LoginDialog::FormKeyPress never sees it.
            return true;
        }
        if (focus == Senha) {
            B_OK->click();
            return true;
        }
    }
    return LoginDialog::FormKeyPress(event);
}

bool TF_Verifica_Senha::Usuario_Liberado()
{
    // Employee rows name their database user in any letter case.
    db::Query q(host::Database1(), QStringLiteral(
        "SELECT /*PRG #4760*/ ENCERRAR_ITEM_EXPEDICAO, LIBERAR_EXPEDICAO\n"
        "  FROM KORVA_RH.FUNCIONARIO\n"
        " WHERE lower(USERNAME) = lower(:USUARIO)"));
    // Trimmed, so spaces typed around the name still match the employee row.
    q.bind(QStringLiteral("USUARIO"), Usuario->text().trimmed());
    q.open();
    if (q.isEmpty())
        return false;
    // A right counts only when its column holds exactly 1; any other number refuses.
    return q.number(encerra_item ? QStringLiteral("ENCERRAR_ITEM_EXPEDICAO") : QStringLiteral("LIBERAR_EXPEDICAO")) == 1;
}

} // namespace korva::loads
