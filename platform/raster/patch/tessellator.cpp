// A surface becomes an even grid of triangles, as fine as its bending and that of its colours need. One that needs too
// fine a grid is halved first, which also drops what lies outside the window.
//
// Neighbours do not agree on the points of their common edge: their grids differ, and one edge may face several. So all
// edges are first drawn as narrow ribbons in their own colours, and the grids go over those. A ribbon shows only in a
// crack and along the outside.
#include "raster/patch/tessellator.h"

#include <algorithm>

using TamMath::Vector2d;

namespace vek::raster {
namespace {

constexpr double kPositionTolerance = 0.15;  // pixels
constexpr double kColorTolerance = 0.5;      // levels
constexpr double kSmallestCell = 1.5;        // pixels
// To each side of an edge. The middle of a pixel that the edge touches is at most 0.71 away.
constexpr double kRibbonReach = 0.71 + kPositionTolerance;
constexpr int kMaxCells = 32;
constexpr int kMaxHalvings = 24;

// The size of a difference between vertices, in tolerances.
double Deviation(const Vertex& difference) {
    float color = 0;
    for (int c = 0; c < kMaxChannels; ++c)
        color = std::max(color, std::abs(difference.color[c]));
    return std::max(TamMath::Length(difference.position) / kPositionTolerance, color / kColorTolerance);
}

// A cubic strays from n even chords by at most 3/4 of its largest second difference over n squared.
double CellsForBending(const Surface& surface) {
    double bend = 0;
    for (const VertexCurve& row : surface.rows) {
        for (size_t i = 0; i + 2 < row.size(); ++i)
            bend = std::max(bend, Deviation((row[i + 2] - row[i + 1]) - (row[i + 1] - row[i])));
    }
    return std::sqrt(0.75 * bend);
}

// Two triangles stray from a twisted cell by at most 9/4 of the largest mixed difference over the number of cells.
double CellsForTwist(const Surface& surface) {
    const auto& rows = surface.rows;
    double twist = 0;
    for (size_t j = 0; j + 1 < rows.size(); ++j) {
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            twist = std::max(twist, Deviation((rows[j + 1][i + 1] - rows[j + 1][i]) - (rows[j][i + 1] - rows[j][i])));
    }
    return std::sqrt(2.25 * twist);
}

struct Grid {
    int columns;
    int rows;

    explicit Grid(const Surface& surface) {
        const double twist = CellsForTwist(surface);
        const auto cellsAlongS = [twist](const Surface& turned) {
            const double cells =
                std::min(std::max(CellsForBending(turned), twist), turned.Length(Direction::S) / kSmallestCell);
            return std::max(Saturate(std::ceil(cells)), 1);
        };
        columns = cellsAlongS(surface);
        rows = cellsAlongS(surface.Transposed());
    }
};

class Tessellator {
public:
    enum class Pass { Ribbons, Grids };

    Tessellator(const TamMath::Bounds& window, const std::function<void(const Triangles&)>& draw)
        : m_window(window), m_draw(draw) {}

    void Add(const Surface& surface, Pass pass, int depth = 0) {
        if (!IsNearWindow(surface.Hull()))
            return;
        Grid grid(surface);
        if (std::max(grid.columns, grid.rows) > kMaxCells && depth < kMaxHalvings) {
            const auto [first, second] = surface.Halves(grid.columns > grid.rows ? Direction::S : Direction::T);
            Add(first, pass, depth + 1);
            Add(second, pass, depth + 1);
            return;
        }
        grid.columns = std::min(grid.columns, kMaxCells);
        grid.rows = std::min(grid.rows, kMaxCells);

        m_batch.vertices.clear();
        m_batch.corners.clear();
        if (pass == Pass::Ribbons)
            AddRibbons(surface, grid);
        else
            AddGrid(surface, grid);
        m_draw(m_batch);
    }

private:
    bool IsNearWindow(const TamMath::Bounds& box) const {
        constexpr double kMargin = 2 * kRibbonReach;
        return box.right >= m_window.left - kMargin && box.left <= m_window.right + kMargin &&
               box.top >= m_window.bottom - kMargin && box.bottom <= m_window.top + kMargin;
    }

    // `lower` and `upper` are the first vertices of two opposite sides.
    void AddQuad(size_t lower, size_t upper) {
        for (const size_t corner : {lower, lower + 1, upper, upper, lower + 1, upper + 1})
            m_batch.corners.push_back(static_cast<uint16_t>(corner));
    }

    void AddGrid(const Surface& surface, const Grid& grid) {
        for (int j = 0; j <= grid.rows; ++j) {
            const VertexCurve row = surface.RowAt(static_cast<double>(j) / grid.rows);
            for (int i = 0; i <= grid.columns; ++i)
                m_batch.vertices.push_back(Evaluate(row, static_cast<double>(i) / grid.columns));
        }
        const size_t stride = grid.columns + 1;
        for (int j = 0; j < grid.rows; ++j) {
            for (int i = 0; i < grid.columns; ++i)
                AddQuad(j * stride + i, (j + 1) * stride + i);
        }
    }

    void AddRibbons(const Surface& surface, const Grid& grid) {
        const Surface transposed = surface.Transposed();
        AddRibbon(surface.rows.front(), grid.columns);
        AddRibbon(surface.rows.back(), grid.columns);
        AddRibbon(transposed.rows.front(), grid.rows);
        AddRibbon(transposed.rows.back(), grid.rows);
    }

    // A rectangle around each chord; they overlap at their ends, which closes the corners.
    void AddRibbon(const VertexCurve& edge, int chords) {
        Vertex from = edge.front();
        for (int i = 1; i <= chords; ++i) {
            const Vertex to = Evaluate(edge, static_cast<double>(i) / chords);
            Vector2d along = to.position - from.position;
            TamMath::SetVectorLength(along, kRibbonReach);
            const Vector2d across = TamMath::Perpendicular(along);

            const size_t first = m_batch.vertices.size();
            for (const Vector2d side : {across, -across}) {
                m_batch.vertices.push_back({from.position - along + side, from.color});
                m_batch.vertices.push_back({to.position + along + side, to.color});
            }
            AddQuad(first, first + 2);
            from = to;
        }
    }

    TamMath::Bounds m_window;
    const std::function<void(const Triangles&)>& m_draw;
    Triangles m_batch;
};

}  // namespace

void Tessellate(std::span<const Surface> surfaces, const TamMath::Bounds& window,
                const std::function<void(const Triangles&)>& draw) {
    Tessellator tessellator(window, draw);
    for (const auto pass : {Tessellator::Pass::Ribbons, Tessellator::Pass::Grids}) {
        for (const Surface& surface : surfaces)
            tessellator.Add(surface, pass);
    }
}

}  // namespace vek::raster
