// Clipping regions, draw and fill modes, and the layer, group and object records of the classic display list.
#include <optional>

#include "core/color_context_xml.h"
#include "displaylist/classic/xref_tables.h"
#include "displaylist/play/reader.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/url.h"
#include "vekplatform/io/xml.h"
#include "vekplatform/text/encoding.h"

namespace {

using budi::StoredU32;

// Tags of 32-bit records.
constexpr uint8_t kTagFirst = 1;
// A tag's meaning depends on the record it stands in: 2 introduces the modes of a clip record, the
// wide text of a string record, the transform of a layer, and the property parts of a group or
// object.
constexpr uint8_t kTagSecond = 2;
constexpr uint8_t kTagMapping = 3;
constexpr uint8_t kTagWideName = 4;
constexpr uint8_t kTagDisplay = 5;

// Region codes as the writer stores them: the two bands exchanged.
constexpr uint16_t kRegionNone = 0;
constexpr uint16_t kRegionYBandCode = 1;
constexpr uint16_t kRegionXBandCode = 2;
constexpr uint16_t kRegionRectangle = 3;
constexpr uint16_t kRegionPath = 4;

// The stored byte is a zero-based index into these tables, not the mode itself: a draw byte of 0
// gives mode 1 and 2 gives mode 3, while 3 lies past the end and gives the default, 2.
constexpr uint32_t kDrawModes[] = {1, 2, 3};
constexpr uint32_t kDefaultDrawMode = 2;
constexpr uint32_t kFillModes[] = {1, 2};
constexpr uint32_t kDefaultFillMode = 1;

/// Clip-mode codes of the file: 1 replaces, 2 intersects.
uint32_t ClipValueOf(uint16_t code) {
    // Codes other than 2, zero included, come out as 0, so an unexpected code is treated as a
    // replacement and does not fail the record.
    return code == 2 ? 1 : 0;
}

}  // namespace

// Reads a 16-bit code and then the data that belongs to it. The region and both path arrays are
// emptied first, so a record that is used again keeps no points from an earlier path.
UDI_RC CBUDIReader::ReadRegion(BUDIClipRecord& record) {
    record.region = UDIRGN{};
    record.points.clear();
    record.nodeTypes.clear();
    uint16_t code = 0;
    if (m_input.ReadU16(code) != UDIRC_OK)
        return UDIRC_IOERROR;
    switch (code) {
        case kRegionNone: return UDIRC_OK;
        case kRegionYBandCode:
        case kRegionXBandCode: {
            int32_t values[2];
            if (ReadCoords(values, 2) != UDIRC_OK)
                return UDIRC_IOERROR;
            // Both bands are stored as the same pair of coordinates, so only the code tells which
            // axis they limit.
            record.region = code == kRegionXBandCode ? UDIRGN::OfXRange(values[0], values[1])
                                                     : UDIRGN::OfYRange(values[0], values[1]);
            return UDIRC_OK;
        }
        case kRegionRectangle: {
            tagRECT rect{};
            if (ReadRect(rect) != UDIRC_OK)
                return UDIRC_IOERROR;
            record.region = UDIRGN::OfRect(rect);
            return UDIRC_OK;
        }
        case kRegionPath: {
            // A path without points clips everything away, which the writer records as it is.
            uint16_t count = 0;
            if (m_input.ReadU16(count) != UDIRC_OK)
                return UDIRC_IOERROR;
            // All points come first, then one type byte for each: a count of 3 is followed by
            // three points and three bytes. With a count of 0 nothing more is read, and the region
            // becomes a path of zero entries over the emptied arrays.
            if (count > 0) {
                if (ReadPoints(record.points, count) != UDIRC_OK)
                    return UDIRC_IOERROR;
                record.nodeTypes.resize(count);
                if (!m_input.Read(record.nodeTypes.data(), count))
                    return UDIRC_IOERROR;
            }
            record.region = UDIRGN::OverPath({record.points.data(), record.nodeTypes.data(), count});
            return UDIRC_OK;
        }
        // The length of an unknown region's data cannot be told from its code, so reading on would
        // take the wrong bytes for the modes that follow.
        default: return UDIRC_IOERROR;
    }
}

