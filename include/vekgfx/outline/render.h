// Stroking a path onto a device, and the questions that let a caller choose a cheaper way.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/outline/device.h"

struct __CGIDC;
struct TOV_OUTLINE;

/// Strokes a path by the route that its outline needs. Non-zero for success; 0 also without a device or an outline,
/// for a wide line of an unknown kind, and for want of memory.
///
/// - `curveLevel`: 1 flattens cubics as finely as the device allows; each further level halves that limit.
/// - `fullPen`: without it the pen is round, and pieces get no caps or joins.
/// - `thinLine`: the path is drawn one pixel wide; `solidThinDashes` then allows dashes to be left out.
///   Both are the answers of TOVIsOutlineThin.
/// - `plainStroke`: wide lines and stroke positions get no route of their own.
/// - `asFilledShape`: even a centred stroke is welded into one shape, if the device fills curves.
VEKGFX_API int TOVRenderOutline(DEVICE* device, const NODETYPE* types, const tagPOINT* points, uint32_t count,
                                const TOV_OUTLINE* outline, int curveLevel, int fullPen, int thinLine,
                                int drawArrowheads, int solidThinDashes, int plainStroke, int asFilledShape);

/// 1 when the pen is nowhere wider than a hairline of `device`, which may be null; 0 for null or no outline.
/// Whenever the pen had to be measured, `gapsVanish` (which may be null) tells whether the outline is thin and its
/// longest gap shorter than a pixel.
VEKGFX_API int TOVIsOutlineThin(const TOV_OUTLINE* outline, DEVICE* device, int* gapsVanish);

/// 1 when the outline is wider than two pixels of `dc`, which may be null, and so needs real stroking.
VEKGFX_API int TOVIsOutlineComplex(__CGIDC* dc, const TOV_OUTLINE* outline);

/// Whether the outline has a pattern of 1 to 10 lengths with a real gap.
VEKGFX_API bool TOVIsOutlineDashed(const TOV_OUTLINE* outline);
