// Boxes, areas, lengths, nearest points and inside tests of poly-curves. Everything is in the path's own units, with
// y up: a box has the larger y as its top, and an area is positive when it is run round counter-clockwise.
#pragma once

#include <limits>
#include <optional>
#include <span>

#include "vekplatform/curve/path_view.h"
#include "vekplatform/export.h"

namespace VekCrv {

/// A place on a path. All three indices are -1 when there is no such place.
struct CurvePosition {
    int segment = -1;    ///< Counted in segments from 0, over all subpaths.
    int firstNode = -1;  ///< Index of that segment's start.
    int lastNode = -1;   ///< Index of its end.
    double t = 0;        ///< Parameter in the segment, 0 to 1.

    bool found() const { return segment >= 0; }
};

struct CurveDistance : CurvePosition {
    double distance = std::numeric_limits<double>::max();
};

/// The box of all points, control points included; all zero for no points.
VEKPLATFORM_API tagRECT GetLooseBBox(std::span<const tagPOINT> points);

/// The smallest integer box around the curve itself; all zero for an empty path.
VEKPLATFORM_API tagRECT GetTightBBox(vek::PathView path);

/// The sum of the signed areas of the subpaths, each taken as closed.
VEKPLATFORM_API double GetArea(vek::PathView path);

/// The signed area of the polygon through `points`.
VEKPLATFORM_API double GetPolygonArea(std::span<const tagPOINT> points);

/// The arc length of one segment, or of all segments of a path.
VEKPLATFORM_API double GetLength(const vek::Segment& segment);
VEKPLATFORM_API double GetLength(vek::PathView path);

/// The arc length from the path's start, over all subpaths, to parameter `t` of the segment that ends at `node`.
/// For a start node it is the length of all that lies before it.
VEKPLATFORM_API double GetLengthAlongCurveTo(vek::PathView path, int node, double t = 1);

/// The place at the fraction `relativeLength` of the whole length. A place on a node is given as the end of the
/// earlier segment. Not found for a path without segments or a fraction outside 0 to 1.
VEKPLATFORM_API CurvePosition GetPositionAtRelativeLength(vek::PathView path, double relativeLength);

/// The rounded point at `position`; nothing when that is not a place on this path.
VEKPLATFORM_API std::optional<tagPOINT> GetPointOnCurve(vek::PathView path, const CurvePosition& position);

/// The place nearest to, or farthest from, `point`; the first of equals. Not found for a path without segments.
VEKPLATFORM_API CurveDistance FindClosestPoint(vek::PathView path, tagPOINT point);
VEKPLATFORM_API CurveDistance FindFarthestPoint(vek::PathView path, tagPOINT point);

/// Inside tests by the even-odd rule, with open subpaths taken as closed. A point on the boundary goes either way.
VEKPLATFORM_API bool IsPointInShape(vek::PathView path, tagPOINT point);
VEKPLATFORM_API bool IsPointInPolygon(std::span<const tagPOINT> polygon, tagPOINT point);

}  // namespace VekCrv

/// The rounded point at parameter `t` of the segment that ends at `node`; nothing when none ends there.
VEKPLATFORM_API std::optional<tagPOINT> CRV_GetPointOnCurve(vek::PathView path, int node, double t);

/// Whether node `subpathStart + probe` lies inside an odd number of the other subpaths. In place of a control point,
/// which can lie far from the outline, the middle of its cubic is tested. False when there is no such node.
VEKPLATFORM_API bool UTLIsSubpathHole_Ex(vek::PathView path, int subpathStart, int probe);

/// Whether the cubic of these four points comes within `tolerance` of `rect`, which may have either orientation.
VEKPLATFORM_API bool CRV_BezierIntersectsRect(const tagPOINT* curve, const tagRECT& rect, double tolerance);
