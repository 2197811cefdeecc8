// The paragraph records of the classic display list: the attributes that open a paragraph, and the blocks of which
// they are made (fonts, spacing, lines under and through the text, tabs, list levels, hyphenation, drop caps).
//
// The narrow form stores fewer of these values than the wide one and the reader supplies fixed values for the rest.
#include <algorithm>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/text/encoding.h"

namespace {

// Tags of a 32-bit paragraph.
enum : uint8_t {
    // The gaps in the numbering are real: 10 and 13 have no name here, so they reach the default
    // case in ReadParagraphAttributes and are reported there as unknown, just as 0 or 22 would be.
    kTagBundle = 1,
    kTagFonts = 2,
    kTagShift = 3,
    kTagAlignment = 4,
    kTagSpacing = 5,
    kTagTabs = 6,
    kTagList = 7,
    kTagIndents = 8,
    kTagHyphenation = 9,
    kTagScriptFonts = 11,
    kTagListScriptFonts = 12,
    kTagDropCap = 14,
    kTagTabLeaders = 15,
    kTagRightToLeft = 16,
    kTagScriptSizes = 17,
    kTagLanguageId = 18,
    kTagBreakAllCapitals = 19,
    kTagLanguageLetters = 20,
    kTagListTextGap = 21,
};

/// The lines under, over and through the text that the narrow form does not store: a position and a thickness.
constexpr std::array<std::array<int32_t, 2>, 12> kDefaultDecorations{{
    {-90909, 45455},
    {-90909, 90909},
    {-90909, 45455},
    {-181819, 45455},
    {845455, 45455},
    {868182, 90909},
    {800000, 45455},
    {890910, 45455},
    {333333, 45455},
    {356060, 90909},
    {378788, 45455},
    {287878, 45455},
}};

// A byte is cast only when it lies within the enumeration; a larger one becomes None. The test
// relies on ForceJustified staying the last enumerator, with no gaps in the values before it.
udi::ParagraphAlignment AlignmentFromStored(uint8_t stored) {
    return stored <= static_cast<uint8_t>(udi::ParagraphAlignment::ForceJustified)
               ? static_cast<udi::ParagraphAlignment>(stored)
               : udi::ParagraphAlignment::None;
}

// A stored unit beyond OfFontSize becomes OfLineHeight, so the result is a named enumerator
// whatever byte was stored. OfFontSize has to stay the last enumerator for this test to hold.
udi::ParagraphSpacing::Unit UnitFromStored(uint8_t stored) {
    return stored <= static_cast<uint8_t>(udi::ParagraphSpacing::Unit::OfFontSize)
               ? static_cast<udi::ParagraphSpacing::Unit>(stored)
               : udi::ParagraphSpacing::Unit::OfLineHeight;
}

}  // namespace

// Reads one font and gives it to all the scripts, clearing hasScriptFonts. ReadFontPair can then
// replace the East Asian and complex slots. In a tagged paragraph the order matters: if this block
// is read after the pair, it overwrites the pair's font ids and styles again.
UDI_RC CBUDIReader::ReadScriptFonts(udi::FontSet& fonts) {
    BUDIFontSet font;
    if (ReadFontSet(font, false) != UDIRC_OK)
        return UDIRC_IOERROR;
    fonts.hasScriptFonts = 0;
    fonts.fontIds.fill(static_cast<int32_t>(font.fontId));
    // Only the Latin size is set here. The sizes of the other two scripts come from the block
    // kTagScriptSizes, and without it they keep what the font set held before.
    fonts.sizes[udi::FontSet::kLatin] = font.size;
    fonts.styles[udi::FontSet::kLatin] = font.style;
    // The narrow form leaves the East Asian and complex styles as they were, although their font
    // ids have just been replaced.
    if (IsTagged()) {
        fonts.styles[udi::FontSet::kEastAsian] = font.style;
        fonts.styles[udi::FontSet::kComplex] = font.style;
    }
    return UDIRC_OK;
}

