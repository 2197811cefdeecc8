// Extents, flatness, interpolation and the crossing of two lines.
#include "clip/points.h"

#include "clip/exact.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/vector.h"

using namespace TamMath;
using VekGfx::clip::Orientation;
using VekGfx::clip::Wide;

namespace {

constexpr int kFlatDistance = 3;

// Cuts off the fraction. Distinct integer points lie at least 1 apart, so 0 comes out only when
// both are the same point, which CLPIsCurveFlat relies on.
int64_t WholeDistance(tagPOINT a, tagPOINT b) {
    return static_cast<int64_t>(Distance(ToVector(a), ToVector(b)));
}

bool IsNearLine(tagPOINT from, tagPOINT to, int64_t length, tagPOINT p) {
    // The area is the distance from the line times `length`, so the test needs no division. With
    // ends (0, 0) and (100, 0), a point at (50, 2) gives 200 in size, below 300, and passes; one
    // at (50, 3) fails.
    const Wide area = Orientation(from, to, p);
    return area < kFlatDistance * length && -area < kFlatDistance * length;
}

}  // namespace

void CLPGetPointsExtent(const tagPOINT* points, int count, int* out) {
    const tagRECT box = GetPointsBBox({points, vek::Saturate<size_t>(count)});
    out[0] = box.left;
    out[1] = box.right;
    out[2] = box.bottom;
    out[3] = box.top;
}

int CLPIsCurveFlat(tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3) {
    if (const int64_t chord = WholeDistance(p0, p3))
        return IsNearLine(p0, p3, chord, p1) && IsNearLine(p0, p3, chord, p2);
    // A loop has no chord, so its end is measured against the line through its control points.
    const int64_t span = WholeDistance(p1, p2);
    // With both control points in one place too, the curve runs straight out and back, so it is
    // flat.
    return span == 0 || IsNearLine(p1, p2, span, p0);
}

tagPOINT CLPInterpolatePoint(double t, const tagPOINT* a, const tagPOINT* b) {
    const auto moved = [t](double from, double to) {
        // The sum is made in doubles and clamped last, so a move past the coordinate range ends at
        // its limit.
        return vek::Saturate(from + static_cast<double>(vek::Round<int64_t>((to - from) * t)));
    };
    return {moved(a->x, b->x), moved(a->y, b->y)};
}

bool CLPIntersectLines(tagPOINT a0, tagPOINT a1, tagPOINT b0, tagPOINT b1, double* ta, double* tb) {
    const Vector2d a = ToVector(a1) - ToVector(a0);
    const Vector2d b = ToVector(b1) - ToVector(b0);
    const double denominator = Cross(a, b);
    // Also 0 when the two points of either line are the same.
    if (denominator == 0)
        return false;
    const Vector2d between = ToVector(a0) - ToVector(b0);
    *ta = Cross(b, between) / denominator;
    *tb = Cross(a, between) / denominator;
    return true;
}
