/*
 * Sends a document's recorded pages to a paged device. It sets a full-sheet A4 layout, maps the
 * paper's millimetres to the device's logical pixels and draws each page in the range with
 * PageRenderer, starting a new device page between pages. writePdf does the same through a PDF
 * writer at a fixed resolution.
 */
#include "Output.h"

#include "PageRenderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace korva::forms::report {

namespace {

constexpr int kPdfResolution = 600;

QPageLayout paperLayout(const PageSetup &setup)
{
    // The margins are part of the produced pages; the device paints the whole sheet.
    QPageLayout layout(QPageSize(QPageSize::A4), setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace

bool print(const Document &document, QPagedPaintDevice &device, int firstPage, int lastPage)
{
    const int count = document.pageCount();
    // With 5 pages, 0..0 gives 1..5 and 3..9 gives 3..5. A first page of 6 gives an empty range,
    // which returns true without opening a painter.
    const int first = qMax(1, firstPage);
    const int last = lastPage <= 0 ? count : qMin(lastPage, count);
    if (first > last)
        return true;

    device.setPageLayout(paperLayout(document.setup));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QSizeF paper = document.setup.paperSize();
    // Sets the whole sheet in device pixels; for 210 mm at 600 dpi, that is about 4961 pixels
    // wide.
    const QRectF target(0, 0, paper.width() * device.logicalDpiX() / 25.4, paper.height() * device.logicalDpiY() / 25.4);
    for (int page = first; page <= last; ++page) {
        // begin() has already opened the first page, so newPage is called only between pages.
        if (page > first && !device.newPage()) {
            painter.end();
            return false;
        }
        PageRenderer::paint(painter, document.pages[size_t(page - 1)], paper, target);
    }
    return painter.end();
}

bool writePdf(const Document &document, const QString &fileName)
{
    QPdfWriter writer(fileName);
    // Set before print(), because the logical dpi decides the size of the target.
    writer.setResolution(kPdfResolution);
    writer.setCreator(QStringLiteral("Korva Expedição"));
    return print(document, writer);
}

} // namespace korva::forms::report
