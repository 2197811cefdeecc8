// Flattening, and the walk over the edges that cross each row.
#include "dc/pixels/scan.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vekplatform/dc/constants.h"

namespace vek::dc {
namespace {

using TamMath::Vector2d;

constexpr double kFlatness = 0.1;  // Pixels.
// Caps the points of a huge curve, which may then stray further than kFlatness.
constexpr double kMaxCurveSteps = 256;

/// The first pixel from `low` to `high` whose middle is not before `position`.
int32_t FirstPixelFrom(double position, int32_t low, int32_t high) {
    const double start = position - 0.5;
    // Written as a negation so that a position that is not a number also ends here. The two tests
    // keep the cast below within range.
    if (!(start > low))
        return low;
    if (start >= high)
        return high;
    const auto whole = static_cast<int32_t>(start);
    // Rounds up: position 2.5 gives pixel 2, whose middle it touches, and 2.8 gives 3.
    return whole + (whole < start);
}

}  // namespace

// Leaves out p[0], which the caller must already have added.
void FlattenCubic(std::span<const Vector2d, 4> p, std::vector<Vector2d>& points) {
    // The chords of n equal steps stray by at most 3/4 of the larger second difference over n squared.
    const double bend = std::max(TamMath::Length(p[0] - 2.0 * p[1] + p[2]), TamMath::Length(p[1] - 2.0 * p[2] + p[3]));
    // A bend of 100 pixels gives the root of 750, about 27.4, and so 28 steps. A bend of 0 leaves
    // just the end point.
    const int steps = Saturate(std::min(std::ceil(std::sqrt(0.75 * bend / kFlatness)), kMaxCurveSteps));
    for (int i = 1; i < steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double s = 1 - t;
        points.push_back(s * s * s * p[0] + 3 * s * s * t * p[1] + 3 * s * t * t * p[2] + t * t * t * p[3]);
    }
    points.push_back(p[3]);
}

void Flatten(const Subpath& subpath, std::vector<Vector2d>& points) {
    // Replaces what `points` held. The subpath must have at least one point.
    points.assign(1, TamMath::ToVector(subpath.points.front()));
    for (const Segment& segment : subpath.segments()) {
        const auto at = [&](int i) { return TamMath::ToVector(segment.points[i]); };
        if (segment.isCubic())
            FlattenCubic(std::array{at(0), at(1), at(2), at(3)}, points);
        else
            points.push_back(at(1));
    }
}

// Must come before the edges of each new shape, as Scan leaves the old ones in place.
void Scanner::Reset(const tagRECT& limit) {
    m_limit = limit;
    m_edges.clear();
}

void Scanner::AddEdge(Vector2d from, Vector2d to) {
    const int32_t direction = from.y < to.y ? 1 : -1;
    if (direction < 0)
        std::swap(from, to);
    // Rows are cut to the limit, but the edge keeps its true top, from which ScanRow reckons its
    // columns. Where two edges meet, one ends at the row where the other starts, so no row counts
    // a corner twice.
    const int32_t firstRow = FirstPixelFrom(from.y, m_limit.top, m_limit.bottom);
    const int32_t endRow = FirstPixelFrom(to.y, m_limit.top, m_limit.bottom);
    // Level edges cross no row middle and are dropped here, before their height of zero could
    // divide.
    if (firstRow < endRow)
        m_edges.push_back({from, (to.x - from.x) / (to.y - from.y), firstRow, endRow, direction, 0});
}

void Scanner::AddPolygon(std::span<const Vector2d> points) {
    // The first edge comes from the last point, which closes the polygon.
    for (size_t i = 0; i < points.size(); ++i)
        AddEdge(i == 0 ? points.back() : points[i - 1], points[i]);
}

void Scanner::AddPath(PathView path) {
    for (const Subpath& subpath : Subpaths(path)) {
        Flatten(subpath, m_points);
        AddPolygon(m_points);
    }
}

void Scanner::ScanRow(int32_t y, int fillMode, SpanSink& sink) {
    // Edges beyond the limit are moved to its border, not dropped, so they still count in the
    // winding and spans stay inside.
    for (Edge& edge : m_active)
        edge.column = FirstPixelFrom(edge.top.x + (y + 0.5 - edge.top.y) * edge.slope, m_limit.left, m_limit.right);
    if (!std::ranges::is_sorted(m_active, {}, &Edge::column))
        std::ranges::sort(m_active, {}, &Edge::column);

    // With all bits, any winding but zero is inside; with the lowest bit, only odd ones are,
    // negative ones included.
    const int32_t insideBits = fillMode == WINDING ? ~0 : 1;
    int32_t winding = 0;
    int32_t left = 0;
    for (const Edge& edge : m_active) {
        if ((winding & insideBits) == 0)
            left = edge.column;
        winding += edge.direction;
        if ((winding & insideBits) == 0 && left < edge.column)
            sink.Span(y, left, edge.column);
    }
}

void Scanner::Scan(int fillMode, SpanSink& sink) {
    std::ranges::sort(m_edges, {}, &Edge::firstRow);
    m_active.clear();
    int32_t y = 0;
    for (auto next = m_edges.begin(); next != m_edges.end() || !m_active.empty();) {
        // Skips the empty rows between separate parts of a shape.
        if (m_active.empty())
            y = next->firstRow;
        for (; next != m_edges.end() && next->firstRow == y; ++next)
            m_active.push_back(*next);
        ScanRow(y++, fillMode, sink);
        // `y` is already the next row here, so an edge leaves just before the row that it no
        // longer crosses.
        std::erase_if(m_active, [y](const Edge& edge) { return edge.endRow == y; });
    }
}

}  // namespace vek::dc
