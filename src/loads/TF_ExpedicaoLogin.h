#pragma once

#include "LoginDialog.h"

namespace korva::loads {

// Sign-in asked before a load is opened for loading, when the plant requires it. Esc cancels;
// leaving a filled password box (Enter or Tab) signs in. A wrong password is reported and the
// dialog closes without a sign-in.
//
//     TF_ExpedicaoLogin dlg;
//     forms::Operator::current().execModal(&dlg);
//     if (!dlg.Conectou) ...   // no sign-in
class TF_ExpedicaoLogin : public LoginSessaoDialog {
    Q_OBJECT
public:
    explicit TF_ExpedicaoLogin(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace korva::loads
