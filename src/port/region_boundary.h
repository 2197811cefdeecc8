// A range or rectangle as a path.
#pragma once

#include "vekgfx/port/region.h"
#include "vekplatform/curve/shapes.h"

namespace VekGfx {

/// The closed path round a region of one of those kinds. A range becomes a band that reaches 2^29 units both ways.
VekCrv::RectanglePath RegionBoundary(const UDIRGN& region);

}  // namespace VekGfx
