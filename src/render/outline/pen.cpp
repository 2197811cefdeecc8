// The pen matrices of an outline, and the width that they give it.
#include "vekgfx/outline/pen.h"

#include <algorithm>
#include <cmath>

#include "render/outline/pen_vectors.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/math/angle.h"

using VekGfx::kReferenceNibSize;

namespace {

/// The pen before the pen matrix.
struct Nib {
    // Carries the width, whereas `toCircle` only undoes stretch and turn.
    MATRIX fromReference;
    MATRIX toCircle;
};

Nib RoundNib(double width) {
    return {TamMath::ConstructScaleMatrix(width / kReferenceNibSize, width / kReferenceNibSize), {}};
}

/// Stretched along x, then turned.
Nib ShapedNib(const TOV_OUTLINE& outline) {
    // A stretch equal to `kRoundNib` gives 1. The result divides the rows of `toCircle`, so 0 must
    // be caught by the caller.
    const double stretch = outline.stretch / double{TOV_OUTLINE::kRoundNib};
    const double angle = TamMath::DRAWANGLE::ToDegrees(outline.nibAngle) * VekGfx::kOutlineRadiansPerDegree;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const double width = outline.width / double{kReferenceNibSize};
    const double length = stretch * width;
    // Each row yields one coordinate. With angle 0, stretch 2 and a width factor of 3, the first
    // matrix takes (1, 0) to (6, 0), and the second takes that to (3, 0): the ellipse becomes a
    // circle that still has its width.
    return {{length * cosine, -width * sine, 0.0, length * sine, width * cosine, 0.0},
            {cosine / stretch, sine / stretch, 0.0, -sine, cosine, 0.0}};
}

}  // namespace

void TOVPrepMatrix(MATRIX& toNib, MATRIX& fromNib, const TOV_OUTLINE& outline, bool useNibShape) {
    if (outline.stretch == 0) {
        toNib = fromNib = TamMath::IdentityMatrix;
        return;
    }
    const bool shaped = useNibShape && outline.stretch != TOV_OUTLINE::kRoundNib;
    const Nib nib = shaped ? ShapedNib(outline) : RoundNib(outline.width);
    // Both matrices are applied to offsets from the path, which a translation would displace.
    const MATRIX pen = outline.penMatrix.WithoutTranslation();
    MATRIX inversePen = pen;
    inversePen.Invert();
    // The factors stand in opposite order because the pen matrix is applied last and so has to be
    // undone first. For a shaped nib the two results are not inverses: going there and back scales
    // by the width over `kReferenceNibSize`.
    toNib = nib.toCircle * inversePen;
    fromNib = pen * nib.fromReference;
}

int32_t TOVGetPenWidth(const TOV_OUTLINE& outline, bool larger) {
    if (outline.stretch == TOV_OUTLINE::kRoundNib && outline.nibAngle == 0 && outline.penMatrix.IsIdentity())
        return outline.width;

    MATRIX toNib;
    MATRIX fromNib;
    TOVPrepMatrix(toNib, fromNib, outline, true);
    const tagPOINT xAxis = fromNib.TransformPoint(tagPOINT{kReferenceNibSize, 0});
    const tagPOINT yAxis = fromNib.TransformPoint(tagPOINT{0, kReferenceNibSize});
    // The nib's two axes swap roles between the calls, giving one width across each. They differ
    // once the nib is stretched or the pen matrix is uneven, and `larger` picks between them.
    const int32_t acrossX = vek::Round(TOVPointLineDistance({}, xAxis, yAxis));
    const int32_t acrossY = vek::Round(TOVPointLineDistance({}, yAxis, xAxis));
    return larger ? std::max(acrossX, acrossY) : std::min(acrossX, acrossY);
}

int32_t COUTL_GetPenWidthFromOutline(const TOV_OUTLINE* outline) {
    if (!outline || outline->IsNone())
        return 0;
    // A stretch below `kRoundNib` counts as round, so it never narrows the result. The product is
    // formed in 64 bits and saturated only after the division.
    const int64_t stretch = std::max(outline->stretch, TOV_OUTLINE::kRoundNib);
    const int32_t width = vek::Saturate(stretch * outline->width / TOV_OUTLINE::kRoundNib);
    if (!outline->ScalesWithObject())
        return width;

    // Taking the difference of two mapped points cancels the matrix's translation.
    const tagPOINT from = outline->penMatrix.TransformPoint(tagPOINT{0, 0});
    const tagPOINT to = outline->penMatrix.TransformPoint(tagPOINT{width, width});
    const TamMath::Vector2d diagonal = TamMath::ToVector(to) - TamMath::ToVector(from);
    // This is the length of a square's mapped diagonal, so even an identity matrix turns a width
    // of 100 into about 141.
    return vek::Saturate(std::hypot(diagonal.x, diagonal.y));
}
