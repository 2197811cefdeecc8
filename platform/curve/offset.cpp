// The path is flattened and each side of it moved to its right. At an inner corner the two moved sides are joined by
// way of the corner itself, so that the raw polygon winds once more around every point that a side has swept over.
// The offset is then the outline of what is wound positively, with cubics fitted where the path had curves.
//
// Where a bend is tighter than the distance, every corner of it would send a spike through the centre of the bend,
// and each spike would cross all the others. Along such a run of corners the raw polygon instead keeps just inside
// the path, and the area that the run's sides sweep over is added as polygons of its own: the outline of the union of
// the swept rectangles, merged half by half so that no step meets more than a few crossings.
#include "vekplatform/curve/offset.h"

#include <iterator>
#include <span>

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
/// How far inside a tight bend the raw polygon keeps from the path, well beyond the nudges of the untangling.
constexpr double kInsideTheBend = 0.1;
/// Swept rectangles that are merged in one go.
constexpr size_t kFewestToHalve = 4;
/// Above this many sides, a merge of swept rectangles looks for crossings by the grid.
constexpr size_t kMostSidesToSweep = 1024;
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

    /// The raw polygon first, then the areas swept over in its tight bends.
    std::vector<Polygon> RightOfRing(const Chain& ring) {
        m_flat.clear();
        Flatten(ring, m_corners);
        return MoveSides();
    }

    std::vector<Polygon> AroundOpenChain(Chain chain) {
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

    Vector2d Before(size_t i) const { return m_flat[i].point - m_flat[(i + m_flat.size() - 1) % m_flat.size()].point; }
    Vector2d After(size_t i) const { return m_flat[(i + 1) % m_flat.size()].point - m_flat[i].point; }

    std::vector<Polygon> MoveSides() const {
        std::vector<Polygon> moved(1);
        const size_t count = m_flat.size();
        std::vector<bool> byTheCorner(count);
        for (size_t i = 0; i < count; ++i)
            byTheCorner[i] = Corner(m_flat[i], Before(i), After(i)).byTheCorner;
        for (size_t i = 0; i < count;) {
            size_t last = i;
            while (byTheCorner[i] && last + 1 < count && byTheCorner[last + 1])
                ++last;
            // Two such corners in a row make one crossing at most: they are joined as they are.
            if (last - i >= 2) {
                AddTightBend(i, last, moved);
                i = last + 1;
                continue;
            }
            for (; i <= last; ++i) {
                AddJoin(m_flat[i], Before(i), After(i), moved.front());
                moved.front().back().curveFollows = m_flat[i].curveFollows;
            }
        }
        return moved;
    }

    struct CornerShape {
        Vector2d in, out;
        double turn;
        double toCrossing;  ///< Along the moved sides, from their ends to where their lines cross.
        bool mitred;        ///< The moved sides are joined where their lines cross.
        bool byTheCorner;   ///< An inner corner whose moved sides are too short to cross.
    };

    CornerShape Corner(const FlatVertex& vertex, Vector2d before, Vector2d after) const {
        constexpr double kReversal = kPi - 1e-4;
        CornerShape corner{.in = Unit(before), .out = Unit(after)};
        const double signedTurn = Turn(corner.in, corner.out);
        corner.turn = signedTurn < -kReversal ? kPi : signedTurn;
        corner.toCrossing = m_distance * std::tan(corner.turn / 2);
        const bool sidesCross = corner.turn < 0 && -2 * corner.toCrossing <= std::min(Length(before), Length(after));
        const bool asRay = vertex.corner == CornerModel::Ray && std::cos(corner.turn / 2) * kLongestRay >= 1;
        corner.mitred = sidesCross || (corner.turn >= 0 && (corner.turn <= m_turnStep || asRay));
        corner.byTheCorner = !corner.mitred && corner.turn < 0;
        return corner;
    }

    /// Adds the way from the end of the moved side `before` to the start of the moved side `after`.
    void AddJoin(const FlatVertex& vertex, Vector2d before, Vector2d after, Polygon& moved) const {
        const CornerShape corner = Corner(vertex, before, after);
        const Vector2d from = vertex.point + ToRight(corner.in);
        const Vector2d to = vertex.point + ToRight(corner.out);
        if (corner.mitred) {
            moved.push_back({from + corner.in * corner.toCrossing});
        } else if (corner.byTheCorner) {
            moved.insert(moved.end(), {{from}, {vertex.point}, {to}});
        } else if (!vertex.corner) {
            AddArc(vertex.point, corner.in, corner.turn, moved);
        } else {
            const double runOn = vertex.corner == CornerModel::OffsetBevel ? m_distance * std::tan(corner.turn / 4) : 0;
            moved.insert(moved.end(), {{from + corner.in * runOn}, {to - corner.out * runOn}});
        }
    }

    /// Adds the corners `first` to `last`, each of which would go by way of the corner: the raw polygon runs just
    /// inside the path from the first to the last, and what the moved sides between them sweep over follows as
    /// polygons of its own. The sides that the raw polygon leaves out are covered by their rectangles instead.
    void AddTightBend(size_t first, size_t last, std::vector<Polygon>& moved) const {
        const double inside = std::min(kInsideTheBend, m_distance / 4);
        Polygon& ring = moved.front();
        ring.push_back({m_flat[first].point + ToRight(Unit(Before(first)))});
        for (size_t i = first; i <= last; ++i) {
            const Vector2d between = Unit(Perpendicular(Unit(Before(i))) + Perpendicular(Unit(After(i))));
            ring.push_back({m_flat[i].point - between * inside});
        }
        ring.push_back({m_flat[last].point + ToRight(Unit(After(last))), m_flat[last].curveFollows});

        std::vector<Polygon> swept;
        for (size_t i = first; i < last; ++i) {
            const Vector2d from = m_flat[i].point;
            const Vector2d to = m_flat[i + 1].point;
            const Vector2d right = ToRight(Unit(to - from));
            swept.push_back({{from}, {from + right, m_flat[i].curveFollows}, {to + right}, {to}});
        }
        std::ranges::move(Union(swept), std::back_inserter(moved));
    }

    /// The outline of the union of `pieces`, each of which is positive, half by half.
    static std::vector<Polygon> Union(std::span<const Polygon> pieces) {
        if (pieces.size() <= kFewestToHalve)
            return UntanglePolygons({pieces.begin(), pieces.end()}, CrossingSearch::Sweep);
        std::vector<Polygon> halves = Union(pieces.first(pieces.size() / 2));
        std::ranges::move(Union(pieces.subspan(pieces.size() / 2)), std::back_inserter(halves));
        size_t sides = 0;
        for (const Polygon& half : halves)
            sides += half.size();
        return UntanglePolygons(halves, sides <= kMostSidesToSweep ? CrossingSearch::Sweep : CrossingSearch::Grid);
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
            std::ranges::move(offsetter.AroundOpenChain(ToChain(subpath)), std::back_inserter(raw));
    }
    OrientRings(rings);
    for (Chain& ring : rings) {
        if (inward)
            ReverseChain(ring);
        for (Polygon& moved : offsetter.RightOfRing(ring))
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
