// Multiplying colours by their alpha, over pixels of four bytes whose last is the alpha.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/export.h"

namespace Vectorized_SIMD {

/// Multiplies the first three bytes of each whole pixel by its fourth, rounding to the nearest level. Bytes after the
/// last whole pixel are left alone.
VEKPLATFORM_API void PremultiplyAlpha(std::span<uint8_t> pixels);

}  // namespace Vectorized_SIMD