// The untagged form holds the region and then the modes, with both required. The tagged form takes
// them as separate records through the same two readers, and whichever is absent keeps the value
// set by the reset.
UDI_RC CBUDIReader::ReadClipRegion(BUDIClipRecord& record) {
    record = BUDIClipRecord{};
    const auto readModes = [&] {
        uint16_t codes[2];
        if (m_input.ReadShorts(codes, 2) != UDIRC_OK)
            return UDIRC_IOERROR;
        // Both codes are mapped the same way, but only the first becomes the clip mode; the second
        // is kept as a plain number.
        record.mode = static_cast<UDICLIPMODE>(ClipValueOf(codes[0]));
        record.secondValue = ClipValueOf(codes[1]);
        return UDIRC_OK;
    };
    if (!IsTagged())
        return ReadRegion(record) == UDIRC_OK ? readModes() : UDIRC_IOERROR;
    // Without its region the record clips nothing, and still pairs with the removal after it.
    return ReadTags([&](uint8_t id) {
        if (id == kTagFirst)
            return FromResult(ReadRegion(record));
        return id == kTagSecond ? FromResult(readModes()) : TagResult::kUnknown;
    });
}

// Shared by the draw and fill mode records, which have a tagged form only. It writes the mode only
// when tag 1 is read, so the caller must set the default beforehand.
UDI_RC CBUDIReader::ReadModeByte(uint32_t& mode, const uint32_t* values, size_t count, uint32_t otherwise) {
    if (!IsTagged())
        return UDIRC_IOERROR;
    return ReadTags([&](uint8_t id) {
        if (id != kTagFirst)
            return TagResult::kUnknown;
        uint8_t stored = 0;
        if (m_input.ReadU8(stored) != UDIRC_OK)
            return TagResult::kFailed;
        // The bound check keeps a byte from the file from indexing past the table. With the two
        // fill modes, a byte of 1 gives 2, and a byte of 7 gives the default, 1.
        mode = stored < count ? values[stored] : otherwise;
        return TagResult::kRead;
    });
}

UDI_RC CBUDIReader::ReadDrawMode(uint32_t& mode) {
    mode = kDefaultDrawMode;
    return ReadModeByte(mode, kDrawModes, std::size(kDrawModes), kDefaultDrawMode);
}

UDI_RC CBUDIReader::ReadFillMode(uint32_t& mode) {
    mode = kDefaultFillMode;
    return ReadModeByte(mode, kFillModes, std::size(kFillModes), kDefaultFillMode);
}

// Both forms end in the same tint fields, but only the tagged one carries a second colour. The
// tint is cleared first, so the untagged form leaves that colour as Clear set it.
UDI_RC CBUDIReader::ReadTint(TINT& tint) {
    tint.Clear();
    // A kind beyond the last known one becomes Overlay, which keeps out-of-range numbers from
    // reaching the enumeration.
    const auto kindOf = [](uint8_t stored) {
        return stored <= static_cast<uint8_t>(kLastTintKind) ? static_cast<TintKind>(stored) : TintKind::Overlay;
    };
    // Each channel is a 16-bit value of which the low byte counts.
    const auto colorOf = [](const uint16_t* channels) {
        // A channel stored as 0x12FF therefore counts as 0xFF.
        return CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>(channels[0]), static_cast<uint8_t>(channels[1]),
                                      static_cast<uint8_t>(channels[2]));
    };
    if (!IsTagged()) {
        uint8_t kind[2];
        uint16_t values[6];
        uint32_t owner = 0;
        if (!m_input.Read(kind, sizeof(kind)) || m_input.ReadShorts(values, 6) != UDIRC_OK ||
            m_input.ReadU32(owner) != UDIRC_OK)
            return UDIRC_IOERROR;
        // Of the two bytes read for the kind only the first is used; the second is read to keep
        // the six values after it in step.
        tint.kind = kindOf(kind[0]);
        tint.color = colorOf(values);
        tint.amount = static_cast<int16_t>(values[3]);
        tint.extraValues = {static_cast<int16_t>(values[4]), static_cast<int16_t>(values[5])};
        tint.owner = owner;
        // The private data is updated last, once the public fields of the tint have their final
        // values.
        TNTUpdatePrivateTintData(&tint);
        return UDIRC_OK;
    }
    const UDI_RC result = ReadTags([&](uint8_t id) {
        if (id != kTagFirst)
            return TagResult::kUnknown;
        uint8_t block[24];
        if (!m_input.Read(block, sizeof(block)))
            return TagResult::kFailed;
        // The block is laid out as the kind in byte 0, nine little-endian words in bytes 2 to 19,
        // and the owner in bytes 20 to 23. Word 0 comes from bytes 2 and 3, so 0x34 followed by
        // 0x12 gives 0x1234, and word 8 comes from bytes 18 and 19.
        uint16_t words[9];
        for (int i = 0; i < 9; ++i)
            words[i] = static_cast<uint16_t>(block[2 + 2 * i] | block[3 + 2 * i] << 8);
        tint.kind = kindOf(block[0]);
        tint.color = colorOf(words);
        tint.secondColor = colorOf(words + 3);
        tint.amount = static_cast<int16_t>(words[6]);
        tint.extraValues = {static_cast<int16_t>(words[7]), static_cast<int16_t>(words[8])};
        tint.owner = StoredU32(block + 20);
        return TagResult::kRead;
    });
    if (result != UDIRC_OK)
        return UDIRC_IOERROR;
    TNTUpdatePrivateTintData(&tint);
    return UDIRC_OK;
}

