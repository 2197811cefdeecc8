// The arrowheads of a halo. The outline renderer, which knows how arrowheads are sized, builds them.
#pragma once

#include <cstdint>

#include "vekgfx/core/outline/arrowhead.h"
#include "vekplatform/memory/block.h"

/// The arrowhead that, under a pen of `haloWidth`, shows as `source` does under one of `objectWidth`, grown on every
/// side by half the difference. `placement` is that of `source`, and becomes that of the result, which is locked once.
/// No block, and `placement` as it was, without a sound source, for a narrower halo, and when no shape is left.
vek::OwnedBlock TOVBuildHaloArrowhead(HMEM source, TOV_ARROWATTRIB& placement, int32_t objectWidth, int32_t haloWidth);
