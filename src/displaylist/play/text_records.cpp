// Fonts and the simple text records of the classic display list: text groups and styles, runs of characters at
// their positions, and whole runs with a font of their own.
//
// Records name fonts by their number in the font table. When a file opens, each font's description (a face name, a
// style word and a classification) is read at its offset and mapped onto an installed font; records then carry the
// face and style of the mapping.
#include <algorithm>

#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/text/encoding.h"

namespace {

using budi::StoredI32;

// Tags of 32-bit text records.
constexpr uint8_t kTagFirst = 1;
// The meaning of a numbered tag depends on the record: the second holds the transform of a text
// group, the font of a text style and the glyph string of drawn characters.
constexpr uint8_t kTagSecond = 2;
constexpr uint8_t kTagThird = 3;
constexpr uint8_t kTagFourth = 4;

// Tags of a 32-bit font description.
constexpr uint8_t kTagFontName = 1;
constexpr uint8_t kTagFontPanose = 2;
constexpr uint8_t kTagFontCharSet = 3;
constexpr uint8_t kTagFontWideName = 4;
constexpr uint8_t kTagFontTechnology = 5;

/// Face names longer than this are cut.
constexpr size_t kNarrowFaceName = 31;
/// The longest wide face name that a description may hold.
constexpr uint32_t kWideFaceName = 64;
constexpr size_t kPanoseBytes = 10;

}  // namespace

// Repacks the stored style word, whose fields lie in the opposite order. Bits 14 to 31 go to the
// bottom, and the smaller fields below them are stacked above, from bit 18 upwards. For example,
// 0x4820 has bits 14, 11 and 5 set and gives 0x01040001. Bit 0 is dropped.
FONTSTYLE BUDIFontStyleFromStored(uint32_t stored, bool wide) {
    FONTSTYLE style = (stored >> 14) & 0x3FFFF;
    style |= ((stored >> 11) & 0x7) << 18;
    style |= ((stored >> 8) & 0x7) << 21;
    style |= ((stored >> 5) & 0x7) << 24;
    style |= ((stored >> 3) & 0x3) << 27;
    // Bits 1 and 2 count only in the wide layout: a stored 0x2 gives 1 << 29 there and 0
    // otherwise.
    if (wide)
        style |= ((stored >> 1) & 0x3) << 29;
    return style;
}

