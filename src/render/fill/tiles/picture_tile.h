// Drawing the picture of one tile, for every renderer that makes tiles through a port.
#pragma once

#include "vekgfx/core/fill.h"
#include "vekgfx/port/callback_data.h"

struct UDIIMG;

namespace VekGfx {

/// Draws the picture into `port` by its draw function, or else by the vector callback of `callbacks`. False when
/// neither is there or the one that is fails.
bool DrawPatternContent(IUDI& port, const TOV_VECTORFILL& picture, const TOV_CALLBACK_DATA& callbacks);

/// `picture` with the engine standing in for a host that has no callback to draw its image, which must outlive it.
TOV_VECTORFILL DrawnByEngine(TOV_VECTORFILL picture, UDIIMG* image);

}  // namespace VekGfx
