// The state of one RTF play, and the operations that its parts share: groups, nested destinations, fonts and
// colours, text output and pages.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lists.h"
#include "properties.h"
#include "table_cache.h"
#include "tokenizer.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/rtf.h"
#include "vekplatform/text/encoding.h"

class IUDI;

namespace vek::rtf {

class CRTF_Reader;

/// The character that a special-character word writes: quotes, dashes, hyphens, bullets and fixed spaces.
std::optional<char16_t> CharacterOfWord(uint32_t hash);

/// A destination whose words mean something only inside its group. While it is the innermost one it sees each
/// token before the reader's own handling; it ends when its group closes.
class CRTF_NestObject {
public:
    virtual ~CRTF_NestObject() = default;
    virtual bool IsTableHolder() const { return false; }
    /// True to be pushed; records the depth at which the object began.
    virtual bool Begin(CRTF_Reader& reader);
    virtual bool End(CRTF_Reader&) { return true; }
    /// True when the object consumed the token.
    virtual bool OnToken(CRTF_Reader&, const CRTF_Token&) { return false; }
    virtual void FillCharInfo(TOV_TXT_CharInfo&) {}

    int32_t depth = -1;
};

/// A header or footer: its content flows into a text stream of its own, which the port places on the pages.
class CRTF_HeaderFooter final : public CRTF_NestObject {
public:
    enum Kind : uint32_t { kHeader = 0, kFooter = 1 };
    CRTF_HeaderFooter(Kind kind, UDI_PAGE_HEADERFOOTER::Pages pages, int32_t distance)
        : m_kind(kind), m_pages(pages), m_distance(distance) {}
    bool End(CRTF_Reader& reader) override;

private:
    Kind m_kind;
    UDI_PAGE_HEADERFOOTER::Pages m_pages;
    int32_t m_distance;
};

/// A destination in two parts, an instruction and a result, each of which is a group of its own inside it.
class CRTF_InstrResultObj : public CRTF_NestObject {
public:
    CRTF_InstrResultObj(uint32_t instructionWord, uint32_t resultWord)
        : m_instructionWord(instructionWord), m_resultWord(resultWord) {}
    bool OnToken(CRTF_Reader& reader, const CRTF_Token& token) override;

protected:
    virtual bool OnOtherToken(CRTF_Reader&, const CRTF_Token&) { return false; }
    virtual bool BeginInstruction(CRTF_Reader&, const CRTF_Token&) { return true; }
    virtual bool OnInstructionToken(CRTF_Reader&, const CRTF_Token&) { return false; }
    virtual bool EndInstruction(CRTF_Reader&, const CRTF_Token&) { return true; }
    virtual bool BeginResult(CRTF_Reader&, const CRTF_Token&) { return true; }
    virtual bool OnResultToken(CRTF_Reader&, const CRTF_Token&) { return false; }
    virtual bool EndResult(CRTF_Reader&) { return true; }

private:
    uint32_t m_instructionWord;
    uint32_t m_resultWord;
    int32_t m_instructionDepth = 0;
    int32_t m_resultDepth = 0;
};

/// A field: hyperlinks keep their target on their text; page numbers and other fields stand in the text as one
/// non-breaking space that carries the field and its last result.
class CRTF_Field final : public CRTF_InstrResultObj {
public:
    enum Kind : uint32_t { kNotRendered = 0, kHyperlink = 1, kPageNumber = 2, kOther = 3 };

    CRTF_Field();
    void FillCharInfo(TOV_TXT_CharInfo& info) override;
    Kind GetKind() const { return m_kind; }

protected:
    bool OnInstructionToken(CRTF_Reader& reader, const CRTF_Token& token) override;
    bool EndInstruction(CRTF_Reader& reader, const CRTF_Token& token) override;
    bool BeginResult(CRTF_Reader& reader, const CRTF_Token& token) override;
    bool OnResultToken(CRTF_Reader& reader, const CRTF_Token& token) override;
    bool EndResult(CRTF_Reader& reader) override;

private:
    Kind m_kind = kNotRendered;
    std::u16string m_instruction;
    std::u16string m_target;
    std::u16string m_result;
    std::vector<CGlbChar> m_displayText;
    bool m_writing = false;
    bool m_passingThrough = false;  ///< The result reaches the reader as ordinary content.
};

/// A shape or an old drawing object. Only its text box is drawn: as a table of one cell with a border on all four
/// sides, whose text the reader writes into it.
class CRTF_Shape final : public CRTF_InstrResultObj {
public:
    CRTF_Shape();
    bool IsTableHolder() const override { return m_ownsTable; }
    bool End(CRTF_Reader& reader) override { return FinishTextBox(reader); }

protected:
    bool OnInstructionToken(CRTF_Reader& reader, const CRTF_Token& token) override;
    bool EndInstruction(CRTF_Reader& reader, const CRTF_Token&) override { return FinishTextBox(reader); }
    bool OnResultToken(CRTF_Reader& reader, const CRTF_Token& token) override;
    bool EndResult(CRTF_Reader& reader) override { return FinishTextBox(reader); }

private:
    static constexpr int32_t kUnset = 0x15000000;

