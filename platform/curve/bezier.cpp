// Evaluation, splitting, arc length and nearest points of one cubic.
#include "vekplatform/curve/bezier.h"

#include <algorithm>

#include "curve/polynomial.h"

namespace TamMath {
namespace {

using VekCrv::Polynomial;

/// A derivative this small, relative to the size of the curve, is taken for zero.
constexpr double kVanishingDerivative = 1e-10;
/// The relative error at which the integration of the length stops halving its intervals.
constexpr double kLengthPrecision = 1e-10;
// Limits each stretch between two breaks to 2^12 = 4096 intervals, even if the precision is not
// reached by then.
constexpr int kMaxLengthDepth = 12;

/// Unlike Lerp, exact at 1 as well as at 0.
Vector2d Mix(Vector2d a, Vector2d b, double t) {
    return t == 1 ? b : Lerp(a, b, t);
}

/// The polar form: de Casteljau's scheme with a parameter of its own for each round.
Vector2d Blossom(const CubicBezier& curve, double t1, double t2, double t3) {
    const Vector2d middle = Mix(curve.p1, curve.p2, t1);
    return Mix(Mix(Mix(curve.p0, curve.p1, t1), middle, t2), Mix(middle, Mix(curve.p2, curve.p3, t1), t2), t3);
}

// The curve is never longer than this, which makes it a cheap measure of size for the tolerances.
double ControlPolygonLength(const CubicBezier& curve) {
    return Distance(curve.p0, curve.p1) + Distance(curve.p1, curve.p2) + Distance(curve.p2, curve.p3);
}

/// Integrates the speed. The speed has a kink at a cusp, so no interval is allowed to span one.
class ArcLength {
public:
    // The tolerance grows with the curve: a control polygon of length 1000 allows an error of 1e-7
    // per interval.
    explicit ArcLength(const CubicBezier& curve)
        : m_power(curve.Coefficients()),
          m_breaks(curve.GetSpeedExtremes()),
          m_tolerance(ControlPolygonLength(curve) * kLengthPrecision) {}

    // The length of the derivative 3at² + 2bt + c, in nested form.
    double Speed(double t) const { return Length((m_power.a * (3 * t) + m_power.b * 2) * t + m_power.c); }

    double UpTo(double t) const {
        double length = 0;
        double from = 0;
        for (const double at : m_breaks) {
            // Stopping at the first break past t relies on the breaks being in ascending order.
            if (at >= t)
                break;
            length += Refine(from, at, Gauss(from, at), kMaxLengthDepth);
            from = at;
        }
        return length + Refine(from, t, Gauss(from, t), kMaxLengthDepth);
    }

private:
    /// Five-point Gauss-Legendre quadrature.
    double Gauss(double from, double to) const {
        constexpr double kInner = 0.5384693101056831;
        constexpr double kOuter = 0.9061798459386640;
        constexpr double kMiddleWeight = 0.5688888888888889;
        constexpr double kInnerWeight = 0.4786286704993665;
        constexpr double kOuterWeight = 0.2369268850561891;
        const double middle = (from + to) / 2;
        const double half = (to - from) / 2;
        // The weights add up to 2, the width of the standard interval from -1 to 1, and `half`
        // scales that to this one. A constant speed of 5 from 0 to 1 gives 0.5 * 2 * 5 = 5.
        return half * (kMiddleWeight * Speed(middle) +
                       kInnerWeight * (Speed(middle - half * kInner) + Speed(middle + half * kInner)) +
                       kOuterWeight * (Speed(middle - half * kOuter) + Speed(middle + half * kOuter)));
    }

    double Refine(double from, double to, double estimate, int depth) const {
        const double middle = (from + to) / 2;
        const double left = Gauss(from, middle);
        const double right = Gauss(middle, to);
        // Written as a negation so that a NaN, for which every comparison is false, ends the
        // recursion at once.
        if (depth == 0 || !(std::abs(left + right - estimate) > m_tolerance))
            return left + right;
        // Each half receives the estimate already made for it, so no interval is integrated twice.
        return Refine(from, middle, left, depth - 1) + Refine(middle, to, right, depth - 1);
    }

