// JPEG files for tests, made by libjpeg.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// This one needs <cstdio> before it.
#include <jpeglib.h>

namespace support {

/// A picture 8 wide and 32 high at 300 by 150 dpi, with one colour in its upper half and another in its lower.
std::vector<uint8_t> MakeJpeg(J_COLOR_SPACE space, const std::vector<uint8_t>& upper, const std::vector<uint8_t>& lower,
                              bool progressive = false);

}  // namespace support
