// A region in the forms that the clipping engine takes.
#pragma once

#include "vekgfx/clip/clip_object.h"
#include "vekgfx/port/region.h"
#include "vekplatform/curve/shapes.h"

namespace VekGfx {

/// Borrows the arrays of a path region.
CLPClipShape RegionClipShape(const UDIRGN& region);

/// The closed path round a range or rectangle. A range becomes a band that reaches 2^29 units both ways.
VekCrv::RectanglePath RegionBoundary(const UDIRGN& region);

}  // namespace VekGfx
