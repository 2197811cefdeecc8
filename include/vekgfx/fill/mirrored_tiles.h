// Questions about tiled fills, and mirrored tiles for renderers that cannot mirror them.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/memory/handle.h"

class IUDI;
struct TOV_CALLBACK_DATA;
struct TOV_FILL;

/// The record of the port that a vector pattern is played into, which notes what the pattern holds.
struct VECTOR_PATTERN_INFO {
    uint8_t usesTransparency = 0;  ///< A bitmap lens, an image with a mask, or a mesh with an opacity plate.
    uint8_t hasImages = 0;
    uint8_t hasPatternFills = 0;
};

/// Whether the vector pattern of `fill` needs transparency, as its own draw function, or else the vector callback of
/// `callbacks`, draws it. 0 for other fills.
VEKGFX_API uint8_t GFXIsVectorPatternTransparent(const TOV_FILL* fill, const TOV_CALLBACK_DATA* callbacks);

/// Whether the vector pattern of `fill` holds neither images nor tiled fills. False for other fills.
VEKGFX_API bool GFXIsVectorPatternAICompatible(const TOV_FILL* fill, const TOV_CALLBACK_DATA* callbacks);

/// Whether a tiled fill mirrors alternate tiles: with `exclusive`, only in one direction. 0 for other fills.
VEKGFX_API int GFXIsMirroredPattern(const TOV_FILL* fill, bool exclusive);

/// Makes `result` a fill without mirror flags whose tile holds the tile of `source` with its mirror images, twice as
/// wide or high. A fill without mirror flags is copied. The row or column offset is lost, and two-colour tiles are
/// resampled to at most 256 pixels a side. A mirrored texture becomes a colour bitmap. `classicRecording` chooses the
/// form of a recorded vector tile. 1 on success; 0 for other fills and on failure.
VEKGFX_API int GFXSimulateMirroredPattern(TOV_FILL* result, const TOV_FILL* source, int classicRecording);

/// The draw function of a simulated fill: draws the tile that `tile` names into `port`. 1 when it was drawn.
VEKGFX_API int DrawMirroredTile(IUDI* port, HMEM tile);
