// A poly-curve that owns its points and node types. It converts to `vek::PathView`, so every query of measure.h and
// subpaths.h takes it. A path that is passed to a member must not be a view of the same curve.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "vekplatform/curve/measure.h"
#include "vekplatform/curve/path_view.h"
#include "vekplatform/export.h"

struct MATRIX;

namespace VekCrv {

template <typename Point>
class PolycurveT;

using Polycurve = PolycurveT<tagPOINT>;

template <>
class VEKPLATFORM_API PolycurveT<tagPOINT> {
public:
    PolycurveT() = default;
    explicit PolycurveT(vek::PathView path) { PushBack(path); }
    template <std::integral Count>
    PolycurveT(const tagPOINT* points, const NODETYPE* types, Count count)
        : PolycurveT(vek::PathView(points, types, count)) {}

    friend bool operator==(const PolycurveT&, const PolycurveT&) = default;

    // The arrays. Pointers and views last until the number of nodes changes.

    size_t size() const { return m_points.size(); }
    bool empty() const { return m_points.empty(); }
    int GetNumPoints() const { return static_cast<int>(size()); }
    const tagPOINT* GetPoints() const { return m_points.data(); }
    tagPOINT* GetPoints() { return m_points.data(); }
    const NODETYPE* GetNodeTypes() const { return m_types.data(); }
    NODETYPE* GetNodeTypes() { return m_types.data(); }
    std::span<const tagPOINT> points() const { return m_points; }
    std::span<tagPOINT> points() { return m_points; }
    std::span<const NODETYPE> types() const { return m_types; }
    std::span<NODETYPE> types() { return m_types; }
    vek::PathView view() const { return {m_points, m_types}; }
    vek::PathSpan edit() { return {m_points, m_types}; }
    operator vek::PathView() const { return view(); }

    void Clear() { Resize(0); }
    /// How many nodes fit before the arrays must grow.
    size_t Capacity() const { return std::min(m_points.capacity(), m_types.capacity()); }
    void Reserve(size_t count);
    /// New entries are zero.
    void Resize(size_t count);
    void SetPoints(vek::PathView path);

    // Building.

    /// Appends nodes as they are.
    void PushBack(tagPOINT point, NODETYPE type);
    void PushBack(vek::PathView path);
    /// Appends a segment but for its start, with its end's flags.
    void PushBack(const vek::Segment& segment);

    void MoveTo(tagPOINT point) { PushBack(point, vek::kOpenStartNode); }
    /// After a closed subpath these start a new one at its end; on an empty curve, at their first point.
    void LineTo(tagPOINT end);
    void CubicTo(tagPOINT control1, tagPOINT control2, tagPOINT end);

    /// Appends an open subpath of lines.
    void AppendPolyline(std::span<const tagPOINT> polyline);
    void CreateRectangleSubpath(const tagRECT& rect);
    void CreateCircleSubpath(tagPOINT centre, double radius);

    /// Appends `path`. When it starts with an open subpath within `tolerance` of this curve's open end, the two
    /// become one. With `closeIfEndsMeet`, `CloseLastSubpath(tolerance)` follows. Answers whether they were joined.
    bool AppendWithJoin(vek::PathView path, bool closeIfEndsMeet, double tolerance);

    // Subpaths.

    /// Closes the last subpath if its end lies within `tolerance` of its start, by moving the end there.
    /// Answers whether it is closed now.
    bool CloseLastSubpath(double tolerance);
    /// Closes the last subpath, by a line unless its ends meet. A lone start node stays as it is.
    void CloseLastSubpathWithOptionalLine();
    /// The same for every subpath.
    void CloseOpenSubpaths();
    /// Clears the closed flags; the points still run back to their starts.
    void OpenAllSubpaths();

    bool ContainsOpenSubpaths() const;
    bool ContainsClosedSubpaths() const;

    /// Views of the first `limit` subpaths, or of all for a negative limit.
    std::vector<vek::Subpath> GetSubPaths(int limit = -1) const;
    std::vector<vek::Subpath> GetSubpathRefs() const { return GetSubPaths(); }

    /// Takes out all but the closed subpaths and returns them. Both parts keep their division into letters.
    PolycurveT ExtractOpenSubpaths();

    /// The nodes from `firstNode` to `lastNode` as an open path; empty unless both are on the curve and in order.
    PolycurveT ExtractSegment(int firstNode, int lastNode) const;

    /// Cuts the subpath at `node`, which is doubled; a closed subpath is opened first. False, with nothing changed,
    /// for a control point or an end of a subpath.
    bool BreakAt(int node);

    /// Cuts the subpaths wherever `other` meets them, other than at their own ends, keeping the pieces in order.
    /// Answers whether there was a cut.
    bool BreakAtIntersections(vek::PathView other);

    /// Closes all open subpaths into rings, by joining the two nearest loose ends with a line again and again.
    /// The rings follow the subpaths that were closed before.
    void JoinClosestPairsAddingLineSegments();

    // Letters. The flag sits on start nodes; other indices are ignored.

    bool IsLetter(int node) const;
    void SetLetter(int node, bool isLetter);
    void ClearLetterFlags();
    /// One curve for each letter. What lies before the first flag is a letter too.
    std::vector<PolycurveT> GetLetterCurves() const;

    // Geometry.

    void TransformPoints(const MATRIX& matrix);

    /// The curve with each cubic replaced by at most `maxLinesPerCurve` lines (0: 256) that stay within the root of
    /// `squaredTolerance` (0: 1). With `close`, open subpaths are closed.
    PolycurveT GetPolyline(bool close, int maxLinesPerCurve = 0, double squaredTolerance = 0) const;
    /// The same into `polyline`, another curve, whose memory is reused.
    void GetPolyline(PolycurveT& polyline, bool close, int maxLinesPerCurve, double squaredTolerance) const;

    /// Turns each line of at least `minLength` into a cubic with control points at its thirds.
    void ConvertLinesToCurves(double minLength);

    /// Removes the segments no longer than `maxLength`; subpaths keep their ends. A subpath that is left without
    /// segments is dropped with `dropLoneNodes`, and otherwise stays as its start node.
    void RemoveShortSegments(double maxLength, bool dropLoneNodes);

    /// Splits the segment at `position` without changing its shape. Answers the new node's index, or -1, with
    /// nothing changed, when the position does not lie strictly inside a segment.
    int AddNodeHere(const CurvePosition& position);

    /// The largest power of two from 1 to 16 by which all points can be multiplied and stay within 2^29; else 1.
    double GetWeldingUpScale() const;

    double GetLength() const { return VekCrv::GetLength(view()); }
    double GetArea() const { return VekCrv::GetArea(view()); }
    double GetLengthAlongCurveTo(int node, double t) const { return VekCrv::GetLengthAlongCurveTo(view(), node, t); }
    /// `GetLengthAlongCurveTo(node, 1)` for every on-curve node and 0 for control points, in one pass.
    std::vector<double> GetNodeLengths() const;
    CurvePosition GetPositionAtRelativeLength(double relativeLength) const {
        return VekCrv::GetPositionAtRelativeLength(view(), relativeLength);
    }

private:
    void EnsureOpenEnd(tagPOINT startIfEmpty);
    size_t LastSubpathStart() const;

    std::vector<tagPOINT> m_points;
    std::vector<NODETYPE> m_types;
};

}  // namespace VekCrv
