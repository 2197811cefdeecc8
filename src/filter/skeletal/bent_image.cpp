// The map onto a stroke has no inverse where the picture folds, so the image is carried forwards: a grid over it is
// mapped, and each cell is painted as two triangles, inside which the map counts as affine.
#include "filter/skeletal/bent_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/engine_use.h"
#include "vekgfx/image.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/image.h"

using namespace TamMath;

namespace VekGfx {
namespace {

constexpr int32_t kPixelsPerCell = 6;
constexpr int32_t kFewestCells = 16;
constexpr int32_t kMostCells = 256;
/// Triangles overlap by this share of their size, so that rounding leaves no pixel between two of them.
constexpr double kOverlap = 1e-9;
constexpr int kColorChannels = 3;

struct Vertex {
    Vector2d pixel;   ///< In the result.
    Vector2d source;  ///< In the unit square of the source image.
};

/// The rows of a raster with one byte for each of its channels.
struct Pixels {
    Pixels(_RIMAGE* raster, int channelCount)
        : data(RIPGetImageDataPtr(raster)),
          width(RIPGetWidth(raster)),
          height(RIPGetHeight(raster)),
          stride(RIPGetBytesPerLine(raster)),
          channels(channelCount) {}

    uint8_t* At(int32_t x, int32_t y) const { return data + ptrdiff_t{y} * stride + ptrdiff_t{x} * channels; }

    /// Blends the four pixels nearest to a point of the unit square.
    void Sample(Vector2d at, uint8_t* result) const {
        const double x = std::clamp(at.x * width - 0.5, 0.0, width - 1.0);
        const double y = std::clamp(at.y * height - 0.5, 0.0, height - 1.0);
        const int32_t left = vek::Saturate(x), right = std::min(left + 1, width - 1);
        const int32_t low = vek::Saturate(y), high = std::min(low + 1, height - 1);
        for (int c = 0; c < channels; ++c) {
            const auto across = [&](int32_t row) {
                return At(left, row)[c] + (At(right, row)[c] - At(left, row)[c]) * (x - left);
            };
            result[c] = vek::Round<uint8_t>(std::lerp(across(low), across(high), y - low));
        }
    }

    uint8_t* data;
    int32_t width, height, stride;
    int channels;
};

struct MaskedPixels {
    Pixels colors;
    Pixels mask;
};

void PaintTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const MaskedPixels& from,
                   const MaskedPixels& to) {
    const Vector2d ab = b.pixel - a.pixel, ac = c.pixel - a.pixel;
    const double area = Cross(ab, ac);
    if (area == 0)
        return;
    const auto [left, right] = std::minmax({a.pixel.x, b.pixel.x, c.pixel.x});
    const auto [bottom, top] = std::minmax({a.pixel.y, b.pixel.y, c.pixel.y});
    const int32_t lastX = std::min(vek::Saturate(right), to.mask.width - 1);
    const int32_t lastY = std::min(vek::Saturate(top), to.mask.height - 1);
    for (int32_t y = std::max(vek::Saturate(bottom), 0); y <= lastY; ++y) {
        for (int32_t x = std::max(vek::Saturate(left), 0); x <= lastX; ++x) {
            const Vector2d offset = Vector2d(x + 0.5, y + 0.5) - a.pixel;
            const double towardsB = Cross(offset, ac) / area, towardsC = Cross(ab, offset) / area;
            if (std::min({towardsB, towardsC, 1 - towardsB - towardsC}) < -kOverlap)
                continue;
            const Vector2d at = a.source + (b.source - a.source) * towardsB + (c.source - a.source) * towardsC;
            from.colors.Sample(at, to.colors.At(x, y));
            from.mask.Sample(at, to.mask.At(x, y));
        }
    }
}

/// The corners of `cells` x `cells` cells over the crop rectangle, row by row; none when they cannot be mapped.
std::vector<Vertex> MapGrid(const RIPImagePlacement& placement, const StrokeMapping& mapping, const MATRIX& toPixels,
                            int32_t cells) {
    MATRIX toSource = ConstructBBoxScaleMatrix(ToBounds(Upward(placement.imageRect)), true);
    if (!toSource.Invert())
        return {};
    const MATRIX toCrop = ConstructBBoxScaleMatrix(ToBounds(Upward(placement.cropRect)), true);
    const MATRIX toDocument = placement.ToDocument();

    std::vector<Vertex> grid;
    VekCrv::Polycurve corners;
    for (int32_t row = 0; row <= cells; ++row) {
        for (int32_t column = 0; column <= cells; ++column) {
            const Vector2d point = toCrop.TransformPoint(Vector2d(column, row) / cells);
            corners.MoveTo(ToPoint(toDocument.TransformPoint(point)));
            grid.push_back({.source = toSource.TransformPoint(point)});
        }
    }
    corners = mapping.Map(corners);
    if (corners.size() != grid.size())
        return {};
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i].pixel = toPixels.TransformPoint(ToVector(corners.points()[i]));
    return grid;
}

