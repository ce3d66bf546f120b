#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

namespace korva::forms::report {

// Paper and margins of a report, in millimetres. The system's reports are all on A4.
struct PageSetup {
    bool landscape = false;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35};

    QSizeF paperSize() const;
    // The paper less the margins: where the bands go.
    QRectF contentRect() const;
};

} // namespace korva::forms::report
