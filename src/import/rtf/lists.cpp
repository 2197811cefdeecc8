// List numbers. The list table gives each level a text of characters and placeholders, where a placeholder shows
// the counter of a level; the counters move as paragraphs ask for levels.
#include <algorithm>
#include <limits>

#include "reader.h"
#include "vekplatform/text/encoding.h"

namespace vek::rtf {
namespace {

// Levels count from 0, so this is the ninth.
constexpr int32_t kDeepestLevel = 8;
/// The repeated-letter systems write a letter n / alphabet times, so larger numbers go out as decimals.
constexpr int32_t kLargestLetterNumber = 32767;

// Adds in 64 bits and stops at the ends of the range: one more than the largest int32_t is still
// the largest, where a plain addition would be undefined.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Each converter reports whether it could write the number, and every failure ends in decimals. So
// 40000 in format 3 is past the letter limit and comes out as "40000", and 0 in format 12 comes
// out as "0". Formats without a case, 0 among them, are decimal too. Only 255 gives no text at
// all.
std::u16string FormatListNumber(int32_t value, uint32_t format) {
    using namespace NumberedListItemGenerator;
    const auto n = static_cast<unsigned int>(value);
    // Below 1 a letter or a katakana means nothing (and a negative value would index before the table); large values
    // would write a letter thousands of times. These give the decimal text.
    const bool counted = value >= 1;
    const bool letters = counted && value <= kLargestLetterNumber;
    String text;
    bool done = false;
    switch (format) {
        case 1: done = iToRoman(n, text, true); break;
        case 2: done = iToRoman(n, text, false); break;
        case 3: done = letters && iToLatin(n, text, true); break;
        case 4: done = letters && iToLatin(n, text, false); break;
        case 10: done = iToKanjiDB1(n, text); break;
        case 11: done = iToKanjiDB2(n, text); break;
        case 12: done = counted && iToKatakanaAiueo(n, text, false); break;
        case 13: done = counted && iToKatakanaIroha(n, text, false); break;
        case 14: done = iToDoubleByte(n, text); break;
        case 16: done = iToKanjiDB3(n, text); break;
        case 18: done = iToCircle(n, text); break;
        case 20: done = counted && iToKatakanaAiueo(n, text, true); break;
        case 21: done = counted && iToKatakanaIroha(n, text, true); break;
        case 22: done = iToArabicLeadingZero(n, text); break;
        case 24: done = iToKoreanGanada(n, text); break;
        case 30: done = iToZodiac1(n, text); break;
        case 31: done = iToZodiac2(n, text); break;
        case 34: done = iToTaiwaneseDB2(n, text, false); break;
        case 35: done = iToTaiwaneseDB3(n, text, false); break;
        case 38: done = iToTaiwaneseDB2(n, text, true); break;
        case 39: done = iToTaiwaneseDB3(n, text, true); break;
        case 46: done = letters && iToAlifBaTah(n, text); break;
        case 51: done = iToHindi(n, text); break;
        case 58: done = letters && iToRussian(n, text, false); break;
        case 59: done = letters && iToRussian(n, text, true); break;
        case 255: return {};
        default: break;
    }
    if (!done) {
        // Drops whatever a failed converter may have written before it gave up.
        text.clear();
        iToArabic(n, text);
    }
    return text;
}

// Reads the counter at the moment of the call, so GetListText has to move the counter before it
// asks the tokens for their text.
std::u16string CRTF_ListLevelTokenLevelPlaceHolder::GetText(const CRTF_ListInstance& instance) const {
    return FormatListNumber(instance.Counter(m_level), m_format);
}

// A level that has not been counted reads as 0, and the lookup adds no entry.
int32_t CRTF_ListInstance::Counter(uint32_t level) const {
    const auto found = m_counters.find(static_cast<int32_t>(level));
    return found != m_counters.end() ? found->second : 0;
}

// Returns null for a negative level, for a list without a table and for a level the table lacks.
// Callers have to check.
const CRTF_ListLevel* CRTF_ListInstance::Level(int32_t level) const {
    if (level < 0 || !m_levels)
        return nullptr;
    const auto found = m_levels->find(static_cast<uint32_t>(level));
    return found != m_levels->end() ? found->second.get() : nullptr;
}

// Moves to another level without counting the paragraph itself; GetListText does that next. Going
// back up keeps the counter of the level returned to, so its numbering goes on. Going down starts
// every level on the way afresh: from level 0 to 2, with all starts at 1, level 1 gets 1 and level
// 2 gets 0, which then becomes 1.
void CRTF_ListInstance::SetLevel(int32_t level) {
    if (level == m_currentLevel)
        return;
    if (level < m_currentLevel) {
        // The levels left behind lose their count. The branch below sets them again on the way
        // down, so a sublist entered anew begins at its start number.
        for (int32_t k = m_currentLevel; k > level; --k)
            m_counters[k] = -1;
        m_currentLevel = level;
        return;
    }
    for (int32_t k = m_currentLevel + 1; k < level; ++k) {
        const CRTF_ListLevel* skipped = Level(k);
        // A skipped level has no paragraph to count it, so it gets its start number in full, ready
        // to be shown by a placeholder.
        m_counters[k] = skipped ? skipped->startAt : 1;
    }
    const CRTF_ListLevel* entered = Level(level);
    // One below the start, because GetListText adds 1 before the number is shown. A level missing
    // from the table is treated as starting at 1.
    m_counters[level] = entered ? SaturatingAdd(entered->startAt, -1) : 0;
    m_currentLevel = level;
}

// Every call that gets past the level check counts one paragraph, so it has to be called just once
// for each: a second call would give the next number.
std::u16string CRTF_ListInstance::GetListText() {
    // A level outside the nine of a list, and not in its table, would make a counter for every level up to it.
    if (requestedLevel < 0 || (requestedLevel > kDeepestLevel && !Level(requestedLevel)))
        return {};
    SetLevel(requestedLevel);
    int32_t& counter = m_counters[m_currentLevel];
    // Counts even if the level turns out to have no entry and no text comes back.
    counter = SaturatingAdd(counter, 1);
    const CRTF_ListLevel* level = Level(m_currentLevel);
    if (!level)
        return {};
    std::u16string text;
    for (const auto& token : level->tokens)
        text += token->GetText(*this);
    return text + level->followText;
}

bool CRTF_ListInstance::WriteListText(CRTF_Reader& reader, const CRTF_Properties& paragraph) {
    // The text has to be fetched first, because that moves m_currentLevel, which the next line
    // looks up.
    const std::u16string text = GetListText();
    const CRTF_ListLevel* level = Level(m_currentLevel);
    // Nothing to write is not a failure.
    if (text.empty() || !level)
        return true;
    // Works on a copy, so the look of the number does not spill into the paragraph's own text.
    CRTF_Properties properties = paragraph;
    properties.ApplyStyle(level->properties);
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(text);
    return reader.WriteChars(characters, properties);
}

namespace {

constexpr uint32_t kHashList = "\\list"_rtf;
constexpr uint32_t kHashListId = "\\listid"_rtf;
constexpr uint32_t kHashListLevel = "\\listlevel"_rtf;
constexpr uint32_t kHashLevelFormat = "\\levelnfc"_rtf;
constexpr uint32_t kHashLevelFormatN = "\\levelnfcn"_rtf;
constexpr uint32_t kHashLevelText = "\\leveltext"_rtf;
constexpr uint32_t kHashLevelNumbers = "\\levelnumbers"_rtf;
constexpr uint32_t kHashLevelStart = "\\levelstartat"_rtf;
constexpr uint32_t kHashLevelFollow = "\\levelfollow"_rtf;
constexpr uint32_t kHashHexByte = "\\'"_rtf;
constexpr uint32_t kHashSemicolon = ";"_rtf;
constexpr uint32_t kHashListOverride = "\\listoverride"_rtf;
constexpr uint32_t kHashListOverrideCount = "\\listoverridecount"_rtf;
constexpr uint32_t kHashOverrideNumber = "\\ls"_rtf;
constexpr int32_t kFirstReservedId = -5;
constexpr int32_t kLastReservedId = -1;

/// Symbol fonts keep their characters in the private use area; the list text wants the byte they stand for.
char16_t FromSymbolArea(char16_t character) {
    // Characters outside the private use area need no change.
    if (character < 0xE000 || character > 0xF8FF)
        return character;
    // The symbol code page turns the character into its byte, and the system's code page reads
    // that byte again. Where the latter is 1252, U+F0B7 becomes the byte B7 and then U+00B7, the
    // middle dot.
    const std::string bytes = TamUtils::DataEncoding::AnsiEncode(std::u16string(1, character), kCodePageSymbol);
    const std::u16string back = TamUtils::DataEncoding::AnsiDecode(bytes, GetACP());
    // A byte that does not decode to exactly one character leaves the original in place.
    return back.size() == 1 ? back[0] : character;
}

// Gathers one level and adds it to the list's table at the end. The level text begins with its
// length, and the level numbers give the positions, from 1, of its placeholders. For the text
// \'02\'00. with the number \'01, the length is 2, the characters are 0 and a full stop, and
// position 1 is a placeholder for level 0.
class CRTF_ListLevelReader final : public CRTF_NestObject {
public:
    explicit CRTF_ListLevelReader(std::shared_ptr<LevelTable> levels)
        : m_levels(std::move(levels)), m_level(std::make_shared<CRTF_ListLevel>()) {}

