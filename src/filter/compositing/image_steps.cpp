// The raster steps that adapt an image to what the port below can draw. Each replaces the entries of the image or
// mask list by rasters of its own, and leaves the lists alone when it cannot make them.
#include <cmath>
#include <optional>

#include "filter/compositing/bitmap_filter.h"
#include "filter/compositing/image_work.h"
#include "port/polygon_set.h"
#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/paint.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/shapes.h"
#include "vekplatform/raster/transform.h"

using namespace VekGfx;

namespace {

constexpr double kInversionTolerance = 2.220446049250313e-16;
/// Blocks of a masked image overlap their neighbours by this much, in document units, so that no seam shows.
constexpr int32_t kBlockOverlap = 100;
/// A soft mask pixel counts as drawn from this level on.
constexpr uint8_t kDrawnLevel = 128;

// Both ends count, so 0 to 99 gives 100 and a rectangle whose edges coincide still measures 1. The
// sum is done in 64 bits because the difference of two 32-bit coordinates can overflow.
int64_t Extent(int32_t low, int32_t high) {
    return int64_t{high} - low + 1;
}

// A port without a colour context leaves the state's default one in place, so callers need no
// check of their own.
_RS StateFor(IUDI& port) {
    _RS state;
    if (const ColorSystem::ColorContext* context = AskColorContext(port))
        state.colorContext = *context;
    return state;
}

// Type, resolution and palette come from `model`; only the size and the starting colour are the
// caller's. The result may be null, and every caller has to test it before drawing into it.
vek::RasterPtr NewRasterLike(const _RIMAGE* model, int32_t width, int32_t height, const CLR_COLORSPEC* background) {
    return vek::RasterPtr(RIPCreateImageEx2(RIPGetImageType(model), width, height, RIPGetHRes(model), RIPGetVRes(model),
                                            kRasterTiled, background, const_cast<__RPALETTE*>(RIPGetPalette(model))));
}

/// Clips `target` to the frame of what the image covers, for as long as `clip` holds it; `clip` stays empty when the
/// port refuses.
void PushFrameClip(std::optional<ScopedClip>& clip, IUDI* target, const RIPImagePlacement& placement) {
    // No target counts the same as a refusal: `clip` stays empty, and ResampleImageAxisAligned
    // falls back to a footprint mask.
    if (!target)
        return;
    CPolygonSet frame(10, 10);
    VekCrv::RectanglePath corners = VekCrv::BuildRectangle(placement.cropRect);
    // The corners are moved one by one and passed on as a polygon, so a rotated or skewed crop
    // keeps its slanted edges instead of growing into its bounding box.
    placement.matrix.TransformPoints(std::span<tagPOINT>(corners.points));
    frame.AddPolygon(4, corners.points.data());
    UDIRGN region = frame.region();
    clip.emplace(*target, UDI_CLIPPINGREGION{&region, kClipModeIntersect});
    // Emplacing fills the optional even when the push failed. The reset restores the rule the
    // caller relies on: a filled `clip` means the clip is in force.
    if (!clip->pushed())
        clip.reset();
}

}  // namespace

