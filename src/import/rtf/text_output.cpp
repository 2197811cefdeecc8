// Text as port messages: a paragraph opens with its attributes, each run sends its character format and then its
// characters, and the paragraph closes. List numbers and drop caps are written at the start of their paragraph.
#include <algorithm>
#include <cmath>

#include "reader.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/character_type.h"

namespace vek::rtf {
namespace {

constexpr int32_t kSingleSpacing = 1000000;

/// Position and thickness of the lines under, over and through text, in millionths of the size.
constexpr int32_t kDecorations[12][2] = {
    {-90909, 45455}, {-90909, 90909}, {-90909, 45455}, {-181819, 45455}, {845455, 45455}, {868182, 90909},
    {800000, 45455}, {890910, 45455}, {333333, 45455}, {356060, 90909},  {378788, 45455}, {287878, 45455},
};

int32_t SmallCapsSize(int32_t size) {
    return static_cast<int32_t>((int64_t{size} * 80 + 50) / 100);
}

/// The first character that is no space, punctuation or control, which decides the language of a run.
CGlbChar ReferenceCharacter(std::span<const CGlbChar> text) {
    for (const CGlbChar& character : text) {
        if ((GetStringTypeW(character.code) & (C1_SPACE | C1_PUNCT | C1_CNTRL | C1_BLANK)) == 0)
            return character;
    }
    return text.front();
}

}  // namespace

bool CRTF_Reader::WriteText(const std::u16string& text) {
    if (!MakeTextReady())
        return false;
    if (m_table && m_table->discardingText)
        return true;
    // Hidden text writes nothing, so it leaves the list number and the drop cap to the text that follows: the
    // paragraph would otherwise still count as empty there, and be ended and numbered a second time.
    if (Current().IsHidden())
        return true;
    if (!FlushDropCap() || !FlushListText())
        return false;
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(text);
    return WriteChars(characters, Current());
}

bool CRTF_Reader::WriteCharacter(char16_t character) {
    if (m_listTextDepth > 0 || m_collectingDropCap)
        return true;
    return WriteText(std::u16string(1, character));
}

bool CRTF_Reader::WriteChars(std::span<const CGlbChar> text, const CRTF_Properties& properties) {
    if (properties.IsHidden())
        return true;
    if (text.empty())
        return false;
    if (!MakeTextReady())
        return false;
    if (m_table && m_table->discardingText)
        return true;
    if (!m_paragraphOpen && !BeginParagraph(Outermost(), text.front()))
        return false;
    const int32_t index = SendCharInfo(text, properties);
    std::vector<CGlbChar> characters(text.begin(), text.end());
    if (properties.Has(kCaps) || properties.Has(kSmallCaps)) {
        for (CGlbChar& character : characters)
            character.CharUpperW();
    }
    std::vector<int32_t> indices(characters.size(), index);
    UDI_CHARACTERS run;
    run.count = static_cast<int32_t>(characters.size());
    run.characters = characters.data();
    run.charInfoIndices = indices.data();
    if (!SendToPort(UDIMSG_CHARACTERS, &run))
        return false;
    m_paragraphEmpty = false;
    return index >= 0;
}

int32_t CRTF_Reader::SendCharInfo(std::span<const CGlbChar> text, const CRTF_Properties& properties) {
    TOV_TXT_CharInfo info;
    if (properties.IsSet(kSetColor)) {
        info.fill = ColorFill(properties.color);
        info.flags |= TOV_TXT_CharInfo::kFill;
    }
    const auto [fontId, style] = FontAndStyle(properties);
    if (fontId != 0) {
        info.fontId = fontId;
        info.fontStyle = style;
        info.flags |= TOV_TXT_CharInfo::kFont | TOV_TXT_CharInfo::kStyle;
    }
    uint8_t charSet = 0;
    CGlbLang language = properties.language;
    if (CFMGetCharSet(fontId, charSet)) {
        CGlbLang ofFont;
        ofFont.SetFromCharSet(charSet);
        if (ofFont.GetLangCat() == LanguageCategory::EastAsian)
            language = properties.farEastLanguage;
    }
    int32_t validFont = fontId;
    CFMFindFontForLanguageID(language.GetWinLangID(), validFont);
    if (CFMGetValidFontAndLangFromChar(ReferenceCharacter(text), validFont, language)) {
        info.language = language;
        info.flags |= TOV_TXT_CharInfo::kLanguage;
        if (validFont != fontId && validFont != kNoFont) {
            info.fontId = validFont;
            info.fontStyle = style;
            info.flags |= TOV_TXT_CharInfo::kFont | TOV_TXT_CharInfo::kStyle;
        }
    }
    const bool smallCaps = properties.Has(kSmallCaps);
    info.size = smallCaps ? SmallCapsSize(properties.size) : properties.size;
    if (properties.IsSet(kSetSize) || properties.IsSet(kSetSmallCaps))
        info.flags |= TOV_TXT_CharInfo::kSize;
    if (properties.IsSet(kSetSpacing) && properties.size > 0) {
        info.horizontalShift = static_cast<int32_t>(properties.spacing * 100.0 / properties.size);
        info.flags |= TOV_TXT_CharInfo::kHorizontalShift;
    }
    info.flags |= TOV_TXT_CharInfo::kHyperlink;
    if (!m_nested.empty())
        m_nested.back()->FillCharInfo(info);
    if (!SendToPort(UDIMSG_CHARINFO, &info))
        return -1;
    return m_runCount++;
}

int32_t CRTF_Reader::LineHeight(int32_t fontId, FONTSTYLE style, int32_t size) {
    vek::FontFaceRecord face;
    if (!CFMGetFace(fontId, face) || (face.kind != vek::FontKind::Scalable && face.kind != vek::FontKind::PostScript))
        return size;
    IFontEngine* engine = VEKFNTGetFontEngine();
    const HACCFONT font = engine->CreateFont(nullptr, TXT_FontInfo{fontId, style, size, 0});
    if (!font)
        return size;
    tagRECT extents{};
    const bool measured = CFMGetCharExtents(font, GLBCHAR_SPACE, extents);
    engine->ReleaseFont(font);
    const int64_t height = int64_t{extents.top} + extents.bottom;
    // A font that reports no height would make the spaces infinite.
    return measured && height > 0 ? static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)) : size;
}