    bool ReadProperty(CRTF_Reader& reader);
    bool StartTextBox(CRTF_Reader& reader);
    bool SendTableWord(CRTF_Reader& reader, uint32_t hash, int32_t value);
    bool FinishTextBox(CRTF_Reader& reader);

    bool m_ownsTable = false;
    std::deque<std::pair<uint32_t, int32_t>> m_pending;
    bool m_drawingObject = false;
    bool m_shapeText = false;
    bool m_textBoxActive = false;
    int32_t m_id = 0;
    int32_t m_left = kUnset;
    int32_t m_top = kUnset;
    int32_t m_right = kUnset;
    int32_t m_bottom = kUnset;
    std::array<int32_t, 4> m_insets{kUnset, kUnset, kUnset, kUnset};
};

struct FontEntry {
    int32_t number = 0;
    std::u16string name;
    uint8_t charSet = 0;
    int32_t fontId = 0;
    std::optional<std::array<uint8_t, 10>> panose;
    int32_t mappingIndex = -1;
};

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

/// The settings of a section; -1 takes the document's value.
struct SectionSettings {
    static constexpr int32_t kUnsetDistance = 0x15000000;

    int32_t pageWidth = -1;
    int32_t pageHeight = -1;
    int32_t left = -1;
    int32_t top = -1;
    int32_t right = -1;
    int32_t bottom = -1;
    int32_t columnCount = 0;
    uint32_t equalColumns = 1;
    std::array<TXT_Columns::Column, TXT_Columns::kCapacity> columns{};
    int32_t currentColumn = -1;
    int32_t headerDistance = kUnsetDistance;
    int32_t footerDistance = kUnsetDistance;

    /// Whether the two would lay out different pages.
    bool ChangesPage(const SectionSettings& other) const;
};

class CRTF_Reader {
public:
    explicit CRTF_Reader(const RTF_PLAYPARAMS& params);

    /// 0 played, 1 failed, 2 not RTF.
    uint32_t Play();

    // Groups and tokens.
    CRTF_Token NextToken();
    void PushGroup();
    int32_t PopGroup();
    /// Reads to the end of the group that is open. False when the input ends first.
    bool SkipGroup();
    int32_t Depth() const { return m_depth; }
    CRTF_Properties& Current() { return m_groups.back(); }
    const CRTF_Properties& Outermost() const { return m_groups.front(); }
    void PushNested(std::shared_ptr<CRTF_NestObject> object);
    void SetKeepHexApart(bool on) { m_keepHexApart = on; }

    // Lists.
    void RegisterList(int32_t id, std::shared_ptr<LevelTable> levels);
    void RegisterOverride(int32_t number, int32_t id);
    bool HasList(int32_t id) const { return m_lists.contains(id); }

    // Fonts and colours.
    const FontEntry* FindFont(int32_t number) const;
    uint32_t CodePageOfFont(const CRTF_Properties& properties) const;
    /// The font manager's font and the style flags of the properties.
    std::pair<int32_t, FONTSTYLE> FontAndStyle(const CRTF_Properties& properties);
    /// Valid until the next lookup.
    TOV_FILL* ColorFill(int32_t index);

    // Output.
    bool WriteChars(std::span<const CGlbChar> text, const CRTF_Properties& properties);
    bool EndParagraph(bool markEmpty, bool flush);
    bool BeginTextStream();
    bool EndTextStream();
    /// Sends the end of a text stream; a port that does not handle it with the record gets it again without one.
    bool SendStreamEnd();
    bool SendToPort(UDIMSG_TYPE id, void* payload);
    TOVTXTFrameInfo* FrameInfo() { return &m_frameInfo; }

private:
    // reader.cpp: the main loop and the destinations.
    bool Dispatch(const CRTF_Token& token, bool& finished);
    bool ReadFontTable();
    bool ReadColorTable();
    bool ReadStyleSheet();
    bool SkipInfo();
    void MapFonts();
    void ReportProgress();

    // formatting.cpp: the property words.
    bool HandleProperty(const CRTF_Token& token, CRTF_Properties& properties);
    void ApplyStyleNumber(int32_t number);
    CGlbLang LanguageOfFont(const CRTF_Properties& properties) const;

    // text_output.cpp.
    bool WriteText(const std::u16string& text);
    bool WriteCharacter(char16_t character);
    bool BeginParagraph(const CRTF_Properties& properties, std::optional<CGlbChar> first);
    int32_t SendCharInfo(std::span<const CGlbChar> text, const CRTF_Properties& properties);
    bool EndParagraphAtPar();
    bool FlushListText();
    bool FlushDropCap();
    int32_t LineHeight(int32_t fontId, FONTSTYLE style, int32_t size);
    /// The font that stands in for `fontId` in scripts of `category`.
    int32_t ScriptFont(int32_t fontId, LanguageCategory category);
    void FillFonts(udi::FontSet& fonts, const CRTF_Properties& properties);

