// Two-colour bitmap fills whose tile is too large to render whole: the part of the bitmap under each visible piece
// is scaled to the piece's pixels and sent as a two-colour image.
#include <cmath>

#include "image/engine_use.h"
#include "port/brackets.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/fill/mono_tile.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx::tiles {
namespace {

// Given to the scaled image as both its horizontal and vertical resolution; its size in pixels is
// set separately.
constexpr uint32_t kBitmapResolution = 1000;

// The caller owns the copy, which may be null, so both callers test it before use.
vek::RasterPtr BitmapAsImage(const TOV_MONOBMPFILL& bitmap) {
    return vek::RasterPtr(CBMP_CopyMonoTilingBitmapToRImage(bitmap.bitmap, kRasterMono, kRasterTiled));
}

// The pixels of the bitmap under `part`, a rectangle of the tile measured from its left-bottom corner.
tagRECT SourceOf(const tagRECT& part, const tagRECT& pixels, const TOV_TILING& tiling) {
    // Rectangles include their last pixel, hence the +1 on both sides. For pixels 0 to 99 and a
    // tile width of 999, sx is 100 / 1000 = 0.1, so a part from 500 to 999 gives 50 to 99. Each
    // edge is measured from the matching edge of the bitmap, so a part as large as the tile gives
    // exactly the whole bitmap.
    const double sx = double(int64_t{pixels.right} - pixels.left + 1) / (double(tiling.width) + 1);
    const double sy = double(int64_t{pixels.top} - pixels.bottom + 1) / (double(tiling.height) + 1);
    return {pixels.left + vek::Saturate(part.left * sx),
            pixels.top - vek::Saturate((double(tiling.height) - part.top) * sy),
            pixels.right - vek::Saturate((double(tiling.width) - part.right) * sx),
            pixels.bottom + vek::Saturate(part.bottom * sy)};
}

}  // namespace

// A null `source` means the whole bitmap, and a null `size` means the size of one tile on the
// port's device. The caller owns the result; null means that the size was refused or a step
// failed.
_RIMAGE* CopyMonoBitmapPartToImage(const TOV_MONOBMPFILL& bitmap, IUDI* port, const tagRECT* source,
                                   const tagRECT* size) {
    const R_MEM_ENUM memory = port && AskFlag(*port, kReqConvertsImageColors) ? kRasterSingleTile : kRasterTiled;
    const vek::RasterPtr copy = BitmapAsImage(bitmap);
    if (!copy)
        return nullptr;
    const tagRECT from = source ? *source : vek::RasterRect(copy.get());
    tagSIZE target{};
    if (size) {
        // Both edges count, so 100 to 299 is 200 pixels. Widening to 64 bits first keeps the
        // subtraction and the +1 from overflowing.
        target = {vek::Saturate<int32_t>(int64_t{size->right} - size->left + 1),
                  vek::Saturate<int32_t>(int64_t{size->top} - size->bottom + 1)};
    } else {
        const TOV_TILING& tiling = bitmap.tiling;
        target = GetTileDeviceSize(port, TileRect(tiling));
    }
    // Checked before any pixels are allocated. The product is taken in double because two 32-bit
    // sides can overflow an int: 70000 by 70000 is 4.9 billion.
    if (target.cx <= 0 || target.cy <= 0 || double(target.cx) * target.cy >= kTilePortPixels)
        return nullptr;
    vek::RasterPtr image(
        RIPCreateImageEx(kRasterMono, target.cx, target.cy, kBitmapResolution, kBitmapResolution, memory));
    const vek::RenderStatePtr state(RIPCreateRS());
    // The blit stretches `from` over the entire new image, which does the scaling. On failure the
    // smart pointers free whatever was made.
    if (!image || !state ||
        !RIPStretchBlitInContext(state.get(), image.get(), vek::RasterRect(image.get()), copy.get(), from))
        return nullptr;
    return image.release();
}

}  // namespace VekGfx::tiles

