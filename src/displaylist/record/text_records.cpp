// The text records of the classic display list: text groups, styles and runs, simple text, and the structured text of
// streams, frames, paragraphs, character formats and runs; with the font descriptions that their records name.
//
// Records name a font by its number in the font table, entered for its face and style. The file describes each
// face once, by name, style and classification, so that a reader can map it onto a font of its own machine.
#include <algorithm>
#include <cmath>
#include <limits>

#include "displaylist/record/writer.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/playback.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/text/encoding.h"

namespace {

/// The most characters that the counts of a run of positioned characters can hold.
constexpr size_t kMaxRunCharacters = 0x7FFF;
/// The most units of a face name that a font description keeps.
constexpr size_t kMaxFaceName = 64;

// The bits of a character format's mask.
enum : uint16_t {
    // WriteCharInfo copies these two bits straight from the format's flags; the bits below them
    // are set one by one, each for a flag of its own.
    kMaskFontAndStyle = 0x3,
    kMaskSize = 0x4,
    kMaskAngle = 0x8,
    kMaskFill = 0x10,
    kMaskOutline = 0x20,
    kMaskFirstShift = 0x40,
    kMaskSecondShift = 0x80,
    // This bit and the two after it are set only in the 32-bit form.
    kMaskFirstName = 0x100,
    kMaskSecondName = 0x200,
    kMaskBackground = 0x400,
};

// The languages whose code pages stand in for a font that has none.
constexpr CGlbLang kLatinLanguage("ENU");
// SetCodePagesFromFonts lists these in the order of the script numbers, so a change of order there
// changes which script gets which fallback.
constexpr CGlbLang kEastAsianLanguage("JPN");
constexpr CGlbLang kComplexLanguage("ARA");

/// A style word as a font description stores it: each group of bits moved to a place of its own.
uint32_t StoredFontStyle(uint32_t style) {
    // Bits 0 to 17 move to the top, and the smaller groups follow downwards in reversed order of
    // their places. Bit 31 of the style is not carried over and bit 0 of the result stays zero.
    // For example 0x240001, with bits 0, 18 and 21 set, becomes 0x4000 | 0x800 | 0x100 = 0x4900.
    uint32_t stored = (style & 0x3FFFF) << 14;
    stored |= ((style >> 18) & 0x7) << 11;
    stored |= ((style >> 21) & 0x7) << 8;
    stored |= ((style >> 24) & 0x7) << 5;
    stored |= ((style >> 27) & 0x3) << 3;
    stored |= ((style >> 29) & 0x3) << 1;
    return stored;
}

/// A percentage of millionths, rounded half away from zero; divided once, so that halves stay exact.
uint16_t Percent16(int32_t value) {
    // 1,250,000 gives 125, and 5,000, which is half a percent, gives 1. A negative result is kept
    // as its two's complement: -5,000 rounds to -1 and is stored as 0xFFFF.
    return static_cast<uint16_t>(static_cast<int32_t>(std::lround(value / 10000.0)));
}

// Gives one 16-bit code for each character in the given code page, so that a count written ahead
// of the codes equals the count of characters.
std::vector<uint16_t> LegacyCodes(std::span<const CGlbChar> text, uint32_t codePage) {
    std::vector<uint16_t> codes(text.size());
    std::ranges::transform(text, codes.begin(),
                           [&](const CGlbChar& c) { return c.ExportLegacyWCHAR_FileIO(codePage); });
    return codes;
}

// Like LegacyCodes this gives one unit per character, but it takes the character's own code and
// needs no code page.
std::vector<uint16_t> WideUnits(std::span<const CGlbChar> text) {
    std::vector<uint16_t> units(text.size());
    std::ranges::transform(text, units.begin(), [](const CGlbChar& c) { return static_cast<uint16_t>(c.code); });
    return units;
}

// Turns null into an empty string, so that a text without a value can still be written and keeps
// its place among its neighbours.
std::u16string OptionalText(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string();
}

/// The characters of a zero-terminated text; none for null.
std::span<const CGlbChar> TerminatedText(const CGlbChar* text) {
    return {text, CGlbChar::strlen(text)};
}

}  // namespace

// --- Parts ---

uint16_t CBUDIWriter::AddFont(int32_t fontId, uint32_t style) {
    // Text that names no font is drawn in the default one, and is kept so.
    if (fontId == 0)
        fontId = CFMGetDefaultFontNum();
    // A font that cannot be described is not entered, so that the record fails and not the whole file.
    if (vek::FontFaceRecord face; !CFMGetFace(fontId, face))
        return budi::kNoEntry;
    // The result is the number by which records name the font. Callers refuse both 0 and kNoEntry,
    // since neither names an entry of the table.
    return m_tables.fonts.AddFontReference(static_cast<uint32_t>(fontId), style);
}

// Writes the font's number, its size and, if the pointer is given, its angle. A null angle writes
// nothing in its place, so a caller passes null where the layout has no angle or holds it
// elsewhere.
UDI_RC CBUDIWriter::WriteFontRef(int32_t fontId, uint32_t style, int32_t size, const int32_t* angle) {
    // The font is entered before the first write, so a font that cannot be named fails without
    // leaving half a reference behind.
    const uint16_t index = AddFont(fontId, style);
    if (index < 1 || index == budi::kNoEntry)
        return UDIRC_WRITEFAILED;
    BUDI_TRY(WriteShort(index));
    BUDI_TRY(WriteLength(size));
    return angle ? WriteAngles({angle, 1}) : UDIRC_OK;
}

// Wraps the two pointers in a bundle that lives only for this call and hands it to the general
// writer. There are no bounds to pass on here, so the box is empty.
UDI_RC CBUDIWriter::WriteSimpleAttributeRefs(TOV_FILL* fill, TOV_OUTLINE* outline) {
    const DISPATTRIB bundle(fill, outline);
    return WriteAttributeRefs(&bundle, tagRECT{});
}

// Writes the vertical shift, then the horizontal one, then the angle. The shifts go out as plain
// numbers rather than through WriteLength; the 16-bit form keeps their low 16 bits, so that -1
// becomes 0xFFFF.
UDI_RC CBUDIWriter::WriteCharShift(const TOV_TXT_FITTEXTSHIFT& shift) {
    if (m_form16) {
        const uint16_t values[] = {static_cast<uint16_t>(shift.vertical), static_cast<uint16_t>(shift.horizontal)};
        BUDI_TRY(WriteShorts(values));
    } else {
        const uint32_t values[] = {static_cast<uint32_t>(shift.vertical), static_cast<uint32_t>(shift.horizontal)};
        BUDI_TRY(WriteLongs(values));
    }
    return WriteAngles({&shift.angle, 1});
}

