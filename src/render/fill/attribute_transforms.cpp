// Tints and matrices applied to fills and outlines.
#include "vekgfx/fill/attribute_transforms.h"

#include <cmath>

#include "port/guarded.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/math/angle.h"

namespace {

using TamMath::kEpsilon;
using VekGfx::GuardedOr;

constexpr int kResampledStops = 20;
// An integer division, so the spacing is rounded down if the range does not divide evenly.
constexpr int kResampledStopSpacing = CLR_FOUNTCOLOR::kEndPosition / kResampledStops;

// Replaces the stops by evenly mixed ones, between which a straight blend is close enough whatever the tint does.
bool Resample(CLR_FOUNTCOLOR_ARRAY& stops, const ColorSystem::ColorContext& context) {
    // Both lists are mixed from the old stops, so they must be ready before SetSize and the loop
    // overwrite them. If either comes back empty, the stops are left as they were.
    const std::vector<CLR_COLORSPEC> colors = CMGMakeInterColorSpecs(stops, kResampledStops, context, false);
    const std::vector<CLR_COLORSPEC> opacities = CMGMakeInterColorSpecsTransparency(stops, kResampledStops, context);
    if (colors.empty() || opacities.empty())
        return false;

    stops.SetSize(kResampledStops);
    for (int i = 0; i < kResampledStops; ++i) {
        // The opacity samples come as colours too, and their grey value is the opacity of the
        // stop.
        stops[i] = {.color = colors[i],
                    .position = static_cast<uint16_t>(i * kResampledStopSpacing),
                    .opacity = opacities[i].GetGray()};
    }
    // The loop leaves the last stop, index 19, at 19 spacings, short of the end, so it is moved
    // there to close the range.
    stops[kResampledStops - 1].position = CLR_FOUNTCOLOR::kEndPosition;
    // The samples already follow the blend rate.
    stops.SetBlendRateMethod(ClrBlendRateMethod::Linear);
    // Cleared along with the method, or the old rate would be applied a second time to samples
    // that already contain it.
    stops.SetBlendRateAcceleration(0);
    return true;
}

// Tinting the stops alone is enough when the tints can handle gradients and the blend does not run
// through HSB. Otherwise the colours between two tinted stops could differ from the tinted colours
// of the original blend.
bool NeedsResampling(const TOV_FILL& fill, const TINT_LIST* tints) {
    return fill.GetType() == TovFillType::Fountain &&
           (fill.GetFountain().GetColors().HasHSBBlends() || !TNTTintListDoesGradFills(tints));
}

// The size is the difference of two mapped corners, so any shift in the matrix cancels out. With
// scales of 2 across and 3 up, a 100 by 50 tile has its corners at (0, 150) and (200, 0) and
// becomes 200 by 150.
void TransformTile(TOV_TILING& tiling, const MATRIX& matrix) {
    const TamMath::Vector2d leftTop = matrix.TransformPoint(TamMath::ToVector({0, tiling.height}));
    const TamMath::Vector2d rightBottom = matrix.TransformPoint(TamMath::ToVector({tiling.width, 0}));
    tiling.width = vek::Round(rightBottom.x - leftTop.x);
    tiling.height = vek::Round(leftTop.y - rightBottom.y);
}

void TransformPen(TOV_OUTLINE& outline, const MATRIX& matrix) {
    const double xScale = TamMath::Length(matrix.XAxis());
    const double yScale = TamMath::Length(matrix.YAxis());
    // The width follows the vertical scale, and the stretch below takes up the difference to the
    // horizontal one. With scales of 2 across and 1 up, a width of 10 stays 10 and a stretch of
    // 100 becomes 200.
    outline.width = vek::Round(outline.width * yScale);
    if (outline.GetVaroWideline()) {
        auto& wideline = static_cast<TOV_VARO_WIDELINE&>(*outline.wideline.get());
        wideline.threadWidth = vek::Round<uint32_t>(wideline.threadWidth * yScale);
    }
    // Even scaling leaves the stretch alone, which avoids needless rounding. The second test keeps
    // a flattened matrix from dividing by zero, and Saturate holds the result within 16 bits.
    if (std::abs(xScale - yScale) > kEpsilon && yScale > kEpsilon)
        outline.stretch = vek::Saturate<int16_t>(outline.stretch * xScale / yScale);

    // Added in 64 bits, since the sum of the two angles may not fit in 32. A sum that is too large
    // is normalised before it is stored.
    const int64_t angle = int64_t{outline.nibAngle} + TamMath::DRAWANGLE::VectorToAngle(matrix.XAxis());
    outline.nibAngle = angle > INT32_MAX ? TamMath::DRAWANGLE::NormalizeAngle(angle) : static_cast<int32_t>(angle);
    outline.variableWidth.Scale(yScale);
}

}  // namespace

int CFILL_DestroyFill(TOV_FILL* fill) {
    if (!fill)
        return 0;
    // Empties the fill but does not free the record itself, which stays with the caller.
    fill->Clear();
    return 1;
}

int CFILL_ApplyTintList(TOV_FILL* fill, const TINT_LIST* tints, const ColorSystem::ColorContext& context) {
    return GuardedOr(0, [&] {
        // Resampling must come before the tint, so that the tints are applied to the mixed
        // colours. If it fails, this returns 0 before any colour is tinted.
        if (!fill || (NeedsResampling(*fill, tints) && !Resample(fill->GetFountain().GetColors(), context)))
            return false;
        const auto tint = [&](CLR_COLORSPEC& color) {
            TNTApplyTintListToCS(tints, color, color, context);
            return true;
        };
        fill->IterateColors(udi::ColorEditor(tint));
        return true;
    });
}

int CFILL_ApplyMatrix(const TOV_FILL* source, TOV_FILL& result, const MATRIX& matrix,
                      const TamMath::BoundsT<double>& box, const TamMath::BoundsT<double>& transformedBox) {
    return GuardedOr(0, [&] {
        if (!source)
            return false;
        result = *source;
        // A fixed mono bitmap keeps its tile size whatever the matrix, and so does a tile whose
        // size is relative.
        TOV_TILING* tiling = result.GetType() == TovFillType::MonoBitmapFixed ? nullptr : result.GetTOVTiling();
        if (tiling && !tiling->HasRelativeSize())
            TransformTile(*tiling, matrix);
        // Both boxes are needed here: the fountain's geometry is worked out from the box before
        // the matrix and the one after it.
        if (result.GetType() == TovFillType::Fountain)
            MakeFountainFillAbsolute(result.GetFountain(), box, matrix, transformedBox);
        return true;
    });
}

int COUTL_ApplyTintList(const TOV_OUTLINE* source, TOV_OUTLINE* result, const TINT_LIST* tints,
                        const ColorSystem::ColorContext& context) {
    return GuardedOr(0, [&] {
        if (!source || !result)
            return false;
        *result = *source;
        // Tints the copy in place; `source` is not changed unless the caller passes the same
        // outline twice.
        TNTApplyTintListToCS(tints, result->color, result->color, context);
        return true;
    });
}

int COUTL_ApplyMatrix(const TOV_OUTLINE* source, TOV_OUTLINE* result, const MATRIX* matrix) {
    return GuardedOr(0, [&] {
        if (!source || !result || !matrix)
            return false;
        *result = *source;
        // An outline of no kind is copied but its pen is not transformed, and the call still
        // succeeds.
        if (!result->IsNone())
            TransformPen(*result, *matrix);
        return true;
    });
}
