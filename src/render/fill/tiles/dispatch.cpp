// Pictures laid as tiles: one rendered tile repeated, or a tile too large for that rendered piece by piece.
#include "port/app_port.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/port/effect_id.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/math/rect.h"

// Renders the picture once as a tile and has it repeated, by one of three routes: large tiles go
// piece by piece, a port with spot inks gets a tile of separate plates, and the rest get an
// ordinary raster. A tile that cannot be rendered draws nothing and still returns success.
UDI_RC RenderPatternFillViaRasterPort(IUDI* target, IUDI* top, uint32_t count, const tagPOINT* points,
                                      const NODETYPE* types, const DISPATTRIB* bundle, const tagRECT* box,
                                      const MATRIX* matrix, uint32_t defaultPlacement) {
    using namespace VekGfx::tiles;
    const vek::PathView path(points, types, count);
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    const TOV_VECTORFILL* picture = fill ? fill->GetPicture() : nullptr;
    if (!picture || !target || !target->GetBottomPort() || path.empty() || !box || !matrix)
        return UDIRC_BADPARAM;
    return VekGfx::Guarded([&]() -> UDI_RC {
        // The replacement lives to the end of this block because the bundle, the fill and the
        // picture all point into it. The three must change together, or the tile would come from
        // one picture and its placement from another.
        const std::optional<TOV_FILL> drawn = EngineDrawnPicture(*fill, *target);
        DISPATTRIB drawnBundle = *bundle;
        if (drawn) {
            drawnBundle.SetPrimaryFill(&*drawn);
            bundle = &drawnBundle;
            fill = &*drawn;
            picture = drawn->GetPicture();
        }
        // The request keeps the address of this copy, so it has to stay alive while the tile is
        // rendered. It keeps its default value when `top` is no application port or has no context
        // of its own.
        ColorSystem::ColorContext context;
        const udi::CAppPort* application = udi::CAppPort::From(top);
        if (const ColorSystem::ColorContext* own = application ? application->GetPortColorContext() : nullptr)
            context = *own;

        IUDI& backEnd = *target->GetBottomPort();
        TileRequest request{.texture = fill->GetType() == TovFillType::Texture, .context = &context};
        if (fill->GetType() == TovFillType::Vector) {
            request.transparency = !VekGfx::AskFlag(backEnd, kReqOpaquePatternTiles);
            request.snap =
                VekGfx::AskFlag(backEnd, kReqConvertsImageColors) && VekGfx::AskFlag(backEnd, kReqIsAntiAliased);
        }
        const TOV_TILING& tiling = picture->tiling;
        const tagRECT upward = TamMath::Upward(*box);
        // The size test comes before the spot-ink test, so a large tile takes the piecewise route
        // on every port. The product is taken in double because 50,000 by 50,000 pixels would
        // overflow 32 bits.
        const tagSIZE size = GetTileDeviceSize(target, TileRect(tiling));
        if (double(size.cx) * size.cy >= kLargeTilePixels)
            return RenderLargePatternTiles(*bundle, *target, path, upward, *matrix, request.texture, &context);

        if (target->CanDoEffect(kEffectSpotInks, nullptr) != 0) {
            // The tile keeps a plate for each ink, so that spot colours stay apart on the device.
            const udi::ImagePtr tile = RenderSeparationTile(*picture, *target, request);
            if (!tile)
                return UDIRC_OK;
            return RenderDeviceNBitmapFillChunks(*bundle, *target, *tile, path, upward, *matrix, defaultPlacement != 0);
        }
        const vek::RasterPtr tile(RenderPatternTileImage(*picture, *target, request));
        if (!tile)
            return UDIRC_OK;
        return RenderBitmapFillChunks(bundle, target, tile.get(), count, points, types, &upward, matrix,
                                      defaultPlacement);
    });
}
