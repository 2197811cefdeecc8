// A tile repeated over the visible part of a shape, sent as images in bands of about 6,000,000 pixels.
#include <cmath>
#include <memory>
#include <vector>

#include "image/engine_use.h"
#include "port/brackets.h"
#include "port/guarded.h"
#include "port/queries.h"
#include "render/fill/tiles/tiles.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/spot_inks.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx::tiles {
namespace {

// Compared with a count of device pixels, not bytes or document units. SendBands divides by it and
// rounds up: 5000 rows of 4000 columns are 20,000,000 pixels, which gives 4 bands.
constexpr double kBandPixels = 6'000'000;

// Zero counts as positive. The device sizes used here carry no direction, so callers multiply them
// by this to put the direction back.
int32_t Sign(double value) {
    return value < 0 ? -1 : 1;
}

// The forced request skips the port's mapping and takes the size that the back end reports, or the
// fixed-resolution fallback when there is none. Each side comes back as at least 1, so callers
// that want an offset rather than a pixel count subtract 1 and never fall below 0.
tagSIZE RequestedSize(IUDI& port, int64_t width, int64_t height) {
    return GetTileDeviceSize(&port, {0, vek::Saturate<int32_t>(height), vek::Saturate<int32_t>(width), 0}, true);
}

// The clip box of the port in the usual orientation, as the chain answers it.
std::optional<tagRECT> ClipBoxOf(IUDI& port) {
    // An empty answer means that no clip box is known, not that nothing is visible;
    // ComputeFillChunkGeometry then works with the whole box.
    std::optional<tagRECT> clip = AskClipBox(port);
    if (!clip)
        return std::nullopt;
    // Saturated, since the lowest coordinate has no negative.
    const auto negated = [](int32_t v) { return vek::Saturate<int32_t>(-int64_t{v}); };
    // A reversed axis is negated, not swapped: left 5 and right -20 become -5 and 20. Negation
    // also restores the order, so the result can be intersected with an upward box.
    if (clip->left > clip->right) {
        clip->left = negated(clip->left);
        clip->right = negated(clip->right);
    }
    // The vertical axis is tested on its own, since either axis may be reversed without the other.
    if (clip->bottom > clip->top) {
        clip->bottom = negated(clip->bottom);
        clip->top = negated(clip->top);
    }
    return clip;
}

// The translation of the fill matrix in pixels.
TamMath::Vector2d DeviceTranslation(IUDI& port, const MATRIX& matrix) {
    // With a usable mapping the result stays fractional: 600 pixels for 6000 units turn a dx of
    // -500 into -50. Both logical extents must be nonzero because they are divisors, and the ratio
    // is made absolute so that the sign comes from the matrix alone.
    UDX_MAP_MODE mapping{};
    if (ProbeDeviceResolution(&mapping, &port) && mapping.logicalExtent.cx != 0 && mapping.logicalExtent.cy != 0)
        return {matrix.dx * std::abs(double(mapping.deviceExtent.cx) / mapping.logicalExtent.cx),
                matrix.dy * std::abs(double(mapping.deviceExtent.cy) / mapping.logicalExtent.cy)};
    // Without a mapping the lengths are measured as a size in whole pixels. The size counts at
    // least one pixel, hence the subtraction, and the direction is restored from the matrix.
    const tagSIZE size = RequestedSize(port, vek::Saturate<int32_t>(matrix.dx), vek::Saturate<int32_t>(matrix.dy));
    return {Sign(matrix.dx) * double(size.cx - 1), Sign(matrix.dy) * double(size.cy - 1)};
}

// Where the tile's pixels lie on the device, and how the tiles are laid.
struct DeviceFill {
    // Starts as the geometry's device matrix, then takes the tiling offset and finally the scale
    // from the tile's raster pixels to its device pixels.
    MATRIX matrix;
    uint32_t flags = 0;
};

// Both the plain and the spot-ink route place tiles through this function, so a tile of the same
// size lands on the same grid in either. `extraFlags` carries the smoothing choice, which depends
// on the port and not on the tiling.
DeviceFill PlaceTile(const TOV_TILING& tiling, IUDI& port, const ChunkGeometry& geometry, const _RIMAGE& tile,
                     uint32_t extraFlags) {
    DeviceFill fill{geometry.deviceMatrix, extraFlags};
    // One of the two shift flags is set even when the row offset is zero, so the fill is told in
    // every case which direction `rowOffset` applies to.
    fill.flags |= tiling.OffsetsColumns() ? kBitmapFillShiftColumns : kBitmapFillShiftRows;
    if (tiling.MirrorsX())
        fill.flags |= kBitmapFillMirrorX;
    if (tiling.MirrorsY())
        fill.flags |= kBitmapFillMirrorY;
    // Offsets are percentages of the tile: a width of 1000 with an xOffset of -25 gives -250
    // units. GetRectDeviceExtent returns lengths without direction, so the sign is taken from the
    // offset rectangle afterwards.
    if (tiling.xOffset != 0 || tiling.yOffset != 0) {
        // Negative offsets keep their sign, as they do for large tiles, so that both ways lay the same grid.
        const tagRECT offset{0, vek::Saturate<int32_t>(int64_t{tiling.height} * tiling.yOffset / 100),
                             vek::Saturate<int32_t>(int64_t{tiling.width} * tiling.xOffset / 100), 0};
        const TamMath::Vector2d extent = GetRectDeviceExtent(&port, offset);
        fill.matrix.dx += Sign(offset.right) * extent.x;
        fill.matrix.dy += Sign(offset.top) * extent.y;
    }
    // With a mapping this extent is not rounded to whole pixels, and it must stay so: a tile of
    // 100.4 pixels laid as 100 would be 4 pixels off after ten repeats.
    const TamMath::Vector2d size = GetDeviceExtent(&port, {double(tiling.width), double(tiling.height)});
    fill.matrix =
        fill.matrix * TamMath::ConstructScaleMatrix(size.x / RIPGetWidth(&tile), size.y / RIPGetHeight(&tile));
    return fill;
}

// The bundle of the chunk images, which owns the colours of a two-colour bitmap.
struct ChunkBundle {
    // The given fill is set first and replaced only for a two-colour bitmap, whose background and
    // foreground travel as separate fill and outline. Both callers keep `fill` alive until the
    // last band has been sent.
    ChunkBundle(const DISPATTRIB& shape, const TOV_FILL& fill) {
        bundle.container = shape.container;
        bundle.url = shape.url;
        bundle.SetPrimaryFill(&fill);
        if (fill.IsMonoBitmap()) {
            colors.emplace(fill.GetMonoBitmap());
            bundle.SetPrimaryFill(&colors->fill);
            bundle.SetPrimaryOutline(&colors->outline);
        }
    }
    // The constructor hands the bundle addresses of members inside `colors`. A member-by-member
    // copy would not point them at its own colours, so copying is ruled out.
    ChunkBundle(const ChunkBundle&) = delete;
    ChunkBundle& operator=(const ChunkBundle&) = delete;

