// Tiled fills whose alternate tiles are mirrored, for renderers that cannot mirror tiles.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/memory/handle.h"

class IUDI;
struct TOV_FILL;

/// Whether a tiled fill mirrors alternate tiles: with `exclusive`, only in one direction. 0 for other fills.
VEKGFX_API int GFXIsMirroredPattern(const TOV_FILL* fill, bool exclusive);

/// Makes `result` a fill without mirror flags whose tile holds the tile of `source` with its mirror images, twice as
/// wide or high. A fill without mirror flags is copied. The row or column offset is lost, and two-colour tiles are
/// resampled to at most 256 pixels a side. A mirrored texture becomes a colour bitmap. `classicRecording` chooses the
/// form of a recorded vector tile. 1 on success; 0 for other fills and on failure.
VEKGFX_API int GFXSimulateMirroredPattern(TOV_FILL* result, const TOV_FILL* source, int classicRecording);

/// The draw function of a simulated fill: draws the tile that `tile` names into `port`. 1 when it was drawn.
VEKGFX_API int DrawMirroredTile(IUDI* port, HMEM tile);
