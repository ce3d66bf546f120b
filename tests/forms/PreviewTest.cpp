/*
 * These tests build a three-page report and show it through TF_Preview::Execute. The scripted
 * operator's modal hook runs each test body while the preview window is open. withPreview finds
 * the viewer, page box, zoom list and status label by object name and passes them to the body as a
 * PreviewWindow. The tests check that the report is produced once, the page keys, the typed page,
 * the zoom list, Esc and printing through the printer dialog. After Execute returns, exactly one
 * modal titled "Visualização" must have run.
 */
#include "FormsTestSupport.h"
#include "support/ScriptedOperator.h"
#include "forms/PageViewer.h"
#include "forms/TF_Preview.h"
#include "forms/report/Report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace korva;
using forms::PageViewer;
using forms::TF_Preview;
using forms::report::Band;
using forms::report::BandContext;
using forms::report::Canvas;
using forms::report::Report;

namespace {

// Both the number of rows the source yields and the number of pages expected, since each row fills
// one page.
constexpr int kPages = 3;

// One row per page: a detail band nearly as tall as the page.
Report threePageReport(int *produced = nullptr)
{
    Report report;
    // Draws the row's first value as a line of text, with a grey block under it.
    report.setDetail(Band(250, [](Canvas &c, const BandContext &ctx) {
        c.text(QRectF(0, 0, c.width(), 10), ctx.value(0).toString(), QFont());
        c.rect(QRectF(0, 10, c.width(), 230), QColor(230, 230, 230));
    }));
    report.setPageFooter(Report::standardFooter());
    // next counts the rows of the current pass. After kPages rows the source returns false, counts
    // one full pass in *produced and resets next. A second pass therefore yields "Página de teste
    // 1" to "3" again.
    report.setRowSource([produced, next = 0](QVariantList &row) mutable {
        if (next == kPages) {
            if (produced)
                ++*produced;
            next = 0;
            return false;
        }
        row = {QStringLiteral("Página de teste %1").arg(++next)};
        return true;
    });
    return report;
}

// References to the open preview's children, valid only while the body runs.
struct PreviewWindow {
    TF_Preview &preview;
    PageViewer &viewer;
    QLineEdit &pageBox;
    QComboBox &zoom;
    QLabel &status;
    QScrollBar &vbar() const { return *viewer.verticalScrollBar(); }
};

// Runs body while the preview is on screen, the way Execute shows it.
void withPreview(Report &report, const std::function<void(PreviewWindow &)> &body, test::ScriptedOperator *op = nullptr)
{
    // A caller's operator is used when given, so that its print-dialog handlers apply. Otherwise a
    // local one is made for this preview alone.
    std::optional<test::ScriptedOperator> own;
    if (!op)
        own.emplace();
    test::ScriptedOperator &scripted = op ? *op : *own;
    TF_Preview preview;
    scripted.onModal([&](QWidget *window) {
        EXPECT_EQ(window, &preview);
        PreviewWindow w{preview, *preview.findChild<PageViewer *>(QStringLiteral("ppViewer1")),
                        *preview.findChild<QLineEdit *>(QStringLiteral("NumEdit1")),
                        *preview.findChild<QComboBox *>(QStringLiteral("AdrockComboBox1")),
                        *preview.findChild<QLabel *>(QStringLiteral("L_Status"))};
        EXPECT_TRUE(preview.isMaximized());
        body(w);
        return 0;
    });
    preview.Execute(report);
    const auto modals = scripted.callsOf(test::ScriptedOperator::Kind::Modal);
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0].windowTitle, QStringLiteral("Visualização"));
}

TEST(Preview, ProducesTheReportOnceWhenThePageBoxFirstGetsTheFocus)
{
    // produced counts complete passes over the rows. Moving the focus away from the page box and
    // back must not produce the report a second time.
    int produced = 0;
    Report report = threePageReport(&produced);
    withPreview(report, [&](PreviewWindow &w) {
        EXPECT_TRUE(w.preview.Executed());
        EXPECT_EQ(QApplication::focusWidget(), &w.pageBox);
        EXPECT_EQ(w.viewer.pageCount(), kPages);
        EXPECT_EQ(w.pageBox.text(), QStringLiteral("1"));
        EXPECT_EQ(w.status.text(), QStringLiteral("Página 1 de 3"));
        w.zoom.setFocus();
        w.pageBox.setFocus();
        EXPECT_EQ(produced, 1);
    });
}

