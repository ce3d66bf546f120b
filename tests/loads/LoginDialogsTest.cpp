// The password dialogs against the test cluster, whose server itself checks every password.
#include "ScriptedOperator.h"
#include "TestDatabase.h"
#include "host/Seams.h"
#include "host/plugin/Library.h"
#include "loads/TF_ExpedicaoLogin.h"
#include "loads/TF_Login_Aprovacao.h"
#include "loads/TF_Verifica_Senha.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <functional>
#include <memory>

using namespace korva;
using korva::test::ScriptedOperator;
using korva::test::TestDatabase;

namespace {

const QString kRefused = QStringLiteral("Senha e usuário não combinam !");

// Plant users: the dock operator whose session the library works on, two supervisors with one
// right each (one employee row keeps its user name in upper case, as old rows do), and a user
// with no employee row.
struct Users {
    QString oper, encerra, libera, semCadastro;
};

const Users &users()
{
    static const Users u = [] {
        auto &tdb = TestDatabase::instance();
        Users out{tdb.ensureUser(QStringLiteral("login_t_oper")), tdb.ensureUser(QStringLiteral("login_t_encerra")),
                  tdb.ensureUser(QStringLiteral("login_t_libera")), tdb.ensureUser(QStringLiteral("login_t_sem_cadastro"))};
        tdb.admin(QStringLiteral(
            "INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ENCERRAR_ITEM_EXPEDICAO, LIBERAR_EXPEDICAO) "
            "VALUES (9101, 'Operador', 'login_t_oper', 0, 0), (9102, 'Supervisor A', 'LOGIN_T_ENCERRA', 1, 0), "
            "(9103, 'Supervisor B', 'login_t_libera', 0, 1)"));
        return out;
    }();
    return u;
}

// The library attached to a session of the dock operator, as the host leaves it after DBSync.
class LoginDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<test::PgHandle>(
            TestDatabase::instance().connect(QStringLiteral("login_t_oper"), users().oper));
        host::Library::instance().DBSync(session->get());
    }
    void TearDown() override
    {
        host::Library::instance().LibExit();
        host::Workstation::reset();
        session.reset();
    }

    static void type(QLineEdit *box, const QString &text)
    {
        box->setFocus(Qt::OtherFocusReason);
        box->clear();
        QTest::keyClicks(box, text);
    }
    static QWidget *focused() { return QApplication::focusWidget(); }

    // Sessions of this test database still open under the sign-in's name.
    static int openLoginSessions()
    {
        return TestDatabase::instance()
            .admin(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                  "WHERE datname = current_database() AND application_name = 'expedicao-login'"))
            .toInt();
    }

    std::vector<ScriptedOperator::Call> refusals() const
    {
        std::vector<ScriptedOperator::Call> out;
        for (const auto &call : op.callsOf(ScriptedOperator::Kind::Message)) {
            EXPECT_EQ(call.text, kRefused);
            EXPECT_EQ(call.icon, forms::Operator::Icon::Critical);
            out.push_back(call);
        }
        return out;
    }

    ScriptedOperator op;
    std::unique_ptr<test::PgHandle> session;
};

TEST_F(LoginDialogsTest, TheRightPasswordSignsInAsTheSessionUserAndLeavesNoSessionBehind)
{
    const int oid = TestDatabase::instance().admin(QStringLiteral("SELECT oid FROM pg_roles WHERE rolname = 'login_t_oper'")).toInt();
    loads::TF_ExpedicaoLogin dlg;
    op.onModal([&](QWidget *) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Login"));
        EXPECT_EQ(dlg.Usuario->text(), QStringLiteral("LOGIN_T_OPER"));
        EXPECT_EQ(focused(), dlg.Senha);
        EXPECT_EQ(dlg.Senha->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dlg.Senha, users().oper);
        QTest::keyClick(dlg.Senha, Qt::Key_Return);   // leaving the filled password box signs in
        EXPECT_FALSE(dlg.isVisible());
        return 0;
    });
    forms::Operator::current().execModal(&dlg);

    EXPECT_TRUE(dlg.Conectou);
    EXPECT_EQ(dlg.Current_User, QStringLiteral("LOGIN_T_OPER"));
    EXPECT_EQ(dlg.Codigo_User, oid);
    EXPECT_TRUE(dlg.Senha->text().isEmpty());
    EXPECT_TRUE(refusals().empty());
    // The proof's own session is closed again (the server drops it a moment after).
    QElapsedTimer waited;
    waited.start();
    while (openLoginSessions() > 0 && waited.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_EQ(openLoginSessions(), 0);
}

