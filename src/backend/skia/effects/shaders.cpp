// The programs of the runtime shaders. Each variant is a few interchangeable pieces of source, joined when its key is
// first asked for.
#include "backend/skia/effects/shaders.h"

#include <initializer_list>

#include "backend/skia/effects/effect_cache.h"
#include "include/core/SkData.h"
#include "include/core/SkImage.h"
#include "include/core/SkSamplingOptions.h"

namespace VekGfx::skia {
namespace {

// The pieces are joined only when the key is not cached, so a key must stand for one list of
// pieces. Whatever else varies has to come in through the uniforms, the child or the matrix.
sk_sp<SkShader> Instantiate(uint32_t key, std::initializer_list<const char*> pieces, std::span<const float> uniforms,
                            sk_sp<SkShader> child, const SkMatrix& localMatrix) {
    if (!child)
        return nullptr;
    const sk_sp<SkRuntimeEffect> effect = GetCachedShaderEffect(key, [&](uint32_t) {
        SkString source;
        for (const char* piece : pieces)
            source.append(piece);
        return SkRuntimeEffect::MakeForShader(source);
    });
    if (!effect)
        return nullptr;
    return effect->makeShader(uniforms.empty() ? nullptr : SkData::MakeWithCopy(uniforms.data(), uniforms.size_bytes()),
                              &child, 1, &localMatrix);
}

// Ramps. A geometry gives the parameter of a point, how fast that changes there, and where it wraps round.

enum Geometry : uint32_t { kLinear, kRadial, kConical, kSquare };

// Indexed by `Geometry`, so both orders must agree. In the conical piece `fract` moves negative
// angles up: -90 degrees is -0.25 of a turn and becomes 0.75. The origin has no angle and is given
// 0.
constexpr const char* kParameters[] = {
    "float parameter(float2 p) { return p.x; }",
    "float parameter(float2 p) { return length(p); }",
    R"(
        uniform float angleScale;
        const float kTurn = 6.28318530718;
        float parameter(float2 p) { return (p == float2(0) ? 0 : fract(atan(p.y, p.x) / kTurn)) * angleScale; }
    )",
    "float parameter(float2 p) { return max(abs(p.x), abs(p.y)); }",
};

constexpr const char* kOpenParameter = R"(
    float slope(float2 p) { return 1; }
    float wrap(float t) { return t; }
)";

// Near the centre a step of the same length turns through a larger angle, hence the division by
// the distance; its lower bound avoids dividing by zero. `wrap` lets a blend cross the x axis:
// with a scale of 1, -0.01 becomes 0.99, in the last band.
constexpr const char* kAngularParameter = R"(
    float slope(float2 p) { return angleScale / max(length(p), 1e-6); }
    float wrap(float t) { return mod(t, angleScale); }
)";

/// In the order of `SkTileMode`.
constexpr const char* kSpreads[] = {
    "float spread(float t) { return saturate(t); }",
    "float spread(float t) { return fract(t); }",
    "float spread(float t) { return 1 - abs(mod(t, 2) - 1); }",
};
// The tile mode is used as an index into `kSpreads`. There is no entry for decal, so no layout may
// ask for it.
static_assert(int(SkTileMode::kClamp) == 0 && int(SkTileMode::kRepeat) == 1 && int(SkTileMode::kMirror) == 2);

// The ramp is sampled in pixels, with 0.5 as the middle of its only row. With 4 steps, a parameter
// of 0.3 gives x = 1.2, inside the second entry.
constexpr const char* kRampLookup = R"(
    uniform float steps;
    uniform float stepWidth;
    uniform float edgeWidth;
    uniform shader ramp;

    half4 colorAt(float t) { return ramp.eval(float2(spread(t) * steps, 0.5)); }
)";

constexpr const char* kHardBands = "half4 main(float2 p) { return colorAt(parameter(p)); }";

// Finds the nearest band edge and mixes the colours half a width to either side. With 4 steps, a
// width of 0.04 and t = 0.26, the edge is 0.25 and `beyond` is 0.01 / 0.04 + 0.5 = 0.75, so the
// second band has three quarters. The width is capped at one band so that the two samples cannot
// skip one.
constexpr const char* kSoftBands = R"(
    half4 main(float2 p) {
        float t = parameter(p);
        float width = clamp(edgeWidth * slope(p), 1e-6, stepWidth);
        float edge = floor(t * steps + 0.5) * stepWidth;
        float beyond = saturate((t - edge) / width + 0.5);
        return mix(colorAt(wrap(t - width / 2)), colorAt(wrap(t + width / 2)), beyond);
    }
)";

constexpr float kEdgePixels = 1.5f;
/// About the part of a turn that an arc as long as its radius takes.
constexpr float kTurnsPerRadius = 0.25f;

sk_sp<SkShader> MakeRampImageShader(const RampLayout& layout) {
    const SkImageInfo info = SkImageInfo::Make(static_cast<int>(layout.ramp.size()), 1,
                                               static_cast<SkColorType>(layout.colorType), kUnpremul_SkAlphaType);
    const size_t bytes = layout.ramp.size_bytes();
    // The pixels are copied, so the caller's ramp need only last for the call.
    const sk_sp<SkImage> image = SkImages::RasterFromData(info, SkData::MakeWithCopy(layout.ramp.data(), bytes), bytes);
    const SkSamplingOptions sampling(layout.smooth ? SkFilterMode::kLinear : SkFilterMode::kNearest);
    return image ? image->makeShader(sampling) : nullptr;
}

