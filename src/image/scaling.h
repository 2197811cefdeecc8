// Scaling all plates of a level, and its mask, alike.
#pragma once

#include <array>

#include "image/assembly.h"

namespace VekGfx::image {

/// By which the sides of the usual reduced levels are divided.
inline constexpr std::array<int32_t, 3> kReductionFactors{2, 4, 8};

/// How the base level of `image` is best brought to `size`.
RIPStretchMode ScalingMode(const UDIIMG& image, tagSIZE size);

/// Null when a side is below 1, and on failure.
LevelPtr ScaleLevel(const UDIIMG_LEVEL& source, tagSIZE size, RIPStretchMode mode);

}  // namespace VekGfx::image
