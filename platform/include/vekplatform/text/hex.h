// Bytes from hexadecimal text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vekplatform/export.h"

namespace TamUtils {

/// One byte for each two digits, the high one first. Other characters, and a last lone digit, are passed over.
VEKPLATFORM_API std::vector<uint8_t> HexDecodeA(std::string_view text);

}  // namespace TamUtils
