// Miter and round joins. The pieces that meet at a node make the bevel; a join adds what lies beyond it.
#include <algorithm>

#include "clip/points.h"
#include "render/outline/piece/figures.h"
#include "vekplatform/math/angle.h"

using namespace VekGfx::stroke;
using TamMath::kEpsilon;
using TamMath::kPi;
using TamMath::kTwoPi;
using TamMath::ToVector;

namespace {

/// In radians from a half turn.
constexpr double kStraightTolerance = 0.001;
/// A bevel this share of the pen's radius wide is within 1/8000 of that radius of the round join.
constexpr double kAlmostStraightShare = 1.0 / 32;
constexpr double kMillion = 1e6;

double AngleAt(tagPOINT vertex, tagPOINT from, tagPOINT to) {
    return TamMath::Radians::GetAngle(ToVector(vertex), ToVector(from), ToVector(to));
}

double WithinHalfTurn(double angle) {
    return angle > kPi ? kTwoPi - angle : angle;
}

bool IsStraight(double angle) {
    return std::abs(angle - kPi) <= kStraightTolerance;
}

/// The outer edge of one of the two pieces at a corner.
struct Flank {
    tagPOINT point;      ///< Where it ends.
    tagPOINT direction;  ///< In which it runs towards the corner.
};

/// The outer side of a corner, seen so that the path turns clockwise from `first` to `second`.
struct OuterSide {
    Flank first;
    Flank second;
    double angle;  ///< Between the two pieces, below a half turn.
    double width;  ///< Of a centred stroke that has this edge.
};

/// Nothing when the path goes straight on or back, or the edge has no distance from it.
std::optional<OuterSide> FindOuterSide(const FigureStyle& style, Corner corner, double penWidth) {
    const double angle = AngleAt(corner.point, corner.previous, corner.next);
    const VariableWidthContext* widths = style.widths;
    if (angle <= kEpsilon || IsStraight(angle) || (widths && widths->penWidth == 0))
        return std::nullopt;
    const bool turnsLeft = angle > kPi;
    if (turnsLeft)
        std::swap(corner.previous, corner.next);

    const bool onSide1 = turnsLeft == style.pen.IsMirrored();
    const double width = widths ? 2 * (onSide1 ? widths->side1 : widths->side2) : penWidth;
    const double scale = widths ? width / widths->penWidth : 1;
    const auto flankFrom = [&](tagPOINT neighbour, double side) {
        const tagPOINT direction = Direction(neighbour, corner.point);
        const tagPOINT offset = Scaled(style.pen.Offset(direction), scale);
        return Flank{Cross(direction, offset) * side >= 0 ? corner.point + offset : corner.point - offset, direction};
    };
    OuterSide outer{flankFrom(corner.previous, 1), flankFrom(corner.next, -1), WithinHalfTurn(angle),
                    static_cast<double>(vek::Round(width))};
    if (outer.first.point == corner.point || outer.second.point == corner.point)
        return std::nullopt;

    if (widths && widths->HasAllEdges()) {
        outer.first.direction = onSide1 ? widths->side1Tangent : widths->side2Tangent;
        outer.second.direction = -(onSide1 ? widths->nextSide1Tangent : widths->nextSide2Tangent);
        if (turnsLeft)
            std::swap(outer.first.direction, outer.second.direction);
    }
    return outer;
}

std::optional<tagPOINT> TipOf(const OuterSide& outer) {
    const auto tip = Crossing(outer.first.point, outer.first.direction, outer.second.point, outer.second.direction);
    return tip ? std::optional(TamMath::ToPoint(*tip)) : std::nullopt;
}

/// The miter angle within a half turn; nothing for 0 and for a half turn, which allow no miter.
std::optional<double> MiterLimit(int32_t miterAngle) {
    const double limit = TamMath::Radians::NormalizeAngle(MiterAngleToRadians(miterAngle));
    if (limit <= kEpsilon || std::abs(limit - kPi) <= kEpsilon)
        return std::nullopt;
    return WithinHalfTurn(limit);
}

/// How far from the node a miter may reach. It shrinks as the corner gets sharper, so that a miter does not vanish
/// all at once.
double MiterReach(double width, double limit, double angle) {
    return width / std::sin(limit / 2) - width / (2 * std::sin(angle / 2));
}

/// Sets the miter from `from` over `tip` to `to`, cut square at `reach` from `node`.
void SetMiter(tagPOINT node, tagPOINT from, tagPOINT tip, tagPOINT to, double reach, Piece& out) {
    const tagPOINT axis = tip - node;
    if (reach >= Length(axis))
        return out.Set({from, tip, to, from});

    const tagPOINT cut = node + Truncated(ToVector(axis) * (reach / Length(axis)));
    const auto cutAlong = [&](tagPOINT start) {
        const double rise = Dot(tip - start, axis);
        return rise == 0 ? 0 : Dot(cut - start, axis) / rise;
    };
    const double fromShare = cutAlong(from);
    const double toShare = cutAlong(to);
    if (fromShare <= 0 || toShare <= 0)
        return;
    if (fromShare < 1 && toShare < 1)
        out.Set({from, CLPInterpolatePoint(fromShare, &from, &tip), CLPInterpolatePoint(toShare, &to, &tip), to, from});
    else
        out.Set({from, tip, to, from});
}

/// Whether one cubic towards `tip` makes a good corner: the edges meet ahead, and where a miter would be cut, not
/// farther out than twice the edge's own distance.
bool FitsOneCurve(const OuterSide& outer, tagPOINT node, tagPOINT tip, int32_t miterAngle) {
    if (Dot(tip - outer.first.point, outer.first.direction) < 0 ||
        Dot(tip - outer.second.point, outer.second.direction) < 0)
        return false;
    const std::optional<double> limit = MiterLimit(miterAngle);
    const double angle = WithinHalfTurn(AngleAt(outer.second.point, tip, outer.first.point));
    if (!limit || angle <= kEpsilon || kPi - angle <= kEpsilon)
        return true;
    const double reach = MiterReach(outer.width, *limit, angle);
    return reach <= 0 || Length(tip - node) <= std::max(reach, outer.width);
}

Arc ArcBetweenEdges(const OuterSide& outer, tagPOINT node, int32_t miterAngle) {
    const tagPOINT center = Midpoint(outer.first.point, outer.second.point);
    const tagPOINT radius = outer.first.point - center;
    if (const std::optional<tagPOINT> tip = TipOf(outer); tip && FitsOneCurve(outer, node, *tip, miterAngle))
        return {center, radius, {}, *tip - outer.first.point, *tip - outer.second.point, true};

    // It bulges as far as the pen would reach.
    const double depth = std::clamp(Length(outer.first.point - node) - Length(center - node), 0.0, Length(radius));
    return {center, radius, WithLength({radius.y, vek::Saturate(-int64_t{radius.x})}, depth),
            WithLength(outer.first.direction, depth), WithLength(outer.second.direction, depth)};
}

}  // namespace

