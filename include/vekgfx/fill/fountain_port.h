// Fountain fills for ports that cannot draw them.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"

class IUDI;
struct DISPATTRIB;

/// Clips `port` to the path and sends it the bundle's primary fill, a fountain that lies in `box`: as one image of the
/// visible part when the port takes images, and otherwise as uniformly filled bands. The clip is taken away again.
/// Gives the port's answer to the clip or the image, `UDIRC_FAILED` when the fountain or a band cannot be drawn, and
/// `UDIRC_BADPARAM` for a missing argument.
VEKGFX_API UDI_RC RenderFountainFillToImage(IUDI* port, const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                            const DISPATTRIB* bundle, const tagRECT* box);