int32_t CRTF_Reader::ScriptFont(int32_t fontId, LanguageCategory category) {
    const auto [entry, made] = m_scriptFonts.try_emplace({fontId, category}, 0);
    if (made)
        entry->second = CFMChangeScriptForLangCat(fontId, category);
    return entry->second;
}

void CRTF_Reader::FillFonts(udi::FontSet& fonts, const CRTF_Properties& properties) {
    const auto [fontId, style] = FontAndStyle(properties);
    fonts.hasScriptFonts = 1;
    LanguageCategory category = LanguageCategory::Latin;
    if (vek::FontFaceRecord face; CFMGetFace(fontId, face)) {
        CGlbLang ofFace;
        ofFace.SetFromCharSet(face.charSet);
        category = ofFace.GetLangCat();
    }
    const auto slotOf = [](LanguageCategory c) {
        return c == LanguageCategory::EastAsian       ? udi::FontSet::kEastAsian
               : c == LanguageCategory::ComplexScript ? udi::FontSet::kComplex
                                                      : udi::FontSet::kLatin;
    };
    const int32_t size = properties.Has(kSmallCaps) ? SmallCapsSize(properties.size) : properties.size;
    for (const LanguageCategory c :
         {LanguageCategory::Latin, LanguageCategory::EastAsian, LanguageCategory::ComplexScript}) {
        const auto slot = slotOf(c);
        fonts.fontIds[slot] = c == category ? fontId : (fontId != 0 ? ScriptFont(fontId, c) : 0);
        fonts.styles[slot] = style;
        fonts.sizes[slot] = size;
    }
}

