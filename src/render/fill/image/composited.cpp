// Images that must be blended: the device's pixels are read back, the image is laid over them by the raster
// library with its opacity, mask and clip, and the result goes back to the device.
#include "render/fill/image/draw_context.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/bitmap_view.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/mask.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

namespace VekGfx::image_dc {
namespace {

constexpr int kMaxPaletteSize = 256;

/// Selects the device's palette into a memory context for a scope.
class ScopedSystemPalette {
public:
    ScopedSystemPalette(HDC device, HDC memory) : m_memory(memory) {
        const int size = GetDeviceCaps(device, SIZEPALETTE);
        if ((GetDeviceCaps(device, RASTERCAPS) & RC_PALETTE) == 0 || size < 1 || size > kMaxPaletteSize)
            return;
        std::vector<PALETTEENTRY> entries(static_cast<size_t>(size));
        if (GetSystemPaletteEntries(device, 0, entries) != entries.size())
            return;
        m_palette.reset(CreatePalette(entries));
        m_previous = m_palette ? SelectPalette(memory, m_palette.get()) : nullptr;
    }
    ScopedSystemPalette(const ScopedSystemPalette&) = delete;
    ScopedSystemPalette& operator=(const ScopedSystemPalette&) = delete;
    ~ScopedSystemPalette() {
        if (m_previous)
            SelectPalette(m_memory, m_previous);
    }

private:
    HDC m_memory;
    vek::OwnedGdi<HPALETTE> m_palette;
    HPALETTE m_previous = nullptr;
};

/// Where device pixels lie in the picture read back from `area`, whose row 0 is its bottom row on the device.
tagRECT InBackground(const tagRECT& device, const tagRECT& area) {
    return {vek::Saturate(int64_t{device.left} - area.left), vek::Saturate(int64_t{area.top} - device.bottom),
            vek::Saturate(int64_t{device.right} - area.left), vek::Saturate(int64_t{area.top} - device.top)};
}

/// Blends the turned image onto the background picture of `area` through its footprint, with the handle's opacity
/// and operation and the clip, and shows the result on the device.
void BlendTurnedInOnePass(ImageDrawContext& context, _RIMAGE* background, const tagRECT& area, const tagRECT& srcPix,
                          const MATRIX& intoBackground) {
    const int32_t w = vek::RRectWidth(area);
    const int32_t h = vek::RRectHeight(area);
    _RIMAGE* clip =
        context.hasClip() ? BuildBandClipMask(context, {area.left, area.bottom}, w, h, nullptr, nullptr) : nullptr;
    if (context.hasClip() && !clip)
        return;
    vek::RasterMaskPtr clipMask;
    if (clip) {
        RIPFlipImage(clip);
        clipMask.reset(RIPCreateMaskFromBWImage(clip));
        if (!clipMask)
            return;
        RIPSetMask(background, clipMask.get());
    }
    _RS state = *context.rs;
    RIPSetOpacity(&state, context.image->opacity);
    const RIPROP operation = (context.image->maskRop & kRopOperationBits) | kRopUseSourceMask | kRopUseSourceAlpha;
    const bool blended = RIPAffineDistortOnto(&state, context.raster, srcPix, background, intoBackground, operation);
    RIPSetMask(background, nullptr);
    if (!blended)
        return;
    context.imageRect = vek::RRectAt(0, 0, w, h);
    context.deviceImageRect = area;
    DisplayImageOnDevice(context, background, area);
}

}  // namespace

int32_t ReadDeviceBackground(_RIMAGE* target, HDC hdc, const tagRECT& devRect) {
    if (!RIPIsSingleTileImage(target))
        return 0;
    const int32_t width = RIPGetWidth(target);
    const int32_t height = RIPGetHeight(target);
    // Pixels of the device's own go straight into the target, where no palette or recorder stands between.
    if ((GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE) == 0 && vek::ReadPixelsInto(hdc, devRect, target))
        return height;
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(hdc));
    const vek::OwnedGdi<HBITMAP> bitmap(CreateCompatibleBitmap(hdc, width, height));
    BITMAPINFO* header = RIMAGECreateBitmapInfo(RIPGetImageType(target), width, height, target);
    const std::unique_ptr<BITMAPINFO, decltype(&std::free)> headerOwner(header, &std::free);
    if (!memory || !bitmap || !header)
        return 0;
    {
        const ScopedSystemPalette palette(hdc, memory.get());
        const vek::ScopedSelection selection(memory.get(), bitmap.get());
        if (!selection.selected() || !StretchBlt(memory.get(), 0, 0, width, height, hdc, devRect.left, devRect.bottom,
                                                 vek::RRectWidth(devRect), vek::RRectHeight(devRect), SRCCOPY))
            return 0;
    }
    return GetDIBits(bitmap.get(), vek::RasterBytes(target), *header);
}

