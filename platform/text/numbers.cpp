// Parsing is <charconv>'s, which knows no locale. Formatting is printf's, with the thread put into the C locale.
#include "vekplatform/text/numbers.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "vekplatform/math/rounding.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/string.h"

namespace {

/// Room for the longest double or 64-bit integer.
constexpr size_t kNumberRoom = 32;

/// Most formatted texts fit here, and so are formatted only once.
constexpr size_t kShortTextRoom = 256;

locale_t CLocale() {
    // The C locale is built into the C library, so there is nothing to free.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

/// The length that the whole text has, whether or not it fitted.
[[gnu::format(printf, 2, 0)]] size_t FormatInCLocale(std::span<char> buffer, const char* format, va_list arguments) {
    const locale_t previous = uselocale(CLocale());
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    uselocale(previous);
    return static_cast<size_t>(std::max(length, 0));
}

/// Takes white space and a sign off the front, and says whether that was a minus.
bool ConsumeSign(std::string_view& text) {
    while (!text.empty() && vek::IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    return negative;
}

/// from_chars does not say at which end of the range a number fell out.
double NearestFinite(std::string_view digits) {
    return std::min(strtod_l(std::string(digits).c_str(), nullptr, CLocale()), std::numeric_limits<double>::max());
}

}  // namespace

size_t TamUtl::StringVPrintf(std::span<char> buffer, const char* format, va_list arguments) {
    return buffer.empty() ? 0 : std::min(FormatInCLocale(buffer, format, arguments), buffer.size() - 1);
}

namespace vek {

std::string Printf(const char* format, ...) {
    char shortText[kShortTextRoom];
    va_list arguments;
    va_start(arguments, format);
    const size_t length = FormatInCLocale(shortText, format, arguments);
    va_end(arguments);
    if (length < sizeof shortText)
        return {shortText, length};

    std::string text(length, '\0');
    va_start(arguments, format);
    FormatInCLocale({text.data(), length + 1}, format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatDouble(double value) {
    char text[kNumberRoom];
    return {text, std::to_chars(text, std::end(text), value).ptr};
}

std::u16string ToWideString(int64_t value) {
    char text[kNumberRoom];
    return {text, std::to_chars(text, std::end(text), value).ptr};
}

std::optional<int64_t> ConsumeInteger(std::string_view& text, int base) {
    std::string_view rest = text;
    const bool negative = ConsumeSign(rest);
    uint64_t magnitude = UINT64_MAX;  // Stays so when the number is out of range.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    if (error == std::errc::invalid_argument)
        return std::nullopt;
    text = rest.substr(static_cast<size_t>(end - rest.data()));
    if (magnitude > INT64_MAX)
        return negative ? INT64_MIN : INT64_MAX;
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

std::optional<double> ConsumeDouble(std::string_view& text) {
    std::string_view rest = text;
    const bool negative = ConsumeSign(rest);
    // from_chars would also take a second sign, "inf" and "nan".
    if (rest.empty() || !(IsAsciiDigit(rest.front()) || rest.front() == '.'))
        return std::nullopt;
    double magnitude = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
    if (error == std::errc::invalid_argument)
        return std::nullopt;
    const auto length = static_cast<size_t>(end - rest.data());
    if (error == std::errc::result_out_of_range)
        magnitude = NearestFinite(rest.substr(0, length));
    text = rest.substr(length);
    return negative ? -magnitude : magnitude;
}

int32_t Atoi(std::string_view text) {
    return Saturate(ConsumeInteger(text).value_or(0));
}

int32_t Atoi(std::u16string_view text) {
    return Atoi(TamUtils::DataEncoding::Utf8Encode(text));
}

double Atof(std::string_view text) {
    return ConsumeDouble(text).value_or(0.0);
}

}  // namespace vek
