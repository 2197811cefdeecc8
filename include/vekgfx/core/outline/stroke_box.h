// How far an outlined path reaches. The visual effects need it, and the outline renderer, which strokes, gives it.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

struct MATRIX;
struct TOV_OUTLINE;

/// The upward box of the stroke as it is drawn, with its caps, joins, dashes, arrowheads and position. Cubics are cut
/// into at most `resolution` lines. The box is empty when nothing is drawn, and so it is without an outline, which
/// answers 0. Non-zero for success.
VEKGFX_API uint32_t GFXGetOutlineTightBBox(const TOV_OUTLINE* outline, const tagPOINT* points, const NODETYPE* types,
                                           uint32_t count, int resolution, tagRECT* result);

/// The same at the finest resolution; for no outline or a hairline, the box of the points. `resolution` is not read.
VEKGFX_API uint32_t GFXGetOutlineBBox(const TOV_OUTLINE* outline, const tagPOINT* points, const NODETYPE* types,
                                      uint32_t count, int resolution, tagRECT* result);

/// The upward box of `source`, of either orientation, under `matrix`. Both rectangles include all their edges.
VEKGFX_API void GFXTransformRect(tagRECT* result, const MATRIX* matrix, const tagRECT* source);
