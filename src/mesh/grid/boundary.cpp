// Where on the contour the grid lines end.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "mesh/grid/generator.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/matrix.h"

namespace VekGfx::mesh {
namespace {

using TamMath::Vector2d;

constexpr int32_t kFullTurn = 360000000;

/// A place this near to a node of the contour takes that node, in place of adding one beside it.
constexpr double kSnapDistance = 0.01;

/// The rounding error of a nearest place.
constexpr double kNoise = 1e-9;

/// The ends of the grid lines in a unit square: up the left edge, along the top, down the right and back.
std::vector<Vector2d> RoundTheSquare(const GridPositions& positions) {
    const auto& [rows, columns] = positions;
    std::vector<Vector2d> points;
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        points.push_back({0, rows[i]});
    for (size_t i = 0; i + 1 < columns.size(); ++i)
        points.push_back({columns[i], 1});
    for (size_t i = rows.size() - 1; i > 0; --i)
        points.push_back({1, rows[i]});
    for (size_t i = columns.size() - 1; i > 0; --i)
        points.push_back({columns[i], 0});
    return points;
}

/// Of two neighbouring places with one node between them, only the nearer may take it.
void SnapPair(double& first, double& second, int segmentCount) {
    const double firstSegment = std::floor(first);
    const double secondSegment = std::floor(second);
    const double nodesBetween = secondSegment - firstSegment + (secondSegment < firstSegment ? segmentCount : 0);
    const double toNode = firstSegment + 1 - first;
    const double pastNode = second - secondSegment;
    if (nodesBetween < 1 || (nodesBetween == 1 && pastNode == 0))
        return;

    const bool secondIsNearer = pastNode <= toNode;
    if (pastNode < kSnapDistance && (nodesBetween > 1 || secondIsNearer))
        second = secondSegment;
    if (toNode < kSnapDistance && (nodesBetween > 1 || !secondIsNearer))
        first = nodesBetween > 1 ? firstSegment + 1 : secondSegment;
}

void SnapBoundaryToNodes(std::vector<double>& places, int segmentCount) {
    if (segmentCount >= 2) {
        for (size_t i = 0; i < places.size(); ++i)
            SnapPair(places[i], places[(i + 1) % places.size()], segmentCount);
        return;
    }
    const auto [smallest, largest] = std::ranges::minmax_element(places);
    if (*smallest <= 0 || std::min(1 - *largest, *smallest) >= kSnapDistance)
        return;
    if (1 - *largest <= *smallest)
        *largest = 1;
    else
        *smallest = 0;
}

/// The places of the box's points in rising order, read as a ring.
class SortedPlaces {
public:
    SortedPlaces(const std::vector<double>& places, int segmentCount) : m_length(segmentCount) {
        for (const double place : places)
            m_entries.push_back({place, static_cast<int>(m_entries.size())});
        // Ties keep the box's order. A stable sort would do the same, but it asks for a buffer that may be refused
        // without a word, and the generator answers for every allocation that it makes.
        std::ranges::sort(m_entries, [](const Entry& a, const Entry& b) {
            return std::tie(a.place, a.boxPoint) < std::tie(b.place, b.boxPoint);
        });
    }

    /// Whether more neighbours follow each other against the box's order than with it.
    bool RunsAgainstBox() {
        int votes = 0;
        for (int i = 0; i < size(); ++i) {
            if (Coincide(i, i + 1))
                continue;
            const int step = (At(i + 1).boxPoint - At(i).boxPoint + size()) % size();
            votes += (step == 1) - (step == size() - 1);
        }
        return votes < 0;
    }

    /// Gives each point a place of its own. False when all are in one place.
    bool SpreadCoincidentParameters(bool reversed) {
        for (int i = 0; i < size();) {
            int first = i;
            int end = i + 1;
            while (end - first < size() && Coincide(i, end))
                ++end;
            while (end - first > 1 && end - first < size() && Coincide(i, first - 1))
                --first;
            if (end - first == size())
                return false;
            if (end - first > 1) {
                OrderAsOnBox(first, end, reversed);
                Spread(first, end);
            }
            i = end;
        }
        return true;
    }