// Draws a rotated or skewed image into an upright raster that exactly fills the visible box, so
// the port below gets an identity matrix. Plates and mask go through one and the same matrix,
// which keeps them aligned with each other. Nothing in `work` changes until all of them have been
// resampled.
void CBitmapFilter::ResampleImageAxisAligned(ImageWork& work) {
    RIPImagePlacement& placement = work.placement;
    const _RIMAGE* first = work.images.First();
    const int32_t width = RIPGetWidth(first);
    const int32_t height = RIPGetHeight(first);
    tagRECT frame{};
    TOVIMGTransformRect(&frame, &placement.matrix, &placement.cropRect, true);
    const double scale = double(Extent(frame.left, frame.right) + Extent(frame.bottom, frame.top)) /
                         double(Extent(placement.cropRect.left, placement.cropRect.right) +
                                Extent(placement.cropRect.bottom, placement.cropRect.top)) *
                         0.5;
    // Document units in one output pixel, which is about as large as one of the source.
    const double pixelX =
        std::max(double(Extent(placement.imageRect.left, placement.imageRect.right)) / width * scale, 1e-9);
    // The lower bound keeps the pixel size above zero, since the grid size and `toPixels` both
    // divide by it.
    const double pixelY =
        std::max(double(Extent(placement.imageRect.bottom, placement.imageRect.top)) / height * scale, 1e-9);
    // The output grid starts at the corner of the visible box and covers it with whole pixels. Laid from the
    // corner of the turned frame instead, it would be shifted against the box it is placed on by up to a pixel.
    const tagRECT& visible = work.visibleBox;
    // Rounding up lets the last pixel cover a partial rest: 1001 units at 2.5 units per pixel give
    // 400.4, hence 401 pixels. Saturating keeps a huge quotient within 32 bits, and the minimum of
    // 1 keeps the raster from being empty.
    const int32_t outWidth = std::max(1, vek::Saturate(std::ceil(Extent(visible.left, visible.right) / pixelX)));
    const int32_t outHeight = std::max(1, vek::Saturate(std::ceil(Extent(visible.bottom, visible.top) / pixelY)));

    // Source pixels to output pixels: into the image rectangle, through the matrix, onto the visible box.
    const MATRIX fromPixels{double(Extent(placement.imageRect.left, placement.imageRect.right)) / width,
                            0,
                            double(placement.imageRect.left),
                            0,
                            double(Extent(placement.imageRect.bottom, placement.imageRect.top)) / height,
                            double(placement.imageRect.bottom)};
    const MATRIX toPixels{1 / pixelX, 0,          -double(visible.left) / pixelX,
                          0,          1 / pixelY, -double(visible.bottom) / pixelY};
    // The factors apply from right to left. With an identity placement matrix, an image at left
    // 1000 with 10 units per source pixel puts source pixel 5 at 1050; with the visible box also
    // at 1000 and `pixelX` 5, that is output pixel 10.
    const MATRIX toOutput = toPixels * placement.matrix * fromPixels;

    _RS state = StateFor(*this);
    // New plates gather here first. If a later one fails, the return frees those already made and
    // the image list still holds its old entries.
    std::vector<vek::RasterPtr> plates;
    for (const _RIMAGE* plate : work.images.Images()) {
        vek::RasterPtr resampled = NewRasterLike(plate, outWidth, outHeight, nullptr);
        if (!resampled || !RIPAffineDistort(&state, plate, resampled.get(), toOutput))
            return;
        plates.push_back(std::move(resampled));
    }
    // A mask keeps its kind: one bit stays one bit, levels stay levels.
    vek::RasterPtr mask;
    // Level 0 means not drawn, so mask pixels that the turned source does not reach stay masked
    // out.
    const CLR_COLORSPEC clear = CLR_COLORSPEC::MakeGRAY(0);
    if (const _RIMAGE* source = work.masks.First()) {
        mask.reset(RIPCreateImageEx(RIPGetImageType(source), outWidth, outHeight, RIPGetHRes(source),
                                    RIPGetVRes(source), kRasterTiled, &clear));
        if (!mask || !RIPAffineDistort(&state, source, mask.get(), toOutput))
            return;
    }

    // The clip comes after the last early return, so a failed resampling cannot leave one behind
    // in `work`. It also has to come before `placement` is overwritten below, because it is built
    // from the old crop rectangle and matrix.
    PushFrameClip(work.frameClip, GetClipTarget(), placement);
    if (!work.frameClip) {
        // Without a clip, the footprint of the turned image masks what lies beside it in the upright raster.
        const CLR_COLORSPEC full = CLR_COLORSPEC::MakeGRAY(255);
        // A fully set raster of the source's size, sent through the same matrix as the plates,
        // marks exactly the output pixels that the turned image covers.
        const vek::RasterPtr whole(RIPCreateImageEx(kRasterMono, width, height, 0, 0, kRasterTiled, &full));
        vek::RasterPtr footprint(RIPCreateImageEx(kRasterMono, outWidth, outHeight, 0, 0, kRasterTiled, &clear));
        // How the footprint joins the mask depends on what is there. With no mask it becomes the
        // mask; a one-bit mask is ANDed with it; a mask with levels is multiplied by an eight-bit
        // copy, which keeps the soft levels inside the footprint and removes those outside.
        if (whole && footprint && RIPAffineDistort(&state, whole.get(), footprint.get(), toOutput)) {
            if (!mask)
                mask = std::move(footprint);
            else if (RIPGetImageType(mask.get()) == kRasterMono)
                RIPStretchBlitInContext(&state, mask.get(), footprint.get(), kRopAnd);
            else if (const vek::RasterPtr levels(
                         RIPCreateImageEx(kRasterCoverage, outWidth, outHeight, 0, 0, kRasterTiled, &clear));
                     levels && RIPStretchBlitInContext(&state, levels.get(), footprint.get(), kRopCopy))
                RIPMultSoftMaskEx(mask.get(), 0, 0, levels.get(), 0, 0, outWidth, outHeight);
        }
    }

    work.images.Adopt(std::move(plates));
    if (mask)
        work.masks.Adopt(std::move(mask));
    // The rasters now lie upright on the visible box, so the image and crop rectangles are both
    // that box and the matrix is the identity. Keeping the old matrix would turn the image a
    // second time. `visible` refers to `work`, not to `placement`, so the assignment does not
    // disturb its own source.
    placement = {visible, visible, MATRIX()};
    RIPNormalizePlacement(placement);
    work.placementFixed = true;
}

