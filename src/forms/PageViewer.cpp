/*
 * Shows one page of a report document inside a scroll area, drawn by an inner canvas that paints
 * the current page at the viewer's scale with a dead-space margin around it. relayout derives the
 * scale from the zoom mode, the paper size and the viewport, then resizes the canvas so the scroll
 * bars follow it. Page changes and status text are reported through signals. Without a document
 * the layout uses a 210 by 297 mm page.
 */
#include "PageViewer.h"

#include "report/Document.h"
#include "report/PageRenderer.h"

#include <QPainter>
#include <QScrollBar>

namespace korva::forms {

class PageViewer::PageCanvas : public QWidget {
public:
    explicit PageCanvas(PageViewer *viewer) : QWidget(viewer), m_viewer(viewer) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const report::Document *document = m_viewer->document();
        // An empty document leaves only the dark background.
        if (!document || document->pages.empty())
            return;
        const QRectF page(QPointF(kDeadSpace, kDeadSpace), QSizeF(m_viewer->pageSizeInPixels()));
        painter.fillRect(page, palette().color(QPalette::Base));
        // setDocument resets m_page to 0 and gotoPage clamps it, which keeps this index within the
        // pages.
        report::PageRenderer::paint(painter, document->pages[size_t(m_viewer->m_page)],
                                    document->setup.paperSize(), page);
    }

private:
    PageViewer *m_viewer;
};

PageViewer::PageViewer(QWidget *parent) : QScrollArea(parent), m_canvas(new PageCanvas(this))
{
    setObjectName(QStringLiteral("ppViewer1"));
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidgetResizable(false);
    setWidget(m_canvas);
    relayout();
}

PageViewer::~PageViewer() = default;

void PageViewer::setDocument(const report::Document *document)
{
    m_document = document;
    // Each new document opens at its first page, scrolled to the top.
    m_page = 0;
    relayout();
    scrollToTop();
    if (m_document) {
        emit pageChanged(absolutePageNo());
        setStatus(QStringLiteral("Página %1 de %2").arg(absolutePageNo()).arg(pageCount()));
    } else {
        setStatus(QString());
    }
}

int PageViewer::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

void PageViewer::gotoPage(int pageNo)
{
    if (!m_document || m_document->pages.empty())
        return;
    // Clamps to 1..pageCount and makes it zero-based: 0 goes to the first page, 99 of 5 goes to
    // the fifth.
    const int page = qBound(1, pageNo, pageCount()) - 1;
    // Asking for the current page returns without scrolling or signals.
    if (page == m_page)
        return;
    m_page = page;
    scrollToTop();
    m_canvas->update();
    emit pageChanged(absolutePageNo());
    setStatus(QStringLiteral("Página %1 de %2").arg(absolutePageNo()).arg(pageCount()));
}

void PageViewer::setZoom(Zoom zoom, int percent)
{
    m_zoom = zoom;
    m_percent = percent;
    relayout();
}

QSize PageViewer::pageSizeInPixels() const
{
    const QSizeF paper = m_document ? m_document->setup.paperSize() : QSizeF(210, 297);
    return (paper * m_scale).toSize();
}

void PageViewer::relayout()
{
    const QSizeF paper = m_document ? m_document->setup.paperSize() : QSizeF(210, 297);
    // Logical DPI over 25.4 mm per inch gives pixels per millimetre; at 96 DPI that is about 3.78,
    // so 100 percent shows the paper at its real size.
    const qreal pixelsPerMm = logicalDpiX() / 25.4;
    const QSize room = maximumViewportSize() - QSize(2 * kDeadSpace, 2 * kDeadSpace);
    switch (m_zoom) {
    case Zoom::Percent:
        m_scale = pixelsPerMm * m_percent / 100.0;
        break;
    case Zoom::PageWidth:
        // Example: 800 px of room over 210 mm gives about 3.81 px per mm.
        m_scale = room.width() / paper.width();
        // A page taller than the window brings the vertical scroll bar, which takes width.
        if (paper.height() * m_scale > room.height())
            m_scale = (room.width() - verticalScrollBar()->sizeHint().width()) / paper.width();
        break;
    case Zoom::WholePage:
        // The smaller of the two fits keeps the whole page in view.
        m_scale = qMin(room.width() / paper.width(), room.height() / paper.height());
        break;
    }
    // The floor keeps the scale positive when the viewport is smaller than the margins.
    m_scale = qMax(m_scale, 0.05);
    m_canvas->resize(pageSizeInPixels() + QSize(2 * kDeadSpace, 2 * kDeadSpace));
    m_canvas->update();
}

void PageViewer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Percent zoom does not depend on the window size, so only the fitting modes need a relayout.
    if (m_zoom != Zoom::Percent)
        relayout();
}

void PageViewer::scrollSteps(Qt::Orientation orientation, int steps)
{
    QScrollBar *bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // A negative steps value scrolls up or left.
    bar->setValue(bar->value() + steps * bar->singleStep());
}

void PageViewer::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void PageViewer::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool PageViewer::atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool PageViewer::atBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void PageViewer::setStatus(const QString &status)
{
    // Emits statusChanged only when the text actually changes.
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

} // namespace korva::forms
