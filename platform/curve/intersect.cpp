// Where cubics meet themselves, lines and each other.
//
// End points that lie on the other curve are found first and keep their exact parameters. Whatever the search finds
// afterwards is dropped if the two curves stay together from there to a known result, which is what keeps touching
// and coinciding curves down to a few results.
#include <algorithm>

#include "curve/edge.h"
#include "curve/polynomial.h"

namespace TamMath {
namespace {

using VekCrv::BoxesMeet;
using VekCrv::Hull;

/// Points this close, relative to the size of the two curves, are one point. A few hundred times the rounding noise.
constexpr double kCoincidence = 1e-12;
/// Two results are one touch while the curves between them stay within this many times that distance.
constexpr double kTouchFactor = 1000;
constexpr double kSameParameter = 1e-9;
/// Halvings of each curve before Newton's method takes over; the pieces are then straight to 1e-5 of the curve.
constexpr int kSubdivisionDepth = 8;
constexpr int kMaxNewtonSteps = 40;

CubicBezier Moved(const CubicBezier& curve, Vector2d offset) {
    return {curve.p0 + offset, curve.p1 + offset, curve.p2 + offset, curve.p3 + offset};
}

double Reach(const CubicBezier& curve) {
    const Bounds hull = Hull(curve);
    return std::max({-hull.left, hull.right, -hull.bottom, hull.top});
}

/// Whether all of `other` lies outside the strip along the chord of `curve` that holds `curve`.
bool LiesBeside(const CubicBezier& curve, const CubicBezier& other, double slack) {
    const Vector2d along = VekCrv::Unit(curve.p3 - curve.p0);
    const auto side = [&](Vector2d point) { return Cross(along, point - curve.p0); };
    const auto [low, high] = std::minmax({0.0, side(curve.p1), side(curve.p2)});
    const auto [otherLow, otherHigh] = std::minmax({side(other.p0), side(other.p1), side(other.p2), side(other.p3)});
    return otherLow > high + slack || otherHigh < low - slack;
}

/// The results for one pair of curves, which it holds moved to the origin for the sake of precision.
class Meetings {
public:
    Meetings(const CubicBezier& first, const CubicBezier& second)
        : m_first(Moved(first, -first.p0)),
          m_second(Moved(second, -first.p0)),
          m_tolerance(kCoincidence * std::max({Reach(m_first), Reach(m_second), Reach(first) / 16})) {}

    /// Finds the end points that lie on the other curve. Answers whether they are all there is to find.
    bool AddEndPoints() {
        for (const double t : {0.0, 1.0}) {
            for (const double otherT : {0.0, 1.0}) {
                if (m_first.At(t) == m_second.At(otherT))
                    m_found.push_back({t, otherT});
            }
        }
        for (const double end : {0.0, 1.0}) {
            if (const auto otherT = Locate(m_second, m_first.At(end)))
                Add({end, *otherT}, Merging::SamePointOnly);
            if (const auto t = Locate(m_first, m_second.At(end)))
                Add({*t, end}, Merging::SamePointOnly);
        }
        return Overlap();
    }

    /// For a second curve that is a line.
    void AddLineCrossings() {
        const Vector2d normal = Perpendicular(VekCrv::Unit(m_second.p3 - m_second.p0));
        const auto distance = VekCrv::ProjectCurve(m_first, m_second.p0, normal);
        // The turning points come first: a touch has no change of sign, or two spurious ones close by.
        for (const CurveParameters& candidates : {distance.Derivative().Roots(), distance.Roots()}) {
            for (const double t : candidates)
                AddIfShared({t, ClosestParameterOnLine(m_second.p0, m_second.p3, m_first.At(t))});
        }
    }

    void AddCurveCrossings() { Subdivide({m_first, 0}, {m_second, 0}, 0); }

    CurveIntersections Sorted() {
        std::sort(m_found.begin(), m_found.end(), [](const CurveIntersection& a, const CurveIntersection& b) {
            return std::pair(a.t, a.otherT) < std::pair(b.t, b.otherT);
        });
        return m_found;
    }

private:
    enum class Merging { SamePointOnly, Touches };

    struct Piece {
        CubicBezier curve;
        double from;
    };

    /// The parameter at which `curve` passes through `point`.
    std::optional<double> Locate(const CubicBezier& curve, Vector2d point) const {
        if (point == curve.p0 || point == curve.p3)
            return point == curve.p0 ? 0 : 1;
        if (!BoxesMeet(Hull(curve), {point.x, point.y, point.x, point.y}, m_tolerance))
            return std::nullopt;
        const double t = curve.FindClosestParameter(point);
        return Distance(curve.At(t), point) <= m_tolerance ? std::optional(t) : std::nullopt;
    }

    bool StayTogether(const CurveIntersection& from, const CurveIntersection& to) const {
        const CubicBezier first = m_first.Subsection(from.t, to.t);
        const CubicBezier second = m_second.Subsection(from.otherT, to.otherT);
        const auto liesOn = [&](Vector2d point, const CubicBezier& curve) {
            return Distance(curve.At(curve.FindClosestParameter(point)), point) <= m_tolerance * kTouchFactor;
        };
        // Uneven probes, so that the middle crossing of symmetrical curves cannot pass for coincidence.
        for (const double probe : {0.47, 0.19, 0.83}) {
            if (!liesOn(first.At(probe), second) || !liesOn(second.At(probe), first))
                return false;
        }
        return true;
    }

