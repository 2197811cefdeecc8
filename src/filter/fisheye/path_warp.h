// Paths under a fisheye lens.
#pragma once

#include "vekgfx/core/fisheye.h"
#include "vekplatform/curve/polycurve.h"

class CPolygonSet;

/// Warps the path of the set and makes it one polygon. Answers 1, or 0, changing nothing, when it has no segment.
int FisheyeWarpPolygonSet(CPolygonSet* set, const FisheyeParams* lens);

namespace VekGfx {

/// `path` as the lens shows it, without lone start nodes; so it is empty when the path has no segment.
VekCrv::Polycurve FisheyeWarp(vek::PathView path, const FisheyeParams& lens);

}  // namespace VekGfx
