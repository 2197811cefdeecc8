// Whether a path has loose ends.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"

/// 1 when some subpath of more than one node does not end with a closed node. Nodes before the first start do not
/// count.
VEKGFX_API int HasOpenSubpath(const NODETYPE* types, int count);