// Reads one font description at its offset, queues it in `list` and notes the handle and style in
// the font's table entry. It moves the input and does not restore the position, so a caller in the
// middle of other reading has to seek again.
UDI_RC CBUDIReader::MapFont(vek::FontMappingList& list, uint16_t number) {
    BUDIFontEntry* entry = m_tables.fonts.GetNumbered(number);
    if (!entry || entry->storedValue == budi::kNoOffset || !m_input.SeekTo(entry->storedValue))
        return UDIRC_IOERROR;
    std::u16string name;
    uint32_t stored = 0;
    // The untagged description holds no character set, so PexGetCharSet supplies one. A tagged
    // description starts from 0 and keeps it unless the character-set tag is present.
    uint8_t charSet = IsTagged() ? 0 : PexGetCharSet();
    // Both forms store the narrow name and then the style word; the untagged form reads them
    // directly, the tagged one under the font-name tag.
    const auto readName = [&] {
        std::string narrow;
        if (m_input.ReadCountedString(narrow) != UDIRC_OK || m_input.ReadU32(stored) != UDIRC_OK)
            return UDIRC_IOERROR;
        // find gives npos, the largest value, when there is no zero, so the other two limits then
        // decide. The seven bytes "Abc\0xyz" are cut to 3, and a name of 40 bytes without a zero
        // to 31.
        narrow.resize(std::min({narrow.size(), narrow.find('\0'), kNarrowFaceName}));
        name = TamUtils::DataEncoding::AnsiDecode(narrow);
        return UDIRC_OK;
    };
    uint8_t panose[kPanoseBytes];
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = readName() == UDIRC_OK && m_input.Read(panose, sizeof(panose)) ? UDIRC_OK : UDIRC_IOERROR;
    } else {
        // Kept apart from `name` until all tags are read, so that the wide name wins whichever of
        // the two name tags comes first.
        std::u16string wideName;
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagFontName: return FromResult(readName());
                case kTagFontPanose:
                    return m_input.Read(panose, sizeof(panose)) ? TagResult::kRead : TagResult::kFailed;
                case kTagFontCharSet: return FromResult(m_input.ReadU8(charSet));
                case kTagFontWideName: {
                    uint32_t count = 0;
                    // The limit is checked before the string is allocated, and a longer name fails
                    // the whole description instead of being cut.
                    if (m_input.ReadU32(count) != UDIRC_OK || count > kWideFaceName)
                        return TagResult::kFailed;
                    std::u16string read(count, u'\0');
                    if (m_input.ReadShorts(read.data(), count) != UDIRC_OK)
                        return TagResult::kFailed;
                    // Without a zero, find returns npos and substr takes the whole string.
                    wideName = read.substr(0, read.find(u'\0'));
                    return TagResult::kRead;
                }
                case kTagFontTechnology: {
                    // Every installed font is of one technology here.
                    uint32_t technology = 0;
                    return FromResult(m_input.ReadU32(technology));
                }
                default: return TagResult::kUnknown;
            }
        });
        // A wide name that is absent, or starts with a zero, leaves the narrow name in force.
        if (!wideName.empty())
            name = std::move(wideName);
    }
    if (result != UDIRC_OK)
        return UDIRC_IOERROR;
    const FONTSTYLE style = BUDIFontStyleFromStored(stored, IsTagged());
    // For a tagged list the entry gets only its handle and style here; fontId is not touched.
    entry->mappingHandle = CFMAddFontInfoToBeMapped(list, name, charSet, style);
    entry->style = style;
    if (!IsTagged()) {
        // An untagged font is also looked up by family and character set at once. When that fails,
        // the function reports an error although the font is already in `list` and the entry
        // already has its handle and style.
        vek::FontFaceRecord face;
        if (!CFMGetFaceFromFamily(name, charSet, face))
            return UDIRC_IOERROR;
        entry->fontId = static_cast<uint32_t>(face.font);
    }
    return UDIRC_OK;
}

// Reads a font number, a size and, on request, an angle, and takes the face and style from the
// font table. The entry must therefore be filled before records that name it are read. Without
// `withAngle`, font.angle keeps its former value.
UDI_RC CBUDIReader::ReadFontSet(BUDIFontSet& font, bool withAngle) {
    uint16_t number = 0;
    int32_t size = 0;
    int32_t angle = 0;
    if (!IsTagged()) {
        // The number is checked before anything more is read.
        if (m_input.ReadU16(number) != UDIRC_OK || !m_tables.fonts.GetNumbered(number) || ReadCoord(size) != UDIRC_OK ||
            (withAngle && ReadAngles(&angle, 1) != UDIRC_OK))
            return UDIRC_IOERROR;
    } else {
        // The tagged form packs the fields without gaps: the number at byte 0, the size at 2 and
        // the angle at 6. That makes 6 bytes without the angle and 10 with it.
        uint8_t block[10];
        if (!m_input.Read(block, withAngle ? 10 : 6))
            return UDIRC_IOERROR;
        number = budi::StoredU16(block);
        // At a scale of exactly 1.0 the stored integer is taken as it is, without going through
        // Scaled.
        size = m_scale == 1.0 ? StoredI32(block + 2) : Scaled(StoredI32(block + 2));
        if (withAngle)
            angle = StoredI32(block + 6);
    }
    // This lookup serves both forms; for the tagged one it is the only check of the number.
    const BUDIFontEntry* entry = m_tables.fonts.GetNumbered(number);
    if (!entry)
        return UDIRC_IOERROR;
    font.fontId = entry->fontId;
    font.style = entry->style;
    font.size = size;
    if (withAngle)
        font.angle = angle;
    return UDIRC_OK;
}

