// Direct access to the bytes of an image.
#include <cstring>
#include <utility>

#include "raster/image/image.h"
#include "raster/span/converter.h"
#include "raster/support.h"

using namespace vek;
using namespace vek::raster;

namespace {

// Copies pixels as they are stored, between rows in which they may start at different bits.
void CopyPixels(const PixelFormat& format, const uint8_t* from, int32_t fromX, uint8_t* to, int32_t toX, int32_t count,
                SpanBuffer& buffer) {
    const size_t channels = format.channels();
    // From eight bits up, a channel takes one byte, so positions can be counted in channels.
    // memmove is used because source and target rows may lie in the same memory.
    if (format.bits >= 8) {
        std::memmove(to + toX * channels, from + fromX * channels, count * channels);
        return;
    }
    const auto fromBit = static_cast<size_t>(fromX) * format.bits;
    const auto toBit = static_cast<size_t>(toX) * format.bits;
    // Four-bit pixels from x = 2 start at bit 8 and can be copied as bytes; from x = 3 they start
    // at bit 12, inside a byte, and have to be unpacked and packed again.
    if (fromBit % 8 != 0 || toBit % 8 != 0) {
        PackSpan(format, ViewSpan(format, from, fromX, count, buffer), to, toX, count);
        return;
    }
    // Both start on a byte: whole bytes as they are, then the first bits of one more, the others left alone.
    const size_t bits = static_cast<size_t>(count) * format.bits;
    from += fromBit / 8;
    to += toBit / 8;
    std::memmove(to, from, bits / 8);
    if (bits % 8 != 0) {
        // The first pixels sit in the high bits. For 11 pixels of one bit, one byte is copied
        // whole and 3 bits remain: kept is 0x1F, so the upper three bits come from the source and
        // the lower five keep what the target had.
        const auto kept = static_cast<uint8_t>(0xFF >> bits % 8);
        to[bits / 8] = static_cast<uint8_t>((to[bits / 8] & kept) | (from[bits / 8] & ~kept));
    }
}

}  // namespace

const uint8_t* RIPGetImageDataPtr(const _RIMAGE* image, int32_t x, int32_t y) {
    // Below eight bits this is the byte that contains the pixel, not its exact place: x = 10 at
    // one bit per pixel gives byte 1, and the caller has to find bit 2 in it.
    return HoldsArea(image, {x, y, x, y}) ? image->Row(y) + int64_t{x} * image->bits / 8 : nullptr;
}

uint8_t* RIPGetImageDataPtr(_RIMAGE* image, int32_t x, int32_t y) {
    return const_cast<uint8_t*>(RIPGetImageDataPtr(static_cast<const _RIMAGE*>(image), x, y));
}

bool RIPSetBytesPerLine(_RIMAGE* image, int32_t bytesPerLine) {
    // The new stride must hold a row, and all rows must fit the memory there is. Only the step
    // between rows changes; the bytes are not moved, so existing pixels are read differently
    // afterwards.
    if (!image || bytesPerLine < UnpaddedRowBytes(image->width, image->bits) ||
        std::cmp_greater(int64_t{bytesPerLine} * image->height, image->capacity))
        return false;
    image->stride = bytesPerLine;
    return true;
}

bool RIPSetDataPtr(_RIMAGE* image, std::span<uint8_t> pixels) {
    if (!image || pixels.size() < image->dataSize())
        return false;
    // A shared pointer without an owner: it points at the caller's bytes but never frees them.
    // Assigning it lets go of the pixels held before.
    image->pixels = std::shared_ptr<uint8_t>(std::shared_ptr<void>(), pixels.data());
    image->capacity = std::min<size_t>(pixels.size(), UINT32_MAX);
    return true;
}

bool RIPMemsetData(_RIMAGE* image, uint8_t value) {
    if (image)
        std::memset(image->Row(0), value, image->dataSize());
    return image != nullptr;
}

bool RIPGetImageDataEx(const _RIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t bytesPerLine,
                       std::span<uint8_t> buffer) {
    // Each line, the last included, needs its full bytesPerLine in the buffer, because the padding
    // is written too.
    if (!HoldsArea(image, RRectAt(x, y, width, height)) || bytesPerLine < UnpaddedRowBytes(width, image->bits) ||
        std::cmp_greater(int64_t{bytesPerLine} * height, buffer.size()))
        return false;

    return UnlessOutOfMemory([&] {
        const PixelFormat format = image->format();
        const int32_t wholeBytes = width * image->bits / 8;
        SpanBuffer span;
        for (int32_t row = 0; row < height; ++row) {
            uint8_t* line = buffer.data() + static_cast<size_t>(row) * bytesPerLine;
            // This must come before CopyPixels, which preserves the unused bits of the last byte.
            // For 11 one-bit pixels and 4 bytes per line, bytes 1 to 3 are cleared and the last 3
            // pixels are then put into byte 1.
            std::memset(line + wholeBytes, 0, bytesPerLine - wholeBytes);
            CopyPixels(format, image->Row(y + row), x, line, 0, width, span);
        }
        return true;
    });
}

bool RIPGetImageData(const _RIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height,
                     std::span<uint8_t> buffer) {
    // A width too large for the product is held at the largest int32_t instead of wrapping to a
    // small row size that might pass the checks.
    const int32_t bytesPerLine = Saturate(PaddedRowBytes(width, RIPGetBitsPerPlane(image)));
    return RIPGetImageDataEx(image, x, y, width, height, bytesPerLine, buffer);
}

bool RIPSetImageData(_RIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t bytesPerLine,
                     std::span<const uint8_t> buffer) {
    if (!HoldsArea(image, RRectAt(x, y, width, height)))
        return false;
    const int64_t rowBytes = UnpaddedRowBytes(width, image->bits);
    // The last row may lack its padding. Three rows of 5 bytes with a stride of 8 need 8 * 2 + 5 =
    // 21 bytes, not 24.
    if (bytesPerLine < rowBytes || std::cmp_greater(int64_t{bytesPerLine} * (height - 1) + rowBytes, buffer.size()))
        return false;

    return UnlessOutOfMemory([&] {
        const PixelFormat format = image->format();
        SpanBuffer span;
        for (int32_t row = 0; row < height; ++row)
            CopyPixels(format, &buffer[static_cast<size_t>(row) * bytesPerLine], 0, image->Row(y + row), x, width,
                       span);
        return true;
    });
}

bool RIPGetPixelAt(CLR_COLORSPEC& color, const _RIMAGE* image, int32_t x, int32_t y) {
    if (!HoldsArea(image, {x, y, x, y}))
        return false;
    // The colour is assigned only after the bounds check, so the caller's value is unchanged when
    // false is returned.
    const PixelFormat format = image->format();
    Pixel pixel;
    UnpackSpan(format, image->Row(y), x, 1, pixel.data());
    color = PixelToColor(pixel.data(), format);
    return true;
}
