// Where the picture of an image payload lands.
#pragma once

#include <optional>

#include "vekgfx/core/payload/images.h"
#include "vekplatform/math/matrix.h"

namespace VekGfx {

/// The image's matrix as it acts about the origin. Without a crop rectangle, the corner is that of the whole image.
inline MATRIX PlacementMatrix(const UDI_IMAGEDATA& image) {
    const tagRECT* anchor = image.cropRect ? image.cropRect : image.imageRect;
    if (!image.matrix || !anchor)
        return image.matrix ? *image.matrix : MATRIX();
    return TamMath::ConstructTransformAroundMatrix(*image.matrix, TamMath::ToVector({anchor->left, anchor->bottom}));
}

/// The box of the crop rectangle under the image's matrix, which acts about that rectangle's left-bottom corner.
/// Nothing without a crop rectangle.
inline std::optional<tagRECT> PlacedCropBox(const UDI_IMAGEDATA& image) {
    if (!image.cropRect)
        return std::nullopt;
    if (!image.matrix)
        return *image.cropRect;
    return TamMath::GetTransformedBBox(*image.cropRect, PlacementMatrix(image));
}

}  // namespace VekGfx