    // The kind follows from whether `colors` was filled, so the image kind and the bundle's
    // colours cannot disagree.
    uint32_t kind() const { return colors ? kImageKindOneBit : kImageKindOrdinary; }

    DISPATTRIB bundle;
    std::optional<TwoColorAttributes> colors;
};

// Ownership moves only when the handle was made. On failure both rasters stay with the caller's
// pointers, which then free them, so nothing is lost or freed twice.
udi::ImagePtr WrapImages(vek::RasterPtr& image, vek::RasterPtr& mask) {
    udi::ImagePtr handle(UDIIMGCreateFromPEXIMG(image.get(), mask.get()));
    if (handle) {
        static_cast<void>(image.release());
        static_cast<void>(mask.release());
    }
    return handle;
}

// Sends the visible part in bands, each made by `makeBand` (band, origin) as a new image handle or null.
template <typename MakeBand>
UDI_RC SendBands(IUDI& port, const ChunkGeometry& geometry, ChunkBundle& chunks, MakeBand makeBand) {
    // Two rectangles are cut in step. The device one is inclusive, so its height is top - bottom +
    // 1; the logical one has shared edges, so its height is top - bottom.
    tagRECT device = geometry.device;
    tagRECT visible = geometry.visible;
    const int64_t rows = int64_t{device.top} - device.bottom + 1;
    const int64_t columns = int64_t{device.right} - device.left + 1;
    auto bands = static_cast<int64_t>(std::ceil(double(rows) * double(columns) / kBandPixels));
    int64_t bandRows = rows;
    int64_t bandUnits = int64_t{visible.top} - visible.bottom;
    // The band height is rounded up and the count is then taken again from it. Ten rows asked to
    // make 6 bands get 9 / 6 + 1 = 2 rows each, which needs only 9 / 2 + 1 = 5 bands; keeping 6
    // would send one past the top.
    if (bands >= 2) {
        bandRows = (rows - 1) / bands + 1;
        // The logical height of a band is its share of the rows, cut to whole units: 1250 of 5000
        // rows over 10,000 units gives 2500.
        bandUnits = static_cast<int64_t>(double(bandRows) / double(rows) * double(bandUnits));
        bands = (rows - 1) / bandRows + 1;
    }
    tagRECT band{device.left, vek::Saturate<int32_t>(device.bottom + bandRows - 1), device.right, device.bottom};
    tagRECT logical{visible.left, vek::Saturate<int32_t>(visible.bottom + bandUnits), visible.right, visible.bottom};
    for (int64_t i = 0; i < bands; ++i) {
        // The last band is stretched or cut to the true top edges. It takes up the units lost by
        // truncation and the rows by which the rounded-up band height overshoots.
        if (i == bands - 1) {
            band.top = device.top;
            logical.top = visible.top;
        }
        // The image lives for one turn of the loop, so no more than one band is held at a time.
        // The origin is the band's lower left corner in the same device coordinates as the band.
        const udi::ImagePtr image(makeBand(band, tagPOINT{band.left, band.bottom}));
        if (!image)
            return UDIRC_NOMEMORY;
        // A refusal ends the whole fill as a success: the remaining bands are neither made nor
        // sent.
        if (!MayDrawImage(port, image.get()))
            return UDIRC_OK;
        // Each band gets its own logical rectangle, while the box passed along is the visible part
        // of the whole fill.
        if (const UDI_RC result = SendImage(port, chunks.bundle, *image, chunks.kind(), logical, MATRIX(), &visible);
            result != UDIRC_OK)
            return result;
        // The bottoms must be read from the old tops before these move. Device rows are inclusive,
        // so the next band starts one row higher; logical bands share their edge, so no gap opens
        // between them.
        band.bottom = band.top + 1;
        band.top = vek::Saturate<int32_t>(int64_t{band.top} + bandRows);
        logical.bottom = logical.top;
        logical.top = vek::Saturate<int32_t>(int64_t{logical.top} + bandUnits);
    }
    return UDIRC_OK;
}

}  // namespace