// One byte tells whether two rectangles follow, source before target. When it is zero, the
// rectangles and the flags stay as they were.
UDI_RC CBUDIReader::ReadLayerMapping(BUDILayerRecord& record) {
    uint8_t present = 0;
    if (m_input.ReadU8(present) != UDIRC_OK)
        return UDIRC_IOERROR;
    if (present == 0)
        return UDIRC_OK;
    // The bit is added to flags that must already have been read. Tag 1 of a layer assigns the
    // flags as a whole, so reading it after the mapping would overwrite this bit.
    record.flags |= BUDILayerRecord::kFlagMapping;
    return ReadRect(record.mappingSource) == UDIRC_OK ? ReadRect(record.mappingTarget) : UDIRC_IOERROR;
}

UDI_RC CBUDIReader::ReadNarrowText(std::u16string& text) {
    uint16_t length = 0;
    // The length is checked against what can still be read before the buffer is allocated, so a
    // damaged length fails here.
    if (m_input.ReadU16(length) != UDIRC_OK || !CanRead(length, 1))
        return UDIRC_IOERROR;
    std::string narrow(length, '\0');
    if (!m_input.Read(narrow.data(), narrow.size()))
        return UDIRC_IOERROR;
    text = TamUtils::DataEncoding::AnsiDecode(narrow);
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadWideText(std::u16string& text) {
    uint32_t count = 0;
    if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, 2))
        return UDIRC_IOERROR;
    // A count of zero leaves the text untouched instead of clearing it, so a layer name already
    // taken from the narrow form survives an empty wide one.
    if (count == 0)
        return UDIRC_OK;
    std::u16string wide(count, u'\0');
    if (m_input.ReadShorts(wide.data(), count) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The text ends at the first null: four units holding a, b, null, c give "ab". Without a null,
    // find returns npos and substr keeps the whole string.
    text = wide.substr(0, wide.find(u'\0'));
    return UDIRC_OK;
}

UDI_RC CBUDIReader::ReadTerminatedWideText(std::u16string& text) {
    // The input reads the count again, once it is known to lie within the record.
    uint32_t count = 0;
    if (m_input.ReadU32(count) != UDIRC_OK || !CanRead(count, 2) || m_input.Seek(-4, 1) < 0)
        return UDIRC_IOERROR;
    // The seek back by four bytes has put the position on the count again, which this call expects
    // to read itself.
    return m_input.ReadCountedWideString(text);
}

UDI_RC CBUDIReader::ReadCountedText(std::string& text) {
    // The input reads the length again, once it is known to lie within the record.
    int16_t length = 0;
    // The sign has to be tested before the cast, since -1 would turn into a huge unsigned length.
    // The seek then goes back over the two bytes of the length.
    if (m_input.ReadI16(length) != UDIRC_OK || length < 0 || !CanRead(static_cast<uint64_t>(length), 1) ||
        m_input.Seek(-2, 1) < 0)
        return UDIRC_IOERROR;
    return m_input.ReadCountedString(text);
}

// The narrow and the wide form write to the same string, so when a record carries both, the one
// read later replaces the other, unless it is a wide text with a count of zero.
UDI_RC CBUDIReader::ReadStringRecord(std::u16string& text) {
    text.clear();
    if (!IsTagged())
        return ReadNarrowText(text);
    return ReadTags([&](uint8_t id) {
        if (id == kTagFirst)
            return FromResult(ReadNarrowText(text));
        return id == kTagSecond ? FromResult(ReadWideText(text)) : TagResult::kUnknown;
    });
}