// Replaces the image's clipping curve by a one-bit mask of the raster's size: the curve is taken
// back through the placement into pixels, filled, and combined with an existing mask. Any early
// return keeps both the curve and the old mask, so the image is still described as before.
void CBitmapFilter::ClipImageToCurve(ImageWork& work) {
    const RIPImagePlacement& placement = work.placement;
    const _RIMAGE* first = work.images.First();
    const int32_t width = RIPGetWidth(first);
    const int32_t height = RIPGetHeight(first);
    // A copy is inverted, as `placement` itself must keep the forward matrix. A matrix that
    // flattens the image to a line has no inverse, and the curve then stays on the image.
    MATRIX inverse = placement.matrix;
    if (!inverse.Invert(kInversionTolerance))
        return;
    // The edges of the image rectangle are those of its outer pixels, so that a curve along a pixel boundary cuts
    // there and not a pixel before it.
    const auto span = [](int32_t low, int32_t high) { return double(std::max<int64_t>(int64_t{high} - low, 1)); };
    // Pixels per document unit: 100 pixels across 0 to 1000 give 0.1, so a point at 250 lands on
    // pixel 25. Unlike Extent, `span` leaves out the extra unit, and its minimum of 1 prevents a
    // division by zero when the edges coincide.
    const double perUnitX = width / span(placement.imageRect.left, placement.imageRect.right);
    const double perUnitY = height / span(placement.imageRect.bottom, placement.imageRect.top);
    const vek::PathView curve = work.image.Path();
    // Two parallel arrays: flag i belongs to point i, so points must not be dropped or merged
    // here.
    std::vector<tagPOINT> pixels(curve.size());
    std::vector<RIPCurveFlags> flags(curve.size());
    for (size_t i = 0; i < curve.size(); ++i) {
        const TamMath::Vector2d p = inverse.TransformPoint(TamMath::ToVector(curve.points[i]));
        // Curve points may lie far outside the image, and saturating keeps such a point at the end
        // of the 32-bit range instead of overflowing.
        pixels[i] = {vek::Saturate((p.x - placement.imageRect.left) * perUnitX),
                     vek::Saturate((p.y - placement.imageRect.bottom) * perUnitY)};
        flags[i] = vek::ToRipCurveFlags(curve.types[i]);
    }

    const CLR_COLORSPEC black = CLR_COLORSPEC::MakeGRAY(0);
    vek::RasterPtr mask(
        RIPCreateImageEx(kRasterMono, width, height, RIPGetHRes(first), RIPGetVRes(first), kRasterTiled, &black));
    if (!mask)
        return;
    _RS state = StateFor(*this);
    // The raster starts at 0 and the fill writes 255, so only the inside of the curve becomes
    // drawn.
    RIPChangeFillMode(state.fillMode, kRipFillSolid, false, CLR_COLORSPEC::MakeGRAY(255));
    if (!RIPCurve(&state, mask.get(), pixels, flags))
        return;
    // The AND keeps a pixel only where the curve and the earlier mask both draw it. It must run
    // before Adopt, which replaces that earlier mask.
    if (const _RIMAGE* previous = work.masks.First())
        RIPStretchBlitInContext(&state, mask.get(), previous, kRopAnd);
    work.masks.Adopt(std::move(mask));
    // The mask now does the curve's work. Count and both pointers are cleared together so that no
    // later step reads a path or clips by it again.
    work.image.count = 0;
    work.image.points = nullptr;
    work.image.nodeTypes = nullptr;
}