    std::vector<double> FromFirstCorner() {
        const auto corner = static_cast<int>(std::ranges::find(m_entries, 0, &Entry::boxPoint) - m_entries.begin());
        std::vector<double> places;
        for (int i = 0; i <= size(); ++i)
            places.push_back(At(corner + i).place);
        return places;
    }

private:
    struct Entry {
        double place;
        int boxPoint;
    };

    int size() const { return static_cast<int>(m_entries.size()); }
    Entry& At(int i) { return m_entries[(i + size()) % size()]; }
    double Wrapped(double place) const {
        return place < 0 ? place + m_length : place >= m_length ? place - m_length : place;
    }
    bool Coincide(int a, int b) { return Wrapped(At(a).place) == Wrapped(At(b).place); }

    /// Matters only where the first corner is in the run, since the sides are counted from there.
    void OrderAsOnBox(int first, int end, bool reversed) {
        std::vector<int> points;
        for (int i = first; i < end; ++i)
            points.push_back(At(i).boxPoint);
        std::ranges::sort(points);
        auto start = points.end();
        for (int expected = size() - 1; start != points.begin() && start[-1] == expected; --expected)
            --start;
        std::ranges::rotate(points, start);
        if (reversed)
            std::ranges::reverse(points);
        for (int i = first; i < end; ++i)
            At(i).boxPoint = points[i - first];
    }

    /// The outermost of the run move a tenth of the way to their neighbours, and at most a tenth of a segment.
    void Spread(int first, int end) {
        const double place = Wrapped(At(first).place);
        const int half = (end - first) / 2;
        const double stepBack = std::min(1.0, Wrapped(place - At(first - 1).place)) * 0.1 / half;
        const double stepOn = std::min(1.0, Wrapped(At(end).place - place)) * 0.1 / half;
        for (int i = 0; i < half; ++i) {
            At(first + i).place = Wrapped(place - (half - i) * stepBack);
            At(end - 1 - i).place = Wrapped(place + (half - i) * stepOn);
        }
    }

    std::vector<Entry> m_entries;
    double m_length;
};

}  // namespace

GridBoundary PlaceBoundaryByParameter(int segmentCount, const GridPositions& positions, int32_t angle) {
    const double offset = static_cast<double>((angle % kFullTurn + kFullTurn) % kFullTurn) / kFullTurn * segmentCount;
    GridBoundary boundary;
    const auto add = [&](double quarters) {
        const double place = quarters * segmentCount / 4 + offset;
        boundary.places.push_back(place > segmentCount ? place - segmentCount : place);
    };
    for (const Vector2d& point : RoundTheSquare(positions)) {
        const bool onWayOut = point.x == 0 || point.y == 1;
        add(onWayOut ? point.x + point.y : 4 - point.x - point.y);
    }
    add(4);
    SnapBoundaryToNodes(boundary.places, segmentCount);
    return boundary;
}

GridBoundary PlaceBoundaryByProjection(vek::PathView contour, int segmentCount, const GridPositions& positions,
                                       int32_t angle) {
    const double radians = angle * 2 * std::numbers::pi / kFullTurn;
    VekCrv::Polycurve turned(contour);
    turned.TransformPoints(TamMath::ConstructRotationMatrix(radians));
    const tagRECT box = VekCrv::GetTightBBox(turned);
    const MATRIX turnBack = TamMath::ConstructRotationMatrix(-radians);

    std::vector<double> places;
    for (const Vector2d& unit : RoundTheSquare(positions)) {
        const tagPOINT onBox =
            TamMath::ToPoint({std::lerp(box.left, box.right, unit.x), std::lerp(box.bottom, box.top, unit.y)});
        const auto nearest = VekCrv::FindClosestPoint(contour, TamMath::ToPoint(turnBack(TamMath::ToVector(onBox))));
        const double place = nearest.found() ? nearest.segment + nearest.t : places.empty() ? 0 : places.back();
        places.push_back(std::abs(place - std::round(place)) < kNoise ? std::round(place) : place);
    }

    SortedPlaces sorted(places, segmentCount);
    const bool reversed = sorted.RunsAgainstBox();
    if (!sorted.SpreadCoincidentParameters(reversed))
        return {};
    return {sorted.FromFirstCorner(), reversed};
}

}  // namespace VekGfx::mesh