// The background becomes the fill and the foreground the outline, and both carry the bitmap's
// screen. ChunkBundle and the prepared fill state take the colours of one-bit images from here.
TwoColorAttributes::TwoColorAttributes(const TOV_MONOBMPFILL& bitmap)
    : fill(bitmap.background, bitmap.screen), outline(bitmap.foreground, 0) {
    outline.screen = bitmap.screen;
}

// There are three outcomes: the whole box when the port answers no clip box, the common part when
// the two overlap, and nothing when they do not. Callers must keep the last apart from the first,
// since it means that there is nothing to draw.
std::optional<tagRECT> VisiblePart(IUDI& port, const tagRECT& box) {
    std::optional<tagRECT> clip = AskClipBox(port);
    if (!clip)
        return box;
    tagRECT visible = TamMath::Upward(*clip);
    if (!TamMath::IntersectRect(visible, box))
        return std::nullopt;
    return visible;
}

// The payload takes addresses of the rectangle, the matrix and the crop, so they are copied into
// locals that live until Send returns. The crop equals the rectangle. `boxes` may be changed by
// the callee as far as its type goes, so pass a copy if the value is needed unchanged.
UDI_RC SendImage(IUDI& port, DISPATTRIB& bundle, UDIIMG& image, uint32_t kind, tagRECT rect, const MATRIX& matrix,
                 tagRECT* boxes) {
    MATRIX placement = matrix;
    tagRECT crop = rect;
    const UDI_IMAGE payload(&bundle, {&image, kind, &rect, &placement, &crop}, boxes, boxes);
    return Send(port, payload);
}

