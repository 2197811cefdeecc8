// Cubics of integer points cut into lines or into simple cubics. `curve` always points at four points.
#pragma once

#include <span>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

namespace TamMath {

/// How many equal parameter steps keep the lines within `tolerance` (at least 1) of the curve: a power of two from
/// 1 to 1024.
VEKPLATFORM_API int CalculateNumBezierLines(const tagPOINT* curve, int tolerance);

/// Writes the `steps + 1` rounded points at equal parameter steps; both ends are exact. `steps` is at least 1.
VEKPLATFORM_API void BezierToLines(const tagPOINT* curve, tagPOINT* out, int steps);

/// Cuts the curve into as few lines as keep within the root of `squaredTolerance`, but no more than `maxLines` or
/// than fit `out`. Answers the number of lines and writes one point more, from the curve's start to its end.
/// Answers 0 when `out` has room for no line.
VEKPLATFORM_API int AdaptiveBezierToLines(const tagPOINT* curve, std::span<tagPOINT> out, double squaredTolerance,
                                          int maxLines);

}  // namespace TamMath

/// Cuts a cubic into pieces that are simple enough to be offset by moving their control polygons. Replaces `out` by
/// their points, from the curve's start to its end, and answers how many these are.
///
/// A straight curve sets `isPolyline` and gives its turning points: 1 point when nothing is left of it, else 2 to 4
/// for one to three lines. Any other gives 3k + 1 points for k cubics, cut at inflections and cusps, none of which
/// turns by more than 45 degrees. The end tangents of each cross at a finite point away from both ends, unless its
/// control points lie within two units of its chord.
VEKPLATFORM_API int CRVSplit2SimpleBezier(const tagPOINT* curve, std::vector<tagPOINT>& out, bool& isPolyline);
