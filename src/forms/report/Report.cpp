/*
 * Lays out a banded report in two passes after reading all rows into memory. The planning pass
 * starts each page with the page header, reserves the footer's height at the bottom, and stacks
 * the title, the detail rows and the summary, opening a new page when a band does not fit. Band
 * heights are asked only in this pass. The drawing pass paints every placement once, in page
 * order, with the page number, the total page count and the row concerned, and then paints the
 * footer at the bottom of the content area.
 */
#include "Report.h"

#include <memory>
#include <vector>

namespace korva::forms::report {

namespace {

// Tolerance, so that rounding does not push a band that exactly fills the page onto the next one.
constexpr qreal kEpsilon = 1e-6;
constexpr qreal kFooterHeight = 8.0;
constexpr qreal kFooterFontSize = 8.0;

struct Placement {
    // Points at one of the report's band members; it is only used inside produce().
    const Band *band;
    qreal top;
    qreal height;
    int rowIndex; // the detail row; -1 for the other bands
};

struct PagePlan {
    std::vector<Placement> bands;
    qreal footerHeight = 0;
    bool hasBody = false;   // something besides the page header was placed
    int firstRow = -1;      // first detail row on the page
    // Filled in when the next page starts and after the last band is placed.
    int lastRowSoFar = -1;  // last detail row placed up to the end of this page
};

} // namespace

void Report::setRows(QList<QVariantList> rows)
{
    // The rows move into shared storage, and each copy of the source keeps its own mutable
    // position; copying m_source copies that position with it.
    auto data = std::make_shared<QList<QVariantList>>(std::move(rows));
    m_source = [data, next = qsizetype(0)](QVariantList &row) mutable {
        if (next >= data->size())
            return false;
        row = data->at(next++);
        return true;
    };
}

Band Report::standardFooter(const QString &leftText)
{
    return Band(kFooterHeight, [leftText](Canvas &canvas, const BandContext &context) {
        QFont font;
        font.setPointSizeF(kFooterFontSize);
        const qreal third = canvas.width() / 3;
        canvas.line(QPointF(0, 1), QPointF(canvas.width(), 1));
        if (!leftText.isEmpty())
            canvas.text(QRectF(0, 2, third, 5), leftText, font, Qt::AlignLeft | Qt::AlignVCenter);
        canvas.text(QRectF(third, 2, third, 5),
                    QStringLiteral("Emissão: ") + context.issued.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                    font, Qt::AlignCenter);
        canvas.text(QRectF(2 * third, 2, third, 5), QStringLiteral("Pag.: %1").arg(context.pageNumber), font,
                    Qt::AlignRight | Qt::AlignVCenter);
    });
}

Document Report::produce(const QDateTime &issued)
{
    std::vector<QVariantList> rows;
    if (m_source) {
        QVariantList row;
        while (m_source(row)) {
            rows.push_back(std::move(row));
            // Gives the source a fresh empty list for each call.
            row = QVariantList();
        }
    }

    const QRectF area = m_setup.contentRect();
    auto context = [&](int page, int rowIndex) {
        BandContext c;
        c.pageNumber = page;
        c.rowIndex = rowIndex;
        // Points into rows, which is no longer resized once reading ends.
        c.row = rowIndex >= 0 ? &rows[size_t(rowIndex)] : nullptr;
        c.columns = &m_columns;
        c.issued = issued;
        return c;
    };

    // Layout: decide which band goes where. Heights are asked here, once per placement.
    std::vector<PagePlan> plans;
    // y is the next free top in millimetres; bottom is the lowest edge that body bands may reach
    // on the current page.
    qreal y = 0, bottom = 0;
    int lastRow = -1;

    auto newPage = [&] {
        if (!plans.empty())
            plans.back().lastRowSoFar = lastRow;
        plans.emplace_back();
        const int page = int(plans.size());
        y = area.top();
        if (!m_pageHeader.isNull()) {
            const qreal h = m_pageHeader.heightFor(context(page, -1));
            plans.back().bands.push_back({&m_pageHeader, y, h, -1});
            y += h;
        }
        // The footer's height is measured for each page, with no row.
        plans.back().footerHeight = m_pageFooter.isNull() ? 0 : m_pageFooter.heightFor(context(page, -1));
        bottom = area.bottom() - plans.back().footerHeight;
    };
    // A band that does not fit goes to a new page; one taller than a whole page is placed
    // anyway (it overflows) rather than starting page after page.
    auto place = [&](const Band &band, qreal h, int rowIndex) {
        // Right after newPage, hasBody is false, so an oversized band still goes on this page.
        // Example: bottom 280, y 270, h 15 gives 285 > 280, so a new page opens.
        if (y + h > bottom + kEpsilon && plans.back().hasBody)
            newPage();
        PagePlan &plan = plans.back();
        plan.bands.push_back({&band, y, h, rowIndex});
        plan.hasBody = true;
        if (rowIndex >= 0) {
            if (plan.firstRow < 0)
                plan.firstRow = rowIndex;
            lastRow = rowIndex;
        }
        y += h;
    };

    newPage();
    if (!m_title.isNull())
        place(m_title, m_title.heightFor(context(1, -1)), -1);
    if (!m_detail.isNull()) {
        for (int i = 0; i < int(rows.size()); ++i)
            place(m_detail, m_detail.heightFor(context(int(plans.size()), i)), i);
    }
    if (!m_summary.isNull()) {
        // Measured with the last row in view but with rowIndex -1, as a non-detail band.
        BandContext c = context(int(plans.size()), lastRow);
        c.rowIndex = -1;
        place(m_summary, m_summary.heightFor(c), -1);
    }
    plans.back().lastRowSoFar = lastRow;

    // Drawing: every band once, page after page.
    Document document;
    document.setup = m_setup;
    document.pages.resize(plans.size());
    const int pageCount = int(plans.size());
    // The last row of the pages before; a header on a page without detail rows shows it. On page 1
    // it is -1, which means no row.
    int rowsBefore = -1;
    for (int p = 0; p < pageCount; ++p) {
        const PagePlan &plan = plans[size_t(p)];
        Page &page = document.pages[size_t(p)];
        for (const Placement &placement : plan.bands) {
            int row = placement.rowIndex;
            // Bands are recognised by address, because placements point at the members.
            if (placement.band == &m_pageHeader)
                row = plan.firstRow >= 0 ? plan.firstRow : rowsBefore;
            else if (placement.band == &m_summary)
                row = plan.lastRowSoFar;
            BandContext c = context(p + 1, row);
            // Keeps the placement's own index, so the header and the summary see -1 even when they
            // are given a row.
            c.rowIndex = placement.rowIndex;
            c.pageCount = pageCount;
            Canvas canvas(page, QPointF(area.left(), placement.top), QSizeF(area.width(), placement.height));
            placement.band->paint(canvas, c);
        }
        if (!m_pageFooter.isNull()) {
            BandContext c = context(p + 1, plan.lastRowSoFar);
            c.rowIndex = -1;
            c.pageCount = pageCount;
            // The footer sits at the bottom of the content area, however full the page is.
            Canvas canvas(page, QPointF(area.left(), area.bottom() - plan.footerHeight),
                          QSizeF(area.width(), plan.footerHeight));
            m_pageFooter.paint(canvas, c);
        }
        rowsBefore = plan.lastRowSoFar;
    }
    return document;
}

} // namespace korva::forms::report