// Turns a one-bit image into a coloured raster, with the outline's colour as ink and the uniform
// fill's colour as paper. The image stays one-bit if the outline does not draw, the fill is
// missing or not uniform, the colours are plain black on white, or a raster cannot be made.
void CBitmapFilter::ColorizeMonoImage(ImageWork& work) {
    const DISPATTRIB* bundle = work.image.attrib;
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    if (!TOVOutlineDraws(outline))
        return;
    const bool uniform = fill && fill->GetType() == TovFillType::Uniform;
    if (!uniform)
        return;
    const CLR_COLORSPEC& foreground = outline->color;
    const CLR_COLORSPEC& background = fill->GetUniform().color;

    IUDI* child = GetChildPort();
    // The context of the port below decides what counts as black and white here; a default one
    // stands in if there is no such port or it has none.
    const ColorSystem::ColorContext* found = child ? AskColorContext(*child) : nullptr;
    const ColorSystem::ColorContext context = found ? *found : ColorSystem::ColorContext();
    CLR_COLORSPEC rgb;
    // Pure CMYK black is compared directly, because a colour conversion can turn it into a dark
    // grey that would fail the RGB test. If the conversion fails, the colour counts as not black
    // and the image is coloured.
    const bool blackForeground = foreground == CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100) ||
                                 (WClrConvert::ConvertColorSpec(rgb, ClrColorType::Rgb, foreground, context) &&
                                  rgb.GetRed() == 0 && rgb.GetGreen() == 0 && rgb.GetBlue() == 0);
    const bool whiteBackground = background == CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0) ||
                                 (WClrConvert::ConvertColorSpec(rgb, ClrColorType::Rgb, background, context) &&
                                  rgb.GetRed() > 254 && rgb.GetGreen() > 254 && rgb.GetBlue() > 254);
    // Black on white is the one pair that is left as a one-bit image.
    if (blackForeground && whiteBackground)
        return;

    const _RIMAGE* mono = work.images.First();
    const int32_t width = RIPGetWidth(mono);
    const int32_t height = RIPGetHeight(mono);
    _RS state = StateFor(*this);
    vek::RasterPtr colored;
    if (child && CanDraw(*child, kEffectImageType)) {
        // Two colours fit a palette: the ink first, which the raster starts in, then the paper.
        __RPALETTE* palette = RIPCreatePalette(kPaletteRGB, 2);
        // The palette belongs to this method until a raster exists to take ownership of it. If
        // setting an entry or creating the raster fails, `colored` is still null and the palette
        // is destroyed below.
        if (palette && RIPSetPaletteEntry(palette, 0, foreground) && RIPSetPaletteEntry(palette, 1, background))
            colored.reset(RIPCreatePalettedImageEx2(palette, width, height, 8, 1, RIPGetHRes(mono), RIPGetVRes(mono),
                                                    kRasterTiled));
        if (colored)
            RIPSetPaletteOwnership(colored.get(), true);
        else
            RIPDestroyPalette(palette);
    } else {
        // The raster starts out filled with the ink, as in the palette branch, so after either one
        // only the paper is left to paint.
        colored.reset(RIPCreateImageEx2(kRasterBGR, width, height, RIPGetHRes(mono), RIPGetVRes(mono), kRasterTiled,
                                        &foreground, nullptr, &state.colorContext));
    }
    if (!colored)
        return;
    // The set bits of a one-bit image are its paper, which takes the fill's colour.
    const std::unique_ptr<_RMASK, vek::RasterDeleter> paper(RIPCreateMaskFromBWImage(mono));
    // The rectangle runs left, top, right, bottom with inclusive edges, hence the height and width
    // less one.
    if (!paper ||
        !RIPScanlineROP(&state, colored.get(), {0, height - 1, width - 1, 0}, paper.get(), background, kRopCopy))
        return;
    // The swap waits until the paper is painted, so a failure leaves the one-bit image and its
    // kind together.
    work.images.Adopt(std::move(colored));
    work.image.kind = kImageKindOrdinary;
}