    CubicCoefficients m_power;
    CurveParameters m_breaks;
    double m_tolerance;
};

/// Among the ends and the places where the distance from `point` is stationary, the first with the least `sign`
/// times that distance.
double FindExtremeDistance(const CubicBezier& curve, Vector2d point, double sign) {
    const auto [a, b, c, start] = curve.Coefficients();
    const Vector2d d = start - point;
    // Half the derivative of the squared distance, that is, the offset from `point` times the
    // derivative of the curve, with the highest power first. Its roots are the stationary places.
    const Polynomial<5> slope{{3 * Dot(a, a), 5 * Dot(a, b), 4 * Dot(a, c) + 2 * Dot(b, b), 3 * (Dot(b, c) + Dot(a, d)),
                               Dot(c, c) + 2 * Dot(b, d), Dot(c, d)}};
    double best = 0;
    double bestScore = sign * LengthSquared(d);
    const auto consider = [&](double t) {
        const double score = sign * LengthSquared(curve.At(t) - point);
        // The strict comparison lets the earlier candidate win a tie, in the order 0, 1, roots. On
        // a closed loop whose ends are equally near, the answer is 0.
        if (score < bestScore) {
            best = t;
            bestScore = score;
        }
    };
    consider(1);
    for (const double t : slope.Roots())
        consider(t);
    return best;
}

}  // namespace

// With three equal parameters the polar form is the point on the curve. As Mix is exact at both
// ends, At(0) is p0 and At(1) is p3 without rounding.
Vector2d CubicBezier::At(double t) const {
    return Blossom(*this, t, t, t);
}

Vector2d CubicBezier::Derivative(double t) const {
    return 3 * Mix(Mix(p1 - p0, p2 - p1, t), Mix(p2 - p1, p3 - p2, t), t);
}

Vector2d CubicBezier::SecondDerivative(double t) const {
    return 6 * Mix(p2 - 2 * p1 + p0, p3 - 2 * p2 + p1, t);
}

Vector2d CubicBezier::SafeBezierTangent(double t) const {
    // A derivative longer than 1 is returned before the polygon has to be measured.
    if (const Vector2d first = Derivative(t); LengthSquared(first) > 1)
        return first;

    // If p1 equals p0, the first derivative vanishes at 0 and the second is 6 * (p2 - p0), towards
    // p2. If p2 equals p3, the second derivative at 1 points back towards p1, hence the change of
    // sign below.
    const double vanishing = ControlPolygonLength(*this) * kVanishingDerivative;
    if (const Vector2d first = Derivative(t); TamMath::Length(first) > vanishing)
        return first;
    // The second derivative points the way in which the curve leaves; at the end, what counts is how it arrives.
    if (const Vector2d second = SecondDerivative(t); TamMath::Length(second) > vanishing)
        return t >= 1 ? -second : second;
    // The third derivative, the same for every t. With p0, p1 and p2 in one place it points at p3;
    // if all four coincide, it is the zero vector.
    return 6 * Coefficients().a;
}

std::pair<CubicBezier, CubicBezier> CubicBezier::Split(double t) const {
    const Vector2d first = Mix(p0, p1, t);
    const Vector2d middle = Mix(p1, p2, t);
    const Vector2d last = Mix(p2, p3, t);
    const Vector2d before = Mix(first, middle, t);
    const Vector2d after = Mix(middle, last, t);
    const Vector2d point = Mix(before, after, t);
    // Both halves hold the same `point`, so they meet exactly, and the outer ends remain p0 and
    // p3.
    return {{p0, first, before, point}, {point, after, last, p3}};
}

// The inner control points are polar values that mix the two parameters: from 0 to 1 they are p1
// and p2 again. With `from` greater than `to`, the piece runs backwards.
CubicBezier CubicBezier::Subsection(double from, double to) const {
    return {At(from), Blossom(*this, from, from, to), Blossom(*this, from, to, to), At(to)};
}

double CubicBezier::Length() const {
    return ArcLength(*this).UpTo(1);
}

double CubicBezier::ParameterAtLength(double length) const {
    // The negated test also sends a NaN length to 0.
    if (!(length > 0))
        return 0;
    const ArcLength arc(*this);
    if (length >= arc.UpTo(1))
        return 1;
    // The two tests above leave only lengths strictly between 0 and the total, so the root is
    // bracketed. Arc length never falls as t grows, and its derivative is the speed.
    return VekCrv::SolveBracketed([&](double t) { return arc.UpTo(t) - length; },
                                  [&](double t) { return arc.Speed(t); }, 0, 1, true, kLengthPrecision);
}

CurveParameters CubicBezier::GetHorizontalTangents() const {
    return VekCrv::ProjectCurve(*this, p0, {0, 1}).Derivative().Roots();
}

CurveParameters CubicBezier::GetVerticalTangents() const {
    return VekCrv::ProjectCurve(*this, p0, {1, 0}).Derivative().Roots();
}

// The roots of the cross product of the first and second derivatives, divided by -2, which are the
// places where the curvature can change sign.
CurveParameters CubicBezier::GetInflections() const {
    const auto [a, b, c, d] = Coefficients();
    return Polynomial<2>{{3 * Cross(a, b), 3 * Cross(a, c), Cross(b, c)}}.Roots();
}

// The roots of the dot product of the first and second derivatives, halved: the places where the
// squared speed is stationary, cusps included.
CurveParameters CubicBezier::GetSpeedExtremes() const {
    const auto [a, b, c, d] = Coefficients();
    return Polynomial<3>{{9 * Dot(a, a), 9 * Dot(a, b), 3 * Dot(a, c) + 2 * Dot(b, b), Dot(b, c)}}.Roots();
}

double CubicBezier::FindClosestParameter(Vector2d point) const {
    return FindExtremeDistance(*this, point, 1);
}

double CubicBezier::FindFarthestParameter(Vector2d point) const {
    return FindExtremeDistance(*this, point, -1);
}

// The curve lies within the hull of its control points, so it strays from the chord by no more
// than this.
double CubicBezier::Flatness() const {
    return std::max(DistanceToLine(p0, p3, p1), DistanceToLine(p0, p3, p2));
}

double ClosestParameterOnLine(Vector2d start, Vector2d end, Vector2d point) {
    const double lengthSquared = LengthSquared(end - start);
    // Clamping measures to the segment and not to the endless line: from (0, 0) to (10, 0), the
    // point (13, 4) gives 1.3, held at 1, and so a distance of 5. A segment of no length gives 0
    // instead of dividing by zero.
    return lengthSquared > 0 ? std::clamp(Dot(point - start, end - start) / lengthSquared, 0.0, 1.0) : 0.0;
}

double DistanceToLine(Vector2d start, Vector2d end, Vector2d point) {
    return Distance(Mix(start, end, ClosestParameterOnLine(start, end, point)), point);
}

}  // namespace TamMath
