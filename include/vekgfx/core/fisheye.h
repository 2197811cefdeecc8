// The point map of a fisheye lens.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/math/geometry.h"

/// The circle, in document units, and how strongly its inside is bent.
struct FisheyeParams {
    static constexpr int32_t kFullStep = 100;

    int32_t centerX = 0;
    int32_t centerY = 0;
    int32_t radius = 0;
    int32_t magnitude = 0;  ///< In hundredths of a step. Positive bulges, negative pinches.
};

using FISHEYE = FisheyeParams;

/// Moves the points inside the circle along their radii, in place; the others keep their distance. The direction of
/// every point is cut to whole thousandths of a radian. Answers 1.
VEKGFX_API int FisheyeTransform(const FisheyeParams* lens, tagPOINT* points, unsigned int count);
