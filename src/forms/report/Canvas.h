#pragma once

#include "Page.h"

#include <QPointF>

namespace korva::forms::report {

// Where a band draws itself: millimetres from the band's top-left corner, recorded on its page.
class Canvas {
public:
    Canvas(Page &page, const QPointF &origin, const QSizeF &size);

    qreal width() const { return m_size.width(); }
    qreal height() const { return m_size.height(); }

    void text(const QRectF &rect, const QString &text, const QFont &font,
              int flags = Qt::AlignLeft | Qt::AlignVCenter, const QColor &color = Qt::black);
    void line(const QPointF &from, const QPointF &to, qreal width = 0.2, const QColor &color = Qt::black);
    void rect(const QRectF &rect, const QColor &fill, const QColor &border = QColor(), qreal borderWidth = 0.2);
    void image(const QRectF &rect, const QImage &image);

    // Height in millimetres the text takes at the given width (word-wrapped when flags ask).
    static qreal textHeight(qreal width, const QString &text, const QFont &font,
                            int flags = Qt::AlignLeft | Qt::TextWordWrap);

private:
    QRectF place(const QRectF &rect) const { return rect.translated(m_origin); }

    Page &m_page;
    QPointF m_origin;
    QSizeF m_size;
};

} // namespace korva::forms::report
