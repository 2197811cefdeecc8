// Whether a device can tell an outline from a hairline, and its dashes from a solid line.
#include "render/outline/thinness.h"

#include <algorithm>
#include <array>

#include "core/engine.h"
#include "port/guarded.h"
#include "render/outline/piece/point_math.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekgfx/outline/render.h"

using namespace VekGfx;
using namespace VekGfx::stroke;
using TamMath::Vector2d;

namespace {

// Both axes of the pen matrix must have length 1. A pure rotation passes, while stretching either
// axis fails.
bool KeepsSize(const TOV_OUTLINE& outline) {
    const auto isUnit = [](Vector2d axis) { return std::abs(TamMath::Length(axis) - 1) <= TamMath::kEpsilon; };
    return !outline.ScalesWithObject() || (isUnit(outline.penMatrix.XAxis()) && isUnit(outline.penMatrix.YAxis()));
}

/// A vector of the pen as it is on the page.
tagPOINT OnPage(const TOV_OUTLINE& outline, tagPOINT vector) {
    return outline.ScalesWithObject() ? TamMath::ToPoint(outline.penMatrix(TamMath::ToVector(vector))) : vector;
}

// Measures the hairline in logical units. Without a callback it is 0, and then only an outline
// without extent counts as thin.
double HairlineWidthOf(DEVICE& device) {
    if (!device.DevToLogVectors)
        return 0;
    std::array<Vector2d, 2> ends{{{0, 0}, {static_cast<double>(device.hairlinePixels), 0}}};
    device.DevToLogVectors(&device, ends.data(), ends.data(), ends.size());
    return TamMath::Distance(ends[0], ends[1]);
}

int32_t LongestGap(const TOV_OUTLINE& outline) {
    if (outline.IsDashAdjusted())
        return TOV_ENH_DOTDASHSPEC(outline.dashes, outline.dashUnit, outline.dashAdjust)
            .GetMaxDashDotWhiteLength(0, 0, &outline);
    const std::span<const uint32_t> lengths = outline.dashes.Lengths();
    double longest = 0;
    // Gaps have the odd indices. With lengths 3, 1, 1, 2, no dash unit and a width of 100, the
    // longest gap is 2 and the result 200.
    for (size_t gap = 1; gap < lengths.size(); gap += 2)
        longest = std::max<double>(longest, lengths[gap]);
    return vek::Saturate(longest * (outline.dashUnit != 0 ? static_cast<double>(outline.dashUnit) : outline.width));
}

bool GapsVanishOn(DEVICE& device, const TOV_OUTLINE& outline) {
    const int32_t gap = LongestGap(outline);
    // Without gaps, none can vanish.
    if (gap == 0 || !device.DevToLogPoints)
        return false;
    const Vector2d extent = TamMath::ToVector(OnPage(outline, {gap, gap}));
    std::array<tagPOINT, 2> pixel{{{0, 0}, {1, 0}}};
    device.DevToLogPoints(&device, pixel.data(), pixel.data(), pixel.size());
    // Subtracting the two mapped points removes any offset of the device's origin. The larger
    // component of the gap must be shorter than one pixel.
    return std::max(std::abs(extent.x), std::abs(extent.y)) < Length(pixel[1] - pixel[0]);
}

}  // namespace

int32_t stroke::WidestWidth(const TOV_OUTLINE& outline) {
    int32_t width = outline.width;
    // A node's width is the sum of its two sides, which need not be equal.
    for (const TOV_VARIABLEATTRIB::VariableNode& node : outline.variableWidth.GetVariableNodes())
        width = std::max(width, vek::Round(node.side1Width + node.side2Width));
    return width;
}

int TOVIsOutlineThin(const TOV_OUTLINE* outline, DEVICE* device, int* gapsVanish) {
    if (!outline || outline->IsNone())
        return 0;
    const int32_t width = WidestWidth(*outline);
    // These cases need no device, and like the other early returns they leave `gapsVanish`
    // unwritten.
    if (width == 0 || (width == kHairlineWidth && DrawsHairlineAsHairline() && KeepsSize(*outline)))
        return 1;
    if (!device)
        return 0;

    // The product is formed in 64 bits, as stretch times width can exceed 32. A stretch equal to
    // kRoundNib gives the width itself, and half of it gives half the width.
    const int32_t length = vek::Saturate(int64_t{outline->stretch} * width / TOV_OUTLINE::kRoundNib);
    // The pen matrix can scale the two axes of the nib differently, so each is measured on the
    // page and the longer one decides.
    const double extent = std::max(Length(OnPage(*outline, {length, 0})), Length(OnPage(*outline, {0, width})));
    const bool thin = extent <= HairlineWidthOf(*device);
    // Gaps are looked at for a thin outline only; for any other the answer is false.
    if (gapsVanish)
        *gapsVanish = thin && GuardedOr(false, [&] { return GapsVanishOn(*device, *outline); });
    return thin;
}
