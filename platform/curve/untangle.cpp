// Every vertex is nudged a little, so that sides either cross properly or not at all. At each crossing the two
// strands exchange their continuations. That leaves loops that do not cross, each with one winding number all along
// its left and one less on its right: the outline consists of those with 1 on their left.
#include "curve/untangle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "curve/edge.h"

namespace VekCrv {
namespace {

constexpr double kLargestNudge = 2e-3;
/// A loop with less area than this is an artefact of the nudges.
constexpr double kNegligibleArea = 0.25;

/// Scattered, but the same on every run.
class Nudges {
public:
    Vector2d Next() { return {NextCoordinate(), NextCoordinate()}; }

private:
    double NextCoordinate() {
        m_state = m_state * 6364136223846793005u + 1442695040888963407u;  // Knuth's linear congruential generator.
        return (std::ldexp(static_cast<double>(m_state), -63) - 1) * kLargestNudge;
    }

    uint64_t m_state = 1;
};

/// The sides in the cells of a grid, for rays that would otherwise test every side. Each side is listed in the cells
/// of its box, grown by a sliver so that rounding cannot let a ray slip past it where it grazes a cell boundary.
class SideGrid {
public:
    template <typename Side>
    explicit SideGrid(const std::vector<Side>& sides) : m_seen(sides.size()) {
        if (sides.empty())
            return;
        m_low = {sides.front().from.x, sides.front().from.y};
        Vector2d high = m_low;
        for (const Side& side : sides) {
            for (const Vector2d p : {side.from, side.to}) {
                m_low = {std::min(m_low.x, p.x), std::min(m_low.y, p.y)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y)};
            }
        }
        m_columns = m_rows = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(sides.size()))), 1, kMostCells);
        m_cell = std::max({(high.x - m_low.x) / m_columns, (high.y - m_low.y) / m_rows, 1e-6}) * (1 + 1e-9);
        const double sliver = m_cell * 1e-6;

        std::vector<uint32_t> counts(static_cast<size_t>(m_columns) * m_rows + 1);
        const auto forEachCell = [&](const Side& side, auto&& visit) {
            const auto [x0, y0] =
                CellOf({std::min(side.from.x, side.to.x) - sliver, std::min(side.from.y, side.to.y) - sliver});
            const auto [x1, y1] =
                CellOf({std::max(side.from.x, side.to.x) + sliver, std::max(side.from.y, side.to.y) + sliver});
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    visit(static_cast<size_t>(y) * m_columns + x);
        };
        for (const Side& side : sides)
            forEachCell(side, [&](size_t cell) { ++counts[cell + 1]; });
        for (size_t cell = 1; cell < counts.size(); ++cell)
            counts[cell] += counts[cell - 1];
        m_starts = counts;
        m_entries.resize(counts.back());
        for (uint32_t index = 0; index < sides.size(); ++index)
            forEachCell(sides[index], [&](size_t cell) { m_entries[counts[cell]++] = index; });
    }

    /// Calls `visit` once for each side listed in a cell through which the ray from `from` towards `direction` runs.
    template <typename Visit>
    void ForEachNearRay(Vector2d from, Vector2d direction, const Visit& visit) const {
        if (m_starts.empty())
            return;
        ++m_stamp;
        auto [x, y] = CellOf(from);
        const int stepX = direction.x > 0 ? 1 : -1;
        const int stepY = direction.y > 0 ? 1 : -1;
        const auto boundary = [&](double low, int cell, int step, double start) {
            return low + (cell + (step > 0 ? 1 : 0)) * m_cell - start;
        };
        const double inf = std::numeric_limits<double>::infinity();
        double nextX = direction.x != 0 ? boundary(m_low.x, x, stepX, from.x) / direction.x : inf;
        double nextY = direction.y != 0 ? boundary(m_low.y, y, stepY, from.y) / direction.y : inf;
        const double deltaX = direction.x != 0 ? m_cell / std::abs(direction.x) : inf;
        const double deltaY = direction.y != 0 ? m_cell / std::abs(direction.y) : inf;
        while (x >= 0 && y >= 0 && x < m_columns && y < m_rows) {
            const size_t cell = static_cast<size_t>(y) * m_columns + x;
            for (uint32_t entry = m_starts[cell]; entry < m_starts[cell + 1]; ++entry) {
                const uint32_t side = m_entries[entry];
                if (std::exchange(m_seen[side], m_stamp) != m_stamp)
                    visit(side);
            }
            if (nextX < nextY) {
                x += stepX;
                nextX += deltaX;
            } else {
                y += stepY;
                nextY += deltaY;
            }
        }
    }

private:
    static constexpr int kMostCells = 2048;

    std::pair<int, int> CellOf(Vector2d p) const {
        const auto index = [&](double offset, int count) {
            return std::clamp(static_cast<int>(std::floor(offset / m_cell)), 0, count - 1);
        };
        return {index(p.x - m_low.x, m_columns), index(p.y - m_low.y, m_rows)};
    }

    Vector2d m_low{};
    double m_cell = 1;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<uint32_t> m_starts;
    std::vector<uint32_t> m_entries;
    mutable std::vector<uint32_t> m_seen;
    mutable uint32_t m_stamp = 0;
};

class Untangler {
public:
    explicit Untangler(const std::vector<Polygon>& polygons) {
        for (const Polygon& polygon : polygons)
            AddPolygon(polygon);
        FindCrossings();
        Reconnect();
        m_grid.emplace(m_sides);
    }