// Writes a flag and, only if the list has levels, the one level that the paragraph stands on.
// WriteParagraphAttributes has already checked the level's number when it calls this.
UDI_RC CBUDIWriter::WriteBullet(const TOV_TXT_Attributes& paragraph) {
    const TOV_TXT_ListLevels& list = paragraph.list;
    const uint32_t enabled = list.levelCount != 0 ? 1 : 0;
    BUDI_TRY(WriteBools({&enabled, 1}));
    if (enabled == 0)
        return UDIRC_OK;
    // The level names one of the list's entries; any other cannot be written.
    if (list.currentLevel >= TOV_TXT_ListLevels::kCapacity)
        return UDIRC_WRITEFAILED;
    const udi::ListLevel& level = list.levels[list.currentLevel];
    // The 16-bit form has no place for this flag and goes straight on to the font.
    if (!m_form16)
        BUDI_TRY(WriteBools({&level.hangingIndent, 1}));
    // Only the Latin font of the level is written. The angle is null because WriteCharShift writes
    // the level's angle further down.
    BUDI_TRY(WriteFontRef(level.fonts.fontIds[udi::FontSet::kLatin], level.fonts.styles[udi::FontSet::kLatin],
                          level.fonts.sizes[udi::FontSet::kLatin], nullptr));
    // The bullet is converted with the symbol code page and not with one that belongs to the
    // paragraph or its fonts.
    BUDI_TRY(WriteShort(level.bullet.ExportLegacyWCHAR_FileIO(vek::kCodePageSymbol)));
    BUDI_TRY(WriteCharShift(level.shift));
    return WriteSimpleAttributeRefs(level.fill, level.outline);
}

