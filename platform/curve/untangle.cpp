// Every vertex is nudged a little, so that sides either cross properly or not at all. At each crossing the two
// strands exchange their continuations. That leaves loops that do not cross, each with one winding number all along
// its left and one less on its right: the outline consists of those with 1 on their left.
#include "curve/untangle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

#include "curve/edge.h"

namespace VekCrv {
namespace {

constexpr double kLargestNudge = 2e-3;
constexpr size_t kNone = SIZE_MAX;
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
        for (const Side& side : sides)
            m_lows.push_back({std::min(side.from.x, side.to.x) - sliver, std::min(side.from.y, side.to.y) - sliver});
    }

    /// Calls `visit(one, other)` once for each pair of sides that share a cell, the lower index first.
    template <typename Visit>
    void ForEachPair(const Visit& visit) const {
        for (size_t cell = 0; cell + 1 < m_starts.size(); ++cell) {
            const std::span<const uint32_t> listed(m_entries.data() + m_starts[cell],
                                                   m_starts[cell + 1] - m_starts[cell]);
            for (size_t i = 0; i < listed.size(); ++i) {
                for (size_t j = i + 1; j < listed.size(); ++j) {
                    const auto [one, other] = std::minmax(listed[i], listed[j]);
                    // Of all the cells that both are listed in, the pair belongs to the one where their boxes meet
                    // lowest.
                    const Vector2d corner{std::max(m_lows[one].x, m_lows[other].x),
                                          std::max(m_lows[one].y, m_lows[other].y)};
                    const auto [x, y] = CellOf(corner);
                    if (static_cast<size_t>(y) * m_columns + x == cell)
                        visit(one, other);
                }
            }
        }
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
    std::vector<Vector2d> m_lows;  ///< The lower corners of the grown boxes of the sides.
    mutable std::vector<uint32_t> m_seen;
    mutable uint32_t m_stamp = 0;
};

class Untangler {
public:
    Untangler(const std::vector<Polygon>& polygons, CrossingSearch search) {
        for (const Polygon& polygon : polygons)
            AddPolygon(polygon);
        FindCrossings(search);
        Reconnect();
    }