// Device coordinates are counted from the lower left corner of `box`, with inclusive right and top
// edges. The steps depend on each other: clip in document units, find the lower left pixel, add
// the pixel count, trim the document edges to those pixels, and only then place the matrix, which
// may need `device.top`.
ChunkGeometry ComputeFillChunkGeometry(const TOV_TILING& tiling, IUDI& port, const tagRECT& box, const MATRIX& matrix,
                                       bool defaultPlacement) {
    ChunkGeometry geometry;
    const tagSIZE whole = GetTileDeviceSize(&port, box, true);
    geometry.boxDevice = {0, whole.cy - 1, whole.cx - 1, 0};

    tagRECT visible = box;
    // Without a clip box the whole box counts as visible. When the two do not meet, only
    // `boxDevice` and `empty` have been set, so callers test `empty` before they use the rest.
    if (const std::optional<tagRECT> clip = ClipBoxOf(port)) {
        visible = *clip;
        if (!TamMath::IntersectRect(visible, box)) {
            geometry.empty = true;
            return geometry;
        }
    }
    geometry.visible = visible;
    tagRECT& device = geometry.device;
    // The offset of the visible corner is measured as a size from the box's corner, less the one
    // pixel that a size includes: a reported 51 puts `left` at 50.
    if (visible.left != box.left || visible.bottom != box.bottom) {
        device.left = RequestedSize(port, int64_t{visible.left} - box.left, 0).cx - 1;
        device.bottom = RequestedSize(port, 0, int64_t{visible.bottom} - box.bottom).cy - 1;
    }
    const tagSIZE pixels = GetTileDeviceSize(&port, visible, true);
    // The edges are inclusive: a left of 50 and 200 pixels end at 249.
    device.right = device.left + pixels.cx - 1;
    device.top = device.bottom + pixels.cy - 1;
    // A part that is only one pixel wide or high is treated as empty. Every geometry that goes on
    // therefore has at least two pixels each way.
    if (device.right == device.left || device.top == device.bottom) {
        geometry.empty = true;
        return geometry;
    }

    // The visible part ends where its last whole pixel does.
    const double width = double(int64_t{visible.right} - visible.left);
    const double height = double(int64_t{visible.top} - visible.bottom);
    // The exact extent may be fractional where the pixel count is whole. For 1000 units that cover
    // 200.5 pixels but were given 200, the right edge moves to 1000 * 200 / 200.5, cut to 997, so
    // that the image is not stretched over units it has no pixels for.
    const TamMath::Vector2d exact = GetDeviceExtent(&port, {width, height});
    if (exact.x > 0)
        geometry.visible.right = vek::Saturate<int32_t>(visible.left + std::trunc(width * pixels.cx / exact.x));
    if (exact.y > 0)
        geometry.visible.top = vek::Saturate<int32_t>(visible.bottom + std::trunc(height * pixels.cy / exact.y));

    // The fill draws in device pixels, so a translation given in document units has to be
    // converted; the other terms of the matrix are kept as they are.
    geometry.deviceMatrix = matrix;
    if (!defaultPlacement && (matrix.dx != 0 || matrix.dy != 0)) {
        const TamMath::Vector2d translation = DeviceTranslation(port, matrix);
        geometry.deviceMatrix.dx = translation.x;
        geometry.deviceMatrix.dy = translation.y;
    } else if (defaultPlacement) {
        // The first row of tiles hangs from the top of the visible part.
        const int32_t tileRows = RequestedSize(port, int64_t{tiling.width} - 1, int64_t{tiling.height} - 1).cy;
        // The vertical shift puts the tile's top row on the top visible row: with a device top of
        // 499 and 100 tile rows it is 400, so the tile covers rows 400 to 499.
        geometry.deviceMatrix.dy += double(device.top) - tileRows + 1;
    }
    return geometry;
}