bool DrawImageComposited(ImageDrawContext& context, const tagRECT& srcPix, const tagRECT& devPart,
                         const tagRECT& visible, const MATRIX& toDevice) {
    // Only what the device shows is read back: an image much enlarged may reach far beyond it.
    tagRECT area{};
    if (!RIPIntersectRRect(area, devPart, visible))
        return true;
    _RS state = *context.rs;
    const int32_t w = vek::RRectWidth(area);
    const int32_t h = vek::RRectHeight(area);
    // Reading the device writes every byte, so the image need not be filled first.
    const CLR_COLORSPEC unfilled = CLR_COLORSPEC::MakeRGB(0, 0, 0);
    const vek::RasterPtr background(RIPCreateImageEx(kRasterBGR, w, h, 0, 0, kRasterSingleTile, &unfilled));
    if (!background)
        return true;
    if (ReadDeviceBackground(background.get(), context.hdc, area) == 0)
        return false;

    _RIMAGE* raster = context.raster;
    _RIMAGE* mask = context.mask;
    vek::RasterPtr ownRaster;
    vek::RasterPtr ownMask;
    const bool turned = toDevice.IsSkewedOrRotated(kUprightTolerance);
    const TINT_LIST* tints = UDIIMGGetTintList(context.image);
    tagRECT placement = InBackground(context.deviceImageRect, area);
    if (turned || toDevice.m11 < 0 || toDevice.m22 > 0) {
        // Into the picture of the background, whose rows count up from the device's bottom.
        MATRIX intoBackground = Followed(toDevice, -1.0 * area.left, -1.0 - area.top);
        UTLStretchMatrix(intoBackground, 1, -1);
        intoBackground = Preceded(intoBackground, srcPix.left, srcPix.bottom);
        // A turned image of the device's kind, without mask or tints, blends through its opaque footprint: the
        // distortion's spans go onto the background as they come, without a copy of their own.
        if (turned && !mask && !tints && RIPGetImageType(raster) == kRasterBGR && !RIPGetAlpha(raster) &&
            state.stretchMode != kStretchSmooth) {
            BlendTurnedInOnePass(context, background.get(), area, srcPix, intoBackground);
            return true;
        }
        ownRaster = CreateCompatibleImage(raster, w, h);
        if (!ownRaster || !RIPAffineDistortEx(&state, raster, ownRaster.get(), nullptr, &srcPix, intoBackground))
            return true;
        // Without a mask the blank corners of a turned copy would cover the device: the footprint keeps them out.
        if (mask || turned) {
            const CLR_COLORSPEC hidden = CLR_COLORSPEC::MakeBW(0);
            const R_IMG_ENUM type = mask ? RIPGetImageType(mask) : kRasterCoverage;
            ownMask.reset(RIPCreateImageEx(type, w, h, 0, 0, kRasterSingleTile, &hidden));
            if (!ownMask || !RIPMemsetData(ownMask.get(), 0))
                return true;
            if (mask) {
                if (!RIPAffineDistortEx(&state, mask, ownMask.get(), nullptr, &srcPix, intoBackground))
                    return true;
            } else {
                // The opaque footprint needs no pixels of its own where one can stand for them all.
                const CLR_COLORSPEC full = CLR_COLORSPEC::MakeGRAY(255);
                const tagSIZE size{vek::RRectWidth(srcPix), vek::RRectHeight(srcPix)};
                const vek::RasterPtr pixel(RIPCreateImageEx(kRasterCoverage, 1, 1, 0, 0, kRasterSingleTile, &full));
                if (!pixel || !RIPAffineDistortUniform(&state, pixel.get(), size, ownMask.get(), intoBackground)) {
                    const vek::RasterPtr opaque(
                        RIPCreateImageEx(kRasterCoverage, size.cx, size.cy, 0, 0, kRasterSingleTile, &full));
                    if (!opaque)
                        return true;
                    const tagRECT whole = vek::RasterRect(opaque.get());
                    if (!RIPAffineDistortEx(&state, opaque.get(), ownMask.get(), nullptr, &whole, intoBackground))
                        return true;
                }
            }
        }
        raster = ownRaster.get();
        mask = ownMask.get();
        context.imageRect = vek::RRectAt(0, 0, w, h);
        placement = context.imageRect;
    }

    tagRECT pixels{};
    if (!RIPIntersectRRect(pixels, vek::RasterRect(raster), context.imageRect))
        return true;
    if (RIPGetImageType(raster) == kRasterMono && context.foregroundFill) {
        // Only the 0 pixels are painted, in the foreground colour; a mask of any depth keeps its levels over them.
        vek::RasterPtr painted;
        if (mask) {
            painted.reset(RIPDuplicateImage(mask));
            if (!painted || !RIPStretchBlitInContext(&state, painted.get(), raster, kRopAndNotSource))
                return true;
        } else {
            painted.reset(
                RIPCreateImageEx(kRasterMono, RIPGetWidth(raster), RIPGetHeight(raster), 0, 0, kRasterSingleTile));
            if (!painted || !RIPStretchBlitInContext(&state, painted.get(), raster, kRopNotSource))
                return true;
        }
        CLR_COLORSPEC color = context.foregroundFill->GetUniform().color;
        if (tints)
            TNTApplyTintListToCS(tints, CLR_COLORSPEC(color), color, context.colorContext());
        ownRaster.reset(RIPCreateImageEx2(kRasterBGR, RIPGetWidth(raster), RIPGetHeight(raster), 0, 0,
                                          kRasterSingleTile, &color, nullptr, &context.colorContext()));
        ownMask = std::move(painted);
        if (!ownRaster)
            return true;
        raster = ownRaster.get();
        mask = ownMask.get();
    } else if (tints) {
        vek::RasterPtr tinted(UDIIMGCreateCompatibleRIMAGE_ex(context.image, RIPGetWidth(raster), RIPGetHeight(raster),
                                                              kRasterSingleTile));
        if (!tinted || !RIPStretchBlitInContext(&state, tinted.get(), raster, kRopCopy) ||
            !RIMAGEApplyTintList(tinted.get(), tints, 0, 0, RIPGetWidth(raster), RIPGetHeight(raster),
                                 context.colorContext()))
            return true;
        ownRaster = std::move(tinted);
        raster = ownRaster.get();
    }

    _RIMAGE* clip =
        context.hasClip() ? BuildBandClipMask(context, {area.left, area.bottom}, w, h, nullptr, nullptr) : nullptr;
    if (context.hasClip() && !clip)
        return true;
    const RIPROP operation = (context.image->maskRop & kRopOperationBits) | kRopUseSourceMask | kRopUseSourceAlpha;
    RIPSetOpacity(&state, context.image->opacity);
    bool blended = false;
    // The handle's own raster may be read elsewhere meanwhile, so the mask goes on a header of this call's.
    vek::RasterPtr header;
    if (raster == context.raster) {
        header.reset(RIPDuplicateImageHeader(raster));
        if (!header)
            return true;
        raster = header.get();
    }
    {
        const vek::ScopedRasterTransparency transparency(raster, mask);
        vek::RasterMaskPtr clipMask;
        if (clip) {
            RIPFlipImage(clip);
            clipMask.reset(RIPCreateMaskFromBWImage(clip));
            if (!clipMask)
                return true;
            RIPSetMask(background.get(), clipMask.get());
        }
        blended =
            RIPDisplayToImage(&state, background.get(), 0, 0, w, h, placement, raster, context.imageRect, operation);
        RIPSetMask(background.get(), nullptr);
    }
    if (!blended)
        return true;
    context.imageRect = vek::RRectAt(0, 0, w, h);
    context.deviceImageRect = area;
    DisplayImageOnDevice(context, background.get(), area);
    return true;
}

}  // namespace VekGfx::image_dc
