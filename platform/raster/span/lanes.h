// Interpolating whole pixels with one multiplication, for the code that samples images between their pixels.
#pragma once

#include <cstdint>

namespace vek::raster {

inline constexpr int kWeightBits = 8;
inline constexpr unsigned kWholeWeight = 1 << kWeightBits;

/// Up to four channels, 16 bits apart. The order is 0, 2, 1, 3.
using Lanes = uint64_t;
inline constexpr Lanes kLaneBytes = 0x00FF00FF00FF00FF;

constexpr Lanes ToLanes(uint32_t pixel) {
    return (pixel | Lanes{pixel} << 24) & kLaneBytes;
}

constexpr uint32_t FromLanes(Lanes lanes) {
    return static_cast<uint32_t>(lanes | lanes >> 24);
}

/// `first` at weight 0, `second` at kWholeWeight.
constexpr Lanes Interpolate(Lanes first, Lanes second, unsigned weight) {
    constexpr Lanes kHalves = 0x0080008000800080;
    return (first * (kWholeWeight - weight) + second * weight + kHalves) >> kWeightBits & kLaneBytes;
}

/// Interpolates two alphas, and shifts `weight` towards the one that shows more.
constexpr unsigned Reweigh(unsigned first, unsigned second, unsigned& weight) {
    if (first == second)
        return first;
    const unsigned sum = first * (kWholeWeight - weight) + second * weight;
    if (sum != 0)
        weight = (second * weight * kWholeWeight + sum / 2) / sum;
    return (sum + kWholeWeight / 2) >> kWeightBits;
}

}  // namespace vek::raster
