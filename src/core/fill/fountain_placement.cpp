// The views of a fountain's matrix and origin that editors and older formats use: angle, centre offset, edge padding,
// and scale, skew and rotation.
#include <algorithm>
#include <cmath>
#include <optional>

#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/fill/fountain_geometry.h"
#include "vekplatform/math/angle.h"

using namespace TamMath;

namespace {

// Derives the angle, centre offset, padding and scale-skew-rotation views from the fountain's
// matrix and origin each time they are asked for, and writes changes back into those two. Padding
// and the legacy test rest on the geometry getters, so they follow the same rules for linear,
// planar and other types. Angle and padding changes multiply the existing matrix from the left,
// which keeps what they do not concern; SetParameters replaces the matrix and origin outright.
constexpr double kPercent = 100.0;

/// The padding at which no ramp would be left.
constexpr double kFullPadding = 50.0;

/// How far, relative to their length, rounding can take two equal and square axes from being so.
constexpr double kAxisNoise = 100 * kEpsilon;

MATRIX Rotated(const MATRIX& matrix, double angle) {
    // On the left the rotation acts after the figure's own matrix, so the figure turns as a whole
    // and keeps its proportion and skew.
    return ConstructRotationMatrix(angle * DRAWANGLE::kRadiansPerUnit) * matrix;
}

/// The size of the colour ramp against that of the box which it fills; nothing for the types without padding.
std::optional<double> RampToBoxRatio(const TOV_FOUNTAINFILL& fountain) {
    // The identity frame keeps any object's box and matrix out, so the ratio belongs to the
    // fountain alone.
    if (LinearFillParams linear; GetLinearFillParams(fountain, linear, IdentityBounds, IdentityMatrix))
        return linear.length / linear.extentWidth;
    PlanarFillParams planar;
    if (fountain.GetType() == ClrFountainFillType::Conical ||
        !GetPlanarFillParams(fountain, planar, IdentityBounds, IdentityMatrix))
        return std::nullopt;
    // The radius covers only half of the figure, hence the factor 2 against the full extent.
    return 2 * planar.largerRadius / planar.extentWidth;
}

/// A matrix that flattens the plane has no skew, but still has its axes.
AFF_TRANSFORM Decomposed(const MATRIX& matrix) {
    AFF_TRANSFORM steps;
    if (!DecomposeAffineTransform(matrix, steps)) {
        steps.xScale = Length(matrix.XAxis());
        steps.yScale = Length(matrix.YAxis());
        steps.rotation = std::atan2(matrix.m21, matrix.m11);
    }
    return steps;
}

double ScaleAgainst(double length, Vector2d boxAxis) {
    const double boxLength = Length(boxAxis);
    // A box without extent on this axis cannot serve as a divisor; the scale then reads as 1.
    return boxLength > 0.0 ? length / boxLength : 1.0;
}

bool HasLegacyStops(const CLR_FOUNTCOLOR_ARRAY& stops) {
    // Must come first: the last line reads the first and last stops, which an empty array does not
    // have.
    if (stops.IsEmpty() || stops.IsTransparent())
        return false;
    if (stops.GetBlendRateMethod() != ClrBlendRateMethod::Linear || stops.GetRawBlendRateAcceleration() != 0)
        return false;
    // The kinds of blend between stops are asked about only when there are more than two.
    if (stops.GetSize() > 2 && (stops.HasHSBBlends() || stops.HasNonLinearBlends(false)))
        return false;
    return stops[0].position == 0 && stops[stops.GetSize() - 1].position == CLR_FOUNTCOLOR::kEndPosition;
}

// The getter has already made an isotropic figure equal and square, so in effect this sorts out
// anisotropic ones.
bool IsUndistorted(const PlanarFillParams& figure) {
    const double radius = figure.largerRadius;
    const Vector2d edgeAxis = Radians::AngleToVector(figure.edgeAngle, figure.edgeRadius);
    const Vector2d angleAxis = Radians::AngleToVector(figure.anglePointAngle, figure.anglePointRadius);
    // The tolerances grow with the radius, and with its square for the dot product, so the size of
    // the figure does not sway the answer.
    return std::abs(figure.edgeRadius - figure.anglePointRadius) <= kAxisNoise * radius &&
           std::abs(Dot(edgeAxis, angleAxis)) <= kAxisNoise * radius * radius;
}

}  // namespace

int32_t TOV_FOUNTAINFILL::GetAngle() const {
    return DRAWANGLE::VectorToAngle(m_matrix.XAxis());
}

