#include "BandContext.h"

namespace korva::forms::report {

QVariant BandContext::value(int column) const
{
    if (!row || column < 0 || column >= row->size())
        return {};
    return row->at(column);
}

QVariant BandContext::value(const QString &column) const
{
    if (!columns)
        return {};
    // Column names are read case-insensitively, as the database folds them.
    for (int i = 0; i < columns->size(); ++i) {
        if (columns->at(i).compare(column, Qt::CaseInsensitive) == 0)
            return value(i);
    }
    return {};
}

} // namespace korva::forms::report