vek::RasterPtr NewRaster(R_IMG_ENUM type, tagSIZE size, uint8_t everyByte) {
    vek::RasterPtr raster(RIPCreateImageEx(type, size.cx, size.cy, 0, 0, kRasterSingleTile));
    if (raster)
        RIPMemsetData(raster.get(), everyByte);
    return raster;
}

/// The image's mask in eight bits; one opaque pixel when it has none.
vek::RasterPtr CoverageOf(const UDIIMG& image) {
    const _RIMAGE* mask = UDIIMGGetMask(&image);
    if (!mask)
        return NewRaster(kRasterCoverage, {1, 1}, UINT8_MAX);
    return vek::RasterPtr(RIPGetBitsPerPlane(mask) == 8 ? RIPDuplicateImageHeader(mask)
                                                        : UDII_ConvertImageType(mask, kRasterGray, kRasterSingleTile));
}

}  // namespace

udi::ImagePtr BendImage(UDIIMG& image, const RIPImagePlacement& placement, const StrokeMapping& mapping,
                        const tagRECT& area, tagSIZE size, const ColorSystem::ColorContext& context) {
    const udi::ImagePtr source = OwnDerivedImage(UDIIMGConvert(&image, kRasterBGR, context), &image);
    const vek::RasterPtr sourceMask = CoverageOf(image);
    vek::RasterPtr colors = NewRaster(kRasterBGR, size, UINT8_MAX);
    vek::RasterPtr mask = NewRaster(kRasterCoverage, size, 0);
    if (!source || !sourceMask || !colors || !mask)
        return nullptr;

    const int32_t cells = std::clamp(std::max(size.cx, size.cy) / kPixelsPerCell, kFewestCells, kMostCells);
    const MATRIX toPixels = ConstructRectTransformMatrix(ToBounds(area), ToBounds(tagRECT{0, size.cy, size.cx, 0}));
    const std::vector<Vertex> grid = MapGrid(placement, mapping, toPixels, cells);
    if (grid.empty())
        return nullptr;

    const MaskedPixels from{{UDIIMGGetBaseImage(source.get()), kColorChannels}, {sourceMask.get(), 1}};
    const MaskedPixels to{{colors.get(), kColorChannels}, {mask.get(), 1}};
    for (int32_t row = 0; row < cells; ++row) {
        for (int32_t column = 0; column < cells; ++column) {
            const Vertex* lower = &grid[row * (cells + 1) + column];
            const Vertex* upper = lower + cells + 1;
            PaintTriangle(lower[0], lower[1], upper[1], from, to);
            PaintTriangle(lower[0], upper[1], upper[0], from, to);
        }
    }

    udi::ImagePtr bent(UDIIMGCreateFromPEXIMG(colors.release(), mask.release()));
    if (bent) {
        bent->maskRop = image.maskRop;
        bent->opacity = image.opacity;
        bent->tintList = image.tintList;
    }
    return bent;
}

}  // namespace VekGfx