// The bundle reader for untagged text styles and simple text, which adjusts the tile of the fill
// after reading. ReadBeginTextGroup calls ReadAttributeBundle directly, so its fill does not get
// this step.
UDI_RC CBUDIReader::ReadTextAttributes(std::unique_ptr<BUDIAttributes>& attributes) {
    if (ReadAttributeBundle(attributes) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (!IsTagged())
        ClearTileBit4(attributes->fill.get());
    return UDIRC_OK;
}

// The stored count is of 16-bit units, and the result is cut to the number of characters that the
// conversion returns. Callers must take the count from the vector, not from the file.
UDI_RC CBUDIReader::ReadGlyphString(std::vector<CGlbChar>& characters) {
    uint32_t count = 0;
    if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, 2))
        return UDIRC_IOERROR;
    std::u16string units(count, u'\0');
    if (m_input.ReadShorts(units.data(), count) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The conversion writes into the vector, so it needs its full size beforehand; the second
    // resize drops what was not used.
    characters.assign(count, CGlbChar{});
    characters.resize(CGlbChar::WCharToGlbChar_Buff(units, characters));
    return UDIRC_OK;
}

// Converts 16-bit codes by way of the system's ANSI code page.
UDI_RC CBUDIReader::ReadCharacterCodes(std::vector<CGlbChar>& characters, uint32_t count) {
    if (!CanRead(count, 2))
        return UDIRC_IOERROR;
    std::vector<uint16_t> codes(count);
    if (m_input.ReadShorts(codes.data(), count) != UDIRC_OK)
        return UDIRC_IOERROR;
    characters.assign(count, CGlbChar{});
    characters.resize(CGlbChar::LegacyWCHARToGlbChar_Buff(codes, characters, GetACP()));
    // Exactly one character per code is required, because positions are matched to characters by
    // index; a shorter result would shift the text against its positions.
    return characters.size() == count ? UDIRC_OK : UDIRC_IOERROR;
}

