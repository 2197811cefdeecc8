// The lexer keeps one byte of look-ahead and one raw token; the merger joins raw text, `\'hh` bytes and `\u`
// characters into one run and decodes it with the code page of the font in force when the run ends.
#include "tokenizer.h"

#include <algorithm>

#include "vekplatform/io/archive_creator.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/hex.h"

namespace vek::rtf {
namespace {

constexpr size_t kBlockSize = 8192;

constexpr uint32_t kHashBinary = "\\bin"_rtf;
constexpr uint32_t kHashStar = "\\*"_rtf;
constexpr uint32_t kHashUnicode = "\\u"_rtf;
constexpr uint32_t kHashHexByte = "\\'"_rtf;
constexpr uint32_t kHashSemicolon = ";"_rtf;
constexpr uint32_t kHashParagraph = "\\par"_rtf;
constexpr uint32_t kHashOpen = "{"_rtf;
constexpr uint32_t kHashClose = "}"_rtf;

// Bytes are classified as values, never through the locale.
constexpr bool IsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr int HexValue(int c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Line ends and form feeds in text are layout of the file, not of the document.
constexpr bool IsDroppedTextByte(uint8_t byte) {
    return byte == 10 || byte == 12 || byte == 13 || byte == 15;
}

constexpr bool EndsTextRun(int c) {
    return c == '{' || c == '}' || c == ';' || c == '\\';
}

/// Decodes `bytes` in `codePage`. A multi-byte page leaves some bytes undecodable, where writers put a character of
/// the document's own page: each such byte, or lead byte of a pair that does not decode, is read in `ansiCodePage`.
std::u16string DecodeText(std::string_view bytes, uint32_t codePage, uint32_t ansiCodePage) {
    std::u16string text = TamUtils::DataEncoding::AnsiDecode(bytes, codePage);
    if (!IsDoubleByteCodePage(codePage) || text.find(kReplacementCharacter) == std::u16string::npos)
        return text;
    text.clear();
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        if (IsLeadByte(codePage, lead) && i + 1 < bytes.size()) {
            const auto pair = static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(bytes[i + 1]));
            if (const char16_t decoded = DecodeCharacter(pair, codePage); decoded != kReplacementCharacter) {
                text += decoded;
                i += 2;
                continue;
            }
        } else if (!IsLeadByte(codePage, lead)) {
            if (const char16_t decoded = DecodeCharacter(lead, codePage); decoded != kReplacementCharacter) {
                text += decoded;
                ++i;
                continue;
            }
        }
        text += TamUtils::DataEncoding::AnsiDecode(bytes.substr(i, 1), ansiCodePage);
        ++i;
    }
    return text;
}

}  // namespace

Tokenizer::Tokenizer(AbstractFileStream& stream, uint64_t length)
    : m_stream(stream), m_length(length), m_block(kBlockSize) {}

int Tokenizer::PeekByte() {
    if (m_blockPosition == m_blockFill) {
        if (m_inputEnded)
            return -1;
        m_blockFill = m_stream.Read(m_block.data(), m_block.size());
        m_blockPosition = 0;
        if (m_blockFill == 0) {
            m_inputEnded = true;
            return -1;
        }
    }
    return m_block[m_blockPosition];
}

int Tokenizer::ReadByte() {
    const int c = PeekByte();
    if (c >= 0) {
        ++m_blockPosition;
        ++m_consumed;
    }
    return c;
}

double Tokenizer::Progress() const {
    if (m_length == 0 || m_length == UINT64_MAX)
        return 0;
    return std::min(1.0, static_cast<double>(m_consumed) / static_cast<double>(m_length));
}

void Tokenizer::LexWord(RawToken& token) {
    std::string word = "\\";
    while (IsLetter(PeekByte()))
        word += static_cast<char>(ReadByte());
    const bool negative = PeekByte() == '-';
    if (negative)
        ReadByte();
    // The parameter wraps in 32 bits, as files that store identifiers there expect.
    uint32_t value = 0;
    bool hasDigits = false;
    while (IsDigit(PeekByte())) {
        value = value * 10 + static_cast<uint32_t>(ReadByte() - '0');
        hasDigits = true;
    }
    if (IsSpace(PeekByte()))
        ReadByte();
    token.kind = RawKind::Word;
    token.hash = RTFHash(std::string_view(word));
    if (hasDigits)
        token.parameter = static_cast<int32_t>(negative ? 0u - value : value);
}