namespace VekGfx::stroke {

bool IsAlmostStraight(tagPOINT arrivingOffset, tagPOINT leavingOffset) {
    return Length(leavingOffset - arrivingOffset) <= Length(arrivingOffset) * kAlmostStraightShare;
}

double MiterAngleToRadians(int32_t angle) {
    return std::trunc(angle * kOutlineRadiansPerDegree) / kMillion;
}

}  // namespace VekGfx::stroke

size_t TOVBuildMiterJoin(const FigureStyle& style, const Corner& corner, int32_t miterAngle, int32_t penWidth,
                         Piece& out) {
    out.Clear();
    const std::optional<double> limit = MiterLimit(miterAngle);
    const std::optional<OuterSide> outer = FindOuterSide(style, corner, penWidth);
    if (!limit || !outer)
        return 0;

    const tagPOINT from = outer->first.point;
    const tagPOINT to = outer->second.point;
    const std::optional<tagPOINT> tip = TipOf(*outer);
    const double angle = style.widths && tip ? AngleAt(from, *tip, to) : outer->angle;
    const double reach = MiterReach(outer->width, *limit, WithinHalfTurn(angle));
    if (!IsStraight(angle) && reach > 0)
        SetMiter(corner.point, from, tip.value_or(Midpoint(from, to)), to, reach, out);
    return out.size();
}

size_t TOVBuildRoundJoin(const FigureStyle& style, const Corner& corner, int32_t miterAngle, Piece& out) {
    out.Clear();
    PenVectors pen = style.pen.Vectors(Direction(corner.previous, corner.point));
    if (IsZero(pen.across))
        return 0;
    if (style.widths) {
        const std::optional<OuterSide> outer = FindOuterSide(style, corner, 0);
        if (!outer)
            return 0;
        if (style.widths->HasAllEdges())
            return TOVBuildArc(style, ArcBetweenEdges(*outer, corner.point, miterAngle), false, out);
        const double scale = outer->width / style.widths->penWidth;
        pen = {Scaled(pen.across, scale), Scaled(pen.along, scale)};
    }
    return TOVBuildArc(style, {corner.point, pen.across, pen.along}, false, out);
}

size_t TOVBuildJoin(const FigureStyle& style, const TOV_OUTLINE& outline, const Corner& corner, Piece& out) {
    out.Clear();
    switch (outline.join) {
        case LineJoin::Miter: return TOVBuildMiterJoin(style, corner, outline.miterAngle, outline.width, out);
        case LineJoin::Round: return TOVBuildRoundJoin(style, corner, outline.miterAngle, out);
        default: return 0;
    }
}
