/*
 * Tests the report engine. makeReport builds a Report with fixed margins and title, page header,
 * detail, summary and standard footer bands. produce lays the rows out into a Document of Pages,
 * whose drawn texts the tests read back. Pagination cases check where pages break in portrait and
 * landscape, with rows given as a list or pulled from a callback. Other tests check that the page
 * header sees each page's first row, that the PDF output has the right page count and fails on a
 * bad path, that PageRenderer scales text with resolution and zoom, and that Canvas::textHeight
 * grows when text wraps.
 */
#include "FormsTestSupport.h"
#include "forms/report/Output.h"
#include "forms/report/PageRenderer.h"
#include "forms/report/Report.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva::forms::report;

namespace {

// A fixed issue time makes the footer text predictable: "Emissão: 05/03/2024 14:30".
const QDateTime kIssued(QDate(2024, 3, 5), QTime(14, 30));

QList<QVariantList> numberedRows(int count)
{
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows << QVariantList{QStringLiteral("linha %1").arg(i + 1)};
    return rows;
}

// Round figures so page breaks can be counted by hand: 10 mm margins; page header 20, footer 8,
// title 15, summary 10. Portrait: 277 mm of content, 249 between header and footer, 234 on the
// first page under the title. Landscape: 190, 162 and 147.
Report makeReport(bool landscape, qreal detailHeight)
{
    Report report;
    report.pageSetup().landscape = landscape;
    report.pageSetup().margins = QMarginsF(10, 10, 10, 10);
    report.setColumns({QStringLiteral("TEXTO")});
    report.setTitle(Band(15, [](Canvas &c, const BandContext &) {
        c.text(QRectF(0, 0, c.width(), 15), QStringLiteral("Título"), QFont());
    }));
    // The header shows the page's first row, as a header naming the current load would.
    report.setPageHeader(Band(20, [](Canvas &c, const BandContext &ctx) {
        c.text(QRectF(0, 0, c.width(), 10), QStringLiteral("Página %1/%2").arg(ctx.pageNumber).arg(ctx.pageCount), QFont());
        c.text(QRectF(0, 10, c.width(), 10), QStringLiteral("De: ") + ctx.value(QStringLiteral("texto")).toString(), QFont());
    }));
    report.setDetail(Band(detailHeight, [](Canvas &c, const BandContext &ctx) {
        c.text(QRectF(0, 0, c.width(), c.height()), ctx.value(0).toString(), QFont());
    }));
    report.setSummary(Band(10, [](Canvas &c, const BandContext &) {
        c.text(QRectF(0, 0, c.width(), 10), QStringLiteral("Total"), QFont());
    }));
    report.setPageFooter(Report::standardFooter(QStringLiteral("Sistema")));
    return report;
}

QStringList textsStartingWith(const Document &document, const QString &prefix)
{
    QStringList found;
    for (const Page &page : document.pages) {
        for (const QString &text : page.texts()) {
            if (text.startsWith(prefix))
                found << text;
        }
    }
    return found;
}

struct PaginationCase {
    const char *name;
    bool landscape;
    int rows;
    int expectedPages;
    qreal detailHeight = 5;
    bool fromCallback = false;
};

void PrintTo(const PaginationCase &c, std::ostream *os)
{
    *os << c.name;
}

class Pagination : public ::testing::TestWithParam<PaginationCase> {};

TEST_P(Pagination, BreaksPagesWhereTheBandsNoLongerFit)
{
    const PaginationCase &c = GetParam();
    Report report = makeReport(c.landscape, c.detailHeight);
    const QList<QVariantList> rows = numberedRows(c.rows);
    if (c.fromCallback) {
        // next is a counter that lives in the lambda, made writable by mutable. The callback fills
        // the row and returns false once all rows have been handed out.
        report.setRowSource([&, next = 0](QVariantList &row) mutable {
            if (next >= rows.size())
                return false;
            row = rows[next++];
            return true;
        });
    } else {
        report.setRows(rows);
    }

    const Document document = report.produce(kIssued);

    ASSERT_EQ(document.pageCount(), c.expectedPages);
    // Every row once, in order, whatever the page breaks.
    QStringList expected;
    for (const QVariantList &row : rows)
        expected << row[0].toString();
    // Every detail text, read page by page, must equal the row list. No row is lost or repeated at
    // a page break.
    EXPECT_EQ(textsStartingWith(document, QStringLiteral("linha ")), expected);
    EXPECT_EQ(textsStartingWith(document, QStringLiteral("Título")).size(), 1);
    EXPECT_EQ(textsStartingWith(document, QStringLiteral("Total")).size(), 1);
    EXPECT_TRUE(document.pages.back().texts().contains(QStringLiteral("Total")));
    for (int p = 0; p < document.pageCount(); ++p) {
        const QStringList texts = document.pages[size_t(p)].texts();
        EXPECT_TRUE(texts.contains(QStringLiteral("Pag.: %1").arg(p + 1))) << "page " << p + 1;
        EXPECT_TRUE(texts.contains(QStringLiteral("Emissão: 05/03/2024 14:30"))) << "page " << p + 1;
        // The header shows the total page count, so that total must already be known when the
        // first page's header is drawn.
        EXPECT_TRUE(texts.contains(QStringLiteral("Página %1/%2").arg(p + 1).arg(c.expectedPages))) << "page " << p + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Pagination,
    ::testing::Values(
        PaginationCase{"NoRows", false, 0, 1},
        PaginationCase{"SummaryFitsUnderTheLastRow", false, 44, 1},
        PaginationCase{"SummaryPushedToANewPage", false, 45, 2},
        PaginationCase{"FirstPageFull", false, 46, 2},
        PaginationCase{"RowOverflowsToPageTwo", false, 47, 2},
        PaginationCase{"SecondPageFullSummaryOnThird", false, 95, 3},
        PaginationCase{"FromACallback", false, 93, 2, 5, true},
        PaginationCase{"LandscapeFitsFewerRows", true, 27, 1},
        PaginationCase{"LandscapeBreaksEarlier", true, 29, 2},
        // A band taller than a page gets a page of its own instead of an endless run of pages.
        PaginationCase{"BandTallerThanAPage", false, 3, 5, 300}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Report, PageHeaderSeesThePagesFirstRow)
{
    Report report = makeReport(false, 5);
    report.setRows(numberedRows(60));
    const Document document = report.produce(kIssued);
    // 60 rows: page one holds 46, so page two starts with linha 47.
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_TRUE(document.pages[0].texts().contains(QStringLiteral("De: linha 1")));
    EXPECT_TRUE(document.pages[1].texts().contains(QStringLiteral("De: linha 47")));
}

TEST(ReportOutput, PdfHasOnePagePerProducedPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Report report = makeReport(true, 5);
    report.setRows(numberedRows(80));
    const Document document = report.produce(kIssued);
    // Landscape, 80 rows: 29 fit on page one and 32 (160 of 162 mm) on page two. The remaining 19
    // rows and the summary make page three.
    ASSERT_EQ(document.pageCount(), 3);

    const QString fileName = dir.filePath(QStringLiteral("relatorio.pdf"));
    ASSERT_TRUE(writePdf(document, fileName));

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(korva::test::pdfPageCount(pdf), 3);
}

TEST(ReportOutput, PdfToAFolderThatDoesNotExistFails)
{
    Report report = makeReport(false, 5);
    EXPECT_FALSE(writePdf(report.produce(kIssued), QStringLiteral("/nonexistent-korva-folder/relatorio.pdf")));
}

// The extent of the dark pixels a page leaves on an image of the given resolution, drawn at a
// zoom (1: paper size).
QRect inkBounds(const Page &page, const QSizeF &paper, qreal dpi, qreal zoom)
{
    // The pixel size is millimetres × zoom × dpi / 25.4. For example, A4's 210 mm at 100 dpi and
    // zoom 1 gives about 827 px.
    QImage image((paper * zoom * dpi / 25.4).toSize(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer::paint(painter, page, paper, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Any pixel darker than mid-grey counts as ink, and the union of those pixels gives
            // the bounding box.
            if (qGray(line[x]) < 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Text keeps its size on paper whatever the device's resolution, and grows with the zoom
// of the screen preview.
TEST(ReportOutput, TextFollowsResolutionAndZoom)
{
    Page page;
    Canvas canvas(page, QPointF(10, 10), QSizeF(190, 20));
    QFont font;
    font.setPointSize(12);
    canvas.text(QRectF(0, 0, 190, 20), QStringLiteral("MMMMMMMMMMMMMMMMMMMM"), font);
    const QSizeF a4(210, 297);

    const QRect base = inkBounds(page, a4, 100, 1);
    ASSERT_FALSE(base.isEmpty());
    // 20 capitals of 12 points are several centimetres wide, nowhere near the whole line.
    const qreal widthMm = base.width() * 25.4 / 100;
    EXPECT_GT(widthMm, 40);
    EXPECT_LT(widthMm, 120);

    for (const auto &[dpi, zoom] : {std::pair{200.0, 1.0}, std::pair{100.0, 2.0}, std::pair{200.0, 0.5}}) {
        const QRect drawn = inkBounds(page, a4, dpi, zoom);
        // Expected growth over the base drawing: 200 dpi at zoom 1 gives 2, 100 dpi at zoom 2
        // gives 2, and 200 dpi at zoom 0.5 gives 1. Height gets a looser tolerance than width.
        const double expected = dpi / 100 * zoom;
        EXPECT_NEAR(double(drawn.width()) / base.width(), expected, 0.05 * expected) << dpi << " dpi, zoom " << zoom;
        EXPECT_NEAR(double(drawn.height()) / base.height(), expected, 0.15 * expected) << dpi << " dpi, zoom " << zoom;
    }
}

TEST(ReportLayout, WrappedTextIsTallerThanOneLine)
{
    QFont font;
    font.setPointSize(10);
    const QString longText = QStringLiteral("uma descrição longa de erro ").repeated(10);
    const qreal oneLine = Canvas::textHeight(50, QStringLiteral("curta"), font);
    EXPECT_GT(oneLine, 3.0); // 10 points is about 3.5 mm
    EXPECT_LT(oneLine, 6.0);
    // Ten repeats of the phrase in a 50 mm column must wrap to more than five lines.
    EXPECT_GT(Canvas::textHeight(50, longText, font), 5 * oneLine);
}

} // namespace
