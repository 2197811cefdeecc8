// The rich-text character records of the classic display list: the formats that a paragraph's runs name by number,
// and the runs themselves.
//
// The file holds each character as a 16-bit code of a code page. A paragraph sets the code pages of its fonts; each
// format then adds the code page of its own font or language, and each character of a run is decoded in the code
// page of the format that it names.
#include <tuple>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/text/encoding.h"

namespace {

// Tags of a 32-bit format.
enum : uint8_t {
    kTagMasked = 1,
    kTagNarrowNames = 2,
    kTagInlineDrawing = 3,
    kTagLongInlineDrawing = 4,
    kTagField = 5,
    kTagLanguageId = 6,
    kTagWideNames = 7,
    kTagLanguageLetters = 8,
    kTagBackground = 9,
    kTagFeatures = 10,
};

// Tags of a 32-bit run.
enum : uint8_t {
    kTagRun = 1,
    kTagFitShifts = 2,
    kTagWideRun = 3,
};

// The bits of a format's mask: which of its values the file stores.
enum : uint16_t {
    // The font, style, fill and outline bits are copied into the format's flags unchanged, so
    // their values are tied to those of the matching TOV_TXT_CharInfo flags. The other bits are
    // translated one at a time.
    kMaskFont = 0x1,
    kMaskStyle = 0x2,
    kMaskSize = 0x4,
    kMaskAngle = 0x8,
    kMaskFill = 0x10,
    kMaskOutline = 0x20,
    kMaskVerticalShift = 0x40,
    kMaskHorizontalShift = 0x80,
    kMaskBookmark = 0x100,
    kMaskHyperlink = 0x200,
    kMaskBackground = 0x400,
};

// When the font manager reports failure, whatever it left in codePage is ignored and the fallback
// is returned.
uint32_t FontCodePage(int32_t font, uint32_t otherwise) {
    uint32_t codePage = otherwise;
    return CFMGetCodePage(font, codePage) ? codePage : otherwise;
}

}  // namespace

// --- Code pages ---

void CBUDIReader::ResetCodePages() {
    // Clearing the formats restarts their numbering at 0. Until a paragraph sets its fonts, all
    // lookups give the system code page.
    m_fontCodePages.fill(GetACP());
    m_codePage = GetACP();
    m_formatCodePages.clear();
}

// The answer comes from the paragraph's font code pages, so those must be set first. A language of
// any other category counts as Latin.
uint32_t CBUDIReader::CodePageOfLanguage(const CGlbLang& language) const {
    switch (language.GetLangCat()) {
        case LanguageCategory::ComplexScript: return m_fontCodePages[udi::FontSet::kComplex];
        case LanguageCategory::EastAsian: return m_fontCodePages[udi::FontSet::kEastAsian];
        default: return m_fontCodePages[udi::FontSet::kLatin];
    }
}

void CBUDIReader::SetParagraphCodePages(const TOV_TXT_Attributes& paragraph) {
    // The font table is filled before the paragraph's own code page is chosen, because
    // CodePageOfLanguage reads it. Formats already pushed keep the code page they were given, as
    // it was resolved when they were pushed.
    for (size_t i = 0; i < m_fontCodePages.size(); ++i)
        m_fontCodePages[i] = FontCodePage(paragraph.fonts.fontIds[i], GetACP());
    m_codePage = CodePageOfLanguage(paragraph.language);
}

// One entry is pushed whichever branch is taken, even for a format with neither font nor language,
// because runs find the entry by the format's position. A font wins over a language, and its
// fallback is the paragraph's code page, not that of the language.
void CBUDIReader::PushCharInfoCodePage(const TOV_TXT_CharInfo& info) {
    if ((info.flags & TOV_TXT_CharInfo::kFont) != 0)
        m_formatCodePages.push_back(FontCodePage(info.fontId, m_codePage));
    else if ((info.flags & TOV_TXT_CharInfo::kLanguage) != 0)
        m_formatCodePages.push_back(CodePageOfLanguage(info.language));
    else
        m_formatCodePages.push_back(m_codePage);
}

// A negative index or one past the last format means the paragraph's code page. With two formats
// read, 0 and 1 find their own entries, while -1 and 2 give m_codePage.
uint32_t CBUDIReader::GetCodePageAt(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_formatCodePages.size()
               ? m_formatCodePages[static_cast<size_t>(index)]
               : m_codePage;
}

// --- Records ---