    std::vector<Polygon> Outline() const {
        Loops loops;
        std::vector<size_t> loopOf(m_nodes.size(), kNone);
        loops.starts.push_back(0);
        for (size_t start = 0; start < m_nodes.size(); ++start) {
            if (loopOf[start] != kNone)
                continue;
            for (size_t node = start; loopOf[node] == kNone; node = m_nodes[node].next) {
                loopOf[node] = loops.count();
                loops.nodes.push_back(node);
            }
            loops.starts.push_back(loops.nodes.size());
        }
        std::vector<bool> hasArea(loops.count());
        for (size_t loop = 0; loop < loops.count(); ++loop)
            hasArea[loop] = HasArea(loops[loop]);

        const std::vector<int> windings = WindingsLeftOf(loops, loopOf, hasArea);
        std::vector<Polygon> outline;
        for (size_t loop = 0; loop < loops.count(); ++loop) {
            if (windings[loop] != 1 || !hasArea[loop])
                continue;
            Polygon& ring = outline.emplace_back();
            for (const size_t node : loops[loop])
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

    void FindCrossings(CrossingSearch search) {
        m_grid.emplace(m_sides);
        if (search == CrossingSearch::Grid) {
            m_grid->ForEachPair([&](size_t one, size_t other) { AddCrossing(one, other); });
            return;
        }
        std::vector<size_t> byLeft(m_sides.size());
        std::iota(byLeft.begin(), byLeft.end(), 0);
        std::ranges::sort(byLeft, {}, [&](size_t side) { return std::pair(m_sides[side].left(), side); });
        for (size_t i = 0; i < byLeft.size(); ++i) {
            const Side& one = m_sides[byLeft[i]];
            const auto [bottom, top] = std::minmax(one.from.y, one.to.y);
            for (size_t j = i + 1; j < byLeft.size() && m_sides[byLeft[j]].left() <= one.right(); ++j) {
                const Side& other = m_sides[byLeft[j]];
                if (std::max(other.from.y, other.to.y) >= bottom && std::min(other.from.y, other.to.y) <= top)
                    AddCrossing(std::min(byLeft[i], byLeft[j]), std::max(byLeft[i], byLeft[j]));
            }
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
        // Each crossing goes in right after the start of its side, so on each side the farthest must go in first.
        std::vector<size_t> starts(m_sides.size() + 1);
        for (size_t node = m_sides.size(); node < m_nodes.size(); ++node)
            ++starts[m_nodes[node].side + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        std::vector<size_t> crossings(m_nodes.size() - m_sides.size());
        std::vector<size_t> filled(starts.begin(), starts.end() - 1);
        for (size_t node = m_sides.size(); node < m_nodes.size(); ++node)
            crossings[filled[m_nodes[node].side]++] = node;
        for (size_t side = 0; side < m_sides.size(); ++side) {
            const auto onSide = std::span(crossings).subspan(starts[side], starts[side + 1] - starts[side]);
            std::ranges::sort(onSide, {}, [&](size_t node) { return std::pair(-m_nodes[node].t, node); });
            for (const size_t node : onSide)
                m_nodes[node].next = std::exchange(m_nodes[side].next, node);
        }

        for (size_t node = m_sides.size(); node < m_nodes.size(); node += 2) {
            std::swap(m_nodes[node].next, m_nodes[node + 1].next);
            std::swap(m_nodes[node].side, m_nodes[node + 1].side);
        }
    }

    Vector2d Step(size_t node) const { return m_nodes[m_nodes[node].next].point - m_nodes[node].point; }

    /// The nodes of all loops, one loop after the other.
    struct Loops {
        std::vector<size_t> nodes;
        std::vector<size_t> starts;  ///< Where each loop begins in `nodes`, and at the back where the last ends.

        size_t count() const { return starts.size() - 1; }
        std::span<const size_t> operator[](size_t loop) const {
            return std::span(nodes).subspan(starts[loop], starts[loop + 1] - starts[loop]);
        }
    };

    bool HasArea(std::span<const size_t> loop) const {
        double doubledArea = 0;
        for (const size_t node : loop)
            doubledArea += Cross(m_nodes[node].point - m_nodes[loop.front()].point, Step(node));
        return std::abs(doubledArea) >= 2 * kNegligibleArea;
    }

    int WindingLeftOf(std::span<const size_t> loop) const {
        return WindingLeftOf(*std::ranges::max_element(loop, {}, [&](size_t n) { return LengthSquared(Step(n)); }));
    }

    /// The winding number along the left of each loop. Where two loops touch at a crossing, the one that turns left
    /// there has one more on its left than the other, so one ray gives the numbers of all loops that touch each
    /// other. Should rounding ever make them disagree, every loop of that group is measured by itself.
    std::vector<int> WindingsLeftOf(const Loops& loops, const std::vector<size_t>& loopOf,
                                    const std::vector<bool>& hasArea) const {
        struct Link {
            size_t loop;
            int more;  ///< How much more the linked loop has on its left.
        };
        std::vector<size_t> linkStarts(loops.count() + 1);
        for (size_t node = m_sides.size(); node < m_nodes.size(); ++node)
            ++linkStarts[loopOf[node] + 1];
        std::partial_sum(linkStarts.begin(), linkStarts.end(), linkStarts.begin());
        std::vector<Link> links(linkStarts.back());
        std::vector<size_t> filled(linkStarts.begin(), linkStarts.end() - 1);
        for (size_t node = m_sides.size(); node + 1 < m_nodes.size(); node += 2) {
            // Each node of a crossing now runs on along the other's side.
            const Side& arrival = m_sides[m_nodes[node + 1].side];
            const Side& departure = m_sides[m_nodes[node].side];
            const int turnsLeft = Cross(arrival.to - arrival.from, departure.to - departure.from) > 0 ? 1 : -1;
            const size_t one = loopOf[node];
            const size_t other = loopOf[node + 1];
            links[filled[one]++] = {other, -turnsLeft};
            links[filled[other]++] = {one, turnsLeft};
        }
        const auto linksOf = [&](size_t loop) {
            return std::span(links).subspan(linkStarts[loop], linkStarts[loop + 1] - linkStarts[loop]);
        };

        std::vector<int> windings(loops.count());
        std::vector<bool> known(loops.count());
        std::vector<bool> placed(loops.count());
        std::vector<size_t> group;
        std::vector<size_t> queue;
        for (size_t first = 0; first < loops.count(); ++first) {
            if (known[first])
                continue;
            group.assign(1, first);
            known[first] = true;
            for (size_t next = 0; next < group.size(); ++next) {
                for (const Link& link : linksOf(group[next])) {
                    if (!known[link.loop]) {
                        known[link.loop] = true;
                        group.push_back(link.loop);
                    }
                }
            }
            const auto measured = std::ranges::find_if(group, [&](size_t loop) { return hasArea[loop]; });
            if (measured == group.end())
                continue;

            windings[*measured] = WindingLeftOf(loops[*measured]);
            placed[*measured] = true;
            queue.assign(1, *measured);
            bool agree = true;
            for (size_t next = 0; next < queue.size() && agree; ++next) {
                const size_t loop = queue[next];
                for (const Link& link : linksOf(loop)) {
                    const int winding = windings[loop] + link.more;
                    if (!placed[link.loop]) {
                        placed[link.loop] = true;
                        windings[link.loop] = winding;
                        queue.push_back(link.loop);
                    } else if (windings[link.loop] != winding) {
                        agree = false;
                    }
                }
            }
            if (!agree) {
                for (const size_t loop : group)
                    windings[loop] = hasArea[loop] ? WindingLeftOf(loops[loop]) : 0;
            }
        }
        return windings;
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

std::vector<Polygon> UntanglePolygons(const std::vector<Polygon>& polygons, CrossingSearch search) {
    return Untangler(polygons, search).Outline();
}

}  // namespace VekCrv