// Returns a new handle that the caller owns, or null on any failure. The glyph fill uses it as
// well as the bands, so `chunk` may be any inclusive rectangle in the fill's device coordinates.
UDIIMG* RenderBitmapFillChunkImage(const _RIMAGE& tile, const tagRECT& chunk, const RIPBitmapFill& fill,
                                   tagPOINT origin, IUDI& port) {
    const int64_t width = int64_t{chunk.right} - chunk.left + 1;
    const int64_t height = int64_t{chunk.top} - chunk.bottom + 1;
    // The sides are checked as 64-bit values, before the casts below narrow them to 32 bits.
    if (width < 1 || height < 1 || width > kMaxRasterSide || height > kMaxRasterSide)
        return nullptr;
    vek::RasterPtr image(RIPCreateCompatibleImageEx(&tile, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                    RIPGetMemType(&tile)));
    vek::RasterPtr alpha;
    // The chunk has an alpha only when the tile has one, and then in the same raster type, so an
    // opaque tile costs no second raster.
    if (const _RIMAGE* tileAlpha = RIPGetAlpha(&tile)) {
        alpha.reset(RIPCreateCompatibleImageEx(tileAlpha, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                               RIPGetMemType(tileAlpha)));
        if (!alpha)
            return nullptr;
    }
    IUDI* backEnd = port.GetBottomPort();
    const vek::RenderStatePtr state(RIPCreateRS(backEnd ? AskColorContext(*backEnd) : nullptr));
    // A failed `image` allocation is caught here, before the draw call is reached. Whatever was
    // allocated is freed by the owning pointers on this return.
    if (!image || !state || !RIPDrawBitmapFillChunk(state.get(), image.get(), alpha.get(), chunk, &fill, origin))
        return nullptr;
    return WrapImages(image, alpha).release();
}

