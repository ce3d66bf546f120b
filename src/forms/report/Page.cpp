/*
 * Collects a page's text items, skipping lines, rectangles and images, in the order they were
 * added.
 */
#include "Page.h"

namespace korva::forms::report {

QStringList Page::texts() const
{
    QStringList result;
    for (const PageItem &item : m_items) {
        if (const auto *text = std::get_if<TextItem>(&item))
            result << text->text;
    }
    return result;
}

} // namespace korva::forms::report
