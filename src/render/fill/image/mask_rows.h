// Scanning the rows of a one-bit mask, whose leftmost pixel is the top bit of a row's first byte.
#pragma once

#include <cstdint>

namespace VekGfx {

/// How many rows from `row` on, and before `rowLimit`, have every bit from `start` up to `limit` set. Rows lie `stride`
/// bytes apart from `bits`. 0 when there is no such bit.
int32_t CountFullMaskRows(int32_t row, int32_t stride, const uint8_t* bits, int32_t limit, int32_t rowLimit,
                          int32_t start);

}  // namespace VekGfx