namespace {

// The plates of a tile with spot inks, each prepared as a bitmap fill.
struct PlateFills {
    // A copy of the tile's colour space. It stays here for the whole fill, and every band copies
    // it again.
    std::unique_ptr<WClrColorSpaceDeviceN> space;
    std::vector<_RIMAGE*> plates;  ///< The tile's own.
    // Entry i belongs to plate i. The plates are borrowed, so the tile must outlive this object.
    std::vector<vek::BitmapFillPtr> fills;
};

// The plate fills, or nothing when a plate cannot be prepared.
std::optional<PlateFills> PreparePlates(const _RS* state, const UDIIMG& tile, const tagRECT& device,
                                        const MATRIX& matrix, uint32_t flags, double shift) {
    PlateFills result;
    result.space = std::make_unique<WClrColorSpaceDeviceN>(*tile.deviceN);
    result.plates.resize(size_t(result.space->GetNumPlates()));
    _RIMAGE* mask = nullptr;
    // An empty list is refused first; RenderDeviceNBandImage relies on that when it takes the
    // front plate.
    if (result.plates.empty() || !UDIIMGGetBaseDeviceNImageWithMask(&tile, result.plates.data(), &mask))
        return std::nullopt;
    for (_RIMAGE* plate : result.plates) {
        // The fill copies the plate with the mask as its transparency; the plate itself is left as it was.
        _RIMAGE* previous = mask ? RIPSetAlpha(plate, mask) : nullptr;
        result.fills.emplace_back(RIPBitmapFillInit(state, plate, device, matrix, flags, shift));
        // The previous alpha goes back before the result is looked at, so a failed preparation
        // leaves the plate unchanged too.
        if (mask)
            RIPSetAlpha(plate, previous);
        if (!result.fills.back())
            return std::nullopt;
    }
    return result;
}

// One band of every plate, with an alpha when `alpha`, as a new spot-ink handle; null on failure.
UDIIMG* RenderDeviceNBandImage(const PlateFills& plates, const tagRECT& band, tagPOINT origin, bool alpha, IUDI& port) {
    // Inclusive edges again, with the same limits as for a band of an ordinary tile.
    const int64_t width = int64_t{band.right} - band.left + 1;
    const int64_t height = int64_t{band.top} - band.bottom + 1;
    if (width < 1 || height < 1 || width > kMaxRasterSide || height > kMaxRasterSide)
        return nullptr;
    IUDI* backEnd = port.GetBottomPort();
    const vek::RenderStatePtr state(RIPCreateRS(backEnd ? AskColorContext(*backEnd) : nullptr));
    if (!state)
        return nullptr;
    // The first plate's resolution is used for the mask and for every plate, so all rasters of the
    // band agree.
    const _RIMAGE& first = *plates.plates.front();
    vek::RasterPtr mask;
    if (alpha) {
        mask.reset(RIPCreateImageEx(kRasterCoverage, int32_t(width), int32_t(height), RIPGetHRes(&first),
                                    RIPGetVRes(&first), kRasterSingleTile));
        if (!mask)
            return nullptr;
    }
    std::vector<vek::RasterPtr> chunks;
    for (size_t i = 0; i < plates.plates.size(); ++i) {
        const _RIMAGE* plate = plates.plates[i];
        chunks.emplace_back(RIPCreateImageEx(RIPGetImageType(plate), int32_t(width), int32_t(height),
                                             RIPGetHRes(&first), RIPGetVRes(&first), RIPGetMemType(plate)));
        // The first plate also brings the transparency, which every plate shares.
        if (!chunks.back() || !RIPDrawBitmapFillChunk(state.get(), chunks.back().get(), i == 0 ? mask.get() : nullptr,
                                                      band, plates.fills[i].get(), origin))
            return nullptr;
    }
    // The handle takes over the colour space it is given, and `plates` is still needed for the
    // next band, so each band hands over a copy of its own.
    auto space = std::make_unique<WClrColorSpaceDeviceN>(*plates.space);
    std::vector<_RIMAGE*> rasters;
    rasters.reserve(chunks.size());
    for (const vek::RasterPtr& chunk : chunks)
        rasters.push_back(chunk.get());
    UDIIMG* image = VekGfx::WrapSpotPlates(space.get(), rasters.data(), mask.get(), true);
    // Until this point the local pointers own the space, the mask and the plates, so a failure
    // here frees them all.
    if (!image)
        return nullptr;
    // The image owns them now.
    (void)space.release();
    (void)mask.release();
    for (vek::RasterPtr& chunk : chunks)
        (void)chunk.release();
    return image;
}

}  // namespace

