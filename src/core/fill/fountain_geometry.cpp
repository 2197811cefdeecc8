// A fountain's geometry in document coordinates, and back.
//
// A point p of the fountain's figure lies at T(F(p) + origin + (0.5, 0.5)): F is the fountain's matrix, and T takes
// the unit square to the object's box and on through the caller's matrix. The setters undo T and read off F and the
// origin.
#include "vekgfx/core/fill/fountain_geometry.h"

#include <algorithm>
#include <cmath>

#include "vekgfx/core/fill/fountain.h"
#include "vekplatform/math/angle.h"

using namespace TamMath;

namespace {

// Converts between a fountain's stored matrix and origin and the points that describe it on the
// document: start, end and normal for a linear one, centre, edge point and angle point for a
// planar one. The getters place the figure through PlacedFountain and derive angles, lengths and
// extents from it; the setters invert the same placement and end in SetFigure. Getters and setters
// refuse a fountain of the wrong kind, so the functions that serve both kinds ask for the linear
// form first. Moving a fountain between frames is a getter in one frame followed by a setter in
// the other.
constexpr Vector2d kUnitSquareCenter{0.5, 0.5};
constexpr double kHalfTurnDegrees = 180.0;

bool IsPlanar(const TOV_FOUNTAINFILL& fountain) {
    const ClrFountainFillType type = fountain.GetType();
    return type == ClrFountainFillType::Radial || type == ClrFountainFillType::Conical ||
           type == ClrFountainFillType::Rectangular;
}

/// Where the edge point lies on the figure's x axis.
double EdgeCoordinate(const TOV_FOUNTAINFILL& fountain) {
    return fountain.GetType() == ClrFountainFillType::Conical ? -0.5 : 0.5;
}

MATRIX UnitSquareToDocument(const Bounds& box, const MATRIX& matrix) {
    // Products act from right to left: swapping the factors would apply the caller's matrix before
    // the box.
    return matrix * ConstructBBoxScaleMatrix(box, true);
}

/// The part of `v` that runs along `direction`; null when that has no length.
Vector2d ComponentAlong(Vector2d v, Vector2d direction) {
    const double lengthSquared = LengthSquared(direction);
    return lengthSquared > 0.0 ? direction * (Dot(v, direction) / lengthSquared) : Vector2d{};
}

/// A fountain laid over a box.
class PlacedFountain {
public:
    PlacedFountain(const TOV_FOUNTAINFILL& fountain, const Bounds& box, const MATRIX& matrix)
        : m_fountain(fountain), m_toDocument(UnitSquareToDocument(box, matrix)) {}

    Vector2d PointAt(Vector2d figurePoint) const {
        // The shift is added after the fountain's matrix, so turning or scaling the figure leaves
        // its centre in place.
        const Vector2d shift = m_fountain.GetOrigin() + kUnitSquareCenter;
        return m_toDocument.TransformPoint(m_fountain.GetMatrix().TransformPoint(figurePoint) + shift);
    }

    // A direction, not a point, so neither the origin nor a translation enters. The colour of an
    // anisotropic linear fountain stays constant along it.
    Vector2d YAxis() const { return m_toDocument(m_fountain.GetMatrix().YAxis()); }

    FountainExtendedBox ExtendedBox() const {
        const Bounds box = ExtendedUnitSquare();
        return {m_toDocument.TransformPoint(Vector2d{box.left, box.top}),
                m_toDocument.TransformPoint(Vector2d{box.right, box.bottom})};
    }

    double ExtentAlong(double angle) const {
        // Turning by -angle lays the wanted direction on the x axis, where the width of the
        // upright bounding box is the extent along that direction.
        return GetTransformedBBox(ExtendedUnitSquare(), ConstructRotationMatrix(-angle) * m_toDocument).Width();
    }

private:
    Bounds ExtendedUnitSquare() const {
        // Growing by twice the origin, on the side it points to, puts the middle of the box on the
        // figure's centre. An origin of (0.2, -0.1) gives 0 to 1.4 across and -0.2 to 1 upwards,
        // with its middle at (0.7, 0.4).
        const Vector2d growth = m_fountain.GetOrigin() * 2.0;
        return {.left = std::min(growth.x, 0.0),
                .top = 1.0 + std::max(growth.y, 0.0),
                .right = 1.0 + std::max(growth.x, 0.0),
                .bottom = std::min(growth.y, 0.0)};
    }

