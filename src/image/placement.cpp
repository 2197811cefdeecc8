// The arithmetic of image placements.
#include "image/placement.h"

#include "vekgfx/core/payload/images.h"
#include "vekplatform/math/rect.h"

// Turns a payload into a crop rectangle, an image rectangle and a matrix, and maps the cropped
// frame to the document with them.
RIPImagePlacement RIPImagePlacement::Of(const UDI_IMAGEDATA& image) {
    return {image.cropRect ? *image.cropRect : *image.imageRect, *image.imageRect,
            image.matrix ? *image.matrix : MATRIX()};
}

MATRIX RIPImagePlacement::ToDocument() const {
    return TamMath::ConstructTransformAroundMatrix(matrix, TamMath::ToVector(tagPOINT{cropRect.left, cropRect.bottom}));
}

VekCrv::RectanglePath RIPImagePlacement::Frame() const {
    VekCrv::RectanglePath frame = VekCrv::BuildRectangle(cropRect);
    ToDocument().TransformPoints(std::span<tagPOINT>(frame.points));
    return frame;
}

void RIPNormalizePlacement(RIPImagePlacement& placement) {
    // Both offsets are read before `cropRect` moves, since all three members need the same ones. A
    // corner at (100, 200) shifts the rectangles by (-100, -200) and the matrix by (100, 200).
    const int64_t x = placement.cropRect.left;
    const int64_t y = placement.cropRect.bottom;
    placement.cropRect = TamMath::Translated(placement.cropRect, -x, -y);
    placement.imageRect = TamMath::Translated(placement.imageRect, -x, -y);
    UTLTranslateMatrix(placement.matrix, static_cast<double>(x), static_cast<double>(y));
}
