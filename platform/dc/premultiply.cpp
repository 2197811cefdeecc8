// A plain loop over the pixels, which the compiler is left to vectorise: two colours of a pixel are scaled in one
// 32-bit multiplication, each in a 16-bit lane of its own.
#include "vekplatform/dc/premultiply.h"

#include <cstring>

namespace Vectorized_SIMD {

void PremultiplyAlpha(std::span<uint8_t> pixels) {
    constexpr size_t kPixelBytes = 4;
    constexpr unsigned kAlphaShift = 24;
    constexpr uint32_t kLanes = 0x00FF00FF;   // the first and third byte, each at the foot of a 16-bit lane
    constexpr uint32_t kHalves = 0x007F007F;  // 127 in each lane, for rounding to the nearest level
    constexpr uint32_t kOnes = 0x00010001;
    constexpr unsigned kShift = 8;
    // x / 255 rounded down is (x + 1 + (x >> 8)) >> 8 for every x up to 255 × 255 + 127, so no lane overflows.
    const auto divide = [](uint32_t lanes) {
        return ((lanes + kOnes + ((lanes >> kShift) & kLanes)) >> kShift) & kLanes;
    };
    const size_t count = pixels.size() / kPixelBytes;
    uint8_t* data = pixels.data();
    for (size_t index = 0; index < count; ++index) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, data + (index * kPixelBytes), kPixelBytes);
        const uint32_t alpha = pixel >> kAlphaShift;
        const uint32_t outer = divide(((pixel & kLanes) * alpha) + kHalves);
        const uint32_t middle = divide((((pixel >> kShift) & kLanes) * alpha) + kHalves);
        // The middle lanes hold the second byte and the alpha, which is scaled too and put back unscaled.
        pixel = outer | ((middle & 0xFF) << kShift) | (alpha << kAlphaShift);
        std::memcpy(data + (index * kPixelBytes), &pixel, kPixelBytes);
    }
}

}  // namespace Vectorized_SIMD