// A refused password: one message from the dialog; the sign-in dialogs close reporting no
// sign-in, the supervisor's check stays open with the focus back in the emptied password box.
TEST_F(LoginDialogsTest, AWrongPasswordIsRefusedByTheServer)
{
    struct Case {
        const char *name;
        std::function<std::unique_ptr<loads::LoginDialog>()> make;
        Qt::Key okKey;   // the key that checks, pressed in the password box
        bool staysOpen;
    };
    const Case cases[] = {
        {"TF_ExpedicaoLogin", [] { return std::make_unique<loads::TF_ExpedicaoLogin>(); }, Qt::Key_Tab, false},
        {"TF_Login_Aprovacao", [] { return std::make_unique<loads::TF_Login_Aprovacao>(); }, Qt::Key_Return, false},
        {"TF_Verifica_Senha", [] { return std::make_unique<loads::TF_Verifica_Senha>(); }, Qt::Key_Return, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        op.calls.clear();
        auto dlg = c.make();
        if (auto *login = qobject_cast<loads::TF_ExpedicaoLogin *>(dlg.get()))
            login->Current_User = QStringLiteral("ANTERIOR");
        if (auto *aprovacao = qobject_cast<loads::TF_Login_Aprovacao *>(dlg.get()))
            aprovacao->Current_User = QStringLiteral("ANTERIOR");
        op.onModal([&](QWidget *) {
            QTest::keyClicks(dlg->Senha, users().oper + QStringLiteral("X"));
            QTest::keyClick(dlg->Senha, c.okKey);
            EXPECT_EQ(dlg->isVisible(), c.staysOpen);
            if (c.staysOpen) {
                EXPECT_EQ(focused(), dlg->Senha);
                EXPECT_TRUE(dlg->Senha->text().isEmpty());
            }
            return 0;
        });
        forms::Operator::current().execModal(dlg.get());
        EXPECT_FALSE(dlg->Conectou);
        EXPECT_EQ(refusals().size(), 1u);
        if (auto *login = qobject_cast<loads::TF_ExpedicaoLogin *>(dlg.get())) {
            EXPECT_TRUE(login->Current_User.isEmpty());
        }
        if (auto *aprovacao = qobject_cast<loads::TF_Login_Aprovacao *>(dlg.get())) {
            EXPECT_TRUE(aprovacao->Current_User.isEmpty());
        }
    }
}

// An empty password proves nothing: the client library would fall back on a password file (the
// test cluster's superuser has one) and sign in as that user without the operator knowing any.
TEST_F(LoginDialogsTest, AnEmptyPasswordNeverFallsBackOnAPasswordFile)
{
    loads::TF_Login_Aprovacao dlg;
    op.onModal([&](QWidget *) {
        type(dlg.Usuario, QStringLiteral("postgres"));
        QTest::keyClick(dlg.Usuario, Qt::Key_Return);
        return 0;
    });
    forms::Operator::current().execModal(&dlg);
    EXPECT_FALSE(dlg.Conectou);
    EXPECT_EQ(refusals().size(), 1u);
}

// Another user's name and password pass the supervisor's check, after a first wrong try, and
// the rights are then those of the typed user.
TEST_F(LoginDialogsTest, VerificaSenhaReadsTheRightsOfTheTypedUser)
{
    struct Case {
        QString user, password;
        bool encerra, libera;   // Usuario_Liberado with encerra_item true, false
    };
    const Case cases[] = {
        {QStringLiteral("login_t_encerra"), users().encerra, true, false},
        {QStringLiteral("login_t_libera"), users().libera, false, true},
        {QStringLiteral("login_t_sem_cadastro"), users().semCadastro, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        op.calls.clear();
        loads::TF_Verifica_Senha dlg;
        op.onModal([&](QWidget *) {
            QTest::keyClicks(dlg.Senha, QStringLiteral("errada"));
            QTest::keyClick(dlg.Senha, Qt::Key_Return);
            EXPECT_TRUE(dlg.isVisible());
            type(dlg.Usuario, c.user);
            EXPECT_EQ(dlg.Usuario->text(), c.user.toUpper());
            QTest::keyClick(dlg.Usuario, Qt::Key_Return);
            EXPECT_EQ(focused(), dlg.Senha);
            QTest::keyClicks(dlg.Senha, c.password);
            QTest::keyClick(dlg.Senha, Qt::Key_Return);
            EXPECT_FALSE(dlg.isVisible());
            return 0;
        });
        forms::Operator::current().execModal(&dlg);
        EXPECT_TRUE(dlg.Conectou);
        EXPECT_EQ(refusals().size(), 1u);   // the first try only
        EXPECT_EQ(dlg.Usuario->text(), c.user.toUpper());
        dlg.encerra_item = true;
        EXPECT_EQ(dlg.Usuario_Liberado(), c.encerra);
        dlg.encerra_item = false;
        EXPECT_EQ(dlg.Usuario_Liberado(), c.libera);
    }
}

TEST_F(LoginDialogsTest, KeysOfTheSignInDialog)
{
    // Enter in the user box only moves on; Tab out of an empty password box does nothing.
    loads::TF_ExpedicaoLogin dlg;
    op.onModal([&](QWidget *) {
        dlg.Usuario->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(dlg.Usuario, Qt::Key_Return);
        EXPECT_EQ(focused(), dlg.Senha);
        QTest::keyClick(dlg.Senha, Qt::Key_Tab);
        EXPECT_TRUE(dlg.isVisible());
        QTest::keyClicks(dlg.Senha, users().oper);
        QTest::keyClick(dlg.Senha, Qt::Key_Escape);   // Esc cancels, even with a password typed
        EXPECT_FALSE(dlg.isVisible());
        return 0;
    });
    forms::Operator::current().execModal(&dlg);
    EXPECT_FALSE(dlg.Conectou);
    EXPECT_TRUE(dlg.Senha->text().isEmpty());
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Message).empty());
}

