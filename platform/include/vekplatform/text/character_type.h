// Case and class of UTF-16 units, by Unicode's rules and never by the user's locale.
#pragma once

#include <cstdint>

#include "vekplatform/export.h"

inline constexpr uint16_t C1_UPPER = 0x0001;
inline constexpr uint16_t C1_LOWER = 0x0002;
inline constexpr uint16_t C1_DIGIT = 0x0004;
inline constexpr uint16_t C1_SPACE = 0x0008;
inline constexpr uint16_t C1_PUNCT = 0x0010;  ///< Symbols too.
inline constexpr uint16_t C1_CNTRL = 0x0020;
inline constexpr uint16_t C1_BLANK = 0x0040;
inline constexpr uint16_t C1_XDIGIT = 0x0080;
inline constexpr uint16_t C1_ALPHA = 0x0100;

/// The C1_ bits of a unit. Surrogates and private-use characters, which symbol fonts use, have none.
VEKPLATFORM_API uint16_t GetStringTypeW(char16_t unit);

namespace vek {

/// The simple, one-to-one case mappings.
VEKPLATFORM_API char16_t ToUpper(char16_t unit);
VEKPLATFORM_API char16_t ToLower(char16_t unit);

}  // namespace vek
