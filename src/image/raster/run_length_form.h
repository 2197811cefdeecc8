// What the run-length form of one-bit rows is made of, for readers that look at it before they expand it.
#pragma once

#include <cstdint>

namespace VekGfx::image {

/// Every row's record starts with its size in bytes.
inline constexpr uint32_t kRunLengthRowHeaderBytes = sizeof(uint32_t);
/// The most pixels that one run covers; a longer stretch goes on after an empty run of the other value.
inline constexpr int32_t kLongestRun = 65528;
/// The most bytes of rows that one byte of the form stands for, as it is written: a longest run and the empty run
/// after it take four bytes.
inline constexpr uint64_t kMostRunLengthExpansion =
    (kLongestRun / 8 + 2 * sizeof(uint16_t) - 1) / (2 * sizeof(uint16_t));
static_assert(kMostRunLengthExpansion == 2048);

/// The fewest bytes from which `height` rows can expand. The expansion reads on into the zeros that follow the form
/// in the raster's memory, so every row's size must start in the form and all but the last must end in it.
constexpr uint64_t LeastExpandableBytes(int32_t height) {
    return height > 0 ? uint64_t{kRunLengthRowHeaderBytes} * static_cast<uint32_t>(height - 1) + 1 : 0;
}

}  // namespace VekGfx::image
