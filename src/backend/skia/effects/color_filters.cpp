// The programs of the runtime colour filters. Each takes and gives a premultiplied colour.
#include "backend/skia/effects/color_filters.h"

#include <span>

#include "backend/skia/effects/effect_cache.h"
#include "include/core/SkColorFilter.h"
#include "include/core/SkData.h"

namespace VekGfx::skia {
namespace {

// The key is the program's place in the colour filter cache. Two programs with one key would both
// get whichever was compiled first.
struct Program {
    uint32_t key;
    const char* source;
};

// Only the alpha of the input counts. Opacities of 1 at none and 0.2 at full turn a coverage of
// 0.5 into 0.6.
constexpr Program kTransparencyRange{0, R"(
    uniform float atNone;
    uniform float atFull;

    half4 main(half4 coverage) {
        return half4(0, 0, 0, saturate(mix(atNone, atFull, coverage.a)));
    }
)"};

constexpr Program kColourToAlpha{1, R"(
    half4 main(half4 color) {
        half3 onWhite = color.rgb + (1 - color.a);
        return half4(0, 0, 0, saturate(dot(onWhite, half3(0.299, 0.587, 0.114))));
    }
)"};

// The ends are mixed unpremultiplied, and the result is multiplied by its alpha afterwards, as a
// filter must return it.
constexpr Program kTwoColours{2, R"(
    uniform float4 atNone;
    uniform float4 atFull;

    half4 main(half4 coverage) {
        float4 color = mix(atNone, atFull, coverage.a);
        return half4(color.rgb * color.a, color.a);
    }
)"};

sk_sp<SkColorFilter> MakeFilter(const Program& program, std::span<const float> uniforms = {}) {
    const sk_sp<SkRuntimeEffect> effect = GetCachedColorFilterEffect(
        program.key, [&](uint32_t) { return SkRuntimeEffect::MakeForColorFilter(SkString(program.source)); });
    if (!effect)
        return nullptr;
    // The uniforms are copied, so the callers' local arrays may go. Their order must be that of
    // the declarations in the program.
    return effect->makeColorFilter(uniforms.empty() ? nullptr
                                                    : SkData::MakeWithCopy(uniforms.data(), uniforms.size_bytes()));
}

/// The product is narrowed before it is taken from 1, so that 100 percent leaves exactly nothing.
float OpacityOf(double transparencyPercent) {
    // 30 percent gives 0.7.
    return 1 - static_cast<float>(transparencyPercent * 0.01f);
}

}  // namespace

sk_sp<SkColorFilter> MakeTransparencyRangeFilter(double percentAtNone, double percentAtFull) {
    const float uniforms[] = {OpacityOf(percentAtNone), OpacityOf(percentAtFull)};
    return MakeFilter(kTransparencyRange, uniforms);
}

sk_sp<SkColorFilter> MakeColourToAlphaFilter() {
    return MakeFilter(kColourToAlpha);
}

sk_sp<SkColorFilter> MakeTwoColourFilter(SkColor atNone, SkColor atFull) {
    const SkColor4f none = SkColor4f::FromColor(atNone);
    const SkColor4f full = SkColor4f::FromColor(atFull);
    const float uniforms[] = {none.fR, none.fG, none.fB, none.fA, full.fR, full.fG, full.fB, full.fA};
    return MakeFilter(kTwoColours, uniforms);
}

}  // namespace VekGfx::skia