Tokenizer::RawToken Tokenizer::Lex() {
    RawToken token;
    const int c = ReadByte();
    if (c < 0)
        return token;
    if (c == '{' || c == '}' || c == ';') {
        token.kind = RawKind::Word;
        token.hash = RTFHash(std::string_view(reinterpret_cast<const char*>(&c), 1));
        return token;
    }
    if (c == '\\') {
        const int next = PeekByte();
        if (next < 0)
            return token;
        if (IsLetter(next)) {
            LexWord(token);
            // The data of `\bin` are bytes, not RTF: they are taken whole, before anything could read them as tokens.
            if (token.hash == kHashBinary && token.parameter > 0) {
                token.kind = RawKind::Binary;
                while (token.bytes.size() < static_cast<size_t>(token.parameter) && PeekByte() >= 0) {
                    const size_t take = std::min(static_cast<size_t>(token.parameter) - token.bytes.size(),
                                                 m_blockFill - m_blockPosition);
                    token.bytes.append(reinterpret_cast<const char*>(m_block.data() + m_blockPosition), take);
                    m_blockPosition += take;
                    m_consumed += take;
                }
            }
            return token;
        }
        ReadByte();
        if (next == '\'') {
            const int high = HexValue(PeekByte());
            if (high >= 0) {
                ReadByte();
                const int low = HexValue(PeekByte());
                if (low >= 0) {
                    ReadByte();
                    token.kind = RawKind::Hex;
                    token.hash = kHashHexByte;
                    token.parameter = high * 16 + low;
                    return token;
                }
                token.kind = RawKind::Hex;
                token.hash = kHashHexByte;
                token.parameter = high;
                return token;
            }
        }
        // A backslash before a line end is a paragraph mark, as RTF defines it; a bare line end writes nothing.
        if (next == '\n' || next == '\r') {
            token.kind = RawKind::Word;
            token.hash = kHashParagraph;
            return token;
        }
        if (next == '*' || next == '-' || next == '_' || next == '~') {
            const char word[2] = {'\\', static_cast<char>(next)};
            token.kind = RawKind::Word;
            token.hash = RTFHash(std::string_view(word, 2));
            return token;
        }
        token.kind = RawKind::Text;
        token.bytes.assign(1, static_cast<char>(next));
        return token;
    }
    token.kind = RawKind::Text;
    token.bytes.assign(1, static_cast<char>(c));
    while (true) {
        const int more = PeekByte();
        if (more < 0 || EndsTextRun(more))
            break;
        // Take the rest of the run within the block at once.
        const uint8_t* begin = m_block.data() + m_blockPosition;
        const uint8_t* end = m_block.data() + m_blockFill;
        const uint8_t* stop = std::find_if(begin, end, [](uint8_t b) { return EndsTextRun(b); });
        token.bytes.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
        m_consumed += static_cast<size_t>(stop - begin);
        m_blockPosition += static_cast<size_t>(stop - begin);
    }
    return token;
}

/// The input after the lexer's position: the rest of its block, then the stream through a buffer of its own. The
/// stream is put back where it was when the reader goes, so the lexer reads on as if nothing had been read.
class Tokenizer::InputAhead {
public:
    explicit InputAhead(Tokenizer& tokenizer)
        : m_stream(tokenizer.m_stream),
          m_bytes(std::span<const uint8_t>(tokenizer.m_block)
                      .subspan(tokenizer.m_blockPosition, tokenizer.m_blockFill - tokenizer.m_blockPosition)),
          m_ended(tokenizer.m_inputEnded) {}
    InputAhead(const InputAhead&) = delete;
    InputAhead& operator=(const InputAhead&) = delete;
    ~InputAhead() {
        if (m_streamPosition)
            m_stream.Seek(static_cast<int64_t>(*m_streamPosition));
    }

