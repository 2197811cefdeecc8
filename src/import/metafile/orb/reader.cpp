/*
 * Turns the bytes of a stream into keyword tokens, numbers, quoted strings, hex data and counted
 * binary arrays. Input goes through one buffer that is refilled as it runs out, and the buffer's
 * stream offset is tracked so that a skip or seek can leave it. ReadToken finds the next keyword
 * or brace and passes over values nobody asked for; the other read methods fetch the values behind
 * a keyword, in the order they stand in the stream. A large hex block or array can be read in
 * pieces: the first call opens it, the last one closes it, and the count of array bytes still to
 * come is kept between calls.
 */
#include "import/metafile/orb/reader.h"

#include <cstring>
#include <string_view>

#include "vekplatform/math/rounding.h"

namespace vek::orb {
namespace {

// The index of an entry is the token that ReadToken returns, "@FO" being 1, so the order matters
// and a new keyword must not shift the others. Case counts: "@c" and "@C" are different tokens.
constexpr std::string_view kKeywords[] = {
    "@PexorMF", "@FO", "@mp", "@xF", "@uF",   "@mbF", "@xO", "@uO",  "@dt", "@ml", "@lj", "@lc",  "@wd", "@clp",
    "@r",       "@e",  "@c",  "@C",  "@l",    "@L",   "@m",  "@cl",  "@p",  "@b1", "@b8", "@b24", "@f",  "@t",
    "@tb",      "@ch", "@u",  "@U",  "@clpr", "@eoc", "@fF", "@lyr", "@ps", "@tx", "@vF", "@Ts",  "@Te",
};
// Catches an added or dropped entry, but not two that were swapped.
static_assert(std::size(kKeywords) == 41);

// Counts the '@' as well.
constexpr size_t kKeywordLength = 20;
// Counts a leading sign as well.
constexpr size_t kNumberLength = 10;

bool IsBlank(int c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

bool IsNumberChar(int c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

int HexValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

OrbReader::OrbReader(TamUtils::Stream stream) : m_stream(std::move(stream)) {
    m_base = m_stream.IsValid() ? m_stream.GetPosition() : 0;
}

// The old buffer's length is added to the base before it is cleared, which keeps the base at the
// stream offset of the buffer's first byte. With base 100 and 40 bytes used up, the next block
// starts at 140. At the end the length stays 0, so repeated calls do not move the base.
bool OrbReader::Fill() {
    m_base += m_end;
    m_next = 0;
    m_end = 0;
    if (!m_stream.IsValid() || m_stream.HasFailed())
        return false;
    m_end = m_stream.Read(m_buffer.data(), m_buffer.size());
    return m_end != 0;
}

bool OrbReader::Seek(uint64_t position) {
    m_next = 0;
    m_end = 0;
    m_base = position;
    return m_stream.SetPosition(position);
}

void OrbReader::Skip(uint64_t count) {
    const uint64_t inBuffer = m_end - m_next;
    if (count <= inBuffer) {
        m_next += static_cast<size_t>(count);
        return;
    }
    // The target stops at the end of the stream, and the inner maximum keeps it from lying before
    // the current position. At 90 of 120 bytes, skipping 50 lands on 120.
    const uint64_t target = Position() + count;
    Seek(std::min(target, std::max(Size(), Position())));
}

int OrbReader::PeekAfterBlanks() {
    int c;
    do
        c = Get();
    while (IsBlank(c));
    // The end is no character, so there is nothing to put back.
    if (c >= 0)
        Unget();
    return c;
}

bool OrbReader::TakeAfterBlanks(int wanted) {
    if (PeekAfterBlanks() != wanted)
        return false;
    Get();
    return true;
}

// A keyword runs up to the next blank, so "@FO{" is one unknown word, not a keyword and a brace.
int32_t OrbReader::ReadToken() {
    for (;;) {
        int c = Get();
        if (c < 0)
            return kTokEnd;
        if (IsBlank(c))
            continue;
        switch (c) {
            case '@': {
                char word[kKeywordLength + 1] = {'@'};
                size_t length = 1;
                for (;;) {
                    c = Get();
                    if (c < 0 || IsBlank(c))
                        break;
                    word[length++] = static_cast<char>(c);
                    if (length == kKeywordLength) {
                        Get();  // The character after the twentieth is lost.
                        break;
                    }
                }
                const std::string_view keyword(word, length);
                // Every keyword has a letter after the '@', and the word is padded with zeros, so the second
                // character rules most of them out before their texts are compared.
                for (size_t i = 0; i < std::size(kKeywords); ++i)
                    if (kKeywords[i][1] == word[1] && kKeywords[i] == keyword)
                        return static_cast<int32_t>(i);
                return kTokUnknown;
            }
            case '{': return kTokOpenBrace;
            case '}': return kTokCloseBrace;
            case '<':
                do
                    c = Get();
                while (c >= 0 && c != '>');
                break;
            case '[':
                // ReadArray expects the bracket itself. It skips by the stored length, because the
                // binary bytes may include ']' or '@'.
                Unget();
                ReadArray(nullptr, 0, 3);
                break;
            case '"':
                for (c = Get(); c >= 0 && c != '"'; c = Get())
                    if (c == '\\')
                        Get();  // Passes over the escaped character, which may be a quote.
                break;
            case '%':
                do
                    c = Get();
                while (c >= 0 && c != '\r' && c != '\n');
                break;
            default:
                if (IsNumberChar(c)) {
                    do
                        c = Get();
                    while (IsNumberChar(c));
                } else {
                    do
                        c = Get();
                    while (c >= 0 && !IsBlank(c));
                }
                break;
        }
        if (c < 0)
            return kTokEnd;
    }
}

// Returns false with `value` untouched if something else comes first, and that character stays for
// the next read. "-12" gives -12, "12-3" gives 12, and a lone sign gives 0.
bool OrbReader::ReadNumber(int32_t& value) {
    int c;
    do
        c = Get();
    while (IsBlank(c));
    if (c < 0)
        return false;
    if (!IsNumberChar(c)) {
        Unget();
        return false;
    }
    // The value is what `vek::Atoi` makes of the run, worked out as it comes: a sign, then the digits up to the
    // first character that is not one. Ten characters cannot overflow 64 bits.
    bool negative = false;
    bool inDigits = true;
    int64_t magnitude = 0;
    for (size_t length = 0; IsNumberChar(c);) {
        if (length == 0 && (c == '-' || c == '+'))
            negative = c == '-';
        else if (inDigits && c >= '0' && c <= '9')
            magnitude = magnitude * 10 + (c - '0');
        else
            inDigits = false;
        c = Get();  // The character that ends the number goes with it.
        if (++length == kNumberLength)
            break;
    }
    // Ten digits can exceed 32 bits: 9999999999 becomes 2147483647.
    value = vek::Saturate<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// `length` receives the full decoded length even if the text was cut: "abcdef" into a buffer of 4
// stores "abc" and reports 6. A string that the end of the stream breaks off still counts as read.
bool OrbReader::ReadString(char* buffer, size_t size, size_t* length) {
    int c;
    do
        c = Get();
    while (IsBlank(c));
    if (c != '"') {
        if (c >= 0)
            Unget();
        return false;
    }
    size_t stored = 0;
    size_t total = 0;
    for (c = Get(); c >= 0 && c != '"'; c = Get()) {
        if (c == '\\') {
            c = Get();
            if (c < 0)
                break;
            if (c == '\r' || c == '\n') {
                // A continuation: the line break is dropped, and the next character read as usual.
                do
                    c = Get();
                while (c == '\r' || c == '\n');
                if (c < 0 || c == '"')
                    break;
                Unget();
                continue;
            }
            if (c == 'n' || c == 'N')
                c = '\n';
        }
        ++total;
        // Leaves room for the closing zero, and stores nothing when `size` is 0.
        if (stored + 1 < size)
            buffer[stored++] = static_cast<char>(c);
    }
    if (size > 0)
        buffer[stored] = 0;
    if (length)
        *length = total;
    return true;
}

// Characters that are not hex digits are passed over, even between the two digits of a byte, so
// line breaks in the data do no harm.
bool OrbReader::ReadHexByte(uint8_t& value) {
    int high = -1;
    for (;;) {
        const int c = Get();
        if (c < 0)
            return false;
        if (c == '>') {
            // Stays in the stream for ReadHexData, which looks for it when closing the block.
            Unget();
            return false;
        }
        const int digit = HexValue(c);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
            continue;
        }
        value = static_cast<uint8_t>(high * 16 + digit);
        return true;
    }
}

// Flag 1 takes the opening '<', flag 2 skips past the closing '>'. No run is carried over between
// calls, so a packed piece has to end where a run ends.
bool OrbReader::ReadHexData(uint8_t* buffer, size_t size, int flags, bool packed, bool triples) {
    if ((flags & 1) && !TakeAfterBlanks('<'))
        return false;
    size_t stored = 0;
    bool ok = true;
    while (stored < size) {
        uint8_t byte = 0;
        if (!ReadHexByte(byte)) {
            ok = false;
            break;
        }
        if (!packed) {
            buffer[stored++] = byte;
            continue;
        }
        // A header h from 0 up announces h + 1 literal units; a negative one repeats a single unit
        // 1 - h times. 02 is followed by three units, while FE, which is -2, gives one unit three
        // times.
        const auto header = static_cast<signed char>(byte);
        const size_t unit = triples ? 3 : 1;
        if (header >= 0) {
            const size_t n = std::min(size - stored, (header + 1) * unit);
            for (size_t i = 0; i < n && ok; ++i)
                ok = ReadHexByte(buffer[stored++]);
        } else {
            uint8_t group[3] = {};
            for (size_t i = 0; i < unit && ok; ++i)
                ok = ReadHexByte(group[i]);
            // With triples, FF 11 22 33 yields 11 22 33 11 22 33, cut off where the buffer is
            // full.
            const size_t n = std::min(size - stored, (1 - header) * unit);
            for (size_t i = 0; i < n && ok; ++i)
                buffer[stored++] = group[i % unit];
        }
        if (!ok)
            break;
    }
    // Done after a failed read too, so that the next token is looked for behind the block.
    if (flags & 2) {
        int c;
        do
            c = Get();
        while (c >= 0 && c != '>');
    }
    return ok;
}

// Uses the flags as ReadHexData does. A buffer larger than the rest of the array is filled in
// part, and the result is still true.
bool OrbReader::ReadArray(uint8_t* buffer, size_t size, int flags) {
    if (flags & 1) {
        if (!TakeAfterBlanks('['))
            return false;
        int32_t high = 0;
        int32_t low = 0;
        if (!ReadNumber(high) || !ReadNumber(low)) {
            m_arrayLeft = 0;
        } else {
            // The length comes as two 16-bit halves, high one first: "1 2" means 65538 bytes.
            m_arrayLeft = (static_cast<uint64_t>(high & 0xFFFF) << 16) | static_cast<uint64_t>(low & 0xFFFF);
        }
    }
    bool ok = true;
    if (size != 0 && buffer) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(m_arrayLeft, size));
        for (size_t i = 0; i < n; ++i) {
            const int c = Get();
            if (c < 0) {
                ok = false;
                break;
            }
            buffer[i] = static_cast<uint8_t>(c);
        }
        m_arrayLeft -= n;
    }
    // The unread bytes are skipped by count before the search for ']', since one of them could
    // have that value.
    if (flags & 2) {
        // The separating character after the length was consumed with the length itself.
        Skip(m_arrayLeft);
        m_arrayLeft = 0;
        int c;
        do
            c = Get();
        while (c >= 0 && c != ']');
    }
    return ok;
}

}  // namespace vek::orb
