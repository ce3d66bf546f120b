#pragma once

#include <QScrollArea>

namespace korva::forms {

namespace report {
struct Document;
}

// Shows one page of a produced report at a time, at a zoom, with dead space around the page.
class PageViewer : public QScrollArea {
    Q_OBJECT
public:
    enum class Zoom { PageWidth, WholePage, Percent };
    static constexpr int kDeadSpace = 30;

    explicit PageViewer(QWidget *parent = nullptr);
    ~PageViewer() override;

    // Not owned; must outlive the viewer or be replaced. nullptr shows nothing.
    void setDocument(const report::Document *document);
    const report::Document *document() const { return m_document; }

    int pageCount() const;
    int absolutePageNo() const { return m_document ? m_page + 1 : 0; }
    void gotoPage(int pageNo); // 1-based, clamped; shows the top of the page
    void firstPage() { gotoPage(1); }
    void priorPage() { gotoPage(absolutePageNo() - 1); }
    void nextPage() { gotoPage(absolutePageNo() + 1); }
    void lastPage() { gotoPage(pageCount()); }

    void setZoom(Zoom zoom, int percent = 100);
    Zoom zoom() const { return m_zoom; }
    // Screen pixels per millimetre of paper at the current zoom.
    qreal scale() const { return m_scale; }
    QSize pageSizeInPixels() const;

    void scrollSteps(Qt::Orientation orientation, int steps);
    void scrollToTop();
    void scrollToBottom();
    bool atTop() const;
    bool atBottom() const;

    QString status() const { return m_status; }

signals:
    void pageChanged(int absolutePageNo);
    void statusChanged(const QString &status);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class PageCanvas;

    void relayout();
    void setStatus(const QString &status);

    PageCanvas *m_canvas = nullptr; // owned by the scroll area
    const report::Document *m_document = nullptr;
    int m_page = 0;
    Zoom m_zoom = Zoom::PageWidth;
    int m_percent = 100;
    qreal m_scale = 1;
    QString m_status;
};

} // namespace korva::forms
