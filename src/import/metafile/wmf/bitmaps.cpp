// The classic-metafile player's device-independent bitmaps: images placed in their destination rectangle, and the
// blits without a bitmap that fill a rectangle.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "import/metafile/wmf/player.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/handle.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/rect.h"
#include "vekplatform/raster/render_state.h"

namespace VekGfx::wmf {

using namespace metafile;

namespace {

constexpr uint32_t kRopSourceCopy = 0x00CC0020;
constexpr uint32_t kRopSourceInvert = 0x00660046;
constexpr uint32_t kRopSourceAnd = 0x008800C6;
constexpr uint32_t kRopWhiteness = 0x00FF0062;
constexpr uint32_t kRopBlackness = 0x00000042;
constexpr uint32_t kRopPatternCopy = 0x00F00021;
/// A bit blit below this size in words carries no bitmap.
constexpr size_t kSmallestBitmapBlit = 13;

/// What the four records share, in logical units and source pixels.
struct Transfer {
    uint32_t rop = kRopSourceCopy;
    int32_t xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    size_t bitmapOffset = 0;
};

Transfer ReadTransfer(const Record& record) {
    const auto p = [&](size_t i) { return int32_t{record.Param(i)}; };
    switch (record.type) {
        case META_DIBBITBLT: return {record.Param32(0), p(3), p(2), p(5), p(4), p(7), p(6), p(5), p(4), 22};
        case META_DIBSTRETCHBLT: return {record.Param32(0), p(5), p(4), p(3), p(2), p(9), p(8), p(7), p(6), 26};
        case META_SETDIBTODEV: return {kRopSourceCopy, p(4), p(3), p(6), p(5), p(8), p(7), p(6), p(5), 24};
        default: return {kRopSourceCopy, p(6), p(5), p(4), p(3), p(10), p(9), p(8), p(7), 28};  // A stretch.
    }
}

}  // namespace

uint32_t WMFPlayContext::DrawBitmap(const Record& record) {
    if (record.type == META_DIBBITBLT && record.bytes.size() / 2 < kSmallestBitmapBlit) {
        // A fill of the rectangle: the operation says with what.
        const uint32_t rop = record.Param32(0);
        const int32_t height = record.Param(5), width = record.Param(6), y = record.Param(7), x = record.Param(8);
        WMFPenToOutline();
        m_outline.type = kOutlineNone;
        if (rop == kRopPatternCopy) {
            WMFBrushToFill();
        } else if (rop == kRopWhiteness || rop == kRopBlackness) {
            m_fill.Clear();
            m_fill.SetType(TovFillType::Uniform);
            const uint8_t level = rop == kRopWhiteness ? 255 : 0;
            m_fill.GetUniform().color = CLR_COLORSPEC::MakeRGB(level, level, level);
        } else {
            return kPlayed;
        }
        m_shape.Clear();
        m_shape.Add({x, y + height}, kNodeMoveClosed);
        m_shape.Add({x, y}, kNodeLine);
        m_shape.Add({x + width, y}, kNodeLine);
        m_shape.Add({x + width, y + height}, kNodeLine);
        m_shape.Add({x, y + height}, kNodeLineClosed);
        WMFComputeMatrix().TransformPoints(m_shape.points);
        NoteFailure(SendPolyCurve(m_port, m_shape.points, m_shape.types, &m_fill, &m_outline));
        return kPlayed;
    }

    const Transfer t = ReadTransfer(record);
    const bool drawn = t.rop == kRopSourceCopy || record.type == META_SETDIBTODEV || record.type == META_STRETCHDIB ||
                       (record.type == META_DIBSTRETCHBLT && t.rop == kRopSourceInvert);
    // Old files draw a bitmap with a transparent background in three blits: the image inverted onto the page, a
    // one-bit mask anded in, the image inverted again. The mask is kept for the second invert.
    const bool maskBlit = record.type == META_DIBSTRETCHBLT && t.rop == kRopSourceAnd;
    if (!drawn && !maskBlit)
        return kPlayed;
    // A bitmap that its record does not hold whole, header, colours and rows, is passed over.
    const auto packed =
        record.Part(t.bitmapOffset, record.bytes.size() - std::min(record.bytes.size(), t.bitmapOffset));
    const auto layout = vek::ReadDibLayout(packed);
    if (!layout)
        return kPlayed;
    const BITMAPINFOHEADER& header = layout->header;
    const uint64_t stride =
        (uint64_t{header.biBitCount} * static_cast<uint64_t>(std::abs(header.biWidth)) + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(std::llabs(int64_t{header.biHeight}));
    const bool compressed = header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS;
    const size_t bitsSize = packed.size() - std::min(packed.size(), layout->bitsOffset);
    if (layout->bitsOffset > packed.size() || (!compressed && stride * rows > bitsSize) ||
        (compressed && header.biSizeImage > bitsSize))
        return kPlayed;
    if (t.cxSrc == 0 || t.cySrc == 0 || t.cx == 0 || t.cy == 0)
        return kPlayed;

    const auto info = packed.first(layout->bitsOffset);
    const auto bits = packed.subspan(layout->bitsOffset);
    std::unique_ptr<_RIMAGE, DestroyRaster> raster(RIPCreateImageFromDIB_New(info, bits));
    if (!raster)
        return kBadInput;
    if (maskBlit) {
        if (header.biBitCount != 1)
            return kPlayed;
        return KeepMask(packed, *layout,
                        {t.xSrc, t.ySrc, vek::Saturate<int32_t>(int64_t{t.xSrc} + t.cxSrc),
                         vek::Saturate<int32_t>(int64_t{t.ySrc} + t.cySrc)});
    }
    if (header.biBitCount == 1 && RIPGetImageType(raster.get()) != kRasterMono) {
        // A one-bit bitmap is painted in two colours of the device context, whatever its own: the darker of its
        // colours becomes the drawn pixels.
        std::unique_ptr<_RIMAGE, DestroyRaster> mono(
            RIPCreateImageEx(kRasterMono, RIPGetWidth(raster.get()), RIPGetHeight(raster.get()),
                             RIPGetHRes(raster.get()), RIPGetVRes(raster.get()), kRasterTiled));
        if (!mono || !RIPCopyDIBtoImage(nullptr, mono.get(), info, bits))
            return kBadInput;
        raster = std::move(mono);
    }
    // Two-colour images are painted in the text colour on the background colour.
    const bool oneBit = RIPGetImageType(raster.get()) == kRasterMono;

    const MATRIX& matrix = WMFComputeMatrix();
    const tagPOINT p1 = matrix.TransformPoint(tagPOINT{t.x, t.y});
    const tagPOINT p2 = matrix.TransformPoint(
        tagPOINT{vek::Saturate<int32_t>(int64_t{t.x} + t.cx), vek::Saturate<int32_t>(int64_t{t.y} + t.cy)});
    const int64_t w = int64_t{p2.x} - p1.x;
    const int64_t h = std::llabs(int64_t{p2.y} - p1.y);
    if (w == 0 || h == 0)
        return kPlayed;

    // The image lies in a frame of pixels with y up and its top edge at 0; the rows of the source count from the
    // top. Both rectangles are extents, as the port draws them.
    const int64_t x0 = t.xSrc;
    const int64_t y0 = t.ySrc;
    tagRECT source{vek::Saturate<int32_t>(x0), vek::Saturate<int32_t>(-y0), vek::Saturate<int32_t>(x0 + t.cxSrc),
                   vek::Saturate<int32_t>(-y0 - t.cySrc)};
    tagRECT whole{0, 0, header.biWidth, vek::Saturate<int32_t>(-static_cast<int64_t>(rows))};
    const MATRIX placement = PlaceImage(raster.get(), p1, w, h, t.cxSrc, t.cySrc, source, whole);

    std::unique_ptr<UDIIMG, udiimg_details::DestroyUDIImg> image;
    if (record.type == META_DIBSTRETCHBLT && t.rop == kRopSourceInvert && m_mask) {
        vek::RasterPtr mask = std::move(m_mask);
        const int32_t width = RIPGetWidth(raster.get()), height = RIPGetHeight(raster.get());
        if (RIPGetWidth(mask.get()) != width || RIPGetHeight(mask.get()) != height) {
            // The mask covers the image whatever the two blits' sizes.
            vek::RasterPtr fitted(RIPCreateImageEx(kRasterCoverage, width, height, 0, 0, kRasterTiled));
            const vek::RenderStatePtr state(RIPCreateRS());
            if (!fitted || !state || !RIPStretchBlitInContext(state.get(), fitted.get(), mask.get()))
                return kNoMemory;
            mask = std::move(fitted);
        }
        image.reset(UDIIMGCreateFromPEXIMG(raster.get(), mask.get()));
        if (image) {
            (void)raster.release();
            (void)mask.release();
        }
    } else {
        image.reset(UDIIMGCreateFromRIMAGE(raster.get()));
    }
    if (!image)
        return kNoMemory;

    m_fill.Clear();
    m_outline = TOV_OUTLINE{};
    m_outline.type = oneBit ? kOutlineSolid : kOutlineNone;
    m_outline.width = 1;
    m_outline.stretch = 100;
    m_outline.color = oneBit ? ColorOf(m_state.textColor) : CLR_COLORSPEC::MakeRGB(0, 0, 0);
    m_fill.SetType(TovFillType::Uniform);
    m_fill.GetUniform().color = oneBit ? ColorOf(m_state.backgroundColor) : CLR_COLORSPEC::MakeRGB(255, 255, 255);
    return SendImage(m_port, image.get(), whole, source, placement, &m_fill, &m_outline, oneBit);
}

uint32_t WMFPlayContext::KeepMask(std::span<const uint8_t> packed, const vek::DibLayout& layout,
                                  const tagRECT& source) {
    const BITMAPINFOHEADER& header = layout.header;
    const int64_t rows = std::llabs(int64_t{header.biHeight});
    const int64_t columns = std::llabs(int64_t{header.biWidth});
    // Nothing of a source beyond the bitmap is kept.
    const int64_t width = std::min<int64_t>(std::llabs(int64_t{source.right} - source.left), columns);
    const int64_t height = std::min<int64_t>(std::llabs(int64_t{source.bottom} - source.top), rows);
    if (width == 0 || height == 0)
        return kPlayed;
    vek::RasterPtr mask(RIPCreateImageEx(kRasterCoverage, static_cast<int32_t>(width), static_cast<int32_t>(height), 0,
                                         0, kRasterTiled));
    if (!mask)
        return kNoMemory;
    // The mask is the bitmap inverted: its dark pixels let the image through, its light ones leave what lies below.
    const size_t entrySize = header.biSize == 12 ? 3 : 4;
    const auto coverage = [&](size_t index) -> uint8_t {
        const size_t at = layout.colorTableOffset + index * entrySize;
        if (index >= layout.colorCount || at + 3 > packed.size())
            return 255;
        const uint32_t grey = (packed[at + 2] * 299u + packed[at + 1] * 587u + packed[at] * 114u) / 1000u;
        return static_cast<uint8_t>(255 - grey);
    };
    const size_t stride = (static_cast<size_t>(columns) + 31) / 32 * 4;
    std::vector<uint8_t> line(static_cast<size_t>(width));
    for (int64_t y = 0; y < height; ++y) {
        // Rows of the source count from the top; those of the bitmap from the bottom unless its height is negative.
        const int64_t fromTop = std::min(source.top, source.bottom) + y;
        const int64_t stored = header.biHeight < 0 ? fromTop : rows - 1 - fromTop;
        for (int64_t x = 0; x < width; ++x) {
            const int64_t column = std::min(source.left, source.right) + x;
            size_t index = 1;
            if (stored >= 0 && stored < rows && column >= 0 && column < columns) {
                const size_t at =
                    layout.bitsOffset + static_cast<size_t>(stored) * stride + static_cast<size_t>(column) / 8;
                if (at < packed.size())
                    index = (packed[at] >> (7 - column % 8)) & 1;
            }
            line[static_cast<size_t>(x)] = coverage(index);
        }
        // The raster's rows count from the bottom.
        if (!RIPSetImageData(mask.get(), 0, static_cast<int32_t>(height - 1 - y), static_cast<int32_t>(width), 1,
                             static_cast<int32_t>(width), line))
            return kNoMemory;
    }
    m_mask = std::move(mask);
    return kPlayed;
}

}  // namespace VekGfx::wmf
