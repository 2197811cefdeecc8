// Bitmaps by their handles, and the setting up of blits.
#include "vekplatform/dc/bitmap.h"

#include <algorithm>

#include "dc/context.h"
#include "dc/ordered.h"
#include "dc/pixels/painter.h"

namespace vek::dc {
namespace {

constexpr int kTrueColorDepth = 32;

uint32_t RgbOf(RGBQUAD color) {
    return RGB(color.rgbBlue, color.rgbGreen, color.rgbRed);
}

RGBQUAD QuadOf(uint32_t rgb) {
    const COLORREF color = SwapRedAndBlue(rgb);
    return {GetBValue(color), GetGValue(color), GetRValue(color)};
}

std::shared_ptr<Bitmap> CreateFromHeader(const BITMAPINFOHEADER& header) {
    if (header.biCompression != BI_RGB)
        return nullptr;
    return Bitmap::Create({header.biWidth, Saturate(std::abs(int64_t{header.biHeight}))}, header.biBitCount,
                          header.biHeight < 0 ? RowOrder::TopFirst : RowOrder::BottomFirst);
}

/// Copies what overlaps with the left-top corners on each other.
void CopyPixels(const Bitmap& source, Bitmap& destination) {
    const ValueMap map(source, destination, {kBlackColorRef, kWhiteColorRef});
    const tagRECT box = Overlap(source.bounds(), destination.bounds());
    if (map.unchanged() && source.depth() >= 24 && destination.depth() >= 24) {
        for (int32_t y = 0; y < box.bottom; ++y)
            CopyColorRun(source.Row(y), source.depth(), destination.Row(y), destination.depth(), box.right);
        return;
    }
    for (int32_t y = 0; y < box.bottom; ++y) {
        for (int32_t x = 0; x < box.right; ++x)
            destination.Set(x, y, map(source.Get(x, y)));
    }
}

}  // namespace

bool Context::Draw(const Blit& blit) {
    const tagRECT box = OrderedRect(blit.destination);
    const double pixelCount = (static_cast<double>(box.right) - box.left) * (static_cast<double>(box.bottom) - box.top);
    if (traits.largestBlit != INT64_MAX && pixelCount > static_cast<double>(traits.largestBlit))
        return false;
    return IsRectEmpty(box) || (blit.source && IsRectEmpty(OrderedRect(blit.sourceRect))) || target->Draw(state, blit);
}

bool MappedContext::StretchBlt(const tagRECT& destination, const MappedContext& source, const tagRECT& sourceRect,
                               uint32_t operation) const {
    Blit blit{.destination = MapBlit(destination), .operation = operation};
    if (blit.readsSource()) {
        if (!source)
            return false;
        blit.source = source->target->Pixels();
        if (!blit.source)
            return false;
        blit.sourceRect = source.Map(sourceRect);
        blit.sourceBackground = source->state.backgroundColor;
    }
    return m_context && m_context->Draw(blit);
}

int32_t MappedContext::StretchDib(const tagRECT& destination, const tagRECT& sourceRect, std::span<const uint8_t> bits,
                                  std::span<const uint8_t> info, uint32_t operation) const {
    const auto source = Bitmap::FromDib(info, bits);
    const auto layout = ReadDibLayout(info);
    if (!m_context || !source || !layout)
        return 0;
    Blit blit{.destination = MapBlit(destination), .operation = operation, .sourceRect = sourceRect};
    if (blit.readsSource())
        blit.source = source.get();
    if (const int64_t height = layout->header.biHeight; height > 0) {
        blit.sourceRect.top = Saturate(height - sourceRect.bottom);
        blit.sourceRect.bottom = Saturate(height - sourceRect.top);
    }
    return m_context->Draw(blit) ? Saturate(std::abs(int64_t{sourceRect.bottom} - sourceRect.top)) : 0;
}

}  // namespace vek::dc

using namespace vek::dc;

HBITMAP CreateBitmap(int32_t width, int32_t height, int bitsPerPixel, std::span<const uint8_t> bits) {
    if (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != kTrueColorDepth)
        return nullptr;
    auto bitmap =
        bitsPerPixel == 1 ? Bitmap::CreateMonochrome({width, height}) : Bitmap::Create({width, height}, bitsPerPixel);
    if (bitmap && !bits.empty()) {
        const size_t stride = (static_cast<size_t>(width) * bitsPerPixel + 15) / 16 * 2;
        if (bits.size() < stride * height)
            return nullptr;
        for (int32_t y = 0; y < height; ++y)
            std::ranges::copy(bits.subspan(stride * y, stride), bitmap->Row(y));
    }
    return Register(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
    return Find<Context>(dc) ? CreateBitmap(width, height, kTrueColorDepth) : nullptr;
}

HBITMAP CreateDIBSection(const BITMAPINFO& info, std::span<uint8_t>& bits) {
    auto bitmap = CreateFromHeader(info.bmiHeader);
    if (!bitmap)
        return nullptr;
    std::transform(info.bmiColors.begin(), info.bmiColors.begin() + bitmap->colors.size(), bitmap->colors.begin(),
                   RgbOf);
    bits = bitmap->bytes();
    return Register(std::move(bitmap));
}

uint32_t SetDIBColorTable(HDC dc, uint32_t first, std::span<const RGBQUAD> colors) {
    const auto context = Find<Context>(dc);
    Bitmap* pixels = context ? context->target->Pixels() : nullptr;
    if (!pixels || pixels->monochrome || first >= pixels->colors.size())
        return 0;
    colors = colors.first(std::min(colors.size(), pixels->colors.size() - first));
    std::ranges::transform(colors, pixels->colors.begin() + first, RgbOf);
    return static_cast<uint32_t>(colors.size());
}

int32_t GetDIBits(HBITMAP bitmap, std::span<uint8_t> bits, BITMAPINFO& info) {
    const auto source = Find<Bitmap>(bitmap);
    const BITMAPINFOHEADER& header = info.bmiHeader;
    // The pixels go straight into the caller's rows, which start blank.
    const auto read =
        source && header.biCompression == BI_RGB
            ? Bitmap::Borrow({header.biWidth, vek::Saturate(std::abs(int64_t{header.biHeight}))}, header.biBitCount,
                             header.biHeight < 0 ? RowOrder::TopFirst : RowOrder::BottomFirst, bits)
            : nullptr;
    if (!read)
        return 0;
    std::fill_n(bits.begin(), read->bytes().size(), uint8_t{0});
    if (read->depth() == source->depth())
        read->colors = source->colors;
    CopyPixels(*source, *read);
    std::ranges::transform(read->colors, info.bmiColors.begin(), QuadOf);
    return std::min(read->size().cy, source->size().cy);
}

bool StretchBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
                int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t operation) {
    return MappedContext(dc).StretchBlt(EdgesOf(x, y, width, height), MappedContext(source),
                                        EdgesOf(sourceX, sourceY, sourceWidth, sourceHeight), operation);
}

int32_t StretchDIBits(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                      int32_t sourceWidth, int32_t sourceHeight, std::span<const uint8_t> bits,
                      std::span<const uint8_t> info, uint32_t operation) {
    return MappedContext(dc).StretchDib(EdgesOf(x, y, width, height),
                                        EdgesOf(sourceX, sourceY, sourceWidth, sourceHeight), bits, info, operation);
}
