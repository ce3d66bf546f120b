#pragma once

#include "LoginDialog.h"

namespace korva::loads {

// A supervisor's password for a release (over-capacity load, item release or closing). Any user
// may sign in here, not only the session's: the rights are then read for the typed user. Enter
// in the user box moves to the password box, Enter in the password box checks it, Esc cancels.
// A wrong password is reported and the dialog stays open for another try.
//
//     TF_Verifica_Senha dlg;
//     dlg.encerra_item = true;           // closing an item rather than releasing it
//     forms::Operator::current().execModal(&dlg);
//     if (dlg.Conectou && dlg.Usuario_Liberado()) ... dlg.Usuario->text() ...
class TF_Verifica_Senha : public LoginDialog {
    Q_OBJECT
public:
    explicit TF_Verifica_Senha(QWidget *parent = nullptr);

    // Which right Usuario_Liberado asks for: closing an item (true) or releasing it (false).
    bool encerra_item = false;

    // Whether the employee row of the typed user holds the right: ENCERRAR_ITEM_EXPEDICAO
    // with encerra_item, else LIBERAR_EXPEDICAO. False when the user has no employee row.
    bool Usuario_Liberado();

protected:
    void B_OKClick() override;
    bool FormKeyPress(QKeyEvent *event) override;
};

} // namespace korva::loads
