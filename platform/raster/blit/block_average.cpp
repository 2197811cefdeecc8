// Neighbours are summed along whole rows whatever pixel a byte belongs to, which the compiler turns into vector code.
// Only the last step, which picks the first pixel of each block, knows about pixels.
#include "raster/blit/block_average.h"

#include <bit>
#include <cstring>
#include <vector>

#include "raster/image/image.h"

namespace vek::raster {
namespace {

// Sums of a block fit 16 bits with room to spare: 64 bytes of 255 and the 32 added for rounding
// make 16352.
constexpr int32_t kLargestFactor = 8;

// Rows are taken in pairs, so their number must be even, as it is for factors 2, 4 and 8.
void SumRows(const _RIMAGE& source, int32_t firstRow, int32_t rows, uint16_t* __restrict sums, size_t count) {
    for (int32_t y = firstRow; y < firstRow + rows; y += 2) {
        const uint8_t* lower = source.Row(y);
        const uint8_t* upper = source.Row(y + 1);
        // The first pair replaces what the previous block left in the sums and later pairs add to
        // it, so the buffer needs no clearing between calls.
        const uint16_t kept = y == firstRow ? 0 : UINT16_MAX;
        for (size_t i = 0; i < count; ++i)
            sums[i] = static_cast<uint16_t>((sums[i] & kept) + lower[i] + upper[i]);
    }
}

/// `means[i]` becomes the mean of the block whose left column holds `sums[i]`.
template <int kChannels, int kFactor>
void AverageColumns(const uint16_t* __restrict sums, uint8_t* __restrict means, size_t count) {
    constexpr unsigned kPixels = kFactor * kFactor;
    for (size_t i = 0; i < count; ++i) {
        // Starting from half a block rounds to the nearest value: a sum of 43 over four pixels
        // gives 45 / 4 = 11, for a mean of 10.75.
        uint16_t sum = kPixels / 2;
#pragma GCC unroll 8
        for (int column = 0; column < kFactor; ++column)
            sum += sums[i + column * kChannels];
        means[i] = static_cast<uint8_t>(sum / kPixels);
    }
}

template <int kChannels, int kFactor>
void Reduce(const _RIMAGE& source, _RIMAGE& destination) {
    const size_t count = static_cast<size_t>(source.width) * kChannels;
    std::vector<uint16_t> sums(count);
    // A block must not reach past the row. Eight pixels of three channels at factor 4 give 24 - 9
    // = 15 means, and the last one reads up to sums[23].
    std::vector<uint8_t> means(count - (kFactor - 1) * kChannels);
    const size_t width = destination.width;
    for (int32_t y = 0; y < destination.height; ++y) {
        SumRows(source, y * kFactor, kFactor, sums.data(), count);
        AverageColumns<kChannels, kFactor>(sums.data(), means.data(), means.size());
        const uint8_t* from = means.data();
        uint8_t* row = destination.Row(y);
        // In that example, destination pixel 1 takes the means at 12 to 14.
        for (size_t x = 0; x < width; ++x)
            std::memcpy(row + x * kChannels, from + x * kChannels * kFactor, kChannels);
    }
}

}  // namespace

bool CanAverageBlocks(const _RIMAGE& source, const _RIMAGE& destination) {
    // The division drops any remainder, which the products below catch: 17 to 8 gives a factor of
    // 2, but 16 is not 17.
    const int32_t factor = source.width / destination.width;
    // Palette indexes cannot be averaged, since the mean of two indexes may name an unrelated
    // colour.
    const bool hasPlainChannels = source.bits >= 8 && !source.format().palette && source.type != kRasterLab;
    return source.type == destination.type && hasPlainChannels && factor > 1 && factor <= kLargestFactor &&
           std::has_single_bit<uint32_t>(factor) && source.width == factor * destination.width &&
           source.height == factor * destination.height;
}

// Call only after CanAverageBlocks has agreed: any factor other than 2 or 4 is taken as 8 without
// a check.
void AverageBlocks(const _RIMAGE& source, _RIMAGE& destination) {
    WithChannels(source.bits / 8, [&](auto channels) {
        switch (source.width / destination.width) {
            case 2: return Reduce<channels, 2>(source, destination);
            case 4: return Reduce<channels, 4>(source, destination);
            default: return Reduce<channels, kLargestFactor>(source, destination);
        }
    });
}

}  // namespace vek::raster
