// The area that the objects of a drawing have covered so far, for output in which nothing may overlap.
// There is one in a process, and calls must not overlap.
#pragma once

#include "vekgfx/clip/contour_weld.h"

/// Starts with an empty area, which can grow to `kWeldCapacity` nodes.
VEKGFX_API void CLPCreateGlobalPath();
/// Empties the area.
VEKGFX_API void CLPReleaseGlobalPath();
/// The number of nodes of the area's outline.
VEKGFX_API int CLPGetGlobalPathCount();

/// Writes what the area leaves uncovered of the path to arrays with room for `capacity` nodes: with `closedResult` as
/// closed outlines, else as the open runs of the path's own outline. With `accumulate` the area then grows by the path.
/// A path that does not meet the area's outline is judged by its first point, and is kept or dropped whole; of one that
/// does, only the closed subpaths count.
/// Answers 1, also when nothing is left. Answers 0, changing nothing, for a malformed path, for more than 1024
/// crossings, and when the result or the new area does not fit.
VEKGFX_API int CLPWeldIntoGlobalPath(const tagPOINT* points, const NODETYPE* nodeTypes, int count, tagPOINT* outPoints,
                                     NODETYPE* outTypes, int* outCount, uint32_t accumulate, uint32_t closedResult,
                                     int capacity = kWeldCapacity);
