// Affine transforms: using, building and taking apart.
#include "vekplatform/math/matrix.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "vekplatform/math/angle.h"
#include "vekplatform/math/rect.h"

using TamMath::Vector2d;

static_assert(sizeof(MATRIX) == 6 * sizeof(double) && std::is_trivially_copyable_v<MATRIX>);

namespace {

/// The turn that takes +x to `direction`, scaled by the length of that.
MATRIX TurnTowards(Vector2d direction) {
    return TamMath::ConstructMatrix(direction, TamMath::Perpendicular(direction), {});
}

MATRIX SkewBy(double radians) {
    return {.m12 = -std::tan(radians)};
}

bool IsFinite(const MATRIX& m) {
    return std::ranges::all_of(std::array{m.m11, m.m12, m.dx, m.m21, m.m22, m.dy},
                               [](double v) { return std::isfinite(v); });
}

}  // namespace

Vector2d MATRIX::GetUntransformedVector(Vector2d v) const {
    MATRIX inverse = *this;
    return inverse.Invert(0.0) ? inverse(v) : v;
}

void MATRIX::TransformPoints(std::span<tagPOINT> points) const {
    for (tagPOINT& point : points)
        point = TransformPoint(point);
}

void MATRIX::TransformPoints(std::span<Vector2d> points) const {
    // A copy cannot alias the points, so its elements stay in registers.
    const MATRIX matrix = *this;
    for (Vector2d& point : points)
        point = matrix.TransformPoint(point);
}

bool MATRIX::Invert(double tolerance) {
    const double determinant = Determinant();
    if (!std::isfinite(determinant) || std::abs(determinant) <= tolerance)
        return false;
    // Subtracting from 0 keeps negative zeros out of matrices that files store and that are compared by their bytes.
    MATRIX inverse{m22 / determinant, 0.0 - m12 / determinant, 0.0, 0.0 - m21 / determinant, m11 / determinant, 0.0};
    const Vector2d shift = inverse(Origin());
    inverse.dx = 0.0 - shift.x;
    inverse.dy = 0.0 - shift.y;
    *this = inverse;
    return true;
}

void MATRIX::ScaleMatrix(double sx, double sy) {
    *this = TamMath::ConstructScaleMatrix(sx, sy) * *this;
}

void MATRIX::TransformAroundPoint(Vector2d center) {
    const Vector2d shift = center - (*this)(center);
    dx += shift.x;
    dy += shift.y;
}

bool MATRIX::IsIdentity(double tolerance) const {
    return TamMath::IsEqual(*this, TamMath::IdentityMatrix, tolerance);
}

bool MATRIX::IsSkewedOrRotated(double tolerance) const {
    return std::abs(m12) > tolerance || std::abs(m21) > tolerance;
}

bool MATRIX::IsSkewedOrRotatedOrMirrored(double tolerance) const {
    return IsSkewedOrRotated(tolerance) || m11 < 0 || m22 < 0;
}

double MATRIX::GetMaximumMatrixVectorScale() const {
    return std::max(Length(XAxis()), Length(YAxis()));
}

void UTLTranslateMatrix(MATRIX& matrix, double dx, double dy) {
    matrix.dx += dx;
    matrix.dy += dy;
}

void UTLStretchMatrix(MATRIX& matrix, double sx, double sy, double centerX, double centerY) {
    UTLTranslateMatrix(matrix, -centerX, -centerY);
    matrix.ScaleMatrix(sx, sy);
    UTLTranslateMatrix(matrix, centerX, centerY);
}

void UTLRotateMatrix(MATRIX& matrix, int32_t angle) {
    matrix = TurnTowards(TamMath::DRAWANGLE::AngleToVector(angle)) * matrix;
}

void UTLRotateMatrixAround(MATRIX& matrix, int32_t angle, double centerX, double centerY) {
    UTLTranslateMatrix(matrix, -centerX, -centerY);
    UTLRotateMatrix(matrix, angle);
    UTLTranslateMatrix(matrix, centerX, centerY);
}

void UTLSkewMatrix(MATRIX& matrix, int32_t angle) {
    matrix = SkewBy(TamMath::DRAWANGLE::ToRadians(angle)) * matrix;
}

