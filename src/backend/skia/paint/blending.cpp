// Merge modes as blends of a paint.
#include "backend/skia/paint/blending.h"

#include <optional>
#include <string>

#include "backend/skia/effects/effect_cache.h"
#include "include/core/SkBlender.h"
#include "include/core/SkData.h"
#include "include/core/SkPaint.h"
#include "vekplatform/raster/merge_mode.h"

namespace VekGfx::skia {
namespace {

// Both programs follow the `merge` function of a mode, and take and give premultiplied colours.

constexpr char kOverOpaque[] = R"(
    half4 main(half4 source, half4 backdrop) {
        float3 merged = merge(saturate(unpremul(source).rgb), backdrop.rgb);
        return half4(mix(backdrop.rgb, merged, source.a), 1);
    }
)";

/// The mode acts where both are present; elsewhere each shows as it is.
constexpr char kOverAlpha[] = R"(
    half4 main(half4 source, half4 backdrop) {
        float3 merged = merge(saturate(unpremul(source).rgb), saturate(unpremul(backdrop).rgb));
        float both = source.a * backdrop.a;
        return half4(merged * both + source.rgb * (1 - backdrop.a) + backdrop.rgb * (1 - source.a),
                     source.a + backdrop.a - both);
    }
)";

/// Skia's counterpart of a mode over an opaque backdrop.
std::optional<SkBlendMode> BlendOverOpaque(uint32_t mergeMode) {
    // `IsMergeModeSupported` also asks this table, so a case added here makes its mode count as
    // supported.
    switch (mergeMode) {
        case kRopAdd: return SkBlendMode::kPlus;
        case kRopScreen: return SkBlendMode::kScreen;
        case kRopOverlay: return SkBlendMode::kOverlay;
        case kRopSoftLight: return SkBlendMode::kSoftLight;
        case kRopHardLight: return SkBlendMode::kHardLight;
        case kRopColorDodge: return SkBlendMode::kColorDodge;
        case kRopColorBurn: return SkBlendMode::kColorBurn;
        case kRopExclusion: return SkBlendMode::kExclusion;
        default: return std::nullopt;
    }
}

/// Nothing when the mode needs a runtime blender.
std::optional<SkBlendMode> BuiltInBlend(uint32_t mergeMode, bool hasAlpha) {
    // Multiply needs no look at the alpha: Skia's formula keeps each colour where the other is
    // absent, just as `kOverAlpha` does.
    if (mergeMode == kRopMultiply)
        return SkBlendMode::kMultiply;
    if (mergeMode == kRopClear)
        return SkBlendMode::kClear;
    // This has to come before the last line: an unsupported mode becomes normal painting here and
    // never reaches the runtime blender.
    if (mergeMode == kRopCopy || !IsMergeModeSupported(mergeMode))
        return SkBlendMode::kSrcOver;
    // Over a canvas with alpha, nothing is answered even for modes in the table, so Screen is
    // Skia's own on an opaque canvas and a runtime blender otherwise.
    return hasAlpha ? std::nullopt : BlendOverOpaque(mergeMode);
}

}  // namespace

bool IsMergeModeSupported(uint32_t mergeMode) {
    // The modes are two ranges with both ends included, two single ones, and those of the table.
    // The optional counts by whether it holds a mode, not by the mode's value.
    return mergeMode <= kRopXor || (mergeMode >= kRopNotSource && mergeMode <= kRopPinLight) ||
           mergeMode == kRopVividLight || mergeMode == kRopHardMix || BlendOverOpaque(mergeMode);
}

sk_sp<SkBlender> MakeMergeBlender(uint32_t mergeMode, bool hasAlpha) {
    // The two variants of a mode need keys of their own: mode 7 is cached as 14 for an opaque
    // destination and as 15 for one with alpha.
    const sk_sp<SkRuntimeEffect> effect = GetCachedBlenderEffect(2 * mergeMode + hasAlpha, [=](uint32_t) {
        // `kOverOpaque` always answers alpha 1, so used on a transparent canvas it would fill the
        // empty parts. `kOverAlpha` joins the two: half over half gives 0.5 + 0.5 - 0.25 = 0.75.
        const std::string source = vek::MergeModeShaderSource(mergeMode) + (hasAlpha ? kOverAlpha : kOverOpaque);
        return SkRuntimeEffect::MakeForBlender(SkString(source.c_str()));
    });
    return effect ? effect->makeBlender(nullptr) : nullptr;
}

// When no blender can be made, the paint keeps the blend it came with, which for a fresh paint is
// normal painting.
void SetMergeMode(SkPaint& paint, uint32_t mergeMode, bool canvasHasAlpha) {
    if (const std::optional<SkBlendMode> builtIn = BuiltInBlend(mergeMode, canvasHasAlpha))
        paint.setBlendMode(*builtIn);
    else if (sk_sp<SkBlender> blender = MakeMergeBlender(mergeMode, canvasHasAlpha))
        paint.setBlender(std::move(blender));
}

}  // namespace VekGfx::skia
