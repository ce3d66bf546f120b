#pragma once

#include "BandContext.h"
#include "Canvas.h"

#include <functional>

namespace korva::forms::report {

// A horizontal strip of a report page: its height and how it draws itself.
class Band {
public:
    using Paint = std::function<void(Canvas &, const BandContext &)>;
    using Height = std::function<qreal(const BandContext &)>;

    Band() = default;
    Band(qreal height, Paint paint) : m_height(height), m_paint(std::move(paint)) {}

    // A band whose height depends on what it shows (a long text, an optional line). It is
    // asked once per placement, in report order, before the band is drawn.
    Band &setHeight(Height height)
    {
        m_heightFn = std::move(height);
        return *this;
    }

    bool isNull() const { return !m_paint && !m_heightFn && m_height <= 0; }
    qreal heightFor(const BandContext &context) const { return m_heightFn ? m_heightFn(context) : m_height; }
    void paint(Canvas &canvas, const BandContext &context) const
    {
        if (m_paint)
            m_paint(canvas, context);
    }

private:
    qreal m_height = 0;
    Height m_heightFn;
    Paint m_paint;
};

} // namespace korva::forms::report
