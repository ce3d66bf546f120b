#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace korva::forms::report {

// What a band knows when it is measured and drawn.
struct BandContext {
    int pageNumber = 0;         // 1-based
    int pageCount = 0;          // known when drawing; 0 while measuring
    int rowIndex = -1;          // the detail row, -1 outside the detail band
    const QVariantList *row = nullptr; // detail: its row; page header: the page's first row;
                                       // page footer and summary: the last row placed so far
    const QStringList *columns = nullptr;
    QDateTime issued;           // the moment the report was produced

    // Null when there is no row or no such column.
    QVariant value(int column) const;
    QVariant value(const QString &column) const;
};

} // namespace korva::forms::report