UDI_RC CBUDIReader::ReadTerminatedCodes(std::vector<CGlbChar>& text) {
    uint32_t count = 0;
    text.clear();
    if (m_input.ReadU32(count) != UDIRC_OK)
        return UDIRC_IOERROR;
    // An empty text stays wholly empty, without a terminator, and ReadCharInfo later turns that
    // into a null pointer.
    if (count == 0)
        return UDIRC_OK;
    if (ReadCharacterCodes(text, count) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The terminator is not part of the stored count: a count of 3 leaves four elements.
    text.push_back(CGlbChar{});
    return UDIRC_OK;
}

// Reads one format into the record, which owns the texts, bundles and drawing data that its info
// refers to. The 16-bit form holds the masked values alone; the 32-bit form spreads the rest over
// tags. A failure empties the record and pushes no code page.
UDI_RC CBUDIReader::ReadCharInfo(BUDICharInfoRecord& record) {
    record = {};
    TOV_TXT_CharInfo& info = record.info;
    uint16_t mask = 0;
    bool masked = false;
    // The stored values follow one another with no markers, in the order of the tests below, and a
    // clear bit takes no bytes. Changing the order or width of one read would shift all those
    // after it. The mask is kept outside the lambda because the name and background tags depend on
    // it.
    const auto maskedValues = [&] {
        if (m_input.ReadU16(mask) != UDIRC_OK)
            return UDIRC_IOERROR;
        masked = true;
        // Font and style share one number in the font table, so it is read once if either bit is
        // set. Both values are filled in, and the flags tell which of them the format really sets.
        // A number that the table does not know fails the record.
        if ((mask & (kMaskFont | kMaskStyle)) != 0) {
            info.flags |= mask & (kMaskFont | kMaskStyle);
            uint16_t number = 0;
            if (m_input.ReadU16(number) != UDIRC_OK)
                return UDIRC_IOERROR;
            const BUDIFontEntry* entry = m_tables.fonts.GetNumbered(number);
            if (!entry)
                return UDIRC_IOERROR;
            info.fontId = static_cast<int32_t>(entry->fontId);
            info.fontStyle = entry->style;
        }
        if ((mask & kMaskSize) != 0) {
            info.flags |= TOV_TXT_CharInfo::kSize;
            if (ReadCoord(info.size) != UDIRC_OK)
                return UDIRC_IOERROR;
        }
        if ((mask & kMaskAngle) != 0) {
            info.flags |= TOV_TXT_CharInfo::kAngle;
            if (ReadAngles(&info.angle, 1) != UDIRC_OK)
                return UDIRC_IOERROR;
        }
        // Fill and outline likewise come from a single bundle. The info borrows plain pointers to
        // them, so the record must keep the bundle for as long as the info is used.
        if ((mask & (kMaskFill | kMaskOutline)) != 0) {
            info.flags |= mask & (kMaskFill | kMaskOutline);
            if (ReadTextAttributes(record.bundle) != UDIRC_OK)
                return UDIRC_IOERROR;
            info.fill = record.bundle->fill.get();
            info.outline = record.bundle->outline.get();
        }
        const auto shift = [&](uint16_t bit, uint32_t flag, int32_t& value) {
            if ((mask & bit) == 0)
                return UDIRC_OK;
            info.flags |= flag;
            // Shifts are 32 bits wide in the tagged form and signed 16 bits in the other, where
            // they are widened with their sign.
            if (IsTagged())
                return m_input.ReadI32(value);
            int16_t stored = 0;
            if (m_input.ReadI16(stored) != UDIRC_OK)
                return UDIRC_IOERROR;
            value = stored;
            return UDIRC_OK;
        };
        return shift(kMaskVerticalShift, TOV_TXT_CharInfo::kVerticalShift, info.verticalShift) == UDIRC_OK
                   ? shift(kMaskHorizontalShift, TOV_TXT_CharInfo::kHorizontalShift, info.horizontalShift)
                   : UDIRC_IOERROR;
    };
    const auto names = [&](bool wide) {
        // Without the mask of the first tag the names cannot be told apart, so the tag is passed over.
        if (!masked)
            return TagResult::kPassed;
        for (const auto& [bit, flag, name] :
             {std::tuple{kMaskBookmark, TOV_TXT_CharInfo::kBookmark, &record.bookmark},
              std::tuple{kMaskHyperlink, TOV_TXT_CharInfo::kHyperlink, &record.hyperlink}}) {
            if ((mask & bit) == 0)
                continue;
            info.flags |= flag;
            std::u16string text;
            if (wide) {
                uint32_t count = 0;
                // The count is checked against the readable data before the string is allocated.
                if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, 2))
                    return TagResult::kFailed;
                text.assign(count, u'\0');
                if (m_input.ReadShorts(text.data(), count) != UDIRC_OK)
                    return TagResult::kFailed;
                // The text ends at its first null: a count of 5 holding "ab", a null and two more
                // characters gives "ab".
                text.resize(text.find(u'\0') == std::u16string::npos ? count : text.find(u'\0'));
                // A wide name replaces a narrow one from an earlier tag. A count of 0 removes the
                // name, so the flag stays set and the pointer ends up null, while a lone null
                // character gives an empty string instead.
                name->reset();
                if (count != 0)
                    name->emplace(std::move(text));
            } else {
                if (ReadNarrowText(text) != UDIRC_OK)
                    return TagResult::kFailed;
                name->emplace(std::move(text));
            }
        }
        return TagResult::kRead;
    };
    const auto inlineDrawing = [&](bool longSize) {
        const int64_t start = GetTagStart();
        // The tag's size is counted from the tag's start, so the bytes already read are part of
        // it. With start 100, size 50 and the position now at 103, the drawing has 47 bytes.
        int64_t end = start + GetTagSize();
        if (longSize) {
            uint32_t size = 0;
            // The long form steps back over the last two bytes and reads the size again from there
            // as 32 bits. That value replaces the tag's own size.
            if (m_input.Seek(-2, 1) < 0 || m_input.ReadU32(size) != UDIRC_OK)
                return TagResult::kFailed;
            end = start + size;
        }
        // Like every count of the record, the drawing's size may not run past the record's end.
        const int64_t position = m_input.GetPosition();
        // The end is compared with the position first, since a negative difference would turn into
        // a huge unsigned count.
        if (position < 0 || end < position || !CanRead(static_cast<uint64_t>(end - position), 1))
            return TagResult::kFailed;
        // The drawing is handed on alone, as a stream of its own.
        std::vector<uint8_t> bytes(static_cast<size_t>(end - position));
        if (!m_input.Read(bytes.data(), bytes.size()))
            return TagResult::kFailed;
        record.inlineOffset = static_cast<uint32_t>(position);
        info.flags |= TOV_TXT_CharInfo::kInlineDrawing;
        info.inlineDrawing = TamUtils::MemStream::Create(std::move(bytes));
        return TagResult::kRead;
    };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = maskedValues();
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagMasked: return FromResult(maskedValues());
                case kTagNarrowNames: return names(false);
                case kTagWideNames: return names(true);
                case kTagInlineDrawing: return inlineDrawing(false);
                case kTagLongInlineDrawing: return inlineDrawing(true);
                case kTagField:
                    info.flags |= TOV_TXT_CharInfo::kField;
                    return m_input.ReadU32(info.field.type) == UDIRC_OK &&
                                   m_input.ReadU32(info.field.hostValue) == UDIRC_OK &&
                                   ReadTerminatedCodes(record.displayText) == UDIRC_OK &&
                                   ReadTerminatedCodes(record.hostText) == UDIRC_OK
                               ? TagResult::kRead
                               : TagResult::kFailed;
                case kTagLanguageId: {
                    uint32_t value = 0;
                    if (m_input.ReadU32(value) != UDIRC_OK)
                        return TagResult::kFailed;
                    // An id of 0 leaves the default language in place but still sets the flag, so
                    // without a font the code page comes from that default language.
                    if (value != 0)
                        info.language.SetFromIO_LegacyIntFmt(value);
                    info.flags |= TOV_TXT_CharInfo::kLanguage;
                    return TagResult::kRead;
                }
                case kTagLanguageLetters: {
                    uint32_t count = 0;
                    if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, 2))
                        return TagResult::kFailed;
                    std::u16string letters(count, u'\0');
                    if (m_input.ReadShorts(letters.data(), count) != UDIRC_OK)
                        return TagResult::kFailed;
                    // Here, unlike with the numeric id, the flag is set only when the letters are
                    // accepted as a language. Otherwise the tag still counts as read.
                    if (count != 0 && info.language.SetFromIO_StrFmt(letters.substr(0, letters.find(u'\0'))))
                        info.flags |= TOV_TXT_CharInfo::kLanguage;
                    return TagResult::kRead;
                }
                case kTagBackground:
                    // The background depends on the mask just as the names do, so the masked tag
                    // has to come before it.
                    if (!masked)
                        return TagResult::kPassed;
                    if ((mask & kMaskBackground) == 0)
                        return TagResult::kRead;
                    info.flags |= TOV_TXT_CharInfo::kBackgroundFill;
                    if (ReadAttributeBundle(record.backgroundBundle) != UDIRC_OK)
                        return TagResult::kFailed;
                    info.backgroundFill = record.backgroundBundle->fill.get();
                    return TagResult::kRead;
                case kTagFeatures: {
                    info.flags |= TOV_TXT_CharInfo::kFeatures;
                    std::vector<std::array<uint32_t, 2>> pairs;
                    if (ReadValuePairVector(pairs) != UDIRC_OK)
                        return TagResult::kFailed;
                    info.features.clear();
                    for (const auto& pair : pairs)
                        info.features.push_back({pair[0], pair[1]});
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
    }
    if (result != UDIRC_OK) {
        record = {};
        return UDIRC_IOERROR;
    }
    // The pointers are taken after all tags are read, because a later tag may replace a text and
    // move its storage. They point into the record itself, so its texts must not be changed or
    // moved while the info is in use.
    info.bookmark = record.bookmark ? record.bookmark->c_str() : nullptr;
    info.hyperlink = record.hyperlink ? record.hyperlink->c_str() : nullptr;
    info.field.displayText = record.displayText.empty() ? nullptr : record.displayText.data();
    info.field.hostText = record.hostText.empty() ? nullptr : record.hostText.data();
    // The push comes last, when font and language are final, and gives the format its number for
    // the runs.
    PushCharInfoCodePage(info);
    return UDIRC_OK;
}