    // Held by reference, so the fountain must outlive this object.
    const TOV_FOUNTAINFILL& m_fountain;
    MATRIX m_toDocument;
};

/// Gives the normal of an anisotropic fountain the proportion and the side of its matrix's y axis, so that the setter
/// can rebuild that axis from it.
void MatchNormalToYAxis(LinearFillParams& params, const MATRIX& figure, Vector2d alongBand) {
    const double xAxisLength = Length(figure.XAxis());
    // A figure without an x axis has no proportion to give; the normal then stays as the caller
    // set it.
    if (xAxisLength <= kEpsilon)
        return;
    const Vector2d run = params.end - params.start;
    // With axes of length 2 and 1 and a run of 100, the normal becomes 50 long;
    // SetLinearFillParams turns that back into 50 / 100 * 2 = 1.
    SetVectorLength(params.normal, Length(figure.YAxis()) / xAxisLength * Length(run));
    // Past half a turn the y axis lies on the other side of the run. Without the flip, a mirrored
    // figure would lose its mirroring on the way back through the setter.
    if (Degrees::GetAngle(run, alongBand) > kHalfTurnDegrees)
        params.normal = -params.normal;
}

/// Makes the two axes square to each other and as long as the longer one.
void MakeIsotropic(Vector2d& edgeAxis, Vector2d& angleAxis) {
    // Removes the skew before the lengths are compared: an edge axis (3, 0) and an angle axis (1,
    // 4) first become (3, 0) and (0, 4), then both get length 4.
    angleAxis = ComponentAlong(angleAxis, Perpendicular(edgeAxis));
    const double radius = std::max(Length(edgeAxis), Length(angleAxis));
    SetVectorLength(edgeAxis, radius);
    SetVectorLength(angleAxis, radius);
}

void SetFigure(TOV_FOUNTAINFILL& fountain, Vector2d center, Vector2d xAxis, Vector2d yAxis) {
    // The place of the figure is kept in the origin alone, and the matrix gets no translation. A
    // centre at (0.7, 0.5) in the unit square is stored as (0.2, 0).
    fountain.SetOrigin(center - kUnitSquareCenter);
    fountain.SetMatrix(ConstructMatrix(xAxis, yAxis, {}));
}

// Reads the points in one frame and sets them in the other, which keeps the figure's place while
// its matrix and origin change. A type that is neither linear nor planar is left as it is.
void MoveFountain(TOV_FOUNTAINFILL& fountain, const Bounds& fromBox, const MATRIX& fromMatrix, const Bounds& toBox,
                  const MATRIX& toMatrix) {
    if (LinearFillParams linear; GetLinearFillParams(fountain, linear, fromBox, fromMatrix))
        SetLinearFillParams(fountain, linear.start, linear.end, linear.normal, toBox, toMatrix);
    else if (PlanarFillParams planar; GetPlanarFillParams(fountain, planar, fromBox, fromMatrix))
        SetPlanarFillParams(fountain, planar.center, planar.edgePoint, planar.anglePoint, toBox, toMatrix);
}

}  // namespace

bool GetLinearFillParams(const TOV_FOUNTAINFILL& fountain, LinearFillParams& params, const Bounds& box,
                         const MATRIX& matrix) {
    if (!fountain.IsLinear())
        return false;
    const PlacedFountain placed(fountain, box, matrix);
    // The ramp covers the figure's x axis from -0.5 to 0.5. The projected ends differ from these
    // only for an anisotropic fountain.
    params.start = params.projectedStart = placed.PointAt({-0.5, 0.0});
    params.end = params.projectedEnd = placed.PointAt({0.5, 0.0});
    params.middle = (params.start + params.end) / 2.0;
    if (fountain.IsAnisotropic()) {
        // A skewed ramp runs square to its bands, not from start to end. With start (0, 0), end
        // (10, 0) and bands along (1, 1), the projected ends are (2.5, 2.5) and (7.5, -2.5), about
        // 7.07 apart.
        const Vector2d acrossBands = Perpendicular(placed.YAxis());
        params.projectedStart = params.middle + ComponentAlong(params.start - params.middle, acrossBands);
        params.projectedEnd = params.middle + ComponentAlong(params.end - params.middle, acrossBands);
    }

    const Vector2d direction = params.projectedEnd - params.projectedStart;
    params.angle = Radians::VectorToAngle(direction);
    params.length = Length(direction);
    params.normal = Perpendicular(direction);
    // Needs start, end and the unscaled normal, so it comes after all three are set.
    if (fountain.IsAnisotropic())
        MatchNormalToYAxis(params, fountain.GetMatrix(), placed.YAxis());

    // Measured along the line from start to end, not along the projected direction that gives the
    // angle and length.
    params.extentWidth = placed.ExtentAlong(Radians::VectorToAngle(params.end - params.start));
    params.extendedBox = placed.ExtendedBox();
    return true;
}

bool SetLinearFillParams(TOV_FOUNTAINFILL& fountain, const Vector2d& start, const Vector2d& end, const Vector2d& normal,
                         const Bounds& box, const MATRIX& matrix) {
    MATRIX toUnitSquare = UnitSquareToDocument(box, matrix);
    // Invert works in place and fails for a placement that flattens the plane; the fountain has
    // not been touched by then.
    if (!fountain.IsLinear() || !toUnitSquare.Invert())
        return false;
    const Vector2d unitStart = toUnitSquare.TransformPoint(start);
    const Vector2d unitEnd = toUnitSquare.TransformPoint(end);
    const Vector2d xAxis = unitEnd - unitStart;

    // Square in the unit square, not on the document: in a box that is not square the two differ.
    Vector2d yAxis = Perpendicular(xAxis);
    const bool hasNormal = std::abs(normal.x) > kEpsilon || std::abs(normal.y) > kEpsilon;
    // Equal ends would make the division by their distance below impossible, and a null normal
    // gives no direction; both keep the square axis.
    if (fountain.IsAnisotropic() && hasNormal && start != end) {
        yAxis = toUnitSquare(normal);
        // Only the direction of the normal comes through the inverse. Its length is taken as a
        // proportion of the run on the document and applied to the x axis in the unit square.
        SetVectorLength(yAxis, Length(normal) / Distance(start, end) * Length(xAxis));
    }
    SetFigure(fountain, (unitStart + unitEnd) / 2.0, xAxis, yAxis);
    return true;
}