UDI_RC CBUDIReader::ReadBeginLayer(BUDILayerRecord& record) {
    record = BUDILayerRecord{};
    const auto readName = [&] { return ReadNarrowText(record.name); };
    if (!IsTagged()) {
        // The conditions run from left to right and stop at the first failure, so their order is
        // the order of the fields in the file and must not be changed.
        if (m_input.ReadU16(record.firstKey) != UDIRC_OK || m_input.ReadU16(record.secondKey) != UDIRC_OK ||
            m_input.ReadU32(record.flags) != UDIRC_OK || m_input.ReadU32(record.value) != UDIRC_OK ||
            readName() != UDIRC_OK || ReadMatrix(record.transform) != UDIRC_OK)
            return UDIRC_IOERROR;
        return ReadLayerMapping(record);
    }
    return ReadTags([&](uint8_t id) {
        switch (id) {
            case kTagFirst: {
                uint8_t block[12];
                if (!m_input.Read(block, sizeof(block)))
                    return TagResult::kFailed;
                // The 12 bytes hold two 16-bit keys, then the flags at offset 4 and the value at
                // offset 8; the narrow name follows directly in the same tagged record.
                record.firstKey = static_cast<uint16_t>(block[0] | block[1] << 8);
                record.secondKey = static_cast<uint16_t>(block[2] | block[3] << 8);
                record.flags = StoredU32(block + 4);
                record.value = StoredU32(block + 8);
                return FromResult(readName());
            }
            case kTagSecond: return FromResult(ReadMatrix(record.transform));
            case kTagMapping: return FromResult(ReadLayerMapping(record));
            // This writes the same field as the narrow name of tag 1, so a wide name that is read
            // later takes its place.
            case kTagWideName: return FromResult(ReadWideText(record.name));
            case kTagDisplay: {
                uint8_t flags[3];
                uint8_t fourth = 0;
                uint16_t fifth = 0;
                uint8_t sixth = 0;
                // The colour lies between the three flag bytes and the last three values, so the
                // record is read in pieces. The fields outside the colour are assigned only after
                // the whole record has been read.
                if (!m_input.Read(flags, sizeof(flags)) || ReadColor(record.color) != UDIRC_OK ||
                    m_input.ReadU8(fourth) != UDIRC_OK || m_input.ReadU16(fifth) != UDIRC_OK ||
                    m_input.ReadU8(sixth) != UDIRC_OK)
                    return TagResult::kFailed;
                record.visible = flags[0];
                record.printable = flags[1];
                record.locked = flags[2];
                record.hostValues = {fourth, fifth, sixth};
                return TagResult::kRead;
            }
            default: return TagResult::kUnknown;
        }
    });
}