// Writes the fields of a paragraph for WriteBeginParagraph, which opens and closes the record.
// Fields 1 to 9 and 16 go into both forms; the tags between and after them exist only in the
// 32-bit form. The numbers do not rise steadily, 11 comes right after 2 for example, so the order
// of the code is the order in the file. The paragraph is not const, because fonts that are not
// installed are replaced in it.
UDI_RC CBUDIWriter::WriteParagraphAttributes(TOV_TXT_Attributes& paragraph) {
    // What a field cannot hold fails before anything is written.
    const udi::TabTable& tabs = paragraph.tabs;
    // This test has to precede the span below, which may not be cut longer than the array of
    // stops.
    if (tabs.count < 0 || tabs.count > udi::TabTable::kCapacity)
        return UDIRC_WRITEFAILED;
    const auto tabStops = std::span(tabs.stops).first(static_cast<size_t>(tabs.count));
    // The cast to unsigned turns a negative value into a very large one, so a single comparison
    // checks both ends. Alignments from 0 to 5, spacing units from 0 to 2 and tab alignments from
    // 0 to 3 pass.
    if (static_cast<uint32_t>(paragraph.alignment) > 5 || static_cast<uint32_t>(paragraph.spacing.unit) > 2 ||
        std::ranges::any_of(tabStops,
                            [](const udi::TabStop& stop) { return static_cast<uint32_t>(stop.alignment) > 3; }))
        return UDIRC_WRITEFAILED;
    // The same test as in WriteBullet, made here before the first write. Without levels the number
    // is not looked at, since nothing below uses it then.
    if (paragraph.list.levelCount != 0 && paragraph.list.currentLevel >= TOV_TXT_ListLevels::kCapacity)
        return UDIRC_WRITEFAILED;

    // A reference and not a copy: the replacements below change the caller's paragraph, and
    // whoever uses its fonts afterwards sees the replaced ones.
    udi::FontSet& fonts = paragraph.fonts;
    const auto latin = udi::FontSet::kLatin;
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteSimpleAttributeRefs(paragraph.fill, paragraph.outline));
    BUDI_TRY(EndField());
    if (!m_form16) {
        // A script font that is not installed is replaced by the first font.
        for (const auto script : {udi::FontSet::kEastAsian, udi::FontSet::kComplex}) {
            // AddFont refuses a font whose face cannot be found, and tag 11 below would then fail
            // the whole paragraph.
            if (vek::FontFaceRecord face; !CFMGetFace(fonts.fontIds[script], face)) {
                // Only the font and its style are replaced. The script's size stays its own and is
                // written in tag 17.
                fonts.fontIds[script] = fonts.fontIds[latin];
                fonts.styles[script] = fonts.styles[latin];
            }
        }
    }
    BUDI_TRY(BeginField(2));
    // The Latin font has no substitute, so if it cannot be described the paragraph fails. The
    // angle is null because field 3 holds it.
    BUDI_TRY(WriteFontRef(fonts.fontIds[latin], fonts.styles[latin], fonts.sizes[latin], nullptr));
    BUDI_TRY(EndField());
    if (!m_form16) {
        // The East Asian and complex fonts, as bare table numbers in this order. Their sizes
        // follow in tag 17, in the same order.
        BUDI_TRY(BeginTag(11));
        for (const auto script : {udi::FontSet::kEastAsian, udi::FontSet::kComplex}) {
            const uint16_t index = AddFont(fonts.fontIds[script], fonts.styles[script]);
            if (index < 1 || index == budi::kNoEntry)
                return UDIRC_WRITEFAILED;
            BUDI_TRY(WriteShort(index));
        }
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(BeginField(3));
    BUDI_TRY(WriteCharShift(paragraph.shift));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(4));
    // The range test at the top makes sure that the value fits the byte.
    BUDI_TRY(WriteByte(static_cast<uint8_t>(paragraph.alignment)));
    BUDI_TRY(EndField());

    const udi::ParagraphSpacing& spacing = paragraph.spacing;
    BUDI_TRY(BeginField(5));
    if (m_form16) {
        // Lengths in the file's unit when the spacing is absolute, else percentages.
        const bool absolute = spacing.unit == udi::ParagraphSpacing::Unit::Absolute;
        // The 16-bit form holds five of the nine values; character spacing and the limits for
        // words and characters are left out. As a percentage, a line spacing of 1,200,000 is
        // written as 120.
        std::vector<uint16_t> values;
        for (const int32_t value : {spacing.betweenScripts, spacing.word, spacing.line, spacing.before, spacing.after})
            values.push_back(absolute ? static_cast<uint16_t>(ToCoordinate16(value)) : Percent16(value));
        BUDI_TRY(WriteShorts(values));
        BUDI_TRY(WriteByte(static_cast<uint8_t>(spacing.unit)));
    } else {
        // All nine values go through WriteLengths whatever their unit is; the unit's byte comes
        // after them, as in the 16-bit form.
        const int32_t values[] = {spacing.betweenScripts, spacing.character, spacing.word,
                                  spacing.line,           spacing.before,    spacing.after,
                                  spacing.maxWord,        spacing.minWord,   spacing.maxCharacter};
        BUDI_TRY(WriteLengths(values));
        BUDI_TRY(WriteByte(static_cast<uint8_t>(spacing.unit)));
        // No count is written ahead of the decorations, so their number and order are part of the
        // layout.
        for (const udi::TextDecoration& decoration : paragraph.decorations) {
            BUDI_TRY(WriteBools({&decoration.absolute, 1}));
            const int32_t lengths[] = {decoration.position, decoration.thickness};
            BUDI_TRY(WriteLengths(lengths));
        }
    }
    BUDI_TRY(EndField());

    BUDI_TRY(BeginField(6));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(tabs.count)));
    // The stops follow the count in their stored order, and tag 15 relies on that order to match
    // its flags to them.
    for (const udi::TabStop& stop : tabStops) {
        BUDI_TRY(WriteLength(stop.position));
        BUDI_TRY(WriteByte(static_cast<uint8_t>(stop.alignment)));
    }
    BUDI_TRY(EndField());
    if (!m_form16) {
        // Adds the leaders to the stops of field 6. The count is repeated, and the flags are
        // matched to the stops by position alone: the third flag belongs to the third stop.
        BUDI_TRY(BeginTag(15));
        BUDI_TRY(WriteShort(static_cast<uint16_t>(tabs.count)));
        BUDI_TRY(WriteShort(tabs.leaderSpacing));
        BUDI_TRY(WriteShort(tabs.leader.ExportLegacyWCHAR_FileIO(GetACP())));
        for (const udi::TabStop& stop : tabStops)
            BUDI_TRY(WriteBools({&stop.hasLeader, 1}));
        BUDI_TRY(EndTag());
    }

    BUDI_TRY(BeginField(7));
    BUDI_TRY(WriteBullet(paragraph));
    BUDI_TRY(EndField());
    if (!m_form16) {
        // Without bullets the level takes no part, and the first entry stands for it.
        const uint32_t level = paragraph.list.levelCount != 0 ? paragraph.list.currentLevel : 0;
        BUDI_TRY(BeginTag(21));
        // The index is within the array: either it is 0, or the test at the top has found the
        // current level to be below the capacity.
        BUDI_TRY(WriteLength(paragraph.list.levels[level].textGap));
        BUDI_TRY(EndTag());
    }

    const udi::ParagraphIndents& indents = paragraph.indents;
    BUDI_TRY(BeginField(8));
    const int32_t indentValues[] = {indents.left, indents.firstLine, indents.right, indents.hostValue};
    BUDI_TRY(WriteLengths(indentValues));
    BUDI_TRY(EndField());

    const udi::Hyphenation& hyphenation = paragraph.hyphenation;
    BUDI_TRY(BeginField(9));
    // In the 16-bit form this flag and the hot zone are all that is kept of the hyphenation.
    BUDI_TRY(WriteBools({&hyphenation.automatic, 1}));
    if (!m_form16) {
        BUDI_TRY(WriteBools({&hyphenation.breakCapitalized, 1}));
        // These are numbers of letters and not lengths, so they are written as plain longs.
        const uint32_t limits[] = {static_cast<uint32_t>(hyphenation.minWordLength),
                                   static_cast<uint32_t>(hyphenation.minCharactersBefore),
                                   static_cast<uint32_t>(hyphenation.minCharactersAfter)};
        BUDI_TRY(WriteLongs(limits));
    }
    BUDI_TRY(WriteLength(hyphenation.hotZone));
    BUDI_TRY(EndField());

    if (!m_form16) {
        BUDI_TRY(BeginTag(19));
        BUDI_TRY(WriteBools({&hyphenation.breakAllCapitals, 1}));
        BUDI_TRY(EndTag());
        const udi::DropCap& dropCap = paragraph.dropCap;
        BUDI_TRY(BeginTag(14));
        BUDI_TRY(WriteBools({&dropCap.enabled, 1}));
        // When the drop cap is off, the tag holds nothing but the flag.
        if (dropCap.enabled != 0) {
            BUDI_TRY(WriteBools({&dropCap.inMargin, 1}));
            const int32_t values[] = {dropCap.lineCount, dropCap.textGap, dropCap.hostValue};
            BUDI_TRY(WriteLengths(values));
        }
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(BeginField(16));
    BUDI_TRY(WriteBools({&paragraph.rightToLeft, 1}));
    BUDI_TRY(EndField());
    // The 16-bit form ends with field 16; everything below is tags.
    if (m_form16)
        return UDIRC_OK;

    BUDI_TRY(BeginTag(17));
    const uint32_t sizes[] = {static_cast<uint32_t>(fonts.sizes[udi::FontSet::kEastAsian]),
                              static_cast<uint32_t>(fonts.sizes[udi::FontSet::kComplex])};
    BUDI_TRY(WriteLongs(sizes));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(18));
    // Zero stands for a language that is not set, and tag 20 with the language's letters is then
    // left out altogether.
    BUDI_TRY(WriteLong(paragraph.language.IsSet() ? paragraph.language.GetWinLangID() : 0));
    BUDI_TRY(EndTag());
    if (paragraph.language.IsSet()) {
        const std::u16string letters = paragraph.language.GetIO_StrFmt();
        BUDI_TRY(BeginTag(20));
        BUDI_TRY(WriteWideString(&letters));
        BUDI_TRY(EndTag());
    }
    return UDIRC_OK;
}

// --- Code pages ---

void CBUDIWriter::ResetCodePages() {
    // Entry 0 is the paragraph's own code page, and the entries after it belong to the scripts,
    // shifted by one. The list of the runs is emptied too, because formats are numbered by their
    // place in it and counting has to start again at 0.
    m_codePages.fill(GetACP());
    m_runCodePages.clear();
}

