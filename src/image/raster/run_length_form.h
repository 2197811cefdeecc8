// What the run-length form of one-bit rows is made of, for readers that look at it before they expand it.
#pragma once

#include <cstdint>

namespace VekGfx::image {

/// Every row's record starts with its size in bytes, so an expandable form holds at least this much a row.
inline constexpr uint32_t kRunLengthRowHeaderBytes = sizeof(uint32_t);

}  // namespace VekGfx::image