UDI_RC CBUDIReader::ReadBeginTextGroup(BUDITextGroupRecord& record) {
    record = {};
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = ReadAttributeBundle(record.attributes) == UDIRC_OK && ReadMatrix(record.transform) == UDIRC_OK
                     ? ReadRect(record.box)
                     : UDIRC_IOERROR;
        // This works from the box, which is the last field read, so it cannot be done earlier.
        if (result == UDIRC_OK)
            ScaleTileToBox(*record.attributes, record.box);
    } else {
        // The lambda takes the tags in whatever order they come. A missing transform or box keeps
        // its reset value; only a missing bundle is an error.
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagFirst: return FromResult(ReadAttributeBundle(record.attributes));
                case kTagSecond: return FromResult(ReadMatrix(record.transform));
                case kTagThird: return FromResult(ReadRect(record.box));
                default: return TagResult::kUnknown;
            }
        });
    }
    // A group draws its text with the bundle, so it cannot do without one.
    if (result != UDIRC_OK || !record.attributes) {
        record.attributes.reset();
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

// The value is stored in 16 bits in both forms and widened here; it is 0 after a failure.
UDI_RC CBUDIReader::ReadBeginTextObject(uint32_t& value) {
    value = 0;
    const auto read = [&] {
        uint16_t stored = 0;
        if (m_input.ReadU16(stored) != UDIRC_OK)
            return UDIRC_IOERROR;
        value = stored;
        return UDIRC_OK;
    };
    if (!IsTagged())
        return read();
    return ReadTags([&](uint8_t id) { return id == kTagFirst ? FromResult(read()) : TagResult::kUnknown; });
}

UDI_RC CBUDIReader::ReadBeginTextStream(BUDITextStreamRecord& record) {
    record = {};
    // The fields behind the two leading bytes, in stored order. They go straight into the record,
    // so a failed read can leave some of them set, whereas the kind is set only when all
    // succeeded.
    const auto rest = [&] {
        return ReadRect(record.box) == UDIRC_OK && m_input.ReadU16(record.firstValue) == UDIRC_OK &&
                       m_input.ReadU16(record.secondValue) == UDIRC_OK && m_input.ReadU32(record.thirdValue) == UDIRC_OK
                   ? UDIRC_OK
                   : UDIRC_IOERROR;
    };
    // Both forms store a zero byte after the kind.
    const auto read = [&] {
        uint8_t kind = 0;
        uint8_t dropped = 0;
        if (m_input.ReadU8(kind) != UDIRC_OK || m_input.ReadU8(dropped) != UDIRC_OK || rest() != UDIRC_OK)
            return UDIRC_IOERROR;
        record.kind = kind;
        return UDIRC_OK;
    };
    if (!IsTagged())
        return read();
    return ReadTags([&](uint8_t id) { return id == kTagFirst ? FromResult(read()) : TagResult::kUnknown; });
}

UDI_RC CBUDIReader::ReadTextStyle(BUDITextStyleRecord& record) {
    record = {};
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        // The untagged style ends with the font, so the flag and the pairs keep their reset
        // values.
        result = ReadTextAttributes(record.attributes) == UDIRC_OK ? ReadFontSet(record.font, true) : UDIRC_IOERROR;
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagFirst: return FromResult(ReadAttributeBundle(record.attributes));
                case kTagSecond: return FromResult(ReadFontSet(record.font, true));
                // The flag byte and the pairs share one tag; a nonzero byte counts as true.
                case kTagThird: {
                    uint8_t flag = 0;
                    if (m_input.ReadU8(flag) != UDIRC_OK || ReadValuePairVector(record.pairs) != UDIRC_OK)
                        return TagResult::kFailed;
                    record.flag = flag != 0;
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
    }
    if (result != UDIRC_OK || !record.attributes) {
        record.attributes.reset();
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadValuePairVector(std::vector<std::array<uint32_t, 2>>& pairs) {
    uint32_t count = 0;
    // A pair takes two 32-bit values, so a count of 3 needs 24 bytes. The check comes before the
    // vector is sized.
    if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, 8))
        return UDIRC_IOERROR;
    pairs.assign(count, {});
    for (auto& pair : pairs) {
        if (m_input.ReadLongs(pair.data(), 2) != UDIRC_OK)
            return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}

// The tagged form can give the same run up to three times: as codes with positions, as a glyph
// string and as glyph indices. Each later one replaces the characters of the one before, while the
// positions are kept as long as the counts agree.
UDI_RC CBUDIReader::ReadDrawChars(BUDIDrawCharsRecord& record) {
    record = {};
    // Shared by the tag handlers: it holds the length of the latest run, which the third tag
    // compares with its own and the final check uses.
    uint32_t count = 0;
    const auto plain = [&] {
        uint16_t stored = 0;
        if (m_input.ReadU16(stored) != UDIRC_OK)
            return UDIRC_IOERROR;
        count = stored;
        // Neither codes nor positions follow a count of zero.
        if (count == 0)
            return UDIRC_OK;
        return ReadCharacterCodes(record.characters, count) == UDIRC_OK ? ReadPoints(record.positions, count)
                                                                        : UDIRC_IOERROR;
    };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        result = plain();
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagFirst: return FromResult(plain());
                case kTagSecond: {
                    if (ReadGlyphString(record.characters) != UDIRC_OK)
                        return TagResult::kFailed;
                    // The string brings no positions. After 5 codes with 5 positions, a string of
                    // 4 characters sets the count to 4 and the spare position is cut at the end;
                    // one of 6 characters fails the final check unless the third tag brings a new
                    // set.
                    count = static_cast<uint32_t>(record.characters.size());
                    return TagResult::kRead;
                }
                case kTagThird: {
                    uint32_t glyphs = 0;
                    if (m_input.ReadU32(glyphs) != UDIRC_OK || !CanRead(glyphs, 2))
                        return TagResult::kFailed;
                    std::vector<uint16_t> indices(glyphs);
                    if (m_input.ReadShorts(indices.data(), glyphs) != UDIRC_OK)
                        return TagResult::kFailed;
                    record.characters.clear();
                    for (uint16_t index : indices)
                        record.characters.push_back(CGlbChar::FromGlyphIndex(index));
                    // Positions of another count are given again after the indices.
                    if (glyphs != count) {
                        // The comparison is with the count that the earlier tags left, so their
                        // order matters. With a count of 4, 4 indices are followed by nothing,
                        // while 3 indices are followed by 3 positions.
                        if (ReadPoints(record.positions, glyphs) != UDIRC_OK)
                            return TagResult::kFailed;
                        count = glyphs;
                    }
                    return TagResult::kRead;
                }
                default: return TagResult::kUnknown;
            }
        });
    }
    // Every character needs its position.
    if (result != UDIRC_OK || record.characters.size() < count || record.positions.size() < count) {
        record = {};
        return UDIRC_IOERROR;
    }
    // Drops positions beyond the last character, so that both vectors end with the same length.
    record.characters.resize(count);
    record.positions.resize(count);
    return UDIRC_OK;
}