// The tags of a run share count: the plain run sets it, the shifts take their length from it, and
// the wide run replaces it. The formats must have been read before, since decoding looks up their
// code pages.
UDI_RC CBUDIReader::ReadCharacters(BUDICharactersRecord& record) {
    record = {};
    uint32_t count = 0;
    const auto run = [&] {
        if (m_input.ReadU32(count) != UDIRC_OK)
            return UDIRC_IOERROR;
        if (count == 0)
            return UDIRC_OK;
        // A character takes four bytes, two for its code and two for its format index, so a count
        // of 10 needs 40 bytes.
        if (!CanRead(count, 4))
            return UDIRC_IOERROR;
        std::vector<uint16_t> codes(count);
        std::vector<int16_t> indices(count);
        // All the codes come first and then all the indices; the two are not interleaved.
        if (m_input.ReadShorts(codes.data(), count) != UDIRC_OK ||
            m_input.ReadShorts(indices.data(), count) != UDIRC_OK)
            return UDIRC_IOERROR;
        record.characters.assign(count, CGlbChar{});
        record.charInfoIndices.assign(indices.begin(), indices.end());
        for (uint32_t i = 0; i < count; ++i)
            record.characters[i].ImportLegacyWCHAR_FileIO(codes[i], GetCodePageAt(indices[i]));
        return UDIRC_OK;
    };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = run();
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagRun: return FromResult(run());
                case kTagFitShifts: {
                    constexpr size_t kShiftBytes = sizeof(TOV_TXT_FITTEXTSHIFT);
                    // The shifts carry no count of their own, so their tag relies on the run
                    // before it.
                    if (!CanRead(count, kShiftBytes))
                        return TagResult::kFailed;
                    record.fitShifts.assign(count, {});
                    if (!m_input.Read(record.fitShifts.data(), size_t{count} * kShiftBytes))
                        return TagResult::kFailed;
                    record.hasFitShifts = true;
                    return TagResult::kRead;
                }
                case kTagWideRun: {
                    if (ReadGlyphString(record.characters) != UDIRC_OK)
                        return TagResult::kFailed;
                    // The wide run replaces the characters but brings no format indices; those of
                    // the plain run stay. After a plain run of 5, a wide run of 7 fails the check
                    // below for want of indices, while one of 4 passes.
                    count = static_cast<uint32_t>(record.characters.size());
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
    }
    // Every character needs its format, and its shift when the run has shifts.
    if (result != UDIRC_OK || record.characters.size() < count || record.charInfoIndices.size() < count ||
        (record.hasFitShifts && record.fitShifts.size() < count)) {
        record = {};
        return UDIRC_IOERROR;
    }
    // Lists longer than the final count are cut to it, so the characters, indices and any shifts
    // end up equally long. In the case of 5 and then 4, the fifth index is dropped here.
    record.characters.resize(count);
    record.charInfoIndices.resize(count);
    if (record.hasFitShifts)
        record.fitShifts.resize(count);
    return UDIRC_OK;
}
