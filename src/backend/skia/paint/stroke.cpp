// Outlines as strokes of Skia's own.
#include "backend/skia/paint/stroke.h"

#include <array>
#include <cmath>

#include "include/core/SkCanvas.h"
#include "include/core/SkPathBuilder.h"
#include "include/core/SkPathEffect.h"
#include "include/core/SkPathUtils.h"
#include "include/core/SkShader.h"
#include "include/effects/SkDashPathEffect.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekplatform/dc/skia_utility.h"
#include "vekplatform/math/angle.h"

namespace VekGfx::skia {
namespace {

/// Skia's stroker splits curves until they are right to a fraction of a pixel, and runs wild when floats cannot tell
/// that fraction apart.
constexpr double kFloatStepsPerPixel = 12;

SkPaint::Cap CapOf(LineCap cap) {
    switch (cap) {
        case LineCap::Round: return SkPaint::kRound_Cap;
        case LineCap::Square: return SkPaint::kSquare_Cap;
        default: return SkPaint::kButt_Cap;
    }
}

SkPaint::Join JoinOf(LineJoin join) {
    switch (join) {
        case LineJoin::Round: return SkPaint::kRound_Join;
        case LineJoin::Bevel: return SkPaint::kBevel_Join;
        default: return SkPaint::kMiter_Join;
    }
}

bool HasDashes(const TOV_OUTLINE& outline) {
    return outline.IsDotDashLine() && outline.dashes.count > 0 && outline.dashes.count <= TOV_DOTDASHSPEC::kMaxLengths;
}

/// Null, and so a solid line, for an odd number of lengths.
sk_sp<SkPathEffect> MakeDashes(const TOV_OUTLINE& outline, double logicalPerUnit) {
    const double dashUnit = outline.dashUnit != 0 ? static_cast<double>(outline.dashUnit) : outline.width;
    const std::span<const uint32_t> lengths = outline.dashes.Lengths();
    std::array<float, TOV_DOTDASHSPEC::kMaxLengths> intervals{};
    for (size_t i = 0; i < lengths.size(); ++i)
        intervals[i] = static_cast<float>(dashUnit * lengths[i] / logicalPerUnit);
    return SkDashPathEffect::Make({intervals.data(), lengths.size()}, 0);
}

/// The largest magnification at which a stroke round `bounds` is still resolved.
double FinestScale(const SkRect& bounds, const SkPaint& paint) {
    const float reach = paint.getStrokeWidth() / 2 + std::max({std::abs(bounds.left()), std::abs(bounds.top()),
                                                               std::abs(bounds.right()), std::abs(bounds.bottom())});
    return 1 / (kFloatStepsPerPixel * (std::nextafterf(reach, INFINITY) - reach));
}

/// Strokes at `scale`, which is coarser than the canvas's, and fills the result.
void DrawCoarseStroke(SkCanvas& canvas, const SkPath& path, SkPaint paint, float scale) {
    SkPathBuilder edge;
    if (!skpathutils::FillPathWithPaint(path, paint, &edge, nullptr, SkMatrix::Scale(scale, scale)))
        return;
    paint.setStyle(SkPaint::kFill_Style);
    paint.setPathEffect(nullptr);
    canvas.drawPath(edge.detach(), paint);
}

}  // namespace

MATRIX OutlineNibMatrix(const TOV_OUTLINE* outline) {
    if (!outline)
        return {};
    const MATRIX pen = outline->ScalesWithObject() ? outline->penMatrix.WithoutTranslation() : MATRIX();
    if (outline->stretch == TOV_OUTLINE::kRoundNib)
        return pen;
    return pen * TamMath::ConstructScaledRotationMatrix(
                     static_cast<double>(outline->stretch) / TOV_OUTLINE::kRoundNib, 1,
                     TamMath::DRAWANGLE::ToDegrees(outline->nibAngle) * kOutlineRadiansPerDegree);
}

void SetPenStyle(SkPaint& paint, const TOV_OUTLINE& outline, bool hairline, double pixelLength) {
    const bool dashed = HasDashes(outline);
    // Caps would close the gaps of a hairline, which can be as short as a pixel.
    const bool bare = dashed && hairline;
    paint.setStyle(SkPaint::kStroke_Style);
    paint.setStrokeCap(bare ? SkPaint::kButt_Cap : CapOf(outline.cap));
    paint.setStrokeJoin(bare ? SkPaint::kBevel_Join : JoinOf(outline.join));
    paint.setStrokeMiter(static_cast<float>(outline.GetMiterLimitRatio()));
    if (dashed)
        paint.setPathEffect(MakeDashes(outline, hairline ? pixelLength : 1));
}

void ChangeSpace(SkCanvas& canvas, SkPath& path, SkPaint& paint, const MATRIX& toPresent) {
    MATRIX inverse = toPresent;
    if (!inverse.Invert())
        return;
    const SkMatrix fromPresent = SkiaUtility::MATRIXToSkMatrix(inverse);
    canvas.concat(SkiaUtility::MATRIXToSkMatrix(toPresent));
    path = path.makeTransform(fromPresent);
    if (const SkShader* shader = paint.getShader())
        paint.setShader(shader->makeWithLocalMatrix(fromPresent));
}

void DrawStroke(SkCanvas& canvas, const SkPath& path, const SkPaint& paint, const SkRect& bounds, double scale) {
    if (!(scale > FinestScale(bounds, paint)))
        return canvas.drawPath(path, paint);

    // Floats are finer near the origin.
    const SkAutoCanvasRestore restore(&canvas, true);
    const SkPoint center = bounds.center();
    SkPath centered = path;
    SkPaint pen = paint;
    ChangeSpace(canvas, centered, pen, TamMath::ConstructTranslationMatrix(center.x(), center.y()));
    const double finest = FinestScale(bounds.makeOffset(-center), pen);
    if (scale > finest)
        DrawCoarseStroke(canvas, centered, std::move(pen), static_cast<float>(finest));
    else
        canvas.drawPath(centered, pen);
}

}  // namespace VekGfx::skia
