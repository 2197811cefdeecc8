// Hatch fills for ports that cannot draw them.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

class IUDI;
struct DISPATTRIB;
struct MATRIX;

/// Sends the bundle's primary fill, a hatch under `matrix`, to `output`: the path in the background colour, if there is
/// one, and then, clipped to the path, each line as an outlined poly-curve. `capabilities` is asked whether dashed
/// lines may stay so; otherwise they arrive as filled shapes.
/// Gives the first answer that is not `UDIRC_OK`, with the clip taken away again; `UDIRC_BADPARAM` for a missing
/// argument or another fill, and `UDIRC_FAILED` for a matrix without an inverse or a family of millions of lines.
VEKGFX_API UDI_RC RenderHatchFill(IUDI* capabilities, IUDI* output, uint32_t count, const tagPOINT* points,
                                  const NODETYPE* types, const DISPATTRIB* bundle, const tagRECT* box,
                                  const MATRIX* matrix);