// Finds a code page for each script's font and then picks one of them, by the paragraph's
// language, as the paragraph's own. PushRunCodePage and GetCodePage draw on the result, so it has
// to be in place before the formats and characters that use it.
void CBUDIWriter::SetCodePagesFromFonts(const TOV_TXT_Attributes& paragraph) {
    // The loop below picks from this array by script number, so its order has to follow the
    // numbers of the FontSet.
    const CGlbLang defaults[] = {kLatinLanguage, kEastAsianLanguage, kComplexLanguage};
    for (size_t script = 0; script < udi::FontSet::kScriptCount; ++script) {
        uint32_t codePage = 0;
        if (!CFMGetCodePage(paragraph.fonts.fontIds[script], codePage))
            codePage = defaults[script].GetCodePage();
        // Entry 0 is kept free for the paragraph, hence the shift by one.
        m_codePages[script + 1] = codePage;
    }
    // Only now are the entries of the scripts filled, and one of them can be copied. A language
    // that is neither East Asian nor complex takes the Latin page.
    switch (paragraph.language.GetLangCat()) {
        case LanguageCategory::EastAsian: m_codePages[0] = m_codePages[1 + udi::FontSet::kEastAsian]; break;
        case LanguageCategory::ComplexScript: m_codePages[0] = m_codePages[1 + udi::FontSet::kComplex]; break;
        default: m_codePages[0] = m_codePages[1 + udi::FontSet::kLatin]; break;
    }
}

// Notes the code page for one character format. It has to be called once for each format, in the
// order of their records, because a format's number is its index in this list. A format's font
// decides first, then its language, and with neither the paragraph's code page holds.
void CBUDIWriter::PushRunCodePage(const TOV_TXT_CharInfo& info) {
    uint32_t codePage = m_codePages[0];
    if ((info.flags & TOV_TXT_CharInfo::kFont) != 0) {
        // After a failed lookup the paragraph's page is set again, so that the result does not
        // hang on what the call left in the variable.
        if (!CFMGetCodePage(info.fontId, codePage))
            codePage = m_codePages[0];
    } else if ((info.flags & TOV_TXT_CharInfo::kLanguage) != 0) {
        switch (info.language.GetLangCat()) {
            case LanguageCategory::EastAsian: codePage = m_codePages[1 + udi::FontSet::kEastAsian]; break;
            case LanguageCategory::ComplexScript: codePage = m_codePages[1 + udi::FontSet::kComplex]; break;
            default: codePage = m_codePages[1 + udi::FontSet::kLatin]; break;
        }
    }
    m_runCodePages.push_back(codePage);
}

// Gives the code page of a format by its number. A negative number, or one beyond the formats
// noted so far, gets the paragraph's code page, so characters without a format need no special
// case.
uint32_t CBUDIWriter::GetCodePage(int32_t charInfoIndex) const {
    return charInfoIndex >= 0 && static_cast<size_t>(charInfoIndex) < m_runCodePages.size()
               ? m_runCodePages[static_cast<size_t>(charInfoIndex)]
               : m_codePages[0];
}

// --- Records ---

UDI_RC CBUDIWriter::WriteBeginTextGroup(const DISPATTRIB* bundle, const MATRIX& matrix, const tagRECT& box) {
    // The box is used twice: it goes along with the attributes in field 1 and is written itself in
    // field 3.
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINTEXTGROUP));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteAttributeRefs(bundle, box));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(2));
    BUDI_TRY(WriteMatrix(matrix));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(3));
    BUDI_TRY(WriteRects({&box, 1}));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteBeginTextObject(const UDITEXTINFO& info) {
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINTEXTOBJECT));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(info.textKind)));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteBeginTextStream(int32_t kind, uint32_t& beginOffset) {
    // Taken before the record begins, so that it points at the record's header. WriteEndTextStream
    // measures from there and needs the same value back.
    beginOffset = GetOffset();
    // The end record fills in the box and the counts at a fixed distance from the start, so the record stays short.
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINTEXTSTREAM, BUDIRecordForm::Short));
    BUDI_TRY(BeginField(1));
    // Any kind other than zero is stored as 1. These two bytes are the 2 that WriteEndTextStream
    // adds when it looks for the box.
    const uint8_t flags[] = {static_cast<uint8_t>(kind != 0 ? 1 : 0), 0};
    BUDI_TRY(WriteBytes(flags));
    // The box, the two counts and the long are placeholders. They must keep the sizes and the
    // order in which WriteEndTextStream overwrites them; a value added among them would shift its
    // targets.
    const tagRECT empty{};
    BUDI_TRY(WriteRects({&empty, 1}));
    const uint16_t counts[] = {0, 0};
    BUDI_TRY(WriteShorts(counts));
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteEndTextStream(const BUDITextStreamValues& values) {
    // The end record is appended first, and then the values are put into the begin record, which
    // is already written.
    BUDI_TRY(WriteEmptyRecord(budi::BUDICMD_ENDTEXTSTREAM));
    // Behind the record's header and, in the 32-bit form, its field's; then the kind and a zero byte.
    const uint32_t fieldsInRecord = budi::kShortHeaderSize + (m_form16 ? 0 : budi::kShortTagHeader) + 2;
    // The place of the box. The counts lie directly behind it, so after PatchBox the position has
    // to be past the box: the frame count stands there, the paragraph count 2 bytes on and the
    // record count 4 bytes on.
    uint32_t field = values.beginOffset + fieldsInRecord;
    BUDI_TRY(PatchBox(field, values.box));
    BUDI_TRY(PatchShortAt(field, values.frameCount));
    BUDI_TRY(PatchShortAt(field + 2, values.paragraphCount));
    return PatchLongAt(field + 4, values.recordCount);
}

