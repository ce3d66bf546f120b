#pragma once

#include "LoginDialog.h"

namespace korva::loads {

// Approval of a billing closure or its reversal. Enter signs in, Esc cancels. A wrong password
// is reported once and the dialog closes without a sign-in. The approving user is the text of
// `Usuario` after the dialog closes.
//
//     TF_Login_Aprovacao dlg;
//     forms::Operator::current().execModal(&dlg);
//     if (dlg.Conectou) ... dlg.Usuario->text() ...
class TF_Login_Aprovacao : public LoginSessaoDialog {
    Q_OBJECT
public:
    explicit TF_Login_Aprovacao(QWidget *parent = nullptr);

protected:
    bool FormKeyPress(QKeyEvent *event) override;
};

} // namespace korva::loads
