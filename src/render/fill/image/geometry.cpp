// From an image's rectangle to where it lands, and from a point back to its pixel.
#include "render/fill/image/placement.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"

namespace {

// Maps a rectangle through a matrix to its bounding box, and goes the opposite way from a point to
// an image pixel and its colour. The colour lookup finds the pixel first, then tests the mask
// there, and reads the raster last. Ratios put 1 in place of a zero count, so an empty side
// neither divides by zero nor flattens the matrix.
double RatioOf(int64_t pixels, int64_t units) {
    return static_cast<double>(pixels != 0 ? pixels : 1) / static_cast<double>(units != 0 ? units : 1);
}

bool IsBlack(const CLR_COLORSPEC& color) {
    return color.GetGray() == 0 && color.GetRed() == 0 && color.GetGreen() == 0 && color.GetBlue() == 0;
}

}  // namespace

void TOVIMGTransformRect(tagRECT* out, const MATRIX* matrix, const tagRECT* in, bool inclusive) {
    if (!out || !in)
        return;
    tagRECT edges = TamMath::Upward(*in);
    if (inclusive) {
        // The far edges move out by one so that the box covers whole pixels: 0 to 9 at scale 2
        // maps as 0 to 20, and taking one off afterwards gives 19.
        edges.right = vek::Saturate(int64_t{edges.right} + 1);
        edges.top = vek::Saturate(int64_t{edges.top} + 1);
    }
    std::array<tagPOINT, 4> corners = TamMath::GetRectCorners(edges);
    if (matrix)
        matrix->TransformPoints(corners);
    *out = TamMath::GetPointsBBox(corners);
    // A side that collapsed to nothing is left alone, since taking one off would put right before
    // left.
    if (inclusive && out->right > out->left)
        --out->right;
    if (inclusive && out->top > out->bottom)
        --out->top;
}

void TransformRectInclusive(tagRECT* out, const MATRIX* matrix, const tagRECT* in) {
    TOVIMGTransformRect(out, matrix, in, true);
}

void SetIdentityMatrix(MATRIX* matrix) {
    if (matrix)
        *matrix = {};
}

bool TOVIMGBitmapCoordinates(const _RIMAGE* raster, const tagRECT* dest, const MATRIX* transform, const tagRECT* part,
                             const tagPOINT* point, tagPOINT* pixel) {
    if (!raster || !dest || !point || !pixel)
        return false;
    MATRIX toPixels = VekGfx::ImagePlacement(transform, part ? *part : *dest);
    if (!toPixels.Invert())
        return false;
    const tagRECT pixels = vek::RasterRect(raster);
    // The inverse leads back to the units of dest, so its corner comes off before the scaling:
    // with left 100 and 50 pixels to 200 units, x 140 becomes 40 and then 10.
    UTLTranslateMatrix(toPixels, -static_cast<double>(dest->left), -static_cast<double>(dest->bottom));
    UTLStretchMatrix(toPixels, RatioOf(TamMath::GetRectWidth(pixels), TamMath::GetRectWidth(*dest)),
                     RatioOf(TamMath::GetRectHeight(pixels), TamMath::GetRectHeight(*dest)));
    *pixel = toPixels.TransformPoint(*point);
    return TamMath::IsPointInRect(pixels, *pixel);
}

bool TOVIMGGetColorFromBitmap(const UDIIMG* image, const tagRECT* dest, const MATRIX* transform, const tagRECT* part,
                              CLR_COLORSPEC* color, const tagPOINT* point) {
    _RIMAGE* mask = nullptr;
    const _RIMAGE* raster = UDIIMGGetBaseImageWithMask(image, &mask);
    tagPOINT pixel{};
    if (!color || !TOVIMGBitmapCoordinates(raster, dest, transform, part, point, &pixel))
        return false;
    if (mask) {
        CLR_COLORSPEC coverage;
        const bool isRead = RIPGetPixelAt(coverage, mask, pixel.x, pixel.y);
        // A masked-out pixel answers black and true, an unreadable one white and false. Any other
        // coverage, however faint, gives the raster's own colour.
        if (!isRead || IsBlack(coverage)) {
            const uint8_t level = isRead ? 0 : 255;
            *color = CLR_COLORSPEC::MakeRGB(level, level, level);
            return isRead;
        }
    }
    return RIPGetPixelAt(*color, raster, pixel.x, pixel.y);
}
