// Numbers to text and back, the same in every locale.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vekplatform/export.h"

namespace TamUtl {

/// vsnprintf in the C locale. The text is cut to fit and terminated; returns the bytes stored before the terminator.
[[gnu::format(printf, 2, 0)]] VEKPLATFORM_API size_t StringVPrintf(std::span<char> buffer, const char* format,
                                                                   va_list arguments);

}  // namespace TamUtl

namespace vek {

/// sprintf in the C locale, of any length.
[[gnu::format(printf, 1, 2)]] VEKPLATFORM_API std::string Printf(const char* format, ...);

/// The shortest text that reads back as exactly `value`.
VEKPLATFORM_API std::string FormatDouble(double value);

/// An integer in decimal, as wide text.
VEKPLATFORM_API std::u16string ToWideString(int64_t value);

/// Reads the number at the front of `text` and removes it: white space, an optional sign, then digits of `base`.
/// A number too large saturates. Without a digit the result is empty and `text` is untouched.
VEKPLATFORM_API std::optional<int64_t> ConsumeInteger(std::string_view& text, int base = 10);

/// The same for a decimal number with an optional point and exponent. The result is always finite.
VEKPLATFORM_API std::optional<double> ConsumeDouble(std::string_view& text);

/// The leading decimal number of `text` in the manner of atoi and atof: 0 when there is none, and saturating.
VEKPLATFORM_API int32_t Atoi(std::string_view text);
VEKPLATFORM_API int32_t Atoi(std::u16string_view text);
VEKPLATFORM_API double Atof(std::string_view text);

}  // namespace vek