// Reduces a mask with levels to one bit per pixel: level 127 is dropped, 128 is kept. No mask, or
// one that already has a single bit, is left alone, and so is a soft mask whose replacement cannot
// be made.
void CBitmapFilter::HardenMask(ImageWork& work) {
    const _RIMAGE* mask = work.masks.First();
    if (!mask || RIPGetBitsPerPlane(mask) * RIPGetPlanes(mask) <= 1)
        return;
    vek::RasterPtr hard(RIPCreateImageEx(kRasterMono, RIPGetWidth(mask), RIPGetHeight(mask), RIPGetHRes(mask),
                                         RIPGetVRes(mask), kRasterTiled));
    if (hard &&
        RIPSetBWImgFromGrayImg(hard.get(), 0, 0, mask, 0, 0, RIPGetWidth(mask), RIPGetHeight(mask), kDrawnLevel))
        work.masks.Adopt(std::move(hard));
}

// Brings the raster into a type that the port below can draw. Success also covers the cases where
// nothing is changed; the failure code means that a conversion was needed and could not be carried
// out, with the image list untouched.
UDI_RC CBitmapFilter::ConvertImageType(ImageWork& work) {
    IUDI* child = GetChildPort();
    const _RIMAGE* raster = work.images.First();
    uint32_t type = RIPGetImageType(raster);
    if (!child || CanDrawImageType(*child, type))
        return UDIRC_OK;
    R_IMG_ENUM target = kRasterBGR;
    // The types that return here stay as they are even though the port did not accept them. A
    // paletted raster is kept only for a duotone; otherwise it becomes BGR like the unlisted
    // types. The two single-channel types go to gray, which needs no colour channels.
    switch (type) {
        case kRasterBGR:
        case kRasterGray:
        case kRasterMono:
        case kRasterRGBA:
        case kRasterBGRA: return UDIRC_OK;
        case kRasterPaletted:
            if (UDIIMGIsDuotone(work.Handle()))
                return UDIRC_OK;
            break;
        case kRasterGrayAlias:
        case kRasterCoverage: target = kRasterGray; break;
        default: break;
    }
    _RS state = StateFor(*this);
    vek::RasterPtr converted(RIPCreateImageEx2(target, RIPGetWidth(raster), RIPGetHeight(raster), RIPGetHRes(raster),
                                               RIPGetVRes(raster), kRasterTiled));
    if (!converted || !RIPStretchBlitInContext(&state, converted.get(), raster, kRopCopy))
        return UDIRC_FAILED;
    work.images.Adopt(std::move(converted));
    return UDIRC_OK;
}

