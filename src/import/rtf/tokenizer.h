// The RTF tokenizer: a lexer over the input stream and a merger that hands out control words, braces, semicolons and
// runs of text already decoded to UTF-16.
//
// The lexer reads the stream in blocks, so a play holds one block and one token of the input at a time. Control
// words are known by a hash of their spelling, and compared as numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class AbstractFileStream;

namespace vek::rtf {

/// djb2 over the UTF-16 units of the word, backslash included, in unsigned 32-bit arithmetic.
constexpr uint32_t RTFHash(std::u16string_view word) {
    uint32_t hash = 5381;
    for (const char16_t unit : word)
        hash = hash * 33 + unit;
    return hash;
}

constexpr uint32_t RTFHash(std::string_view word) {
    uint32_t hash = 5381;
    for (const char unit : word)
        hash = hash * 33 + static_cast<unsigned char>(unit);
    return hash;
}

consteval uint32_t operator""_rtf(const char* word, size_t length) {
    return RTFHash(std::string_view(word, length));
}

inline constexpr int32_t kNoParameter = -1;

/// What a merged token is, beside its hash.
inline constexpr uint32_t kHashEnd = 0xFFFFFFFF;
inline constexpr uint32_t kHashText = 0xFFFFFFFC;
inline constexpr uint32_t kHashPictureData = 0xFFFFFFFB;

/// One token of the merged stream.
struct CRTF_Token {
    bool IsText() const { return !text.empty(); }

    uint32_t hash = kHashEnd;
    int32_t parameter = kNoParameter;
    std::u16string text;        ///< Decoded text, or ";" for a semicolon.
    std::vector<uint8_t> data;  ///< The bytes that follow `\bin`.
    bool starred = false;       ///< Follows `\*`.
};

/// What the merger needs to know of the reader while it merges.
struct MergeContext {
    uint32_t codePage = 0;      ///< Of the current font.
    uint32_t ansiCodePage = 0;  ///< Of the document, for bytes that the font's page cannot decode.
    int32_t unicodeSkip = 1;    ///< `\uc`: the bytes that stand in for each `\u`.
    bool keepHexApart = false;  ///< `\'hh` comes as tokens of their own.
    bool pictureData = false;   ///< Text is the hexadecimal data of a picture.
};

class Tokenizer {
public:
    /// Reads `stream` from its position; `length` is the stream's size, for progress.
    Tokenizer(AbstractFileStream& stream, uint64_t length);

    /// The next merged token; the end token once the input is exhausted.
    CRTF_Token Next(const MergeContext& context);

    /// Adds the number of every `\f` N (N at least 0) from here on to `numbers`, up to the first `\latentstyles` or
    /// `\themedata`, which start the data that writers put after the text; it may stop as soon as `numbers` holds
    /// all of `known`. The input is read ahead and put back: the tokens that `Next` hands out stay the same.
    void AddFontNumbersAhead(std::set<int32_t>& numbers, const std::set<int32_t>& known);

    /// Whether any of `words` (or a brace, by its hash) comes before the end of the group that is open, in groups
    /// inside it too. The input is read ahead and put back, as above.
    bool GroupHoldsAnyOf(std::span<const uint32_t> words);

    /// The share of the input read so far, 0 to 1.
    double Progress() const;

private:
    class InputAhead;

    enum class RawKind : uint8_t { End, Word, Hex, Text, Binary };

    struct RawToken {
        RawKind kind = RawKind::End;
        uint32_t hash = kHashEnd;
        int32_t parameter = kNoParameter;
        std::string bytes;  ///< A text run, or the data of `\bin`.
    };

    int ReadByte();
    int PeekByte();
    void LexWord(RawToken& token);
    RawToken Lex();
    RawToken& Peek();
    void Consume() { m_pendingValid = false; }

    AbstractFileStream& m_stream;
    uint64_t m_length;
    uint64_t m_consumed = 0;
    std::vector<uint8_t> m_block;
    size_t m_blockFill = 0;
    size_t m_blockPosition = 0;
    bool m_inputEnded = false;
    RawToken m_pending;
    bool m_pendingValid = false;
};

}  // namespace vek::rtf
