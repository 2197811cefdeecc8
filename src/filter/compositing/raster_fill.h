// Fills painted into new rasters, and grey rasters turned into transparency masks. The canvas port uses the first for
// fills that it cannot paint under a one-bit image.
#pragma once

#include <cstdint>

#include "vekgfx/core/fill.h"
#include "vekgfx/port/udi.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/math/matrix.h"

namespace VekGfx {

/// Paints `fill`, laid out in `fillRect`, into a new raster of `size` pixels over `deviceRect`, in the format that the
/// record's RIP port type names. The raster becomes the record's `workingImage`. `tiled` asks for tiled memory, as a
/// port wants that does not convert image colours itself; otherwise the raster is one tile. `port`, when given, lets
/// the filters of its chain take part in drawing a pattern. False, with no image left in the record, when the fill or
/// the format cannot be drawn.
bool CreateRIPPortImage(UDI_RIP_PORT_PARAM& params, const TOV_FILL* fill, tagSIZE size, const tagRECT* fillRect,
                        const tagRECT* deviceRect, bool tiled, const MATRIX* fillTransform,
                        const ColorSystem::ColorContext& context, IUDI* port);

/// Turns an eight-bit raster of a lens's grey levels into the mask of its transparency: white is `startPercent`
/// transparent, black `endPercent`. The raster is then of the coverage type. False when it cannot be worked on.
bool MapToTransparencyMask(_RIMAGE* raster, double startPercent, double endPercent);

/// The opacity of a uniform transparency of `percent`.
uint8_t OpacityOfPercent(double percent);

}  // namespace VekGfx