// Cuts the pattern into pieces, clips the port to the path, then scales and sends one image per
// piece. Missing input or a failed step ends the fill without a report to the caller.
void RenderBitmapPatternFill(const DISPATTRIB* bundle, IUDI* port, uint32_t count, const tagPOINT* points,
                             const NODETYPE* types, const tagRECT* box, const MATRIX* matrix) {
    using namespace VekGfx::tiles;
    const vek::PathView path(points, types, count);
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    if (!fill || !fill->IsMonoBitmap() || !port || path.empty() || !box || !matrix)
        return;
    VekGfx::Guarded([&] {
        const TOV_MONOBMPFILL& bitmap = fill->GetMonoBitmap();
        const TOV_TILING& tiling = bitmap.tiling;
        // Must outlive `pieceBundle`, which is built from pointers to its fill and outline.
        TwoColorAttributes colors(bitmap);
        DISPATTRIB pieceBundle(&colors.fill, &colors.outline);
        pieceBundle.container = bundle->container;
        pieceBundle.url = bundle->url;

        MATRIX moved = *matrix;
        // Offsets are percentages of the tile, cut toward zero: a width of 250 with an offset of
        // 33 moves by 82, and with -33 by -82.
        if (tiling.xOffset != 0 || tiling.yOffset != 0)
            UTLTranslateMatrix(moved, std::trunc(double(tiling.width) * tiling.xOffset / 100),
                               std::trunc(double(tiling.height) * tiling.yOffset / 100));
        const tagRECT upward = TamMath::Upward(*box);
        // Worked out before the clip is set, so a pattern without a grid leaves the port's clip
        // alone.
        const std::optional<TileGrid> grid = BuildTilePieces(tiling, *port, upward, moved);
        if (!grid)
            return UDIRC_OK;
        // Pieces are cut to the box and not to the shape, so without this clip they would spill
        // over its outline. It has to stay in force until the last image is sent.
        const VekGfx::ScopedClip clip(*port, path);
        if (!clip.pushed())
            return UDIRC_OK;
        // Needed just for its pixel bounds; each piece scales a copy of its own.
        const vek::RasterPtr whole = BitmapAsImage(bitmap);
        if (!whole)
            return UDIRC_OK;
        const tagRECT pixels = vek::RasterRect(whole.get());

        for (const TILE_PIECE& piece : grid->pieces) {
            const std::optional<SubTileGeometry> geometry =
                ComputeSubTileGeometry(tiling, {}, *port, upward, piece, *grid, false);
            const tagRECT source = SourceOf(geometry->part, pixels, tiling);
            vek::RasterPtr image(CopyMonoBitmapPartToImage(bitmap, port, &source, &geometry->device));
            const udi::ImagePtr handle(image ? UDIIMGCreateFromPEXIMG(image.get(), nullptr) : nullptr);
            // One failed image ends the whole loop, and pieces already sent stay drawn. The raster
            // still belongs to `image` here, so it is freed.
            if (!handle)
                return UDIRC_OK;
            // The handle has taken over the raster, so letting `image` delete it too would free it
            // twice.
            static_cast<void>(image.release());
            const tagRECT& tile = geometry->tile;
            MATRIX placement = geometry->matrix;
            // The image rectangle below starts at zero, so the tile's left-bottom corner goes into
            // the matrix. A tile from (300, 200) to (500, 260) is sent as 200 wide and 60 high,
            // moved by (300, 200).
            UTLTranslateMatrix(placement, tile.left, tile.bottom);
            tagRECT visible = geometry->visible;
            // A refused image skips just this piece, and the loop goes on.
            if (VekGfx::MayDrawImage(*port, handle.get()))
                SendImage(*port, pieceBundle, *handle, kImageKindOneBit,
                          {0, tile.top - tile.bottom, tile.right - tile.left, 0}, placement, &visible);
        }
        return UDIRC_OK;
    });
}
