// Bands, caps and joins of a solid stroke.
//
// An edge of a curved band is the cubic with its ends moved out along their pen offsets. Its handles keep their
// directions, and their shares of the distances to the point where the two end tangents cross.
#include "render/outline/solid/solid_figures.h"

#include "clip/points.h"

namespace VekGfx::stroke {

using TamMath::ToVector;
using TamMath::Vector2d;

namespace {

constexpr double kNibRadius = kReferenceNibSize / 2.0;
/// A crossing nearer to an end than this is an accident of rounding, and the handles keep their lengths.
constexpr double kLeastHandlesToCrossing = 0.25;

/// How many of its handles lie between each end of a cubic and the crossing of its end tangents, when its end is
/// `chord` from its start.
struct HandleCounts {
    double start;
    double end;
};

HandleCounts HandlesToCrossing(Vector2d chord, Vector2d startHandle, Vector2d endHandle) {
    const double turn = TamMath::Cross(startHandle, endHandle);
    return {TamMath::Cross(chord, endHandle) / turn, TamMath::Cross(chord, startHandle) / turn};
}

}  // namespace

void SolidFigures::AddLine(tagPOINT start, tagPOINT end) {
    const tagPOINT offset = Offset(Direction(end, start));
    AddPolygon({start + offset, end + offset, end - offset, start - offset});
}

void SolidFigures::AddCurve(const std::array<tagPOINT, 4>& curve) {
    m_piece.Clear();
    AddCurveEdge(curve);
    AddCurveEdge({curve[3], curve[2], curve[1], curve[0]});
    m_piece.Add(m_piece.points().front());
    TOVAddClosedPiece(m_set, m_piece, false);
}

void SolidFigures::TOVAddCurveCap(tagPOINT end, tagPOINT neighbour) {
    if (end == neighbour)
        return;
    const bool oneSided = m_outline.strokePosition != StrokePosition::Centered;
    const PenVectors pen = Vectors(Direction(neighbour, end));
    const PenVectors half{pen.across / 2, pen.along / 2};
    if (m_outline.cap == LineCap::Square) {
        const tagPOINT depth = oneSided ? half.along : pen.along;
        AddPolygon({end - pen.across, end - pen.across + depth, end + pen.across + depth, end + pen.across});
    } else if (m_outline.cap == LineCap::Round && oneSided) {
        // Whichever half of the doubled stroke is kept has its own cap.
        AddHalfDisc(end - half.across, half);
        AddHalfDisc(end + half.across, half);
    } else if (m_outline.cap == LineCap::Round) {
        AddHalfDisc(end, pen);
    }
}

void SolidFigures::TOVAddCurveJoin(const Corner& corner) {
    const tagPOINT node = corner.point;
    const tagPOINT arriving = Direction(corner.previous, node);
    const tagPOINT leaving = Direction(node, corner.next);
    if (IsZero(arriving) || IsZero(leaving) || m_outline.join > LineJoin::Bevel)
        return;
    const double turnSine = Cross(arriving, leaving) / (Length(arriving) * Length(leaving));
    const bool offsetIsOuter = (turnSine > 0) != m_pen.IsMirrored();
    const tagPOINT from = Offset(offsetIsOuter ? arriving : -arriving);
    const tagPOINT to = Offset(offsetIsOuter ? leaving : -leaving);
    if (Cross(from, to) == 0 && Dot(from, to) >= 0)
        return;

    if (m_outline.join == LineJoin::Round && !IsAlmostStraight(from, to))
        return AddHalfDisc(node, Vectors(arriving));
    if (m_outline.join == LineJoin::Miter &&
        std::abs(turnSine) >= std::sin(MiterAngleToRadians(m_outline.miterAngle))) {
        if (const auto tip = Crossing(node + from, arriving, node + to, leaving))
            return AddPolygon({node + from, Truncated(*tip), node + to, node});
    }
    AddPolygon({node + from, node + to, node});
}

tagPOINT SolidFigures::Offset(tagPOINT direction) const {
    TOVTransformNormals({&direction, 1}, m_pen.toNib, m_pen.fromNib);
    return direction;
}

PenVectors SolidFigures::Vectors(tagPOINT direction) const {
    const tagPOINT inNib = m_pen.toNib.TransformPoint(direction);
    if (IsZero(inNib))
        return {};
    return {Offset(direction), m_pen.fromNib.TransformPoint(Truncated(ToVector(inNib) * kNibRadius / Length(inNib)))};
}

Vector2d SolidFigures::ExactOffset(tagPOINT direction) const {
    Vector2d inNib = m_pen.toNib(ToVector(direction));
    TamMath::NormalizeVector(inNib);
    return m_pen.fromNib(TamMath::Perpendicular(inNib) * -kNibRadius);
}

/// Adds the edge that lies against the pen offsets, its start as the end of a line.
void SolidFigures::AddCurveEdge(const std::array<tagPOINT, 4>& curve) {
    const tagPOINT startHandle = curve[1] - curve[0];
    const tagPOINT endHandle = curve[2] - curve[3];

    // The crossing of nearly parallel tangents would leap with the quantised offsets, so it is found with exact ones.
    // Inside a bend that is tighter than the pen, the edge runs backwards and the scales are negative.
    double startScale = 1;
    double endScale = 1;
    if (Cross(startHandle, endHandle) != 0) {
        const Vector2d chord = ToVector(curve[3]) - ToVector(curve[0]);
        const Vector2d edgeChord = chord + ExactOffset(endHandle) + ExactOffset(startHandle);
        const HandleCounts own = HandlesToCrossing(chord, ToVector(startHandle), ToVector(endHandle));
        const HandleCounts edge = HandlesToCrossing(edgeChord, ToVector(startHandle), ToVector(endHandle));
        if (own.start > kLeastHandlesToCrossing && own.end > kLeastHandlesToCrossing) {
            startScale = edge.start / own.start;
            endScale = edge.end / own.end;
        }
    }

    const tagPOINT start = curve[0] - Offset(startHandle);
    const tagPOINT end = curve[3] + Offset(endHandle);
    const tagPOINT afterStart = start + Truncated(ToVector(startHandle) * startScale);
    const tagPOINT beforeEnd = end + Truncated(ToVector(endHandle) * endScale);
    m_piece.Add(start);
    if (CLPIsCurveFlat(start, afterStart, beforeEnd, end))
        return m_piece.Add(end);
    m_piece.Add(afterStart, vek::kNodeControl);
    m_piece.Add(beforeEnd, vek::kNodeControl);
    m_piece.Add(end, vek::kCurveNode);
}

void SolidFigures::AddPolygon(std::initializer_list<tagPOINT> corners) {
    m_piece.Set(corners);
    TOVAddClosedPiece(m_set, m_piece, false);
}

void SolidFigures::AddHalfDisc(tagPOINT center, const PenVectors& pen) {
    m_piece.Clear();
    TOVAddArcCurves({center, pen.across, pen.along}, m_piece);
    TOVAddClosedPiece(m_set, m_piece, false);
}

}  // namespace VekGfx::stroke
