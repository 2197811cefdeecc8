// The pieces from which tiled fills are drawn: device sizes, tile ports, chunks of a bitmap fill and pieces of large
// tiles. The entries that callers use are in vekgfx/fill/pattern_tiles.h.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vekgfx/core/fill.h"
#include "vekgfx/fill/pattern_tiles.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/callback_data.h"
#include "vekplatform/curve/path_view.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/math/vector.h"
#include "vekplatform/memory/handle.h"
#include "vekplatform/raster/types.h"

class IUDI;
struct DISPATTRIB;
struct UDIIMG;

namespace ColorSystem {
class ColorContext;
}

namespace VekGfx::tiles {

/// A tile of this many device pixels or more is drawn piece by piece.
inline constexpr double kLargeTilePixels = 4'000'000;
/// No tile port is made for this many pixels or more.
inline constexpr double kTilePortPixels = 12'000'000;

/// One tile as a rectangle of document units from (0, 0), its far edges included. Any size a file gives is safe.
inline tagRECT TileRect(const TOV_TILING& tiling) {
    return {0, vek::Saturate<int32_t>(int64_t{tiling.height} - 1), vek::Saturate<int32_t>(int64_t{tiling.width} - 1),
            0};
}

/// The exact device extent of the rectangle's sides, in pixels of the port's back end; never negative.
TamMath::Vector2d GetRectDeviceExtent(IUDI* port, const tagRECT& rect);
/// The same for two lengths. Without a back end that answers, the signs of the lengths stay.
TamMath::Vector2d GetDeviceExtent(IUDI* port, TamMath::Vector2d lengths);

/// A colour bitmap or texture whose host draws nothing, neither by the picture's draw function nor by the vector
/// callback of `port`, shows the image that its temporary file keeps: a copy of `fill` that draws it. Nothing for any
/// other fill.
std::optional<TOV_FILL> EngineDrawnPicture(const TOV_FILL& fill, IUDI& port);

/// How one tile image is asked for.
struct TileRequest {
    const tagRECT* mapping = nullptr;  ///< In place of the picture's own mapping rectangle.
    const tagRECT* size = nullptr;     ///< Device pixels, edges included, in place of the tile's measured size.
    bool texture = false;
    bool transparency = false;  ///< The tile gets an alpha where the picture leaves it empty.
    bool snap = false;          ///< The picture is drawn in snap mode.
    const ColorSystem::ColorContext* context = nullptr;
    const MATRIX* matrix = nullptr;  ///< Pushed on the tile port around the picture.
};

/// The pixel size of a tile port for `request`; nothing when it would be empty or too large.
std::optional<tagSIZE> TilePortSize(const TOV_VECTORFILL& picture, IUDI& target, const TileRequest& request);

/// The picture of one tile, with an alpha when it was drawn with transparency, or null; the caller destroys it.
_RIMAGE* RenderPatternTileImage(const TOV_VECTORFILL& picture, IUDI& target, const TileRequest& request);

/// The picture of one tile drawn on a separation port, as an image with a plate for each ink, or null. Only the
/// texture mark, the transparency and the context of `request` count.
udi::ImagePtr RenderSeparationTile(const TOV_VECTORFILL& picture, IUDI& target, const TileRequest& request);

/// The same as RenderBitmapFillChunks for a tile with a plate for each ink, whose plates stay apart in the images.
UDI_RC RenderDeviceNBitmapFillChunks(const DISPATTRIB& bundle, IUDI& port, UDIIMG& tile, vek::PathView path,
                                     const tagRECT& box, const MATRIX& matrix, bool defaultPlacement);

/// Where a bitmap fill lies on the device.
struct ChunkGeometry {
    tagRECT boxDevice{};  ///< The whole box in pixels, from (0, 0).
    tagRECT visible{};    ///< The visible part of the box, in document units, on whole pixels.
    tagRECT device{};     ///< The visible part in pixels, edges included; top is the larger.
    MATRIX deviceMatrix;  ///< The fill matrix with its translation in pixels.
    bool empty = false;   ///< Nothing of the box is visible, or a side has one pixel.
};

ChunkGeometry ComputeFillChunkGeometry(const TOV_TILING& tiling, IUDI& port, const tagRECT& box, const MATRIX& matrix,
                                       bool defaultPlacement);

/// The part `chunk` (device pixels, edges included) of the bitmap fill, with pixel (0, 0) at `origin`, as a new image
/// handle; null on failure.
UDIIMG* RenderBitmapFillChunkImage(const _RIMAGE& tile, const tagRECT& chunk, const RIPBitmapFill& fill,
                                   tagPOINT origin, IUDI& port);

/// The pattern's fill and outline for the chunks of a two-colour bitmap: the background as the fill, the foreground
/// as the outline.
struct TwoColorAttributes {
    explicit TwoColorAttributes(const TOV_MONOBMPFILL& bitmap);