// Writes the columns, the size and the matrix in both forms, and the path, justification, texts
// and attributes only in the 32-bit form. All tests come before the record begins.
UDI_RC CBUDIWriter::WriteTextFrame(const UDI_TEXTFRAME& frame) {
    const TXT_Columns& columns = frame.columns;
    // The path's count is written as a 16-bit number, so 65,535 points are the most that fit. The
    // two arrays may be null only if the path is empty.
    if (columns.count < 0 || columns.count > TXT_Columns::kCapacity || frame.path.count > UINT16_MAX ||
        (frame.path.count > 0 && (!frame.path.points || !frame.path.nodeTypes)))
        return UDIRC_WRITEFAILED;
    // The 16-bit form does not write the justification, so an odd value is no reason to fail
    // there.
    if (!m_form16 && static_cast<uint32_t>(frame.verticalJustify) > kVJustifyFull)
        return UDIRC_WRITEFAILED;
    // Serves field 1 and, with the direction added, tag 5. The direction goes in between the count
    // and the columns, and only where PexIsRTLWindow says so.
    const auto writeColumns = [&](bool withDirection) -> UDI_RC {
        BUDI_TRY(WriteShort(static_cast<uint16_t>(columns.count)));
        if (withDirection && PexIsRTLWindow())
            BUDI_TRY(WriteShort(static_cast<uint16_t>(columns.rightToLeft)));
        for (const TXT_Columns::Column& column : std::span(columns.entries).first(static_cast<size_t>(columns.count))) {
            const int32_t values[] = {column.width, column.gutter};
            BUDI_TRY(WriteLengths(values));
        }
        return UDIRC_OK;
    };
    // A shaped frame is as high as its path.
    int32_t sizes[] = {frame.height, frame.width};
    const std::span<const tagPOINT> path(frame.path.points, frame.path.count);
    if (!path.empty()) {
        // The height is lowest y less highest y and so is zero or negative: a path from y = 100 to
        // y = 700 gives -600. The difference is taken in 64 bits, because two 32-bit coordinates
        // can lie further apart than 32 bits can hold, and is then clamped.
        const auto [low, high] = std::ranges::minmax(path, {}, &tagPOINT::y);
        sizes[0] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{low.y} - high.y, INT32_MIN, INT32_MAX));
        sizes[1] = 0;
    }
    // Stands in for a frame without a matrix. It is a named variable because the reference below
    // may refer to it until the end of the method.
    const MATRIX identity;
    const MATRIX& matrix = frame.matrix ? *frame.matrix : identity;

    BUDI_TRY(BeginRecord(budi::BUDICMD_TEXTFRAME));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(writeColumns(false));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(2));
    BUDI_TRY(WriteLengths(sizes));
    BUDI_TRY(WriteMatrix(matrix));
    BUDI_TRY(EndField());
    if (m_form16)
        return EndRecord();
    // Only a frame with a path has this tag. It repeats the matrix of field 2 behind the points
    // and their types.
    if (!path.empty()) {
        BUDI_TRY(BeginTag(4));
        BUDI_TRY(WriteShort(static_cast<uint16_t>(path.size())));
        BUDI_TRY(WritePoints(path));
        // One byte is taken for each point, so there must be as many node types as points.
        BUDI_TRY(WriteBytes({reinterpret_cast<const uint8_t*>(frame.path.nodeTypes), path.size()}));
        BUDI_TRY(WriteMatrix(matrix));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(BeginTag(3));
    BUDI_TRY(WriteByte(static_cast<uint8_t>(frame.verticalJustify)));
    // Reduced to 0 or 1 before it is written as a truth value.
    const uint32_t flag = frame.hostFlag != 0 ? 1 : 0;
    BUDI_TRY(WriteBools({&flag, 1}));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(5));
    BUDI_TRY(writeColumns(true));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(6));
    // A null text is written as an empty string. Leaving it out would move the texts after it into
    // the wrong places.
    for (const char16_t* text : frame.hostTexts) {
        const std::u16string value = OptionalText(text);
        BUDI_TRY(WriteWideString(&value));
    }
    BUDI_TRY(EndTag());
    // One of the two is enough for the tag; the other then goes along as null.
    if (frame.fill || frame.outline) {
        BUDI_TRY(BeginTag(7));
        BUDI_TRY(WriteSimpleAttributeRefs(frame.fill, frame.outline));
        BUDI_TRY(EndTag());
    }
    // A tag byte with no contents behind it ends the list of tags before the record is closed.
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

// WriteParagraphAttributes may replace fonts in the paragraph, so it can come back changed.
UDI_RC CBUDIWriter::WriteBeginParagraph(TOV_TXT_Attributes& paragraph) {
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINPARAGRAPH));
    BUDI_TRY(WriteParagraphAttributes(paragraph));
    BUDI_TRY(EndFields());
    return EndRecord();
}