namespace TamMath {

bool IsEqual(const MATRIX& a, const MATRIX& b, double tolerance) {
    const auto near = [tolerance](double x, double y) { return std::abs(x - y) <= tolerance; };
    return near(a.m11, b.m11) && near(a.m12, b.m12) && near(a.dx, b.dx) && near(a.m21, b.m21) && near(a.m22, b.m22) &&
           near(a.dy, b.dy);
}

MATRIX ConstructRotationMatrix(double radians) {
    return TurnTowards(Radians::AngleToVector(radians));
}

MATRIX ConstructScaledRotationMatrix(double sx, double sy, double radians) {
    return ConstructRotationMatrix(radians) * ConstructScaleMatrix(sx, sy);
}

MATRIX ConstructTransformAroundMatrix(const MATRIX& matrix, Vector2d center) {
    MATRIX around = matrix;
    around.TransformAroundPoint(center);
    return around;
}

MATRIX ConstructBBoxScaleMatrix(const Bounds& box, bool withTranslation) {
    const Vector2d origin = withTranslation ? Vector2d{box.left, box.bottom} : Vector2d{};
    return ConstructMatrix({box.Width(), 0.0}, {0.0, box.Height()}, origin);
}

MATRIX ConstructRectTransformMatrix(const Bounds& source, const Bounds& destination) {
    const double sx = source.Width() == 0 ? 1.0 : destination.Width() / source.Width();
    const double sy = source.Height() == 0 ? 1.0 : destination.Height() / source.Height();
    return {sx, 0.0, destination.left - sx * source.left, 0.0, sy, destination.top - sy * source.top};
}

MATRIX ConstructLineSegmentTransformMatrix(Vector2d fromStart, Vector2d fromEnd, Vector2d toStart, Vector2d toEnd) {
    const Vector2d from = fromEnd - fromStart;
    const Vector2d to = toEnd - toStart;
    MATRIX matrix;
    if (const double lengthSquared = LengthSquared(from); lengthSquared > 0)
        matrix = TurnTowards(Vector2d{Dot(from, to), Cross(from, to)} / lengthSquared);
    const Vector2d shift = toStart - matrix(fromStart);
    UTLTranslateMatrix(matrix, shift.x, shift.y);
    return matrix;
}

Bounds GetTransformedBBox(const Bounds& box, const MATRIX& matrix) {
    auto corners = GetRectCorners(box);
    matrix.TransformPoints(corners);
    return GetPointsBBox(corners);
}

tagRECT GetTransformedBBox(const tagRECT& box, const MATRIX& matrix) {
    return ToRect(GetTransformedBBox(ToBounds(box), matrix));
}

tagRECT GetUntransformedBBox(const tagRECT& box, const MATRIX& matrix) {
    MATRIX inverse = matrix;
    return inverse.Invert(0.0) ? GetTransformedBBox(box, inverse) : Upward(box);
}

AxisLengths GetTransformedCircleAxisLengths(const MATRIX& m) {
    // Any linear map is the sum of a scaled turn and a scaled reflection, which add up along one axis of the ellipse
    // and oppose each other along the other.
    const double turn = std::hypot(m.m11 + m.m22, m.m21 - m.m12) / 2;
    const double reflection = std::hypot(m.m11 - m.m22, m.m21 + m.m12) / 2;
    return {turn + reflection, std::abs(turn - reflection)};
}

bool DecomposeAffineTransform(const MATRIX& matrix, AFF_TRANSFORM& steps) {
    const double determinant = matrix.Determinant();
    if (!IsFinite(matrix) || determinant == 0)
        return false;
    const double xScale = Length(matrix.XAxis());
    steps = {.xScale = xScale,
             .yScale = determinant / xScale,
             .skew = std::atan(0.0 - Dot(matrix.XAxis(), matrix.YAxis()) / determinant),
             .rotation = std::atan2(matrix.m21 + 0.0, matrix.m11),  // Adding 0 turns -0 into +0, and so -π into π.
             .translation = matrix.Origin()};
    return true;
}

bool ComposeAffineTransform(const AFF_TRANSFORM& steps, MATRIX& matrix) {
    if (std::abs(std::cos(steps.skew)) <= kEpsilon)
        return false;
    MATRIX composed =
        ConstructRotationMatrix(steps.rotation) * SkewBy(steps.skew) * ConstructScaleMatrix(steps.xScale, steps.yScale);
    UTLTranslateMatrix(composed, steps.translation.x, steps.translation.y);
    if (!IsFinite(composed))
        return false;
    matrix = composed;
    return true;
}

}  // namespace TamMath