sk_sp<SkShader> MakeRampShader(Geometry geometry, const RampLayout& layout, float angleScale = 0) {
    if (layout.ramp.empty())
        return nullptr;
    const bool angular = geometry == kConical;
    const bool soft = layout.pixelSize.has_value();
    const auto spread = static_cast<uint32_t>(layout.tileMode);
    // Every choice that changes the source is in the key: a soft, mirrored, conical ramp has 1 + 2
    // * (2 + 3 * 2) = 17. Ramps take 0 to 23 and must stay clear of the tile keys below, which
    // share the shader cache.
    const auto key = static_cast<uint32_t>(soft + 2 * (spread + std::size(kSpreads) * geometry));

    const auto steps = static_cast<float>(layout.ramp.size());
    const float edgeWidth = layout.pixelSize.value_or(0) * kEdgePixels * (angular ? kTurnsPerRadius : 1);
    // In the order of declaration. Only the conical source declares `angleScale`, so the other
    // geometries must send the array without its first value.
    const float uniforms[] = {angleScale, steps, 1 / steps, edgeWidth};
    return Instantiate(key,
                       {kParameters[geometry], angular ? kAngularParameter : kOpenParameter, kSpreads[spread],
                        kRampLookup, soft ? kSoftBands : kHardBands},
                       std::span(uniforms).subspan(angular ? 0 : 1), MakeRampImageShader(layout), layout.localMatrix);
}

// Tiles. The offset programs are written for rows; columns exchange the axes on the way in and out.

constexpr uint32_t kPatternWrapKey = 48;
constexpr uint32_t kFirstOffsetTileKey = 51;

constexpr const char* kPatternWrap = R"(
    uniform shader tiles;
    half4 main(float2 p) { return tiles.eval(p); }
)";

constexpr const char* kRows = "float2 asRows(float2 p) { return p; }";
// Exchanging the axes twice restores them, so the same function serves on the way in and out.
constexpr const char* kColumns = "float2 asRows(float2 p) { return p.yx; }";

// Each row is shifted by its number times the offset: at 0.25 of a 100 wide tile, row 2 is sampled
// 50 further left, which moves its picture right. `floor` keeps this going for rows above the
// origin. The shift can exceed a tile, so `tiles` must repeat.
constexpr const char* kShiftedLookup = R"(
    uniform float2 tileSize;
    uniform float offset;
    uniform float seamWidth;
    uniform shader tiles;

    half4 colorAt(float along, float across) {
        float2 size = asRows(tileSize);
        return tiles.eval(asRows(float2(along - floor(across / size.y) * offset * size.x, across)));
    }
)";

constexpr const char* kHardSeams = "half4 main(float2 p) { return colorAt(asRows(p).x, asRows(p).y); }";

constexpr const char* kSoftSeams = R"(
    half4 main(float2 p) {
        float2 q = asRows(p);
        float rowHeight = asRows(tileSize).y;
        float seam = floor(q.y / rowHeight + 0.5) * rowHeight;
        half4 before = colorAt(q.x, min(q.y, seam - seamWidth / 4));
        half4 after = colorAt(q.x, max(q.y, seam + seamWidth / 4));
        return mix(before, after, saturate((q.y - seam) / seamWidth + 0.5));
    }
)";

}  // namespace

sk_sp<SkShader> MakeLinearRampShader(const RampLayout& layout) {
    return MakeRampShader(kLinear, layout);
}

sk_sp<SkShader> MakeRadialRampShader(const RampLayout& layout) {
    return MakeRampShader(kRadial, layout);
}

sk_sp<SkShader> MakeConicalRampShader(float angleScale, RampLayout layout) {
    if (layout.ramp.empty())
        return nullptr;
    const float rampDegrees = layout.tileMode == SkTileMode::kClamp ? 360 : 180;
    // Turns the frame back by half a band, so that the first band straddles the x axis: 4 padded
    // bands of 90 degrees are turned by 45.
    layout.localMatrix.preRotate(-rampDegrees / static_cast<float>(layout.ramp.size()) / 2);
    return MakeRampShader(kConical, layout, angleScale);
}

sk_sp<SkShader> MakeSquareRampShader(const RampLayout& layout) {
    return MakeRampShader(kSquare, layout);
}

sk_sp<SkShader> MakePatternWrapShader(sk_sp<SkShader> tiles, const SkMatrix& placement) {
    return Instantiate(kPatternWrapKey, {kPatternWrap}, {}, std::move(tiles), placement);
}

sk_sp<SkShader> MakeOffsetTileShader(sk_sp<SkShader> tiles, float tileWidth, float tileHeight, float offsetPercent,
                                     bool columns, std::optional<float> smoothingWidth, const SkMatrix& placement) {
    // Both seam programs declare `seamWidth`, so a value is sent even where hard seams leave it
    // unread.
    const float uniforms[] = {tileWidth, tileHeight, offsetPercent / 100, smoothingWidth.value_or(1)};
    return Instantiate(kFirstOffsetTileKey + 2 * columns + smoothingWidth.has_value(),
                       {columns ? kColumns : kRows, kShiftedLookup, smoothingWidth ? kSoftSeams : kHardSeams}, uniforms,
                       std::move(tiles), placement);
}

}  // namespace VekGfx::skia
