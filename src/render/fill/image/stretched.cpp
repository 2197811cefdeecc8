// Upright images in one piece, and the working images, colours and outputs that the banded path shares.
#include <cstdlib>

#include "core/preferences.h"
#include "render/fill/image/draw_context.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/fill/image_geometry.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/crop.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/dc/region.h"
#include "vekplatform/math/device_rect.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

namespace VekGfx::image_dc {
namespace {

// Printers take these as RGB.
bool IsPrintedAsRgb(R_IMG_ENUM type) {
    return type == kRasterCMYK || type == kRasterLab || type == kRasterBGRAlias;
}

// The answer goes into `greyOrOneBit`, which lets OutputPrinterImage use the pixels without a
// converted copy.
bool IsGrey(R_IMG_ENUM type) {
    return type == kRasterGray || type == kRasterGrayAlias;
}

/// Reflects `rect` across the middle of `about`, horizontally or vertically.
void Reflect(tagRECT& rect, const tagRECT& about, bool across) {
    if (across) {
        // Reflecting keeps the size and the order of the edges, so a single shift does it. Within
        // 0 to 99, a rectangle from 10 to 29 shifts by 99 - 39 = 60, to 70 to 89. The sums are 64
        // bits wide because two int32_t edges can overflow.
        const int64_t shift = int64_t{about.left} + about.right - (int64_t{rect.left} + rect.right);
        rect.left = vek::Saturate(rect.left + shift);
        rect.right = vek::Saturate(rect.right + shift);
    } else {
        const int64_t shift = int64_t{about.bottom} + about.top - (int64_t{rect.bottom} + rect.top);
        rect.bottom = vek::Saturate(rect.bottom + shift);
        rect.top = vek::Saturate(rect.top + shift);
    }
}

/// Two colours on the pixels of a one-bit image: the context's text colour for 0 and its background for 1.
vek::RasterPtr OneBitToPalettedImage(const _RIMAGE* oneBit, HDC hdc) {
    vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 2));
    if (!palette)
        return nullptr;
    for (const auto& [index, color] : {std::pair{0, GetTextColor(hdc)}, {1, GetBkColor(hdc)}})
        RIPSetPaletteEntry(palette.get(), index, RGBDATA{GetBValue(color), GetGValue(color), GetRValue(color)});
    RIPResetPalLookup(palette.get());
    const int32_t width = RIPGetWidth(oneBit);
    const int32_t height = RIPGetHeight(oneBit);
    vek::RasterPtr paletted(RIPCreatePalettedImageEx(palette.get(), width, height, 1, 1, 0, 0, kRasterSingleTile));
    // The one-bit pixels are copied unchanged as indices into the two-entry palette. If this
    // fails, the palette and the raster still have separate owners, and each is freed once.
    if (!paletted || !RIPGetImageData(oneBit, 0, 0, width, height, vek::RasterBytes(paletted.get())))
        return nullptr;
    // The raster takes over the palette, so the local owner must let go of it; otherwise it would
    // be freed twice. The order matters little to the result, but both steps are needed.
    RIPSetPaletteOwnership(paletted.get(), true);
    static_cast<void>(palette.release());
    return paletted;
}

/// Keeps drawing inside a rectangle of device pixels for a scope.
class ScopedDeviceClip {
public:
    ScopedDeviceClip(HDC hdc, const tagRECT& pixels) : m_hdc(hdc), m_previous(CreateRectRgn(0, 0, 0, 0)) {
        // GetClipRgn fills an existing region, which is why an empty one is created first. It
        // returns 1 when there is a clip; 0 means none, and then the destructor removes the clip
        // instead of restoring one.
        m_hadClip = m_previous && GetClipRgn(hdc, m_previous.get()) == 1;
        // A GDI region excludes its right and lower edges while these rectangles include them, so
        // each grows by one. Pixels 5 to 14 need a region from 5 to 15. The long long constant
        // avoids overflow at the largest int32_t.
        const vek::OwnedGdi<HRGN> inside(CreateRectRgn(pixels.left, pixels.bottom, vek::Saturate(pixels.right + 1LL),
                                                       vek::Saturate(pixels.top + 1LL)));
        // Intersecting keeps the drawing inside the clip that was already there.
        if (inside && m_hadClip)
            CombineRgn(inside.get(), inside.get(), m_previous.get(), RGN_AND);
        // SelectClipRgn works with a copy, so `inside` may be deleted at the end of the
        // constructor. A caller must check isSet() before drawing, or pixels could land outside
        // the rectangle.
        m_isSet = inside && SelectClipRgn(hdc, inside.get()) != RGN_ERROR;
    }
    ScopedDeviceClip(const ScopedDeviceClip&) = delete;
    ScopedDeviceClip& operator=(const ScopedDeviceClip&) = delete;
    ~ScopedDeviceClip() {
        if (m_isSet)
            SelectClipRgn(m_hdc, m_hadClip ? m_previous.get() : nullptr);
    }

