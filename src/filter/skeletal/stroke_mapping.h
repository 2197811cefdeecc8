// How a picture is laid along a spine.
#pragma once

#include "vekplatform/curve/stroke_map.h"

namespace VekGfx {

/// The arguments of `VekCrv::MapToStroke`.
struct StrokeMapping {
    /// Empty when there is no stroke, or it cannot carry the picture.
    VekCrv::Polycurve Map(vek::PathView path) const {
        if (!stroke)
            return {};
        return VekCrv::MapToStroke(path, pictureRect, *stroke, widthScale, rangeStart, rangeEnd);
    }

    const CCrvStroke* stroke = nullptr;
    tagRECT pictureRect{};
    double widthScale = 1;
    double rangeStart = 0;
    double rangeEnd = 1;
};

}  // namespace VekGfx
