// The index by which a named ink is known inside one process.
#pragma once

#include <cstdint>

namespace vek::color {

/// Stands for an ink whose name has been lost. No ink of the table has it, and it is the only index that is stored.
inline constexpr uint16_t kNoInkIndex = 0xFFFF;

}  // namespace vek::color
