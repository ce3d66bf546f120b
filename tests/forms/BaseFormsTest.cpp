/*
 * Drives the shared keyboard behaviour of six base form classes with real key events on shown,
 * active windows. makeForm builds each kind behind the TF_Global_Form base. FormWithFields fills a
 * form's clientArea with an edit, a grid, a memo, another edit and a default button. Each
 * EnterNavigation row presses Return on one control, then checks where the focus, the grid column
 * and the memo text end up, and that the button was never pressed. EscCloses runs a form modally
 * through ScriptedOperator, presses Escape in a child edit and expects the form's B_Sair button to
 * be clicked exactly once.
 */
#include "support/ScriptedOperator.h"
#include "forms/TF_Consult_Form5.h"
#include "forms/TF_Print_Form.h"
#include "forms/TF_Single_Form.h"
#include "forms/TF_Single_Form5.h"
#include "forms/TFilter.h"
#include "forms/TFilter5.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace korva;

namespace {

enum class FormKind { Single, Single5, Consult5, Print, Filter, Filter5 };

// The switch covers every FormKind, so the trailing nullptr is reached only for a value outside
// the enum.
std::unique_ptr<forms::TF_Global_Form> makeForm(FormKind kind)
{
    switch (kind) {
    case FormKind::Single: return std::make_unique<forms::TF_Single_Form>();
    case FormKind::Single5: return std::make_unique<forms::TF_Single_Form5>();
    case FormKind::Consult5: return std::make_unique<forms::TF_Consult_Form5>();
    case FormKind::Print: return std::make_unique<forms::TF_Print_Form>();
    case FormKind::Filter: return std::make_unique<forms::TFilter>();
    case FormKind::Filter5: return std::make_unique<forms::TFilter5>();
    }
    return nullptr;
}

// The four controls a case can start or end on; the OK button has no entry because no case targets
// it.
enum class Field { First, Grid, Memo, Last };

// A form with the usual mix of controls, in this tab order: an edit, a grid (2 x 3), a memo,
// another edit and a default push button that Enter must never press.
struct FormWithFields {
    // Every control is parented to clientArea, so the form owns them, and the unique_ptr owns the
    // form. Layout order gives the tab order that Enter navigation follows. The wait for an active
    // window is needed because focus and key events only reach an active window.
    explicit FormWithFields(FormKind kind) : form(makeForm(kind))
    {
        auto *layout = new QVBoxLayout(form->clientArea());
        first = new QLineEdit(form->clientArea());
        grid = new QTableWidget(2, 3, form->clientArea());
        memo = new QPlainTextEdit(form->clientArea());
        last = new QLineEdit(form->clientArea());
        ok = new QPushButton(QStringLiteral("OK"), form->clientArea());
        // A default button is what Enter would press in a dialog. okClicks counts every press, so
        // each case can check it stayed at zero.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(grid), static_cast<QWidget *>(memo),
                           static_cast<QWidget *>(last), static_cast<QWidget *>(ok)})
            layout->addWidget(w);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Maps a Field to its widget; nullptr only for a value outside the enum.
    QWidget *widget(Field field) const
    {
        switch (field) {
        case Field::First: return first;
        case Field::Grid: return grid;
        case Field::Memo: return memo;
        case Field::Last: return last;
        }
        return nullptr;
    }

    std::unique_ptr<forms::TF_Global_Form> form;
    QLineEdit *first, *last;
    QTableWidget *grid;
    QPlainTextEdit *memo;
    QPushButton *ok;
    int okClicks = 0;
};

// startColumn and expectedColumn matter only when the case starts on the grid. hiddenColumn -1
// means no column is hidden. gridLeaves marks the grid with setEnterLeavesGrid so that Enter
// leaves it instead of moving across columns.
struct EnterCase {
    const char *name;
    FormKind form;
    Field start;
    Field expectedFocus;
    int startColumn = 0;    // grid
    int expectedColumn = 0; // grid
    bool newLineInMemo = false;
    int hiddenColumn = -1;
    bool gridLeaves = false;
};

// gtest uses PrintTo to show a parameter in failure messages; printing only the name keeps them
// short.
void PrintTo(const EnterCase &c, std::ostream *os)
{
    *os << c.name;
}

class EnterNavigation : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EnterNavigation, MovesOnAsTheFormSays)
{
    const EnterCase &c = GetParam();
    FormWithFields f(c.form);
    // Hiding and marking are done before focus is set, so the form sees the final grid setup when
    // Return arrives.
    if (c.hiddenColumn >= 0)
        f.grid->setColumnHidden(c.hiddenColumn, true);
    if (c.gridLeaves)
        forms::TF_Global_Form::setEnterLeavesGrid(f.grid);
    // The memo holds "abc" with the caret at the end, so a new line shows as "abc\n", and forms
    // whose memo moves on must leave the text untouched.
    f.memo->setPlainText(QStringLiteral("abc"));
    f.memo->moveCursor(QTextCursor::End);
    f.widget(c.start)->setFocus();
    // The current cell is set even when the grid is not the starting control; its column must then
    // stay put (see the check on column below).
    f.grid->setCurrentCell(1, c.startColumn);
    // If focus did not land on the starting control, the key would go elsewhere and the later
    // checks would mislead.
    ASSERT_EQ(QApplication::focusWidget(), f.widget(c.start));

