// A tiled fill made ready for a caller that draws its chunks itself.
#include <cmath>

#include "port/app_port.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/raster/render_state.h"

BITMAP_FILL_STATE::~BITMAP_FILL_STATE() {
    Reset();
}

// The fill was prepared from the tile, so it goes first. The raw pointers are owned by this object
// and are cleared after deletion, so that a second Reset or the destructor does not free them
// again.
void BITMAP_FILL_STATE::Reset() {
    fill.reset();
    RIPDestroyImage(tile);
    delete chunkFill;
    delete chunkOutline;
    deviceRect = {};
    visibleRect = {};
    tile = nullptr;
    imageKind = 0;
    chunkFill = nullptr;
    chunkOutline = nullptr;
}

namespace VekGfx::tiles {
namespace {

// Works on a state that has just been reset, and hands over the fill and the tile only at the very
// end. An early return therefore leaves `fill` and `tile` unset, though the rectangles may already
// be filled in.
void Prepare(const TOV_FILL& given, IUDI& port, IUDI* top, const MATRIX& matrix, const tagRECT& box,
             BITMAP_FILL_STATE& state) {
    const std::optional<TOV_FILL> drawn = EngineDrawnPicture(given, port);
    const TOV_FILL& fill = drawn ? *drawn : given;
    const TOV_TILING* tiling = fill.GetTOVTiling();
    IUDI* backEnd = port.GetBottomPort();
    if (!tiling || !backEnd)
        return;
    vek::RasterPtr tile;
    uint32_t smooth = 0;
    // A two-colour bitmap is copied as it is and sent as a one-bit image, with its colours stored
    // separately below. Other fills are rendered through a tile request, and only vector pictures
    // ask about transparency, snapping and smoothing.
    if (fill.IsMonoBitmap()) {
        tile.reset(CopyMonoBitmapPartToImage(fill.GetMonoBitmap(), &port, nullptr, nullptr));
        state.imageKind = kImageKindOneBit;
    } else {
        ColorSystem::ColorContext context;
        const udi::CAppPort* application = udi::CAppPort::From(top);
        if (const ColorSystem::ColorContext* own = application ? application->GetPortColorContext() : nullptr)
            context = *own;
        TileRequest request{.texture = fill.GetType() == TovFillType::Texture, .context = &context};
        if (fill.GetType() == TovFillType::Vector) {
            request.transparency = !AskFlag(*backEnd, kReqOpaquePatternTiles);
            request.snap = AskFlag(*backEnd, kReqConvertsImageColors) && AskFlag(*backEnd, kReqIsAntiAliased);
            if (AskFlag(port, kReqIsAntiAliased))
                smooth = kBitmapFillSmooth;
        }
        tile.reset(RenderPatternTileImage(*fill.GetPicture(), port, request));
        state.imageKind = kImageKindOrdinary;
    }
    if (!tile) {
        state.imageKind = 0;
        return;
    }

    // Default placement is off here, so the grid follows the given matrix and is not hung from the
    // top of the visible part.
    const ChunkGeometry geometry = ComputeFillChunkGeometry(*tiling, port, box, matrix, false);
    state.deviceRect = geometry.device;
    state.visibleRect = geometry.visible;
    if (geometry.empty)
        return;

    // Mirrored tiles are not laid on this path.
    uint32_t flags = smooth | (tiling->OffsetsColumns() ? kBitmapFillShiftColumns : kBitmapFillShiftRows);
    MATRIX device = geometry.deviceMatrix;
    if (tiling->xOffset != 0 || tiling->yOffset != 0) {
        // The extent is a size; a negative offset moves the grid back, as it does where the port lays the tiles.
        const TamMath::Vector2d lengths{double(tiling->width) * tiling->xOffset / 100,
                                        double(tiling->height) * tiling->yOffset / 100};
        // With a width of 1000 and an xOffset of -25 the length is -250 units; at a tenth of a
        // pixel per unit that is 25 pixels, and copysign makes the shift -25.
        const TamMath::Vector2d offset = GetDeviceExtent(&port, lengths);
        device.dx += std::copysign(std::abs(offset.x), lengths.x);
        device.dy += std::copysign(std::abs(offset.y), lengths.y);
    }
    const vek::RenderStatePtr renderState(RIPCreateRS(AskColorContext(port)));
    vek::BitmapFillPtr bitmapFill(
        RIPBitmapFillInit(renderState.get(), tile.get(), state.deviceRect, device, flags, tiling->rowOffset));
    // The rectangles and the image kind are already set, so the whole state is reset and not just
    // left without a fill.
    if (!bitmapFill) {
        state.Reset();
        return;
    }
    // `colors` ends with this block while the state lives on, so the state gets heap copies, which
    // Reset deletes.
    if (fill.IsMonoBitmap()) {
        const TwoColorAttributes colors(fill.GetMonoBitmap());
        state.chunkFill = new TOV_FILL(colors.fill);
        state.chunkOutline = new TOV_OUTLINE(colors.outline);
    }
    // The local pointers own both objects until these two lines, so an exception from the
    // allocations above leaks neither.
    state.fill = std::move(bitmapFill);
    state.tile = tile.release();
}

}  // namespace
}  // namespace VekGfx::tiles

// The state is emptied before anything is checked, so a caller that reuses one never finds the
// previous fill in it. There is no return value; success shows in the state itself.
void PrepareBitmapFillState(const DISPATTRIB* bundle, IUDI* port, IUDI* top, const MATRIX* matrix, const tagRECT* box,
                            BITMAP_FILL_STATE* state) {
    if (!state)
        return;
    state->Reset();
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    if (!fill || !port || !box)
        return;
    // A missing matrix is allowed and replaced by a default one, unlike a missing fill, port or
    // box, which leaves the state empty.
    const MATRIX placement = matrix ? *matrix : MATRIX();
    const UDI_RC result = VekGfx::Guarded([&] {
        VekGfx::tiles::Prepare(*fill, *port, top, placement, TamMath::Upward(*box), *state);
        return UDIRC_OK;
    });
    // A failure part of the way through may have left some members set, so the state is emptied
    // again.
    if (result != UDIRC_OK)
        state->Reset();
}
