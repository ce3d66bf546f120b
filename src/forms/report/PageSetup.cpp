/*
 * Gives A4 in millimetres, swapped for landscape, and the content area inside the margins.
 */
#include "PageSetup.h"

namespace korva::forms::report {

QSizeF PageSetup::paperSize() const
{
    const QSizeF a4(210.0, 297.0);
    return landscape ? a4.transposed() : a4;
}

QRectF PageSetup::contentRect() const
{
    return QRectF(QPointF(0, 0), paperSize()).marginsRemoved(margins);
}

} // namespace korva::forms::report
