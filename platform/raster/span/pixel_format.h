// Pixel formats, and the one form in which the library works on pixels: the span.
//
// A span is a run of pixels with one byte a channel, in the image's own channel order. For most types that is how they
// are stored, and a span points straight into the image. The others are unpacked: one bit becomes 0 or 255, a palette
// index fills a byte, and Lab has 128 added to a and b so that it can be mixed like any other colour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "vekplatform/color/color_type.h"
#include "vekplatform/raster/types.h"

namespace vek::raster {

enum class PixelModel { Bgr, Rgba, Bgra, Cmyk, Lab, Gray, Ink, Coverage, Mono, Indexed };

inline constexpr int kMaxChannels = 4;
inline constexpr int kLevels = 256;
inline constexpr uint8_t kFull = 255;
inline constexpr uint8_t kLabOffset = 0x80;

/// One pixel of a span.
using Pixel = std::array<uint8_t, kMaxChannels>;

struct PixelFormat {
    PixelModel model;
    int bits;                             ///< In a stored pixel.
    const __RPALETTE* palette = nullptr;  ///< Set for, and only for, indexed pixels.

    /// Bytes in a pixel of a span.
    constexpr int channels() const { return (bits + 7) / 8; }
    /// Whether spans are not the stored bytes.
    constexpr bool isPacked() const { return bits < 8 || model == PixelModel::Lab; }
    /// Whether the values between two pixels are pixels too.
    constexpr bool isContinuous() const { return model != PixelModel::Mono && model != PixelModel::Indexed; }
    constexpr bool isRgb() const {
        return model == PixelModel::Bgr || model == PixelModel::Rgba || model == PixelModel::Bgra;
    }
    constexpr bool isGrayLevel() const {
        return model == PixelModel::Gray || model == PixelModel::Ink || model == PixelModel::Coverage;
    }
    /// Whether larger values are darker.
    constexpr bool isSubtractive() const { return model == PixelModel::Cmyk || model == PixelModel::Ink; }

    /// The colour library's name for spans of this format; for indexed ones, that of their entries.
    ClrColorType lineFormat() const;
};

inline constexpr PixelFormat kBgrFormat{PixelModel::Bgr, 24};
inline constexpr PixelFormat kCmykFormat{PixelModel::Cmyk, 32};
inline constexpr PixelFormat kGrayFormat{PixelModel::Gray, 8};
inline constexpr PixelFormat kCoverageFormat{PixelModel::Coverage, 8};

/// Memory for one span that only ever grows.
class SpanBuffer {
public:
    /// Room for `count` pixels, and for one more so that a pixel may be stored as a whole word.
    uint8_t* Get(int32_t count, int channels = 1) {
        const size_t bytes = static_cast<size_t>(count) * channels + kMaxChannels;
        if (m_bytes.size() < bytes)
            m_bytes.resize(bytes);
        return m_bytes.data();
    }

private:
    std::vector<uint8_t> m_bytes;
};

/// Calls `work` with the channel count as a compile-time constant.
template <typename Work>
decltype(auto) WithChannels(int channels, Work&& work) {
    if (channels == 1)
        return work(std::integral_constant<int, 1>());
    if (channels == 3)
        return work(std::integral_constant<int, 3>());
    return work(std::integral_constant<int, 4>());
}

/// The stored value of pixel `x` in a row of fewer than eight bits a pixel.
inline uint8_t LoadBits(const uint8_t* row, int32_t x, int bits) {
    const size_t first = static_cast<size_t>(x) * bits;
    const unsigned window = row[first / 8] << 8 | row[(first + bits - 1) / 8];
    return window >> (16 - bits - first % 8) & ((1u << bits) - 1);
}

/// Turns `count` pixels of a stored row, from pixel `x` on, into a span.
void UnpackSpan(const PixelFormat& format, const uint8_t* row, int32_t x, int32_t count, uint8_t* span);

/// The reverse; the row's other pixels stay. Values of 128 and above set a one-bit pixel.
void PackSpan(const PixelFormat& format, const uint8_t* span, uint8_t* row, int32_t x, int32_t count);

/// The span of those pixels: the row's own bytes where possible, else `buffer`.
inline const uint8_t* ViewSpan(const PixelFormat& format, const uint8_t* row, int32_t x, int32_t count,
                               SpanBuffer& buffer) {
    if (!format.isPacked())
        return row + static_cast<size_t>(x) * format.channels();
    uint8_t* span = buffer.Get(count, format.channels());
    UnpackSpan(format, row, x, count, span);
    return span;
}

/// Turns Lab pixels from their stored form into that of spans, or back. The two may be the same memory.
void ToggleLabOffset(const uint8_t* from, uint8_t* to, int32_t count);

}  // namespace vek::raster
