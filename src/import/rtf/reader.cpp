// The main loop of an RTF play: each token goes to the section words, the property words, the collectors of list
// text and drop caps, the innermost destination and last to the reader's own table of words. Also the tables at the
// head of a document: fonts, colours and styles.
#include "reader.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "vekgfx/port/udi.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/io/archive_creator.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/resources.h"

namespace vek::rtf {
namespace {

// These hashes come from the same literal as the control words, so a brace or semicolon can be a
// case label next to words such as "\\red" in one switch.
constexpr uint32_t kHashOpen = "{"_rtf;
constexpr uint32_t kHashClose = "}"_rtf;
constexpr uint32_t kHashSemicolon = ";"_rtf;

/// The font name that stands in for one that a document leaves empty.
constexpr std::u16string_view kUnnamedFontResource = u"cb463858-ab62-4d9a-a8eb-b0e61078e8f1";

constexpr uint16_t kEnglishUnitedStates = 1033;

/// Arabic, Hebrew, Urdu, Farsi, Syriac and Divehi, by the primary language of the Windows identifier.
bool IsRightToLeft(CGlbLang language) {
    // The mask drops the sublanguage bits, so every regional form of a language matches: 0x0401
    // and 0x0C01 both give 0x01, which is Arabic.
    switch (language.GetWinLangID() & 0x3FF) {
        case 0x01:
        case 0x0D:
        case 0x20:
        case 0x29:
        case 0x5A:
        case 0x65: return true;
        default: return false;
    }
}

/// The character that a bullet or space word stands for; list text takes these as it takes text.
std::optional<char16_t> BulletOrSpace(uint32_t hash) {
    // Kept apart from CharacterOfWord because Dispatch also asks for these four alone while it
    // gathers list text.
    switch (hash) {
        case "\\bullet"_rtf: return u'\u2022';
        case "\\emspace"_rtf: return u'\u2003';
        case "\\enspace"_rtf: return u'\u2002';
        case "\\qmspace"_rtf: return u'\u2005';
        default: return std::nullopt;
    }
}

}  // namespace

// No value means that the word stands for no character, and Dispatch then goes on to its table of
// words. Curly quotes of both kinds come out as straight ones.
std::optional<char16_t> CharacterOfWord(uint32_t hash) {
    if (const std::optional<char16_t> character = BulletOrSpace(hash))
        return character;
    switch (hash) {
        case "\\lquote"_rtf:
        case "\\rquote"_rtf: return u'\'';
        case "\\ldblquote"_rtf:
        case "\\rdblquote"_rtf: return u'"';
        case "\\emdash"_rtf: return u'\u2014';
        case "\\endash"_rtf: return u'\u2013';
        case "\\~"_rtf: return u' ';
        case "\\-"_rtf: return u'\u00AD';
        case "\\_"_rtf: return u'\u2011';
        default: return std::nullopt;
    }
}

int32_t TwipsToUnits(int32_t twips) {
    // 1440 twips are an inch, or 254000 units, so 240 twips (12 point) give 42333.33 and round to
    // 42333, and 5 twips give 881.94 and round to 882. The clamp comes before the cast because
    // converting a double that is out of range to int32_t is undefined.
    const double units = twips / 20.0 * 254000.0 / 72.0;
    return static_cast<int32_t>(std::clamp(units < 0 ? units - 0.5 : units + 0.5, -2147483648.0, 2147483647.0));
}

int32_t TwipsToUnitsCut(int32_t twips) {
    // The cast cuts toward zero: 5 twips are 881.94 units and give 881, and -5 twips give -881.
    return static_cast<int32_t>(std::clamp(twips * 1000.0 / 1440.0 * 254.0, -2147483648.0, 2147483647.0));
}

bool CRTF_NestObject::Begin(CRTF_Reader& reader) {
    // PopGroup compares this depth with its own to find the brace that ends the object, so an
    // object that overrides Begin must still see that the depth is set.
    depth = reader.Depth();
    return true;
}

CRTF_Reader::CRTF_Reader(const RTF_PLAYPARAMS& params)
    : m_params(params),
      m_port(params.port),
      m_progress(params.progress),
      m_keyboard(PexGetKeyboardLanguage()),
      m_farEastKeyboard(PexGetKeyboardLanguage()) {
    if (AbstractFileStream* stream = params.stream) {
        const uint64_t position = stream->GetPosition();
        // The length counts from where the stream stands, not from its start: position 100 in a
        // stream of 1100 bytes gives 1000. The position must be restored exactly. If any seek
        // fails, the length becomes UINT64_MAX, which Play reports as a failure.
        const uint64_t end = stream->Seek(0, TamUtils::SeekOrigin::End);
        const bool restored = end != TamUtils::kBadPosition && position != TamUtils::kBadPosition &&
                              stream->Seek(static_cast<int64_t>(position)) == position;
        m_length = restored ? end - position : UINT64_MAX;
    }
    m_textFill.SetType(TovFillType::Uniform);
    m_listTextProperties.ResetParagraph(m_defaultTab, PexIsRTLWindow());
    m_listTextProperties.ResetCharacter(m_keyboard, m_farEastKeyboard);
    // Both records are given whole default values here, so they can be used even if the document
    // never sets any for its list text or drop caps.
    m_dropCapProperties = m_listTextProperties;
    if (m_progress)
        m_progress->ReportProgress(m_lastProgress, 0);
}

void CRTF_Reader::ReportProgress() {
    if (!m_progress)
        return;
    // NOLINTNEXTLINE(bugprone-unchecked-optional-access): the play makes the tokenizer before it reads a token
    const int32_t percent = std::max(m_lastProgress, static_cast<int32_t>(m_tokenizer->Progress() * 90 + 10));
    m_lastProgress = percent;
    m_progress->ReportProgress(percent, 0);
    m_progress->Pump();
}

CRTF_Token CRTF_Reader::NextToken() {
    // Built anew for each token, because the token before may have opened or closed a group or
    // changed the font, and the bytes that follow must be read under the new state.
    MergeContext context;
    // The override is set while the font table is read, where a font's name is in the character
    // set of its own entry and not in that of the current text.
    context.codePage = m_codePageOverride ? *m_codePageOverride : CodePageOfFont(Current());
    context.ansiCodePage = m_ansiCodePage;
    context.unicodeSkip = Current().unicodeSkip;
    context.keepHexApart = m_keepHexApart;
    // Groups inside a picture inherit pictureDepth, so the depths are compared as well. With the
    // picture at depth 3, a group at depth 4 is read as ordinary tokens, and data reading resumes
    // once that group closes.
    context.pictureData = Current().pictureDepth != 0 && Current().pictureDepth == m_depth;
    CRTF_Token token = m_tokenizer->Next(context);  // NOLINT(bugprone-unchecked-optional-access): as above
    ReportProgress();
    return token;
}

void CRTF_Reader::PushGroup() {
    // The first record is made from defaults, as there is none to copy. Play calls this before it
    // reads a token, because NextToken already needs Current().
    if (m_groups.empty()) {
        m_groups.emplace_back();
        m_groups.back().ResetParagraph(m_defaultTab, PexIsRTLWindow());
        m_groups.back().ResetCharacter(m_keyboard, m_farEastKeyboard);
    } else {
        // The copy is what makes a group inherit its parent's formatting; dropping it in PopGroup
        // restores the old values.
        m_groups.push_back(m_groups.back());
    }
    ++m_depth;
    // Counted here, as the closing brace is, so that a group skipped inside the list text keeps the two balanced.
    if (m_listTextDepth > 0)
        ++m_listTextDepth;
}

// Returns the depth after the brace. Dispatch ends the play when it reaches 0.
int32_t CRTF_Reader::PopGroup() {
    --m_depth;
    // The count runs 1, 2, 1, 0 through {\listtext{a}b}, so only the brace that closes the list
    // text's own group finds it at 1.
    const bool listTextEnds = m_listTextDepth == 1;
    if (m_listTextDepth > 0)
        --m_listTextDepth;
    if (listTextEnds) {
        // Taken while the group's record is still on top of the stack. After the pop below,
        // Current() would be the formatting outside the list text.
        m_listTextProperties = Current();
        for (CGlbLang* language : {&m_listTextProperties.language, &m_listTextProperties.farEastLanguage}) {
            if (IsRightToLeft(*language))
                language->SetFromWTLang(kEnglishUnitedStates);
        }
    }
    if (!m_nested.empty() && m_nested.back()->depth > m_depth) {
        // The object leaves the stack before its End runs, so End can push or inspect nested
        // objects without meeting itself, and the local pointer keeps it alive meanwhile. The
        // group's record is popped only afterwards, so End still sees the formatting that was in
        // force inside the group.
        const std::shared_ptr<CRTF_NestObject> object = std::move(m_nested.back());
        m_nested.pop_back();
        object->End(*this);
    }
    // The last record stays even after the outermost brace, because Play still closes an open
    // paragraph and text stream after that, and Current() needs a record.
    if (m_depth > 0 && m_groups.size() > 1)
        m_groups.pop_back();
    return m_depth;
}

// Reads on until the group that is open at the call has closed, using up its closing brace. A
// caller with its own brace count must therefore lower it. Inner braces go through PushGroup and
// PopGroup, so that nested objects and the list text count stay in step. False means that the data
// ended first.
bool CRTF_Reader::SkipGroup() {
    const int32_t target = m_depth - 1;
    while (m_depth > target) {
        const CRTF_Token token = NextToken();
        if (token.hash == kHashEnd)
            return false;
        if (token.hash == kHashOpen)
            PushGroup();
        else if (token.hash == kHashClose)
            PopGroup();
    }
    return true;
}

void CRTF_Reader::PushNested(std::shared_ptr<CRTF_NestObject> object) {
    // An object whose Begin returns false is dropped at once: it gets no tokens and its End is not
    // called.
    if (object->Begin(*this))
        m_nested.push_back(std::move(object));
}

// The first list with an id wins. The list and its instance share one level table, so the pointer
// is copied into the instance before it is moved into m_lists.
void CRTF_Reader::RegisterList(int32_t id, std::shared_ptr<LevelTable> levels) {
    if (m_lists.contains(id))
        return;
    m_listInstances.emplace(id, std::make_shared<CRTF_ListInstance>(levels));
    m_lists.emplace(id, std::move(levels));
}

// An override of a list that is not yet registered is ignored, so the lists have to be registered
// first. For a repeated number the first override stays.
void CRTF_Reader::RegisterOverride(int32_t number, int32_t id) {
    if (m_lists.contains(id))
        m_overrides.try_emplace(number, id);
}

bool CRTF_Reader::SendToPort(UDIMSG_TYPE id, void* payload) {
    return m_port && m_port->ObjectConductor(id, payload) == UDIRC_OK;
}

// The play.

uint32_t CRTF_Reader::Play() {
    if (!m_params.stream)
        return kRtfNotRtf;
    if (m_length == UINT64_MAX)
        return kRtfFailed;
    m_tokenizer.emplace(*m_params.stream, m_length);
    // This record stands for the document's own opening brace, which the next line reads without
    // dispatching it. Depth 1 is therefore the whole document, and its closing brace brings the
    // depth to 0.
    PushGroup();
    // The order of the two reads is fixed by the short circuit: the first token must be the brace
    // and the second the \rtf word. If the first fails, the second is not read.
    if (NextToken().hash != kHashOpen || NextToken().hash != "\\rtf"_rtf)
        return kRtfNotRtf;
    CFMClearFontThatSupportsCache();

    uint32_t result = kRtfPlayed;
    bool finished = false;
    while (!finished) {
        const CRTF_Token token = NextToken();
        // Data that stop between tokens, before the last brace, still count as played. Inside a
        // table of fonts, colours or styles the same end makes Dispatch fail.
        if (token.hash == kHashEnd) {
            CFMClearFontThatSupportsCache();
            break;
        }
        if (!Dispatch(token, finished)) {
            result = kRtfFailed;
            break;
        }
    }
    // What is still open is closed in order: the table, then the paragraph, then the text stream.
    // A failure changes the result but does not stop the later steps, so the port is not left with
    // a stream open because the table went wrong.
    if (m_table) {
        if (!m_tableFailed && !(CloseTable() && FinishTable()))
            result = kRtfFailed;
        if (m_table) {
            // A table that could not be written gives the port back all the same.
            m_table->writer.Reset(m_port);
            m_table.reset();
        }
    }
    if (m_tableFailed)
        result = kRtfFailed;
    if (m_paragraphOpen && !EndParagraph(false, true))
        result = kRtfFailed;
    if (m_textStreamOpen && !EndTextStream())
        result = kRtfFailed;
    if (result == kRtfPlayed && m_progress)
        m_progress->ReportProgress(100, 0);
    return result;
}

// The first handler that takes a token keeps it, so the order here decides its meaning: \tab is
// added to the list text if one is being gathered, else to the drop cap, and only otherwise can it
// reach the document. False ends the play as failed.
bool CRTF_Reader::Dispatch(const CRTF_Token& token, bool& finished) {
    if (HandleSection(token))
        return true;
    if (HandleProperty(token, Current()))
        return !Current().IsSet(kInTable) || Current().tableLevel < 1 || TableReady();
    // Here ok carries the outcome of a token that HandleTable took. A token it did not take passes
    // on to the collectors below.
    if (bool ok = true; HandleTable(token, ok))
        return ok;
    // Braces are not taken here, so they still reach PushGroup and PopGroup, which is how the end
    // of the list text is found.
    if (m_listTextDepth > 0) {
        if (token.hash == "\\tab"_rtf) {
            m_listText += u'\t';
            return true;
        }
        if (token.IsText()) {
            m_listText += token.text;
            return true;
        }
        if (const std::optional<char16_t> character = BulletOrSpace(token.hash)) {
            m_listText += *character;
            return true;
        }
    }
    if (m_collectingDropCap) {
        // Drop cap text is kept simple: dashes and the fixed hyphen become a plain hyphen, while
        // line breaks and optional hyphens vanish.
        switch (token.hash) {
            case "\\tab"_rtf: m_dropCapText += u'\t'; return true;
            case "\\~"_rtf: m_dropCapText += u' '; return true;
            case "\\_"_rtf:
            case "\\emdash"_rtf:
            case "\\endash"_rtf: m_dropCapText += u'-'; return true;
            case "\\lquote"_rtf:
            case "\\rquote"_rtf: m_dropCapText += u'\''; return true;
            case "\\ldblquote"_rtf:
            case "\\rdblquote"_rtf: m_dropCapText += u'"'; return true;
            case "\\line"_rtf:
            case "\\-"_rtf: return true;
            default: break;
        }
        if (token.IsText()) {
            m_dropCapText += token.text;
            return true;
        }
    }
    // Only the innermost object is asked. What it declines goes to the reader's own words, not to
    // the objects around it.
    if (!m_nested.empty() && m_nested.back()->OnToken(*this, token))
        return true;
    if (const std::optional<char16_t> character = CharacterOfWord(token.hash))
        return WriteCharacter(*character);

    switch (token.hash) {
        case kHashOpen: PushGroup(); return true;
        // Whatever follows the brace that matches the document's first one is not read.
        case kHashClose: finished = PopGroup() == 0; return true;
        case "\\ansicpg"_rtf:
            if (token.parameter > 0)
                m_ansiCodePage = static_cast<uint32_t>(token.parameter);
            return true;
        case "\\deff"_rtf: m_defaultFont = std::max(token.parameter, 0); return true;
        case "\\deftab"_rtf: m_defaultTab = TwipsToUnitsCut(token.parameter); return true;
        // The skip count belongs to the group's properties, so a closing brace brings back the
        // outer value.
        case "\\uc"_rtf: Current().unicodeSkip = std::max(token.parameter, 0); return true;
        case "\\fonttbl"_rtf: return ReadFontTable();
        case "\\colortbl"_rtf: return ReadColorTable();
        case "\\stylesheet"_rtf: return ReadStyleSheet();
        case "\\s"_rtf: ApplyStyleNumber(token.parameter); return true;
        case "\\info"_rtf: return SkipInfo();
        case "\\footnote"_rtf: return SkipGroup();
        case "\\field"_rtf: PushNested(std::make_shared<CRTF_Field>()); return true;
        case "\\shp"_rtf: {
            auto shape = std::make_shared<CRTF_Shape>();
            // The shape goes on the stack without PushNested, so its depth is set by hand for
            // PopGroup to find its end.
            shape->depth = m_depth;
            m_nested.push_back(std::move(shape));
            return true;
        }
        case "\\listtable"_rtf: PushNested(MakeListTableReader()); return true;
        case "\\listoverridetable"_rtf: PushNested(MakeListOverrideTableReader()); return true;
        case "\\ls"_rtf: {
            // Two steps lead from the number to the list: \ls gives an override, and the override
            // gives a list id. If either is unknown, the paragraph has no list.
            const auto override = m_overrides.find(token.parameter);
            const auto instance =
                override != m_overrides.end() ? m_listInstances.find(override->second) : m_listInstances.end();
            Current().list = instance != m_listInstances.end() ? instance->second : nullptr;
            if (Current().list)
                Current().list->requestedLevel = 0;
            return true;
        }
        case "\\ilvl"_rtf:
            if (Current().list)
                Current().list->requestedLevel = token.parameter;
            return true;
        case "\\listtext"_rtf:
        case "\\pntext"_rtf:
            // Counts from the list text's own group and not from the document, so 1 means that
            // only its own brace is open.
            m_listTextDepth = 1;
            m_listText.clear();
            return true;
        case "\\dropcapli"_rtf:
            m_collectingDropCap = true;
            Current().dropCap.enabled = 1;
            Current().dropCap.lineCount = token.parameter;
            return true;
        case "\\dropcapt"_rtf:
            m_collectingDropCap = true;
            Current().dropCap.enabled = 1;
            Current().dropCap.inMargin = token.parameter == 2 ? 1 : 0;
            return true;
        case "\\par"_rtf: return EndParagraphAtPar();
        case "\\line"_rtf: return WriteCharacter(u'\r');
        case "\\tab"_rtf: return WriteCharacter(u'\t');
        case "\\v"_rtf:
            // The bit is set for \v0 too, since turning hidden text off is also a setting of the
            // group. A bare \v, or one with any other number, turns it on.
            Current().setMask |= kSetHidden;
            Current().values = token.parameter == 0 ? Current().values & ~kHidden : Current().values | kHidden;
            return true;
        case "\\cf"_rtf:
            Current().setMask |= kSetColor;
            Current().color = std::max(token.parameter, 0);
            return true;
        case "\\header"_rtf: return StartHeaderFooter(CRTF_HeaderFooter::kHeader, UDI_PAGE_HEADERFOOTER::Pages::All);
        case "\\headerl"_rtf: return StartHeaderFooter(CRTF_HeaderFooter::kHeader, UDI_PAGE_HEADERFOOTER::Pages::Left);
        case "\\headerr"_rtf: return StartHeaderFooter(CRTF_HeaderFooter::kHeader, UDI_PAGE_HEADERFOOTER::Pages::Right);
        case "\\headerf"_rtf: return StartHeaderFooter(CRTF_HeaderFooter::kHeader, UDI_PAGE_HEADERFOOTER::Pages::First);
        case "\\footer"_rtf: return StartHeaderFooter(CRTF_HeaderFooter::kFooter, UDI_PAGE_HEADERFOOTER::Pages::All);
        case "\\footerl"_rtf: return StartHeaderFooter(CRTF_HeaderFooter::kFooter, UDI_PAGE_HEADERFOOTER::Pages::Left);
        case "\\footerr"_rtf: return StartHeaderFooter(CRTF_HeaderFooter::kFooter, UDI_PAGE_HEADERFOOTER::Pages::Right);
        case "\\footerf"_rtf: return StartHeaderFooter(CRTF_HeaderFooter::kFooter, UDI_PAGE_HEADERFOOTER::Pages::First);
        case "\\paperw"_rtf: m_pageWidth = TwipsToUnits(token.parameter); return true;
        case "\\paperh"_rtf: m_pageHeight = TwipsToUnits(token.parameter); return true;
        case "\\margl"_rtf: m_marginLeft = TwipsToUnits(token.parameter); return true;
        case "\\margr"_rtf: m_marginRight = TwipsToUnits(token.parameter); return true;
        case "\\margt"_rtf: m_marginTop = TwipsToUnits(token.parameter); return true;
        case "\\margb"_rtf: m_marginBottom = TwipsToUnits(token.parameter); return true;
        case "\\bliptag"_rtf: Current().blipTag = static_cast<uint32_t>(token.parameter); return true;
        case "\\object"_rtf: {
            // The object's own data are of no use here; its result, a picture or text, stands in for it.
            const int32_t target = m_depth - 1;
            // On \result the loop leaves with the object's and the result's groups still open. The
            // main loop then plays the content and closes both. An object without a result is
            // passed over up to its closing brace.
            while (m_depth > target) {
                const CRTF_Token next = NextToken();
                if (next.hash == kHashEnd)
                    return false;
                if (next.hash == "\\result"_rtf)
                    return true;
                if (next.hash == kHashOpen)
                    PushGroup();
                else if (next.hash == kHashClose)
                    PopGroup();
            }
            return true;
        }
        // Taken here so that a starred form does not fall to the rule below, which would skip the
        // whole group, and with it the picture inside \shppict.
        case "\\cs"_rtf:
        case "\\shppict"_rtf: return true;
        default: break;
    }
    // A starred destination that nothing above knows is skipped whole. An unknown word without a
    // star is merely ignored, and the text after it still plays.
    if (token.starred)
        return SkipGroup();
    if (!token.IsText() && !token.data.empty() && Current().pictureDepth != 0)
        return DrawPicture(token);
    if (token.IsText() && m_listTextDepth == 0 && !m_collectingDropCap)
        return WriteText(token.text);
    return true;
}

// Differs from SkipGroup in one point: data that end inside the information group do not make the
// play fail.
bool CRTF_Reader::SkipInfo() {
    const int32_t target = m_depth - 1;
    while (m_depth > target) {
        const CRTF_Token token = NextToken();
        if (token.hash == kHashEnd)
            return true;
        if (token.hash == kHashOpen)
            PushGroup();
        else if (token.hash == kHashClose)
            PopGroup();
    }
    return true;
}

// The font table.

bool CRTF_Reader::ReadFontTable() {
    FontEntry entry;
    bool charSetGiven = false;
    bool nameSeen = false;
    bool inPanose = false;
    int32_t panoseDepth = 0;
    std::u16string panoseText;
    std::optional<int32_t> firstNumber;
    // Open braces, counting the table's own, which was read before the call: 1 is between entries,
    // 2 is inside a grouped entry, 0 is the end of the table.
    int32_t count = 1;
    const auto reset = [&] {
        entry = {};
        charSetGiven = false;
        nameSeen = false;
        // The next entry must not have its name decoded with the character set of this one.
        m_codePageOverride.reset();
    };
    const auto make = [&] {
        if (entry.name == u"Times Roman" || entry.name == u"Times New")
            entry.name = u"Times New Roman";
        else if (entry.name == u"Courier")
            entry.name = u"Courier New";
        if (entry.name.empty())
            entry.name = TamResources::GetString(kUnnamedFontResource);
        if (!charSetGiven)
            entry.charSet = PexGetCharSet();
        if (!firstNumber)
            firstNumber = entry.number;
        // When two entries have the same number, the first is kept.
        m_fonts.try_emplace(entry.number, entry);
        reset();
    };

    while (true) {
        const CRTF_Token token = NextToken();
        if (token.hash == kHashEnd) {
            m_codePageOverride.reset();
            return false;
        }
        if (token.hash == kHashOpen) {
            PushGroup();
            ++count;
            continue;
        }
        if (token.hash == kHashClose) {
            PopGroup();
            --count;
            // With \panose read at a count of 3, its closing brace lowers the count to 2 and ends
            // the digits. The entry itself stays open.
            if (inPanose && count < panoseDepth) {
                inPanose = false;
                std::array<uint8_t, 10> bytes{};
                // Ten bytes need twenty hex digits: "0202..." gives 2, 2 and so on. If the text is
                // too short, or a pair is not read to its end, none of the bytes are used.
                bool complete = panoseText.size() >= 20;
                for (size_t i = 0; complete && i < bytes.size(); ++i) {
                    const std::string pair(panoseText.begin() + 2 * i, panoseText.begin() + 2 * i + 2);
                    char* end = nullptr;
                    bytes[i] = static_cast<uint8_t>(std::strtoul(pair.c_str(), &end, 16));
                    complete = end == pair.c_str() + 2;
                }
                if (complete)
                    entry.panose = bytes;
                continue;
            }
            // After grouped entries nothing is pending at the table's brace. In a list without
            // groups, a last name that lacks its semicolon is still pending here and becomes an
            // entry below.
            if (count == 0 && !nameSeen)
                break;
            // A group inside an entry ends only itself.
            if (count > 1)
                continue;
            make();
            if (count == 0)
                break;
            continue;
        }
        // Destinations of an entry other than those read here, such as an untagged name or an embedded font, are
        // no part of its name.
        if (token.starred && token.hash != "\\panose"_rtf && token.hash != "\\falt"_rtf) {
            if (!SkipGroup()) {
                m_codePageOverride.reset();
                return false;
            }
            // SkipGroup has already read the closing brace, so the count is lowered here.
            --count;
            continue;
        }
        switch (token.hash) {
            case "\\f"_rtf: entry.number = token.parameter; continue;
            case "\\fcharset"_rtf:
                entry.charSet = static_cast<uint8_t>(token.parameter & 255);
                charSetGiven = true;
                // Set as soon as the character set is known, because the name that follows is
                // decoded with it.
                m_codePageOverride = CodePageFromCharSet(entry.charSet);
                continue;
            case "\\falt"_rtf:
                // The alternative name is not kept.
                while (true) {
                    const CRTF_Token skipped = NextToken();
                    if (skipped.hash == kHashEnd)
                        return false;
                    if (skipped.hash == kHashClose) {
                        PopGroup();
                        --count;
                        break;
                    }
                }
                continue;
            case "\\panose"_rtf:
                inPanose = true;
                panoseDepth = count;
                panoseText.clear();
                continue;
            case kHashSemicolon:
                // Writers that list their fonts without a group for each end every entry with a semicolon.
                if (count == 1 && nameSeen)
                    make();
                continue;
            default: break;
        }
        if (!token.IsText())
            continue;
        if (inPanose) {
            panoseText += token.text;
            continue;
        }
        // A name can arrive in several tokens, so the pieces are joined until the entry ends.
        entry.name += token.text;
        nameSeen = true;
    }
    m_codePageOverride.reset();
    // A \deff number that the table does not list falls back to the first font in it: \deff5 with
    // fonts 0 and 1 gives 0. This has to come before MapFonts, which always counts the default
    // font as used.
    if (!m_fonts.contains(m_defaultFont) && firstNumber)
        m_defaultFont = *firstNumber;
    // The table's own group is already popped, so this resets the group around it.
    Current().ResetCharacter(m_keyboard, m_farEastKeyboard);
    MapFonts();
    return true;
}

void CRTF_Reader::MapFonts() {
    // Only the fonts that the document uses are mapped: the default one and those that the text names before the
    // data that writers append after it.
    std::set<int32_t> used{m_defaultFont};
    std::set<int32_t> named;
    for (const auto& [number, entry] : m_fonts) {
        if (!entry.name.empty())
            named.insert(number);
    }
    // NOLINTNEXTLINE(bugprone-unchecked-optional-access): the play makes the tokenizer before it reads a token
    m_tokenizer->AddFontNumbersAhead(used, named);
    const std::shared_ptr<vek::FontMappingList> list = CFMBeginMapFonts();
    if (!list)
        return;
    for (auto& [number, entry] : m_fonts) {
        if (entry.name.empty() || !used.contains(number))
            continue;
        // Mapping works on a copy of the name, so the entry keeps the one from the document. A
        // changed character set is stored, and CodePageOfFont decodes later text by it.
        std::u16string name = entry.name;
        uint8_t charSet = entry.charSet;
        if (WFontNameScriptCharSet::MapFontNameScriptToFontNameAndCharset(name, charSet))
            entry.charSet = charSet;
        entry.mappingIndex = CFMAddFontInfoToBeMapped(*list, name, entry.charSet, 0);
    }
    // Zero means success here. On any other result the fonts keep the ids they had.
    if (CFMMapFontsEx(*list, CFMGetDefaultReplaceFontsMode(m_params.silentFontMapping == 0)) == 0) {
        for (auto& [number, entry] : m_fonts) {
            FONTSTYLE style = 0;
            if (entry.mappingIndex >= 0)
                CFMGetFontMapping(*list, entry.mappingIndex, entry.fontId, style);
        }
    }
    CFMEndMapFonts(*list);
}

const FontEntry* CRTF_Reader::FindFont(int32_t number) const {
    const auto found = m_fonts.find(number);
    return found != m_fonts.end() ? &found->second : nullptr;
}

uint32_t CRTF_Reader::CodePageOfFont(const CRTF_Properties& properties) const {
    // Text whose group names no font uses the default one. If that is not listed either, as before
    // the font table is read, the system code page applies.
    const FontEntry* font = FindFont(properties.IsSet(kSetFont) ? properties.font : m_defaultFont);
    return font ? CodePageFromCharSet(font->charSet) : GetACP();
}

std::pair<int32_t, FONTSTYLE> CRTF_Reader::FontAndStyle(const CRTF_Properties& properties) {
    const FontEntry* font = FindFont(properties.IsSet(kSetFont) ? properties.font : m_defaultFont);
    const int32_t fontId = font ? font->fontId : 0;
    // This method only ever turns the flag on; a later horizontal font does not clear it.
    if (fontId != 0 && CFMIsVerticalFont(fontId))
        m_verticalText = true;
    // A value counts only if its bit in the set mask is there too. Underline and strike below are
    // taken from the values alone.
    const bool bold = properties.IsSet(kSetBold) && properties.Has(kBold);
    const bool italic = properties.IsSet(kSetItalic) && properties.Has(kItalic);
    FONTSTYLE style = FaceStyle(bold, italic);
    // The three underline bits move as one number: values of 0xA0 give 5, the double underline.
    style |= properties.Underline() << kFontUnderlineShift;
    if (properties.Has(kStrike))
        style |= kFontStrikeOut;
    if (properties.IsSet(kSetVertical)) {
        if (properties.Has(kSuperscript))
            style |= kFontSuperscript;
        else if (properties.Has(kSubscript))
            style |= kFontSubscript;
    }
    return {fontId, CFMValidateFontStyle(fontId, style)};
}

// The colour table.

bool CRTF_Reader::ReadColorTable() {
    m_colors.clear();
    Rgb color;
    const auto component = [](int32_t parameter) {
        // A colour word without a number means full strength. Larger numbers keep their low byte,
        // so 256 gives 0.
        return static_cast<uint8_t>(parameter == kNoParameter ? 255 : parameter & 255);
    };
    int32_t count = 1;
    while (count > 0) {
        const CRTF_Token token = NextToken();
        switch (token.hash) {
            case kHashEnd: return false;
            case kHashOpen:
                PushGroup();
                ++count;
                break;
            case kHashClose:
                PopGroup();
                --count;
                break;
            case "\\red"_rtf: color.red = component(token.parameter); break;
            case "\\green"_rtf: color.green = component(token.parameter); break;
            case "\\blue"_rtf: color.blue = component(token.parameter); break;
            case kHashSemicolon:
                // Each semicolon ends an entry, even an empty one, so in "\colortbl;\red255;" the
                // red is entry 1 and \cf1 finds it.
                m_colors.push_back(color);
                color = {};
                break;
            default: break;
        }
    }
    return true;
}

// The result points to one fill that the reader reuses, so it holds only until the next call. An
// index past the table gives the colour of a default Rgb.
TOV_FILL* CRTF_Reader::ColorFill(int32_t index) {
    index = std::max(index, 0);
    const Rgb color = static_cast<size_t>(index) < m_colors.size() ? m_colors[static_cast<size_t>(index)] : Rgb{};
    m_textFill.Clear();
    m_textFill.SetType(TovFillType::Uniform);
    const bool black = color.red == 0 && color.green == 0 && color.blue == 0;
    m_textFill.GetUniform().color = m_params.blackAsCmyk && black
                                        ? CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100)
                                        : CLR_COLORSPEC::MakeRGB(color.red, color.green, color.blue);
    return &m_textFill;
}

