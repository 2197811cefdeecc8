// Cubics cut into lines, by equal steps or by need, and into simple cubics.
#include "vekplatform/curve/flatten.h"

#include <algorithm>

#include "curve/edge.h"
#include "curve/polynomial.h"
#include "vekplatform/math/angle.h"

namespace TamMath {
namespace {

constexpr int kMaxEqualSteps = 1024;
/// A cubic strays from its chord by at most this share of what its control points do.
constexpr double kCurveToControlDistance = 0.75;
/// Integer points cannot show more.
constexpr double kFinestTolerance = 0.25;

/// Writes the ends of at most `maxLines` lines from `out` on and answers the place behind them.
tagPOINT* FlattenWithin(const CubicBezier& curve, double maxFlatness, int maxLines, tagPOINT* out) {
    if (maxLines == 1 || curve.Flatness() <= maxFlatness) {
        *out = ToPoint(curve.p3);
        return out + 1;
    }
    const int leftLines = maxLines / 2;
    const auto [left, right] = curve.Split(static_cast<double>(leftLines) / maxLines);
    return FlattenWithin(right, maxFlatness, maxLines - leftLines, FlattenWithin(left, maxFlatness, leftLines, out));
}

}  // namespace

int CalculateNumBezierLines(const tagPOINT* curve, int tolerance) {
    // With n equal steps the error is at most the largest second derivative over 8 n².
    const CubicBezier cubic(curve);
    const double bend = std::max(Length(cubic.SecondDerivative(0)), Length(cubic.SecondDerivative(1)));
    int steps = 1;
    while (steps < kMaxEqualSteps && bend > 8.0 * steps * steps * std::max(tolerance, 1))
        steps *= 2;
    return steps;
}

void BezierToLines(const tagPOINT* curve, tagPOINT* out, int steps) {
    const auto [a, b, c, d] = CubicBezier(curve).Coefficients();
    const tagPOINT end = curve[3];
    out[0] = curve[0];
    for (int i = 1; i < steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        out[i] = ToPoint(((a * t + b) * t + c) * t + d);
    }
    if (steps > 0)
        out[steps] = end;
}

int AdaptiveBezierToLines(const tagPOINT* curve, std::span<tagPOINT> out, double squaredTolerance, int maxLines) {
    if (out.size() < 2)
        return 0;
    const double tolerance = std::sqrt(std::max(kFinestTolerance * kFinestTolerance, squaredTolerance));
    const int limit = std::clamp(maxLines, 1, vek::Saturate(out.size() - 1));
    const CubicBezier cubic(curve);
    out[0] = curve[0];
    tagPOINT* const firstEnd = out.data() + 1;
    return static_cast<int>(FlattenWithin(cubic, tolerance / kCurveToControlDistance, limit, firstEnd) - firstEnd);
}

}  // namespace TamMath