// Within: a step above the bottom, neither at the top nor at the bottom.
enum class Scroll { Top, Within, Bottom, TenStepsUp, TenStepsDown, OneStepDown };

// Pages count from 1. The scroll positions are named relative to the viewer's vertical bar.
struct KeyCase {
    const char *name;
    int startPage;
    Scroll startScroll;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expectedPage;
    Scroll expectedScroll;
    const char *typed = nullptr; // typed into the page box before the key
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class PreviewKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PreviewKeys, MoveThroughPagesFromThePageBox)
{
    const KeyCase &c = GetParam();
    Report report = threePageReport();
    withPreview(report, [&](PreviewWindow &w) {
        QScrollBar &bar = w.vbar();
        // Within sits one step below the bottom, and ten steps up from it is maximum − 11·step.
        // Requiring maximum > 11·step keeps that above the minimum, so the case really scrolls.
        const int step = bar.singleStep();
        // At page width the page is taller than the window.
        ASSERT_GT(bar.maximum(), 11 * step);
        w.viewer.gotoPage(c.startPage);
        // from matters only for the relative positions. Example: a Top start is 0, and ten steps
        // down is min(maximum, 10·step).
        const auto position = [&](Scroll s, int from) {
            switch (s) {
            case Scroll::Top: return bar.minimum();
            case Scroll::Within: return bar.maximum() - step;
            case Scroll::Bottom: return bar.maximum();
            case Scroll::TenStepsUp: return qMax(bar.minimum(), from - 10 * step);
            case Scroll::TenStepsDown: return qMin(bar.maximum(), from + 10 * step);
            case Scroll::OneStepDown: return from + step;
            }
            return -1;
        };
        const int start = position(c.startScroll, 0);
        bar.setValue(start);
        if (c.typed) {
            w.pageBox.selectAll();
            QTest::keyClicks(&w.pageBox, QString::fromLatin1(c.typed));
        }

        // The key goes to the page box. The page, scroll value, page box text, status line and
        // focus are then checked.
        QTest::keyClick(&w.pageBox, c.key, c.modifiers);

        EXPECT_EQ(w.viewer.absolutePageNo(), c.expectedPage);
        EXPECT_EQ(bar.value(), position(c.expectedScroll, start));
        EXPECT_EQ(w.pageBox.text(), QString::number(c.expectedPage));
        EXPECT_EQ(w.status.text(), QStringLiteral("Página %1 de 3").arg(c.expectedPage));
        EXPECT_EQ(QApplication::focusWidget(), &w.pageBox);
    });
}

