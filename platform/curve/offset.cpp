// The path is flattened and each side of it moved to its right. At an inner corner the two moved sides are joined by
// way of the corner itself, so that the raw polygon winds once more around every point that a side has swept over.
// The offset is then the outline of what is wound positively, with cubics fitted where the path had curves.
#include "vekplatform/curve/offset.h"

#include "curve/fit.h"
#include "curve/untangle.h"
#include "vekplatform/math/angle.h"

namespace VekCrv {
namespace {

using TamMath::kPi;

/// The errors of flattening and of fitting as shares of the distance, and in units for a small distance.
constexpr double kFlatteningShare = 1.0 / 4000;
constexpr double kLeastFlatteningError = 0.25;
constexpr double kFittingShare = 1.0 / 2000;
constexpr double kLeastFittingError = 0.75;

constexpr int kMaxFlatteningDepth = 12;
/// The most that a flattened curve turns at one vertex, in radians.
constexpr double kLargestTurnStep = 0.1;
/// A vertex of the result that turns by more is a corner.
constexpr double kCornerTurn = 2 * kLargestTurnStep;
/// Vertices of the result that are closer together are merged.
constexpr double kShortestSide = 0.25;

constexpr double kLongestRay = 10;
/// Twice the range of coordinates: no larger distance gives another result.
constexpr double kLargestDistance = 8589934592.0;

struct FlatVertex {
    Vector2d point;
    bool curveFollows;
    std::optional<CornerModel> corner;  ///< Nothing inside a curve.
};

class Offsetter {
public:
    Offsetter(CornerModel corners, CornerModel ends, double distance)
        : m_corners(corners),
          m_ends(ends),
          m_distance(distance),
          m_tolerance(std::max(kLeastFlatteningError, distance * kFlatteningShare)),
          m_turnStep(std::min(kLargestTurnStep, std::sqrt(8 * m_tolerance / std::max(distance, 1.0)))) {}

    Polygon RightOfRing(const Chain& ring) {
        m_flat.clear();
        Flatten(ring, m_corners);
        return MoveSides();
    }

    Polygon AroundOpenChain(Chain chain) {
        m_flat.clear();
        Flatten(chain, m_ends);
        ReverseChain(chain);
        Flatten(chain, m_ends);
        return MoveSides();
    }

private:
    /// Adds the start of every side; the end of the last is the start of what comes next.
    void Flatten(const Chain& chain, CornerModel firstCorner) {
        // The short first and last sides of a curve carry its true directions into the corners.
        constexpr double kTip = 1.0 / 512;
        for (const Edge& edge : chain) {
            AddVertex({edge.start(), !edge.isLine, &edge == &chain.front() ? firstCorner : m_corners});
            if (edge.isLine)
                continue;
            FlattenCurve(edge.curve.Subsection(kTip, 1 - kTip), 0);
            AddVertex({edge.curve.At(1 - kTip), true});
        }
    }

    void FlattenCurve(const CubicBezier& curve, int depth) {
        const Vector2d chord = curve.p3 - curve.p0;
        const double turn =
            std::abs(Turn(curve.SafeBezierTangent(0), chord)) + std::abs(Turn(chord, curve.SafeBezierTangent(1)));
        if (depth == kMaxFlatteningDepth || (curve.Flatness() <= m_tolerance && turn <= m_turnStep)) {
            AddVertex({curve.p0, true});
            return;
        }
        const auto [left, right] = curve.Split(0.5);
        FlattenCurve(left, depth + 1);
        FlattenCurve(right, depth + 1);
    }

    void AddVertex(const FlatVertex& vertex) {
        if (m_flat.empty() || m_flat.back().point != vertex.point)
            m_flat.push_back(vertex);
        else if (vertex.corner)
            m_flat.back() = vertex;
    }

    Vector2d ToRight(Vector2d direction) const { return Perpendicular(direction) * -m_distance; }

    Polygon MoveSides() const {
        Polygon moved;
        const size_t count = m_flat.size();
        for (size_t i = 0; i < count; ++i) {
            const FlatVertex& vertex = m_flat[i];
            AddJoin(vertex, vertex.point - m_flat[(i + count - 1) % count].point,
                    m_flat[(i + 1) % count].point - vertex.point, moved);
            moved.back().curveFollows = vertex.curveFollows;
        }
        return moved;
    }

