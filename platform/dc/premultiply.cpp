// A plain loop over the pixels, which the compiler is left to vectorise.
#include "vekplatform/dc/premultiply.h"

namespace Vectorized_SIMD {

void PremultiplyAlpha(std::span<uint8_t> pixels) {
    constexpr size_t kPixelBytes = 4;
    constexpr unsigned kOpaque = 255;
    const size_t whole = pixels.size() / kPixelBytes * kPixelBytes;
    for (size_t at = 0; at < whole; at += kPixelBytes) {
        const unsigned alpha = pixels[at + 3];
        for (size_t channel = 0; channel < 3; ++channel)
            pixels[at + channel] = static_cast<uint8_t>((pixels[at + channel] * alpha + kOpaque / 2) / kOpaque);
    }
}

}  // namespace Vectorized_SIMD
