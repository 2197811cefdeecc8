// The grammar of "userproc.ps".
#include "render/fill/postscript/user_function_file.h"

#include <algorithm>

#include "vekplatform/host/environment.h"
#include "vekplatform/io/file_system.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/text/numbers.h"

namespace VekGfx {
namespace {

// Reads the PostScript procedure file as plain text and finds two things in it: descriptions for a
// list, and the code of one procedure. The parsers work on a view that shrinks from the front, so
// each helper leaves the text where the next one goes on. TakeHeader stops behind a header line,
// and the procedure's name is looked for right after it. The key, a kind letter followed by that
// name, ties a listed entry to its code.
constexpr std::string_view kHeaderMark = "%@";
constexpr std::string_view kBlanks = " \t\n\r";
constexpr std::string_view kSeparators = " \t\n\r{[(%<";
constexpr std::string_view kKindLetters = "FSfs";
constexpr size_t kMaxFunctions = 100;
constexpr size_t kMaxLineLength = kUserFunctionKeySize - 1;
constexpr int32_t kNoParameters = 65535;

bool IsBlank(char character) {
    return kBlanks.find(character) != std::string_view::npos;
}

// A longer line counts as several.
std::string_view TakeLine(std::string_view& text) {
    // The line feed belongs to the line. Without one the limit applies, and substr cuts that to
    // what is left, so a text that is not empty gives up at least one character and the loops over
    // it end.
    const size_t length = std::min(text.find('\n'), kMaxLineLength - 1) + 1;
    const std::string_view line = text.substr(0, length);
    text.remove_prefix(line.size());
    return line;
}

// Moves behind the next header line, and answers the character behind its mark; 0 when there is none.
std::optional<char> TakeHeader(std::string_view& text) {
    while (!text.empty()) {
        if (const std::string_view line = TakeLine(text); line.starts_with(kHeaderMark))
            return line.size() > kHeaderMark.size() ? line[kHeaderMark.size()] : '\0';
    }
    return std::nullopt;
}

// The list counts every header that is not of the spot kind as a fill.
char KindOf(char letter) {
    return letter == 'S' || letter == 's' ? 'S' : 'F';
}

// Code is looked for only behind headers that name their kind.
bool NamesItsKind(char letter) {
    return kKindLetters.find(letter) != std::string_view::npos;
}

// On a miss the text stays untouched, so the caller can stop with what it has read so far.
bool SkipPast(std::string_view& text, char mark) {
    const size_t position = text.find(mark);
    if (position == std::string_view::npos)
        return false;
    text.remove_prefix(position + 1);
    return true;
}

std::string NameBefore(std::string_view text, char mark) {
    // One character less than the name size leaves room for a closing zero. Without the mark, the
    // rest of the text is taken up to that limit.
    return std::string(text.substr(0, std::min(text.find(mark), kUserFunctionNameSize - 1)));
}

std::string_view LeadingToken(std::string_view text) {
    return text.substr(0, text.find_first_of(kSeparators));
}

// Expects a line without blanks. "Dots{%Dots,2,Gap=8,Gray=50" gives the name Dots and two
// parameters with the defaults 8 and 50. A line that ends early keeps what was found: the
// remaining places stay unnamed with a default of 0, while parameterCount holds the declared
// number.
void ParseUserFunctionDescription(std::string_view text, UFN_ENTRY& entry) {
    if (!SkipPast(text, '%'))
        return;
    entry.displayName = NameBefore(text, ',');
    if (!SkipPast(text, ','))
        return;
    const int32_t count = vek::Atoi(text);
    // The negative count is sorted out before the conversion to size_t, which would turn -1 into a
    // huge number and so into the maximum.
    entry.parameterCount =
        count < 0 || count == kNoParameters ? 0 : std::min<size_t>(count, kUserFunctionMaxParameters);
    for (size_t i = 0; i < entry.parameterCount && SkipPast(text, ','); ++i) {
        entry.parameters[i].name = NameBefore(text, '=');
        if (!SkipPast(text, '='))
            return;
        // Fills hold their values as signed 16 bits, so a negative default keeps its bits.
        const int32_t value = vek::Atoi(text);
        // 40000 becomes 0, and -5 becomes 65531.
        entry.parameters[i].defaultValue = static_cast<uint16_t>(value > INT16_MAX ? 0 : value);
    }
}

std::string CodeOf(std::string_view name, std::string_view rest) {
    if (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    // The next mark stays at the end of the code; UFNGetPostScriptCode counts on it when it takes
    // two characters off the length.
    if (const size_t next = rest.find(kHeaderMark); next != std::string_view::npos)
        rest = rest.substr(0, next + kHeaderMark.size());
    std::string code(name);
    for (const char character : rest) {
        // Puts back the carriage returns that ReadUserFunctionFile took out.
        if (character == '\n')
            code += '\r';
        code += character;
    }
    return code;
}

char FoldCharacter(char character) {
    // Latin-1 from 192 on; a dot keeps the character.
    constexpr std::string_view kLetters =
        "AAAAAAACEEEEIIII.NOOOOOOOUUUU..S"
        "AAAAAAACEEEEIIII.NOOOOOOOUUUU...";
    constexpr size_t kFirstLetter = 192;
    // A plain char may be negative, which as an index would lie far outside the table. Code 233
    // falls on place 41, an E.
    const size_t code = static_cast<unsigned char>(character);
    if (code >= kFirstLetter && kLetters[code - kFirstLetter] != '.')
        return kLetters[code - kFirstLetter];
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

}  // namespace

std::optional<std::string> ReadUserFunctionFile() {
    const TamUtils::Stream file =
        TamUtils::FileStream::OpenForRead(SystemIO::Path::Combine(INIGetLangRelCustomDir(), u"userproc.ps"));
    std::vector<uint8_t> bytes;
    if (!file || !file.ReadToEnd(bytes))
        return std::nullopt;
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A carriage return goes only when a line feed follows directly; a lone one stays.
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n')
            text += static_cast<char>(bytes[i]);
    }
    return text;
}

std::vector<UFN_ENTRY> ListUserFunctions(std::string_view text) {
    std::vector<UFN_ENTRY> entries;
    while (entries.size() < kMaxFunctions) {
        const std::optional<char> letter = TakeHeader(text);
        // A header in the last line has no description behind it and makes no entry.
        if (!letter || text.empty())
            break;
        std::string description(TakeLine(text));
        // Blanks vanish inside display and parameter names too, and so does the line feed at the
        // end.
        std::erase_if(description, IsBlank);
        // Without a name the search gives npos, at which substr would throw; the size of the line
        // gives an empty name instead.
        const size_t nameStart = std::min(description.find_first_not_of(kSeparators), description.size());

        UFN_ENTRY& entry = entries.emplace_back();
        // The entry is already in the list, so ids start at 1 and 0 stays free to mean no
        // function.
        entry.id = static_cast<uint16_t>(entries.size());
        entry.key = KindOf(*letter) + std::string(LeadingToken(std::string_view(description).substr(nameStart)));
        ParseUserFunctionDescription(description, entry);
    }
    return entries;
}

std::optional<std::string> FindUserFunctionCode(std::string_view text,
                                                const std::function<bool(std::string_view key)>& isWanted) {
    while (const std::optional<char> letter = TakeHeader(text)) {
        if (!NamesItsKind(*letter))
            continue;
        const std::string_view name = LeadingToken(text);
        if (isWanted(KindOf(*letter) + std::string(name)))
            return CodeOf(name, text.substr(name.size()));
    }
    return std::nullopt;
}

std::string FoldUserFunctionName(std::string name) {
    std::ranges::transform(name, name.begin(), FoldCharacter);
    return name;
}

}  // namespace VekGfx