void TOV_FOUNTAINFILL::SetAngle(int32_t angle) {
    // Turns by the difference, so from 300 to 900 the matrix turns by 600. The subtraction is done
    // in double, where two distant int32_t angles cannot overflow.
    m_matrix = Rotated(m_matrix, static_cast<double>(angle) - GetAngle());
}

void TOV_FOUNTAINFILL::RotateBy(int32_t angle) {
    m_matrix = Rotated(m_matrix, angle);
}

int32_t TOV_FOUNTAINFILL::GetCenterOffsetX() const {
    return IsLinear() ? 0 : vek::Round(m_origin.x * kPercent);
}

int32_t TOV_FOUNTAINFILL::GetCenterOffsetY() const {
    return IsLinear() ? 0 : vek::Round(m_origin.y * kPercent);
}

// A linear fountain keeps its origin untouched here, just as its offsets read as 0 whatever the
// origin holds.
void TOV_FOUNTAINFILL::SetCenterOffsetX(int32_t percent) {
    if (!IsLinear())
        m_origin.x = percent / kPercent;
}

void TOV_FOUNTAINFILL::SetCenterOffsetY(int32_t percent) {
    if (!IsLinear())
        m_origin.y = percent / kPercent;
}

int16_t TOV_FOUNTAINFILL::GetPadding() const {
    // A ratio of 0.8 reads as padding 10. A type without a ratio counts as 1 and reads as 0, as
    // does a ramp larger than the box.
    const double ratio = RampToBoxRatio(*this).value_or(1.0);
    return std::clamp<int16_t>(vek::Round<int16_t>((1.0 - ratio) * kFullPadding), 0, kMaxPadding);
}

void TOV_FOUNTAINFILL::SetPadding(int16_t percent) {
    const std::optional<double> ratio = RampToBoxRatio(*this);
    // A zero, infinite or NaN ratio would give a useless scale, so the matrix is left alone.
    if (!ratio || !std::isnormal(*ratio))
        return;
    const double wantedRatio = (kFullPadding - std::clamp<int16_t>(percent, 0, kMaxPadding)) / kFullPadding;
    // Padding 10 wants a ratio of 0.8; from 0.5 the figure grows by 1.6. The extent depends on the
    // origin and direction, which an even scale keeps, so one step is enough.
    const double scale = wantedRatio / *ratio;
    m_matrix = ConstructScaleMatrix(scale, scale) * m_matrix;
}

TOV_FOUNTAINFILL::Parameters TOV_FOUNTAINFILL::GetParameters(const Bounds& bounds) const {
    const MATRIX box = ConstructBBoxScaleMatrix(bounds, false);
    // Decomposing inside the box gives the rotation and skew as they look at its proportions. The
    // box's own size is then divided out: an axis 100 long in a box 200 wide has scale 0.5.
    const AFF_TRANSFORM steps = Decomposed(box * m_matrix);
    return {.rotation = steps.rotation,
            .skew = steps.skew,
            .xScale = ScaleAgainst(steps.xScale, box.XAxis()),
            .yScale = ScaleAgainst(steps.yScale, box.YAxis()),
            .originX = m_origin.x,
            .originY = m_origin.y};
}

bool TOV_FOUNTAINFILL::SetParameters(const Parameters& parameters, const Bounds& bounds) {
    const MATRIX box = ConstructBBoxScaleMatrix(bounds, false);
    const AFF_TRANSFORM steps{.xScale = Length(box.XAxis()) * parameters.xScale,
                              .yScale = Length(box.YAxis()) * parameters.yScale,
                              .skew = parameters.skew,
                              .rotation = parameters.rotation};
    MATRIX inBox;
    MATRIX toUnitSpace = box;
    // Both steps can fail, and nothing is stored until both have succeeded.
    if (!ComposeAffineTransform(steps, inBox) || !toUnitSpace.Invert())
        return false;
    m_matrix = toUnitSpace * inBox;
    m_origin = {parameters.originX, parameters.originY};
    return true;
}

bool TOVIsLegacyFountainFill(const TOV_FOUNTAINFILL& fountain, const Bounds& bounds, const MATRIX& matrix) {
    if (fountain.GetType() == ClrFountainFillType::Conical ||
        fountain.GetSpreadMethod() != TovFountainFillSpreadMethod::Pad || !HasLegacyStops(fountain.GetColors()))
        return false;
    PlanarFillParams figure;
    // Any linear fountain passes at this point; the box and matrix matter only to planar ones. A
    // type that is neither fails, because the getter refuses it.
    return fountain.IsLinear() || (GetPlanarFillParams(fountain, figure, bounds, matrix) && IsUndistorted(figure));
}