// The style sheet.

bool CRTF_Reader::ReadStyleSheet() {
    const auto fresh = [this] {
        CRTF_Properties style;
        style.ResetParagraph(m_defaultTab, PexIsRTLWindow());
        // Like any fresh record, a style carries the keyboard languages unless it names others.
        style.ResetCharacter(m_keyboard, m_farEastKeyboard);
        return style;
    };
    CRTF_Properties style = fresh();
    const int32_t target = m_depth - 1;
    while (m_depth > target) {
        const CRTF_Token token = NextToken();
        if (token.hash == kHashEnd)
            return false;
        if (token.hash == kHashOpen) {
            PushGroup();
            continue;
        }
        if (token.hash == kHashClose) {
            PopGroup();
            continue;
        }
        if (token.hash == kHashSemicolon) {
            // An entry without \s keeps number 0, so {Normal;}{\s1 heading 1;} gives styles 0 and
            // 1. The first style with a number stays.
            m_styles.try_emplace(style.styleNumber, style);
            style = fresh();
            continue;
        }
        if (token.hash == "\\s"_rtf) {
            style.styleNumber = token.parameter;
            continue;
        }
        // The property words are the same as in the text, but here they fill the style's record
        // and leave the current group alone.
        if (HandleProperty(token, style))
            continue;
        // Starred character, section and table styles are read as entries like the others. Any
        // other starred group is skipped, so its text does not get into a style name.
        if (token.starred && token.hash != "\\cs"_rtf && token.hash != "\\ds"_rtf && token.hash != "\\ts"_rtf) {
            if (!SkipGroup())
                return false;
            continue;
        }
        if (token.IsText())
            style.styleName += token.text;
    }
    return true;
}

void CRTF_Reader::ApplyStyleNumber(int32_t number) {
    const auto found = m_styles.find(number);
    // A number that the style sheet does not have leaves the current formatting as it is.
    if (found != m_styles.end())
        Current().ApplyStyle(found->second);
}

}  // namespace vek::rtf
