#pragma once

#include "Page.h"

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace korva::forms::report {

// Draws a produced page onto any painter: the screen at a zoom, a printer, a PDF file.
class PageRenderer {
public:
    // paperSize in millimetres; target in the painter's coordinates.
    static void paint(QPainter &painter, const Page &page, const QSizeF &paperSize, const QRectF &target);
};

} // namespace korva::forms::report