    bool Overlap() const {
        for (size_t i = 0; i < m_found.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (StayTogether(m_found[i], m_found[j]))
                    return true;
            }
        }
        return false;
    }

    void Add(const CurveIntersection& meeting, Merging merging) {
        for (const CurveIntersection& known : m_found) {
            if (std::abs(known.t - meeting.t) + std::abs(known.otherT - meeting.otherT) <= kSameParameter)
                return;
            if (merging == Merging::Touches && StayTogether(known, meeting))
                return;
        }
        m_found.push_back(meeting);
    }

    void AddIfShared(const CurveIntersection& meeting) {
        if (Distance(m_first.At(meeting.t), m_second.At(meeting.otherT)) <= m_tolerance)
            Add(meeting, Merging::Touches);
    }

    /// Newton's method on both parameters. It keeps the best step, as at a touch the last ones are mere noise.
    CurveIntersection Polish(CurveIntersection guess) const {
        CurveIntersection best = guess;
        double bestGap = std::numeric_limits<double>::max();
        for (int step = 0; step < kMaxNewtonSteps; ++step) {
            const Vector2d gap = m_second.At(guess.otherT) - m_first.At(guess.t);
            if (Length(gap) < bestGap) {
                best = guess;
                bestGap = Length(gap);
            } else if (bestGap <= m_tolerance) {
                break;
            }
            const Vector2d first = m_first.Derivative(guess.t);
            const Vector2d second = m_second.Derivative(guess.otherT);
            const double determinant = Cross(first, second);
            if (determinant == 0)
                break;
            guess = {std::clamp(guess.t + Cross(gap, second) / determinant, 0.0, 1.0),
                     std::clamp(guess.otherT + Cross(gap, first) / determinant, 0.0, 1.0)};
        }
        return best;
    }

    void Subdivide(const Piece& first, const Piece& second, int depth) {
        if (!BoxesMeet(Hull(first.curve), Hull(second.curve), m_tolerance) ||
            LiesBeside(first.curve, second.curve, m_tolerance) || LiesBeside(second.curve, first.curve, m_tolerance))
            return;
        const double half = 1.0 / (2 << depth);
        if (depth == kSubdivisionDepth) {
            AddIfShared(Polish({first.from + half, second.from + half}));
            return;
        }
        const auto [firstLeft, firstRight] = first.curve.Split(0.5);
        const auto [secondLeft, secondRight] = second.curve.Split(0.5);
        for (const Piece& a : {Piece{firstLeft, first.from}, Piece{firstRight, first.from + half}}) {
            Subdivide(a, {secondLeft, second.from}, depth + 1);
            Subdivide(a, {secondRight, second.from + half}, depth + 1);
        }
    }

    CubicBezier m_first;
    CubicBezier m_second;
    double m_tolerance;
    CurveIntersections m_found;
};

}  // namespace

std::optional<CurveIntersection> CubicBezier::FindBezierSelfIntersection() const {
    // Two parameters s and t give one point when a (s² + st + t²) + b (s + t) + c = 0. The part of that across a
    // fixes their sum, and the part along a then their difference.
    constexpr double kCuspSpread = 1e-12;
    const auto [a, b, c, d] = Coefficients();
    const double bend = Cross(a, b);
    if (bend == 0)
        return std::nullopt;
    if (p0 == p3)
        return CurveIntersection{0, 1};

    const double sum = -Cross(a, c) / bend;
    const double spreadSquared = -4 * Dot(b * sum + c, a) / Dot(a, a) - 3 * sum * sum;
    if (!(spreadSquared > kCuspSpread))
        return std::nullopt;
    const double spread = std::sqrt(spreadSquared);
    const CurveIntersection loop{(sum - spread) / 2, (sum + spread) / 2};
    if (loop.t < -kSameParameter || loop.otherT > 1 + kSameParameter)
        return std::nullopt;
    return CurveIntersection{loop.t < kSameParameter ? 0 : loop.t, loop.otherT > 1 - kSameParameter ? 1 : loop.otherT};
}

CurveIntersections CubicBezier::FindBezierLineIntersection(Vector2d start, Vector2d end) const {
    const CubicBezier line = FromLine(start, end);
    if (!BoxesMeet(Hull(*this), Hull(line)))
        return {};
    Meetings meetings(*this, line);
    if (!meetings.AddEndPoints())
        meetings.AddLineCrossings();
    return meetings.Sorted();
}

CurveIntersections CubicBezier::FindBezierIntersections(const CubicBezier& other) const {
    if (!BoxesMeet(Hull(*this), Hull(other)))
        return {};
    Meetings meetings(*this, other);
    if (!meetings.AddEndPoints())
        meetings.AddCurveCrossings();
    return meetings.Sorted();
}

}  // namespace TamMath
