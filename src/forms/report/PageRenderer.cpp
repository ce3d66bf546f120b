/*
 * Draws a page's millimetre items onto any painter, scaling x and y separately into a target
 * rectangle, so one page serves a zoomed screen, a printer or a PDF. Line and border widths scale
 * with the vertical factor. Font sizes also follow the vertical factor, converted from paper
 * points to the device's points. The painter's state is saved before the items and restored after
 * them.
 */
#include "PageRenderer.h"

#include <QPaintDevice>
#include <QPainter>

namespace korva::forms::report {

namespace {

// Keeps the scaled font size above zero at very small zooms.
constexpr qreal kMinPointSize = 0.1;

} // namespace

void PageRenderer::paint(QPainter &painter, const Page &page, const QSizeF &paperSize, const QRectF &target)
{
    // Pixels per millimetre. A4 portrait drawn into a 4961 × 7016 target gives about 23.62 on both
    // axes.
    const qreal sx = target.width() / paperSize.width();
    const qreal sy = target.height() / paperSize.height();
    const auto mapRect = [&](const QRectF &r) {
        return QRectF(target.x() + r.x() * sx, target.y() + r.y() * sy, r.width() * sx, r.height() * sy);
    };
    const auto mapPoint = [&](const QPointF &p) { return QPointF(target.x() + p.x() * sx, target.y() + p.y() * sy); };
    // Fonts are given in points on paper; on this device a point of paper is sy * 25.4 / 72 of
    // its pixels, whatever its resolution.
    const qreal deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    // At 23.62 px/mm on a 600 dpi device, the scale is about 1.0, so a 9-point font stays 9
    // points. At 1 px/mm on a 96 dpi screen, it is 0.265: 9 points become 2.38 device points,
    // which is about 3.2 px, the same 3.2 mm.
    const qreal fontScale = sy * 25.4 / deviceDpi;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PageItem &item : page.items()) {
        if (const auto *text = std::get_if<TextItem>(&item)) {
            // The font is copied for this device, so its metrics are the device's own.
            QFont font(text->font, painter.device());
            // A font with no point size (for example one sized in pixels) is drawn at 9 points.
            const qreal points = text->font.pointSizeF() > 0 ? text->font.pointSizeF() : 9.0;
            font.setPointSizeF(qMax(kMinPointSize, points * fontScale));
            painter.setFont(font);
            painter.setPen(text->color);
            // TextDontClip lets text longer than its rectangle spill over instead of being cut.
            painter.drawText(mapRect(text->rect), text->flags | Qt::TextDontClip, text->text);
        } else if (const auto *line = std::get_if<LineItem>(&item)) {
            painter.setPen(QPen(line->color, line->width * sy));
            painter.drawLine(mapPoint(line->line.p1()), mapPoint(line->line.p2()));
        } else if (const auto *rect = std::get_if<RectItem>(&item)) {
            // An invalid colour means no pen or no brush.
            painter.setPen(rect->border.isValid() ? QPen(rect->border, rect->borderWidth * sy) : QPen(Qt::NoPen));
            painter.setBrush(rect->fill.isValid() ? QBrush(rect->fill) : QBrush(Qt::NoBrush));
            painter.drawRect(mapRect(rect->rect));
            // Clears the brush after each rectangle, so no fill stays set for the next item.
            painter.setBrush(Qt::NoBrush);
        } else if (const auto *image = std::get_if<ImageItem>(&item)) {
            painter.drawImage(mapRect(image->rect), image->image);
        }
    }
    painter.restore();
}

} // namespace korva::forms::report