    std::vector<Polygon> Outline() const {
        std::vector<Polygon> outline;
        std::vector<bool> visited(m_nodes.size());
        std::vector<size_t> loop;
        for (size_t start = 0; start < m_nodes.size(); ++start) {
            loop.clear();
            for (size_t node = start; !visited[node]; node = m_nodes[node].next) {
                visited[node] = true;
                loop.push_back(node);
            }
            if (!BoundsArea(loop))
                continue;
            Polygon& ring = outline.emplace_back();
            for (const size_t node : loop)
                ring.push_back({m_nodes[node].point, m_sides[m_nodes[node].side].curved});
        }
        return outline;
    }

private:
    struct Side {
        Vector2d from, to;
        bool curved;

        double left() const { return std::min(from.x, to.x); }
        double right() const { return std::max(from.x, to.x); }
        double Height(Vector2d point) const { return Cross(to - from, point - from); }
    };

    /// Node i starts side i. After those come the crossings, as one node on each of the two sides.
    struct Node {
        Vector2d point;
        size_t side;  ///< The side along which the way to the next node runs.
        size_t next;
        double t = 0;
    };

    void AddPolygon(const Polygon& polygon) {
        const size_t first = m_nodes.size();
        for (size_t i = 0; i < polygon.size(); ++i)
            m_nodes.push_back({polygon[i].point + m_nudges.Next(), first + i, first + (i + 1) % polygon.size()});
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Node& node = m_nodes[first + i];
            m_sides.push_back({node.point, m_nodes[node.next].point, polygon[i].curveFollows});
        }
    }

    void FindCrossings() {
        std::vector<size_t> order(m_sides.size());
        std::iota(order.begin(), order.end(), 0);
        std::ranges::sort(order, {}, [&](size_t side) { return std::pair(m_sides[side].left(), side); });
        for (size_t i = 0; i < order.size(); ++i) {
            const double right = m_sides[order[i]].right();
            for (size_t j = i + 1; j < order.size() && m_sides[order[j]].left() <= right; ++j)
                AddCrossing(order[i], order[j]);
        }
    }

    void AddCrossing(size_t first, size_t second) {
        // Where the second side passes the line of the first, if it does.
        const auto passage = [](const Side& line, const Side& side) -> std::optional<double> {
            const double from = line.Height(side.from);
            const double to = line.Height(side.to);
            return (from > 0) != (to > 0) ? std::optional(from / (from - to)) : std::nullopt;
        };
        if (m_nodes[first].next == second || m_nodes[second].next == first)
            return;
        const auto onSecond = passage(m_sides[first], m_sides[second]);
        const auto onFirst = onSecond ? passage(m_sides[second], m_sides[first]) : std::nullopt;
        if (!onFirst)
            return;
        const Vector2d point = Lerp(m_sides[first].from, m_sides[first].to, *onFirst);
        m_nodes.push_back({point, first, 0, *onFirst});
        m_nodes.push_back({point, second, 0, *onSecond});
    }

    void Reconnect() {
        // Each crossing goes in right after the start of its side, so the farthest must go in first.
        std::vector<size_t> crossings(m_nodes.size() - m_sides.size());
        std::iota(crossings.begin(), crossings.end(), m_sides.size());
        std::ranges::sort(crossings, {}, [&](size_t node) { return std::pair(-m_nodes[node].t, node); });
        for (const size_t node : crossings)
            m_nodes[node].next = std::exchange(m_nodes[m_nodes[node].side].next, node);

        for (size_t node = m_sides.size(); node < m_nodes.size(); node += 2) {
            std::swap(m_nodes[node].next, m_nodes[node + 1].next);
            std::swap(m_nodes[node].side, m_nodes[node + 1].side);
        }
    }

    Vector2d Step(size_t node) const { return m_nodes[m_nodes[node].next].point - m_nodes[node].point; }

    bool BoundsArea(const std::vector<size_t>& loop) const {
        double doubledArea = 0;
        for (const size_t node : loop)
            doubledArea += Cross(m_nodes[node].point - m_nodes[loop.front()].point, Step(node));
        if (std::abs(doubledArea) < 2 * kNegligibleArea)
            return false;
        return WindingLeftOf(*std::ranges::max_element(loop, {}, [&](size_t n) { return LengthSquared(Step(n)); })) ==
               1;
    }

    /// Counts the sides that cross the ray which leaves the middle of the step from `node` squarely to its left.
    int WindingLeftOf(size_t node) const {
        const Vector2d along = Step(node);
        const Vector2d middle = m_nodes[node].point + along / 2;
        int winding = 0;
        m_grid->ForEachNearRay(middle, Perpendicular(along), [&](size_t i) {
            const Side& side = m_sides[i];
            const bool startsAhead = Dot(side.from - middle, along) > 0;
            const bool endsAhead = Dot(side.to - middle, along) > 0;
            if (i != m_nodes[node].side && startsAhead != endsAhead && (side.Height(middle) > 0) == startsAhead)
                winding += startsAhead ? 1 : -1;
        });
        return winding;
    }

    Nudges m_nudges;
    std::vector<Side> m_sides;
    std::vector<Node> m_nodes;
    std::optional<SideGrid> m_grid;
};

}  // namespace

std::vector<Polygon> UntanglePolygons(const std::vector<Polygon>& polygons) {
    return Untangler(polygons).Outline();
}

}  // namespace VekCrv
