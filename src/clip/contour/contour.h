// The two stages of the contour weld. Both take valid paths, append to `out`, and throw for want of memory.
#pragma once

#include "vekplatform/curve/polycurve.h"

namespace VekGfx::clip {

struct ContourOutput {
    VekCrv::Polycurve path;
    bool changed = false;  ///< Something was cut or merged.
};

/// Cuts one subpath into loops that do not cross themselves. With `dropTwists` only those are kept that run in the
/// sense `positive`, or against it as holes. Answers how many of its cubics looped over themselves, or -1 when the
/// loops have too many nodes.
int CLPUntangleContour(vek::PathView contour, bool dropTwists, bool positive, ContourOutput& out);

/// Replaces closed contours that overlap by the outline of what they cover. The others follow as they are.
/// False when an outline has too many nodes.
bool CLPMergeContours(vek::PathView contours, bool keepWinding, ContourOutput& out);

}  // namespace VekGfx::clip