TEST_F(LoginDialogsTest, KeysOfTheApprovalDialog)
{
    // Enter anywhere checks: here from the user box, the approver typed in lower case.
    loads::TF_Login_Aprovacao ok;
    op.onModal([&](QWidget *) {
        QTest::keyClicks(ok.Senha, users().libera);
        type(ok.Usuario, QStringLiteral("login_t_libera"));
        QTest::keyClick(ok.Usuario, Qt::Key_Enter);
        EXPECT_FALSE(ok.isVisible());
        return 0;
    });
    forms::Operator::current().execModal(&ok);
    EXPECT_TRUE(ok.Conectou);
    EXPECT_EQ(ok.Usuario->text(), QStringLiteral("LOGIN_T_LIBERA"));
    EXPECT_EQ(ok.Current_User, QStringLiteral("LOGIN_T_OPER"));   // the session's user; the approver is Usuario

    loads::TF_Login_Aprovacao cancelled;
    op.onModal([&](QWidget *) {
        QTest::keyClicks(cancelled.Senha, users().oper);
        QTest::keyClick(cancelled.Senha, Qt::Key_Escape);
        EXPECT_FALSE(cancelled.isVisible());
        return 0;
    });
    forms::Operator::current().execModal(&cancelled);
    EXPECT_FALSE(cancelled.Conectou);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Message).empty());
}

TEST_F(LoginDialogsTest, KeysOfThePasswordCheck)
{
    loads::TF_Verifica_Senha dlg;
    op.onModal([&](QWidget *) {
        dlg.Usuario->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(dlg.Usuario, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        return 0;
    });
    forms::Operator::current().execModal(&dlg);
    EXPECT_FALSE(dlg.Conectou);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Message).empty());
}

} // namespace
