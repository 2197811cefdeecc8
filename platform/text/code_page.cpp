// The Windows code pages. On first use of a page iconv is asked for every one of its codes, and from then on
// conversions are look-ups in two tables: they take no lock, keep no state, and treat bad bytes alike in every page.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <mutex>
#include <optional>
#include <vector>

#include "vekplatform/text/encoding.h"

namespace vek {
namespace {

constexpr uint16_t kUnmappedCode = '?';
constexpr uint32_t kByteValues = 0x100;
constexpr uint32_t kUnitValues = 0x10000;
constexpr uint8_t kFirstSymbol = 0x20;
constexpr uint8_t kFirstNonAscii = 0x80;
constexpr uint8_t kLastControl = 0x9F;

/// No page has a second byte below this, so such a byte after a lead byte is a character of its own.
constexpr uint8_t kLowestTrailByte = 0x31;

struct PageInfo {  // NOLINT(clang-analyzer-optin.performance.Padding): a small table, in reading order
    uint32_t number;
    const char* iconvName;
    bool doubleByte = false;
};

/// The first is the system's page.
constexpr PageInfo kPages[] = {
    {kCodePageWestern, "CP1252"},
    {kCodePageSymbol, nullptr},
    {kCodePageOem, "CP437"},
    {850, "CP850"},
    {852, "CP852"},
    {866, "CP866"},
    {kCodePageThai, "CP874"},
    {kCodePageJapanese, "CP932", true},
    {kCodePageSimplifiedChinese, "CP936", true},
    {kCodePageKorean, "CP949", true},
    {kCodePageTraditionalChinese, "CP950", true},
    {kCodePageCentralEuropean, "CP1250"},
    {kCodePageCyrillic, "CP1251"},
    {kCodePageGreek, "CP1253"},
    {kCodePageTurkish, "CP1254"},
    {kCodePageHebrew, "CP1255"},
    {kCodePageArabic, "CP1256"},
    {kCodePageBaltic, "CP1257"},
    {kCodePageVietnamese, "CP1258"},
    {kCodePageJohab, "JOHAB", true},
    {kCodePageMacRoman, "MACINTOSH"},
};
static_assert(kPages[0].number == GetACP());

size_t IndexOfPage(uint32_t number) {
    const auto found = std::ranges::find(kPages, number, &PageInfo::number);
    return found == std::end(kPages) ? 0 : static_cast<size_t>(found - kPages);
}

/// Converts single characters, each held as one or two bytes of a number, high byte first.
class CodeConverter {
public:
    CodeConverter(const char* to, const char* from) : m_iconv(iconv_open(to, from)) {}
    CodeConverter(const CodeConverter&) = delete;
    CodeConverter& operator=(const CodeConverter&) = delete;
    ~CodeConverter() {
        if (IsOpen())
            iconv_close(m_iconv);
    }

    std::optional<uint16_t> Convert(uint16_t code, size_t byteCount) {
        if (!IsOpen())
            return std::nullopt;
        char input[] = {static_cast<char>(code >> 8), static_cast<char>(code)};
        char* in = std::end(input) - byteCount;
        uint8_t output[2] = {};
        char* out = reinterpret_cast<char*>(output);
        size_t room = sizeof output;
        const bool converted = iconv(m_iconv, &in, &byteCount, &out, &room) == 0;
        // Hebrew and Vietnamese hold a letter back in case an accent follows.
        iconv(m_iconv, nullptr, nullptr, &out, &room);
        if (!converted || room == sizeof output)
            return std::nullopt;
        return static_cast<uint16_t>(room == 0 ? output[0] << 8 | output[1] : output[0]);
    }

private:
    bool IsOpen() const { return m_iconv != reinterpret_cast<iconv_t>(-1); }

    iconv_t m_iconv;
};

class CodePage {
public:
    explicit CodePage(const PageInfo& info)
        : m_units(info.doubleByte ? kUnitValues : kByteValues, kReplacementCharacter), m_codes(kUnitValues) {
        if (info.iconvName)
            LearnFromIconv(info);
        else
            MapSymbols();
    }

    static const CodePage& Get(uint32_t number) {
        static std::array<std::once_flag, std::size(kPages)> once;
        static std::array<std::optional<CodePage>, std::size(kPages)> pages;
        const size_t index = IndexOfPage(number);
        std::call_once(once[index], [index] { pages[index].emplace(kPages[index]); });
        return *pages[index];  // NOLINT(bugprone-unchecked-optional-access): made by the call above
    }

