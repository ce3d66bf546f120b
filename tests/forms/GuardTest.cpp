/*
 * Tests forms::guarded and forms::guard, which run a callable and pass what it throws to the
 * installed ErrorHandler as text. Abort is the exception that reaches no handler at all.
 * RecordingErrorHandler swaps the handler in for a test's scope and restores the previous one when
 * it ends. Without it, the default handler shows the text as a critical message through the
 * operator. guard wraps slots and timer callbacks so that their exceptions stay out of the event
 * loop.
 */
#include "FormsTestSupport.h"
#include "support/ScriptedOperator.h"
#include "db/DbError.h"
#include "forms/Abort.h"
#include "forms/Guard.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace korva;
using korva::test::RecordingErrorHandler;

namespace {

struct GuardCase {
    const char *name;
    std::function<void()> fail;
    // For Abort this is nullopt; every other exception type here produces exactly one message.
    std::optional<QString> reported; // nullopt: nothing reaches the handler
};

void PrintTo(const GuardCase &c, std::ostream *os)
{
    *os << c.name;
}

class GuardedCall : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardedCall, SendsErrorsToTheHandlerAndSwallowsTheCancel)
{
    RecordingErrorHandler handler;
    bool after = false;
    // after staying false shows that the callable stopped at the throw, and that guarded itself
    // returned normally.
    forms::guarded([&] {
        GetParam().fail();
        after = true;
    });
    EXPECT_FALSE(after);
    if (GetParam().reported) {
        ASSERT_EQ(handler.messages.size(), 1u);
        EXPECT_EQ(handler.messages[0], *GetParam().reported);
    } else {
        EXPECT_TRUE(handler.messages.empty());
    }
}

// Standard exceptions give their what() text, while anything of unknown type, such as an int,
// gives a fixed generic message. A DbError gives "ERROR:" plus its message and "DETAIL:" plus its
// detail; the SQLSTATE code is not in the text.
INSTANTIATE_TEST_SUITE_P(
    Errors, GuardedCall,
    ::testing::Values(
        GuardCase{"Abort", [] { throw forms::Abort(); }, std::nullopt},
        GuardCase{"StdException", [] { throw std::runtime_error("Falha na leitura"); }, QStringLiteral("Falha na leitura")},
        // The database error goes with its full server text, which the translator needs.
        GuardCase{"DbError",
                  [] { throw db::DbError(QStringLiteral("duplicate key value"), QStringLiteral("23505"),
                                         QStringLiteral("Key (id)=(1) already exists.")); },
                  QStringLiteral("ERROR: duplicate key value\nDETAIL: Key (id)=(1) already exists.")},
        GuardCase{"Unknown", [] { throw 42; }, QStringLiteral("Erro inesperado.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Guard, DefaultHandlerShowsTheTextInACriticalBox)
{
    // A ScriptedOperator is present but no recording handler, so the default handler's message box
    // is what gets recorded.
    test::ScriptedOperator op;
    forms::guarded([] { throw std::runtime_error("Conexão perdida"); });
    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].kind, test::ScriptedOperator::Kind::Message);
    EXPECT_EQ(op.calls[0].icon, forms::Operator::Icon::Critical);
    EXPECT_EQ(op.calls[0].text, QStringLiteral("Conexão perdida"));
}

TEST(Guard, AFailingHandlerDoesNotEscape)
{
    struct Throwing : forms::ErrorHandler {
        void handle(const QString &) override { throw std::runtime_error("tradutor fora"); }
    } throwing;
    // A handler that throws must not make guarded throw; install(nullptr) runs afterwards so the
    // local handler is no longer installed when it goes out of scope.
    forms::ErrorHandler::install(&throwing);
    EXPECT_NO_THROW(forms::guarded([] { throw std::runtime_error("erro"); }));
    forms::ErrorHandler::install(nullptr);
}

// Slots wired through guard() get the signal's arguments, and what they throw stays out of the
// event loop.
TEST(Guard, SlotsAndTimersRunGuarded)
{
    RecordingErrorHandler handler;
    QLineEdit edit;
    QString seen;
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, forms::guard([&](const QString &text) {
                         seen = text;
                         throw std::runtime_error("slot falhou");
                     }));
    // The timer fires only when events are processed, while textChanged runs its slot during
    // setText, so the slot's message is recorded first.
    QTimer::singleShot(0, &edit, forms::guard([] { throw std::runtime_error("timer falhou"); }));

    edit.setText(QStringLiteral("123"));
    QCoreApplication::processEvents();

    EXPECT_EQ(seen, QStringLiteral("123"));
    EXPECT_EQ(handler.messages, (std::vector<QString>{QStringLiteral("slot falhou"), QStringLiteral("timer falhou")}));
}

} // namespace
