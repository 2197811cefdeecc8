// What the run-length form of one-bit rows is made of, for readers that look at it before they expand it.
#pragma once

#include <cstdint>

namespace VekGfx::image {

/// Every row's record starts with its size in bytes, so an expandable form holds at least this much a row.
inline constexpr uint32_t kRunLengthRowHeaderBytes = sizeof(uint32_t);
/// The most pixels that one run covers; a longer stretch goes on after an empty run of the other value.
inline constexpr int32_t kLongestRun = 65528;
/// The most bytes of rows that one byte of the form stands for, as it is written: a longest run and the empty run
/// after it take four bytes.
inline constexpr uint64_t kMostRunLengthExpansion =
    (kLongestRun / 8 + 2 * sizeof(uint16_t) - 1) / (2 * sizeof(uint16_t));
static_assert(kMostRunLengthExpansion == 2048);

}  // namespace VekGfx::image