bool CRTF_Reader::BeginParagraph(const CRTF_Properties& p, std::optional<CGlbChar> first) {
    if (!m_port || !m_textStreamOpen || m_paragraphOpen)
        return false;
    TOV_TXT_Attributes attributes;
    const bool farEast = PexIsFarEastWindow();
    udi::ParagraphSpacing& spacing = attributes.spacing;
    spacing.betweenScripts = farEast ? 200000 : 0;
    spacing.character = 0;
    spacing.word = kSingleSpacing;
    spacing.maxWord = 2000000;
    spacing.minWord = farEast ? kSingleSpacing : 600000;
    spacing.maxCharacter = 3000000;
    for (size_t i = 0; i < attributes.decorations.size(); ++i)
        attributes.decorations[i] = {0, kDecorations[i][0], kDecorations[i][1]};
    attributes.hyphenation = p.hyphenation;
    attributes.fill = ColorFill(p.color);
    FillFonts(attributes.fonts, p);
    if (p.IsSet(kSetSpacing) && p.size > 0)
        attributes.shift.horizontal = static_cast<int32_t>(p.spacing * 100.0 / p.size);
    attributes.alignment = static_cast<udi::ParagraphAlignment>(p.alignment);
    attributes.rightToLeft = static_cast<uint32_t>(p.rightToLeft);
    attributes.tabs.count = std::max<int16_t>(p.tabCount, kDefinedTabLimit);
    attributes.tabs.leader = p.tabLeader;
    for (size_t i = 0; i < attributes.tabs.stops.size(); ++i) {
        const TabEntry& tab = p.Tab(i);
        attributes.tabs.stops[i] = {static_cast<uint32_t>(tab.hasLeader),
                                    static_cast<udi::TabStop::Alignment>(tab.kind), tab.position};
    }
    if (m_section.columnCount < 2) {
        attributes.indents.left = p.leftIndent;
        attributes.indents.firstLine =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{p.leftIndent} + p.firstIndent, 0, INT32_MAX));
        attributes.indents.right = p.rightIndent;
    }
    const auto& fonts = attributes.fonts;
    const auto lineHeight = [&] {
        return LineHeight(fonts.fontIds[udi::FontSet::kLatin], fonts.styles[udi::FontSet::kLatin],
                          fonts.sizes[udi::FontSet::kLatin]);
    };
    bool absolute = false;
    if (p.lineSpacing < 0) {
        spacing.line = p.lineSpacing == INT32_MIN ? INT32_MAX : -p.lineSpacing;
        absolute = true;
    } else if (p.lineSpacing > 0) {
        spacing.line = std::max(p.lineSpacing, lineHeight());
        absolute = true;
    } else {
        spacing.line = kSingleSpacing;
    }
    if (absolute) {
        spacing.unit = udi::ParagraphSpacing::Unit::Absolute;
        spacing.before = vek::Round(static_cast<double>(spacing.line) + p.spaceBefore);
        spacing.after = p.spaceAfter;
    } else if (p.spaceBefore != 0 || p.spaceAfter != 0) {
        const double height = lineHeight();
        spacing.before = vek::Round(spacing.line + p.spaceBefore / height * kSingleSpacing);
        spacing.after = vek::Round(p.spaceAfter / height * kSingleSpacing);
    } else {
        spacing.before = spacing.line;
        spacing.after = 0;
    }
    if (p.IsSet(kSetLanguage))
        attributes.language = p.language;
    attributes.dropCap = p.dropCap;
    if (first) {
        CGlbLang language = attributes.language.IsSet() ? attributes.language : m_keyboard;
        int32_t font = attributes.fonts.fontIds[udi::FontSet::kLatin];
        if (CFMGetValidFontAndLangFromChar(*first, font, language)) {
            const LanguageCategory category = language.GetLangCat();
            const auto slot = category == LanguageCategory::EastAsian       ? udi::FontSet::kEastAsian
                              : category == LanguageCategory::ComplexScript ? udi::FontSet::kComplex
                                                                            : udi::FontSet::kLatin;
            attributes.fonts.fontIds[slot] = font;
            attributes.language = language;
        }
    }
    if (!SendToPort(UDIMSG_BEGINPARAGRAPH, &attributes))
        return false;
    m_paragraphOpen = true;
    return true;
}

bool CRTF_Reader::EndParagraph(bool markEmpty, bool flush) {
    if (!m_port || !m_textStreamOpen)
        return false;
    if (flush && (!FlushDropCap() || !FlushListText()))
        return false;
    if (!m_paragraphOpen && !BeginParagraph(Current(), std::nullopt))
        return false;
    if (markEmpty && m_paragraphEmpty) {
        const CGlbChar mark[] = {GLBCHAR_CRETURN};
        if (!WriteChars(mark, Current()) && !Current().IsHidden())
            return false;
    }
    if (!SendToPort(UDIMSG_ENDPARAGRAPH, nullptr))
        return false;
    m_paragraphOpen = false;
    m_runCount = 0;
    m_paragraphEmpty = true;
    return true;
}

