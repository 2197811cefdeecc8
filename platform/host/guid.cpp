// The text and byte forms of identifiers.
#include "vekplatform/host/guid.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"
#include "vekplatform/text/string.h"

namespace TamUtils {
namespace {

// Parses and prints identifiers, makes random ones, and converts between their fields and a
// 16-byte form. Parsing goes through GroupReader, which moves through the text once and throws at
// the first character that does not fit. The byte form holds data1, data2 and data3 little-endian,
// then data4 unchanged. Generate builds on FromBytes, and ordering on ToBytes.
static_assert(sizeof(Guid) == Guid::kSize);

/// Reads the groups of the text form from left to right.
class GroupReader {
public:
    explicit GroupReader(std::string_view text) : m_text(text) {}

    // Takes two digits for each byte of T, high digit first: Read<uint16_t> on "1234" gives
    // 0x1234.
    template <class T>
    T Read() {
        T value = 0;
        for (size_t i = 0; i < 2 * sizeof(T); ++i) {
            const int digit = vek::HexDigitValue(Next());
            Require(digit >= 0);
            value = static_cast<T>(value << 4 | digit);
        }
        return value;
    }

    void SkipHyphen() { Require(Next() == '-'); }
    void RequireEnd() const { Require(m_position == m_text.size()); }

private:
    // The NUL returned at the end is neither a hyphen nor a digit, so text that is too short fails
    // in Require.
    char Next() { return m_position < m_text.size() ? m_text[m_position++] : '\0'; }

    static void Require(bool wellFormed) {
        if (!wellFormed)
            throw std::runtime_error("Invalid hexadecimal digit used");
    }

    std::string_view m_text;
    size_t m_position = 0;
};

}  // namespace

Guid::Guid(std::string_view text) {
    // Braces go only as a pair. Passing both tests takes two characters, so size() - 2 cannot
    // wrap.
    if (text.starts_with('{') && text.ends_with('}'))
        text = text.substr(1, text.size() - 2);
    GroupReader reader(text);
    data1 = reader.Read<uint32_t>();
    reader.SkipHyphen();
    data2 = reader.Read<uint16_t>();
    reader.SkipHyphen();
    data3 = reader.Read<uint16_t>();
    for (size_t i = 0; i < data4.size(); ++i) {
        // Hyphens before bytes 0 and 2 complete the 8-4-4-4-12 grouping.
        if (i == 0 || i == 2)
            reader.SkipHyphen();
        data4[i] = reader.Read<uint8_t>();
    }
    reader.RequireEnd();
}

Guid::Guid(std::u16string_view text) : Guid(DataEncoding::Utf8Encode(text)) {}

Guid Guid::Generate() {
    std::random_device random;
    std::array<uint8_t, kSize> bytes;
    std::ranges::generate(bytes, [&] { return static_cast<uint8_t>(random()); });
    Guid guid = FromBytes(bytes);
    // The version and variant bits of a random identifier.
    guid.data3 = (guid.data3 & 0x0FFF) | 0x4000;
    // Forces the top two bits to 10: 0xFF becomes 0xBF.
    guid.data4[0] = (guid.data4[0] & 0x3F) | 0x80;
    return guid;
}

Guid Guid::FromBytes(std::span<const uint8_t, kSize> bytes) {
    const auto word = [bytes](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    // Bytes 78 56 34 12 give a data1 of 0x12345678.
    Guid guid(word(0) | uint32_t{word(2)} << 16, word(4), word(6), {});
    std::ranges::copy(bytes.last<8>(), guid.data4.begin());
    return guid;
}

std::array<uint8_t, Guid::kSize> Guid::ToBytes() const {
    const uint64_t numbers = data1 | uint64_t{data2} << 32 | uint64_t{data3} << 48;
    std::array<uint8_t, kSize> bytes;
    for (size_t i = 0; i < sizeof numbers; ++i)
        bytes[i] = static_cast<uint8_t>(numbers >> (8 * i));
    std::ranges::copy(data4, bytes.begin() + sizeof numbers);
    return bytes;
}

std::string Guid::ToString() const {
    return vek::Printf("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", data1, data2, data3, data4[0], data4[1],
                       data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
}

std::strong_ordering Guid::operator<=>(const Guid& other) const {
    // Byte order decides, not field values: a data1 of 0x100 (00 01 00 00) sorts before 1 (01 00
    // 00 00).
    return ToBytes() <=> other.ToBytes();
}

}  // namespace TamUtils