    // pictures.cpp.
    bool DrawPicture(const CRTF_Token& token);

    // tables.cpp.
    /// True when the token was a table word.
    bool HandleTable(const CRTF_Token& token, bool& ok);
    bool TableWord(const CRTF_Token& token);
    bool BorderWord(const CRTF_Token& token);
    bool EnsureTable();
    /// Whether a paragraph in a table has a table to go to: the reader's own, made now if need be, or one that a
    /// destination holds. False fails the play.
    bool TableReady();
    bool BeginTable();
    bool BeginRow();
    bool BeginCellText();
    /// Opens the text stream of the cell whose text is open, in the cell's frame, with its first paragraph.
    bool OpenCellStream();
    bool EndCellText();
    /// Ends an open cell text and an open row.
    bool CloseRow();
    bool EndRowAtRow();
    bool CloseTable();
    bool FinishTable();
    /// Before text: ends a table that the paragraph has left, and opens the row and cell that it is in.
    bool PrepareTableText();
    bool CellTextOpen() const { return m_table && m_table->cellTextOpen; }
    /// Whether a destination, a shape's text box, has the table that is open.
    bool NestedHoldsTable() const;

    // pages.cpp.
    bool HandleSection(const CRTF_Token& token);
    bool BeginPage();
    bool SendTextFrame();
    /// Begins the page and handles a pending section break; opens the text stream when asked.
    bool PreparePage(bool openStream);
    bool MakeTextReady() { return PrepareTableText() && (CellTextOpen() || PreparePage(true)); }
    bool StartHeaderFooter(CRTF_HeaderFooter::Kind kind, UDI_PAGE_HEADERFOOTER::Pages pages);
    int32_t PageValue(int32_t section, int32_t document) const { return section != -1 ? section : document; }

    friend class CRTF_HeaderFooter;
    friend class CRTF_Field;
    friend class CRTF_Shape;

    RTF_PLAYPARAMS m_params;
    IUDI* m_port = nullptr;
    IRTFProgress* m_progress = nullptr;
    uint64_t m_length = 0;
    std::optional<Tokenizer> m_tokenizer;
    int32_t m_lastProgress = 10;
    std::optional<uint32_t> m_codePageOverride;  ///< While the font table decodes a name.
    uint32_t m_ansiCodePage = GetACP();          ///< `\ansicpg`: the document's own page.
    bool m_keepHexApart = false;

    int32_t m_depth = 0;
    std::vector<CRTF_Properties> m_groups;
    std::vector<std::shared_ptr<CRTF_NestObject>> m_nested;

    std::map<int32_t, FontEntry> m_fonts;
    /// The font of each script for a font and a script category: a search of the installed fonts, the same for every
    /// paragraph of a play.
    std::map<std::pair<int32_t, LanguageCategory>, int32_t> m_scriptFonts;
    int32_t m_defaultFont = 0;
    std::vector<Rgb> m_colors;
    TOV_FILL m_textFill;
    std::map<int32_t, CRTF_Properties> m_styles;
    std::unordered_map<uint32_t, tagRECT> m_pictures;  ///< Where each tagged picture was drawn.
    std::map<int32_t, std::shared_ptr<LevelTable>> m_lists;
    std::map<int32_t, int32_t> m_overrides;
    std::map<int32_t, std::shared_ptr<CRTF_ListInstance>> m_listInstances;

    // The document page, in document units.
    int32_t m_pageWidth = 2159000;
    int32_t m_pageHeight = 2794000;
    int32_t m_marginLeft = 317500;
    int32_t m_marginTop = 254000;
    int32_t m_marginRight = 317500;
    int32_t m_marginBottom = 254000;
    SectionSettings m_section;
    SectionSettings m_previousSection;

    int32_t m_defaultTab = 127000;
    CGlbLang m_keyboard;
    CGlbLang m_farEastKeyboard;
    bool m_paragraphOpen = false;
    bool m_paragraphEmpty = true;
    int32_t m_runCount = 0;
    bool m_verticalText = false;
    TOVTXTFrameInfo m_frameInfo;

    int32_t m_listTextDepth = 0;
    std::u16string m_listText;
    CRTF_Properties m_listTextProperties;
    bool m_collectingDropCap = false;
    std::u16string m_dropCapText;
    CRTF_Properties m_dropCapProperties;

    std::unique_ptr<CRTF_Table> m_table;
    bool m_tableFailed = false;

    bool m_textStreamOpen = false;
    bool m_pageBegun = false;
    bool m_sectionBreakPending = false;
    bool m_pageBreakForced = false;
};

}  // namespace vek::rtf

namespace vek::rtf {

/// The destinations of `\listtable` and `\listoverridetable`.
std::shared_ptr<CRTF_NestObject> MakeListTableReader();
std::shared_ptr<CRTF_NestObject> MakeListOverrideTableReader();

}  // namespace vek::rtf
