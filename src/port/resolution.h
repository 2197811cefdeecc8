// The limit that back ends put on the size of rasterised effects.
#pragma once

#include <cmath>
#include <cstdlib>

#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/math/units.h"

namespace VekGfx {

/// The size of `logical`, edges included, at `dpi` when that is smaller than `deviceSize` both ways; else the latter.
inline tagSIZE LimitedToResolution(tagSIZE deviceSize, const tagRECT& logical, double dpi) {
    const auto pixels = [perKilometer = std::round(dpi * vek::kInchesPerKilometer)](int64_t extent) {
        const auto length = static_cast<double>(std::abs(extent) + 1);
        return std::max(vek::Round(UNITConvertBaseToUnit(vek::Unit::Pixel, perKilometer, length)), 1);
    };
    const tagSIZE limited{pixels(TamMath::GetRectWidth(logical)), pixels(TamMath::GetRectHeight(logical))};
    return limited.cx < deviceSize.cx && limited.cy < deviceSize.cy ? limited : deviceSize;
}

}  // namespace VekGfx