// Writes a character format: a mask, then only the values that the mask announces, in a fixed
// order, and in the 32-bit form tags for the rest. The paragraph's fonts are needed only if the
// format names a font without a style or the reverse, the context only for an inline drawing; both
// may be null otherwise.
UDI_RC CBUDIWriter::WriteCharInfo(const TOV_TXT_CharInfo& info, const udi::FontSet* paragraphFonts,
                                  const ColorSystem::ColorContext* context) {
    const uint32_t flags = info.flags;
    const auto has = [&](uint32_t flag) { return (flags & flag) != 0; };
    // Counts on kFont and kStyle being the two lowest flags.
    uint16_t mask = static_cast<uint16_t>(flags & kMaskFontAndStyle);
    // The other flags are translated through pairs, so their own values need not agree with the
    // bits in the file.
    for (const auto& [flag, bit] : {std::pair{TOV_TXT_CharInfo::kSize, kMaskSize},
                                    {TOV_TXT_CharInfo::kAngle, kMaskAngle},
                                    {TOV_TXT_CharInfo::kFill, kMaskFill},
                                    {TOV_TXT_CharInfo::kOutline, kMaskOutline},
                                    {TOV_TXT_CharInfo::kVerticalShift, kMaskFirstShift},
                                    {TOV_TXT_CharInfo::kHorizontalShift, kMaskSecondShift}}) {
        if (has(flag))
            mask |= bit;
    }
    // These bits announce things that only the 32-bit form writes, so the 16-bit form leaves them
    // clear.
    if (!m_form16) {
        for (const auto& [flag, bit] : {std::pair{TOV_TXT_CharInfo::kBookmark, kMaskFirstName},
                                        {TOV_TXT_CharInfo::kHyperlink, kMaskSecondName},
                                        {TOV_TXT_CharInfo::kBackgroundFill, kMaskBackground}}) {
            if (has(flag))
                mask |= bit;
        }
    }

    // The long form leaves room for tag 4, which can hold a whole display list.
    BUDI_TRY(BeginRecord(budi::BUDICMD_CHARINFO, m_form16 ? BUDIRecordForm::Fitting : BUDIRecordForm::Long));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteShort(mask));
    if ((mask & kMaskFontAndStyle) != 0) {
        // What the format does not name comes from the paragraph.
        const bool ownFont = has(TOV_TXT_CharInfo::kFont);
        // Font and style share one table entry, so one without the other has to be completed. A
        // format that sets only the style, say, is entered with that style and the paragraph's
        // Latin font.
        const bool ownStyle = has(TOV_TXT_CharInfo::kStyle);
        if ((!ownFont || !ownStyle) && !paragraphFonts)
            return UDIRC_WRITEFAILED;
        const int32_t font = ownFont ? info.fontId : paragraphFonts->fontIds[udi::FontSet::kLatin];
        const FONTSTYLE style = ownStyle ? info.fontStyle : paragraphFonts->styles[udi::FontSet::kLatin];
        const uint16_t index = AddFont(font, style);
        if (index < 1 || index == budi::kNoEntry)
            return UDIRC_WRITEFAILED;
        BUDI_TRY(WriteShort(index));
    }
    if (has(TOV_TXT_CharInfo::kSize))
        BUDI_TRY(WriteLength(info.size));
    if (has(TOV_TXT_CharInfo::kAngle))
        BUDI_TRY(WriteAngles({&info.angle, 1}));
    if ((mask & (kMaskFill | kMaskOutline)) != 0)
        BUDI_TRY(WriteSimpleAttributeRefs(has(TOV_TXT_CharInfo::kFill) ? info.fill : nullptr,
                                          has(TOV_TXT_CharInfo::kOutline) ? info.outline : nullptr));
    // Written as plain numbers, vertical before horizontal, each only if its flag is set.
    for (const auto& [flag, value] : {std::pair{TOV_TXT_CharInfo::kVerticalShift, info.verticalShift},
                                      {TOV_TXT_CharInfo::kHorizontalShift, info.horizontalShift}}) {
        if (!has(flag))
            continue;
        if (m_form16)
            BUDI_TRY(WriteShort(static_cast<uint16_t>(value)));
        else
            BUDI_TRY(WriteLong(static_cast<uint32_t>(value)));
    }
    BUDI_TRY(EndField());
    if (m_form16)
        return EndRecord();

    const bool firstName = has(TOV_TXT_CharInfo::kBookmark);
    // A hyperlink without a text does not open the tags by itself. Next to a bookmark it is
    // written as an empty string.
    const bool secondName = has(TOV_TXT_CharInfo::kHyperlink) && info.hyperlink;
    if (firstName || secondName) {
        const std::u16string first = OptionalText(info.bookmark);
        const std::u16string second = OptionalText(info.hyperlink);
        // The names are written twice, narrow in tag 2 and wide in tag 7, with the bookmark first
        // in both.
        BUDI_TRY(BeginTag(2));
        if (firstName)
            BUDI_TRY(WriteString(NarrowText(first)));
        if (has(TOV_TXT_CharInfo::kHyperlink))
            BUDI_TRY(WriteString(NarrowText(second)));
        BUDI_TRY(EndTag());
        BUDI_TRY(BeginTag(7));
        if (firstName)
            BUDI_TRY(WriteWideString(&first));
        if (has(TOV_TXT_CharInfo::kHyperlink))
            BUDI_TRY(WriteWideString(&second));
        BUDI_TRY(EndTag());
    }
    if (has(TOV_TXT_CharInfo::kInlineDrawing) && info.inlineDrawing) {
        // The drawing is recorded anew, as a display list of its own inside the field.
        std::vector<uint8_t> nested;
        // The nested list is recorded with 32-bit coordinates and in the byte order of the outer
        // file. Without a color context no recorder is made, and the record fails.
        UDI_BUDI_PORT_PARAM params;
        // The stream writes into the vector by reference, so the vector has to outlive the
        // recorder.
        params.stream = TamUtils::MemStream::CreateOnRef(nested);
        params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates32;
        params.byteOrder = m_byteOrder;
        udi::PortPtr recorder(context ? UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(*context))
                                      : nullptr);
        if (!recorder)
            return UDIRC_WRITEFAILED;
        const UDI_RC played =
            UDIPlayBUDIFile(recorder.get(), info.inlineDrawing, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The recorder is closed before the bytes are used, and also after a failed playback. Its
        // ownership is released first, so that the smart pointer does not destroy it a second
        // time. A failure of the playback is reported ahead of one from closing.
        const UDI_RC finished = UDIDestroyPort(recorder.release());
        if (played != UDIRC_OK)
            return played;
        if (finished != UDIRC_OK)
            return UDIRC_WRITEFAILED;
        // A nested display list can be long, so this tag is opened and closed with the 32-bit
        // calls.
        BUDI_TRY(BeginTag32(4));
        BUDI_TRY(WriteBytes(nested));
        BUDI_TRY(EndTag32());
    }
    if (has(TOV_TXT_CharInfo::kField)) {
        BUDI_TRY(BeginTag(5));
        const uint32_t values[] = {info.field.type, info.field.hostValue};
        BUDI_TRY(WriteLongs(values));
        // Each text is written as a count and its codes; a null text comes out as a count of 0
        // without codes.
        for (const CGlbChar* text : {info.field.displayText, info.field.hostText}) {
            const std::span<const CGlbChar> characters = TerminatedText(text);
            BUDI_TRY(WriteLong(static_cast<uint32_t>(characters.size())));
            BUDI_TRY(WriteShorts(LegacyCodes(characters, GetACP())));
        }
        BUDI_TRY(EndTag());
    }
    if (has(TOV_TXT_CharInfo::kLanguage)) {
        BUDI_TRY(BeginTag(6));
        // As in the paragraph, zero stands for a language that is not set, and the tag with the
        // letters is then left out.
        BUDI_TRY(WriteLong(info.language.IsSet() ? info.language.GetIO_LegacyIntFmt() : 0));
        BUDI_TRY(EndTag());
        if (info.language.IsSet()) {
            const std::u16string letters = info.language.GetIO_StrFmt();
            BUDI_TRY(BeginTag(8));
            BUDI_TRY(WriteWideString(&letters));
            BUDI_TRY(EndTag());
        }
    }
    if (has(TOV_TXT_CharInfo::kBackgroundFill)) {
        BUDI_TRY(BeginTag(9));
        BUDI_TRY(WriteSimpleAttributeRefs(info.backgroundFill, nullptr));
        BUDI_TRY(EndTag());
    }
    if (has(TOV_TXT_CharInfo::kFeatures)) {
        BUDI_TRY(BeginTag(10));
        // The count comes first, because the pairs after it carry no end mark.
        BUDI_TRY(WriteLong(static_cast<uint32_t>(info.features.size())));
        for (const vek::FontFeature& feature : info.features) {
            const uint32_t pair[] = {feature.tag, feature.value};
            BUDI_TRY(WriteLongs(pair));
        }
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

// Writes a paragraph's characters together with the number of each one's format. The code pages of
// those formats must already have been noted with PushRunCodePage, as each character is converted
// with the page of its format. In the 16-bit form, shifts cause more records to be written, and
// their number is handed back so that the caller can count them.
UDI_RC CBUDIWriter::WriteCharacters(const UDI_CHARACTERS& characters, uint32_t& extraRecords) {
    // Set before the tests, so that it is defined after a failure too. Later it grows only once a
    // format has been written.
    extraRecords = 0;
    if (characters.count < 0 || (characters.count > 0 && (!characters.characters || !characters.charInfoIndices)))
        return UDIRC_WRITEFAILED;
    const auto count = static_cast<size_t>(characters.count);
    const std::span<const CGlbChar> text(characters.characters, count);
    const std::span<const int32_t> indices(characters.charInfoIndices, count);
    // Empty when there are no shifts, which the code below uses as its test.
    const std::span<const TOV_TXT_FITTEXTSHIFT> shifts(characters.fitShifts, characters.fitShifts ? count : 0);
    std::vector<uint16_t> codes(count);
    for (size_t i = 0; i < count; ++i)
        codes[i] = text[i].ExportLegacyWCHAR_FileIO(GetCodePage(indices[i]));
    std::vector<uint16_t> stored(count);

    if (m_form16) {
        // The narrow form keeps the shifts as formats of their own, one before the run for each character, which
        // the characters then name: they follow the formats that the paragraph has so far.
        const size_t firstFormat = m_runCodePages.size();
        for (const TOV_TXT_FITTEXTSHIFT& shift : shifts) {
            TOV_TXT_CharInfo info;
            info.flags =
                TOV_TXT_CharInfo::kAngle | TOV_TXT_CharInfo::kVerticalShift | TOV_TXT_CharInfo::kHorizontalShift;
            info.verticalShift = shift.vertical;
            info.horizontalShift = shift.horizontal;
            info.angle = shift.angle;
            // Neither fonts nor a context are needed, as the format has only an angle and shifts.
            BUDI_TRY(WriteCharInfo(info, nullptr, nullptr));
            // Keeps the numbering in step with the records. The new format has no font and no
            // language, so the paragraph's code page is noted for it.
            PushRunCodePage(info);
            ++extraRecords;
        }
        for (size_t i = 0; i < count; ++i) {
            if (shifts.empty()) {
                stored[i] = static_cast<uint16_t>(indices[i]);
                continue;
            }
            stored[i] = static_cast<uint16_t>(firstFormat + i);
            // The character now names the new format in place of its old one, so it is converted
            // again with the code page that belongs to the new one.
            codes[i] = text[i].ExportLegacyWCHAR_FileIO(GetCodePage(static_cast<int32_t>(firstFormat + i)));
        }
        // In this form the record has no fields: the count is followed directly by the codes and
        // the format numbers.
        BUDI_TRY(BeginRecord(budi::BUDICMD_CHARACTERS));
        BUDI_TRY(WriteLong(static_cast<uint32_t>(count)));
        BUDI_TRY(WriteShorts(codes));
        BUDI_TRY(WriteShorts(stored));
        return EndRecord();
    }
    // A negative number keeps its low 16 bits, so -1 is stored as 0xFFFF.
    std::ranges::transform(indices, stored.begin(), [](int32_t index) { return static_cast<uint16_t>(index); });
    BUDI_TRY(BeginRecord(budi::BUDICMD_CHARACTERS));
    BUDI_TRY(BeginTag(1));
    BUDI_TRY(WriteLong(static_cast<uint32_t>(count)));
    BUDI_TRY(WriteShorts(codes));
    BUDI_TRY(WriteShorts(stored));
    BUDI_TRY(EndTag());
    if (!shifts.empty()) {
        // No count of its own: there is one shift for each character of tag 1, in the same order.
        BUDI_TRY(BeginTag(2));
        for (const TOV_TXT_FITTEXTSHIFT& shift : shifts) {
            const uint32_t values[] = {static_cast<uint32_t>(shift.vertical), static_cast<uint32_t>(shift.horizontal)};
            BUDI_TRY(WriteLongs(values));
            BUDI_TRY(WriteAngles({&shift.angle, 1}));
        }
        BUDI_TRY(EndTag());
    }
    // The same characters once more by their own codes, for readers that do not want to go through
    // a code page.
    BUDI_TRY(BeginTag(3));
    BUDI_TRY(WriteLong(static_cast<uint32_t>(count)));
    BUDI_TRY(WriteShorts(WideUnits(text)));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

// Writes characters with a position for each and, in the 32-bit form, also the glyphs they were
// set with. Too few positions or too many characters fail before the record begins: 32,767
// characters are still accepted, 32,768 are not.
UDI_RC CBUDIWriter::WriteDrawChars(const BUDIDrawCharsData& run) {
    const size_t count = run.characters.size();
    if (count > kMaxRunCharacters || run.positions.size() < count ||
        (run.glyphs &&
         (run.glyphEntries.size() > kMaxRunCharacters || run.glyphPositions.size() < run.glyphEntries.size())))
        return UDIRC_WRITEFAILED;
    // There may be more positions than characters; the surplus is not written.
    const auto positions = run.positions.first(count);
    BUDI_TRY(BeginRecord(budi::BUDICMD_DRAWCHARS));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(count)));
    // These characters name no format, so they all use the one code page that GetACP gives.
    BUDI_TRY(WriteShorts(LegacyCodes(run.characters, GetACP())));
    BUDI_TRY(WritePoints(positions));
    BUDI_TRY(EndField());
    if (m_form16)
        return EndRecord();
    BUDI_TRY(BeginTag(2));
    BUDI_TRY(WriteLong(static_cast<uint32_t>(count)));
    BUDI_TRY(WriteShorts(WideUnits(run.characters)));
    BUDI_TRY(EndTag());
    if (run.glyphs) {
        const size_t glyphs = run.glyphEntries.size();
        std::vector<uint16_t> indices(glyphs);
        std::ranges::transform(run.glyphEntries, indices.begin(), [](const CGlbChar& entry) {
            // An entry that is not a glyph index is stored as 0 rather than skipped, so that the
            // glyphs after it keep their places.
            return entry.IsGlyphIndex() ? static_cast<uint16_t>(entry.code) : uint16_t{0};
        });
        BUDI_TRY(BeginTag(3));
        // Has to come before the indices: by comparing it with the count of characters, a reader
        // learns whether positions follow. If the two are equal, the positions of field 1 serve
        // the glyphs as well.
        BUDI_TRY(WriteLong(static_cast<uint32_t>(glyphs)));
        BUDI_TRY(WriteShorts(indices));
        // Glyphs of another count than the characters have positions of their own.
        if (glyphs != count)
            BUDI_TRY(WritePoints(run.glyphPositions.first(glyphs)));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteSetTextStyle(const UDI_TEXTSTYLE& style) {
    BUDI_TRY(BeginRecord(budi::BUDICMD_SETTEXTSTYLE));
    BUDI_TRY(BeginField(1));
    // A style has no bounds of its own, so the box is empty.
    BUDI_TRY(WriteAttributeRefs(style.attrib, tagRECT{}));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(2));
    // The angle is passed here, unlike in paragraphs, and so becomes part of the font reference.
    BUDI_TRY(WriteFontRef(style.fontId, style.fontStyle, style.size, &style.angle));
    BUDI_TRY(EndField());
    if (!m_form16) {
        BUDI_TRY(BeginTag(3));
        const uint32_t flag = style.glyphIndices ? 1 : 0;
        BUDI_TRY(WriteBools({&flag, 1}));
        // Written even when it is 0, so that the tag has the same beginning for every style.
        BUDI_TRY(WriteLong(static_cast<uint32_t>(style.features.size())));
        for (const vek::FontFeature& feature : style.features) {
            const uint32_t pair[] = {feature.tag, feature.value};
            BUDI_TRY(WriteLongs(pair));
        }
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(EndFields());
    return EndRecord();
}

// Writes a whole text in one record, with its attributes, font, matrix, characters and box, so
// that it depends on no style record before it. The limits for characters and positions are those
// of WriteDrawChars.
UDI_RC CBUDIWriter::WriteSimpleText(const UDI_SIMPLETEXT& text, const tagRECT& box) {
    const size_t count = text.characters.size();
    if (count > kMaxRunCharacters || text.positions.size() < count)
        return UDIRC_WRITEFAILED;
    const MATRIX identity;
    BUDI_TRY(BeginRecord(budi::BUDICMD_SIMPLETEXT));
    BUDI_TRY(BeginField(1));
    // The qualified name picks the attributes that belong to the text's style.
    BUDI_TRY(WriteAttributeRefs(text.UDI_TEXTSTYLE::attrib, box));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(2));
    BUDI_TRY(WriteFontRef(text.fontId, text.fontStyle, text.size, &text.angle));
    BUDI_TRY(WriteMatrix(text.matrix ? *text.matrix : identity));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(3));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(count)));
    // An empty text has only its count in this field.
    if (count > 0) {
        BUDI_TRY(WriteShorts(LegacyCodes(text.characters, GetACP())));
        BUDI_TRY(WritePoints(std::span(text.positions).first(count)));
    }
    BUDI_TRY(EndField());
    // Also after an empty text, where readers do not look for it.
    BUDI_TRY(BeginField(4));
    BUDI_TRY(WriteRects({&box, 1}));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

