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
#include "vekgfx/port/factory.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/paint.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx::tiles {
namespace {

// The rectangle as the device's pixels bound it, back in logical units.
tagRECT SnappedToPixels(IUDI& port, const tagRECT& rect) {
    // Two opposite corners, lower left and upper right, are enough to rebuild the rectangle. Both
    // conversions work in place, so what the round trip leaves behind is the rounding to whole
    // device units.
    tagPOINT corners[] = {{rect.left, rect.bottom}, {rect.right, rect.top}};
    port.LogToDev(2, corners, corners);
    port.DevToLog(2, corners, corners);
    return {corners[0].x, corners[1].y, corners[1].x, corners[0].y};
}

// Half the logical size of a few device pixels.
tagSIZE HalfPixels(IUDI& port, int32_t pixels) {
    tagPOINT corners[] = {{0, 0}, {pixels, pixels}};
    port.DevToLog(2, corners, corners);
    // The subtraction is done in 64 bits so that it cannot overflow, and the absolute value is
    // taken because a device axis may run against the logical one. If a pixel is 10 units wide, 3
    // pixels give 30 / 2 = 15. If it is 1 unit wide, 1 pixel gives 1 / 2 = 0 and nothing moves.
    return {static_cast<int32_t>(std::abs(int64_t{corners[1].x} - corners[0].x) / 2),
            static_cast<int32_t>(std::abs(int64_t{corners[1].y} - corners[0].y) / 2)};
}

// Takes y as growing upwards, so top gains and bottom loses. Each side moves by the full amount,
// which widens the rectangle by twice `by.cx`.
void Grow(tagRECT& rect, tagSIZE by) {
    rect = {rect.left - by.cx, rect.top + by.cy, rect.right + by.cx, rect.bottom - by.cy};
}

// Moves the rectangle left and down without changing its size.
void Shift(tagRECT& rect, tagSIZE by) {
    rect = {rect.left - by.cx, rect.top - by.cy, rect.right - by.cx, rect.bottom - by.cy};
}

bool IsOdd(int32_t index) {
    // Tiles left of or below the first one have negative indices, and -3 % 2 is -1 in C++.
    // Comparing with 0 rather than 1 therefore catches odd indices of both signs.
    return index % 2 != 0;
}

// Mirrors the picture of alternate tiles about the centre of its mapping rectangle.
std::optional<MATRIX> MirrorFor(const TOV_TILING& tiling, const tagRECT& mapping, const TILE_PIECE& piece) {
    const bool mirrorX = tiling.MirrorsX() && IsOdd(piece.column);
    const bool mirrorY = tiling.MirrorsY() && IsOdd(piece.row);
    // An empty result lets the caller pass no matrix at all instead of an identity.
    if (!mirrorX && !mirrorY)
        return std::nullopt;
    MATRIX mirror = TamMath::ConstructScaleMatrix(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
    // The centre is that of the whole picture, not of the piece, so a piece shows the part that
    // lies opposite in the picture. With a mapping from 0 to 100, x = 30 lands on 70. The sums are
    // made in double, since left + right could overflow an int32_t.
    mirror.TransformAroundPoint(
        {(double(mapping.left) + mapping.right) / 2, (double(mapping.bottom) + mapping.top) / 2});
    return mirror;
}

// Pieces of a picture that has transparency are laid into one colour image and one soft mask over the visible
// area, so that where neighbouring pieces overlap nothing is blended twice. The whole goes out as one image.
class Composition {
public:
    /// Nothing when the visible area has no pixels (`*failure` 100) or a part cannot be made (201).
    static std::unique_ptr<Composition> Make(IUDI& port, const tagRECT& box, const ColorSystem::ColorContext* context,
                                             UDI_RC* failure);
    ~Composition();

    /// Adds a rendered piece, `tile` in tile space placed by `matrix`.
    UDI_RC Add(_RIMAGE& image, _RIMAGE& alpha, tagRECT tile, const MATRIX& matrix);
    /// Sends what was added to `port`.
    UDI_RC Send(IUDI& port);

private:
    Composition() = default;
    bool StartColors(const _RIMAGE& model);

    tagRECT m_visible{};
    tagSIZE m_pixels{};
    R_MEM_ENUM m_memory = kRasterTiled;
    const ColorSystem::ColorContext* m_context = nullptr;
    vek::RasterPtr m_mask;  ///< What the pieces have covered so far.
    // Scratch coverage for the piece being added. `Add` overwrites it each time and lends it to
    // the mask port's image as an alpha channel for one blit.
    vek::RasterPtr m_work;
    vek::RenderStatePtr m_state;
    // Its `workingImage` is the raster that the mask port draws into. It is a raw pointer that
    // this class owns and destroys in the destructor.
    UDI_RIP_PORT_PARAM m_maskParams;
    udi::PortPtr m_maskPort;
    // Made from the first piece that arrives, so a null value also tells `Send` that no piece was
    // added.
    vek::RasterPtr m_colors;
    UDI_RIP_PORT_PARAM m_colorParams;
    udi::PortPtr m_colorPort;
};

std::unique_ptr<Composition> Composition::Make(IUDI& port, const tagRECT& box, const ColorSystem::ColorContext* context,
                                               UDI_RC* failure) {
    // The constructor is private, so `std::make_unique` could not reach it.
    std::unique_ptr<Composition> composition(new Composition);
    Composition& c = *composition;
    // A shape outside the clip leaves no pixels to compose, rather than all of its own.
    const std::optional<tagRECT> visible = VisiblePart(port, box);
    if (!visible) {
        *failure = UDIRC_FAILED;
        return nullptr;
    }
    c.m_visible = *visible;
    const TamMath::Vector2d extent = GetDeviceExtent(&port, {double(int64_t{c.m_visible.right} - c.m_visible.left),
                                                             double(int64_t{c.m_visible.top} - c.m_visible.bottom)});
    // All rasters of the composition share this pixel size, which lets coverage and colours line
    // up pixel for pixel.
    c.m_pixels = {vek::Round<int32_t>(extent.x), vek::Round<int32_t>(extent.y)};
    if (c.m_pixels.cx <= 0 || c.m_pixels.cy <= 0) {
        *failure = UDIRC_FAILED;
        return nullptr;
    }
    *failure = UDIRC_NOMEMORY;
    // Set ahead of the steps below, so that their early returns need only return null.
    const bool forDisplay = AskFlag(port, kReqConvertsImageColors);
    c.m_memory = forDisplay ? kRasterSingleTile : kRasterTiled;
    c.m_context = context;
    c.m_mask.reset(RIPCreateImageEx(kRasterCoverage, c.m_pixels.cx, c.m_pixels.cy, 0, 0, c.m_memory));
    c.m_work.reset(RIPCreateImageEx(kRasterCoverage, c.m_pixels.cx, c.m_pixels.cy, 0, 0, c.m_memory));
    c.m_state.reset(RIPCreateRS(context));
    // The mask starts at 0, meaning nothing covered; visible pixels that no piece reaches keep
    // that value in the finished image.
    if (!c.m_mask || !c.m_work || !c.m_state || !RIPSetValueToSoftMask(c.m_mask.get(), 0))
        return nullptr;

    UDI_RIP_PORT_PARAM& params = c.m_maskParams;
    params.SetPortDestinationType(kRipDestinationRaster);
    params.SetRIPPortType(kRipTypeGray);
    params.SetColorCompositingSpace(ClrColorType::Gray);
    params.SetImageDimensions(c.m_pixels.cx, c.m_pixels.cy);
    params.forDisplay = forDisplay;
    // The visible part of the box is mapped onto the whole raster, so pieces can be drawn with the
    // same coordinates that they have in the document.
    params.SetMappingRect(c.m_visible);
    params.SetBitmapQuality(1);
    params.SetRasterizeWithTransparency(false);
    // Coverage is drawn without anti-aliasing, while the colour port in `StartColors` has it
    // switched on.
    params.SetAntiAliasing(false);
    params.SetCreateDestinationImage(true);
    if (context)
        params.SetColorContext(*context);
    c.m_maskPort.reset(
        UDICreatePort(UDIPORT_RIP, &params, context ? udi::PortColorContext(*context) : udi::PortColorContext()));
    // The port was asked to create its own destination image, and `Add` reads that image directly.
    // A port without one is therefore of no use here.
    if (!c.m_maskPort || !params.workingImage)
        return nullptr;
    return composition;
}

Composition::~Composition() {
    // Both ports go before the rasters that they draw into: the colour port uses `m_colors`, and
    // the mask port uses the image destroyed by hand below.
    m_colorPort.reset();
    m_maskPort.reset();
    RIPDestroyImage(m_maskParams.workingImage);
}

// Called by `Add` for the first piece only, because the pixel format of the colour raster and the
// type of its port are taken from that piece. Later pieces are drawn into the same raster.
bool Composition::StartColors(const _RIMAGE& model) {
    m_colors.reset(RIPCreateCompatibleImageEx(&model, m_pixels.cx, m_pixels.cy,
                                              RIPIsSingleTileImage(&model) ? kRasterSingleTile : kRasterTiled));
    if (!m_colors)
        return false;
    UDI_RIP_PORT_PARAM& params = m_colorParams;
    params.SetPortDestinationType(kRipDestinationRaster);
    params.SetRIPPortType(UDI_RIP_PORT_PARAM::GetPreferredPortForImage(RIPGetImageType(&model)));
    params.SetImageDimensions(m_pixels.cx, m_pixels.cy);
    params.SetColorCompositingSpace(ClrColorType::Invalid);
    params.forDisplay = m_maskParams.forDisplay;
    params.SetMappingRect(m_visible);
    params.SetBitmapQuality(1);
    params.SetRasterizeWithTransparency(false);
    params.SetAntiAliasing(true);
    // The port draws into `m_colors` instead of making an image, so this working image stays owned
    // by `m_colors` and must not be destroyed through the parameters.
    params.SetCreateDestinationImage(false);
    params.workingImage = m_colors.get();
    if (m_context)
        params.SetColorContext(*m_context);
    m_colorPort.reset(
        UDICreatePort(UDIPORT_RIP, &params, m_context ? udi::PortColorContext(*m_context) : udi::PortColorContext()));
    return m_colorPort != nullptr;
}

// Draws one raster into a composition port, as the piece lies.
UDI_RC DrawInto(IUDI& port, vek::RasterPtr raster, tagRECT tile, const MATRIX& matrix) {
    const udi::ImagePtr handle(UDIIMGCreateFromPEXIMG(raster.get(), nullptr));
    if (!handle)
        return UDIRC_NOMEMORY;
    // The handle owns the raster from here on. Until it exists the smart pointer must keep
    // ownership, or a failed creation would leak the raster.
    static_cast<void>(raster.release());
    DISPATTRIB none;
    if (!MayDrawImage(port, handle.get()))
        return UDIRC_NOMEMORY;
    tagRECT boxes = tile;
    return SendImage(port, none, *handle, kImageKindOrdinary, tile, matrix, &boxes) == UDIRC_OK ? UDIRC_OK
                                                                                                : UDIRC_NOMEMORY;
}

UDI_RC Composition::Add(_RIMAGE& image, _RIMAGE& alpha, tagRECT tile, const MATRIX& matrix) {
    if (!m_colorPort && !StartColors(image))
        return UDIRC_NOMEMORY;
    // `DrawInto` consumes the raster it is given, while the caller keeps `image` and `alpha`, so
    // copies are drawn. Colours and coverage go through the same tile rectangle and matrix, which
    // keeps them in register.
    vek::RasterPtr colors(RIPDuplicateImage(&image));
    vek::RasterPtr coverage(RIPDuplicateImage(&alpha));
    _RIMAGE* pieceMask = m_maskParams.workingImage;
    if (!colors || !coverage || DrawInto(*m_colorPort, std::move(colors), tile, matrix) != UDIRC_OK ||
        !RIPClearImage(nullptr, pieceMask, CLR_COLORSPEC::MakeGRAY(0)) ||
        DrawInto(*m_maskPort, std::move(coverage), tile, matrix) != UDIRC_OK)
        return UDIRC_NOMEMORY;

    // What this piece covers replaces what the mask held there.
    const R_IMG_ENUM type = RIPGetImageType(pieceMask);
    // The port's gray image is treated as coverage for the blits below. The type is saved first
    // because the port goes on drawing into this image for the next piece.
    RIPSetImageType(pieceMask, kRasterCoverage);
    // The work raster becomes a thresholded copy of this piece's coverage. It then acts as the
    // alpha of the piece mask, so it selects which pixels of `m_mask` are replaced.
    bool added = RIPStretchBlitInContext(m_state.get(), m_work.get(), pieceMask, kRopCopy) &&
                 RIPSoftMaskThreshold(m_work.get(), 1);
    RIPSetAlpha(pieceMask, m_work.get());
    added = added && RIPStretchBlitInContext(m_state.get(), m_mask.get(), pieceMask, kRopUseSourceAlpha);
    // These two lines run even when a blit failed. `m_work` owns the alpha, so it must not stay
    // attached to the image, and the image must get its type back.
    RIPSetAlpha(pieceMask, nullptr);
    RIPSetImageType(pieceMask, type);
    return added ? UDIRC_OK : UDIRC_NOMEMORY;
}

UDI_RC Composition::Send(IUDI& port) {
    // Nothing with transparency arrived.
    if (!m_colors)
        return UDIRC_OK;
    // The port draws into `m_colors`, so it has to be closed before that raster is handed to the
    // image handle.
    m_colorPort.reset();
    udi::ImagePtr handle(UDIIMGCreateFromPEXIMG(m_colors.get(), m_mask.get()));
    if (!handle)
        return UDIRC_NOMEMORY;
    // The handle now owns colours and mask. This makes `Send` the last step: afterwards there is
    // no mask for `Add` to write to.
    static_cast<void>(m_colors.release());
    static_cast<void>(m_mask.release());
    if (!MayDrawImage(port, handle.get()))
        return UDIRC_NOMEMORY;
    DISPATTRIB none;
    // The composition already lies in document coordinates at `m_visible`, so no further placement
    // is needed.
    MATRIX identity;
    tagRECT rect = m_visible;
    tagRECT crop = m_visible;
    const UDI_IMAGE payload(&none, {handle.get(), kImageKindOrdinary, &rect, &identity, &crop}, nullptr, nullptr);
    return VekGfx::Send(port, payload);
}

class LargeTiles {
public:
    // Port and picture are held by reference and must outlive this object. Of the shape's
    // attributes only container and url travel on with the piece images.
    LargeTiles(const DISPATTRIB& shape, IUDI& port, const TOV_VECTORFILL& picture, const TileRequest& request)
        : m_port(port),
          m_picture(picture),
          m_request(request),
          m_inflate(GetPreferences().inflatePatternSubtile.GetValue()) {
        m_bundle.container = shape.container;
        m_bundle.url = shape.url;
    }

    // Pieces with an alpha go into `composition` if there is one; the others are sent to the port
    // at once.
    UDI_RC Draw(const TILE_PIECE& piece, const tagRECT& box, const TileGrid& grid, Composition* composition);

private:
    IUDI& m_port;
    const TOV_VECTORFILL& m_picture;
    TileRequest m_request;
    bool m_inflate;
    DISPATTRIB m_bundle;
};

UDI_RC LargeTiles::Draw(const TILE_PIECE& piece, const tagRECT& box, const TileGrid& grid, Composition* composition) {
    std::optional<SubTileGeometry> geometry =
        ComputeSubTileGeometry(m_picture.tiling, m_picture.mappingRect, m_port, box, piece, grid, true);
    // No geometry means that the piece lies outside the clip, which is a success with nothing to
    // draw.
    if (!geometry)
        return UDIRC_OK;
    // Neighbouring pieces overlap a little, so that no seam shows between them.
    geometry->tile = SnappedToPixels(m_port, geometry->tile);
    geometry->visible = SnappedToPixels(m_port, geometry->visible);
    if (m_inflate) {
        // Half of 3 pixels is added on each side, so two neighbours that met at an edge now
        // overlap by about 3 pixels. `mapping` and `device` keep their values, so the same
        // rendering is stretched slightly over the larger tile.
        const tagSIZE half = HalfPixels(m_port, 3);
        Grow(geometry->tile, half);
        Grow(geometry->visible, half);
    } else {
        // Without inflation the piece keeps its size and is only moved left and down by half a
        // pixel.
        const tagSIZE half = HalfPixels(m_port, 1);
        Shift(geometry->tile, half);
        Shift(geometry->visible, half);
    }

    const std::optional<MATRIX> mirror = MirrorFor(m_picture.tiling, m_picture.mappingRect, piece);
    TileRequest request = m_request;
    // The request holds pointers to locals of this call. That is why a copy is filled in for each
    // piece and `m_request` is left alone.
    request.mapping = &geometry->mapping;
    request.size = &geometry->device;
    request.matrix = mirror ? &*mirror : nullptr;
    vek::RasterPtr image(RenderPatternTileImage(m_picture, m_port, request));
    if (!image)
        return UDIRC_NOMEMORY;
    // Detaches the soft mask and takes ownership of it, so that colours and coverage can be
    // treated separately. It is null when the rendering has no transparency.
    vek::RasterPtr alpha(RIPSetAlpha(image.get(), nullptr));
    if (composition && alpha)
        return composition->Add(*image, *alpha, geometry->tile, geometry->matrix);
    udi::ImagePtr handle(UDIIMGCreateFromPEXIMG(image.get(), alpha.get()));
    if (!handle)
        return UDIRC_NOMEMORY;
    static_cast<void>(image.release());
    static_cast<void>(alpha.release());

    // The image lies at the origin, and the matrix carries it to the piece.
    const tagRECT& tile = geometry->tile;
    // For a tile from 500 to 800 across and from 100 to 300 up, this is {0, 200, 300, 0}, and the
    // matrix gets the shift by 500 and 100.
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
    // The box encloses the piece's outline in document space. Cutting it to the clip keeps the
    // rendered image down to what can be seen.
    tagRECT bounds = VekCrv::GetLooseBBox(piece.points);
    if (const std::optional<tagRECT> clip = AskClipBox(port)) {
        tagRECT cut = bounds;
        const bool meets = TamMath::IntersectRect(cut, TamMath::Upward(*clip));
        // A piece outside the clip is dropped only if the caller asked for clipping; otherwise its
        // full bounds are used.
        if (!meets && clipped)
            return std::nullopt;
        if (meets)
            bounds = cut;
    }

    SubTileGeometry geometry;
    const tagRECT inTile = TamMath::GetTransformedBBox(bounds, grid.toTile);
    // The cell of this piece in tile space, computed in 64 bits and clamped afterwards. With
    // box.left 0, width 1000 and rowShift 500, column 2 in row 1 starts at 2 * 1000 + 1 * 500 =
    // 2500.
    const int64_t left = box.left + int64_t{piece.column} * tiling.width + int64_t{piece.row} * grid.rowShift;
    const int64_t bottom = box.bottom + int64_t{piece.row} * tiling.height + int64_t{piece.column} * grid.columnShift;
    const tagRECT whole{vek::Saturate<int32_t>(left), vek::Saturate<int32_t>(bottom + tiling.height),
                        vek::Saturate<int32_t>(left + tiling.width), vek::Saturate<int32_t>(bottom)};
    geometry.tile = inTile;
    // Only the share inside its own cell belongs to the piece. If the two do not meet, the uncut
    // bounds are put back, as the intersection works on `geometry.tile` itself.
    if (!TamMath::IntersectRect(geometry.tile, whole))
        geometry.tile = inTile;
    const tagRECT& part = geometry.tile;

    const tagSIZE pixels = GetTileDeviceSize(&port, part, true);
    // The edges are inclusive pixel positions: 300 by 200 pixels give {0, 199, 299, 0}.
    geometry.device = {0, pixels.cy - 1, pixels.cx - 1, 0};

    // Picture units per tile unit, with both lengths counted inclusively. A mapping from 0 to 999
    // on a tile 1999 wide gives 1000 / 2000 = 0.5. The added 1 also keeps a tile of width 0 from
    // dividing by zero.
    const double sx = (double(int64_t{mapping.right} - mapping.left) + 1) / (double(tiling.width) + 1);
    const double sy = (double(int64_t{mapping.top} - mapping.bottom) + 1) / (double(tiling.height) + 1);
    // Each edge is moved in from its own side of the mapping, so a part that fills the cell
    // returns the mapping exactly, without rounding error. At a scale of 0.5, a part that starts
    // 400 units inside the cell moves the left edge by 200.
    geometry.mapping = {mapping.left + vek::Saturate((double(part.left) - whole.left) * sx),
                        mapping.top - vek::Saturate((double(whole.top) - part.top) * sy),
                        mapping.right - vek::Saturate((double(whole.right) - part.right) * sx),
                        mapping.bottom + vek::Saturate((double(part.bottom) - whole.bottom) * sy)};
    // The same insets without the scale, measured from the cell's lower left corner. In a tile
    // 1000 high, a part that ends 100 below the top gets 900 as its top.
    geometry.part = {vek::Saturate(double(part.left) - whole.left),
                     tiling.height - vek::Saturate(double(whole.top) - part.top),
                     tiling.width - vek::Saturate(double(whole.right) - part.right),
                     vek::Saturate(double(part.bottom) - whole.bottom)};
    geometry.visible = TamMath::GetTransformedBBox(part, grid.toDocument);
    geometry.matrix = grid.toDocument * TamMath::ConstructTranslationMatrix(part.left, part.bottom);
    UTLTranslateMatrix(geometry.matrix, -double(part.left), -double(part.bottom));
    return geometry;
}

UDI_RC RenderLargePatternTiles(const DISPATTRIB& bundle, IUDI& port, vek::PathView path, const tagRECT& box,
                               const MATRIX& matrix, bool texture, const ColorSystem::ColorContext* context) {
    // The bundle must have a primary fill, since the pointer is not tested.
    const TOV_FILL& fill = *bundle.GetPrimaryFill();
    const TOV_VECTORFILL* picture = fill.GetPicture();
    IUDI* backEnd = port.GetBottomPort();
    if (!picture || !backEnd)
        return UDIRC_BADPARAM;
    TileRequest request{.texture = texture, .context = context};
    if (fill.GetType() == TovFillType::Vector) {
        // Transparency is requested unless the bottom port wants opaque pattern tiles. It decides
        // below whether a composition is made.
        request.transparency = !AskFlag(*backEnd, kReqOpaquePatternTiles);
        request.snap = AskFlag(*backEnd, kReqConvertsImageColors) && AskFlag(*backEnd, kReqIsAntiAliased);
    }

    const TOV_TILING& tiling = picture->tiling;
    MATRIX moved = matrix;
    // The offsets are percentages of the tile size: a width of 2000 with an xOffset of 25 moves
    // the grid by 500.
    moved.dx += double(tiling.width) * tiling.xOffset / 100;
    moved.dy += double(tiling.height) * tiling.yOffset / 100;
    const std::optional<TileGrid> grid = BuildTilePieces(tiling, port, box, moved);
    if (!grid)
        return UDIRC_NOMEMORY;

    // The pieces are drawn as rectangles, and this clip trims them to the shape. The grid is built
    // first, so its failure needs no clip to be undone.
    ScopedClip clip(port, path);
    if (!clip.pushed())
        return clip.result();
    const ColorSystem::ColorContext* working = AskColorContext(port);
    UDI_RC result = UDIRC_OK;
    std::unique_ptr<Composition> composition;
    if (request.transparency)
        composition = Composition::Make(port, box, working, &result);
    // When a composition was needed but could not be made, nothing is drawn and `result` holds the
    // reason given by `Make`.
    if (!request.transparency || composition) {
        LargeTiles tiles(bundle, port, *picture, request);
        for (const TILE_PIECE& piece : grid->pieces) {
            result = tiles.Draw(piece, box, *grid, composition.get());
            if (result != UDIRC_OK)
                break;
        }
        // The composed image goes out while the clip is still in force, and only if every piece
        // succeeded.
        if (result == UDIRC_OK && composition)
            result = composition->Send(port);
    }
    // The clip is closed after a failure too, and the earlier error takes precedence over one from
    // closing.
    const UDI_RC removed = clip.Close();
    return result != UDIRC_OK ? result : removed;
}

}  // namespace VekGfx::tiles
