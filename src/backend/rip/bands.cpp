// The sizes and buffers of bands.
#include "backend/rip/bands.h"

#include <algorithm>
#include <climits>

#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekgfx/outline/postscript_pattern.h"
#include "vekplatform/raster/image.h"

namespace VekGfx::rip {
namespace {

constexpr int32_t kMinBandSide = 32;

int32_t Halved(int32_t side) {
    const int32_t units = (side - 1) / (2 * kBandAlignment) + 1;
    return std::max(units * kBandAlignment, kMinBandSide);
}

}  // namespace

tagSIZE BandSize(const tagRECT& area, int64_t maxPixels) {
    tagSIZE size{vek::RRectWidth(area), vek::RRectHeight(area)};
    while (int64_t{size.cx} * size.cy > maxPixels) {
        int32_t& longer = size.cx > size.cy ? size.cx : size.cy;
        if (longer <= kMinBandSide)
            break;
        longer = Halved(longer);
    }
    return size;
}

tagSIZE FillBands::Reserve(const tagRECT& area, std::span<const R_IMG_ENUM> types) {
    int32_t bits = CHAR_BIT;
    for (const R_IMG_ENUM type : types)
        bits = std::max(bits, vek::RasterTypeBits(type));
    for (int64_t pixels = kBudgetBytes * CHAR_BIT / bits; pixels >= kMinBandSide * kMinBandSide; pixels /= 2) {
        if (const tagSIZE size = BandSize(area, pixels); Provide(size, types))
            return size;
    }
    return {0, 0};
}

bool FillBands::Provide(tagSIZE size, std::span<const R_IMG_ENUM> types) {
    m_buffers.resize(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        const _RIMAGE* old = m_buffers[i].get();
        if (RIPGetImageType(old) == types[i] && RIPGetWidth(old) >= size.cx && RIPGetHeight(old) >= size.cy)
            continue;
        m_buffers[i].reset();
        m_buffers[i].reset(RIPCreateImageEx(types[i], size.cx, size.cy, 0, 0, kRasterSingleTile));
        if (!m_buffers[i])
            return false;
    }
    return true;
}

RIPFountainVector FountainVector(const TOV_FOUNTAINFILL& fountain, const tagRECT& box, const MATRIX& toPixels) {
    using TamMath::Vector2d;
    const TamMath::Bounds bounds = TamMath::ToBounds(box);
    if (!fountain.IsLinear()) {
        PlanarFillParams planar;
        GetPlanarFillParams(fountain, planar, bounds, MATRIX());
        return {toPixels.TransformPoint(planar.center), toPixels.TransformPoint(planar.edgePoint),
                toPixels.TransformPoint(planar.anglePoint)};
    }

    LinearFillParams linear;
    GetLinearFillParams(fountain, linear, bounds, MATRIX());
    const Vector2d half = linear.projectedEnd - linear.middle;
    const Vector2d middle = toPixels.TransformPoint(linear.middle);
    // Pixels that are not square tilt the bands against the line, which has to be square to them again.
    Vector2d across = toPixels(half);
    const Vector2d along = toPixels(Vector2d{-half.y, half.x});
    if (const double squaredLength = along.x * along.x + along.y * along.y; squaredLength > 0)
        across = across - along * ((across.x * along.x + across.y * along.y) / squaredLength);
    return {middle, middle + across, middle};
}

std::optional<_RS> PostScriptPlaceholderState(const ColorSystem::ColorContext& context, tagRECT& area) {
    std::optional<RIPFillMode> pattern = TOVCreatePostscriptFillMode();
    if (!pattern)
        return std::nullopt;
    static_assert(kBandAlignment % kPostScriptPatternSide == 0);
    area.left -= area.left % kPostScriptPatternSide;
    area.bottom -= area.bottom % kPostScriptPatternSide;
    return _RS{.colorContext = context, .fillMode = std::move(*pattern)};
}

}  // namespace VekGfx::rip
