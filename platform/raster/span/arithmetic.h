// The arithmetic of bytes that stand for 0 to 1, on single values and on spans. All results are rounded to nearest.
// A null coverage is full everywhere.
#pragma once

#include <cstdint>

#include "raster/span/pixel_format.h"

namespace vek::raster {

/// value / 255, for values up to 255 * 255.
constexpr uint8_t Div255(unsigned value) {
    value += 128;
    return static_cast<uint8_t>((value + (value >> 8)) >> 8);
}

constexpr uint8_t Multiply(unsigned a, unsigned b) {
    return Div255(a * b);
}

/// `from` at weight 0, `to` at weight 255.
constexpr uint8_t Mix(unsigned from, unsigned to, unsigned weight) {
    return Div255(from * (kFull - weight) + to * weight);
}

/// The lightness of a colour; exact for greys.
constexpr uint8_t Luma(unsigned red, unsigned green, unsigned blue) {
    return static_cast<uint8_t>((77 * red + 151 * green + 28 * blue + 128) >> 8);
}

// In these the result may be one of the inputs.
void MultiplyBytes(const uint8_t* a, const uint8_t* b, uint8_t* result, size_t count);
void ScaleBytes(const uint8_t* values, uint8_t factor, uint8_t* result, size_t count);
void InvertBytes(const uint8_t* values, uint8_t* result, size_t count);

/// Mixes each pixel of `source` into that of `target` by its coverage. `source` may be `target`. A span of no pixels
/// reads and writes nothing, so its buffers may be null.
void MixSpan(const uint8_t* source, const uint8_t* coverage, uint8_t* target, int32_t count, int channels);

/// The same for a source of one colour.
void MixColor(const Pixel& color, const uint8_t* coverage, uint8_t* target, int32_t count, int channels);

/// Whether this thread's mixing and reading of coverage may use the processor's wide vectors, as they do at first.
/// Without them they take the general path, whose results are the same.
void AllowWideVectors(bool allowed);

/// Whether this thread may use 256-bit vectors now: the processor has them and they are allowed.
bool UsesWideVectors();

/// The pixels of coverage that are tested and read together.
inline constexpr int32_t kCoverageBlock = 16;

/// The blocks of sixteen pixels in a row that hold coverage, from the block at `first` to the one that ends at `end`,
/// in pixels from the row's start; none when `end` is 0.
struct BlockStretch {
    int32_t first = 0;
    int32_t end = 0;

    void Add(int32_t x) {
        first = end == 0 ? x : first;
        end = x + kCoverageBlock;
    }
};

// These two read coverage from the top byte of four-byte pixels, and clear the blocks of sixteen of them that hold any
// as they read them. They need 256-bit vectors: call them only where UsesWideVectors().

/// Moves the coverage of `count` pixels, a multiple of sixteen, into `coverage`.
BlockStretch TakeAlphas(uint32_t* pixels, uint8_t* coverage, int32_t count);

/// Mixes `color` into `target`, of three bytes a pixel, by the coverage in `alphas`: the bytes of MixColor with that
/// coverage. Of a last block of fewer than sixteen pixels, only those `count` pixels are cleared.
void MixColorByAlphas(const Pixel& color, uint32_t* alphas, uint8_t* target, int32_t count);

/// Takes one channel out of a span, and puts it back.
void GetChannel(const uint8_t* span, int channels, int channel, uint8_t* values, int32_t count);
void SetChannel(const uint8_t* values, uint8_t* span, int channels, int channel, int32_t count);

}  // namespace vek::raster
