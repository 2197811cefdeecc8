// Pictures whose single tile is too large to render whole: each visible piece of a tile is rendered on its own, at
// its own size, and sent as an image inside the shape's path.
#include <cmath>

#include "core/preferences.h"
#include "image/engine_use.h"
#include "port/brackets.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/clip.h"

namespace VekGfx::tiles {
namespace {

int32_t Truncated(double value) {
    return vek::Saturate<int32_t>(std::trunc(value));
}

// The rectangle as the device's pixels bound it, back in logical units.
tagRECT SnappedToPixels(IUDI& port, const tagRECT& rect) {
    tagPOINT corners[] = {{rect.left, rect.bottom}, {rect.right, rect.top}};
    port.LogToDev(2, corners, corners);
    port.DevToLog(2, corners, corners);
    return {corners[0].x, corners[1].y, corners[1].x, corners[0].y};
}

// Half the logical size of a few device pixels.
tagSIZE HalfPixels(IUDI& port, int32_t pixels) {
    tagPOINT corners[] = {{0, 0}, {pixels, pixels}};
    port.DevToLog(2, corners, corners);
    return {static_cast<int32_t>(std::abs(int64_t{corners[1].x} - corners[0].x) / 2),
            static_cast<int32_t>(std::abs(int64_t{corners[1].y} - corners[0].y) / 2)};
}

void Grow(tagRECT& rect, tagSIZE by) {
    rect = {rect.left - by.cx, rect.top + by.cy, rect.right + by.cx, rect.bottom - by.cy};
}

void Shift(tagRECT& rect, tagSIZE by) {
    rect = {rect.left - by.cx, rect.top - by.cy, rect.right - by.cx, rect.bottom - by.cy};
}

bool IsOdd(int32_t index) {
    return index % 2 != 0;
}

// Mirrors the picture of alternate tiles about the centre of its mapping rectangle.
std::optional<MATRIX> MirrorFor(const TOV_TILING& tiling, const tagRECT& mapping, const TILE_PIECE& piece) {
    const bool mirrorX = tiling.MirrorsX() && IsOdd(piece.column);
    const bool mirrorY = tiling.MirrorsY() && IsOdd(piece.row);
    if (!mirrorX && !mirrorY)
        return std::nullopt;
    MATRIX mirror = TamMath::ConstructScaleMatrix(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
    mirror.TransformAroundPoint(
        {(double(mapping.left) + mapping.right) / 2, (double(mapping.bottom) + mapping.top) / 2});
    return mirror;
}

class LargeTiles {
public:
    LargeTiles(const DISPATTRIB& shape, IUDI& port, const TOV_VECTORFILL& picture, const TileRequest& request)
        : m_port(port),
          m_picture(picture),
          m_request(request),
          m_inflate(GetPreferences().inflatePatternSubtile.GetValue()) {
        m_bundle.container = shape.container;
        m_bundle.url = shape.url;
    }

    UDI_RC Draw(const TILE_PIECE& piece, const tagRECT& box, const TileGrid& grid);

private:
    IUDI& m_port;
    const TOV_VECTORFILL& m_picture;
    TileRequest m_request;
    bool m_inflate;
    DISPATTRIB m_bundle;
};

UDI_RC LargeTiles::Draw(const TILE_PIECE& piece, const tagRECT& box, const TileGrid& grid) {
    std::optional<SubTileGeometry> geometry =
        ComputeSubTileGeometry(m_picture.tiling, m_picture.mappingRect, m_port, box, piece, grid, true);
    if (!geometry)
        return UDIRC_OK;
    // Neighbouring pieces overlap a little, so that no seam shows between them.
    geometry->tile = SnappedToPixels(m_port, geometry->tile);
    geometry->visible = SnappedToPixels(m_port, geometry->visible);
    if (m_inflate) {
        const tagSIZE half = HalfPixels(m_port, 3);
        Grow(geometry->tile, half);
        Grow(geometry->visible, half);
    } else {
        const tagSIZE half = HalfPixels(m_port, 1);
        Shift(geometry->tile, half);
        Shift(geometry->visible, half);
    }

    const std::optional<MATRIX> mirror = MirrorFor(m_picture.tiling, m_picture.mappingRect, piece);
    TileRequest request = m_request;
    request.mapping = &geometry->mapping;
    request.size = &geometry->device;
    request.matrix = mirror ? &*mirror : nullptr;
    vek::RasterPtr image(RenderPatternTileImage(m_picture, m_port, request));
    if (!image)
        return UDIRC_NOMEMORY;
    vek::RasterPtr alpha(RIPSetAlpha(image.get(), nullptr));
    udi::ImagePtr handle(UDIIMGCreateFromPEXIMG(image.get(), alpha.get()));
    if (!handle)
        return UDIRC_NOMEMORY;
    image.release();
    alpha.release();

    // The image lies at the origin, and the matrix carries it to the piece.
    const tagRECT& tile = geometry->tile;
    const tagRECT placed{0, tile.top - tile.bottom, tile.right - tile.left, 0};
    MATRIX matrix = geometry->matrix;
    UTLTranslateMatrix(matrix, tile.left, tile.bottom);
    if (!MayDrawImage(m_port, handle.get()))
        return UDIRC_NOMEMORY;
    return SendImage(m_port, m_bundle, *handle, kImageKindOrdinary, placed, matrix, &geometry->visible) == UDIRC_OK
               ? UDIRC_OK
               : UDIRC_NOMEMORY;
}

}  // namespace

std::optional<SubTileGeometry> ComputeSubTileGeometry(const TOV_TILING& tiling, const tagRECT& mapping, IUDI& port,
                                                      const tagRECT& box, const TILE_PIECE& piece, const TileGrid& grid,
                                                      bool clipped) {
    tagRECT bounds = VekCrv::GetLooseBBox(piece.points);
    if (const std::optional<tagRECT> clip = AskClipBox(port)) {
        tagRECT cut = bounds;
        const bool meets = TamMath::IntersectRect(cut, TamMath::Upward(*clip));
        if (!meets && clipped)
            return std::nullopt;
        if (meets)
            bounds = cut;
    }

    SubTileGeometry geometry;
    const tagRECT inTile = TamMath::GetTransformedBBox(bounds, grid.toTile);
    const int64_t left = box.left + int64_t{piece.column} * tiling.width + int64_t{piece.row} * grid.rowShift;
    const int64_t bottom = box.bottom + int64_t{piece.row} * tiling.height + int64_t{piece.column} * grid.columnShift;
    const tagRECT whole{vek::Saturate<int32_t>(left), vek::Saturate<int32_t>(bottom + tiling.height),
                        vek::Saturate<int32_t>(left + tiling.width), vek::Saturate<int32_t>(bottom)};
    geometry.tile = inTile;
    if (!TamMath::IntersectRect(geometry.tile, whole))
        geometry.tile = inTile;
    const tagRECT& part = geometry.tile;

    const tagSIZE pixels = GetTileDeviceSize(&port, part, true);
    geometry.device = {0, pixels.cy - 1, pixels.cx - 1, 0};

    const double sx = (double(int64_t{mapping.right} - mapping.left) + 1) / (double(tiling.width) + 1);
    const double sy = (double(int64_t{mapping.top} - mapping.bottom) + 1) / (double(tiling.height) + 1);
    geometry.mapping = {mapping.left + Truncated((double(part.left) - whole.left) * sx),
                        mapping.top - Truncated((double(whole.top) - part.top) * sy),
                        mapping.right - Truncated((double(whole.right) - part.right) * sx),
                        mapping.bottom + Truncated((double(part.bottom) - whole.bottom) * sy)};
    geometry.part = {Truncated(double(part.left) - whole.left), tiling.height - Truncated(double(whole.top) - part.top),
                     tiling.width - Truncated(double(whole.right) - part.right),
                     Truncated(double(part.bottom) - whole.bottom)};
    geometry.visible = TamMath::GetTransformedBBox(part, grid.toDocument);
    geometry.matrix = grid.toDocument * TamMath::ConstructTranslationMatrix(part.left, part.bottom);
    UTLTranslateMatrix(geometry.matrix, -double(part.left), -double(part.bottom));
    return geometry;
}

UDI_RC RenderLargePatternTiles(const DISPATTRIB& bundle, IUDI& port, vek::PathView path, const tagRECT& box,
                               const MATRIX& matrix, bool texture, const ColorSystem::ColorContext* context) {
    const TOV_FILL& fill = *bundle.GetPrimaryFill();
    const TOV_VECTORFILL* picture = fill.GetPicture();
    IUDI* backEnd = port.GetBottomPort();
    if (!picture || !backEnd)
        return UDIRC_BADPARAM;
    TileRequest request{.texture = texture, .context = context};
    if (fill.GetType() == TovFillType::Vector) {
        request.transparency = !AskFlag(*backEnd, kReqOpaquePatternTiles);
        request.snap = AskFlag(*backEnd, kReqConvertsImageColors) && AskFlag(*backEnd, kReqIsAntiAliased);
    }

    const TOV_TILING& tiling = picture->tiling;
    MATRIX moved = matrix;
    moved.dx += double(tiling.width) * tiling.xOffset / 100;
    moved.dy += double(tiling.height) * tiling.yOffset / 100;
    const std::optional<TileGrid> grid = BuildTilePieces(tiling, port, box, moved);
    if (!grid)
        return UDIRC_NOMEMORY;

    ScopedClip clip(port, path);
    if (!clip.pushed())
        return clip.result();
    LargeTiles tiles(bundle, port, *picture, request);
    UDI_RC result = UDIRC_OK;
    for (const TILE_PIECE& piece : grid->pieces)
        if ((result = tiles.Draw(piece, box, *grid)) != UDIRC_OK)
            break;
    const UDI_RC removed = clip.Close();
    return result != UDIRC_OK ? result : removed;
}

}  // namespace VekGfx::tiles