    bool Available() {
        if (m_position < m_bytes.size())
            return true;
        if (m_ended)
            return false;
        // Most looks end within the lexer's block; only one that reads the stream has to put it back.
        if (!m_streamPosition)
            m_streamPosition = m_stream.GetPosition();
        m_buffer.resize(kBlockSize);
        m_buffer.resize(m_stream.Read(m_buffer.data(), m_buffer.size()));
        m_bytes = m_buffer;
        m_position = 0;
        m_ended = m_bytes.empty();
        return !m_ended;
    }
    int Peek() { return Available() ? int{m_bytes[m_position]} : -1; }
    uint8_t Take() { return m_bytes[m_position++]; }
    /// Moves to the next byte for which `stop` holds, or to the end of the input.
    template <typename Stop>
    void SkipUntil(Stop stop) {
        while (Available()) {
            const auto from = m_bytes.begin() + static_cast<ptrdiff_t>(m_position);
            m_position = static_cast<size_t>(std::find_if(from, m_bytes.end(), stop) - m_bytes.begin());
            if (m_position < m_bytes.size())
                return;
        }
    }
    /// The same for one byte value, searched as fast as the library can.
    void SkipTo(uint8_t byte) {
        while (Available()) {
            const auto from = m_bytes.begin() + static_cast<ptrdiff_t>(m_position);
            m_position = static_cast<size_t>(std::find(from, m_bytes.end(), byte) - m_bytes.begin());
            if (m_position < m_bytes.size())
                return;
        }
    }
    void Skip(uint64_t count) {
        while (count > 0 && Available()) {
            const uint64_t take = std::min<uint64_t>(count, m_bytes.size() - m_position);
            m_position += static_cast<size_t>(take);
            count -= take;
        }
    }

    /// After a backslash and a letter: the word's hash and its parameter, and the data of `\bin` passed over.
    void ReadWord(uint32_t& hash, std::optional<int32_t>& parameter) {
        hash = RTFHash(std::string_view("\\"));
        while (IsLetter(Peek()))
            hash = hash * 33 + Take();
        const bool negative = Peek() == '-';
        if (negative)
            Take();
        uint32_t value = 0;
        bool hasDigits = false;
        while (IsDigit(Peek())) {
            value = value * 10 + static_cast<uint32_t>(Take() - '0');
            hasDigits = true;
        }
        parameter.reset();
        if (hasDigits)
            parameter = static_cast<int32_t>(negative ? 0u - value : value);
        if (hash == kHashBinary && parameter > 0) {
            if (IsSpace(Peek()))
                Take();
            // The bytes of `\bin` are data, whatever they hold.
            Skip(static_cast<uint64_t>(*parameter));
        }
    }

private:
    AbstractFileStream& m_stream;
    std::span<const uint8_t> m_bytes;  ///< Being read: the rest of the lexer's block, then the buffer.
    std::vector<uint8_t> m_buffer;
    size_t m_position = 0;
    std::optional<uint64_t> m_streamPosition;  ///< Where the lexer reads on, once the stream has been read ahead.
    bool m_ended;
};

void Tokenizer::AddFontNumbersAhead(std::set<int32_t>& numbers, const std::set<int32_t>& known) {
    constexpr uint32_t kHashFont = "\\f"_rtf;
    constexpr uint32_t kHashLatentStyles = "\\latentstyles"_rtf;
    constexpr uint32_t kHashThemeData = "\\themedata"_rtf;
    // Once every known font is named, the rest of the input can add nothing that matters.
    size_t missing = std::ranges::count_if(known, [&](int32_t number) { return !numbers.contains(number); });
    const auto add = [&](int32_t number) {
        if (numbers.insert(number).second && known.contains(number))
            --missing;
    };
    if (m_pendingValid && m_pending.kind == RawKind::Word) {
        if (m_pending.hash == kHashLatentStyles || m_pending.hash == kHashThemeData)
            return;
        if (m_pending.hash == kHashFont && m_pending.parameter >= 0)
            add(m_pending.parameter);
    }

    InputAhead ahead(*this);
    while (missing > 0 && ahead.Available()) {
        ahead.SkipTo('\\');
        if (!ahead.Available())
            break;
        ahead.Take();
        const int first = ahead.Peek();
        if (!IsLetter(first)) {
            // An escaped character, which may be a backslash itself.
            if (first >= 0)
                ahead.Take();
            continue;
        }
        // Most words can be none of those looked for; their letters hold no backslash, so the search steps over them.
        if (first != 'f' && first != 'b' && first != 'l' && first != 't')
            continue;
        uint32_t hash = 0;
        std::optional<int32_t> parameter;
        ahead.ReadWord(hash, parameter);
        if (hash == kHashLatentStyles || hash == kHashThemeData)
            break;
        if (hash == kHashFont && parameter >= 0)
            add(*parameter);
    }
}

