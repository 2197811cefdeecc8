// The fill bitmap: a DIB section whose bottom row comes first, like that of a raster image.
#include "render/fill/fountain/fill_bitmap.h"

#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/image.h"

namespace VekGfx {
namespace {

// Must agree with the three-byte BGR pixels of the image made in `CornerAsImage`.
constexpr uint16_t kBitsPerPixel = 24;

}  // namespace

WFFillDIBitmap::WFFillDIBitmap(tagSIZE size) : m_size(size) {
    // A positive height puts the bottom row first in memory.
    const BITMAPINFO info{.bmiHeader = {.biWidth = size.cx, .biHeight = size.cy, .biBitCount = kBitsPerPixel}};
    m_section.reset(CreateDIBSection(info, m_bits));
}

vek::RasterPtr WFFillDIBitmap::CornerAsImage(tagSIZE size) {
    if (!HasBits() || size.cx > m_size.cx || size.cy < 1 || size.cy > m_size.cy)
        return nullptr;
    const int64_t stride = vek::PaddedRowBytes(m_size.cx, kBitsPerPixel);
    // The rows at the end of the memory are the top ones. An image 100 high in a bitmap 256 high
    // skips 156 rows, and `Blit` then finds it at (0, 0). The stride stays that of the full
    // bitmap, however narrow the image is.
    const std::span<uint8_t> topRows = m_bits.subspan(static_cast<size_t>(stride * (m_size.cy - size.cy)));
    return vek::RasterPtr(RIPCreateImageHeader(kRasterBGR, size.cx, size.cy, 1, 1, topRows, vek::Saturate(stride)));
}

bool WFFillDIBitmap::Blit(HDC dc, const tagRECT& pixels, uint32_t operation) const {
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(dc));
    // Declared after the memory context, so the section is deselected before that context is
    // deleted.
    const vek::ScopedSelection section(memory.get(), m_section.get());
    std::array<tagPOINT, 2> corners{{{pixels.left, pixels.top}, {pixels.right, pixels.bottom}}};
    if (!section.selected() || !DPtoLP(dc, corners))
        return false;
    const auto [from, to] = corners;
    // The target takes logical units, hence the converted corners. An extent is negative where the
    // logical axis runs against the pixels.
    return StretchBlt(dc, from.x, from.y, vek::Saturate(int64_t{to.x} - from.x), vek::Saturate(int64_t{to.y} - from.y),
                      memory.get(), 0, 0, pixels.right - pixels.left, pixels.bottom - pixels.top, operation);
}

}  // namespace VekGfx
