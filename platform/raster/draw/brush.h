// What the inside of a shape is painted with, when that is more than one colour.
#pragma once

#include "raster/span/compositor.h"
#include "vekplatform/raster/rect.h"

namespace vek::raster {

/// A brush is made for the source format of one compositor.
class Brush {
public:
    virtual ~Brush() = default;

    /// Draws a span that starts within the compositor's bounds. `coverage` is null for full.
    virtual void Paint(Compositor& compositor, int32_t x, int32_t y, int32_t count, const uint8_t* coverage) = 0;

    /// Paints the whole of `rect`.
    void PaintRect(Compositor& compositor, const tagRECT& rect);
};

inline void Brush::PaintRect(Compositor& compositor, const tagRECT& rect) {
    const tagRECT area = RRectOverlap(rect, compositor.bounds());
    for (int32_t y = area.bottom; y <= area.top; ++y)
        Paint(compositor, area.left, y, RRectWidth(area), nullptr);
}

}  // namespace vek::raster
