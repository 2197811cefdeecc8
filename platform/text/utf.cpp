// Between UTF-16 and UTF-8.
#include "vekplatform/text/encoding.h"

namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr uint8_t kContinuationMark = 0x80;
constexpr uint8_t kContinuationMask = 0x3F;
constexpr int kContinuationBits = 6;

/// The marks of a first byte, by the number of bytes that follow it.
constexpr uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};

void AppendUtf8(std::string& bytes, char32_t c) {
    // Each limit that is passed adds one byte. U+20AC passes two, so its lead is 0xE0 | 0x2 =
    // 0xE2, and 0x82 and 0xAC follow.
    const int following = (c >= 0x80) + (c >= 0x800) + (c >= kFirstSupplementary);
    bytes += static_cast<char>(kLeadMarks[following] | c >> (kContinuationBits * following));
    for (int i = following - 1; i >= 0; --i)
        bytes += static_cast<char>(kContinuationMark | (c >> (kContinuationBits * i) & kContinuationMask));
}

/// Takes one character off the front, or the longest broken start of one.
char32_t ConsumeUtf8(std::string_view& bytes) {
    // The caller must pass at least one byte; Utf8Decode's loop sees to that.
    const auto lead = static_cast<uint8_t>(bytes.front());
    bytes.remove_prefix(1);
    if (lead < 0x80)
        return lead;
    // Bytes 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms,
    // and those above 0xF4 would pass U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4)
        return vek::kReplacementCharacter;

    // A narrower range for the second byte rules out overlong forms, surrogates and values beyond U+10FFFF.
    uint8_t lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    uint8_t highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    const int following = 1 + (lead >= kLeadMarks[2]) + (lead >= kLeadMarks[3]);
    // Taking the mark off leaves the lead's own bits: 0xE2 - 0xE0 = 2.
    char32_t c = lead - kLeadMarks[following];
    for (int i = 0; i < following; ++i) {
        // At the end of the input the 0 lies below every range, so a cut-off character counts as
        // broken.
        const auto next = static_cast<uint8_t>(bytes.empty() ? 0 : bytes.front());
        // The byte that does not fit stays in the input and is read as a new start: 0xE2 0x41
        // gives a replacement character and then "A".
        if (next < lowest || next > highest)
            return vek::kReplacementCharacter;
        bytes.remove_prefix(1);
        c = c << kContinuationBits | (next & kContinuationMask);
        // Only the second byte has a narrowed range.
        lowest = 0x80;
        highest = 0xBF;
    }
    return c;
}

}  // namespace

void vek::AppendCodePoint(std::u16string& text, char32_t codePoint) {
    if (codePoint < kFirstSupplementary) {
        text += static_cast<char16_t>(codePoint);
        return;
    }
    // U+1F600 leaves the offset 0xF600, whose upper bits give 0xD83D and whose lower ten give
    // 0xDE00.
    const char32_t offset = codePoint - kFirstSupplementary;
    text += static_cast<char16_t>(0xD800 + (offset >> 10));
    text += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
}

std::string TamUtils::DataEncoding::Utf8Encode(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The ++i takes the low half along with the high one. A half without its partner is
        // replaced, since UTF-8 has no form for surrogates.
        if (vek::IsHighSurrogate(c) && i + 1 < text.size() && vek::IsLowSurrogate(text[i + 1]))
            c = vek::CombineSurrogates(static_cast<char16_t>(c), text[++i]);
        else if (vek::IsHighSurrogate(c) || vek::IsLowSurrogate(c))
            c = vek::kReplacementCharacter;
        AppendUtf8(bytes, c);
    }
    return bytes;
}

std::u16string TamUtils::DataEncoding::Utf8Decode(std::string_view bytes) {
    std::u16string text;
    // This is enough room: no character takes more UTF-16 units than UTF-8 bytes.
    text.reserve(bytes.size());
    while (!bytes.empty())
        vek::AppendCodePoint(text, ConsumeUtf8(bytes));
    return text;
}