    TOV_FILL fill;
    TOV_OUTLINE outline;
};

/// One piece of a large tile: a closed polygon of lines, in document units.
struct TILE_PIECE {
    std::vector<tagPOINT> points;  ///< The last repeats the first.
    std::vector<NODETYPE> types;
    int32_t row = 0;
    int32_t column = 0;

    vek::PathView path() const { return {points, types}; }
};

/// The tile grid laid over a box.
struct TileGrid {
    MATRIX toDocument;
    MATRIX toTile;
    int32_t rowShift = 0;
    int32_t columnShift = 0;
    std::vector<TILE_PIECE> pieces;  ///< Row by row from the bottom, left to right within a row.
};

/// The pieces of the tiles that meet the visible part of `box`, each at most about 1000 pixels a side. `matrix` has
/// already been moved by the origin offset. Nothing for a matrix without an inverse, a tile of zero width or height,
/// or a grid of more tiles than any device shows; no pieces for a tile of negative size.
std::optional<TileGrid> BuildTilePieces(const TOV_TILING& tiling, IUDI& port, const tagRECT& box, const MATRIX& matrix);

/// Where one piece lies.
struct SubTileGeometry {
    tagRECT mapping{};  ///< The part of the picture's mapping rectangle under the piece.
    tagRECT device{};   ///< {0, height - 1, width - 1, 0}.
    tagRECT visible{};  ///< The piece's box in document units.
    tagRECT tile{};     ///< The piece in tile space.
    tagRECT part{};     ///< The piece inside its tile, from the tile's left-bottom corner.
    MATRIX matrix;      ///< Maps the piece from tile space to the document.
};

/// Nothing when `clipped` and the piece lies outside the port's clip box.
std::optional<SubTileGeometry> ComputeSubTileGeometry(const TOV_TILING& tiling, const tagRECT& mapping, IUDI& port,
                                                      const tagRECT& box, const TILE_PIECE& piece, const TileGrid& grid,
                                                      bool clipped);

/// The visible part of `box`: the port's clip box cut by it, or the box itself when the port keeps none.
std::optional<tagRECT> VisiblePart(IUDI& port, const tagRECT& box);

/// Sends an image as UDIDrawImage would build it, once the top port has let it pass.
UDI_RC SendImage(IUDI& port, DISPATTRIB& bundle, UDIIMG& image, uint32_t kind, tagRECT rect, const MATRIX& matrix,
                 tagRECT* boxes);

UDI_RC RenderLargePatternTiles(const DISPATTRIB& bundle, IUDI& port, vek::PathView path, const tagRECT& box,
                               const MATRIX& matrix, bool texture, const ColorSystem::ColorContext* context);

/// A one-bit image of the part `source` of the bitmap (all of it when null), `size` device pixels large (the tile's
/// size when null). Null when it would have 12,000,000 pixels or more.
_RIMAGE* CopyMonoBitmapPartToImage(const TOV_MONOBMPFILL& bitmap, IUDI* port, const tagRECT* source,
                                   const tagRECT* size);

/// The tile, with its mirror image beside it for `mirrorX` and above it for `mirrorY`, or null.
_RIMAGE* BuildMirroredTileImage(const _RIMAGE* tile, bool mirrorX, bool mirrorY);

/// The tile as a packed one-bit bitmap in a new block, at most 256 pixels a side and a multiple of 32; null on failure.
HMEM PackTileAsDIB(const _RIMAGE* tile);

/// Records the display list of temporary file `source` into a new temporary file with its mirror images beside it
/// (`mirrorX`, about the right edge of `mapping`) and above it (`mirrorY`, about the top edge), in the classic
/// 32-bit form when `classicRecording` is not 0, else in the tagged form. The id of the new file, or 0.
TMPFILEID RecordMirroredVectorTile(TMPFILEID source, const tagRECT& mapping, bool mirrorX, bool mirrorY,
                                   int classicRecording);

}  // namespace VekGfx::tiles
