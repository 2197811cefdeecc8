// The marks that an editor puts on linked and overprinted objects: a colour in place of the fill, a hatch over all.
#include "backend/skia/skia_glue.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkPath.h"
#include "include/core/SkPathEffect.h"
#include "include/effects/Sk2DPathEffect.h"
#include "vekplatform/dc/skia_utility.h"

namespace {

constexpr double kHatchSpacingPixels = 6;
constexpr float kHatchDegrees[] = {45, 135};

/// Lines end on their lattice, up to a cell short of the area that they are made for.
constexpr float kHatchOvershootCells = 2;

/// Covers all that the clip leaves.
void CrossHatch(SkCanvas& canvas, SkPaint paint, float spacing) {
    const float overshoot = kHatchOvershootCells * spacing;
    const SkRect area = canvas.getLocalClipBounds().makeOutset(overshoot, overshoot);
    for (const float degrees : kHatchDegrees) {
        paint.setPathEffect(SkLine2DPathEffect::Make(0, SkMatrix::Scale(spacing, spacing).preRotate(degrees)));
        canvas.drawRect(area, paint);
    }
}

}  // namespace

void CSkiaGlue::PaintSolidOrHatch(vek::PathView curve, const tagRECT* box, bool hatch, const CLR_COLORSPEC& color) {
    if (curve.empty() && !box)
        return;
    const SkPath area =
        curve.empty() ? SkPath::Rect(SkiaUtility::CRectToSkRect(*box).makeSorted()) : BuildPlainPath(curve);
    SkPaint paint;
    paint.setAntiAlias(m_params->antiAliasing);
    paint.setColor(ToSkColor(color));
    if (!hatch)
        return m_canvas->drawPath(area, paint);

    const ScopedState state(*this);
    m_canvas->clipPath(area, m_params->antiAliasing);
    CrossHatch(*m_canvas, std::move(paint), static_cast<float>(kHatchSpacingPixels * m_mapping.pixelLength));
}
