// Prepared images onto the device: through the raster library's display code on screens, as device-independent
// bitmaps on printers, and through a DIB section for one-bit images, so that a printer's own operations apply.
#include <cstdlib>

#include "render/fill/image/device_mapping.h"
#include "render/fill/image/draw_context.h"
#include "vekgfx/core/graphic_state.h"
#include "vekgfx/image/bitmap_view.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/raster_operations.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/raster_display.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"
#include "vekplatform/raster/transform.h"

namespace VekGfx::image_dc {
namespace {

// The result has inclusive edges, as the raster library's rectangles do: sx 10 and sw 20 give left
// 10 and right 29.
tagRECT SourceRect(int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    return vek::RRectAt(sx, sy, sw, sh);
}

/// Selects the stock palette into a palette device for a scope.
class ScopedDefaultPalette {
public:
    // On a device without a palette, or when selecting fails, `m_previous` stays null and the
    // destructor leaves the device alone.
    explicit ScopedDefaultPalette(HDC hdc) : m_hdc(hdc) {
        if ((GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE) != 0)
            m_previous = SelectPalette(hdc, GetStockPalette(DEFAULT_PALETTE));
    }
    // A copy would select the previous palette back a second time, perhaps in the middle of
    // another scope.
    ScopedDefaultPalette(const ScopedDefaultPalette&) = delete;
    ScopedDefaultPalette& operator=(const ScopedDefaultPalette&) = delete;
    ~ScopedDefaultPalette() {
        if (m_previous)
            SelectPalette(m_hdc, m_previous);
    }

private:
    HDC m_hdc;
    HPALETTE m_previous = nullptr;
};

/// The image itself when a bitmap can carry its pixels, else an RGB copy in `copy`.
const _RIMAGE* PrepareImageForDIB(const ColorSystem::ColorContext& context, const _RIMAGE* image,
                                  vek::RasterPtr& copy) {
    // Grey and one-bit types are not in this list and would be converted. OutputPrinterImage keeps
    // them out by testing `greyOrOneBit` first.
    const R_IMG_ENUM type = RIPGetImageType(image);
    if (type == kRasterBGR || type == kRasterPaletted || type == kRasterPaletted8 || type == kRasterPaletted4)
        return image;
    // The caller's `copy` owns the converted raster, so the returned pointer lasts as long as
    // `copy` does. It is null when the conversion fails.
    copy.reset(RIMAGEToDeviceDIB(image, &context));
    return copy.get();
}

/// The context's DIB section, holding the pixels of `rect`; reused while the size and depth stay.
HBITMAP PrepareDIBSection(ImageDrawContext& context, const _RIMAGE* image, const tagRECT& rect) {
    const int32_t w = vek::RRectWidth(rect);
    const int32_t h = vek::RRectHeight(rect);
    // A reference into the context: it describes the section made by an earlier call, and follows
    // when `dibHeader` is replaced below.
    const BITMAPINFOHEADER& header = context.dibHeader.bmiHeader;
    if (!context.dibSection || header.biWidth != w || header.biHeight != h ||
        header.biBitCount != RIPGetBitsPerPlane(image)) {
        // The old bitmap goes before the new one is made. By then it must not be selected
        // anywhere, which OutputOneBitImage ensures by ending its selection before it returns.
        context.dibSection.reset();
        BITMAPINFO* info = RIMAGECreateBitmapInfo(RIPGetImageType(image), w, h, image);
        if (!info)
            return nullptr;
        // The header is stored before the section exists. Should creation fail, the empty
        // `dibSection` still forces a new attempt at the next call, even with the same size and
        // depth.
        context.dibHeader = *info;
        std::free(info);
        context.dibSection.reset(CreateDIBSection(context.dibHeader, context.dibBits));
        if (!context.dibSection)
            return nullptr;
    }
    // Reuse saves the allocation, not the pixels: they are read again at each call, since the
    // image or the rectangle may differ while the size stays. The context keeps ownership of the
    // returned handle.
    if (!RIPGetImageData(image, rect.left, rect.bottom, w, h, context.dibBits)) {
        context.dibSection.reset();
        return nullptr;
    }
    return context.dibSection.get();
}

HDC MemoryDC(ImageDrawContext& context) {
    // Created at the first need and then kept by the context for further pieces. After a failure
    // it stays null, so the next call tries again and callers must test the result.
    if (!context.memoryDC)
        context.memoryDC.reset(CreateCompatibleDC(context.hdc));
    return context.memoryDC.get();
}

/// Sets a one-bit view's colours to those of the context, as an opaque one-bit image shows them.
void UseContextColors(RIMAGEDIB& view, HDC hdc) {
    // A COLORREF has red in its lowest byte while a colour table entry begins with blue, hence the
    // reversed order: 0x000000FF, pure red, becomes {0, 0, 255, 0}.
    for (const auto& [index, color] : {std::pair{0, GetTextColor(hdc)}, {1, GetBkColor(hdc)}})
        view.info.bmiColors[static_cast<size_t>(index)] = {GetBValue(color), GetGValue(color), GetRValue(color), 0};
}

}  // namespace

// The screen places the image by the context's rectangles, which say more than whole source pixels can.
bool OutputScreenImage(ImageDrawContext& context, int32_t x, int32_t y, int32_t width, int32_t height, _RIMAGE* image,
                       int32_t /*sx*/, int32_t /*sy*/, int32_t /*sw*/, int32_t /*sh*/, _RIMAGE* mask) {
    // An image without a mask, or one merged with it just below, goes through
    // DisplayImageOnDevice. Others are first tried directly through the mask, and else are drawn
    // into a memory bitmap whose visible parts are copied.
    const bool oneBit = RIPGetImageType(image) == kRasterMono;
    vek::RasterPtr merged;
    if (oneBit && context.rop != SRCCOPY && mask && RIPGetImageType(mask) == kRasterMono) {
        // Hidden pixels become 1, which the transparent operation keeps. The image goes where it is placed, with its
        // rows up from the bottom of the device area: the source pixels may reach beyond that area on every side.
        merged.reset(RIPDuplicateImage(mask));
        // Flipping the vertical axis within the area swaps the edges. With y 100 and height 50,
        // `last` is 149, so a placement from 90 to 149 lands on rows 0 to 59, of which the raster
        // holds 0 to 49.
        const tagRECT& placed = context.deviceImageRect;
        const int64_t last = int64_t{y} + height - 1;
        const tagRECT landing{vek::Saturate(int64_t{placed.left} - x), vek::Saturate(last - placed.bottom),
                              vek::Saturate(int64_t{placed.right} - x), vek::Saturate(last - placed.top)};
        // Inverting turns visible mask bits to 0 and hidden ones to 1. Or-ing the image in then
        // leaves visible pixels with the image's own bits, while hidden ones stay 1 whatever the
        // image holds.
        if (!merged || !RIPFlipImage(merged.get()) ||
            !RIPStretchBlitInContext(context.rs.get(), merged.get(), vek::RasterRect(merged.get()), nullptr,
                                     vek::RasterRect(merged.get()), kRopNotSource) ||
            !RIPStretchBlitInContext(context.rs.get(), merged.get(), 0, 0, RIPGetWidth(merged.get()),
                                     RIPGetHeight(merged.get()), &landing, image, 0, 0, 0, 0, &context.imageRect,
                                     kRopOr))
            return false;
        // From here on the merged raster is the image, and it covers the area exactly. Both
        // rectangles must change with it, or the display code would apply the old scaling and
        // cropping a second time.
        image = merged.get();
        mask = nullptr;
        context.imageRect = vek::RasterRect(image);
        context.deviceImageRect = vek::RRectAt(x, y, width, height);
    }
    const ScopedDefaultPalette palette(context.hdc);
    const uint32_t chosen = oneBit ? context.rop : SRCCOPY;
    if (!mask) {
        // The raster operation lives in the shared render state, where DisplayImageOnDevice reads
        // it back. It is therefore set just around that call, with `xorImages` taking precedence
        // over the image's own `maskRop`.
        const RIPROP previous = RIPGetROP(context.rs.get());
        if (context.gs->xorImages != 0)
            RIPSetROP(context.rs.get(), kRopXor);
        else if (context.image->maskRop != 0)
            RIPSetROP(context.rs.get(), context.image->maskRop);
        DisplayImageOnDevice(context, image, vek::RRectAt(x, y, width, height));
        RIPSetROP(context.rs.get(), previous);
        return true;
    }

    // An exclusive-or image inverts whatever its type. Otherwise a one-bit image uses the
    // context's operation and a coloured one is copied.
    const uint32_t operation = context.image->maskRop == kRopXor ? SRCINVERT : chosen;
    // Where nothing would see the memory bitmap and its blits, the image goes straight through its mask.
    if (!oneBit && vek::BlitOperationOf(RIPGetROP(context.rs.get())) == SRCCOPY &&
        vek::RIPDisplayThroughMask(context.rs.get(), context.hdc, image, vek::RRectAt(x, y, width, height),
                                   context.deviceImageRect, context.imageRect, mask, operation))
        return true;
    HDC memory = MemoryDC(context);
    // A one-bit image gets a monochrome bitmap, which GDI colours with the target's text and
    // background colours when it is copied to a colour device.
    const vek::OwnedGdi<HBITMAP> bitmap(oneBit ? CreateBitmap(width, height, 1)
                                               : CreateCompatibleBitmap(context.hdc, width, height));
    if (!memory || !bitmap)
        return false;
    // Declared after the bitmap and so ended before it: GDI does not delete a bitmap that is still
    // selected into a device context.
    const vek::ScopedSelection selection(memory, bitmap.get());
    // The memory bitmap begins at (x, y) of the device, so the placement shifts by that much: with
    // x 100, a left edge of 120 becomes 20. Negating in 64 bits keeps the smallest int32_t from
    // overflowing.
    tagRECT placement = context.deviceImageRect;
    RIPOffsetRRect(placement, vek::Saturate(-int64_t{x}), vek::Saturate(-int64_t{y}));
    if (!selection.selected() ||
        !RIPDisplay(context.rs.get(), memory, image, vek::RRectAt(0, 0, width, height), placement, context.imageRect))
        return false;
    return BlitMaskRects(context.hdc, mask, x, y, memory, operation);
}

bool OutputPrinterImage(ImageDrawContext& context, int32_t x, int32_t y, int32_t width, int32_t height, _RIMAGE* image,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, _RIMAGE* mask) {
    // Shrinking drops rows and columns in this mode. The default mode combines them with a bitwise
    // AND, which distorts colours.
    SetStretchBltMode(context.hdc, COLORONCOLOR);
    vek::RasterPtr copy;
    const _RIMAGE* shown = context.greyOrOneBit ? image : PrepareImageForDIB(context.colorContext(), image, copy);
    const tagRECT source = SourceRect(sx, sy, sw, sh);
    const udi::BitmapViewPtr view(shown ? UDIIMGCreateRIMAGEDIB(shown, &source) : nullptr);
    const std::span<const uint8_t> bits = UDIIMGGetBitsRIMAGEDIB(view.get());
    // This one test has to cover a failed conversion, a missing view and a view without pixels,
    // because `view` is dereferenced below.
    if (bits.empty())
        return false;
    // The mask's rows run opposite to the image's, as DrawImageStretched prepares them, so the
    // start is counted from the other end: in a mask 100 rows high, sy 10 and sh 30 begin at row
    // 60.
    if (mask)
        return MaskedStretchDIBits(context.hdc, x, y, width, height, view->info, bits, view->rect.left,
                                   view->rect.bottom, sw, sh, mask, sx, RIPGetHeight(mask) - sy - sh);
    // The call returns the number of scan lines, so both zero and the negative GDI_ERROR count as
    // failure.
    return StretchDIBits(context.hdc, x, y, width, height, view->rect.left, view->rect.bottom, sw, sh, bits,
                         vek::BitmapInfoBytes(view->info), SRCCOPY) > 0;
}

bool OutputOneBitImage(ImageDrawContext& context, int32_t x, int32_t y, int32_t width, int32_t height, _RIMAGE* image,
                       int32_t sx, int32_t sy, int32_t sw, int32_t sh, _RIMAGE* mask) {
    HBITMAP section = PrepareDIBSection(context, image, SourceRect(sx, sy, sw, sh));
    // No section means no device context either, so the test below covers both failures.
    const vek::OwnedGdi<HDC> memory(section ? CreateCompatibleDC(context.hdc) : nullptr);
    if (!memory)
        return false;
    const vek::ScopedSelection selection(memory.get(), section);
    if (context.rop == SRCCOPY) {
        // A section made from a one-bit image has its own colour table. For a plain copy, entry 0
        // becomes the text colour and entry 1 the background, which SetOneBitColors and its caller
        // have put into the context.
        const std::array<RGBQUAD, 2> colors{
            {{GetBValue(GetTextColor(context.hdc)), GetGValue(GetTextColor(context.hdc)),
              GetRValue(GetTextColor(context.hdc)), 0},
             {GetBValue(GetBkColor(context.hdc)), GetGValue(GetBkColor(context.hdc)),
              GetRValue(GetBkColor(context.hdc)), 0}}};
        SetDIBColorTable(memory.get(), 0, colors);
    }
    // The section holds only the source rectangle, from its own corner.
    if (mask)
        return MaskedStretchBlt(context.hdc, x, y, width, height, memory.get(), 0, 0, sw, sh, mask, sx,
                                RIPGetHeight(mask) - sy - sh, context.rop);
    // Here the operation itself combines the section with the target and the selected brush, or
    // copies it when a background colour was given.
    return StretchBlt(context.hdc, x, y, width, height, memory.get(), 0, 0, sw, sh, context.rop);
}

// Metafiles, printers and one-bit images are tried as a device-independent bitmap first. If that
// yields no scan lines, control falls through to the raster library's display call, which other
// images reach directly.
bool DisplayImageOnDevice(ImageDrawContext& context, _RIMAGE* image, const tagRECT& devRect) {
    tagRECT shown{};
    if (!context.hdc || !image || !RIPIntersectRRect(shown, devRect, context.deviceImageRect))
        return false;
    const bool metafile = IsMetafile(context.hdc, false);
    const bool oneBit = RIPGetImageType(image) == kRasterMono;
    if (metafile || context.isPrinter || oneBit) {
        // Image rows count up, device rows down.
        _RS state = *context.rs;
        const tagRECT& placed = context.deviceImageRect;
        // Top and bottom are exchanged on purpose, so that the image's bottom row meets the
        // largest device y.
        RIPSetContextMap(&state, {placed.left, placed.bottom, placed.right, placed.top}, context.imageRect);
        tagRECT pixels = RIPDevRectToLargestLogRect(&state, shown);
        if (RIPIntersectRRect(pixels, pixels, vek::RasterRect(image)) &&
            RIPIntersectRRect(pixels, pixels, context.imageRect)) {
            // The rectangle goes to whole pixels and back, so `target` is where those pixels land
            // rather than `shown` itself. Stretching them onto `shown` would change the scale.
            const tagRECT target = RIPLogRectToLargestDevRect(&state, pixels);
            vek::RasterPtr converted;
            const _RIMAGE* source = image;
            if (metafile && !oneBit) {
                converted.reset(RIMAGEToDeviceDIB(image, &context.colorContext()));
                source = converted.get();
            }
            // A metafile keeps only the pixels that show.
            vek::RasterPtr cut;
            if (source && metafile && pixels != vek::RasterRect(source)) {
                cut.reset(RIMAGECreateCompatible(source, vek::RRectWidth(pixels), vek::RRectHeight(pixels),
                                                 kRasterSingleTile));
                // Source and rectangle change together, and just on success; otherwise the uncut
                // source with its old rectangle gives the same picture. `target` is already worked
                // out, so moving `pixels` to the origin does not move the image.
                if (cut && RIPStretchBlitInContext(context.rs.get(), cut.get(), vek::RasterRect(cut.get()), source,
                                                   pixels, kRopCopy)) {
                    source = cut.get();
                    pixels = vek::RasterRect(source);
                }
            }
            const udi::BitmapViewPtr view(source ? UDIIMGCreateRIMAGEDIB(source, &pixels) : nullptr);
            const std::span<const uint8_t> bits = UDIIMGGetBitsRIMAGEDIB(view.get());
            if (!bits.empty()) {
                uint32_t operation = vek::BlitOperationOf(RIPGetROP(context.rs.get()));
                if (oneBit) {
                    operation = RIPGetROP(context.rs.get()) == kRopXor ? SRCINVERT : context.rop;
                    if (context.rop == SRCCOPY)
                        UseContextColors(*view, context.hdc);
                }
                // When a one-bit image shrinks, BLACKONWHITE keeps a 0 wherever one of the merged
                // pixels is 0, so thin strokes survive. The earlier mode returns right after the
                // call.
                const int previous = SetStretchBltMode(context.hdc, oneBit ? BLACKONWHITE : COLORONCOLOR);
                const int32_t rows =
                    StretchDIBits(context.hdc, target.left, target.bottom, vek::RRectWidth(target),
                                  vek::RRectHeight(target), view->rect.left, view->rect.bottom, vek::RRectWidth(pixels),
                                  vek::RRectHeight(pixels), bits, vek::BitmapInfoBytes(view->info), operation);
                SetStretchBltMode(context.hdc, previous);
                if (rows >= 1)
                    return true;
            }
        } else {
            // None of the image's pixels show, which counts as done and needs no second attempt.
            return true;
        }
    }
    return RIPDisplay(context.rs.get(), context.hdc, image, shown, context.deviceImageRect, context.imageRect);
}

}  // namespace VekGfx::image_dc
