/*
 * Records a band's drawing calls as items on its page, shifting them from the band's local
 * millimetres by the band's origin, and measures text height independently of the screen. Each
 * drawing call adds exactly one item; nothing is painted here and nothing is clipped to the band's
 * size.
 */
#include "Canvas.h"

#include <QFontMetricsF>

namespace korva::forms::report {

namespace {

// 720 dpi is about 28.35 dots per millimetre.
constexpr qreal kMeasureDpi = 720.0;

// Text is measured at a fine fixed resolution so that layout does not depend on the screen.
const QImage &measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 720 / 0.0254 = 28346.46…, which rounds to 28346 dots per metre.
        const int dotsPerMeter = qRound(kMeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

} // namespace

Canvas::Canvas(Page &page, const QPointF &origin, const QSizeF &size)
    : m_page(page), m_origin(origin), m_size(size)
{
}

void Canvas::text(const QRectF &rect, const QString &text, const QFont &font, int flags, const QColor &color)
{
    m_page.add(TextItem{place(rect), text, font, flags, color});
}

void Canvas::line(const QPointF &from, const QPointF &to, qreal width, const QColor &color)
{
    m_page.add(LineItem{QLineF(from + m_origin, to + m_origin), width, color});
}

void Canvas::rect(const QRectF &rect, const QColor &fill, const QColor &border, qreal borderWidth)
{
    m_page.add(RectItem{place(rect), fill, border, borderWidth});
}

void Canvas::image(const QRectF &rect, const QImage &image)
{
    m_page.add(ImageItem{place(rect), image});
}

qreal Canvas::textHeight(qreal width, const QString &text, const QFont &font, int flags)
{
    const qreal dotsPerMm = kMeasureDpi / 25.4;
    const QFontMetricsF metrics(font, &measureDevice());
    // The width is converted to dots; with 50 mm, that is about 1417 dots. A height of 1e6 dots
    // leaves the wrap unbounded. Empty text is measured as a space, so it still takes one line.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width * dotsPerMm, 1e6), flags,
                                               text.isEmpty() ? QStringLiteral(" ") : text);
    // Converts the result from dots back to millimetres.
    return bounds.height() / dotsPerMm;
}

} // namespace korva::forms::report
