// Outlines for ports that cannot stroke: they come back to the port as its own one-colour primitives.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/outline/device.h"

class IUDI;
struct DISPATTRIB;
struct TOV_OUTLINE;

/// Makes `device` draw on `port` in the colour of `outline`; it borrows both, and `clipRect`, which receives the port's
/// clip box and may be null. `thin` tells whether the outline is a line of one pixel there. `gapsVanish` is that of
/// TOVIsOutlineThin, and is left alone on a port whose device units are document units. Either may be null.
VEKGFX_API void COUTL_InitDevice(DEVICE* device, IUDI* port, const TOV_OUTLINE* outline, tagRECT* clipRect, int* thin,
                                 int* gapsVanish);

/// Draws the bundle's primary outline along the path, or only its arrowheads, as fills and thin lines on `port`.
/// Non-zero for success; 0 also without a port or such an outline, and for want of memory. Brackets, clip shape and
/// fill mode are always left as they were. `curveLevel` is that of TOVRenderOutline.
VEKGFX_API int COUTL_OutlineShapeEx(IUDI* port, const NODETYPE* types, const tagPOINT* points, uint32_t count,
                                    const DISPATTRIB* bundle, int curveLevel, int arrowheadsOnly);

/// The same for a whole outline without a bundle.
VEKGFX_API int COUTL_OutlineShape(IUDI* port, const NODETYPE* types, const tagPOINT* points, uint32_t count,
                                  const TOV_OUTLINE* outline, int curveLevel);

/// What the dash lengths are multiples of: the dash unit, but at least a hairline's width, or else the pen width.
VEKGFX_API int32_t COUTL_GetDotLength(const TOV_OUTLINE& outline);

/// The length of one repetition of the dashes, a length of 0 counting as 1. It wraps at 32 bits.
VEKGFX_API int32_t COUTL_GetDotPatternLength(const TOV_OUTLINE& outline);
