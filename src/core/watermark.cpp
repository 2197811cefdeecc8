// The one-line form of a watermark reference.
#include "vekgfx/core/watermark.h"

#include "vekplatform/io/file_system.h"
#include "vekplatform/text/numbers.h"

namespace {

constexpr char16_t kSeparator[] = u"#";

}  // namespace

// Splits a text such as `address#1` at the separator; `position` carries the place from the first
// token to the second. False means that the address is not valid or the number is empty.
bool UDI_WATERMARKENTITY::ParseContentDefinition(const char16_t* text, TamPlatform::TamStringT<char16_t>& url,
                                                 UDI_WATERMARKSTATUS& status) {
    const std::u16string_view definition = vek::TextOrEmpty(text);
    size_t position = 0;
    const std::u16string_view address = TamPlatform::Tokenize(definition, kSeparator, position);
    const std::u16string_view number = TamPlatform::Tokenize(definition, kSeparator, position);
    if (!SystemIO::URL::IsValid(address) || number.empty())
        return false;

    const UDI_WATERMARKSTATUS parsed{vek::Atoi(number)};
    // Both outputs are set together or not at all. A number outside the known states leaves them
    // as they were, and the result is still true.
    if (parsed >= UDI_WATERMARKSTATUS::Unknown && parsed <= UDI_WATERMARKSTATUS::On) {
        url = address;
        status = parsed;
    }
    return true;
}

// An address that is not valid gives an empty text.
TamPlatform::TamStringT<char16_t> UDI_WATERMARKENTITY::BuildContentDefinition() const {
    if (!SystemIO::URL::IsValid(url))
        return {};
    return url + kSeparator + vek::ToWideString(static_cast<int32_t>(status));
}
