// Outlines whose width varies along the path, on each side separately.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/outline/device.h"
#include "vekgfx/outline/var_render_type.h"

class IUDI;
struct DISPATTRIB;
struct TOV_OUTLINE;

/// Strokes a path with the bundle's primary outline: centred between its width nodes, or at its one width when it has
/// none. `port`, which may be null, is the one that `device` draws on; its fill mode is kept. Arrowheads are always
/// drawn, and the answers of the device are ignored.
/// False without an outline, when the device lacks the callback that `type` needs, and for want of memory.
VEKGFX_API bool TOVRenderVariableOutline(IUDI* port, const DISPATTRIB* bundle, DEVICE* device, const NODETYPE* types,
                                         const tagPOINT* points, uint32_t count, int curveLevel, bool drawArrowheads,
                                         VarRenderType type);

/// The widths of side 1 (x) and side 2 (y) at `distance`, a share of the path's length that is held to [0, 1].
/// Both are 0 without an outline.
VEKGFX_API TamMath::Vector2d TOVGetVariableWidthsAtDistance(const TOV_OUTLINE* outline, const NODETYPE* types,
                                                            const tagPOINT* points, uint32_t count, double distance);
