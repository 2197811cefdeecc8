// Small geometry on integer points that the clipping code shares with the strokers and the meshes.
#pragma once

#include "vekplatform/math/geometry.h"

/// Writes min x, max x, min y and max y of at least one point to `out`.
void CLPGetPointsExtent(const tagPOINT* points, int count, int* out);

/// 1 when both control points of the cubic lie less than 3 units from the line through its ends.
int CLPIsCurveFlat(tagPOINT p0, tagPOINT p1, tagPOINT p2, tagPOINT p3);

/// `a` moved by t (b - a), the move rounded half away from zero. `t` may lie outside 0 to 1.
tagPOINT CLPInterpolatePoint(double t, const tagPOINT* a, const tagPOINT* b);

/// Where the endless lines a0-a1 and b0-b1 cross, as a parameter on each. False, with nothing written, when they are
/// parallel.
bool CLPIntersectLines(tagPOINT a0, tagPOINT a1, tagPOINT b0, tagPOINT b1, double* ta, double* tb);
