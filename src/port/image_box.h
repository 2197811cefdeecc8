// Where the picture of an image payload lands.
#pragma once

#include <optional>

#include "vekgfx/core/payload/images.h"
#include "vekplatform/math/matrix.h"

namespace VekGfx {

/// The box of the crop rectangle under the image's matrix, which acts about that rectangle's left-bottom corner.
/// Nothing without a crop rectangle.
inline std::optional<tagRECT> PlacedCropBox(const UDI_IMAGEDATA& image) {
    if (!image.cropRect)
        return std::nullopt;
    if (!image.matrix)
        return *image.cropRect;
    const TamMath::Vector2d corner = TamMath::ToVector({image.cropRect->left, image.cropRect->bottom});
    return TamMath::GetTransformedBBox(*image.cropRect, TamMath::ConstructTransformAroundMatrix(*image.matrix, corner));
}

}  // namespace VekGfx