    bool isSet() const { return m_isSet; }

private:
    HDC m_hdc;
    vek::OwnedGdi<HRGN> m_previous;
    bool m_hadClip = false;
    bool m_isSet = false;
};

/// The source pixels that reach any of `device` under an upright mapping, and the device pixels that they cover.
std::pair<tagRECT, tagRECT> ExactPair(const MATRIX& toDevice, const MATRIX& fromDevice, const tagRECT& device,
                                      const tagRECT& pixels) {
    // Inclusive pixels become continuous edges, then are rounded outwards. At four device pixels
    // to a source pixel, device 5 to 14 has edges 5 and 15, which map to 1.25 and 3.75 and give
    // source pixels 1 to 3. Minimum and maximum allow for mirrored mappings; two corners suffice
    // because the mapping is upright.
    std::array<TamMath::Vector2d, 2> edges{
        {{1.0 * device.left, 1.0 * device.bottom}, {device.right + 1.0, device.top + 1.0}}};
    fromDevice.TransformPoints(edges);
    tagRECT source{vek::Saturate(std::floor(std::min(edges[0].x, edges[1].x))),
                   vek::Saturate(std::ceil(std::max(edges[0].y, edges[1].y)) - 1),
                   vek::Saturate(std::ceil(std::max(edges[0].x, edges[1].x)) - 1),
                   vek::Saturate(std::floor(std::min(edges[0].y, edges[1].y)))};
    if (!RIPIntersectRRect(source, source, pixels))
        return {source, device};
    // Going back from whole source pixels gives the area they really fill. In the same example,
    // source pixels 1 to 3 have edges 4 and 16, so they cover device pixels 4 to 15, more than the
    // 5 to 14 asked for.
    edges = {{{1.0 * source.left, 1.0 * source.bottom}, {source.right + 1.0, source.top + 1.0}}};
    toDevice.TransformPoints(edges);
    const tagRECT covered{
        vek::Round(std::min(edges[0].x, edges[1].x)), vek::Round(std::max(edges[0].y, edges[1].y)) - 1,
        vek::Round(std::max(edges[0].x, edges[1].x)) - 1, vek::Round(std::min(edges[0].y, edges[1].y))};
    return {source, covered};
}

}  // namespace

const ColorSystem::ColorContext& ImageDrawContext::colorContext() const {
    return RIPGetColorContext(rs.get());
}

// Screens are excluded, whatever the type or the setting. Prepare may still withdraw the answer
// for a one-bit image that is painted with a brush.
bool PrintsAsRgb(const ImageDrawContext& context, const _RIMAGE* raster) {
    return context.isPrinter && (IsPrintedAsRgb(RIPGetImageType(raster)) || context.gs->printImagesAsRgb != 0);
}

// Without a uniform background the 1 pixels must leave the page alone, so the operation keeps them
// and paints the rest with the brush. With one, both colours are known and a plain copy will do.
// The foreground colour is returned, not set; CLR_INVALID means that there is nothing to paint.
COLORREF SetOneBitColors(ImageDrawContext& context, const TOV_FILL* foreground, const TOV_FILL* background) {
    context.rop = kKeepWhereSetElseBrush;
    if (background && background->GetType() == TovFillType::Uniform) {
        SetBkColor(context.hdc,
                   WClrConvert::ConvertColorSpecToCOLORREF(background->GetUniform().color, context.colorContext()));
        context.rop = SRCCOPY;
    }
    if (!foreground || foreground->GetType() == TovFillType::None)
        return CLR_INVALID;
    SetStretchBltMode(context.hdc, COLORONCOLOR);
    return WClrConvert::ConvertColorSpecToCOLORREF(foreground->GetUniform().color, context.colorContext());
}

// The colours are read here, before Prepare changes them, so the object must be constructed ahead
// of any other change to them.
ScopedImageColors::ScopedImageColors(ImageDrawContext& context)
    : m_context(context), m_background(GetBkColor(context.hdc)), m_text(GetTextColor(context.hdc)) {}

// The body runs before the members are destroyed, so the dither brush is out of the device context
// by the time its owner deletes it.
ScopedImageColors::~ScopedImageColors() {
    if (m_previousBrush)
        SelectObject(m_context.hdc, m_previousBrush);
    SetTextColor(m_context.hdc, m_text);
    SetBkColor(m_context.hdc, m_background);
}

