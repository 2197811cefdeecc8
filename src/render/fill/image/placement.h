// The matrix with which an image is placed.
#pragma once

#include "vekplatform/math/matrix.h"

namespace VekGfx {

/// `transform`, or the identity for null, acting about the left-bottom corner of the part that is drawn.
inline MATRIX ImagePlacement(const MATRIX* transform, const tagRECT& part) {
    const tagPOINT corner{part.left, part.bottom};
    return transform ? TamMath::ConstructTransformAroundMatrix(*transform, TamMath::ToVector(corner)) : MATRIX();
}

}  // namespace VekGfx