// Reads two font numbers, East Asian first and complex second, and looks them up in the font
// table. The ids taken from there are the ones that CBUDIPlayer::MapFonts stores, so the fonts
// have to be mapped before paragraphs are read.
UDI_RC CBUDIReader::ReadFontPair(udi::FontSet& fonts) {
    uint16_t numbers[2] = {};
    if (m_input.ReadShorts(numbers, 2) != UDIRC_OK)
        return UDIRC_IOERROR;
    const BUDIFontEntry* eastAsian = m_tables.fonts.GetNumbered(numbers[0]);
    const BUDIFontEntry* complex = m_tables.fonts.GetNumbered(numbers[1]);
    // Both entries are checked before anything is written, so a number without an entry fails the
    // block and leaves the font set unchanged.
    if (!eastAsian || !complex)
        return UDIRC_IOERROR;
    fonts.hasScriptFonts = 1;
    fonts.fontIds[udi::FontSet::kEastAsian] = static_cast<int32_t>(eastAsian->fontId);
    fonts.styles[udi::FontSet::kEastAsian] = eastAsian->style;
    fonts.fontIds[udi::FontSet::kComplex] = static_cast<int32_t>(complex->fontId);
    fonts.styles[udi::FontSet::kComplex] = complex->style;
    return UDIRC_OK;
}

// The wide form stores three 32-bit values. The narrow form stores two 16-bit values, which are
// widened with their sign, and then an angle that goes through ReadAngles; both end up in the same
// three members in the same order.
UDI_RC CBUDIReader::ReadThreeValueBlock(TOV_TXT_FITTEXTSHIFT& shift) {
    if (IsTagged()) {
        int32_t values[3] = {};
        if (m_input.ReadLongs(values, 3) != UDIRC_OK)
            return UDIRC_IOERROR;
        shift = {values[0], values[1], values[2]};
        return UDIRC_OK;
    }
    int16_t values[2] = {};
    int32_t angle = 0;
    if (m_input.ReadShorts(values, 2) != UDIRC_OK || ReadAngles(&angle, 1) != UDIRC_OK)
        return UDIRC_IOERROR;
    shift = {values[0], values[1], angle};
    return UDIRC_OK;
}

// The unit byte follows the values in both forms, so the values can be interpreted only once the
// whole block has been read. The wide form fills each member from the input; the narrow one stores
// five values and derives or fixes the others.
UDI_RC CBUDIReader::ReadParagraphBlock(udi::ParagraphSpacing& spacing) {
    uint8_t unit = 0;
    if (IsTagged()) {
        int32_t values[9] = {};
        if (ReadInts(values, 9) != UDIRC_OK || m_input.ReadU8(unit) != UDIRC_OK)
            return UDIRC_IOERROR;
        spacing.betweenScripts = values[0];
        spacing.character = values[1];
        spacing.word = values[2];
        spacing.line = values[3];
        spacing.before = values[4];
        spacing.after = values[5];
        spacing.maxWord = values[6];
        spacing.minWord = values[7];
        spacing.maxCharacter = values[8];
        spacing.unit = UnitFromStored(unit);
        return UDIRC_OK;
    }
    int16_t values[5] = {};
    if (m_input.ReadShorts(values, 5) != UDIRC_OK || m_input.ReadU8(unit) != UDIRC_OK)
        return UDIRC_IOERROR;
    // Lengths are stored in tenths of a point and proportions in hundredths of a percent.
    const int32_t factor = unit == static_cast<uint8_t>(udi::ParagraphSpacing::Unit::Absolute) ? 254 : 10000;
    // One stored value serves both the gap between scripts and the gap between characters. With an
    // absolute unit a stored 12 becomes 12 * 254 = 3048, and with any other unit byte, even one
    // out of range, 12 * 10000 = 120000. The largest product, 32768 * 10000 in magnitude, still
    // fits in 32 bits.
    spacing.betweenScripts = values[0] * factor;
    spacing.character = values[0] * factor;
    spacing.word = values[1] * factor;
    spacing.line = values[2] * factor;
    spacing.before = values[3] * factor;
    spacing.after = values[4] * factor;
    // The limits are not stored in the narrow form. They are on the scale of the proportional
    // values above, where a stored 200 also gives 2000000, and they stay the same when the unit is
    // absolute.
    spacing.maxWord = 2000000;
    // This value depends on the machine that reads, not on the input: the same narrow paragraph
    // gets 1000000 in a Far East environment and 600000 elsewhere.
    spacing.minWord = PexIsFarEastWindow() ? 1000000 : 600000;
    spacing.maxCharacter = 3000000;
    spacing.unit = UnitFromStored(unit);
    return UDIRC_OK;
}