    // Sent to whichever widget has focus, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(QApplication::focusWidget(), f.widget(c.expectedFocus));
    EXPECT_EQ(f.grid->currentRow(), 1);
    // Examples: SingleGridLastColumnWrapsToFirst starts at column 2 of 3 and expects 0.
    // PrintGridSkipsHiddenColumn starts at 0 with column 1 hidden and expects 2.
    EXPECT_EQ(f.grid->currentColumn(), c.start == Field::Grid ? c.expectedColumn : c.startColumn);
    EXPECT_EQ(f.memo->toPlainText(), c.newLineInMemo ? QStringLiteral("abc\n") : QStringLiteral("abc"));
    EXPECT_EQ(f.okClicks, 0);
}

// The lambda names each instance after its case, for example
// Forms/EnterNavigation.MovesOnAsTheFormSays/Single5MemoGetsNewLine.
INSTANTIATE_TEST_SUITE_P(
    Forms, EnterNavigation,
    ::testing::Values(
        EnterCase{"SingleGridLastColumnWrapsToFirst", FormKind::Single, Field::Grid, Field::Grid, 2, 0},
        EnterCase{"Single5GridMovesOneColumnRight", FormKind::Single5, Field::Grid, Field::Grid, 0, 1},
        EnterCase{"PrintGridSkipsHiddenColumn", FormKind::Print, Field::Grid, Field::Grid, 0, 2, false, 1},
        EnterCase{"GridMarkedToLeaveMovesFocus", FormKind::Single, Field::Grid, Field::Memo, 0, 0, false, -1, true},
        EnterCase{"SingleMemoMovesOn", FormKind::Single, Field::Memo, Field::Last},
        EnterCase{"PrintMemoMovesOn", FormKind::Print, Field::Memo, Field::Last},
        EnterCase{"Single5MemoGetsNewLine", FormKind::Single5, Field::Memo, Field::Memo, 0, 0, true},
        EnterCase{"Consult5MemoGetsNewLine", FormKind::Consult5, Field::Memo, Field::Memo, 0, 0, true},
        EnterCase{"SingleEditMovesOn", FormKind::Single, Field::First, Field::Grid},
        EnterCase{"PrintEditMovesOn", FormKind::Print, Field::First, Field::Grid},
        EnterCase{"FilterGridMovesOneColumnRight", FormKind::Filter, Field::Grid, Field::Grid, 1, 2},
        EnterCase{"FilterMemoGetsNewLine", FormKind::Filter, Field::Memo, Field::Memo, 0, 0, true},
        EnterCase{"FilterEditMovesOn", FormKind::Filter, Field::First, Field::Grid},
        EnterCase{"Filter5GridLastColumnWrapsToFirst", FormKind::Filter5, Field::Grid, Field::Grid, 2, 0},
        EnterCase{"Filter5MemoMovesOn", FormKind::Filter5, Field::Memo, Field::Last},
        EnterCase{"Filter5EditMovesOn", FormKind::Filter5, Field::First, Field::Grid}),
    [](const auto &info) { return std::string(info.param.name); });

class EscCloses : public ::testing::TestWithParam<FormKind> {};

// Esc leaves through the exit button, so a screen's own exit handling runs.
TEST_P(EscCloses, ThroughTheExitButton)
{
    test::ScriptedOperator op;
    auto form = makeForm(GetParam());
    auto *layout = new QVBoxLayout(form->clientArea());
    auto *edit = new QLineEdit(form->clientArea());
    layout->addWidget(edit);
    // The exit button is found by object name, so a form without a B_Sair button fails here.
    auto *exit = form->findChild<QAbstractButton *>(QStringLiteral("B_Sair"));
    ASSERT_NE(exit, nullptr);
    // Counts clicked emissions; exactly one shows that Escape went through the button rather than
    // closing the window some other way.
    QSignalSpy exits(exit, &QAbstractButton::clicked);

    // The callback receives the modal window and returns 0 as the result of the modal run.
    op.onModal([&](QWidget *window) {
        edit->setFocus();
        // Escape goes to a child edit, not to the form, so the form must act on a key aimed at one
        // of its controls.
        QTest::keyClick(edit, Qt::Key_Escape);
        // Checked inside the callback, so the window must already be hidden when the key press
        // returns.
        EXPECT_FALSE(window->isVisible());
        return 0;
    });
    forms::Operator::current().execModal(form.get());

    EXPECT_EQ(exits.count(), 1);
}

// Filter and Filter5 are left out of this list.
INSTANTIATE_TEST_SUITE_P(Forms, EscCloses,
                         ::testing::Values(FormKind::Single, FormKind::Single5, FormKind::Consult5, FormKind::Print));

} // namespace