    /// Adds the way from the end of the moved side `before` to the start of the moved side `after`.
    void AddJoin(const FlatVertex& vertex, Vector2d before, Vector2d after, Polygon& moved) const {
        constexpr double kReversal = kPi - 1e-4;
        const Vector2d in = Unit(before);
        const Vector2d out = Unit(after);
        const double signedTurn = Turn(in, out);
        const double turn = signedTurn < -kReversal ? kPi : signedTurn;
        const Vector2d from = vertex.point + ToRight(in);
        const Vector2d to = vertex.point + ToRight(out);
        const double toCrossing = m_distance * std::tan(turn / 2);

        const bool sidesCross = turn < 0 && -2 * toCrossing <= std::min(Length(before), Length(after));
        const bool asRay = vertex.corner == CornerModel::Ray && std::cos(turn / 2) * kLongestRay >= 1;
        if (sidesCross || (turn >= 0 && (turn <= m_turnStep || asRay))) {
            moved.push_back({from + in * toCrossing});
        } else if (turn < 0) {
            moved.insert(moved.end(), {{from}, {vertex.point}, {to}});
        } else if (!vertex.corner) {
            AddArc(vertex.point, in, turn, moved);
        } else {
            const double runOn = vertex.corner == CornerModel::OffsetBevel ? m_distance * std::tan(turn / 4) : 0;
            moved.insert(moved.end(), {{from + in * runOn}, {to - out * runOn}});
        }
    }

    /// Rounds the cusp of a curve.
    void AddArc(Vector2d centre, Vector2d in, double turn, Polygon& moved) const {
        const int steps = vek::Saturate(std::ceil(turn / m_turnStep));
        for (int step = 0; step <= steps; ++step) {
            const double angle = turn * step / steps;
            moved.push_back({centre + ToRight(in * std::cos(angle) + Perpendicular(in) * std::sin(angle)), true});
        }
    }

    CornerModel m_corners;
    CornerModel m_ends;
    double m_distance;
    double m_tolerance;
    double m_turnStep;
    std::vector<FlatVertex> m_flat;
};

Polygon Reversed(Polygon polygon) {
    std::ranges::reverse(polygon);
    // The flag belongs to a side, which now starts at its other end.
    for (size_t i = 1; i < polygon.size(); ++i)
        std::swap(polygon[i - 1].curveFollows, polygon[i].curveFollows);
    return polygon;
}

std::vector<Polygon> RawOffset(vek::PathView path, Offsetter offsetter, bool inward) {
    std::vector<Polygon> raw;
    std::vector<Chain> rings;
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        if (subpath.closed())
            rings.push_back(ToRing(subpath));
        else
            raw.push_back(offsetter.AroundOpenChain(ToChain(subpath)));
    }
    OrientRings(rings);
    for (Chain& ring : rings) {
        if (inward)
            ReverseChain(ring);
        Polygon moved = offsetter.RightOfRing(ring);
        raw.push_back(inward ? Reversed(std::move(moved)) : std::move(moved));
    }
    return raw;
}

Polygon WithoutShortSides(const Polygon& polygon) {
    Polygon kept;
    for (const PolygonVertex& vertex : polygon) {
        if (kept.empty() || Distance(kept.back().point, vertex.point) >= kShortestSide)
            kept.push_back(vertex);
        else
            kept.back().curveFollows = vertex.curveFollows;
    }
    while (kept.size() > 1 && Distance(kept.back().point, kept.front().point) < kShortestSide)
        kept.pop_back();
    return kept;
}

Chain FitRing(const Polygon& polygon, const NodeReductionSettings& settings) {
    const size_t count = polygon.size();
    const auto side = [&](size_t i) { return Edge::Line(polygon[i % count].point, polygon[(i + 1) % count].point); };
    const auto breaksAfter = [&](size_t i) {
        return polygon[i % count].curveFollows != polygon[(i + 1) % count].curveFollows ||
               std::abs(Turn(side(i).Direction(1), side(i + 1).Direction(0))) > kCornerTurn;
    };

    // Starting at a corner spares a node in the middle of a side.
    size_t first = 0;
    while (first < count && !breaksAfter(first + count - 1))
        ++first;

    Chain ring;
    Chain run;
    for (size_t i = first; i < first + count; ++i) {
        run.push_back(side(i));
        if (i + 1 < first + count && !breaksAfter(i))
            continue;
        for (const FittedEdge& fitted : FitChain(run, settings))
            ring.push_back(fitted.edge);
        run.clear();
    }
    return ring;
}

}  // namespace

Polycurve CreateOffsetCurve(vek::PathView path, CornerModel corners, CornerModel ends, double distance, bool inverted) {
    if (std::isnan(distance))
        return {};
    const double reach = std::min(std::abs(distance), kLargestDistance);
    const NodeReductionSettings fitting{.maxError = std::max(kLeastFittingError, reach * kFittingShare)};
    const std::vector<Polygon> raw = RawOffset(path, Offsetter(corners, ends, reach), inverted != (distance < 0));

    Polycurve offset;
    for (const Polygon& ring : UntanglePolygons(raw))
        AppendRing(offset, FitRing(WithoutShortSides(ring), fitting));
    return offset;
}

}  // namespace VekCrv
