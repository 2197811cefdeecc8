// The runtime shaders: colour ramps laid over the four fountain geometries, and tiles laid over an object.
// Each is null when its program does not compile or it has nothing to sample.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "include/core/SkMatrix.h"
#include "include/core/SkShader.h"
#include "include/core/SkTileMode.h"
#include "vekgfx/skia/params.h"

namespace VekGfx::skia {

/// A ramp of colours, and how it is laid out in the frame of its fountain.
struct RampLayout {
    std::span<const uint32_t> ramp;  ///< Pixels of `colorType`, not premultiplied. The first lies at parameter 0.
    UDI_SKIA_PARAM::ColorType colorType;
    SkTileMode tileMode;
    SkMatrix localMatrix;
    bool smooth;                     ///< Neighbouring entries are mixed; otherwise each is a band.
    std::optional<float> pixelSize;  ///< In units of the frame. With it, the edges of bands are anti-aliased.
};

/// The parameter is x.
sk_sp<SkShader> MakeLinearRampShader(const RampLayout& layout);
/// The parameter is the distance from the origin.
sk_sp<SkShader> MakeRadialRampShader(const RampLayout& layout);
/// The parameter is the angle in turns times `angleScale`. The x axis runs through the middle of the first band.
sk_sp<SkShader> MakeConicalRampShader(float angleScale, RampLayout layout);
/// The parameter is the larger distance from the two axes.
sk_sp<SkShader> MakeSquareRampShader(const RampLayout& layout);

/// `tiles`, which repeats by itself, under `placement`.
sk_sp<SkShader> MakePatternWrapShader(sk_sp<SkShader> tiles, const SkMatrix& placement);

/// The same with each row of tiles, or each column, shifted against the one before by `offsetPercent` of a tile.
/// The seams between them are softened over `smoothingWidth`. Lengths are in the space of the tiles.
sk_sp<SkShader> MakeOffsetTileShader(sk_sp<SkShader> tiles, float tileWidth, float tileHeight, float offsetPercent,
                                     bool columns, std::optional<float> smoothingWidth, const SkMatrix& placement);

}  // namespace VekGfx::skia
