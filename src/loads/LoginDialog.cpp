/*
 * Base of the password dialogs: it builds the caption, the upper-case user box and the masked
 * password box, and checks a user and password against the database. Conecta copies the password,
 * empties the box, passes the copy to databaseLoginSucceeds on the host library's connection, then
 * overwrites the copy whatever the outcome. showEvent resets Conectou and refills the user box on
 * each showing. closeEvent raises m_closing before clearing the password, so focus handlers in
 * subclasses can ignore the close. LoginSessaoDialog's OK runs the check, records or clears the
 * session's user and closes.
 */
#include "LoginDialog.h"

#include "DatabaseLogin.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "host/DataModule.h"
#include "host/U_KORVA.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::loads {

namespace {

// Overwrites the characters before letting the string go, so no copy of a password outlives its
// check in this string's buffer.
void wipe(QString &text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

} // namespace

LoginDialog::LoginDialog(QWidget *parent) : forms::TFilter(parent)
{
    setWindowTitle(QStringLiteral("Login"));

    Label1 = new QLabel(QStringLiteral("Digite o nome do usuário e a senha"), clientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    Usuario = new QLineEdit(clientArea());
    Usuario->setObjectName(QStringLiteral("Usuario"));
    Senha = new QLineEdit(clientArea());
    Senha->setObjectName(QStringLiteral("Senha"));
    Senha->setEchoMode(QLineEdit::Password);
    Senha->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));   // '*'

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(Label1);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Usuário"), Usuario);
    fields->addRow(QStringLiteral("Senha"), Senha);
    layout->addLayout(fields);
    setFixedSize(300, 150);

    // The user box only ever holds upper case, whether typed or pasted.
    connect(Usuario, &QLineEdit::textEdited, this, forms::guard([this](const QString &) { normalizaUsuario(); }));
    connect(Usuario, &QLineEdit::editingFinished, this, forms::guard([this] { normalizaUsuario(); }));
}

void LoginDialog::normalizaUsuario()
{
    const QString upper = Usuario->text().toUpper();
    // Skips setText when nothing changes, so the cursor is not disturbed.
    if (upper == Usuario->text())
        return;
    // setText moves the cursor to the end, so its place is restored afterwards.
    const int cursor = Usuario->cursorPosition();
    Usuario->setText(upper);
    Usuario->setCursorPosition(cursor);
}

bool LoginDialog::Conecta()
{
    // Upper-cased here too, because OK can be pressed before editingFinished has fired.
    normalizaUsuario();
    QString senha = Senha->text();
    // Emptied before the check, so the box is empty whether the check succeeds, refuses or throws.
    Senha->clear();
    bool ok = false;
    try {
        // The check goes to the server and database the library works on, opening the
        // library's connection first when needed.
        ok = databaseLoginSucceeds(host::Database1().handle(), Usuario->text(), senha);
    } catch (...) {
        wipe(senha);
        // The exception still reaches the caller. Conectou keeps its previous value and no message
        // is shown.
        throw;
    }
    wipe(senha);
    Conectou = ok;
    if (!ok) {
        forms::Operator::current().message(forms::Operator::Icon::Critical, QStringLiteral("Erro"),
                                           QStringLiteral("Senha e usuário não combinam !"));
        Senha->setFocus(Qt::OtherFocusReason);
    }
    return ok;
}

void LoginDialog::B_CancelaClick()
{
    Conectou = false;
    close();
}

bool LoginDialog::FormKeyPress(QKeyEvent *event)
{
    // Only a plain Esc cancels. Esc with any modifier goes on to TFilter.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        B_Cancela->click();
        return true;
    }
    return forms::TFilter::FormKeyPress(event);
}

void LoginDialog::showEvent(QShowEvent *event)
{
    forms::TFilter::showEvent(event);
    // Cleared on each showing, so a dialog reopened after a close reacts to focus changes again.
    m_closing = false;
    forms::guarded([this] {
        Conectou = false;
        Usuario->setText(host::UsuarioBanco());
        Senha->setFocus(Qt::OtherFocusReason);
    });
}

void LoginDialog::closeEvent(QCloseEvent *event)
{
    // Set before Senha is cleared and the window closes, so any focus-out that follows already
    // sees isClosing().
    m_closing = true;
    Senha->clear();
    forms::TFilter::closeEvent(event);
}

void LoginSessaoDialog::B_OKClick()
{
    if (Conecta()) {
        Current_User = host::UsuarioBanco();
        Codigo_User = host::CodigoUsuarioBanco();
    } else {
        // Codigo_User is not reset on a refusal and keeps the last successful sign-in's value.
        Current_User.clear();
    }
    close();
}

} // namespace korva::loads
