// Fields: the instruction says what a field is, the result what it showed when the document was saved.
#include <string_view>

#include "reader.h"

namespace vek::rtf {
namespace {

constexpr uint32_t kHashClose = "}"_rtf;
constexpr uint32_t kFieldTypePage = TOV_TXT_CharInfo::Field::kPageNumber;
constexpr uint32_t kFieldTypeOther = TOV_TXT_CharInfo::Field::kOther;

bool IsWhiteSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view TrimFront(std::u16string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

}  // namespace

bool CRTF_InstrResultObj::OnToken(CRTF_Reader& reader, const CRTF_Token& token) {
    const int32_t depth = reader.Depth();
    if (token.starred && token.hash == m_instructionWord && (m_instructionDepth == 0 || depth < m_instructionDepth)) {
        m_instructionDepth = depth;
        BeginInstruction(reader, token);
        return true;
    }
    if (token.hash == kHashClose) {
        if (m_instructionDepth != 0 && m_instructionDepth >= depth) {
            m_instructionDepth = 0;
            EndInstruction(reader, token);
        }
        if (m_resultDepth != 0 && m_resultDepth >= depth) {
            m_resultDepth = 0;
            EndResult(reader);
        }
    } else if (!token.starred && token.hash == m_resultWord && (m_resultDepth == 0 || depth < m_resultDepth)) {
        m_resultDepth = depth;
        BeginResult(reader, token);
        return true;
    }
    if (m_instructionDepth != 0 && depth >= m_instructionDepth)
        return OnInstructionToken(reader, token);
    if (m_resultDepth != 0 && depth >= m_resultDepth)
        return OnResultToken(reader, token);
    return OnOtherToken(reader, token);
}

CRTF_Field::CRTF_Field() : CRTF_InstrResultObj("\\fldinst"_rtf, "\\fldrslt"_rtf) {}

bool CRTF_Field::OnInstructionToken(CRTF_Reader&, const CRTF_Token& token) {
    if (!token.IsText())
        return false;
    m_instruction += token.text;
    return true;
}

bool CRTF_Field::EndInstruction(CRTF_Reader&, const CRTF_Token&) {
    if (m_kind != kNotRendered)
        return true;
    std::u16string_view text = TrimFront(m_instruction);
    if (text.empty())
        return true;
    constexpr std::u16string_view kHyperlinkWord = u"HYPERLINK";
    if (!text.starts_with(kHyperlinkWord)) {
        m_kind = text.starts_with(u"PAGE") ? kPageNumber : kOther;
        return true;
    }
    text = TrimFront(text.substr(kHyperlinkWord.size()));
    if (text.empty() || text.front() != u'"')
        return true;
    text = TrimFront(text.substr(1));
    size_t end = 0;
    while (end < text.size() && text[end] != u'"' && !IsWhiteSpace(text[end]))
        ++end;
    m_target.append(text.substr(0, end));
    text = TrimFront(text.substr(end));
    if (!text.empty() && text.front() == u'"')
        m_kind = kHyperlink;
    return true;
}

bool CRTF_Field::BeginResult(CRTF_Reader& reader, const CRTF_Token&) {
    // A result of paragraphs, tabs, cells, pictures or fields of its own, such as a table of contents, is content
    // in its own right: it passes through whole, each run with its own format and in its own place. The reader
    // has to know before the first run, so it looks ahead to the end of the result.
    static constexpr uint32_t kWordsOfContent[] = {
        "\\par"_rtf,      "\\tab"_rtf, "\\line"_rtf, "\\field"_rtf, "\\cell"_rtf,
        "\\nestcell"_rtf, "\\row"_rtf, "\\sect"_rtf, "\\page"_rtf,  "\\pict"_rtf,
    };
    if (m_kind == kNotRendered)
        return true;
    // NOLINTNEXTLINE(bugprone-unchecked-optional-access): the play makes the tokenizer before it reads a token
    m_passingThrough = reader.m_tokenizer->GroupHoldsAnyOf(kWordsOfContent);
    return true;
}

bool CRTF_Field::OnResultToken(CRTF_Reader& reader, const CRTF_Token& token) {
    if (token.hash == "\\shp"_rtf) {
        auto shape = std::make_shared<CRTF_Shape>();
        shape->depth = reader.Depth();
        reader.m_nested.push_back(std::move(shape));
        return true;
    }
    // A field that is not rendered shows its result as the text that it is; so does a result that holds more than
    // one run. Then the reader writes it as it comes.
    if (m_kind == kNotRendered || m_passingThrough)
        return false;
    if (const std::optional<char16_t> character = CharacterOfWord(token.hash)) {
        m_result += *character;
        return true;
    }
    if (!token.IsText())
        return false;
    m_result += token.text;
    return true;
}

bool CRTF_Field::EndResult(CRTF_Reader& reader) {
    if (m_kind == kNotRendered || m_passingThrough || m_result.empty())
        return true;
    m_writing = true;
    bool written = true;
    if (m_kind == kHyperlink) {
        const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(m_result);
        written = reader.WriteChars(characters, reader.Current());
    } else {
        m_displayText = CGlbChar::WStrToGlbStr(m_result);
        m_displayText.push_back(CGlbChar{0});
        const CGlbChar space[] = {GLBCHAR_NONBREAKSPACE};
        written = reader.WriteChars(space, reader.Current());
    }
    m_writing = false;
    return written;
}

void CRTF_Field::FillCharInfo(TOV_TXT_CharInfo& info) {
    if (m_kind == kHyperlink) {
        // Its text keeps the target also when it passes through as ordinary content.
        if (m_writing || m_passingThrough) {
            info.flags |= TOV_TXT_CharInfo::kHyperlink;
            info.hyperlink = m_target.c_str();
        }
        return;
    }
    if (!m_writing)
        return;
    info.flags |= TOV_TXT_CharInfo::kField;
    info.field.type = m_kind == kPageNumber ? kFieldTypePage : kFieldTypeOther;
    info.field.displayText = m_displayText.data();
    info.field.hostText = nullptr;
    info.field.hostValue = 1;
}

}  // namespace vek::rtf