// Converts the tile to plates, works out the geometry, prepares one fill per plate and then sends
// the bands under the clip of the path. A tile that cannot be turned into spot inks, or a shape
// with no visible part, draws nothing and counts as success.
UDI_RC RenderDeviceNBitmapFillChunks(const DISPATTRIB& bundle, IUDI& port, UDIIMG& tile, vek::PathView path,
                                     const tagRECT& box, const MATRIX& matrix, bool defaultPlacement) {
    const TOV_FILL* fill = bundle.GetPrimaryFill();
    const TOV_TILING* tiling = fill ? fill->GetTOVTiling() : nullptr;
    if (!tiling || path.empty())
        return UDIRC_BADPARAM;
    const ColorSystem::ColorContext* context = AskColorContext(port);
    const udi::ImagePtr inks(UDIIMGCreateDeviceNFromImage(&tile, context ? *context : ColorSystem::ColorContext()));
    if (!inks || !inks->deviceN)
        return UDIRC_OK;
    // Smoothing and transparency apply to vector pictures only. Smoothing is asked of the port
    // itself, transparency of the bottom port, and without a bottom port the plates are sent
    // without alpha.
    const bool vector = fill->GetType() == TovFillType::Vector;
    const uint32_t smooth = vector && AskFlag(port, kReqIsAntiAliased) ? kBitmapFillSmooth : 0;
    IUDI* backEnd = port.GetBottomPort();
    const bool alpha = vector && backEnd && !AskFlag(*backEnd, kReqOpaquePatternTiles);
    ChunkBundle chunks(bundle, *fill);
    const ChunkGeometry geometry = ComputeFillChunkGeometry(*tiling, port, box, matrix, defaultPlacement);
    if (geometry.empty)
        return UDIRC_OK;
    _RIMAGE* first = UDIIMGGetBaseImage(inks.get());
    if (!first)
        return UDIRC_NOMEMORY;
    const DeviceFill placed = PlaceTile(*tiling, port, geometry, *first, smooth);
    const vek::RenderStatePtr state(RIPCreateRS(context));
    const std::optional<PlateFills> plates =
        PreparePlates(state.get(), *inks, geometry.device, placed.matrix, placed.flags, tiling->rowOffset);
    if (!plates)
        return UDIRC_NOMEMORY;
    // The clip is pushed after all that can fail early, so those returns leave the port's clip
    // alone.
    ScopedClip clip(port, path);
    if (!clip.pushed())
        return clip.result();
    const UDI_RC result = SendBands(port, geometry, chunks, [&](const tagRECT& band, tagPOINT origin) {
        return RenderDeviceNBandImage(*plates, band, origin, alpha, port);
    });
    // Closed by hand and not left to the destructor, because removing the clip can fail too. An
    // error from the bands takes precedence over one from the removal.
    const UDI_RC removed = clip.Close();
    return result != UDIRC_OK ? result : removed;
}

}  // namespace VekGfx::tiles

// Takes a rendered tile that stays the caller's and repeats it over the path. A missing argument,
// an empty path or a fill without tiling is a bad parameter, whereas a shape with no visible part
// is a success.
UDI_RC RenderBitmapFillChunks(const DISPATTRIB* bundle, IUDI* port, const _RIMAGE* tile, uint32_t count,
                              const tagPOINT* points, const NODETYPE* types, const tagRECT* box, const MATRIX* matrix,
                              uint32_t defaultPlacement) {
    using namespace VekGfx::tiles;
    const vek::PathView path(points, types, count);
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    const TOV_TILING* tiling = fill ? fill->GetTOVTiling() : nullptr;
    if (!port || !tile || path.empty() || !tiling || !box || !matrix)
        return UDIRC_BADPARAM;
    return VekGfx::Guarded([&]() -> UDI_RC {
        const uint32_t smooth =
            fill->GetType() == TovFillType::Vector && VekGfx::AskFlag(*port, kReqIsAntiAliased) ? kBitmapFillSmooth : 0;
        ChunkBundle chunks(*bundle, *fill);
        // The box is turned upward first, because the geometry intersects it and measures from its
        // left and bottom edges.
        const ChunkGeometry geometry =
            ComputeFillChunkGeometry(*tiling, *port, TamMath::Upward(*box), *matrix, defaultPlacement != 0);
        if (geometry.empty)
            return UDIRC_OK;
        const DeviceFill placed = PlaceTile(*tiling, *port, geometry, *tile, smooth);
        const vek::RenderStatePtr state(RIPCreateRS(VekGfx::AskColorContext(*port)));
        // One prepared fill serves all bands and covers the full device rectangle, so each band
        // shows its own part of a single grid and the pattern runs on across the seams.
        const vek::BitmapFillPtr bitmapFill(
            RIPBitmapFillInit(state.get(), tile, geometry.device, placed.matrix, placed.flags, tiling->rowOffset));
        if (!bitmapFill)
            return UDIRC_NOMEMORY;
        // The bitmap fill exists before the port is touched, so a lack of memory above needs no
        // clip to be removed.
        VekGfx::ScopedClip clip(*port, path);
        if (!clip.pushed())
            return clip.result();
        const UDI_RC result = SendBands(*port, geometry, chunks, [&](const tagRECT& band, tagPOINT origin) {
            return RenderBitmapFillChunkImage(*tile, band, *bitmapFill, origin, *port);
        });
        const UDI_RC removed = clip.Close();
        return result != UDIRC_OK ? result : removed;
    });
}
