// Uniform cubic B-splines as poly-curves.
#pragma once

#include "vekplatform/curve/polycurve.h"

namespace VekCrv {

/// The spline over `count` control points as one subpath of cubics. An open spline passes through its first and last
/// point, and so does any spline through a point whose entry in `pinned` (which may be null) is not zero.
/// Empty for fewer than two points.
VEKPLATFORM_API Polycurve ConvertBSplineToBezier(int count, bool closed, const tagPOINT* controlPoints,
                                                 const int* pinned);

/// The same into two new arrays, which the caller frees with `operator delete`. Answers their length, or -1, having
/// allocated nothing.
VEKPLATFORM_API int ConvertBSplineToBezier(int count, bool closed, const tagPOINT* controlPoints, const int* pinned,
                                           tagPOINT** points, NODETYPE** types);

}  // namespace VekCrv