// --- Font descriptions ---

UDI_RC CBUDIWriter::WriteFontResource(const BUDIFontEntry& font) {
    vek::FontFaceRecord face;
    // AddFont made the same test when the font was entered; it is repeated because the face itself
    // is needed here and not just its number.
    if (!CFMGetFace(static_cast<int32_t>(font.fontId), face))
        return UDIRC_WRITEFAILED;
    // The description's field holds so many characters of the name, and its terminator.
    const std::u16string name = face.name.substr(0, std::min(face.name.find(u'\0'), kMaxFaceName));
    // Only the file gets the rearranged style. The lookup below still needs the style as it was
    // entered.
    const uint32_t style = StoredFontStyle(font.style);
    vek::Panose panose{};
    // Without a classification the bytes are zeroed, so the field keeps its full length whatever
    // the failed call left there.
    if (!CFMGetPanoseNumber(static_cast<int32_t>(font.fontId), font.style, panose))
        panose.fill(0);
    // Both forms begin with the narrow name and the style; only the 32-bit form puts them inside a
    // tag.
    const auto nameAndStyle = [&]() -> UDI_RC {
        BUDI_TRY(WriteString(NarrowText(name)));
        return WriteLong(style);
    };
    // The 16-bit form has no tags. It holds the name, the style and the classification, and leaves
    // out the character set, the kind and the wide name.
    if (m_form16) {
        BUDI_TRY(nameAndStyle());
        return WriteBytes(panose);
    }
    BUDI_TRY(BeginTag(1));
    BUDI_TRY(nameAndStyle());
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(2));
    BUDI_TRY(WriteBytes(panose));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(3));
    BUDI_TRY(WriteByte(face.charSet));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(5));
    BUDI_TRY(WriteLong(static_cast<uint32_t>(face.kind)));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(4));
    // Counts the units of the shortened name without a terminator: a name of 70 units is written
    // with a count of 64.
    BUDI_TRY(WriteLong(static_cast<uint32_t>(name.size())));
    BUDI_TRY(WriteShorts({reinterpret_cast<const uint16_t*>(name.data()), name.size()}));
    BUDI_TRY(EndTag());
    return WriteTagByte();
}

