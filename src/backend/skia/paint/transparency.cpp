// How a transparency gets into a paint: as its alpha when it is uniform, else as a shader of coverage, and with the
// blend of its merge mode.
#include "backend/skia/effects/color_filters.h"
#include "backend/skia/paint/blending.h"
#include "backend/skia/skia_glue.h"
#include "include/core/SkBlendMode.h"
#include "include/core/SkColorFilter.h"
#include "include/core/SkPaint.h"
#include "include/core/SkShader.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekplatform/raster/merge_mode.h"

using namespace VekGfx;

namespace {

constexpr double kInvisiblePercent = 100;
// Turns percent into alpha levels: 100 percent is 255.
constexpr double kLevelsPerPercent = 2.55;

// A lens for fill and outline reaches either one, but a lens for the fill alone does not reach a
// paint for both.
bool Reaches(LensTarget lensTarget, LensTarget painted) {
    return lensTarget == painted || lensTarget == LensTarget::FillAndOutline || painted == skia::kAnyTarget;
}

// Uses the start percentage only. At 20 percent, 51 levels are taken from 255 and the alpha is
// 204.
uint8_t UniformAlpha(const BITMAP_LENS& transparency) {
    const auto alpha = static_cast<uint8_t>(
        SK_AlphaOPAQUE - static_cast<uint8_t>(vek::Round(transparency.startPercent * kLevelsPerPercent)));
    // Skia drops a paint without alpha, and these modes are to draw even then.
    const bool alwaysDraws = transparency.mergeMode == kRopSaturation || transparency.mergeMode == kRopHardMix;
    return alpha == 0 && alwaysDraws ? 1 : alpha;
}

// An empty fill still counts when the merge mode is not the plain one, since the mode alone
// changes the result.
bool HasEffect(const BITMAP_LENS& transparency) {
    const TOV_FILL& fill = *transparency.fill;
    const bool blank = fill.IsNone() || (fill.GetType() == TovFillType::Uniform && fill.GetUniform().color.IsInvalid());
    return !blank || transparency.mergeMode != kRopCopy;
}

}  // namespace

// Keeps pointers and copies nothing, so the lens and its matrix must outlive the context. A box
// that the transparency brings along is used only after TakeOwnBox.
skia::TransparencyContext skia::TransparencyContext::Of(const DISPATTRIB* bundle, const tagRECT& box) {
    return {.box = box, .transparencyMatrix = bundle ? bundle->lensMatrix : nullptr, .lens = SimpleLensOrNull(bundle)};
}

sk_sp<SkShader> skia::MakeTransparencyShader(sk_sp<SkShader> source, const BITMAP_LENS& transparency,
                                             bool colorToCoverage) {
    if (!source)
        return nullptr;
    if (colorToCoverage)
        source = source->makeWithColorFilter(MakeColourToAlphaFilter());
    // From 0 to 100 percent the coverage is already the wanted alpha, and the filter is saved.
    // From 20 to 80, full coverage must become 80 percent opaque and none 20 percent.
    const bool fullRange = std::abs(transparency.startPercent) <= TamMath::kEpsilon &&
                           std::abs(transparency.endPercent - kInvisiblePercent) <= TamMath::kEpsilon;
    if (fullRange)
        return source;
    return source->makeWithColorFilter(MakeTransparencyRangeFilter(transparency.endPercent, transparency.startPercent));
}

// The caller passes the colour shader in and must not set it on the paint beforehand, as the last
// step replaces the paint's shader, even with null.
void CSkiaGlue::ApplyTransparency(SkPaint& paint, const TransparencyContext& context, sk_sp<SkShader> shader,
                                  LensTarget target) {
    const BITMAP_LENS* transparency = context.Transparency();
    if (transparency && Reaches(transparency->target, target)) {
        const TOV_FILL& fill = *transparency->fill;
        if (fill.GetType() == TovFillType::Uniform) {
            paint.setAlpha(UniformAlpha(*transparency));
        } else if (sk_sp<SkShader> coverage = CreateFillShader(fill, context.transparencyMatrix, context.box,
                                                               context.shaderMatrix, transparency)) {
            // Keeps the colour of the first shader and multiplies it by the alpha of the coverage.
            shader = shader ? SkShaders::Blend(SkBlendMode::kDstIn, std::move(shader), std::move(coverage)) : coverage;
        }
        // Set even if no coverage could be made.
        SetBlend(paint, transparency->mergeMode);
    }
    paint.setShader(std::move(shader));
}

// A layer is needed only when one transparency covers both parts. Faded separately at 50 percent,
// the outline would show the fill beneath it.
skia::TransparencyReach CSkiaGlue::TransparencyScope(const TransparencyContext& context) {
    if (!context.lens)
        return {};
    const BITMAP_LENS* transparency = context.Transparency();
    const LensTarget target = context.lens->bitmap.target;
    return {target, transparency && target == LensTarget::FillAndOutline && HasEffect(*transparency)};
}

void CSkiaGlue::SetBlend(SkPaint& paint, uint32_t mergeMode) const {
    skia::SetMergeMode(paint, mergeMode, CanvasHasAlpha());
}
