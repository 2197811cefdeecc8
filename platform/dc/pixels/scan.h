// Aliased scan conversion. A pixel belongs to a shape when its middle lies inside; a middle on an edge belongs to the
// shape to its right. An edge is always followed downwards, so two shapes that share it see the same crossings.
#pragma once

#include <span>
#include <vector>

#include "vekplatform/curve/path_view.h"
#include "vekplatform/math/matrix.h"

namespace vek::dc {

class SpanSink {
public:
    /// The pixels of row `y` from `left` up to `right`; at least one.
    virtual void Span(int32_t y, int32_t left, int32_t right) = 0;

protected:
    ~SpanSink() = default;
};

/// Appends the points of a cubic after its first, to within a fraction of a pixel.
void FlattenCubic(std::span<const TamMath::Vector2d, 4> curve, std::vector<TamMath::Vector2d>& points);

/// Replaces `points` by the corners of the subpath.
void Flatten(const Subpath& subpath, std::vector<TamMath::Vector2d>& points);

/// Gathers outlines and scans them. It keeps its memory from one shape to the next.
class Scanner {
public:
    /// Forgets the outlines, and names the pixels that matter for the next ones.
    void Reset(const tagRECT& limit);

    /// Outlines are closed whether or not they say so.
    void AddPolygon(std::span<const TamMath::Vector2d> points);
    void AddPath(PathView path);

    /// Delivers the spans from the top down and from left to right. They do not overlap.
    void Scan(int fillMode, SpanSink& sink);

private:
    struct Edge {
        TamMath::Vector2d top;
        double slope;
        int32_t firstRow;
        int32_t endRow;
        int32_t direction;
        int32_t column;  ///< The first pixel to its right in the current row.
    };

    void AddEdge(TamMath::Vector2d from, TamMath::Vector2d to);
    void ScanRow(int32_t y, int fillMode, SpanSink& sink);

    tagRECT m_limit{};
    std::vector<Edge> m_edges;
    std::vector<Edge> m_active;
    std::vector<TamMath::Vector2d> m_points;
};

}  // namespace vek::dc
