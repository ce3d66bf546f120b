#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace korva::forms::report {

// What a produced page holds, in millimetres from the paper's top-left corner. Kept as plain
// items rather than painter commands so that any device can draw them at its own resolution,
// and so that the content of a page can be read back.
struct TextItem {
    QRectF rect;
    QString text;
    QFont font; // point size
    int flags = 0; // Qt::AlignmentFlag | Qt::TextFlag
    QColor color = Qt::black;
};

struct LineItem {
    QLineF line;
    qreal width = 0.2;
    QColor color = Qt::black;
};

struct RectItem {
    QRectF rect;
    QColor fill;   // invalid: not filled
    QColor border; // invalid: no border
    qreal borderWidth = 0.2;
};

struct ImageItem {
    QRectF rect;
    QImage image;
};

using PageItem = std::variant<TextItem, LineItem, RectItem, ImageItem>;

class Page {
public:
    void add(PageItem item) { m_items.push_back(std::move(item)); }
    const std::vector<PageItem> &items() const { return m_items; }

    // Every text on the page in the order it was drawn.
    QStringList texts() const;

private:
    std::vector<PageItem> m_items;
};

} // namespace korva::forms::report