// "9" typed past the end stops at page 3. Ctrl+Shift+End and Ctrl+Shift+Home only scroll within
// the current page, like End and Home.
INSTANTIATE_TEST_SUITE_P(
    Preview, PreviewKeys,
    ::testing::Values(
        KeyCase{"PageDownAtBottomShowsTopOfNextPage", 1, Scroll::Bottom, Qt::Key_PageDown, Qt::NoModifier, 2, Scroll::Top},
        KeyCase{"PageDownScrollsWithinThePage", 1, Scroll::Top, Qt::Key_PageDown, Qt::NoModifier, 1, Scroll::TenStepsDown},
        KeyCase{"PageDownAtEndOfLastPageStays", 3, Scroll::Bottom, Qt::Key_PageDown, Qt::NoModifier, 3, Scroll::Bottom},
        KeyCase{"PageUpAtTopShowsBottomOfPreviousPage", 2, Scroll::Top, Qt::Key_PageUp, Qt::NoModifier, 1, Scroll::Bottom},
        KeyCase{"PageUpScrollsWithinThePage", 2, Scroll::Within, Qt::Key_PageUp, Qt::NoModifier, 2, Scroll::TenStepsUp},
        KeyCase{"PageUpAtTopOfFirstPageStays", 1, Scroll::Top, Qt::Key_PageUp, Qt::NoModifier, 1, Scroll::Top},
        KeyCase{"CtrlEndGoesToLastPage", 1, Scroll::Within, Qt::Key_End, Qt::ControlModifier, 3, Scroll::Top},
        KeyCase{"CtrlHomeGoesToFirstPage", 3, Scroll::Within, Qt::Key_Home, Qt::ControlModifier, 1, Scroll::Top},
        KeyCase{"CtrlShiftEndActsAsEnd", 1, Scroll::Top, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 1, Scroll::Bottom},
        KeyCase{"CtrlShiftHomeActsAsHome", 2, Scroll::Bottom, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 2, Scroll::Top},
        KeyCase{"EndScrollsToBottom", 2, Scroll::Top, Qt::Key_End, Qt::NoModifier, 2, Scroll::Bottom},
        KeyCase{"DownScrollsOneStep", 2, Scroll::Within, Qt::Key_Down, Qt::NoModifier, 2, Scroll::OneStepDown},
        KeyCase{"TypedPageAndEnterShowsIt", 1, Scroll::Within, Qt::Key_Return, Qt::NoModifier, 3, Scroll::Top, "3"},
        KeyCase{"TypedPagePastTheEndStopsAtTheLast", 1, Scroll::Top, Qt::Key_Enter, Qt::KeypadModifier, 3, Scroll::Top, "9"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Preview, LeavingThePageBoxGoesToTheTypedPage)
{
    Report report = threePageReport();
    withPreview(report, [&](PreviewWindow &w) {
        w.pageBox.selectAll();
        QTest::keyClicks(&w.pageBox, QStringLiteral("2"));
        // Tab leaving the page box must apply the typed page without Enter.
        QTest::keyClick(&w.pageBox, Qt::Key_Tab);
        EXPECT_EQ(w.viewer.absolutePageNo(), 2);
    });
}

TEST(Preview, ZoomListAndMenuKeys)
{
    Report report = threePageReport();
    withPreview(report, [&](PreviewWindow &w) {
        // Ctrl+Z reaches the menu even though the page box would keep it as undo.
        QTest::keyClick(&w.pageBox, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Z must move the focus to the zoom list.
        ASSERT_EQ(QApplication::focusWidget(), &w.zoom);

        QTest::keyClick(&w.zoom, Qt::Key_Down); // "Página Inteira"
        EXPECT_EQ(w.zoom.currentText(), QStringLiteral("Página Inteira"));
        EXPECT_EQ(w.vbar().maximum(), 0) << "the whole page fits";
        EXPECT_EQ(QApplication::focusWidget(), &w.pageBox) << "a choice returns to the page box";

        w.zoom.setFocus();
        QTest::keyClick(&w.zoom, Qt::Key_Down); // "Tamanho Normal"
        // Normal size is 210 mm wide at the viewer's logical dpi. At 96 dpi that is 210·96/25.4 ≈
        // 793.7, so 794 px.
        EXPECT_EQ(w.viewer.pageSizeInPixels().width(), qRound(210 * w.viewer.logicalDpiX() / 25.4));

        w.zoom.setFocus();
        // Ctrl+G from the zoom list returns the focus to the page box.
        QTest::keyClick(&w.zoom, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), &w.pageBox);
    });
}

TEST(Preview, EscCloses)
{
    Report report = threePageReport();
    withPreview(report, [&](PreviewWindow &w) {
        QTest::keyClick(&w.pageBox, Qt::Key_Escape);
        EXPECT_FALSE(w.preview.isVisible());
    });
}

// Ctrl+P prints the viewed report through the printer dialog; cancelling prints nothing.
TEST(Preview, PrintsThroughThePrinterDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("impresso.pdf"));
    test::ScriptedOperator op;
    // The handlers are used in order. The Ctrl+P dialog is cancelled, so no file appears. The
    // B_Imprime dialog sends the print as a PDF into the temporary directory.
    op.onPrintDialog([](QPrinter &) { return false; });
    op.onPrintDialog([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fileName);
        return true;
    });
    Report report = threePageReport();
    withPreview(report, [&](PreviewWindow &w) {
        QTest::keyClick(&w.pageBox, Qt::Key_P, Qt::ControlModifier);
        EXPECT_FALSE(QFile::exists(fileName));
        w.preview.findChild<QAbstractButton *>(QStringLiteral("B_Imprime"))->click();
    }, &op);

    EXPECT_EQ(op.callsOf(test::ScriptedOperator::Kind::PrintDialog).size(), 2u);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The printed PDF must have exactly as many pages as the preview, three.
    EXPECT_EQ(test::pdfPageCount(pdf), kPages);
}

} // namespace