bool CRTF_Reader::EndParagraphAtPar() {
    if (m_collectingDropCap) {
        m_collectingDropCap = false;
        m_dropCapProperties = Current();
        return true;
    }
    if (m_listTextDepth > 0)
        return true;
    if (!MakeTextReady())
        return false;
    if (!m_textStreamOpen)
        return true;
    return EndParagraph(true, true);
}

bool CRTF_Reader::FlushListText() {
    if (!m_listText.empty()) {
        const std::u16string text = std::move(m_listText);
        m_listText.clear();
        // The document's own number stands in for the list's, whose counters still move on.
        if (Current().list)
            Current().list->GetListText();
        if (m_paragraphOpen && !EndParagraph(false, false))
            return false;
        if (!BeginParagraph(Current(), std::nullopt))
            return false;
        const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(text);
        return WriteChars(characters, m_listTextProperties);
    }
    const std::shared_ptr<CRTF_ListInstance> list = Current().list;
    if (!list || !m_paragraphEmpty)
        return true;
    if (m_paragraphOpen && !EndParagraph(false, false))
        return false;
    if (!BeginParagraph(Outermost(), std::nullopt))
        return false;
    return list->WriteListText(*this, Current());
}

bool CRTF_Reader::FlushDropCap() {
    if (m_collectingDropCap || m_dropCapText.empty())
        return true;
    const std::u16string text = std::move(m_dropCapText);
    m_dropCapText.clear();
    if (m_paragraphOpen && !EndParagraph(false, false))
        return false;
    CRTF_Properties& current = Current();
    current.dropCap = m_dropCapProperties.dropCap;
    if (!BeginParagraph(current, std::nullopt))
        return false;
    CRTF_Properties properties = current;
    properties.font = m_dropCapProperties.font;
    properties.language = m_dropCapProperties.language;
    properties.farEastLanguage = m_dropCapProperties.farEastLanguage;
    properties.color = m_dropCapProperties.color;
    const uint32_t taken = kSetFont | kSetLanguage | kSetFarEastLanguage | kSetColor;
    properties.setMask = (properties.setMask & ~taken) | (m_dropCapProperties.setMask & taken);
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(text);
    return WriteChars(characters, properties);
}

bool CRTF_Reader::BeginTextStream() {
    if (!m_textStreamOpen) {
        m_frameInfo.textArea = {};
        UDI_TEXTSTREAM stream{0, &m_frameInfo};
        if (!SendToPort(UDIMSG_BEGINTEXTSTREAM, &stream))
            return false;
        m_textStreamOpen = true;
    }
    if (!m_paragraphOpen && !BeginParagraph(Current(), std::nullopt))
        return false;
    return SendTextFrame();
}

bool CRTF_Reader::EndTextStream() {
    if (!m_textStreamOpen)
        return true;
    // List text that is pending belongs to the paragraph that follows, in the next stream.
    if (m_paragraphOpen && !EndParagraph(false, false))
        return false;
    const bool ended = SendStreamEnd();
    m_textStreamOpen = false;
    // A table's recordings count their text streams, by which their pictures are placed when they are played.
    CRTF_DisplayListCache* const recording = m_table ? m_table->writer.CacheRecordedBy(m_port) : nullptr;
    if (recording && ended)
        ++recording->streamEnds;
    return ended;
}

bool CRTF_Reader::SendStreamEnd() {
    UDI_TEXTSTREAM stream{0, &m_frameInfo};
    const UDI_RC answer = m_port ? m_port->ObjectConductor(UDIMSG_ENDTEXTSTREAM, &stream) : UDIRC_FAILED;
    if (answer != UDIRC_NOTHANDLED)
        return answer == UDIRC_OK;
    UDI_TEXTSTREAM empty{};
    return SendToPort(UDIMSG_ENDTEXTSTREAM, &empty);
}

}  // namespace vek::rtf