UDI_RC CBUDIReader::ReadPdfOutline(BUDIObjectProperties& properties) {
    if (ReadNarrowText(properties.texts[BUDIObjectProperties::kTitle]) != UDIRC_OK ||
        m_input.ReadU32(properties.outline.hostValue) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The outline only points into the string held by the properties, so the pointer is taken
    // after the text is final. Changing that string, or copying or moving the properties, can
    // leave it pointing to the wrong place.
    properties.outline.title = properties.texts[BUDIObjectProperties::kTitle].c_str();
    return UDIRC_OK;
}

// The first byte has a bit for each optional part, and the parts follow in a fixed order: address,
// target, hatch colour, fill colour, the shape byte, description. The shape byte has no bit and is
// read in any case.
UDI_RC CBUDIReader::ReadURL(BUDIObjectProperties& properties) {
    using namespace budi::link_parts;
    TOV_URL& url = properties.url;
    uint8_t content = 0;
    if (m_input.ReadU8(content) != UDIRC_OK)
        return UDIRC_IOERROR;
    // An absent part counts as success and leaves its pointer alone. A present one is read into
    // storage owned by the properties, and the link field then points there.
    const auto text = [&](uint8_t bit, size_t slot, const char16_t*& field) {
        if ((content & bit) == 0)
            return true;
        if (ReadNarrowText(properties.texts[slot]) != UDIRC_OK)
            return false;
        field = properties.texts[slot].c_str();
        return true;
    };
    const auto color = [&](uint8_t bit, size_t slot, CLR_COLORSPEC*& field) {
        if ((content & bit) == 0)
            return true;
        if (ReadColorRef(properties.colors[slot]) != UDIRC_OK)
            return false;
        field = &properties.colors[slot];
        return true;
    };
    uint8_t followShape = 0;
    if (!text(kAddress, BUDIObjectProperties::kAddress, url.address) ||
        !text(kTarget, BUDIObjectProperties::kTarget, url.target) || !color(kHatchColor, 0, url.hatchColor) ||
        !color(kFillColor, 1, url.fillColor) || m_input.ReadU8(followShape) != UDIRC_OK ||
        !text(kDescription, BUDIObjectProperties::kDescription, url.description))
        return UDIRC_IOERROR;
    url.followShape = followShape;
    return UDIRC_OK;
}

// Reads the box, the link and the outline entry in that order, each only if its bit is set. The
// pointers set here lead to members of the same object, so a copy of it would still point into the
// original.
UDI_RC CBUDIReader::ReadObjectPropParts(BUDIObjectProperties& properties) {
    using namespace budi::property_parts;
    uint8_t parts = 0;
    if (m_input.ReadU8(parts) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The flag byte is also what tells the player to send the properties at all.
    properties.present = parts != 0;
    OBJECT_PROP& prop = properties.prop;
    if ((parts & kBox) != 0) {
        if (ReadRect(properties.rect) != UDIRC_OK)
            return UDIRC_IOERROR;
        prop.bbox = &properties.rect;
    }
    if ((parts & kLink) != 0) {
        if (ReadURL(properties) != UDIRC_OK)
            return UDIRC_IOERROR;
        prop.url = &properties.url;
    }
    if ((parts & kOutlineEntry) != 0) {
        if (ReadPdfOutline(properties) != UDIRC_OK)
            return UDIRC_IOERROR;
        prop.documentOutline = &properties.outline;
    }
    return UDIRC_OK;
}

// Only the property parts of tag 2 are kept. The other fields, in both forms, are read to move
// past them and to fail on a record that is cut short.
UDI_RC CBUDIReader::ReadBeginGroup(BUDIObjectProperties& properties) {
    if (!IsTagged()) {
        tagRECT box{};
        uint16_t value = 0;
        uint32_t values[2];
        return ReadRect(box) == UDIRC_OK && m_input.ReadU16(value) == UDIRC_OK &&
                       m_input.ReadLongs(values, 2) == UDIRC_OK
                   ? UDIRC_OK
                   : UDIRC_IOERROR;
    }
    return ReadTags([&](uint8_t id) {
        if (id == kTagSecond)
            return FromResult(ReadObjectPropParts(properties));
        if (id != kTagFirst)
            return TagResult::kUnknown;
        uint8_t header[26];
        return m_input.Read(header, sizeof(header)) ? TagResult::kRead : TagResult::kFailed;
    });
}

// The untagged form reads nothing and leaves the properties as the caller passed them.
UDI_RC CBUDIReader::ReadBeginObject(BUDIObjectProperties& properties) {
    if (!IsTagged())
        return UDIRC_OK;
    return ReadTags([&](uint8_t id) {
        return id == kTagSecond ? FromResult(ReadObjectPropParts(properties)) : TagResult::kUnknown;
    });
}

// The record comes in with the context in force and leaves with the one that results, so the
// caller must fill in its context before the call.
UDI_RC CBUDIReader::ReadColorContext(UDI_COLORCONTEXT& record) {
    if (!IsTagged())
        return UDIRC_IOERROR;
    std::u16string text;
    if (m_input.ReadCountedWideString(text) != UDIRC_OK)
        return UDIRC_IOERROR;
    // Lists that are made and played in numbers, as the cells of a table, carry the same context again and again;
    // parsing its text is most of what reading them costs. A tree whose profiles were all known loads the same way
    // every time, so its outcome for the context in force is kept.
    struct Loaded {
        std::u16string text;
        ColorSystem::ColorContext before;
        ColorSystem::ColorContext after;
    };
    thread_local std::optional<Loaded> last;
    // Both the text and the starting context must match, because the same text can lead to
    // different results from different contexts. Only one outcome is kept per thread, so two texts
    // that alternate are parsed every time.
    if (last && last->before == record.context && last->text == text) {
        record.context = last->after;
    } else {
        WXmlDoc document;
        if (!document.LoadFromString(text))
            return UDIRC_IOERROR;
        // The starting context is copied before loading, since loading changes it in place and the
        // stored outcome needs both states.
        const ColorSystem::ColorContext before = record.context;
        bool allProfilesKnown = false;
        // A document without a context of its own leaves the one in force.
        LoadColorContextFromXml(document.GetRootNode(), record.context, u"", &allProfilesKnown);
        // If a profile was not known, the earlier entry stays as it is, and this text is parsed
        // again the next time.
        if (allProfilesKnown)
            last = Loaded{std::move(text), before, record.context};
    }
    // These three bytes follow the text in the stream and are not part of the stored outcome, so
    // they are read even when parsing was skipped.
    for (bool* flag : {&record.hasRgbProfile, &record.hasCmykProfile, &record.hasGrayProfile}) {
        uint8_t value = 0;
        if (m_input.ReadU8(value) != UDIRC_OK)
            return UDIRC_IOERROR;
        *flag = value != 0;
    }
    return UDIRC_OK;
}
