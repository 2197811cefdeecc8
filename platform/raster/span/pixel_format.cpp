// Packing and unpacking of spans.
#include "raster/span/pixel_format.h"

#include <bit>
#include <cstring>

namespace vek::raster {
namespace {

// The first pixel has to be the lowest byte of the word; with the other byte order each group of
// eight would come out reversed.
static_assert(std::endian::native == std::endian::little, "eight pixels are handled as one word");

// Treats two neighbouring bytes as a 16-bit window with the leftmost pixel on top. For x = 1 and 4
// bits the shift is 16 - 4 - 4 = 8, so the field is the lower half of the first byte. Bits of
// `value` beyond the width are dropped, and neighbouring pixels keep theirs.
void StoreBits(uint8_t* row, int32_t x, int bits, uint8_t value) {
    const size_t first = static_cast<size_t>(x) * bits;
    const int shift = 16 - bits - static_cast<int>(first % 8);
    const unsigned field = ((1u << bits) - 1) << shift;
    const unsigned window = unsigned{value} << shift & field;
    uint8_t* byte = row + first / 8;
    byte[0] = (byte[0] & ~(field >> 8)) | window >> 8;
    // The second byte is touched only when the field reaches into it, as it may lie past the end
    // of the row.
    if (field & 0xFF)
        byte[1] = (byte[1] & ~field) | window;
}

// Multiplying by this lays eight copies of a byte nine bits apart, which puts each of its bits on top of a byte of its
// own; it also gathers the bottom bits of eight bytes into the top one.
constexpr uint64_t kBitSpreader = 0x8040201008040201;
constexpr uint64_t kBottomBits = 0x0101010101010101;

void UnpackMono(const uint8_t* row, int32_t x, int32_t count, uint8_t* span) {
    const int32_t end = x + count;
    while (x < end) {
        // Single pixels are taken up to a byte boundary and again after the last whole byte.
        if (x % 8 == 0 && end - x >= 8) {
            // The leftmost pixel is the top bit and lands in the lowest byte: 0xA0 becomes FF 00
            // FF and five zeros. Multiplying ones by 255 fills each byte without a carry.
            const uint64_t eight = (row[x / 8] * kBitSpreader >> 7 & kBottomBits) * kFull;
            std::memcpy(span, &eight, sizeof eight);
            span += 8;
            x += 8;
        } else {
            *span++ = LoadBits(row, x++, 1) * kFull;
        }
    }
}

void PackMono(const uint8_t* span, uint8_t* row, int32_t x, int32_t count) {
    const int32_t end = x + count;
    while (x < end) {
        if (x % 8 == 0 && end - x >= 8) {
            uint64_t eight;
            std::memcpy(&eight, span, sizeof eight);
            // Keeps the top bit of each byte, so 128 and more become 1. A first pixel of 200
            // followed by seven of 100 packs to 0x80.
            row[x / 8] = (eight >> 7 & kBottomBits) * kBitSpreader >> 56;
            span += 8;
            x += 8;
        } else {
            StoreBits(row, x++, 1, *span++ >> 7);
        }
    }
}

}  // namespace

ClrColorType PixelFormat::lineFormat() const {
    switch (model) {
        case PixelModel::Bgr:
        case PixelModel::Indexed: return ClrColorType::Rgb;
        case PixelModel::Rgba: return ClrColorType::Rgba;
        case PixelModel::Bgra: return ClrColorType::Bgra;
        case PixelModel::Cmyk: return ClrColorType::Cmyk255;
        case PixelModel::Lab: return ClrColorType::LabOffset;
        default: return ClrColorType::Gray;
    }
}

// The exclusive or undoes itself, so one function serves both directions. `from` and `to` may be
// the same span.
void ToggleLabOffset(const uint8_t* from, uint8_t* to, int32_t count) {
    for (int32_t i = 0; i < count; ++i, from += 3, to += 3) {
        to[0] = from[0];
        to[1] = from[1] ^ kLabOffset;
        to[2] = from[2] ^ kLabOffset;
    }
}

void UnpackSpan(const PixelFormat& format, const uint8_t* row, int32_t x, int32_t count, uint8_t* span) {
    const size_t channels = format.channels();
    if (!format.isPacked()) {
        std::memmove(span, row + x * channels, count * channels);
    } else if (format.model == PixelModel::Lab) {
        ToggleLabOffset(row + x * channels, span, count);
    } else if (format.model == PixelModel::Mono) {
        UnpackMono(row, x, count, span);
    } else {
        // These values stay as they are stored and are not stretched to 0..255, unlike those of
        // Mono.
        for (int32_t i = 0; i < count; ++i)
            span[i] = LoadBits(row, x + i, format.bits);
    }
}

// The reverse of UnpackSpan. Pixels of the row outside the span are kept, even those that share a
// byte with it.
void PackSpan(const PixelFormat& format, const uint8_t* span, uint8_t* row, int32_t x, int32_t count) {
    const size_t channels = format.channels();
    if (!format.isPacked()) {
        std::memmove(row + x * channels, span, count * channels);
    } else if (format.model == PixelModel::Lab) {
        ToggleLabOffset(span, row + x * channels, count);
    } else if (format.model == PixelModel::Mono) {
        PackMono(span, row, x, count);
    } else {
        for (int32_t i = 0; i < count; ++i)
            StoreBits(row, x + i, format.bits, span[i]);
    }
}

}  // namespace vek::raster