// The narrow form stores nothing for this block, so no input is consumed: each decoration is
// switched off and gets its position and thickness from kDefaultDecorations. The table and the
// array must therefore keep the same length and order.
UDI_RC CBUDIReader::ReadSpacingTable(std::array<udi::TextDecoration, 12>& decorations) {
    if (!IsTagged()) {
        for (size_t i = 0; i < decorations.size(); ++i)
            decorations[i] = {0, kDefaultDecorations[i][0], kDefaultDecorations[i][1]};
        return UDIRC_OK;
    }
    // Each entry is a flag byte and two values, taken as stored.
    for (udi::TextDecoration& decoration : decorations) {
        uint8_t flag = 0;
        int32_t values[2] = {};
        if (m_input.ReadU8(flag) != UDIRC_OK || !m_input.Read(values, sizeof(values)))
            return UDIRC_IOERROR;
        // Both values are lengths and follow the scale of the reader. At a scale of exactly 1 they
        // are kept without passing through floating point.
        if (m_scale != 1.0) {
            values[0] = Scaled(values[0]);
            values[1] = Scaled(values[1]);
        }
        decoration = {flag, values[0], values[1]};
    }
    return UDIRC_OK;
}

// Fills the positions and alignments of the stops. Their hasLeader values and the leader character
// are not touched here; in a tagged paragraph they come from ReadTabLeaders.
UDI_RC CBUDIReader::ReadTabTable(udi::TabTable& tabs) {
    int16_t count = 0;
    if (m_input.ReadI16(count) != UDIRC_OK || count < 0)
        return UDIRC_IOERROR;
    // Stops beyond those that the table holds are read and dropped.
    tabs.count = std::min(count, udi::TabTable::kCapacity);
    // The loop runs to the stored count, not to the clamped one. If the count is two above the
    // capacity, the last two stops still have to be consumed, or the next block would start in the
    // middle of this one.
    for (int16_t i = 0; i < count; ++i) {
        int32_t position = 0;
        uint8_t alignment = 0;
        if (ReadCoord(position) != UDIRC_OK || m_input.ReadU8(alignment) != UDIRC_OK)
            return UDIRC_IOERROR;
        if (i >= udi::TabTable::kCapacity)
            continue;
        udi::TabStop& stop = tabs.stops[static_cast<size_t>(i)];
        stop.position = position;
        // An alignment byte beyond Decimal does not fail the record; the stop becomes a left one.
        stop.alignment = alignment <= static_cast<uint8_t>(udi::TabStop::Alignment::Decimal)
                             ? static_cast<udi::TabStop::Alignment>(alignment)
                             : udi::TabStop::Alignment::Left;
    }
    return UDIRC_OK;
}

// Adds the leader character, its spacing and one flag for each stop to a table whose positions
// ReadTabTable fills. CanRead checks the count against the input, at one byte for each flag,
// before the table is changed.
UDI_RC CBUDIReader::ReadTabLeaders(udi::TabTable& tabs) {
    int16_t count = 0;
    uint16_t leader = 0;
    if (m_input.ReadI16(count) != UDIRC_OK || count < 0 || m_input.ReadU16(tabs.leaderSpacing) != UDIRC_OK ||
        m_input.ReadU16(leader) != UDIRC_OK || !CanRead(static_cast<uint64_t>(count), 1))
        return UDIRC_IOERROR;
    // This count replaces the one from ReadTabTable, so the block read last decides: five stops
    // followed by three leader flags leave a table of three stops.
    tabs.count = std::min(count, udi::TabTable::kCapacity);
    // The leader is stored as a legacy character code and converted with the ANSI code page of the
    // machine that reads, so a code outside ASCII can give different characters on different
    // machines.
    tabs.leader.ImportLegacyWCHAR_FileIO(leader, GetACP());
    for (int16_t i = 0; i < count; ++i) {
        uint8_t hasLeader = 0;
        if (m_input.ReadU8(hasLeader) != UDIRC_OK)
            return UDIRC_IOERROR;
        if (i < udi::TabTable::kCapacity)
            tabs.stops[static_cast<size_t>(i)].hasLeader = hasLeader;
    }
    return UDIRC_OK;
}