    bool OnToken(CRTF_Reader& reader, const CRTF_Token& token) override {
        switch (token.hash) {
            case kHashLevelFormat:
            case kHashLevelFormatN: m_format = static_cast<uint32_t>(token.parameter); return true;
            case kHashLevelText:
                m_textMode = true;
                m_numbersMode = false;
                // The hex bytes have to arrive one by one, since OnByte reads the first as a
                // length and later ones as single characters or positions. End turns this off
                // again.
                reader.SetKeepHexApart(true);
                return true;
            case kHashLevelNumbers:
                m_numbersMode = true;
                m_textMode = false;
                return true;
            case kHashLevelStart: m_startAt = token.parameter; return false;
            case kHashLevelFollow:
                // 1 puts a space after the number, 2 puts nothing, and any other value a tab.
                m_followText = token.parameter == 1 ? u" " : token.parameter == 2 ? u"" : u"\t";
                return false;
            case kHashHexByte: OnByte(token.parameter); return true;
            case kHashSemicolon: return true;
            default: break;
        }
        if (!token.IsText())
            return false;
        // In the numbers, digits written as plain text count as positions too, each digit by
        // itself; other characters are passed over.
        for (const char16_t character : token.text) {
            if (m_textMode)
                Take(character);
            else if (m_numbersMode && character >= u'0' && character <= u'9')
                m_placeholders.insert(character - u'0');
        }
        return true;
    }