// Describes the fonts that have no description in the file yet. An entry's stored value is the
// offset of its description, or kNoOffset until there is one, so the method can be called again
// and then writes only what has been added since.
UDI_RC CBUDIWriter::WriteFontResources() {
    CBUDIXRefFont& fonts = m_tables.fonts;
    // Without a new font no chunk is opened, and the file gets no empty one.
    if (std::ranges::none_of(fonts, [](const BUDIFontEntry& entry) { return entry.storedValue == budi::kNoOffset; }))
        return UDIRC_OK;
    BUDI_TRY(OpenChunk(budi::kChunkFonts));
    // Entries are numbered from 1, which is why 0 counts as a failure wherever a font number is
    // checked.
    for (uint16_t number = 1; number <= fonts.GetCount(); ++number) {
        // A reference, so that the offset set below stays in the table.
        BUDIFontEntry& entry = *fonts.GetNumbered(number);
        if (entry.storedValue != budi::kNoOffset)
            continue;
        // Taken before the record begins, so that it points at the record's start.
        const uint32_t offset = GetOffset();
        BUDI_TRY(BeginRecord(0, BUDIRecordForm::Bare));
        if (const UDI_RC result = WriteFontResource(entry)) {
            // Gives up the record that was begun. The entry keeps kNoOffset and so still counts as
            // not described.
            AbandonRecord();
            return result;
        }
        BUDI_TRY(EndRecord());
        // Set only after the record is complete, so that an offset in the table stands for a
        // finished description.
        entry.storedValue = offset;
    }
    return PopChunk(budi::kChunkFonts);
}