// Reads the list data of a paragraph. The stored count goes into levelCount, but only one level
// follows, the one that currentLevel selects: with a count of 3 and currentLevel 0, only levels[0]
// is filled. A count of 0 ends the block at once and leaves the levels and the attributes as they
// were.
UDI_RC CBUDIReader::ReadListLevel(TOV_TXT_ListLevels& list, std::unique_ptr<BUDIAttributes>& attributes) {
    uint8_t count = 0;
    if (m_input.ReadU8(count) != UDIRC_OK)
        return UDIRC_IOERROR;
    list.levelCount = count;
    if (count == 0)
        return UDIRC_OK;
    // currentLevel is not read in this method but is used as an index below, so it is checked
    // against the capacity first.
    if (list.currentLevel >= TOV_TXT_ListLevels::kCapacity)
        return UDIRC_IOERROR;
    udi::ListLevel& level = list.levels[list.currentLevel];
    // The level borrows its fill and outline from the attributes. Both pointers are cleared before
    // the attributes are released, so that a failure further down cannot leave them pointing at
    // freed objects.
    level.fill = nullptr;
    level.outline = nullptr;
    attributes.reset();
    uint8_t hangingIndent = 0;
    uint16_t bullet = 0;
    // The order of the operands is the order of the input, and the short circuit stops at the
    // first failure. The hanging indent byte exists only in the wide form; in the narrow form it
    // is not consumed and the value stays 0.
    if ((IsTagged() && m_input.ReadU8(hangingIndent) != UDIRC_OK) || ReadScriptFonts(level.fonts) != UDIRC_OK ||
        m_input.ReadU16(bullet) != UDIRC_OK || ReadThreeValueBlock(level.shift) != UDIRC_OK ||
        ReadTextAttributes(attributes) != UDIRC_OK) {
        attributes.reset();
        return UDIRC_IOERROR;
    }
    level.hangingIndent = hangingIndent;
    // The wide form stores the bullet as a legacy code of the symbol code page, which has to be
    // converted. The narrow form stores a UTF-16 unit, which is taken over directly.
    if (IsTagged())
        level.bullet.ImportLegacyWCHAR_FileIO(bullet, vek::kCodePageSymbol);
    else
        level.bullet = CGlbChar{static_cast<char16_t>(bullet), {}};
    // These are borrowed pointers: the caller must keep the attributes for as long as it uses the
    // level. ReadParagraphAttributes does so by holding them in record.listBundle.
    level.fill = attributes->fill.get();
    level.outline = attributes->outline.get();
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadIndents(udi::ParagraphIndents& indents) {
    int32_t values[4] = {};
    if (ReadCoords(values, 4) != UDIRC_OK)
        return UDIRC_IOERROR;
    indents = {values[0], values[1], values[2], values[3]};
    return UDIRC_OK;
}

// Both forms store the automatic flag and the hot zone, but the wide one puts a second flag and
// three lengths between them. breakAllCapitals is not part of this block in either form; in a
// tagged paragraph it arrives under kTagBreakAllCapitals.
UDI_RC CBUDIReader::ReadParagraphBlock28(udi::Hyphenation& hyphenation) {
    if (IsTagged()) {
        uint8_t flags[2] = {};
        int32_t lengths[3] = {};
        if (!m_input.Read(flags, 2) || m_input.ReadLongs(lengths, 3) != UDIRC_OK ||
            ReadCoord(hyphenation.hotZone) != UDIRC_OK)
            return UDIRC_IOERROR;
        hyphenation.automatic = flags[0];
        hyphenation.breakCapitalized = flags[1];
        hyphenation.minWordLength = lengths[0];
        hyphenation.minCharactersBefore = lengths[1];
        hyphenation.minCharactersAfter = lengths[2];
        return UDIRC_OK;
    }
    uint8_t automatic = 0;
    if (m_input.ReadU8(automatic) != UDIRC_OK || ReadCoord(hyphenation.hotZone) != UDIRC_OK)
        return UDIRC_IOERROR;
    hyphenation.automatic = automatic;
    // The narrow form has no fields for these, so fixed values apply: capitalized words are not
    // broken, and the lengths are 6 for the word, 3 before the break and 2 after it.
    hyphenation.breakCapitalized = 0;
    hyphenation.minWordLength = 6;
    hyphenation.minCharactersBefore = 3;
    hyphenation.minCharactersAfter = 2;
    return UDIRC_OK;
}

// A block that is switched off consists of its first byte alone. The other members then keep their
// previous values, so they have a meaning only while enabled is not 0.
UDI_RC CBUDIReader::ReadDropCap(udi::DropCap& dropCap) {
    uint8_t enabled = 0;
    if (m_input.ReadU8(enabled) != UDIRC_OK)
        return UDIRC_IOERROR;
    dropCap.enabled = enabled;
    if (enabled == 0)
        return UDIRC_OK;
    uint8_t inMargin = 0;
    int32_t values[3] = {};
    if (m_input.ReadU8(inMargin) != UDIRC_OK || !m_input.Read(values, sizeof(values)))
        return UDIRC_IOERROR;
    dropCap.inMargin = inMargin;
    dropCap.lineCount = values[0];
    dropCap.textGap = values[1];
    dropCap.hostValue = values[2];
    return UDIRC_OK;
}

// Reads a whole paragraph, as a fixed sequence of blocks in the narrow form and as tagged blocks
// in any order in the wide one. The attributes do not own their fills and outlines: those of the
// paragraph belong to record.bundle and those of the list level to record.listBundle, so the
// record has to keep both bundles as long as the attributes are used.
UDI_RC CBUDIReader::ReadParagraphAttributes(BUDIParagraphRecord& record) {
    record.attributes.Clear();
    record.bundle.reset();
    record.listBundle.reset();
    TOV_TXT_Attributes& paragraph = record.attributes;
    // Reads the bundle and points the paragraph at its fill and outline. The pointers are taken
    // last, because ReadTextAttributes may put another object into record.bundle.
    const auto takeBundle = [&] {
        if (ReadTextAttributes(record.bundle) != UDIRC_OK)
            return UDIRC_IOERROR;
        // The narrow form keeps no offsets or flags for the tiles of a paragraph's texture.
        if (TOV_FILL* fill = record.bundle->fill.get(); !IsTagged() && fill->GetType() == TovFillType::Texture) {
            TOV_TILING& tiling = fill->GetTexture().tiling;
            tiling.xOffset = tiling.yOffset = tiling.rowOffset = 0;
            tiling.flags = 0;
        }
        paragraph.fill = record.bundle->fill.get();
        paragraph.outline = record.bundle->outline.get();
        return UDIRC_OK;
    };
    // Reads one byte into a member of whatever type it has. The member changes only after a
    // successful read.
    const auto byte = [&](auto& out) {
        uint8_t value = 0;
        if (m_input.ReadU8(value) != UDIRC_OK)
            return UDIRC_IOERROR;
        out = value;
        return UDIRC_OK;
    };
    const auto alignment = [&] {
        uint8_t value = 0;
        if (m_input.ReadU8(value) != UDIRC_OK)
            return UDIRC_IOERROR;
        paragraph.alignment = AlignmentFromStored(value);
        return UDIRC_OK;
    };
    const auto level = [&]() -> udi::ListLevel& { return paragraph.list.levels[paragraph.list.currentLevel]; };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        // The blocks have no tags here, so each one is found only because the one before it
        // consumed exactly its own bytes. The order of this chain is the format; the short circuit
        // ends it at the first failure.
        const bool read =
            takeBundle() == UDIRC_OK && ReadScriptFonts(paragraph.fonts) == UDIRC_OK &&
            ReadThreeValueBlock(paragraph.shift) == UDIRC_OK && alignment() == UDIRC_OK &&
            ReadParagraphBlock(paragraph.spacing) == UDIRC_OK && ReadSpacingTable(paragraph.decorations) == UDIRC_OK &&
            ReadTabTable(paragraph.tabs) == UDIRC_OK && ReadListLevel(paragraph.list, record.listBundle) == UDIRC_OK &&
            ReadIndents(paragraph.indents) == UDIRC_OK && ReadParagraphBlock28(paragraph.hyphenation) == UDIRC_OK &&
            byte(paragraph.rightToLeft) == UDIRC_OK;
        // The narrow form has no drop cap block, so the drop cap is switched off explicitly.
        paragraph.dropCap.enabled = 0;
        result = read ? UDIRC_OK : UDIRC_IOERROR;
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagBundle: return FromResult(takeBundle());
                case kTagFonts: return FromResult(ReadScriptFonts(paragraph.fonts));
                case kTagShift: return FromResult(ReadThreeValueBlock(paragraph.shift));
                case kTagAlignment: return FromResult(alignment());
                // One tag covers two blocks: the decorations follow the spacing directly and are
                // read only if the spacing was.
                case kTagSpacing:
                    return FromResult(ReadParagraphBlock(paragraph.spacing) == UDIRC_OK
                                          ? ReadSpacingTable(paragraph.decorations)
                                          : UDIRC_IOERROR);
                case kTagTabs: return FromResult(ReadTabTable(paragraph.tabs));
                case kTagList: return FromResult(ReadListLevel(paragraph.list, record.listBundle));
                case kTagIndents: return FromResult(ReadIndents(paragraph.indents));
                case kTagHyphenation: return FromResult(ReadParagraphBlock28(paragraph.hyphenation));
                case kTagScriptFonts: return FromResult(ReadFontPair(paragraph.fonts));
                // The fonts belong to the list level that currentLevel selects, the same one that
                // ReadListLevel fills. That method resets hasScriptFonts through ReadScriptFonts,
                // so this tag takes effect only when it comes after kTagList.
                case kTagListScriptFonts: return FromResult(ReadFontPair(level().fonts));
                case kTagDropCap: return FromResult(ReadDropCap(paragraph.dropCap));
                case kTagTabLeaders: return FromResult(ReadTabLeaders(paragraph.tabs));
                case kTagRightToLeft: return FromResult(byte(paragraph.rightToLeft));
                // Two sizes are read in one call, into the East Asian slot and the one right after
                // it. This needs the complex slot to stay next to the East Asian one in the array.
                case kTagScriptSizes:
                    return FromResult(m_input.ReadLongs(&paragraph.fonts.sizes[udi::FontSet::kEastAsian], 2));
                case kTagLanguageId: {
                    uint32_t value = 0;
                    if (m_input.ReadU32(value) != UDIRC_OK)
                        return TagResult::kFailed;
                    // A stored 0 means that the paragraph has no language, so the language stays
                    // cleared. Otherwise the low 16 bits are used: 0x00010409 is passed on as
                    // 0x0409.
                    paragraph.language.Clear();
                    if (value != 0)
                        paragraph.language.SetFromWTLang(static_cast<uint16_t>(value));
                    return TagResult::kRead;
                }
                case kTagBreakAllCapitals: return FromResult(byte(paragraph.hyphenation.breakAllCapitals));
                case kTagLanguageLetters: {
                    uint32_t count = 0;
                    // The count is checked against the input, at two bytes for each letter, before
                    // the string is allocated, so a wrong count fails here instead of asking for a
                    // huge block of memory.
                    if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, 2))
                        return TagResult::kFailed;
                    if (count == 0)
                        return TagResult::kRead;
                    std::u16string letters(count, u'\0');
                    if (m_input.ReadShorts(letters.data(), count) != UDIRC_OK)
                        return TagResult::kFailed;
                    // The text ends at its first zero, if it has one: a count of 7 with five
                    // letters and two zeros gives five letters. Without a zero, find returns npos
                    // and substr keeps the whole string.
                    paragraph.language.SetFromIO_StrFmt(letters.substr(0, letters.find(u'\0')));
                    return TagResult::kRead;
                }
                case kTagListTextGap: return FromResult(ReadCoord(level().textGap));
                default: return TagResult::kUnknown;
            }
        });
    }
    // ReadListLevel cleans up after its own failures, but a later block can fail when both bundles
    // have already been read and are in use. That case is handled here, for both forms.
    if (result != UDIRC_OK) {
        // What else was read stays, but nothing points at a bundle that is gone.
        paragraph.fill = nullptr;
        paragraph.outline = nullptr;
        for (udi::ListLevel& entry : paragraph.list.levels) {
            entry.fill = nullptr;
            entry.outline = nullptr;
        }
        record.bundle.reset();
        record.listBundle.reset();
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

// Starts from default attributes, which also drops pointers into the record's old bundles before
// ReadParagraphAttributes releases those.
UDI_RC CBUDIReader::ReadBeginParagraph(BUDIParagraphRecord& record) {
    record.attributes = TOV_TXT_Attributes{};
    if (ReadParagraphAttributes(record) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The code pages follow from the attributes just read, so they are set after the read. They
    // are reset first so that nothing carries over from the previous paragraph, and a failed read
    // does not get this far.
    ResetCodePages();
    SetParagraphCodePages(record.attributes);
    return UDIRC_OK;
}

// Reads the columns of a text frame. withRightToLeft tells whether this block can hold the writing
// direction at all; the tagged frame uses true for block 5 and false for block 1.
UDI_RC CBUDIReader::ReadColumns(TXT_Columns& columns, bool withRightToLeft) {
    int16_t count = 0;
    if (m_input.ReadI16(count) != UDIRC_OK || count < 0)
        return UDIRC_IOERROR;
    // The value of right-to-left writing is stored only by a machine that writes that way.
    if (PexIsRTLWindow()) {
        int16_t rightToLeft = 0;
        if (withRightToLeft && m_input.ReadI16(rightToLeft) != UDIRC_OK)
            return UDIRC_IOERROR;
        // On a right-to-left machine a block without the value sets 0. On other machines the
        // member is left alone and nothing is consumed for it.
        columns.rightToLeft = rightToLeft;
    }
    // Columns beyond those that a frame holds are read and dropped.
    columns.count = std::min<int32_t>(count, TXT_Columns::kCapacity);
    for (int16_t i = 0; i < count; ++i) {
        int32_t values[2] = {};
        if (ReadCoords(values, 2) != UDIRC_OK)
            return UDIRC_IOERROR;
        if (i < TXT_Columns::kCapacity)
            columns.entries[static_cast<size_t>(i)] = {values[0], values[1]};
    }
    return UDIRC_OK;
}

// Starts from an empty record and returns either a complete one or an empty one. The narrow form
// holds only the columns and the size, in that order; the path, the texts and the attributes exist
// only as tagged blocks.
UDI_RC CBUDIReader::ReadTextFrame(BUDITextFrameRecord& record) {
    record = {};
    // The two sizes and the matrix form one block. The matrix goes directly into the record, the
    // sizes only after both reads have succeeded.
    const auto size = [&] {
        int32_t values[2] = {};
        if (ReadCoords(values, 2) != UDIRC_OK || ReadMatrix(record.transform) != UDIRC_OK)
            return UDIRC_IOERROR;
        record.firstSize = values[0];
        record.secondSize = values[1];
        return UDIRC_OK;
    };
    if (!IsTagged())
        return ReadColumns(record.columns, false) == UDIRC_OK && size() == UDIRC_OK ? UDIRC_OK : UDIRC_IOERROR;
    const UDI_RC result = ReadTags([&](uint8_t id) {
        switch (id) {
            case 1: return FromResult(ReadColumns(record.columns, false));
            case 2: return FromResult(size());
            case 3: {
                uint8_t kinds[2] = {};
                if (!m_input.Read(kinds, 2))
                    return TagResult::kFailed;
                // A first byte beyond kVJustifyFull falls back to the top, while the second byte
                // is kept as stored.
                record.verticalJustify = kinds[0] <= kVJustifyFull ? static_cast<TXT_VJustify>(kinds[0]) : kVJustifyTop;
                record.secondKind = kinds[1];
                return TagResult::kRead;
            }
            case 4:
                if (ReadPolyCurveData(record.points, record.nodeTypes) != UDIRC_OK ||
                    ReadMatrix(record.transform) != UDIRC_OK)
                    return TagResult::kFailed;
                // Set only after the points and the matrix have been read. Block 2 fills the same
                // transform, so when both blocks are present the later one decides.
                record.hasPath = true;
                return TagResult::kRead;
            case 5: return FromResult(ReadColumns(record.columns, true));
            case 6:
                for (std::u16string& text : record.texts) {
                    if (ReadTerminatedWideText(text) != UDIRC_OK)
                        return TagResult::kFailed;
                }
                return TagResult::kRead;
            case 7: return FromResult(ReadAttributeBundle(record.attributes));
            default: return TagResult::kUnknown;
        }
    });
    // A block that failed may have filled part of the record, so all of it is dropped, including
    // blocks that were read correctly.
    if (result != UDIRC_OK) {
        record = {};
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}
