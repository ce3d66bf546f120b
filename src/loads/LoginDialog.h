#pragma once

#include "forms/TFilter.h"

class QLabel;
class QLineEdit;

namespace korva::loads {

// What the three password dialogs share: the caption "Login", the user box `Usuario` (upper
// case, filled with the session's database user when shown), the password box `Senha` (shown as
// "*"), and the check itself (Conecta). Each dialog adds its own keys and what it does after
// the check. Esc clicks "&Cancela" in all three.
class LoginDialog : public forms::TFilter {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Usuario = nullptr;
    QLineEdit *Senha = nullptr;

    // Whether the last check proved the typed password; false until then.
    bool Conectou = false;

protected:
    // Checks the typed user and password against the database's accounts. The password box is
    // emptied whatever the outcome. On a refusal the operator sees "Senha e usuário não
    // combinam !" and the focus goes back to the password box.
    bool Conecta();
    // Upper-cases the user box, as leaving it does.
    void normalizaUsuario();

    // "&Cancela" (and Esc, in every password dialog): closes without a sign-in.
    void B_CancelaClick() override;
    bool FormKeyPress(QKeyEvent *event) override;

    // Closing drops whatever is left in the password box.
    bool isClosing() const { return m_closing; }
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closing = false;
};

// A sign-in that also reports who the session is: the two dialogs that close after one try.
class LoginSessaoDialog : public LoginDialog {
    Q_OBJECT
public:
    using LoginDialog::LoginDialog;

    // After a sign-in: the session's database user and its number; cleared after a refusal.
    QString Current_User;
    int Codigo_User = 0;

protected:
    // Checks the password, fills the two above and closes, whatever the outcome.
    void B_OKClick() override;
};

} // namespace korva::loads