// Draws a masked image without a mask: the drawn mask pixels are split into rectangles, and each
// is cut out of the image and sent as a plain image of its own. Equal runs in successive rows
// merge into one block, which keeps the number of pieces down. A null matrix means identity, a
// null crop the whole image.
UDI_RC CBitmapFilter::DrawMaskedImageAsRects(DISPATTRIB* bundle, UDIIMG* image, uint32_t kind, const tagRECT* imageRect,
                                             const MATRIX* matrix, const tagRECT* cropRect) {
    IUDI* child = GetChildPort();
    if (!child || !image || !imageRect)
        return UDIRC_BADPARAM;
    RIPImagePlacement placement{cropRect ? *cropRect : *imageRect, *imageRect, matrix ? *matrix : MATRIX()};
    RIPNormalizePlacement(placement);
    _RIMAGE* mask = nullptr;
    std::vector<_RIMAGE*> plates;
    _RIMAGE* raster = GetImageRasterForDevice(image, &mask, child, &placement, image->deviceN ? &plates : nullptr);
    if (!raster || !mask)
        return raster ? UDIRC_OK : UDIRC_FAILED;
    // Without separate plates the raster acts as the only one, so the cutting below has a single
    // path for both cases.
    if (plates.empty())
        plates.push_back(raster);

    const tagRECT& whole = placement.imageRect;
    const tagRECT& crop = placement.cropRect;
    const int32_t maskWidth = RIPGetWidth(mask);
    const int32_t maskHeight = RIPGetHeight(mask);
    // Document units per mask pixel; 1000 units across 100 mask columns give 10.
    const double sx = double(int64_t{whole.right} - whole.left) / maskWidth;
    const double sy = double(int64_t{whole.top} - whole.bottom) / maskHeight;
    // The differences of coordinates can need 33 bits.
    const auto offset = [](int32_t from, int32_t to) { return double(int64_t{to} - from); };
    const int32_t firstColumn = std::max(0, vek::Saturate(std::floor(offset(whole.left, crop.left) / sx)));
    // The end is exclusive and rounded up, so a partly visible column still counts. With `sx` 10
    // and the crop ending 755 units in, (755 + 9) / 10 rounds down to 76, and column 75 is the
    // last one looked at.
    const int32_t endColumn =
        std::min(maskWidth, vek::Saturate(std::floor((offset(whole.left, crop.right) + sx - 1) / sx)));
    const int32_t firstRow = std::max(0, vek::Saturate(std::floor(offset(whole.bottom, crop.bottom) / sy)));
    const int32_t endRow =
        std::min(maskHeight, vek::Saturate(std::floor((offset(whole.bottom, crop.top) + sy - 1) / sy)));
    if (firstColumn >= endColumn || firstRow >= endRow)
        return UDIRC_OK;

    // A one-bit or eight-bit mask is read as it lies; any other is copied row by row into eight bits first.
    const bool oneBit = RIPGetBitsPerPlane(mask) == 1;
    const bool direct = oneBit || RIPGetImageType(mask) == kRasterCoverage;
    // One-bit rows are packed eight pixels to a byte, so 100 columns need 13 bytes, plus 4 spare
    // ones.
    std::vector<uint8_t> row(static_cast<size_t>(oneBit ? (maskWidth + 7) / 8 : maskWidth) + 4);
    // The leftmost pixel is the highest bit of its byte: pixel 10 is bit 5 of byte 1.
    const auto drawn = [&](int32_t x) { return oneBit ? (row[x / 8] >> (7 - x % 8) & 1) != 0 : row[x] >= kDrawnLevel; };
    const vek::RasterPtr grayRow(direct ? nullptr
                                        : RIPCreateImageEx(kRasterCoverage, maskWidth, 1, 0, 0, kRasterSingleTile));
    if (!direct && !grayRow)
        return UDIRC_FAILED;

    // A run of drawn columns, both ends included, that has stayed the same since `startRow`. The
    // end row is not stored, as it is known only when the run changes.
    struct Block {
        int32_t first, last, startRow;
    };
    std::vector<Block> open;
    const ColorSystem::ColorContext* found = AskColorContext(*this);
    const ColorSystem::ColorContext context = found ? *found : ColorSystem::ColorContext();
    _RS state = StateFor(*this);
    FirstFailure failure;
    // Cuts one block out of every plate and sends it to the port below. `endOfBlock` is the row
    // after the last one, so the height is a plain difference. An early return gives up this block
    // only; the scan goes on with the next.
    const auto draw = [&](const Block& block, int32_t endOfBlock) {
        const int32_t w = block.last - block.first + 1;
        const int32_t h = endOfBlock - block.startRow;
        std::vector<vek::RasterPtr> parts;
        for (const _RIMAGE* plate : plates) {
            // A plate may have another resolution than the mask, so block edges are scaled. With a
            // plate 200 wide and a mask 100 wide, columns 10 to 14 become plate columns 20 to 29.
            const double px = double(RIPGetWidth(plate)) / maskWidth;
            const double py = double(RIPGetHeight(plate)) / maskHeight;
            vek::RasterPtr part =
                NewRasterLike(plate, std::max(1, vek::Round(w * px)), std::max(1, vek::Round(h * py)), nullptr);
            const tagRECT from{vek::Round(block.first * px), vek::Round(endOfBlock * py) - 1,
                               vek::Round((block.last + 1) * px) - 1, vek::Round(block.startRow * py)};
            if (!part || !RIPStretchBlitInContext(&state, part.get(),
                                                  {0, RIPGetHeight(part.get()) - 1, RIPGetWidth(part.get()) - 1, 0},
                                                  plate, from, kRopCopy))
                return failure.Note(UDIRC_NOMEMORY);
            parts.push_back(std::move(part));
        }
        tagRECT rect{};
        // Positions count from the corner of the crop, where `firstColumn` and `firstRow` are
        // placed. With `crop.left` 250, `sx` 10 and `firstColumn` 25, a block over columns 30 to
        // 34 spans 300 to 350 before the overlap is added.
        rect.left = vek::Saturate(crop.left + std::floor((block.first - firstColumn) * sx));
        rect.right = vek::Saturate(rect.left + std::floor(w * sx + 0.5));
        rect.bottom = vek::Saturate(crop.bottom + std::floor((block.startRow - firstRow) * sy));
        rect.top = vek::Saturate(rect.bottom + std::floor(h * sy + 0.5));
        RIPInflateRRect(rect, kBlockOverlap, kBlockOverlap);
        std::vector<_RIMAGE*> rasters;
        rasters.reserve(parts.size());
        for (const vek::RasterPtr& part : parts)
            rasters.push_back(part.get());
        udi::ImagePtr piece(CreateImageHandleLike(image, rasters.front(), nullptr, image->deviceN ? &rasters : nullptr,
                                                  image->deviceN.get(), context));
        if (!piece)
            return failure.Note(UDIRC_NOMEMORY);
        // The rasters are let go only once the handle exists and owns them. Releasing earlier
        // would leak them when the handle cannot be made; not releasing would free them twice.
        for (vek::RasterPtr& part : parts)
            (void)part.release();
        // The drawing call takes pointers to non-const values, so it gets copies and the placement
        // stays intact for the following blocks.
        MATRIX sent = placement.matrix;
        tagRECT imageArea = rect;
        tagRECT cropArea = rect;
        failure.Note(UDIDrawImage(child, bundle, piece.get(), kind, &imageArea, &sent, &cropArea, nullptr,
                                  kCutPictureFileId, nullptr));
    };

    // The loop runs one step past the last row. In that step nothing is read and `next` stays
    // empty, so all blocks still open are closed and drawn; stopping at `endRow` would lose those
    // that reach the upper edge.
    for (int32_t y = firstRow; y <= endRow; ++y) {
        const bool inside = y < endRow;
        if (inside && direct) {
            RIPGetImageData(mask, 0, y, maskWidth, 1, row);
        } else if (inside) {
            RIPStretchBlitInContext(&state, grayRow.get(), 0, 0, maskWidth, 1, nullptr, mask, 0, y, maskWidth, 1,
                                    nullptr, kRopCopy);
            RIPGetImageData(grayRow.get(), 0, 0, maskWidth, 1, row);
        }
        std::vector<Block> next;
        int32_t x = firstColumn;
        while (inside && x < endColumn) {
            if (!drawn(x)) {
                ++x;
                continue;
            }
            const int32_t first = x;
            while (x < endColumn && drawn(x))
                ++x;
            const int32_t last = x - 1;
            // Only a run with exactly the same ends continues a block. If rows 3 to 5 hold columns
            // 10 to 20 and row 6 holds 10 to 21, the first block is drawn with end row 6, three
            // rows high, and a new one starts at row 6.
            const auto extended = std::find_if(open.begin(), open.end(),
                                               [&](const Block& b) { return b.first == first && b.last == last; });
            if (extended != open.end()) {
                // The block is copied before it is erased, and keeps its old `startRow`. Erasing
                // it means that what remains in `open` after the row is exactly what has ended.
                next.push_back(*extended);
                open.erase(extended);
            } else {
                next.push_back({first, last, y});
            }
        }
        for (const Block& closed : open)
            draw(closed, y);
        open = std::move(next);
    }
    return failure.result();
}
