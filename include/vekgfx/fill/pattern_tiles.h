// Tiled fills for ports that cannot lay tiles: the pattern goes to the port as images inside the shape's path.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/result.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/raster/bitmap_fill.h"

class IUDI;
struct DISPATTRIB;
struct MATRIX;
struct TOV_FILL;
struct TOV_OUTLINE;
struct UDI_DRAWCHARS;

/// The device size of a rectangle on the back end of `port`, in whole pixels, each at least 1. Unless
/// `forceRequest`, the back end's mapping is used when it agrees with the sizes that the back end reports. Without a
/// back end that answers, the device has 120 pixels an inch.
VEKGFX_API tagSIZE GetTileDeviceSize(IUDI* port, const tagRECT& rect, bool forceRequest = false);

/// Sends the bundle's primary fill, a colour bitmap, vector pattern or texture under `matrix`, to `target`: rendered
/// as one tile and repeated, or, for a tile of 4,000,000 pixels or more, piece by piece. `top` is the chain's top
/// port. `defaultPlacement` says that the caller had no fill matrix of its own.
/// `UDIRC_BADPARAM` for another fill; `UDIRC_OK` with nothing drawn when the host does not draw the tile.
VEKGFX_API UDI_RC RenderPatternFillViaRasterPort(IUDI* target, IUDI* top, uint32_t count, const tagPOINT* points,
                                                 const NODETYPE* types, const DISPATTRIB* bundle, const tagRECT* box,
                                                 const MATRIX* matrix, uint32_t defaultPlacement);

/// Covers the path with `tile`, which stays the caller's, as the bundle's primary fill lays it (types 7 to 11),
/// sending bands of at most about 6,000,000 pixels as images inside the path.
/// `UDIRC_BADPARAM` for another fill; `UDIRC_NOMEMORY` when the fill or a band cannot be made.
VEKGFX_API UDI_RC RenderBitmapFillChunks(const DISPATTRIB* bundle, IUDI* port, const _RIMAGE* tile, uint32_t count,
                                         const tagPOINT* points, const NODETYPE* types, const tagRECT* box,
                                         const MATRIX* matrix, uint32_t defaultPlacement);

/// Sends a two-colour bitmap fill whose tile is too large to render whole, piece by piece. Failures are quiet.
VEKGFX_API void RenderBitmapPatternFill(const DISPATTRIB* bundle, IUDI* port, uint32_t count, const tagPOINT* points,
                                        const NODETYPE* types, const tagRECT* box, const MATRIX* matrix);

/// A tiled fill made ready to be drawn chunk by chunk with `RIPDrawBitmapFillChunk`.
struct VEKGFX_API BITMAP_FILL_STATE {
    BITMAP_FILL_STATE() = default;
    BITMAP_FILL_STATE(const BITMAP_FILL_STATE&) = delete;
    BITMAP_FILL_STATE& operator=(const BITMAP_FILL_STATE&) = delete;
    /// Releases what the state holds.
    ~BITMAP_FILL_STATE();

    /// Releases what the state holds and zeroes it.
    void Reset();
    /// Whether there is anything to draw.
    bool IsReady() const { return fill && tile; }

    tagRECT deviceRect{};   ///< The visible part of the shape, in pixels, edges included.
    tagRECT visibleRect{};  ///< The same in document units.
    vek::BitmapFillPtr fill;
    _RIMAGE* tile = nullptr;  ///< Owned.
    uint32_t imageKind = 0;   ///< Of the images to send: two-colour (2) for a two-colour bitmap, else ordinary.
    /// For a two-colour bitmap, what the images take their colours from: the background as the fill and the
    /// foreground as the outline. Owned.
    TOV_FILL* chunkFill = nullptr;
    TOV_OUTLINE* chunkOutline = nullptr;
};

/// Prepares `state` for the bundle's primary fill over `box` under `matrix`, which may be null. `top` is the chain's
/// top port. The state is then ready, or zero but for its rectangles and image kind when nothing of the box is
/// visible, or zero altogether.
VEKGFX_API void PrepareBitmapFillState(const DISPATTRIB* bundle, IUDI* port, IUDI* top, const MATRIX* matrix,
                                       const tagRECT* box, BITMAP_FILL_STATE* state);

/// Sends the part of the prepared fill that lies under the glyphs of `run`, clipped to them, as one image. The glyphs
/// are those of `style` at `height` units, each turned by the style's angle, placed at their positions and then under
/// `matrix`, which may be null. The argument before the run is not read.
/// Always 0: failures are quiet.
VEKGFX_API UDI_RC RenderGlyphOutlineFill(const DISPATTRIB* bundle, IUDI* port, const TXT_FontInfo* style,
                                         const MATRIX* matrix, uint32_t height, const BITMAP_FILL_STATE* state,
                                         const void* unused, const UDI_DRAWCHARS* run);
