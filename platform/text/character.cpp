// Conversions to and from the characters of text messages.
#include "vekplatform/text/character.h"

#include <algorithm>

#include "vekplatform/text/character_type.h"
#include "vekplatform/text/encoding.h"

static_assert(sizeof(CGlbChar) == 4);

namespace {

// No code of a single-byte page exceeds 255, so a larger value there can only be a Unicode unit
// that was stored as it is. In a double-byte page the same value may be a real code and has to be
// decoded.
bool StandsForItself(uint16_t value, uint32_t codePage) {
    return value > UINT8_MAX && !vek::IsDoubleByteCodePage(codePage);
}

// Stops at the shorter of the two and returns how many elements it wrote. The rest of `out` keeps
// its contents, and no terminator is added.
template <class Source, class Out, class Convert>
size_t ConvertWhatFits(const Source& source, std::span<Out> out, Convert convert) {
    const size_t count = std::min(source.size(), out.size());
    std::transform(source.begin(), source.begin() + count, out.begin(), convert);
    return count;
}

}  // namespace

// A glyph index is not a character, so changing its case would select some unrelated glyph.
void CGlbChar::CharUpperW() {
    if (!IsGlyphIndex())
        code = vek::ToUpper(code);
}

std::string CGlbChar::GetMultiByte(uint32_t codePage) const {
    return TamUtils::DataEncoding::AnsiEncode({&code, 1}, codePage);
}

// The page's own code comes first: in the Western page U+20AC becomes 0x80. U+4E00 has no code
// there and is kept as 0x4E00, which ImportLegacyWCHAR_FileIO reads back unchanged; in a
// double-byte page, a unit without a code becomes '?'.
uint16_t CGlbChar::ExportLegacyWCHAR_FileIO(uint32_t codePage) const {
    if (!vek::CanEncode(code, codePage) && StandsForItself(code, codePage))
        return code;
    return vek::EncodeCharacter(code, codePage);
}

void CGlbChar::ImportLegacyWCHAR_FileIO(uint16_t legacyCode, uint32_t codePage) {
    SetFromUnicode(StandsForItself(legacyCode, codePage) ? legacyCode : vek::DecodeCharacter(legacyCode, codePage));
}

// Null counts as empty. Any other text must end in a character with code 0, since nothing else
// stops the loop.
size_t CGlbChar::strlen(const CGlbChar* text) {
    size_t length = 0;
    while (text && text[length].code != 0)
        ++length;
    return length;
}

// Makes one character for each UTF-16 unit, so a surrogate pair yields two, and appends no
// terminator.
std::vector<CGlbChar> CGlbChar::WStrToGlbStr(std::u16string_view text) {
    std::vector<CGlbChar> characters(text.size());
    WCharToGlbChar_Buff(text, characters);
    return characters;
}

std::vector<CGlbChar> CGlbChar::MBStrToGlbStr(std::string_view bytes, uint32_t codePage) {
    return WStrToGlbStr(TamUtils::DataEncoding::AnsiDecode(bytes, codePage));
}

std::u16string CGlbChar::GlbStrToWStr(std::span<const CGlbChar> text) {
    std::u16string units(text.size(), u'\0');
    GlbCharToWChar_Buff(text, units);
    return units;
}

size_t CGlbChar::WCharToGlbChar_Buff(std::u16string_view text, std::span<CGlbChar> out) {
    return ConvertWhatFits(text, out, [](char16_t unit) { return CGlbChar{unit}; });
}

// All the bytes are decoded before the result is cut to size, so the count returned is in
// characters, not bytes.
size_t CGlbChar::MBCharToGlbChar_Buff(std::string_view bytes, std::span<CGlbChar> out, uint32_t codePage) {
    return WCharToGlbChar_Buff(TamUtils::DataEncoding::AnsiDecode(bytes, codePage), out);
}

size_t CGlbChar::LegacyWCHARToGlbChar_Buff(std::span<const uint16_t> codes, std::span<CGlbChar> out,
                                           uint32_t codePage) {
    return ConvertWhatFits(codes, out, [codePage](uint16_t legacyCode) {
        CGlbChar character;
        character.ImportLegacyWCHAR_FileIO(legacyCode, codePage);
        return character;
    });
}

size_t CGlbChar::GlbCharToWChar_Buff(std::span<const CGlbChar> text, std::span<char16_t> out) {
    return ConvertWhatFits(text, out, [](CGlbChar character) { return character.code; });
}

size_t CGlbChar::GlbCharToLegacyWCHAR_Buff(std::span<const CGlbChar> text, std::span<uint16_t> out, uint32_t codePage) {
    return ConvertWhatFits(text, out, [codePage](CGlbChar c) { return c.ExportLegacyWCHAR_FileIO(codePage); });
}
