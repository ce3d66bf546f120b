/*
 * Tests the two report buttons of the print form. A click that arrives while a report handler is
 * still running is dropped. A handler that throws releases the guard, and its message reaches the
 * error handler unless it threw forms::Abort. A pending edit is finished before the handler runs.
 * ReportForm puts one line edit in the client area, shows the form and waits until it is active.
 * It also exposes the protected buttons and setPrintHandlers, so each test installs its own
 * handlers and clicks with QTest.
 */
#include "FormsTestSupport.h"
#include "forms/Abort.h"
#include "forms/TF_Print_Form.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace korva;

namespace {

class ReportForm : public forms::TF_Print_Form {
public:
    ReportForm()
    {
        auto *layout = new QVBoxLayout(clientArea());
        field = new QLineEdit(clientArea());
        layout->addWidget(field);
        show();
        // Clicks and focus changes only behave as on screen once the window is active. EXPECT is
        // used here because gtest's fatal assertions cannot be used inside a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
    using TF_Print_Form::setPrintHandlers;

    QAbstractButton *visualiza() const { return B_Visualiza; }
    QAbstractButton *imprime() const { return B_Imprime; }

    QLineEdit *field;
};

// A report that waits (a query, the preview) keeps the event loop running; clicks that arrive
// meanwhile on either button are dropped.
TEST(PrintButtons, ASecondClickWhileAReportRunsIsDropped)
{
    ReportForm form;
    int viewed = 0, printed = 0;
    bool busyInside = false;
    form.setPrintHandlers(
        [&](QAbstractButton *sender) {
            ++viewed;
            EXPECT_EQ(sender, form.visualiza());
            // The guard is read from inside the handler, so busyInside proves BotaoClicado is set
            // while the report runs. The check after the click proves it is cleared afterwards.
            busyInside = form.BotaoClicado();
            // The nested loop keeps events flowing while the handler is still on the stack. The
            // zero-delay timer fires only once loop.exec() runs, so both clicks land mid-report,
            // one of them on the very button that started it.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                QTest::mouseClick(form.imprime(), Qt::LeftButton);
                QTest::mouseClick(form.visualiza(), Qt::LeftButton);
                loop.quit();
            });
            loop.exec();
        },
        [&](QAbstractButton *sender) {
            ++printed;
            EXPECT_EQ(sender, form.imprime());
        });

    // viewed 1 and printed 0 show that both nested clicks were dropped, not queued and replayed
    // later.
    QTest::mouseClick(form.visualiza(), Qt::LeftButton);
    EXPECT_EQ(viewed, 1);
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(form.BotaoClicado());

    // The guard must not stay set after a report ends, so this later click goes through.
    QTest::mouseClick(form.imprime(), Qt::LeftButton);
    EXPECT_EQ(printed, 1);
}

// reported is the number of messages the error handler is expected to record after one failing
// run.
struct FailureCase {
    const char *name;
    std::function<void()> fail;
    size_t reported;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrintButtonFailure : public ::testing::TestWithParam<FailureCase> {};

// A failed report frees the buttons again; its error goes to the error handling (a cancel is
// silent).
TEST_P(PrintButtonFailure, ResetsTheGuardAndReachesTheErrorHandler)
{
    test::RecordingErrorHandler handler;
    ReportForm form;
    int runs = 0;
    // The same failing lambda serves both buttons. runs reaching 2 proves the guard was released
    // after the exception, so the second button still works.
    const auto failing = [&](QAbstractButton *) {
        ++runs;
        GetParam().fail();
    };
    form.setPrintHandlers(failing, failing);

    QTest::mouseClick(form.imprime(), Qt::LeftButton);
    EXPECT_FALSE(form.BotaoClicado());
    EXPECT_EQ(handler.messages.size(), GetParam().reported);

    QTest::mouseClick(form.visualiza(), Qt::LeftButton);
    EXPECT_EQ(runs, 2);
}

// The Error case throws std::runtime_error and expects one recorded message. The Cancel case
// throws forms::Abort and expects none. The generator turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Errors, PrintButtonFailure,
    ::testing::Values(FailureCase{"Error", [] { throw std::runtime_error("Relatório falhou"); }, 1},
                      FailureCase{"Cancel", [] { throw forms::Abort(); }, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The field being edited is finished (its exit handler runs) before the report reads it.
TEST(PrintButtons, PendingEditIsFinishedBeforeTheReportRuns)
{
    ReportForm form;
    QString committed, seenByReport;
    // committed changes only through editingFinished. The report therefore sees "123" only if the
    // edit was finished before the handler ran.
    QObject::connect(form.field, &QLineEdit::editingFinished, [&] { committed = form.field->text(); });
    form.setPrintHandlers([&](QAbstractButton *) { seenByReport = committed; }, {});

    form.field->setFocus();
    // keyClicks types without leaving the field or pressing Enter, so editingFinished has not
    // fired yet when the button is clicked.
    QTest::keyClicks(form.field, QStringLiteral("123"));
    QTest::mouseClick(form.visualiza(), Qt::LeftButton);

    EXPECT_EQ(seenByReport, QStringLiteral("123"));
}

} // namespace
