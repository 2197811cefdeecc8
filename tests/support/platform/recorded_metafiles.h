// Small metafiles made by the platform's recorders, for the callers of the metafile players.
#pragma once

#include <cstdint>
#include <vector>

#include "vekplatform/dc/types.h"

namespace support {

/// A classic metafile of a window 100 units square with a rectangle from (10, 10) to (60, 40) in `color`.
std::vector<uint8_t> RecordedWmf(COLORREF color);

/// The same rectangle as an enhanced metafile, its frame 100 units square.
std::vector<uint8_t> RecordedEmf(COLORREF color);

}  // namespace support