bool Tokenizer::GroupHoldsAnyOf(std::span<const uint32_t> words) {
    int32_t depth = 1;
    const auto visit = [&](uint32_t hash) {
        if (hash == kHashOpen)
            ++depth;
        else if (hash == kHashClose)
            --depth;
        return std::ranges::find(words, hash) != words.end();
    };
    if (m_pendingValid && m_pending.kind == RawKind::Word && visit(m_pending.hash))
        return true;
    InputAhead ahead(*this);
    while (depth > 0 && ahead.Available()) {
        ahead.SkipUntil([](uint8_t b) { return b == '\\' || b == '{' || b == '}'; });
        if (!ahead.Available())
            break;
        const uint8_t c = ahead.Take();
        if (c != '\\') {
            if (visit(c == '{' ? kHashOpen : kHashClose))
                return true;
            continue;
        }
        const int next = ahead.Peek();
        if (next == '\n' || next == '\r') {
            ahead.Take();
            if (visit(kHashParagraph))
                return true;
            continue;
        }
        if (!IsLetter(next)) {
            if (next >= 0)
                ahead.Take();
            continue;
        }
        uint32_t hash = 0;
        std::optional<int32_t> parameter;
        ahead.ReadWord(hash, parameter);
        if (visit(hash))
            return true;
    }
    return false;
}

Tokenizer::RawToken& Tokenizer::Peek() {
    if (!m_pendingValid) {
        m_pending = Lex();
        m_pendingValid = true;
    }
    return m_pending;
}

CRTF_Token Tokenizer::Next(const MergeContext& context) {
    CRTF_Token token;
    std::string pendingBytes;
    int32_t skip = 0;
    std::string hexDigits;
    const auto collected = [&] { return !pendingBytes.empty() || !token.text.empty() || !hexDigits.empty(); };
    const auto addByte = [&](uint8_t byte) {
        if (skip > 0)
            --skip;
        else
            pendingBytes += static_cast<char>(byte);
    };
    const auto flushBytes = [&] {
        if (pendingBytes.empty())
            return;
        const uint32_t codePage = context.codePage == kCodePageSymbol ? kCodePageDefault : context.codePage;
        token.text += DecodeText(pendingBytes, codePage, context.ansiCodePage);
        pendingBytes.clear();
    };

    while (true) {
        RawToken& raw = Peek();
        if (raw.kind == RawKind::End)
            break;
        if (raw.kind == RawKind::Text && context.pictureData) {
            for (const char byte : raw.bytes) {
                if (!IsDroppedTextByte(static_cast<uint8_t>(byte)))
                    hexDigits += byte;
            }
            Consume();
            continue;
        }
        if (raw.kind == RawKind::Text) {
            for (const char byte : raw.bytes) {
                if (!IsDroppedTextByte(static_cast<uint8_t>(byte)))
                    addByte(static_cast<uint8_t>(byte));
            }
            Consume();
            continue;
        }
        if (raw.kind == RawKind::Hex && !context.keepHexApart) {
            addByte(static_cast<uint8_t>(raw.parameter));
            Consume();
            continue;
        }
        if (raw.kind == RawKind::Word && raw.hash == kHashUnicode) {
            flushBytes();
            token.text += static_cast<char16_t>(static_cast<uint32_t>(raw.parameter) & 0xFFFF);
            skip = context.unicodeSkip;
            Consume();
            continue;
        }
        if (collected())
            break;
        if (raw.kind == RawKind::Word && raw.hash == kHashStar) {
            token.starred = true;
            Consume();
            continue;
        }
        token.hash = raw.hash;
        token.parameter = raw.parameter;
        if (raw.hash == kHashSemicolon)
            token.text.assign(1, u';');
        if (raw.kind == RawKind::Binary)
            token.data.assign(raw.bytes.begin(), raw.bytes.end());
        Consume();
        return token;
    }
    flushBytes();
    if (!token.text.empty())
        token.hash = kHashText;
    if (!hexDigits.empty()) {
        token.hash = kHashPictureData;
        token.data = TamUtils::HexDecodeA(hexDigits);
    }
    return token;
}

}  // namespace vek::rtf