// Reads a whole run with its own bundle, font and transform. The tagged form spreads these over
// four tags, and the check at the end makes up for tags that did not come.
UDI_RC CBUDIReader::ReadSimpleText(BUDISimpleTextRecord& record) {
    record = {};
    int32_t count = 0;
    const auto characters = [&] {
        // The count is signed here, unlike in ReadDrawChars: a negative one is refused, and the
        // largest run is 32767 characters.
        int16_t stored = 0;
        if (m_input.ReadI16(stored) != UDIRC_OK || stored < 0)
            return UDIRC_IOERROR;
        count = stored;
        if (count == 0)
            return UDIRC_OK;
        const auto n = static_cast<uint32_t>(count);
        return ReadCharacterCodes(record.characters, n) == UDIRC_OK ? ReadPoints(record.positions, n) : UDIRC_IOERROR;
    };
    const auto box = [&] {
        if (ReadRect(record.box) != UDIRC_OK)
            return UDIRC_IOERROR;
        // Tells a box that was read from the empty one left by the reset.
        record.hasBox = true;
        return UDIRC_OK;
    };
    UDI_RC result = UDIRC_OK;
    if (!IsTagged()) {
        // The untagged fields follow one another in this fixed order. The box comes last and is
        // stored only when there are characters, so reading it for an empty run would take bytes
        // that belong to something else.
        result = ReadTextAttributes(record.attributes) == UDIRC_OK && ReadFontSet(record.font, true) == UDIRC_OK &&
                         ReadMatrix(record.transform) == UDIRC_OK && characters() == UDIRC_OK
                     ? (count == 0 ? UDIRC_OK : box())
                     : UDIRC_IOERROR;
    } else {
        result = ReadTags([&](uint8_t id) {
            switch (id) {
                case kTagFirst: return FromResult(ReadAttributeBundle(record.attributes));
                case kTagSecond:
                    // The font and the transform share one tag, in this order.
                    return FromResult(ReadFontSet(record.font, true) == UDIRC_OK ? ReadMatrix(record.transform)
                                                                                 : UDIRC_IOERROR);
                case kTagThird: return FromResult(characters());
                // With a tag of its own, the box does not depend on the character count as it does
                // in the untagged form.
                case kTagFourth: return FromResult(box());
                default: return TagResult::kUnknown;
            }
        });
    }
    // `count` is set only after negative values were refused, so the cast cannot wrap.
    const auto n = static_cast<size_t>(count);
    if (result != UDIRC_OK || !record.attributes || record.characters.size() < n || record.positions.size() < n) {
        // Clears the whole record, so a failure leaves no half-read run behind.
        record = {};
        return UDIRC_IOERROR;
    }
    return UDIRC_OK;
}