    bool IsLeadByte(uint8_t byte) const { return m_leadBytes[byte]; }
    bool CanEncode(char16_t unit) const { return unit == 0 || m_codes[unit] != 0; }
    uint16_t Encode(char16_t unit) const { return CanEncode(unit) ? m_codes[unit] : kUnmappedCode; }
    char16_t Decode(uint16_t code) const { return code < m_units.size() ? m_units[code] : kReplacementCharacter; }

private:
    void Map(uint16_t code, char16_t unit) {
        m_units[code] = unit;
        m_codes[unit] = code;
    }

    /// Symbol text that was never moved to the private-use area still encodes as itself.
    void MapSymbols() {
        for (uint16_t code = 0; code < kByteValues; ++code) {
            Map(code, code);
            if (code >= kFirstSymbol)
                Map(code, kSymbolPageBase + code);
        }
    }

    void LearnFromIconv(const PageInfo& info) {
        CodeConverter decoder("UTF-16BE", info.iconvName);
        CodeConverter encoder(info.iconvName, "UTF-16BE");
        const auto learn = [&](uint16_t code) {
            const auto unit = decoder.Convert(code, code < kByteValues ? 1 : 2);
            if (!unit)
                return false;
            const bool duplicate = m_codes[*unit] != 0;
            Map(code, *unit);
            if (duplicate)
                m_codes[*unit] = encoder.Convert(*unit, 2).value_or(code);
            return true;
        };

        for (uint16_t byte = 0; byte < kByteValues; ++byte) {
            if (byte < kFirstNonAscii) {  // NOLINT(bugprone-branch-clone): later bytes map for another reason
                Map(byte, byte);
            } else if (learn(byte)) {
                continue;
            } else if (info.doubleByte) {
                m_leadBytes[byte] = byte > kFirstNonAscii && byte < kByteValues - 1;
                for (uint16_t trail = kLowestTrailByte; trail < kByteValues; ++trail)
                    learn(static_cast<uint16_t>(byte << 8 | trail));
            } else if (byte <= kLastControl) {
                // Windows lets the unassigned bytes of this range through as control characters.
                Map(byte, byte);
            }
        }
    }

    std::vector<char16_t> m_units;  ///< By code.
    std::vector<uint16_t> m_codes;  ///< By unit; 0 for none.
    std::bitset<kByteValues> m_leadBytes;
};

}  // namespace

bool IsDoubleByteCodePage(uint32_t codePage) {
    return kPages[IndexOfPage(codePage)].doubleByte;
}

bool IsLeadByte(uint32_t codePage, uint8_t byte) {
    return CodePage::Get(codePage).IsLeadByte(byte);
}

uint16_t EncodeCharacter(char16_t unit, uint32_t codePage) {
    return CodePage::Get(codePage).Encode(unit);
}

char16_t DecodeCharacter(uint16_t code, uint32_t codePage) {
    return CodePage::Get(codePage).Decode(code);
}

bool CanEncode(char16_t unit, uint32_t codePage) {
    return CodePage::Get(codePage).CanEncode(unit);
}

}  // namespace vek

std::string TamUtils::DataEncoding::AnsiEncode(std::u16string_view text, uint32_t codePage) {
    if (codePage == vek::kCodePageUtf8)
        return Utf8Encode(text);
    const vek::CodePage& page = vek::CodePage::Get(codePage);
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t unit : text) {
        const uint16_t code = page.Encode(unit);
        if (code >= vek::kByteValues)
            bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code);
    }
    return bytes;
}

std::u16string TamUtils::DataEncoding::AnsiDecode(std::string_view bytes, uint32_t codePage) {
    if (codePage == vek::kCodePageUtf8)
        return Utf8Decode(bytes);
    const vek::CodePage& page = vek::CodePage::Get(codePage);
    const auto byteAt = [bytes](size_t i) { return static_cast<uint8_t>(i < bytes.size() ? bytes[i] : 0); };
    std::u16string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint16_t code = byteAt(i);
        if (page.IsLeadByte(byteAt(i)) && byteAt(i + 1) >= vek::kLowestTrailByte)
            code = static_cast<uint16_t>(code << 8 | byteAt(++i));
        text += page.Decode(code);
    }
    return text;
}