namespace VekCrv {
namespace {

/// With a little slack, so that a quarter circle of rounded points makes two pieces and not three or four.
constexpr double kMaxSimpleTurn = TamMath::kPi / 4 + 1e-3;
/// Control points within this of the chord make a piece as good as a line.
constexpr double kFlatPiece = 2;
/// Control points within this of one line make the curve straight.
constexpr double kStraightCurve = 0.5;
/// A least speed below this share of the curve's size marks a cusp.
constexpr double kCuspSpeed = 1e-3;
/// Cuts closer together than this, in parameter, are one cut.
constexpr double kShortestPiece = 1e-3;
constexpr int kMaxSimpleDepth = 20;

/// The direction of the line on which all four points lie (zero if they are one point), or nothing.
std::optional<Vector2d> StraightDirection(const CubicBezier& curve) {
    const std::array<Vector2d, 3> offsets{curve.p1 - curve.p0, curve.p2 - curve.p0, curve.p3 - curve.p0};
    const Vector2d direction = Unit(*std::ranges::max_element(offsets, {}, TamMath::LengthSquared));
    const auto onLine = [&](Vector2d offset) { return std::abs(Cross(direction, offset)) <= kStraightCurve; };
    return std::ranges::all_of(offsets, onLine) ? std::optional(direction) : std::nullopt;
}

void AppendTurningPoints(const CubicBezier& curve, Vector2d direction, std::vector<tagPOINT>& out) {
    TamMath::CurveParameters stops = ProjectCurve(curve, curve.p0, direction).Derivative().Roots();
    stops.push_back(1);
    for (const double t : stops) {
        if (const tagPOINT point = ToPoint(curve.At(t)); point != out.back())
            out.push_back(point);
    }
}

bool IsSimple(const CubicBezier& piece) {
    const CubicBezier rounded(piece.Rounded().data());
    const Vector2d leaving = rounded.SafeBezierTangent(0);
    const Vector2d arriving = rounded.SafeBezierTangent(1);
    const Vector2d chord = rounded.p3 - rounded.p0;
    const Vector2d middle = rounded.p2 != rounded.p1 ? rounded.p2 - rounded.p1 : chord;
    const double turn = std::abs(Turn(leaving, middle)) + std::abs(Turn(middle, arriving));
    if (turn > kMaxSimpleTurn)
        return rounded.Flatness() <= kFlatPiece && Length(chord) <= 8 * kFlatPiece;

    // The tangents cross ahead of the start and before the end when the chord's direction lies between theirs.
    const double bend = Cross(leaving, arriving);
    const bool tangentsCross = bend != 0 && Cross(chord, arriving) / bend * Length(leaving) >= kFlatPiece &&
                               Cross(leaving, chord) / bend * Length(arriving) >= kFlatPiece;
    return tangentsCross || rounded.Flatness() <= kFlatPiece;
}

void AppendSimplePieces(const CubicBezier& piece, int depth, std::vector<tagPOINT>& out) {
    if (depth == kMaxSimpleDepth || IsSimple(piece)) {
        const auto points = piece.Rounded();
        out.insert(out.end(), points.begin() + 1, points.end());
        return;
    }
    const auto [left, right] = piece.Split(0.5);
    AppendSimplePieces(left, depth + 1, out);
    AppendSimplePieces(right, depth + 1, out);
}

TamMath::CurveParameters FindCuts(const CubicBezier& curve) {
    TamMath::CurveParameters cuts = curve.GetInflections();
    const TamMath::Bounds hull = Hull(curve);
    for (const double t : curve.GetSpeedExtremes()) {
        if (Length(curve.Derivative(t)) <= kCuspSpeed * (hull.Width() + hull.Height()))
            cuts.push_back(t);
    }
    // Plain std::sort draws a false bounds warning from g++ 12 on so short an array.
    std::partial_sort(cuts.begin(), cuts.end(), cuts.end());
    return cuts;
}

void AppendSimpleCurves(const CubicBezier& curve, std::vector<tagPOINT>& out) {
    double from = 0;
    for (const double cut : FindCuts(curve)) {
        if (cut - from < kShortestPiece || 1 - cut < kShortestPiece)
            continue;
        AppendSimplePieces(curve.Subsection(from, cut), 0, out);
        from = cut;
    }
    AppendSimplePieces(curve.Subsection(from, 1), 0, out);
}

}  // namespace
}  // namespace VekCrv

int CRVSplit2SimpleBezier(const tagPOINT* curve, std::vector<tagPOINT>& out, bool& isPolyline) {
    const TamMath::CubicBezier cubic(curve);
    out.assign(1, curve[0]);
    const auto direction = VekCrv::StraightDirection(cubic);
    isPolyline = direction.has_value();
    if (direction)
        VekCrv::AppendTurningPoints(cubic, *direction, out);
    else
        VekCrv::AppendSimpleCurves(cubic, out);
    return static_cast<int>(out.size());
}