// A true result means that drawing can go on. After false, `failed` tells an error from an image
// without a foreground, which simply needs no drawing.
bool ScopedImageColors::Prepare(bool oneBit, bool& toRgb, bool& failed) {
    failed = false;
    SetBkColor(m_context.hdc, vek::kWhiteColorRef);
    if (!oneBit) {
        m_previousBrush = SelectObject(m_context.hdc, GetStockBrush(WHITE_BRUSH));
        return true;
    }
    const COLORREF color = SetOneBitColors(m_context, m_context.foregroundFill, m_context.backgroundFill);
    if (color == CLR_INVALID)
        return false;
    SetTextColor(m_context.hdc, color);
    if (m_context.rop == SRCCOPY)
        return true;
    // The brush supplies the colour here and the operation needs the bare bits, so the image must
    // not become RGB. The foreground fill cannot be null at this point, since that would have
    // given CLR_INVALID.
    toRgb = false;
    m_ditherBrush.reset(RIPCreateDitherBrush(m_context.foregroundFill->GetUniform().color, m_context.colorContext()));
    failed = !m_ditherBrush;
    if (!failed)
        m_previousBrush = SelectObject(m_context.hdc, m_ditherBrush.get());
    return !failed;
}

OutputRoutine ChooseImageOutput(bool isPrinter, bool oneBit) {
    // The screen routine handles one-bit images itself, so the type matters just for printers. The
    // three routines share one signature, and the banded path can use whichever is returned.
    if (!isPrinter)
        return OutputScreenImage;
    return oneBit ? OutputOneBitImage : OutputPrinterImage;
}

vek::RasterPtr CreateCompatibleImage(const _RIMAGE* like, int32_t width, int32_t height) {
    vek::RasterPtr image(RIPCreateCompatibleImageEx(like, width, height, kRasterSingleTile));
    if (image) {
        RIPSetHRes(image.get(), 0);
        RIPSetVRes(image.get(), 0);
    }
    return image;
}

// Without a need for RGB, tints or a private copy the result is null, and the handle's raster is
// drawn directly. With `force` the caller takes null as a failure.
vek::RasterPtr CreateWorkImage(const ImageDrawContext& context, _RIMAGE* raster, int32_t width, int32_t height,
                               bool toRgb, bool force) {
    if (toRgb && RIPGetImageType(raster) != kRasterBGR)
        return vek::RasterPtr(RIPCreateImageEx(kRasterBGR, width, height, 0, 0, kRasterSingleTile));
    if (UDIIMGGetTintList(context.image) || force)
        return vek::RasterPtr(UDIIMGCreateCompatibleRIMAGE(context.image, width, height));
    return nullptr;
}

// On a successful copy `pixels` moves to the corner of the work image, so a caller has to shift
// everything else that is measured in raster coordinates by the same amount.
_RIMAGE* FillWorkImage(ImageDrawContext& context, _RIMAGE* raster, tagRECT& pixels, _RIMAGE* work, bool toRgb) {
    if (!work)
        return raster;
    const int32_t width = vek::RRectWidth(pixels);
    const int32_t height = vek::RRectHeight(pixels);
    if (width < 1 || height < 1)
        return work;
    bool copied = false;
    // A one-bit image that turns into RGB takes its two colours from the device context, by way of
    // a paletted image. ScopedImageColors::Prepare must therefore have run before this.
    if (toRgb && RIPGetImageType(raster) == kRasterMono && context.rop == SRCCOPY) {
        const vek::RasterPtr paletted = OneBitToPalettedImage(raster, context.hdc);
        copied = paletted && RIMAGECopyRect(work, 0, 0, width, height, paletted.get(), pixels.left, pixels.bottom,
                                            &context.colorContext());
    } else {
        copied = UDIIMGGetRect(context.image, work, 0, 0, width, height, raster, pixels.left, pixels.bottom,
                               context.colorContext());
    }
    if (copied)
        pixels = vek::RRectAt(0, 0, width, height);
    return work;
}