bool GetPlanarFillParams(const TOV_FOUNTAINFILL& fountain, PlanarFillParams& params, const Bounds& box,
                         const MATRIX& matrix) {
    if (!IsPlanar(fountain))
        return false;
    const PlacedFountain placed(fountain, box, matrix);
    params.center = placed.PointAt({});
    Vector2d edgeAxis = placed.PointAt({EdgeCoordinate(fountain), 0.0}) - params.center;
    Vector2d angleAxis = placed.PointAt({0.0, 0.5}) - params.center;
    // In a box that is not square an isotropic figure would come out stretched; it is reported as
    // a circle of the longer radius instead.
    if (!fountain.IsAnisotropic())
        MakeIsotropic(edgeAxis, angleAxis);

    params.edgePoint = params.center + edgeAxis;
    params.edgeRadius = Length(edgeAxis);
    params.edgeAngle = Radians::VectorToAngle(edgeAxis);
    params.anglePoint = params.center + angleAxis;
    params.anglePointRadius = Length(angleAxis);
    params.anglePointAngle = Radians::VectorToAngle(angleAxis);
    params.largerRadius = std::max(params.edgeRadius, params.anglePointRadius);
    params.extentWidth = placed.ExtentAlong(params.edgeAngle);
    params.extendedBox = placed.ExtendedBox();
    return true;
}

bool SetPlanarFillParams(TOV_FOUNTAINFILL& fountain, const Vector2d& center, const Vector2d& edgePoint,
                         const Vector2d& anglePoint, const Bounds& box, const MATRIX& matrix) {
    MATRIX toUnitSquare = UnitSquareToDocument(box, matrix);
    if (!IsPlanar(fountain) || !toUnitSquare.Invert())
        return false;
    // Undoes the half unit at which the edge point lies: an offset of 0.3 gives an x axis of 0.6,
    // or -0.6 for a conical fountain. The axes are taken as given, and squaring them for an
    // isotropic fountain is left to the getter.
    const Vector2d xAxis = toUnitSquare(edgePoint - center) / EdgeCoordinate(fountain);
    const Vector2d yAxis = toUnitSquare(anglePoint - center) * 2.0;
    SetFigure(fountain, toUnitSquare.TransformPoint(center), xAxis, yAxis);
    return true;
}

bool GetFillVectorPoints(const TOV_FOUNTAINFILL& fountain, Vector2d& anchor, Vector2d& firstHandle,
                         Vector2d& secondHandle, const Bounds& box, const MATRIX& matrix) {
    if (LinearFillParams linear; GetLinearFillParams(fountain, linear, box, matrix)) {
        // Both handles get equal arms from the start, whatever proportion an anisotropic normal
        // carried.
        SetVectorLength(linear.normal, Distance(linear.start, linear.end));
        anchor = linear.start;
        firstHandle = linear.end;
        secondHandle = linear.start + linear.normal;
        return true;
    }
    PlanarFillParams planar;
    if (!GetPlanarFillParams(fountain, planar, box, matrix))
        return false;
    anchor = planar.center;
    firstHandle = planar.edgePoint;
    secondHandle = planar.anglePoint;
    return true;
}

bool SetFillVectorPoints(TOV_FOUNTAINFILL& fountain, const Vector2d& anchor, const Vector2d& firstHandle,
                         const Vector2d& secondHandle, const Bounds& box, const MATRIX& matrix) {
    // A linear fountain takes the second handle as a vector from the anchor, a planar one as a
    // point.
    if (fountain.IsLinear())
        return SetLinearFillParams(fountain, anchor, firstHandle, secondHandle - anchor, box, matrix);
    return SetPlanarFillParams(fountain, anchor, firstHandle, secondHandle, box, matrix);
}

bool MakeFountainFillAbsolute(TOV_FOUNTAINFILL& fountain, const Bounds& box, const MATRIX& matrix,
                              const Bounds& absoluteBox) {
    MoveFountain(fountain, box, matrix, absoluteBox, IdentityMatrix);
    return true;
}

bool MakeFountainFillRelative(TOV_FOUNTAINFILL& fountain, const Bounds& box, const MATRIX& matrix,
                              const Bounds& absoluteBox) {
    // The mirror of MakeFountainFillAbsolute: the source frame is the plain box, and the target is
    // the object's box with its matrix.
    MoveFountain(fountain, absoluteBox, IdentityMatrix, box, matrix);
    return true;
}