    bool End(CRTF_Reader& reader) override {
        // Tokens are built only now because the numbers that mark the placeholders may follow the
        // text. A placeholder's character is itself the level to show, so it is passed on raw;
        // only ordinary characters use the converted form.
        for (size_t i = 0; i < m_characters.size(); ++i) {
            const char16_t character = FromSymbolArea(m_characters[i]);
            if (m_placeholders.contains(static_cast<int32_t>(i + 1)))
                m_level->tokens.push_back(
                    std::make_shared<CRTF_ListLevelTokenLevelPlaceHolder>(m_characters[i], m_format));
            else
                m_level->tokens.push_back(std::make_shared<CRTF_ListLevelTokenCharacter>(character));
        }
        // Takes the formatting in force at the end of the level, so words anywhere in it count.
        m_level->properties = reader.Current();
        m_level->startAt = m_startAt;
        m_level->followText = m_followText;
        // Levels carry no number of their own: their order decides, and the first gets 0.
        m_levels->try_emplace(static_cast<uint32_t>(m_levels->size()), m_level);
        reader.SetKeepHexApart(false);
        return true;
    }

private:
    // Outside the text and the numbers a byte has no meaning here and is dropped.
    void OnByte(int32_t value) {
        if (m_textMode) {
            if (m_lengthPending) {
                m_declaredLength = value;
                m_lengthPending = false;
            } else {
                Take(static_cast<char16_t>(value));
            }
        } else if (m_numbersMode) {
            m_placeholders.insert(value);
        }
    }