int ReportImageProgress(const TOV_GRAPHICSTATE* gs, int done, int total, bool stepped) {
    if (!gs || !gs->progress)
        return 0;
    if (!stepped)
        return gs->progress(gs->progressData);
    // A printer shows fifty steps over a whole image, however it is cut.
    constexpr int32_t kSteps = 50;
    // The count carries over between the calls for one image, so pieces must be reported in order,
    // starting with 1, which resets it. There is one count per thread.
    thread_local int64_t reported = 0;
    if (done == 1)
        reported = 0;
    // With ten pieces, the first gives 5 steps and the second 10, so each makes five calls. With
    // more than fifty pieces, some make none and return 0. A total of zero or less completes the
    // fifty.
    const int64_t steps = total > 0 ? MulDiv(kSteps, done, total) : kSteps;
    int result = 0;
    for (; reported < steps; ++reported)
        result = gs->progress(gs->progressData);
    return result;
}

bool DrawImageStretched(ImageDrawContext& context, const MATRIX& full, const MATRIX& toDevice, const MATRIX& fromDevice,
                        const tagRECT& devDest, const tagRECT& srcPix, const tagRECT& devPart, const tagRECT& visible) {
    _RIMAGE* raster = context.raster;
    tagRECT device{};
    tagRECT pixels{};
    // Masks are made at the device's size, so only what shows counts: an image much enlarged reaches far beyond it.
    if (!RIPIntersectRRect(pixels, vek::RasterRect(raster), srcPix) || !RIPIntersectRRect(device, devDest, devPart) ||
        !RIPIntersectRRect(device, device, visible))
        return true;
    // The margin of one device pixel, and of one source pixel after mapping, keeps rounding from
    // losing pixels at the edges. Cutting to the reached pixels also keeps the work image small
    // when a great enlargement shows just a few of them.
    tagRECT widened = device;
    RIPInflateRRect(widened, 1, 1);
    tagRECT reached = MapRect(fromDevice, widened, true);
    RIPInflateRRect(reached, 1, 1);
    if (!RIPIntersectRRect(pixels, pixels, reached))
        return true;
    const int32_t pw = vek::RRectWidth(pixels);
    const int32_t ph = vek::RRectHeight(pixels);
    const int32_t dw = vek::RRectWidth(device);
    const int32_t dh = vek::RRectHeight(device);

    const R_IMG_ENUM type = RIPGetImageType(raster);
    const bool oneBit = type == kRasterMono;
    bool toRgb = PrintsAsRgb(context, raster);
    ScopedImageColors colors(context);
    // Preparing comes before the work image is made, because it can clear `toRgb` and sets the
    // operation and colours that filling the work image reads. `colors` puts the device context
    // back on every return below.
    bool failed = false;
    if (!colors.Prepare(oneBit, toRgb, failed))
        return !failed;

    // Device rows run down, so an image whose y is not turned over by the mapping must be.
    const bool mirror = full.m11 < 0;
    const bool flip = full.m22 >= 0;
    context.greyOrOneBit = oneBit || IsGrey(type);
    // Mirroring and flipping change pixels in place, so they need a private copy; the raster in
    // the context belongs to the handle and may be drawn again.
    const bool force = mirror || flip || (context.isPrinter && (type == kRasterBGR || type == kRasterGray));
    const vek::RasterPtr work = CreateWorkImage(context, raster, pw, ph, toRgb, force);
    if (force && !work)
        return false;

    // This matrix starts at the corner of `pixels`, and like the exact pair and the footprint it
    // must be taken now: filling the work image may move `pixels` to the origin.
    const MATRIX pixelsToDevice = Preceded(toDevice, pixels.left, pixels.bottom);
    // A printer stretches the source rectangle onto the device rectangle, so the two must cover each other exactly;
    // the pixels beyond the drawn part are clipped.
    auto [exactPixels, exactDevice] = ExactPair(toDevice, fromDevice, device, pixels);
    _RIMAGE* mask = context.mask;
    vek::RasterPtr ownMask;
    // Where the pixels that are drawn land: turned over, they must land there again.
    const tagRECT footprint = MapRect(toDevice, pixels, true);
    if (work) {
        const bool isWhole = pw == RIPGetWidth(raster) && ph == RIPGetHeight(raster);
        // The mask needs a copy when it is cut to match the work image, or when it will be turned
        // over in place. Under a clip the matrix does the turning, so a whole mask can be shared.
        if (mask && !(isWhole && (!(mirror || flip) || context.hasClip()))) {
            ownMask = CreateCompatibleImage(mask, pw, ph);
            if (!ownMask ||
                !RIMAGEStretchBlit(context.rs.get(), ownMask.get(), 0, 0, pw, ph, mask, pixels.left, pixels.bottom, 0))
                return false;
            mask = ownMask.get();
        }
        const tagPOINT corner{pixels.left, pixels.bottom};
        raster = FillWorkImage(context, raster, pixels, work.get(), toRgb);
        // The same image pixels now have new coordinates, so the other rectangles move along: if
        // `pixels` went from left 40 to 0, they shift by -40. If nothing was copied, the shift is
        // zero.
        RIPOffsetRRect(context.imageRect, pixels.left - corner.x, pixels.bottom - corner.y);
        RIPOffsetRRect(exactPixels, pixels.left - corner.x, pixels.bottom - corner.y);
    }
    const OutputRoutine out = ChooseImageOutput(context.isPrinter, oneBit);

    if (context.hasClip()) {
        // The clip mask is a raster of its own that begins at the device rectangle's corner, hence
        // the shift by minus that corner.
        const MATRIX toMask = Followed(pixelsToDevice, -1.0 * device.left, -1.0 * device.bottom);
        _RIMAGE* clip = BuildBandClipMask(context, {device.left, device.bottom}, dw, dh, &toMask, &pixels);
        if (!clip)
            return false;
        DrawTransformedBand(context, raster, mask, pixels, pixelsToDevice, device, clip, out);
    } else {
        // The pixels turn over within the raster, and their place turns over about where they land, which reaches
        // beyond the device rectangle where the image is cropped or leaves the device.
        const tagRECT whole = vek::RasterRect(raster);
        // A mirrored image implies `force`, so `raster` is the work image here and the handle's
        // pixels stay as they were. `pixels` spans that whole raster and needs no reflection, but
        // `exactPixels` can be a part of it: in a width of 100, columns 0 to 9 become 90 to 99.
        if (mirror) {
            RIPMirrorImage(raster);
            if (mask)
                RIPMirrorImage(mask);
            Reflect(context.deviceImageRect, footprint, true);
            Reflect(exactPixels, whole, true);
        }
        if (flip) {
            RIPFlipImage(raster);
            // A printer's mask is left as it is, because its rows must run opposite to the
            // image's: here the image has just been turned, and in the case without a flip the
            // mask is turned further down.
            if (mask && !context.isPrinter)
                RIPFlipImage(mask);
            Reflect(context.deviceImageRect, footprint, false);
            Reflect(exactPixels, whole, false);
        }
        // The mask is laid with rows up in a raster of the device rectangle's size.
        tagRECT placed = context.deviceImageRect;
        Reflect(placed, device, false);
        if (mask && !flip && context.isPrinter) {
            // Flipping works in place, so a mask that still belongs to the handle is duplicated
            // first.
            if (mask != ownMask.get()) {
                ownMask.reset(RIPDuplicateImage(mask));
                mask = ownMask.get();
            }
            if (!mask || !RIPFlipImage(mask))
                return false;
        }
        if (mask && !context.isPrinter) {
            // For screens the mask is scaled to one pixel per device pixel, using the same two
            // rectangles that place the image, so that mask and image are cropped and enlarged
            // alike. It is then flipped from rows up to the device's order.
            vek::RasterPtr deviceMask = CreateCompatibleImage(mask, dw, dh);
            tagRECT shown{};
            RIPIntersectRRect(shown, device, placed);
            RIPOffsetRRect(placed, -shown.left, -shown.bottom);
            if (!deviceMask || !RIPStretchBlitInContext(context.rs.get(), deviceMask.get(), 0, 0, dw, dh, &placed, mask,
                                                        0, 0, 0, 0, &context.imageRect, kRopCopy))
                return false;
            RIPFlipImage(deviceMask.get());
            // The old private mask may have been the source of the stretch, so it can be released
            // no earlier than this.
            ownMask = std::move(deviceMask);
            mask = ownMask.get();
        }
        // As in the case where device pixels 5 to 14 need source pixels that fill 4 to 15: the
        // printer stretches onto the larger rectangle, which keeps the scale, and the clip removes
        // the surplus.
        if (context.isPrinter && exactDevice != device) {
            const ScopedDeviceClip inside(context.hdc, device);
            if (!inside.isSet())
                return false;
            out(context, exactDevice.left, exactDevice.bottom, vek::RRectWidth(exactDevice),
                vek::RRectHeight(exactDevice), raster, exactPixels.left, exactPixels.bottom,
                vek::RRectWidth(exactPixels), vek::RRectHeight(exactPixels), mask);
        } else {
            out(context, device.left, device.bottom, dw, dh, raster, pixels.left, pixels.bottom, pw, ph, mask);
        }
    }
    // An upright image is a single piece, so a printer gets all its fifty steps at once, and a
    // screen gets one call.
    ReportImageProgress(context.gs, 1, 1, context.isPrinter);
    return true;
}

}  // namespace VekGfx::image_dc
