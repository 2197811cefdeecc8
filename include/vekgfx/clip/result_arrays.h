// The arrays that the boolean operations write to. They live on the C heap, where the operations grow them.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

/// Allocates `count` points and node types. Answers 1, or 0 with both pointers null.
VEKGFX_API int CLPCreateResultPointsAndNodeTypes(tagPOINT** points, NODETYPE** nodeTypes, int count);

/// Frees the arrays and clears the pointers. Either argument may be null.
VEKGFX_API void CLPFreeResultPointsAndNodeTypes(tagPOINT** points, NODETYPE** nodeTypes);