    // Drops what comes before the length is known or after it is reached, such as the semicolon
    // that closes the text.
    void Take(char16_t character) {
        if (m_lengthPending || static_cast<int32_t>(m_characters.size()) >= m_declaredLength)
            return;
        m_characters.push_back(character);
    }

    std::shared_ptr<LevelTable> m_levels;
    std::shared_ptr<CRTF_ListLevel> m_level;
    bool m_textMode = false;
    bool m_numbersMode = false;
    bool m_lengthPending = true;
    int32_t m_declaredLength = 0;
    std::u16string m_characters;
    std::set<int32_t> m_placeholders;
    uint32_t m_format = 0;
    int32_t m_startAt = 1;
    std::u16string m_followText = u"\t";
};

// Collects the levels of one list. The id may come after the levels, so the list is registered at
// the end, when both are known.
class CRTF_ListStyleReader final : public CRTF_NestObject {
public:
    bool OnToken(CRTF_Reader& reader, const CRTF_Token& token) override {
        if (token.hash == kHashListLevel) {
            reader.PushNested(std::make_shared<CRTF_ListLevelReader>(m_levels));
            return true;
        }
        if (token.hash == kHashListId) {
            m_id = token.parameter;
            return true;
        }
        // Claims text, so that it is not handled as content of the document.
        return token.IsText();
    }

    bool End(CRTF_Reader& reader) override {
        // Lists with an id from -5 to -1 are read to their end but not registered.
        if (m_id < kFirstReservedId || m_id > kLastReservedId)
            reader.RegisterList(m_id, m_levels);
        return true;
    }

private:
    int32_t m_id = 0;
    // One table for the whole list, handed to each level reader, which adds its level to it.
    std::shared_ptr<LevelTable> m_levels = std::make_shared<LevelTable>();
};

class CRTF_ListStyleTableReader final : public CRTF_NestObject {
public:
    bool OnToken(CRTF_Reader& reader, const CRTF_Token& token) override {
        if (token.hash != kHashList)
            return false;
        reader.PushNested(std::make_shared<CRTF_ListStyleReader>());
        return true;
    }
};

// Ties the number that paragraphs use, \ls, to a list id. The two may come in either order, so the
// pair is registered at the end; one that is missing stays 0.
class CRTF_ListOverrideReader final : public CRTF_NestObject {
public:
    bool OnToken(CRTF_Reader&, const CRTF_Token& token) override {
        switch (token.hash) {
            case kHashOverrideNumber: m_number = token.parameter; return true;
            case kHashListId: m_id = token.parameter; return true;
            // Handled here and ignored, as the count is not needed.
            case kHashListOverrideCount: return true;
            default: return token.IsText();
        }
    }

    bool End(CRTF_Reader& reader) override {
        reader.RegisterOverride(m_number, m_id);
        return true;
    }

private:
    int32_t m_id = 0;
    int32_t m_number = 0;
};

class CRTF_ListOverrideTableReader final : public CRTF_NestObject {
public:
    bool OnToken(CRTF_Reader& reader, const CRTF_Token& token) override {
        if (token.hash != kHashListOverride)
            return false;
        reader.PushNested(std::make_shared<CRTF_ListOverrideReader>());
        return true;
    }
};

}  // namespace

// Hands out the base type, so the reader classes can stay private to this file.
std::shared_ptr<CRTF_NestObject> MakeListTableReader() {
    return std::make_shared<CRTF_ListStyleTableReader>();
}

std::shared_ptr<CRTF_NestObject> MakeListOverrideTableReader() {
    return std::make_shared<CRTF_ListOverrideTableReader>();
}

}  // namespace vek::rtf
