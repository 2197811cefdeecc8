// Whether a path has open or closed subpaths, and the reversal of one.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

/// 1 when the last node of some subpath, be it a lone start node, lacks the closed flag. Nodes before the first start
/// node do not count.
VEKGFX_API int CLPContainsOpenSubpath(const NODETYPE* nodeTypes, int count);

/// 1 when any node has the closed flag.
VEKGFX_API int CLPContainsClosedSubpath(const NODETYPE* nodeTypes, int count);

/// Turns one subpath round in place. The new start node has the joint flag and the closed and letter flags of the old
/// one; the new last node has the closed and joint flags of the old last node.
VEKGFX_API void CLPReverseWinding(tagPOINT* points, NODETYPE* nodeTypes, int count);
