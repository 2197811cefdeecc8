// The outline record's own operations.
#include "vekgfx/core/outline.h"

#include <cmath>

#include "core/outline/outline_parts.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/math/angle.h"

using namespace VekGfx;

namespace {

constexpr double kRatioWithoutMiterAngle = 2.0;

// The member order is the sort order: `type` decides first, and later members count only when all
// before them are equal.
int ComparePens(const TOV_OUTLINE& a, const TOV_OUTLINE& b) {
    return CompareFields(a, b, &TOV_OUTLINE::type, &TOV_OUTLINE::cap, &TOV_OUTLINE::join, &TOV_OUTLINE::strokePosition,
                         &TOV_OUTLINE::width, &TOV_OUTLINE::stretch, &TOV_OUTLINE::nibAngle, &TOV_OUTLINE::penMatrix,
                         &TOV_OUTLINE::arrowMatrix);
}

int CompareButForPaletteGuid(const CLR_COLORSPEC& a, const CLR_COLORSPEC& b) {
    if (a.GetPaletteGuid() == b.GetPaletteGuid())
        return a.CompareTo(b);
    // The palette GUID is replaced in a copy of `b`, so neither argument changes and only the rest
    // of the colour decides.
    CLR_COLORSPEC inSamePalette = b;
    inSamePalette.SetPaletteGuid(a.GetPaletteGuid());
    return a.CompareTo(inSamePalette);
}

int CompareInks(const TOV_OUTLINE& a, const TOV_OUTLINE& b, bool ignorePaletteGuid) {
    if (const int order = ignorePaletteGuid ? CompareButForPaletteGuid(a.color, b.color) : a.color.CompareTo(b.color))
        return order;
    return a.screen.CompareTo(b.screen, !a.color.IsSpot());
}

int CompareDashes(const TOV_OUTLINE& a, const TOV_OUTLINE& b) {
    // Only `a` is asked for its kind, because CompareTo gets here after ComparePens has found the
    // two `type` values equal. Dashes left in an outline of another kind do not affect the order.
    return a.IsDotDashLine() ? CompareFields(a, b, &TOV_OUTLINE::dashes, &TOV_OUTLINE::dashUnit) : 0;
}

int CompareWidelines(const TOV_OUTLINE& a, const TOV_OUTLINE& b) {
    return a.IsWideline() ? CompareOptional(a.wideline.get(), b.wideline.get()) : 0;
}

}  // namespace

// Two things outlive clearing: the identifier and the scale width. LoadFrom starts with this call,
// so an archive without an identifier block leaves the old identifier in place.
void TOV_OUTLINE::Clear() {
    TOV_OUTLINE cleared;
    cleared.identifier = identifier;
    cleared.variableWidth.SetScaleWidth(variableWidth.GetScaleWidth());
    *this = std::move(cleared);
}

void TOV_OUTLINE::SetToWideline(const TOV_WIDELINE& source) {
    // The clone is made before the old wideline is released, so `source` may be the outline's own
    // wideline.
    wideline.reset(source.Clone());
    // The kind bits go first, so that the former kind does not stay set beside the new one.
    ModifyType(kOutlineKindMask, false);
    ModifyType(kOutlineWideline, true);
}

int32_t TOV_OUTLINE::GetWidth(bool larger) const {
    // The sum is formed in 64 bits and then limited, as two large widths could overflow 32.
    // `larger` has no effect on such a band.
    if (const TOV_VARO_WIDELINE* band = GetVaroWideline())
        return vek::Saturate(int64_t{band->GetPatternWidth(*this)} + band->GetThreadWidth(*this));
    return TOVGetPenWidth(*this, larger);
}

double TOV_OUTLINE::GetMiterLimitRatio() const {
    // The formula would divide by sin(0) here.
    if (miterAngle == 0)
        return kRatioWithoutMiterAngle;
    // For a miter angle of 60 degrees this is 1 / sin(30°) = 2.
    return 1.0 / std::sin(TamMath::DRAWANGLE::ToDegrees(miterAngle) * kOutlineRadiansPerDegree / 2);
}

void TOV_OUTLINE::SetMiterLimitRatio(double ratio) {
    // An arcsine exists only for ratios of 1 and above; any other ratio leaves the angle as it
    // was. A ratio of 2 gives 2 * 30 = 60 degrees.
    if (ratio >= 1.0)
        miterAngle = vek::Saturate(std::asin(1.0 / ratio) * 2 * TamMath::DRAWANGLE::kDegree / kOutlineRadiansPerDegree);
}

int TOV_OUTLINE::FlattenDeviceN(const ColorSystem::ColorContext& context) {
    if (color.IsDeviceN())
        WClrConvert::ConvertToBasicType(color, context);
    return 1;
}

// The identifier takes no part, so outlines that differ only in it compare equal.
int TOV_OUTLINE::CompareTo(const TOV_OUTLINE& other, bool ignorePaletteGuid) const {
    if (const int order = ComparePens(*this, other))
        return order;
    if (const int order = CompareInks(*this, other, ignorePaletteGuid))
        return order;
    if (const int order = CompareDashes(*this, other))
        return order;
    if (const int order = CompareFields(*this, other, &TOV_OUTLINE::startArrowhead, &TOV_OUTLINE::endArrowhead,
                                        &TOV_OUTLINE::miterAngle, &TOV_OUTLINE::dashAdjust))
        return order;
    if (const int order = CompareWidelines(*this, other))
        return order;
    if (const int order = startArrowPlacement.CompareTo(other.startArrowPlacement))
        return order;
    if (const int order = endArrowPlacement.CompareTo(other.endArrowPlacement))
        return order;
    return variableWidth.CompareTo(other.variableWidth);
}
