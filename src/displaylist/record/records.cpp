// Structure and shape records, attribute references, and the reference and index chunks written at the end.
//
// Both forms share one body per record: the 16-bit form writes the fields bare, the 32-bit form groups them into
// tagged fields. Begin records of structures hold placeholders that the matching end record patches at a fixed
// distance from the record's start, so those records keep the short form.
#include <algorithm>
#include <cstring>
#include <optional>

#include "core/color_context_xml.h"
#include "displaylist/record/writer.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/fill/hatch.h"
#include "vekgfx/core/label_templates.h"
#include "vekgfx/core/legacy/converters.h"
#include "vekgfx/core/legacy/records.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/arrowhead.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/url.h"
#include "vekgfx/fill/mirrored_tiles.h"
#include "vekgfx/fill/user_functions.h"
#include "vekgfx/port/region.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/io/base_io.h"
#include "vekplatform/math/angle.h"

namespace {

// Where the placeholders of begin records lie, from the start of the record, in the 16-bit form; the 32-bit form
// adds the header of its first field.
constexpr uint32_t kPageFieldsInRecord = 4 + 2;
// The procedure's first field opens with the flags, so its placeholders start right after the four
// bytes that precede the fields. The page's lie two bytes further on because its 16-bit number
// comes first.
constexpr uint32_t kProcedureFieldsInRecord = 4;
// Page number and layer number, 16 bits each, stand before the layer's placeholders. Adding
// anything in front of them in WriteLayerRecord means changing this distance too, or WriteEndLayer
// patches the wrong bytes.
constexpr uint32_t kLayerFieldsInRecord = 4 + 4;
constexpr uint32_t kGroupFieldsInRecord = 4;
// Only one header is added because the placeholders of all these records sit in the first field,
// before any later field could shift them.
constexpr uint32_t kFieldHeader = budi::kShortTagHeader;
/// What a poly-curve's size estimate adds to the bytes of its points.
constexpr uint32_t kPolyCurveEstimateBase = 2544;

using namespace budi::attribute_parts;

// Palette byte for a colour whose own palette has no number in the form being written. It also
// stands beside the ink type when WriteExtendedColor stores a colour by name.
constexpr uint8_t kPaletteFallback = 5;

/// The model byte of a colour type: the classic models, with two types exchanged; 0 for one without a model.
uint8_t TranslateColorModel(uint16_t type) {
    // Type 13 is stored as 17 and type 17 as 13, so a model byte must not be compared with a
    // colour type without minding this pair. The other known types keep their number.
    if (type == 13)
        return 17;
    if (type == 17)
        return 13;
    // Type 10 and everything above 27 give 0, as does type 0. WriteColorEntry answers a 0 by
    // storing black, while the level fields of WriteExtendedColor refuse the colour.
    const bool known = (type >= 1 && type <= 9) || type == 11 || type == 12 || (type >= 14 && type <= 16) ||
                       (type >= 18 && type <= 27);
    return known ? static_cast<uint8_t>(type) : 0;
}

// What readers of each level of the format know of a colour, beyond the classic models.
constexpr uint32_t kLevelClassic = 501;
// The levels are compared as numbers: WriteExtendedColor takes the greater of what the type and
// the palette ask for. A new level therefore has to be numbered in the order of what its readers
// can take.
constexpr uint32_t kLevelIndexed = 700;
constexpr uint32_t kLevelInks = 800;
constexpr uint32_t kLevelNamedInks = 1100;
constexpr uint32_t kLevelSpotPalettes = 1150;
constexpr uint32_t kLevelHighBit = 1200;
// Compared with the version of a spot colour's palette; neither ColorLevelOfType nor
// ColorLevelOfPalette returns it, so no field belongs to this level.
constexpr uint32_t kLevelSpotNames = 1301;
constexpr uint32_t kLevelDeviceN = 1300;
using budi::kFullDensity;

// Both ends belong to the range.
bool InRange(uint32_t value, uint32_t first, uint32_t last) {
    return value >= first && value <= last;
}

// Type 10 is left out. For the types accepted here TranslateColorModel returns the number
// unchanged, which is why WriteColorEntry can put a model byte through the same test as a type.
bool IsClassicColorType(uint32_t type) {
    return InRange(type, 1, 9) || type == 11 || type == 12;
}

// Each of these tests includes the one before it, as a later level of readers also takes the
// earlier models. WriteExtendedColor passes this function as a pointer to decide whether a value
// may go into the field of the indexed level.
bool IsIndexedLevelType(uint32_t type) {
    return IsClassicColorType(type) || InRange(type, 13, 14) || InRange(type, 17, 19);
}

// Says which values the named-ink fields and those after them can spell out. Types 22 and 26 are
// absent although they have a level: WriteExtendedColor replaces a named ink by its process colour
// and stores DeviceN inks through the colour library's archive instead.
bool IsNamedLevelType(uint32_t type) {
    return IsIndexedLevelType(type) || type == 15 || InRange(type, 20, 21) || InRange(type, 23, 25);
}

/// The level that a colour's type asks for; 0 for a type that no level knows.
uint32_t ColorLevelOfType(uint32_t type) {
    // The sets tested here do not overlap, so the order of the tests does not change the result.
    // Types 10, 16 and 27 match none of them and give 0, on which WriteExtendedColor writes no
    // level field.
    if (IsClassicColorType(type))
        return kLevelClassic;
    if (InRange(type, 13, 14) || InRange(type, 17, 19))
        return kLevelIndexed;
    if (InRange(type, 20, 21))
        return kLevelInks;
    if (type == 15 || InRange(type, 22, 25))
        return kLevelNamedInks;
    return type == 26 ? kLevelDeviceN : 0;
}

/// The level that a colour's palette asks for: the classic one for the first palettes; nothing for a palette that no
/// level knows, which leaves the colour to its classic value.
std::optional<uint32_t> ColorLevelOfPalette(uint32_t palette, const CLR_COLORSPEC& color) {
    // Palette 0 and palettes above 40 return nothing rather than 0. The two callers differ on
    // that: WriteColorEntry treats the missing level like the classic one, while
    // WriteExtendedColor leaves out the level field.
    if (InRange(palette, 1, 6))
        return kLevelClassic;
    if (palette == 7 || palette == 9 || InRange(palette, 12, 16))
        return kLevelIndexed;
    if (palette == 8 || palette == 10 || palette == 11 || InRange(palette, 17, 25))
        return kLevelNamedInks;
    // Here the palette number alone does not decide: the same palette asks for the DeviceN level
    // when the colour is a transparent white and for the spot palette level otherwise.
    if (InRange(palette, 26, 37))
        return color.IsPantoneTransWhite() ? kLevelDeviceN : kLevelSpotPalettes;
    if (InRange(palette, 38, 40))
        return kLevelHighBit;
    return std::nullopt;
}

/// A tile sized in percent of the object gets its size from `box`: one inch square when the box or a percentage is
/// empty.
void SizeTileToBox(TOV_TILING& tiling, const tagRECT& box) {
    // Decided once for both sides, before either is overwritten. One empty side or one zero
    // percentage makes the whole tile an inch square, so that no tile gets a width or height of
    // zero from an empty box.
    const bool boxed = box.right != box.left && box.top != box.bottom && tiling.width != 0 && tiling.height != 0;
    // A side of 5000 units at 50 percent gives 5000 * 50 / 100 = 2500. The product is taken in 64
    // bits because a large box times its percentage can pass the 32-bit range, and the absolute
    // value makes it irrelevant which way round the box's edges lie.
    const auto part = [&](int64_t length, int64_t percent) {
        return boxed ? static_cast<int32_t>(std::llabs(length * percent / 100))
                     : static_cast<int32_t>(budi::kUnitsPerInch);
    };
    const int32_t width = part(int64_t{box.right} - box.left, tiling.width);
    tiling.height = part(int64_t{box.top} - box.bottom, tiling.height);
    tiling.width = width;
}

// Numbers 1 to 40 pass unchanged and anything else becomes 0, which callers either replace by
// kPaletteFallback or refuse.
uint8_t TranslatePaletteType(uint16_t palette) {
    return palette >= 1 && palette <= 40 ? static_cast<uint8_t>(palette) : 0;
}

// Returns a view, not a copy. Callers pass the result of NarrowText directly, which works because
// the temporary string lives until the call that reads the bytes has returned; keeping the span in
// a variable would leave it pointing at freed text.
std::span<const uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Fields 2 and 3 of both page and layer records, so field 1 must be closed before the call and
// further tags start at 4. The transform comes first, then a byte that says whether the mapping's
// source and destination rectangles follow; without a mapping field 3 is that zero byte alone.
UDI_RC CBUDIWriter::WriteTransformAndMapping(const MATRIX& transform, const BUDIMapping* mapping) {
    BUDI_TRY(BeginField(2));
    BUDI_TRY(WriteMatrix(transform));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(3));
    BUDI_TRY(WriteByte(mapping ? 1 : 0));
    if (mapping) {
        const tagRECT rects[] = {mapping->source, mapping->destination};
        BUDI_TRY(WriteRects(rects));
    }
    return EndField();
}

// Opens the page's chunk, enters the page in the table, writes a begin record with placeholders
// and opens the page's scope. The caller keeps chunkOffset and hands it to WriteEndPage, which
// finds the placeholders from it.
UDI_RC CBUDIWriter::WriteBeginPage(uint32_t flags, const MATRIX& transform, const BUDIMapping* mapping,
                                   const UDIBeginPageStruct* page, uint16_t& number, uint32_t& chunkOffset) {
    // A page that the table cannot number gets no chunk either, so that what follows is not framed inside it.
    if (m_tables.pages.GetCount() >= budi::kMaxEntries)
        return UDIRC_WRITEFAILED;
    // The chunk comes before the table entry because the entry records the offset at which the
    // chunk starts. WriteIndexChunks later writes that offset into the page index.
    BUDI_TRY(OpenChunk(budi::kChunkPage, &chunkOffset));
    number = m_tables.pages.AddPage(chunkOffset);
    if (number == budi::kNoEntry)
        return UDIRC_WRITEFAILED;
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINPAGE, BUDIRecordForm::Short));
    const tagRECT emptyBox{};
    // After the number the field holds flags, box, offset of the end record, child count and
    // record count. WriteEndOfChunk patches them in exactly this order and these widths, so the
    // two have to change together. The flags given here are overwritten as well.
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteShort(number));
    BUDI_TRY(WriteLong(flags));
    BUDI_TRY(WriteRects({&emptyBox, 1}));
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(WriteShort(0));
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(EndField());
    BUDI_TRY(WriteTransformAndMapping(transform, mapping));
    // The page size has a tag only in the 32-bit form, and only if the caller supplied the page
    // structure.
    if (page && !m_form16) {
        BUDI_TRY(BeginTag(4));
        const uint32_t size[] = {static_cast<uint32_t>(page->width), static_cast<uint32_t>(page->height)};
        BUDI_TRY(WriteLongs(size));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(EndFields());
    BUDI_TRY(EndRecord());
    // The scope is pushed last, so a record that fails leaves no open scope behind.
    return PushScope(budi::kKindPage, number);
}

// Moves field past the box: by 8 bytes in the 16-bit form, by 16 in the other. The callers go on
// patching from there and so need not know how wide a box is. The sides go in the order left, top,
// right, bottom.
UDI_RC CBUDIWriter::PatchBox(uint32_t& field, const tagRECT& box) {
    for (const int32_t side : {box.left, box.top, box.right, box.bottom}) {
        if (m_form16) {
            BUDI_TRY(PatchShortAt(field, static_cast<uint16_t>(ToCoordinate16(side))));
            field += 2;
        } else {
            BUDI_TRY(PatchLongAt(field, static_cast<uint32_t>(side)));
            field += 4;
        }
    }
    return UDIRC_OK;
}

// Common end of pages and procedures: writes the end record, closes the chunk and then fills in
// what the begin record left open. fieldsInRecord says how far the placeholders lie from the start
// of that begin record.
UDI_RC CBUDIWriter::WriteEndOfChunk(int16_t code, uint32_t chunkNumber, uint32_t chunkOffset, uint32_t fieldsInRecord,
                                    const BUDIClosingValues& values) {
    // Taken before the end record is written, so the patched value names the end record itself.
    // WriteEndGroup differs: it stores the offset after its end record.
    const uint32_t endRecord = GetOffset();
    BUDI_TRY(WriteEmptyRecord(code));
    BUDI_TRY(PopChunk(chunkNumber));
    // The 8 leads from the chunk's offset to its first record. For a page in the 16-bit form with
    // its chunk at 100, the record starts at 108 and the flags lie at 100 + 8 + 6 = 114; the box
    // follows at 118, the end record's offset at 126, the child count at 130 and the record count
    // at 132.
    uint32_t field = chunkOffset + 8 + fieldsInRecord + (m_form16 ? 0 : kFieldHeader);
    BUDI_TRY(PatchLongAt(field, values.flags));
    field += 4;
    BUDI_TRY(PatchBox(field, values.box));
    BUDI_TRY(PatchLongAt(field, endRecord));
    BUDI_TRY(PatchShortAt(field + 4, values.childCount));
    return PatchLongAt(field + 6, values.recordCount);
}

UDI_RC CBUDIWriter::WriteEndPage(uint32_t chunkOffset, const BUDIClosingValues& values) {
    BUDI_TRY(WriteEndOfChunk(budi::BUDICMD_ENDPAGE, budi::kChunkPage, chunkOffset, kPageFieldsInRecord, values));
    // Keyed blocks leave value entries above the page's scope; they end with it.
    PopScopesTo(budi::kKindPage);
    return UDIRC_OK;
}

// The 16-bit form has no such record, so the call succeeds there without writing. In the 32-bit
// form the page size and layout kind are written in any case, and the label form only if there is
// one, announced by the first byte.
UDI_RC CBUDIWriter::WriteDocumentLayout(const UDIDocLayoutInfo& layout) {
    if (m_form16)
        return UDIRC_OK;
    const FORM* form = layout.labelForm;
    BUDI_TRY(BeginRecord(budi::BUDICMD_DOCUMENTLAYOUT));
    BUDI_TRY(BeginTag(1));
    BUDI_TRY(WriteByte(form ? 1 : 0));
    const uint32_t values[] = {static_cast<uint32_t>(layout.pageSize.cx), static_cast<uint32_t>(layout.pageSize.cy),
                               layout.layoutKind};
    BUDI_TRY(WriteLongs(values));
    std::u16string name;
    if (form) {
        // The layout block is copied as raw bytes into an array of 16-bit words, since WriteShorts
        // takes words and a cast would assume both the type and the alignment of the block.
        std::array<uint16_t, sizeof(form->layout) / 2> words{};
        std::memcpy(words.data(), form->layout, sizeof(form->layout));
        BUDI_TRY(WriteShorts(words));
        // A name that fills its array has no terminator; the search then ends at the end of the
        // array and the whole array is the name.
        const auto end = std::find(std::begin(form->name), std::end(form->name), u'\0');
        name.assign(std::begin(form->name), end);
        // Both forms of the name go without a terminator.
        BUDI_TRY(WriteCountedString(BytesOf(NarrowText(name))));
    }
    BUDI_TRY(EndTag());
    // The first tag holds the name in narrow text, which may lose characters; this one holds it in
    // 16-bit units, preceded by the number of units rather than of bytes.
    if (form) {
        BUDI_TRY(BeginTag(2));
        BUDI_TRY(WriteLong(static_cast<uint32_t>(name.size())));
        BUDI_TRY(WriteShorts({reinterpret_cast<const uint16_t*>(name.data()), name.size()}));
        BUDI_TRY(EndTag());
    }
    // The record is built from tags alone, so the list of tags is closed here directly, in the
    // place that EndFields takes in records shared by both forms.
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteColorContext(const UDI_COLORCONTEXT& context) {
    if (m_form16)
        return UDIRC_OK;
    // Lists that are made in numbers, as the cells of a table, write the same context again and again; its text
    // depends on nothing else, so the last one is kept.
    struct Saved {
        ColorSystem::ColorContext context;
        std::u16string text;
    };
    // One saved context per thread, so threads that write at the same time need no lock and cannot
    // exchange each other's text.
    thread_local std::optional<Saved> last;
    // Only the colour context is compared. The three profile flags do not influence the text and
    // are therefore taken from the argument on every call, also when the text is reused.
    if (!last || last->context != context.context) {
        WXmlDoc document;
        if (!document.LoadFromString(VekGfx::kColorContextDocument) ||
            !SaveColorContextToXml(document.GetRootNode(), context.context, u""))
            return UDIRC_WRITEFAILED;
        // Replaced only after the document was loaded and filled, so a context that cannot be
        // converted leaves the earlier pair of context and text matching.
        last = Saved{context.context, document.SaveToString()};
    }
    BUDI_TRY(BeginRecord(budi::BUDICMD_COLORCONTEXT));
    BUDI_TRY(WriteWideString(&last->text));
    const uint32_t flags[] = {context.hasRgbProfile, context.hasCmykProfile, context.hasGrayProfile};
    BUDI_TRY(WriteBools(flags));
    return EndRecord();
}

// Built like WriteBeginPage, but the record does not contain the procedure's number: that goes to
// the scope alone. The placeholders therefore begin two bytes earlier than in a page.
UDI_RC CBUDIWriter::WriteBeginProcedure(uint16_t number, uint32_t& chunkOffset) {
    BUDI_TRY(OpenChunk(budi::kChunkProcedure, &chunkOffset));
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINPROCEDURE, BUDIRecordForm::Short));
    const tagRECT emptyBox{};
    BUDI_TRY(BeginField(1));
    // Flags, box, end record offset, child count and record count, all zero until
    // WriteEndProcedure patches them in this order.
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(WriteRects({&emptyBox, 1}));
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(WriteShort(0));
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    BUDI_TRY(EndRecord());
    return PushScope(budi::kKindProcedure, number);
}

UDI_RC CBUDIWriter::WriteEndProcedure(uint32_t chunkOffset, const BUDIClosingValues& values) {
    BUDI_TRY(WriteEndOfChunk(budi::BUDICMD_ENDPROCEDURE, budi::kChunkProcedure, chunkOffset, kProcedureFieldsInRecord,
                             values));
    // Keyed blocks inside the procedure leave value entries above its scope; they end with it.
    PopScopesTo(budi::kKindProcedure);
    return UDIRC_OK;
}

// A layer is a record inside its page's chunk, not a chunk of its own. The table entry is made
// first because the record carries the layer's number; the caller keeps recordOffset for
// WriteEndLayer.
UDI_RC CBUDIWriter::WriteBeginLayer(uint16_t page, std::u16string_view name, const MATRIX& transform,
                                    const BUDIMapping* mapping, const UDIBeginLayerStruct* layer,
                                    const ColorSystem::ColorContext& context, uint16_t& number,
                                    uint32_t& recordOffset) {
    number = m_tables.pages.AddLayer(page, name, 0);
    if (number == budi::kNoEntry)
        return UDIRC_WRITEFAILED;
    // Read before the record is begun, so that it names the record's first byte, from which the
    // placeholders are counted.
    recordOffset = GetOffset();
    // The page is looked up and dereferenced only after AddLayer has accepted it. The reference
    // must not outlive a change of the layer list; RemoveLast below ends its use.
    BUDILayerEntry& entry = *m_tables.pages.GetNumbered(page)->layers->GetNumbered(number);
    // This is the offset that WriteIndexChunks puts into the layer index. It refuses a layer whose
    // value is below 1.
    entry.layerValue = recordOffset;
    if (const UDI_RC result = WriteLayerRecord(page, number, entry.name, transform, mapping, layer, context)) {
        // A layer without its record is no layer: its index entry would name whatever comes next.
        m_tables.pages.GetNumbered(page)->layers->RemoveLast();
        return result;
    }
    // The scope of a layer also names its page, since layers are numbered within a page and the
    // layer number alone would be ambiguous.
    return PushScope(budi::kKindLayer, number, page);
}

// Takes the name as the table stored it and writes it twice in the 32-bit form: narrow in the
// first field and in 16-bit units in tag 4.
UDI_RC CBUDIWriter::WriteLayerRecord(uint16_t page, uint16_t number, const std::u16string& name,
                                     const MATRIX& transform, const BUDIMapping* mapping,
                                     const UDIBeginLayerStruct* layer, const ColorSystem::ColorContext& context) {
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINLAYER, BUDIRecordForm::Short));
    BUDI_TRY(BeginField(1));
    const uint16_t numbers[] = {page, number};
    BUDI_TRY(WriteShorts(numbers));
    // Placeholders for the flags and the record count. They stand before the name because its
    // length varies; behind it, their distance from the start of the record would no longer be
    // fixed.
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(WriteCountedString(BytesOf(NarrowText(name))));
    BUDI_TRY(EndField());
    BUDI_TRY(WriteTransformAndMapping(transform, mapping));
    if (!m_form16) {
        BUDI_TRY(BeginTag(4));
        BUDI_TRY(WriteLong(static_cast<uint32_t>(name.size())));
        BUDI_TRY(WriteShorts({reinterpret_cast<const uint16_t*>(name.data()), name.size()}));
        BUDI_TRY(EndTag());
        // Without a layer structure the whole tag is left out, so its absence differs from a layer
        // whose states are all zero.
        if (layer) {
            BUDI_TRY(BeginTag(5));
            const uint8_t states[] = {static_cast<uint8_t>(layer->visible), static_cast<uint8_t>(layer->printable),
                                      static_cast<uint8_t>(layer->locked)};
            BUDI_TRY(WriteBytes(states));
            // The colour that marks the layer may be missing; it is stored as an invalid colour then.
            BUDI_TRY(WriteColorEntry(layer->color ? *layer->color : CLR_COLORSPEC::MakeINVALID(), context));
            BUDI_TRY(WriteByte(static_cast<uint8_t>(layer->hostValues[0])));
            BUDI_TRY(WriteShort(static_cast<uint16_t>(layer->hostValues[1])));
            BUDI_TRY(WriteByte(static_cast<uint8_t>(layer->hostValues[2])));
            BUDI_TRY(EndTag());
        }
    }
    BUDI_TRY(EndFields());
    return EndRecord();
}

// Ends the layer with an empty record and patches the begin record. No chunk is closed here, since
// WriteBeginLayer opened none.
UDI_RC CBUDIWriter::WriteEndLayer(uint32_t recordOffset, uint32_t flags, uint32_t recordCount) {
    BUDI_TRY(WriteEmptyRecord(budi::BUDICMD_ENDLAYER));
    // For a layer record at 200 in the 16-bit form the flags lie at 200 + 8 = 208 and the record
    // count at 212.
    const uint32_t field = recordOffset + kLayerFieldsInRecord + (m_form16 ? 0 : kFieldHeader);
    BUDI_TRY(PatchLongAt(field, flags));
    BUDI_TRY(PatchLongAt(field + 4, recordCount));
    PopScopesTo(budi::kKindLayer);
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::WriteBeginGroup(uint32_t& recordOffset) {
    return WriteGroupRecord(nullptr, recordOffset);
}

// The 16-bit form has no field for a group's properties, so they are dropped there and the group
// is recorded like one from WriteBeginGroup.
UDI_RC CBUDIWriter::WriteBeginGroupProps(const OBJECT_PROP& properties, uint32_t& recordOffset) {
    return WriteGroupRecord(m_form16 ? nullptr : &properties, recordOffset);
}

// Shared by both ways to begin a group. The offset handed back is the start of the record, and
// WriteEndGroup counts from it.
UDI_RC CBUDIWriter::WriteGroupRecord(const OBJECT_PROP* properties, uint32_t& recordOffset) {
    recordOffset = GetOffset();
    const tagRECT emptyBox{};
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINGROUP, BUDIRecordForm::Short));
    // Placeholders in the order box, child count, record count, end offset. That is not the order
    // used for pages and procedures, so WriteEndGroup patches them itself instead of going through
    // WriteEndOfChunk.
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteRects({&emptyBox, 1}));
    BUDI_TRY(WriteShort(0));
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(WriteLong(0));
    BUDI_TRY(EndField());
    // Properties of which the file holds nothing leave the group as one without them.
    if (const uint8_t parts = properties ? GetLinkFlags(*properties) : 0) {
        // Reached only in the 32-bit form, as both callers pass null properties in the other, and
        // only with a mask that is not zero, which WriteOptionalParts demands.
        BUDI_TRY(BeginTag(2));
        BUDI_TRY(WriteOptionalParts(*properties, parts));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(EndFields());
    return EndRecord();
}

// Builds the mask of the parts a link has, from which pointers are set. GetLinkFlags uses it to
// decide whether there is a link at all, and WriteLinkRecord to decide what to write, so that both
// agree on the same link.
uint8_t CBUDIWriter::GetEffectFlags(const TOV_URL* url) {
    using namespace budi::link_parts;
    if (!url)
        return 0;
    uint8_t flags = 0;
    flags |= url->address ? kAddress : 0;
    flags |= url->target ? kTarget : 0;
    flags |= url->hatchColor ? kHatchColor : 0;
    flags |= url->fillColor ? kFillColor : 0;
    // The bit that announces the description is also set by the follow flag, which then brings an empty description
    // with it. A description without that flag is kept as well.
    flags |= url->followShape != 0 || url->description ? kDescription : 0;
    return flags;
}

// A link object in which nothing is set yields an empty mask and does not count as a part. The
// group record then has no link entry rather than an empty one.
uint8_t CBUDIWriter::GetLinkFlags(const OBJECT_PROP& properties) {
    using namespace budi::property_parts;
    uint8_t flags = 0;
    flags |= properties.bbox ? kBox : 0;
    flags |= GetEffectFlags(properties.url) != 0 ? kLink : 0;
    flags |= properties.documentOutline ? kOutlineEntry : 0;
    return flags;
}

// Writes the mask and then the parts it names, in the order box, link, outline entry.
UDI_RC CBUDIWriter::WriteOptionalParts(const OBJECT_PROP& properties, uint8_t flags) {
    using namespace budi::property_parts;
    // Checked before the first byte goes out. An empty mask is an error too, and each bit has to
    // have its object behind it, because the pointers are dereferenced below without another test.
    if (flags == 0 || ((flags & kBox) && !properties.bbox) || ((flags & kLink) && !properties.url) ||
        ((flags & kOutlineEntry) && !properties.documentOutline))
        return UDIRC_WRITEFAILED;
    BUDI_TRY(WriteByte(flags));
    if (flags & kBox)
        BUDI_TRY(WriteRects({properties.bbox, 1}));
    if (flags & kLink)
        BUDI_TRY(WriteLinkRecord(*properties.url));
    if (flags & kOutlineEntry)
        BUDI_TRY(WriteStringAndLong(*properties.documentOutline));
    return UDIRC_OK;
}

// The mask goes first and tells a reader which of the optional parts follow; their order is fixed.
UDI_RC CBUDIWriter::WriteLinkRecord(const TOV_URL& url) {
    using namespace budi::link_parts;
    const uint8_t flags = GetEffectFlags(&url);
    BUDI_TRY(WriteByte(flags));
    if (flags & kAddress)
        BUDI_TRY(WriteNarrowText(url.address));
    if (flags & kTarget)
        BUDI_TRY(WriteNarrowText(url.target));
    if (flags & kHatchColor)
        BUDI_TRY(WriteColorRef(*url.hatchColor));
    if (flags & kFillColor)
        BUDI_TRY(WriteColorRef(*url.fillColor));
    // This byte has no bit of its own in the mask and is written for every link, between the
    // colours and the description. A link that follows its shape without having a description gets
    // 1 here and then an empty text.
    BUDI_TRY(WriteByte(url.followShape != 0 ? 1 : 0));
    if (flags & kDescription)
        BUDI_TRY(WriteNarrowText(url.description));
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::WriteStringAndLong(const PDF_OUTLINE& entry) {
    BUDI_TRY(WriteNarrowText(entry.title));
    return WriteLong(entry.hostValue);
}

// A null text is written as an empty one. WriteLinkRecord depends on that, since the follow flag
// can announce a description that is null.
UDI_RC CBUDIWriter::WriteNarrowText(const char16_t* text) {
    return WriteCountedString(BytesOf(NarrowText(text ? std::u16string_view(text) : std::u16string_view())));
}

UDI_RC CBUDIWriter::WriteEndGroup(uint32_t recordOffset, const BUDIClosingValues& values) {
    BUDI_TRY(WriteEmptyRecord(budi::BUDICMD_ENDGROUP));
    // Read after the end record, so the patched offset names whatever follows the group, and a
    // reader can use it to pass over the whole group.
    const uint32_t end = GetOffset();
    // For a group at 300 in the 16-bit form the box starts at 304; PatchBox moves on by 8, so the
    // child count lies at 312, the record count at 314 and the end offset at 318.
    uint32_t field = recordOffset + kGroupFieldsInRecord + (m_form16 ? 0 : kFieldHeader);
    BUDI_TRY(PatchBox(field, values.box));
    BUDI_TRY(PatchShortAt(field, values.childCount));
    BUDI_TRY(PatchLongAt(field + 2, values.recordCount));
    return PatchLongAt(field + 6, end);
}

// Writes key and second value in one field, then notes the block in two places: a value entry
// above the current scope with the start of the record, and the key in m_blockKeys.
UDI_RC CBUDIWriter::WriteBeginKeyedBlock(uint32_t key, uint32_t second) {
    const uint32_t start = GetOffset();
    BUDI_TRY(BeginRecord(budi::BUDICMD_BEGINKEYEDBLOCK));
    BUDI_TRY(BeginField(1));
    const uint32_t values[] = {key, second};
    BUDI_TRY(WriteLongs(values));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    BUDI_TRY(EndRecord());
    // The scope entry keeps the low 16 bits of the key only, while m_blockKeys below holds all 32.
    // Both are added once the record is complete, so a failed record leaves neither.
    PushScopeValue(static_cast<uint16_t>(key), start);
    m_blockKeys.push_back(key);
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::WriteEndKeyedBlock() {
    // Takes back the key but not the value entry, which stays until the enclosing scope is popped.
    // With no block open the key list is left alone and the end record is written all the same.
    if (!m_blockKeys.empty())
        m_blockKeys.pop_back();
    return WriteEmptyRecord(budi::BUDICMD_ENDKEYEDBLOCK);
}

// The fallback mark needs three things at once: the 32-bit form, a kind other than 0 and native
// being false. Kind 3 with native false gives a fallback mark with a tag holding 3; kind 0 gives a
// native mark without that tag, whatever native says.
UDI_RC CBUDIWriter::WriteSkipMark(uint32_t& patchOffset, uint32_t kind, bool native) {
    const bool fallback = !m_form16 && kind != 0 && !native;
    BUDI_TRY(BeginRecord(fallback ? budi::BUDICMD_FALLBACKMARK : budi::BUDICMD_NATIVEMARK, BUDIRecordForm::Short));
    BUDI_TRY(BeginField(1));
    // The offset of the value itself, not of the record. Until the caller patches it, the value
    // written is its own position.
    patchOffset = GetOffset();
    BUDI_TRY(WriteLong(patchOffset));
    BUDI_TRY(EndField());
    if (!m_form16 && kind != 0) {
        BUDI_TRY(BeginTag(2));
        BUDI_TRY(WriteLong(kind));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(EndFields());
    return EndRecord();
}

// Records hold a colour's number in the table, not the colour. The colours themselves are written
// by WriteReferenceChunks, which therefore has to come after the last record that refers to one.
UDI_RC CBUDIWriter::WriteColorRef(const CLR_COLORSPEC& color) {
    const uint16_t number = m_tables.colors.AddColorReference(color);
    if (number == budi::kNoEntry)
        return UDIRC_WRITEFAILED;
    return WriteShort(number);
}

// Works like WriteColorRef for the table of screens, whose entries WriteScreenEntry writes at the
// end.
UDI_RC CBUDIWriter::WriteScreenRef(const CLR_SCREENSPEC& screen) {
    const uint16_t number = m_tables.screens.AddScreenReference(screen);
    if (number == budi::kNoEntry)
        return UDIRC_WRITEFAILED;
    return WriteShort(number);
}

// Writes the geometry of the fountain followed by its colour stops. Each stop is a colour number
// and a position; the colours go to the shared table.
UDI_RC CBUDIWriter::WriteFountainFill(const TOV_FOUNTAINFILL& fountain) {
    const auto type = static_cast<uint16_t>(fountain.GetType());
    BUDI_TRY(BeginField(1));
    // Types 1 to 4 are stored as 0 to 3, so type 3 becomes 2. A type outside that range becomes 0,
    // the same as type 1.
    BUDI_TRY(WriteShort(type >= 1 && type <= 4 ? static_cast<uint16_t>(type - 1) : 0));
    BUDI_TRY(WriteScreenRef(fountain.GetScreenSpec()));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(fountain.GetPadding())));
    // The 16-bit form keeps the direction of the fountain's x axis; the 32-bit form its own angle.
    const int32_t angle =
        m_form16 ? TamMath::DRAWANGLE::VectorToAngle(fountain.GetMatrix().XAxis()) : fountain.GetAngle();
    BUDI_TRY(WriteAngles({&angle, 1}));
    if (m_form16) {
        const uint16_t offsets[] = {static_cast<uint16_t>(fountain.GetCenterOffsetX()),
                                    static_cast<uint16_t>(fountain.GetCenterOffsetY())};
        BUDI_TRY(WriteShorts(offsets));
    } else {
        const uint32_t offsets[] = {static_cast<uint32_t>(fountain.GetCenterOffsetX()),
                                    static_cast<uint32_t>(fountain.GetCenterOffsetY())};
        BUDI_TRY(WriteLongs(offsets));
    }
    BUDI_TRY(WriteShort(static_cast<uint16_t>(fountain.GetNumSteps())));
    const auto blend = static_cast<uint16_t>(fountain.GetLegacyBlendMode());
    // Modes 0 to 2 keep their number and any other is stored as 3.
    BUDI_TRY(WriteShort(blend <= 2 ? blend : 3));
    // The 32-bit form ends the first tag here and puts the stops into a second. The 16-bit form
    // keeps everything in one run, and the EndField after the stops closes whichever of the two is
    // open.
    if (!m_form16) {
        const int16_t rate = fountain.GetBlendRateValue();
        // A flag that the rate differs from the centred one, then the rate itself, which is
        // written in both cases.
        BUDI_TRY(WriteShort(rate != CLR_FOUNTCOLOR::kCenteredMidpoint ? 1 : 0));
        BUDI_TRY(WriteShort(static_cast<uint16_t>(rate)));
        BUDI_TRY(EndTag());
        BUDI_TRY(BeginTag(2));
    }
    const int count = fountain.GetNumColors();
    // The count goes into 16 bits, so a larger one is refused rather than cut, which would make a
    // reader take the remaining stops for something else.
    if (count < 0 || count > UINT16_MAX)
        return UDIRC_WRITEFAILED;
    BUDI_TRY(WriteShort(static_cast<uint16_t>(count)));
    for (const CLR_FOUNTCOLOR& stop : fountain.GetColors()) {
        BUDI_TRY(WriteColorRef(stop.color));
        BUDI_TRY(WriteShort(stop.position));
    }
    BUDI_TRY(EndField());
    return EndFields();
}

uint16_t CBUDIWriter::TranslateTilingFlags(uint16_t flags) {
    // Mirroring both ways has a bit of its own in the file; the size and host bits pass unchanged.
    constexpr uint16_t kKept = 0x1 | TOV_TILING::kRelativeSize | TOV_TILING::kHostFlag;
    uint16_t stored = flags & kKept;
    // Only the complete pair of mirror bits becomes the stored bit. A flag for one direction
    // passes as it is, and flags outside the kept set and the mirror bits are dropped.
    if ((flags & TOV_TILING::kMirrorBoth) == TOV_TILING::kMirrorBoth)
        stored |= TOV_TILING::kStoredMirror;
    else
        stored |= flags & TOV_TILING::kMirrorBoth;
    return stored;
}

// A block of fields with its own end, which WriteVectorFill and WriteHatchAsVectorFill place in
// the middle of a field of theirs. Sizes go as lengths, offsets and flags as 16-bit values.
UDI_RC CBUDIWriter::WriteTiling(const TOV_TILING& tiling) {
    BUDI_TRY(BeginField(1));
    const int32_t size[] = {tiling.width, tiling.height};
    BUDI_TRY(WriteLengths(size));
    const uint16_t values[] = {static_cast<uint16_t>(tiling.xOffset), static_cast<uint16_t>(tiling.yOffset),
                               static_cast<uint16_t>(tiling.rowOffset), TranslateTilingFlags(tiling.flags)};
    BUDI_TRY(WriteShorts(values));
    BUDI_TRY(EndField());
    return EndFields();
}

UDI_RC CBUDIWriter::WritePostScriptFill(const TOV_PSFILL& fill) {
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteLong(fill.functionId));
    // A negative count becomes 0 and one above the maximum is cut to it, so the loop stays inside
    // the parameter array and the count written matches the values that follow.
    const auto count = static_cast<uint16_t>(std::clamp<int16_t>(fill.parameterCount, 0, TOV_PSFILL::kMaxParameters));
    BUDI_TRY(WriteShort(count));
    for (uint16_t i = 0; i < count; ++i)
        BUDI_TRY(WriteShort(static_cast<uint16_t>(fill.parameters[i])));
    BUDI_TRY(EndField());
    // The function is named a second time by text, beside its id. If the id is not known here, the
    // text is empty.
    BUDI_TRY(BeginField(2));
    BUDI_TRY(WritePSFunctionName(fill.functionId));
    BUDI_TRY(EndField());
    return EndFields();
}

UDI_RC CBUDIWriter::AddProcedureReference(uint32_t kind, const std::array<uint64_t, 3>& values, uint64_t handle,
                                          uint64_t key, uint32_t tagValue, uint16_t& number) {
    // Tested before the table is touched, so that no procedure is entered that no scope refers to.
    // A fill can therefore be recorded only while a page, layer or procedure is open.
    if (!GetCurrentScope())
        return UDIRC_WRITEFAILED;
    // The table decides from these values whether the picture has a procedure already. The number
    // it returns is entered in the current scope under its kind.
    number = m_tables.procedures.AddProcedure(values, handle, key, kind, tagValue);
    if (number == budi::kNoEntry || number < 1)
        return UDIRC_NOMEMORY;
    return AddReferenceToScope(static_cast<uint16_t>(kind), number);
}

UDI_RC CBUDIWriter::WriteVectorFill(const TOV_VECTORFILL& fill) {
    // The picture is drawn into a procedure of its own when the file is flushed: by the fill's own function when
    // it has one, else by the caller's. Fills of one picture share the procedure.
    const std::array<uint64_t, 3> values{reinterpret_cast<uintptr_t>(fill.draw), 0, 0};
    // Only this number goes into the record; the drawing function, the data and the temporary file
    // are known to the procedure table alone. The reference is made before the fields are begun,
    // so a refused picture leaves no half-written fill fields here.
    uint16_t number = 0;
    BUDI_TRY(AddProcedureReference(budi::kProcedureVector, values, reinterpret_cast<uintptr_t>(fill.data),
                                   fill.tempFile, BlockKey(), number));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteShort(number));
    BUDI_TRY(WriteTiling(fill.tiling));
    BUDI_TRY(WriteRects({&fill.mappingRect, 1}));
    BUDI_TRY(EndField());
    // The rectangle of the picture's contents has a place in the 32-bit form only; the mapping
    // rectangle above goes into both.
    if (!m_form16) {
        BUDI_TRY(BeginTag(2));
        BUDI_TRY(WriteRects({&fill.contentRect, 1}));
        BUDI_TRY(EndTag());
    }
    return EndFields();
}

// A run of plain values without tags, so the order alone tells a reader what is what. The
// texture's id is not stored, only whether it has one.
UDI_RC CBUDIWriter::WriteTextureParams(const TOV_TXRINFO& info) {
    BUDI_TRY(WriteByte(info.id != 0 ? 1 : 0));
    BUDI_TRY(WriteLong(info.hostValues[0]));
    BUDI_TRY(WriteShort(info.hostValues[1]));
    for (const TOV_TXRINFO::Name& name : info.names) {
        // The names lie in arrays of fixed size and may fill them without a terminator, in which
        // case the search stops at the end of the array.
        const auto end = std::find(name.begin(), name.end(), u'\0');
        BUDI_TRY(WriteString(NarrowText({name.data(), static_cast<size_t>(end - name.begin())})));
    }
    // Limited to the size of the parameter array, and written after the limit is applied, so that
    // the count and the number of parameters that follow agree.
    const uint16_t count = std::min(info.parameterCount, TOV_TXRINFO::kMaxParameters);
    BUDI_TRY(WriteShort(count));
    for (uint16_t i = 0; i < count; ++i)
        BUDI_TRY(WriteShorts(info.parameters[i]));
    return UDIRC_OK;
}

// A texture is first stored as a vector fill, complete with its procedure number and tiling, and
// then by its own parameters in the same field.
UDI_RC CBUDIWriter::WriteTextureFill(const TOV_TEXTUREFILL& fill) {
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteVectorFill(fill));
    BUDI_TRY(WriteTextureParams(fill.info));
    BUDI_TRY(EndField());
    if (!m_form16) {
        // The names again, whole, for readers that take them as they were given.
        BUDI_TRY(BeginTag(2));
        for (const TOV_TXRINFO::Name& name : fill.info.names) {
            const auto end = std::find(name.begin(), name.end(), u'\0');
            const auto units = static_cast<uint32_t>(end - name.begin());
            BUDI_TRY(WriteLong(units));
            BUDI_TRY(WriteShorts({reinterpret_cast<const uint16_t*>(name.data()), units}));
        }
        BUDI_TRY(EndTag());
    }
    return EndFields();
}

// Writes the body of a fill without its type. WriteFill calls it for the fill that is stored and a
// second time for the given fill when a mirrored tile was replaced, putting the type in front on
// both occasions. A type without a body writes nothing and succeeds.
UDI_RC CBUDIWriter::WriteFillPart(const TOV_FILL& fill, TovFillType type) {
    switch (type) {
        case TovFillType::Uniform:
            BUDI_TRY(BeginField(1));
            BUDI_TRY(WriteColorRef(fill.GetUniform().color));
            BUDI_TRY(WriteScreenRef(fill.GetUniform().screen));
            BUDI_TRY(EndField());
            return EndFields();
        case TovFillType::Fountain: return WriteFountainFill(fill.GetFountain());
        case TovFillType::PostScript: return WritePostScriptFill(fill.GetPostScript());
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return WriteTwoColorBitmapFill(fill.GetMonoBitmap());
        case TovFillType::ColorBitmap: return WriteVectorFill(fill.GetColorBitmap());
        case TovFillType::Vector: return WriteVectorFill(fill.GetVector());
        case TovFillType::Texture: return WriteTextureFill(fill.GetTexture());
        default: return UDIRC_OK;
    }
}

// The handle is the tile's address, as entered in the procedure table. It is compared with the
// tiles the writer owns and not dereferenced, so an unknown handle gives null. The writer keeps
// ownership of the tile returned.
const BUDIHatchTile* CBUDIWriter::FindHatchTile(uint64_t handle) const {
    const auto found = std::ranges::find_if(
        m_hatchTiles, [&](const auto& tile) { return reinterpret_cast<uintptr_t>(tile.get()) == handle; });
    return found != m_hatchTiles.end() ? found->get() : nullptr;
}

// Destroys the tile and the copy of the fill in it, after which a pointer from FindHatchTile no
// longer holds. An unknown handle changes nothing.
void CBUDIWriter::ReleaseHatchTile(uint64_t handle) {
    std::erase_if(m_hatchTiles, [&](const auto& tile) { return reinterpret_cast<uintptr_t>(tile.get()) == handle; });
}

UDI_RC CBUDIWriter::WriteHatchAsVectorFill(const TOV_FILL& fill, const tagRECT& box, const MATRIX& matrix) {
    // The tile owns a copy of the fill, as it is needed when the procedure is drawn, after this
    // call has returned and the caller's fill may be gone.
    auto tile = std::make_unique<BUDIHatchTile>();
    tile->fill = std::make_unique<TOV_FILL>(fill);
    tile->box = box;
    tile->matrix = matrix;
    // Taken before the tile is moved into the list, since the local pointer is null afterwards.
    // Moving a unique_ptr does not move its object, so the address stays valid as a handle even
    // when the list grows.
    const auto handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(tile.get()));
    m_hatchTiles.push_back(std::move(tile));
    uint16_t number = 0;
    // Without a procedure nothing refers to the tile, so it is taken out of the list again.
    if (const UDI_RC result = AddProcedureReference(budi::kProcedureHatch, {}, handle, 0, BlockKey(), number)) {
        ReleaseHatchTile(handle);
        return result;
    }
    // The tile covers the box, in units of the object's size, for readers that draw it as a plain pattern.
    constexpr uint16_t kHatchTileFlags = TOV_TILING::kRelativeSize | TOV_TILING::kHostFlag;
    TOV_TILING tiling;
    // Both edges count as part of the tile: a box from 0 to 999 gives a width of 1000. The
    // difference is taken in 64 bits, as the edges may lie at opposite ends of the 32-bit range.
    tiling.width = static_cast<int32_t>(std::llabs(int64_t{box.right} - box.left) + 1);
    tiling.height = static_cast<int32_t>(std::llabs(int64_t{box.top} - box.bottom) + 1);
    tiling.flags = kHatchTileFlags;
    // The same layout as WriteVectorFill writes, so a reader finds an ordinary vector pattern.
    // Tags are used without asking for the form, because CanRecordFill refuses hatches in the
    // 16-bit form.
    BUDI_TRY(BeginTag(1));
    BUDI_TRY(WriteShort(number));
    BUDI_TRY(WriteTiling(tiling));
    BUDI_TRY(WriteRects({&box, 1}));
    BUDI_TRY(EndTag());
    BUDI_TRY(BeginTag(2));
    BUDI_TRY(WriteRects({&box, 1}));
    BUDI_TRY(EndTag());
    return WriteTagByte();
}

UDI_RC CBUDIWriter::WriteHatchFill(const TOV_HATCHFILL& hatch) {
    // An invalid background means none. The byte says so, since a colour number for it would be
    // taken as a real colour.
    const bool colored = !hatch.background.IsInvalid();
    BUDI_TRY(WriteByte(colored ? 1 : 0));
    if (colored)
        BUDI_TRY(WriteColorRef(hatch.background));
    BUDI_TRY(WriteScreenRef(hatch.screen));
    BUDI_TRY(WriteLong(hatch.flags));
    const double scales[] = {hatch.lengthScale, hatch.penWidthScale};
    BUDI_TRY(WriteDoubles(scales));
    // The names go out at the full length of their arrays, with no count, so every hatch takes the
    // same room for them.
    for (const TOV_HATCHFILL::Name& name : hatch.names)
        BUDI_TRY(WriteShorts({reinterpret_cast<const uint16_t*>(name.data()), name.size()}));
    // The limit is that of a 16-bit count although the count is stored in 32 bits.
    if (hatch.lines.size() > UINT16_MAX)
        return UDIRC_WRITEFAILED;
    BUDI_TRY(WriteLong(static_cast<uint32_t>(hatch.lines.size())));
    for (const TOV_HATCHLINE& line : hatch.lines) {
        const uint32_t values[] = {static_cast<uint32_t>(line.origin.x), static_cast<uint32_t>(line.origin.y),
                                   static_cast<uint32_t>(line.stagger), static_cast<uint32_t>(line.spacing)};
        BUDI_TRY(WriteLongs(values));
        BUDI_TRY(WriteAngles({&line.angle, 1}));
        // Each line has its outline stored as WriteOutlineRef stores it for shapes: number, dash
        // unit, miter limit and what else applies, so lines differ in length and have to be read
        // in sequence.
        BUDI_TRY(WriteOutlineRef(line.outline));
    }
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::WriteHatch(const TOV_FILL& fill, const tagRECT& box, const MATRIX* fillMatrix,
                               const MATRIX* secondMatrix) {
    // Without a box and a matrix the hatch cannot be placed, and is stored as no fill.
    const bool placed = fillMatrix && (box.left != 0 || box.top != 0 || box.right != 0 || box.bottom != 0);
    // The type says vector pattern, not hatch, so that readers without hatches can draw the
    // procedure. The hatch itself follows in tag 4.
    BUDI_TRY(BeginTag(1));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(placed ? TovFillType::Vector : TovFillType::None)));
    if (placed)
        BUDI_TRY(WriteHatchAsVectorFill(fill, box, *fillMatrix));
    BUDI_TRY(EndTag());
    // A hatch names the identity as its fill matrix, also when it cannot be placed: its own matrix goes with it.
    if (fillMatrix) {
        BUDI_TRY(BeginTag(2));
        BUDI_TRY(WriteMatrix(MATRIX()));
        BUDI_TRY(EndTag());
    }
    if (secondMatrix) {
        BUDI_TRY(BeginTag(3));
        BUDI_TRY(WriteMatrix(*secondMatrix));
        BUDI_TRY(EndTag());
    }
    if (placed) {
        // The hatch itself, for readers that draw it, from the corner of the box.
        MATRIX anchored = *fillMatrix;
        // Moves a copy of the matrix to the left and bottom edges: with dx 10 and a left edge of
        // 200 the stored dx is 210. The caller's matrix stays as it is.
        anchored.dx += box.left;
        anchored.dy += box.bottom;
        BUDI_TRY(BeginTag(4));
        BUDI_TRY(WriteMatrix(anchored));
        BUDI_TRY(WriteHatchFill(fill.GetHatch()));
        BUDI_TRY(EndTag());
    }
    return WriteTagByte();
}

// Stores the type, the body and the matrices of a fill, in this order. The box serves for tiles
// sized relative to the object and for placing hatches.
UDI_RC CBUDIWriter::WriteFill(const TOV_FILL& given, const tagRECT& box, const MATRIX* fillMatrix,
                              const MATRIX* secondMatrix) {
    // Refused before anything is written or entered in a table. A monochrome bitmap fill without a
    // bitmap ends here, as does a hatch in the 16-bit form.
    if (!CanRecordFill(&given, m_form16))
        return UDIRC_WRITEFAILED;
    if (given.GetType() == TovFillType::Hatch)
        return WriteHatch(given, box, fillMatrix, secondMatrix);
    // A tile mirrored one way only is stored as a wider or higher tile that holds its mirror image.
    const TOV_FILL* fill = &given;
    // The simulation works on a new fill and leaves the given one alone. If it reports 0, the
    // given fill is stored as it stands.
    if (given.GetTOVTiling() && GFXIsMirroredPattern(&given, true)) {
        auto simulated = std::make_unique<TOV_FILL>();
        if (GFXSimulateMirroredPattern(simulated.get(), &given, 0) != 0) {
            // The writer keeps the new fill because WriteVectorFill enters pointers taken from it
            // in the procedure table, and they are used only when the procedures are drawn.
            m_createdFills.push_back(std::move(simulated));
            fill = m_createdFills.back().get();
        }
    }
    const TovFillType type = fill->GetType();
    BUDI_TRY(BeginField(1));
    // A colour bitmap is a picture like a vector pattern; the short form knows only the latter.
    const bool asVector = m_form16 && type == TovFillType::ColorBitmap;
    BUDI_TRY(WriteShort(static_cast<uint16_t>(asVector ? TovFillType::Vector : type)));
    const TOV_VECTORFILL* picture = fill->GetPicture();
    const bool twoColor = type == TovFillType::MonoBitmap || type == TovFillType::MonoBitmapFixed;
    // The short form has no tiles relative to the object: the tile takes its size from the shape's box.
    if (m_form16 && picture && type != TovFillType::Texture && picture->tiling.HasRelativeSize()) {
        // A copy receives the computed size, so the caller's fill keeps its percentages. The copy
        // may go away after the call: what the procedure table takes from it are the values of its
        // pointers, not its address.
        TOV_VECTORFILL sized = *picture;
        SizeTileToBox(sized.tiling, box);
        BUDI_TRY(WriteVectorFill(sized));
    } else if (m_form16 && twoColor && fill->GetMonoBitmap().tiling.HasRelativeSize()) {
        TOV_MONOBMPFILL sized = fill->GetMonoBitmap();
        SizeTileToBox(sized.tiling, box);
        BUDI_TRY(WriteTwoColorBitmapFill(sized));
    } else {
        BUDI_TRY(WriteFillPart(*fill, type));
    }
    BUDI_TRY(EndField());
    if (!m_form16) {
        // The fill matrix has tag 2 and the second matrix tag 3. One that is null has no tag at
        // all, which a reader can tell from an identity matrix.
        for (const auto& [tag, matrix] : {std::pair{uint8_t{2}, fillMatrix}, std::pair{uint8_t{3}, secondMatrix}}) {
            if (!matrix)
                continue;
            BUDI_TRY(BeginTag(tag));
            BUDI_TRY(WriteMatrix(*matrix));
            BUDI_TRY(EndTag());
        }
    }
    // When a simulated tile was stored above, the fill as it was given follows with its own type,
    // so that a reader that can mirror tiles has the original. Pictures then get a second
    // procedure reference.
    if (!m_form16 && fill != &given) {
        BUDI_TRY(BeginTag(5));
        BUDI_TRY(WriteShort(static_cast<uint16_t>(given.GetType())));
        BUDI_TRY(WriteFillPart(given, given.GetType()));
        BUDI_TRY(EndTag());
    }
    return EndFields();
}

UDI_RC CBUDIWriter::WriteWideLine(const TOV_OUTLINE& outline) {
    if (!outline.IsWideline() || !outline.wideline)
        return UDIRC_OK;
    BUDI_TRY(BeginTag(3));
    // The type is written for any wide line. If it is not of the kind that GetVaroWideline
    // returns, the tag holds nothing else.
    BUDI_TRY(WriteLong(outline.wideline->GetType()));
    if (const TOV_VARO_WIDELINE* line = outline.GetVaroWideline()) {
        if (line->entries.size() > UINT16_MAX)
            return UDIRC_WRITEFAILED;
        const uint32_t head[] = {line->threadWidth, line->gridPositions, static_cast<uint32_t>(line->entries.size())};
        BUDI_TRY(WriteLongs(head));
        const auto writeValues = [&](std::span<const int32_t> values) {
            return WriteLongs({reinterpret_cast<const uint32_t*>(values.data()), values.size()});
        };
        // An entry consists of five values, two bytes that announce the optional parts, and then
        // those parts. As the parts vary in length, the entries can only be read one after the
        // other.
        for (const TOV_VARO_WIDELINE_ENTRY& entry : line->entries) {
            const uint32_t values[] = {static_cast<uint32_t>(entry.position), static_cast<uint32_t>(entry.span),
                                       entry.widthDivisor, entry.capCode, entry.joinCode};
            BUDI_TRY(WriteLongs(values));
            const uint8_t parts[] = {static_cast<uint8_t>(entry.cyclical ? 1 : 0),
                                     static_cast<uint8_t>(entry.style ? 1 : 0)};
            BUDI_TRY(WriteBytes(parts));
            if (entry.cyclical) {
                const TOV_VARO_CYCLICAL_LINE& cyclical = *entry.cyclical;
                const uint32_t styles = cyclical.GetNumberOfStyles();
                const bool profile = !cyclical.profile.empty();
                // There is one profile value and two figures for each style: with 3 styles the
                // lists hold 3 and 6 values. Only the number of styles is written, so a list of
                // another length would shift everything after it. An empty list is allowed and is
                // announced by a 0 below.
                const bool figures = !cyclical.figures.empty();
                // The lists are written at the length that the count gives them.
                if ((profile && cyclical.profile.size() != styles) ||
                    (figures && cyclical.figures.size() != 2 * styles))
                    return UDIRC_WRITEFAILED;
                const uint32_t counts[] = {styles, cyclical.periodFactor, cyclical.hostValue};
                BUDI_TRY(WriteLongs(counts));
                const uint8_t lists[] = {static_cast<uint8_t>(profile ? 1 : 0), static_cast<uint8_t>(figures ? 1 : 0)};
                BUDI_TRY(WriteBytes(lists));
                BUDI_TRY(writeValues(cyclical.profile));
                BUDI_TRY(writeValues(cyclical.figures));
            }
            if (entry.style) {
                const TOV_VARO_WIDELINE_STYLE& style = *entry.style;
                BUDI_TRY(WriteLong(static_cast<uint32_t>(style.lengths.size())));
                BUDI_TRY(writeValues(style.lengths));
                const uint8_t flags[] = {static_cast<uint8_t>(style.hollow), static_cast<uint8_t>(style.bar)};
                BUDI_TRY(WriteBytes(flags));
            }
        }
    }
    return EndTag();
}

// Enters the outline in the table and writes its number. That is all the 16-bit form has; the
// other adds in tags what the table entries do not hold.
UDI_RC CBUDIWriter::WriteOutlineRef(const TOV_OUTLINE& outline) {
    // All tables are passed along because an outline is itself stored as numbers of a style,
    // screen, colour, arrowhead pair, pen and dash pattern.
    const uint16_t number = m_tables.outlines.AddOutlineReference(m_tables, outline, BlockKey());
    if (number == budi::kNoEntry || number == 0)
        return UDIRC_WRITEFAILED;
    if (m_form16)
        return WriteShort(number);
    BUDI_TRY(BeginTag(1));
    BUDI_TRY(WriteShort(number));
    BUDI_TRY(EndTag());
    // A local copy, because the conversion is given its address and can change it. Only the unit
    // is of use here; the dash lengths go out with the table, through WriteDotDashEntry.
    uint32_t dashUnit = outline.dashUnit;
    TOV_DOTDASHSPEC16 converted{};
    CNVVEK_DotDash32To16(&outline.dashes, &converted, &dashUnit);
    BUDI_TRY(BeginTag(2));
    BUDI_TRY(WriteLong(dashUnit));
    BUDI_TRY(EndTag());
    // The miter limit comes before the wide line, as readers of the format have always found them.
    BUDI_TRY(BeginTag(4));
    BUDI_TRY(WriteLong(static_cast<uint32_t>(outline.GetMiterLimit())));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteWideLine(outline));
    BUDI_TRY(WriteArrowAttrib(outline.startArrowPlacement, true));
    BUDI_TRY(WriteArrowAttrib(outline.endArrowPlacement, false));
    BUDI_TRY(BeginTag(7));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(outline.strokePosition)));
    BUDI_TRY(EndTag());
    return WriteTagByte();
}

// Tells whether WriteFill can store the fill in the given form. No fill at all counts as storable.
bool CBUDIWriter::CanRecordFill(const TOV_FILL* fill, bool form16) {
    if (!fill)
        return true;
    switch (fill->GetType()) {
        // The short form has no hatches.
        case TovFillType::Hatch: return !form16;
        case TovFillType::None:
        case TovFillType::Uniform:
        case TovFillType::Fountain:
        case TovFillType::PostScript:
        case TovFillType::ColorBitmap:
        case TovFillType::Vector:
        case TovFillType::Texture: return true;
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return fill->GetMonoBitmap().bitmap != nullptr;
        default: return false;
    }
}

// Answers for a whole bundle without writing anything, so a caller can choose another way to
// record a shape before its record is begun. An outline of type none passes even if it is marked
// as a wide line.
bool CBUDIWriter::CanRecordAttributes(const DISPATTRIB* bundle, bool form16) {
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    const bool fillKept = CanRecordFill(fill, form16);
    // Only the long form keeps wide lines, of the kind that is drawn.
    const bool outlineKept =
        !outline || outline->IsNone() || !outline->IsWideline() || (!form16 && outline->GetVaroWideline());
    return fillKept && outlineKept && CanRecordLens(SimpleLensOrNull(bundle), form16);
}

// Starts the body of shape records: one byte saying which of fill, outline, lens and container
// follow, then those parts in that order. Absent parts and parts of type none take no room.
UDI_RC CBUDIWriter::WriteAttributeRefs(const DISPATTRIB* bundle, const tagRECT& box) {
    const TOV_FILL* fill = SimpleFillOrNull(bundle);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(bundle);
    uint8_t flags = 0;
    if (fill && !fill->IsNone())
        flags |= kHasFill;
    if (outline && outline->GetType() != kOutlineNone)
        flags |= kHasOutline;
    const TOV_LENS* lens = SimpleLensOrNull(bundle);
    if (lens && !lens->IsNone())
        flags |= kHasLens;
    if (bundle && bundle->container)
        flags |= kHasContainer;
    BUDI_TRY(WriteByte(flags));
    if (flags & kHasFill) {
        // A hatch is placed from the corner of the box as it is drawn, also when the bundle gives no matrix.
        const MATRIX identity;
        // Only a hatch gets the identity in place of a missing matrix, because WriteHatch stores a
        // hatch without a matrix as no fill. For other fills the null goes on to WriteFill, which
        // then leaves out the tag. The fill came out of the bundle, so the bundle is not null
        // here.
        const MATRIX* fillMatrix =
            bundle->fillMatrix || fill->GetType() != TovFillType::Hatch ? bundle->fillMatrix : &identity;
        BUDI_TRY(WriteFill(*fill, box, fillMatrix, bundle->lensMatrix));
    }
    if (flags & kHasOutline)
        BUDI_TRY(WriteOutlineRef(*outline));
    if (flags & kHasLens)
        BUDI_TRY(WriteLens(*lens, box));
    if (flags & kHasContainer)
        BUDI_TRY(WriteContainer(*bundle->container));
    return UDIRC_OK;
}

UDI_RC CBUDIWriter::WriteRectangle(const UDI_RECTANGLE& rectangle, const tagRECT& box) {
    BUDI_TRY(BeginRecord(budi::BUDICMD_RECTANGLE));
    BUDI_TRY(BeginField(1));
    // The box goes along because hatches and tiles sized relative to the object are worked out
    // from it. It is stored once more after the geometry.
    BUDI_TRY(WriteAttributeRefs(rectangle.attrib, box));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(2));
    const int32_t lengths[] = {rectangle.centerX, rectangle.centerY, rectangle.width, rectangle.height};
    BUDI_TRY(WriteLengths(lengths));
    // The corner radius is a length; the 16-bit form keeps it in thousandths of an inch in a 32-bit field.
    const uint32_t radius = m_form16 ? static_cast<uint32_t>(rectangle.cornerRadius / budi::kUnitsPerCoordinate16)
                                     : static_cast<uint32_t>(rectangle.cornerRadius);
    BUDI_TRY(WriteLong(radius));
    BUDI_TRY(WriteAngles({&rectangle.rotation, 1}));
    BUDI_TRY(WriteRects({&box, 1}));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteEllipse(const UDI_ELLIPSE& ellipse, const tagRECT& box) {
    BUDI_TRY(BeginRecord(budi::BUDICMD_ELLIPSE));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteAttributeRefs(ellipse.attrib, box));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(2));
    const int32_t lengths[] = {ellipse.centerX, ellipse.centerY, ellipse.width, ellipse.height};
    BUDI_TRY(WriteLengths(lengths));
    const int32_t angles[] = {ellipse.startAngle, ellipse.endAngle, ellipse.rotation};
    BUDI_TRY(WriteAngles(angles));
    // Any value but 0 means a pie and is stored as 1.
    BUDI_TRY(WriteByte(ellipse.pie != 0 ? 1 : 0));
    BUDI_TRY(WriteRects({&box, 1}));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WritePolyCurve(const UDI_POLYCURVE& curve, const tagRECT& box, const UDI_BSPLINEDATA* spline) {
    // Missing arrays are accepted only for a curve without points. The count is stored in 16 bits,
    // so a longer curve is refused instead of being cut.
    if (curve.count > UINT16_MAX || (curve.count > 0 && (!curve.points || !curve.nodeTypes)))
        return UDIRC_WRITEFAILED;
    // The control points are counted in 16 bits like the curve's own.
    const bool withSpline = !m_form16 && spline && spline->count > 0;
    if (withSpline && (spline->count > UINT16_MAX || !spline->controlPoints))
        return UDIRC_WRITEFAILED;
    // Long curves take the long form from a size estimated by their point count alone, as readers expect; a
    // shorter curve whose attributes or control points make it outgrow the short form takes it too.
    const uint32_t bytesPerPoint = m_form16 ? 5 : 9;
    // A point takes two coordinates and a type byte: 2 * 2 + 1 = 5 bytes or 2 * 4 + 1 = 9. A curve
    // of 1000 points is estimated at 9 * 1000 + 2544 = 11544 in the 32-bit form and at 7544 in the
    // other. With at most 65535 points the product stays far inside 32 bits.
    const bool estimatedLong = bytesPerPoint * curve.count + kPolyCurveEstimateBase > budi::kMaxShortRecord;
    BUDI_TRY(BeginRecord(budi::BUDICMD_POLYCURVE, estimatedLong ? BUDIRecordForm::Long : BUDIRecordForm::Fitting));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteAttributeRefs(curve.attrib, box));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(2));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(curve.count)));
    BUDI_TRY(WritePoints({curve.points, curve.count}));
    BUDI_TRY(WriteBytes({reinterpret_cast<const uint8_t*>(curve.nodeTypes), curve.count}));
    BUDI_TRY(EndField());
    BUDI_TRY(BeginField(3));
    BUDI_TRY(WriteRects({&box, 1}));
    BUDI_TRY(EndField());
    if (!m_form16) {
        // Present without contents in every curve of the 32-bit form, whether or not control
        // points follow in tag 5.
        BUDI_TRY(BeginTag(4));
        BUDI_TRY(EndTag());
    }
    if (withSpline) {
        BUDI_TRY(BeginTag(5));
        BUDI_TRY(WriteShort(static_cast<uint16_t>(spline->count)));
        BUDI_TRY(WritePoints({spline->controlPoints, spline->count}));
        // One byte a point: whether the curve is pinned to it.
        std::vector<uint8_t> pins(spline->count, 0);
        // Without knots all bytes stay 0. With them any value but 0 becomes 1, so only the fact is
        // kept, not the number.
        if (spline->knots) {
            for (uint32_t i = 0; i < spline->count; ++i)
                pins[i] = spline->knots[i] != 0 ? 1 : 0;
        }
        BUDI_TRY(WriteBytes(pins));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(EndFields());
    return EndRecord();
}

// Field 1 holds the kind of the region and its geometry, field 2 the codes for how it is combined.
UDI_RC CBUDIWriter::WriteAddClipRegion(const UDIRGN& region, uint32_t mode) {
    // The file names the two band kinds the other way round.
    enum StoredKind : uint16_t { kNone = 0, kYBand = 1, kXBand = 2, kRectangle = 3, kPath = 4 };
    // Paths are checked before the record is begun, with the same rules as in WritePolyCurve: a
    // count that fits 16 bits and arrays that exist if there are points.
    if (region.kind == UDIRGN::Kind::Path &&
        (region.path.count > UINT16_MAX || (region.path.count > 0 && (!region.path.points || !region.path.nodeTypes))))
        return UDIRC_WRITEFAILED;
    BUDI_TRY(BeginRecord(budi::BUDICMD_ADDCLIPREGION));
    BUDI_TRY(BeginField(1));
    switch (region.kind) {
        case UDIRGN::Kind::None: BUDI_TRY(WriteShort(kNone)); break;
        case UDIRGN::Kind::XRange:
        case UDIRGN::Kind::YRange: {
            BUDI_TRY(WriteShort(region.kind == UDIRGN::Kind::XRange ? kXBand : kYBand));
            const int32_t range[] = {region.range.low, region.range.high};
            BUDI_TRY(WriteLengths(range));
            break;
        }
        case UDIRGN::Kind::Rectangle: {
            BUDI_TRY(WriteShort(kRectangle));
            const tagRECT rect = region.rect.ToRect();
            BUDI_TRY(WriteRects({&rect, 1}));
            break;
        }
        case UDIRGN::Kind::Path:
            BUDI_TRY(WriteShort(kPath));
            BUDI_TRY(WriteShort(static_cast<uint16_t>(region.path.count)));
            BUDI_TRY(WritePoints({region.path.points, region.path.count}));
            BUDI_TRY(WriteBytes({reinterpret_cast<const uint8_t*>(region.path.nodeTypes), region.path.count}));
            break;
        default: return UDIRC_WRITEFAILED;
    }
    BUDI_TRY(EndField());
    // Mode 0 is stored as 1, mode 1 as 2 and any other as 0. The second code is that of mode 0
    // whatever the caller asks for, so mode 1 gives the pair 2, 1.
    const auto code = [](uint32_t value) -> uint16_t { return value == 0 ? 1 : value == 1 ? 2 : 0; };
    BUDI_TRY(BeginField(2));
    const uint16_t codes[] = {code(mode), code(0)};
    BUDI_TRY(WriteShorts(codes));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteGlobalTransform(const MATRIX* matrix) {
    // The offset is read while nothing of the record is written yet, so the scope's item names the
    // start of the record. WritePushMappingMode and WritePopMappingMode file theirs under the same
    // kind, which keeps all changes of the transform in one list, in order.
    BUDI_TRY(AddItemToScope(budi::kItemTransform, GetOffset()));
    // A null matrix asks for the previous transform to be restored, for which an empty record is
    // enough.
    if (!matrix)
        return WriteEmptyRecord(budi::BUDICMD_RESTOREGLOBALTRANSFO);
    BUDI_TRY(BeginRecord(budi::BUDICMD_ADDGLOBALTRANSFO));
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteMatrix(*matrix));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WritePushMappingMode(const BUDIMapping& mapping) {
    BUDI_TRY(AddItemToScope(budi::kItemTransform, GetOffset()));
    BUDI_TRY(BeginRecord(budi::BUDICMD_PUSHMAPPINGMODE));
    BUDI_TRY(BeginField(1));
    const tagRECT rects[] = {mapping.source, mapping.destination};
    BUDI_TRY(WriteRects(rects));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WritePopMappingMode() {
    BUDI_TRY(AddItemToScope(budi::kItemTransform, GetOffset()));
    return WriteEmptyRecord(budi::BUDICMD_POPMAPPINGMODE);
}

UDI_RC CBUDIWriter::WritePushTint(const TINT& tint, const ColorSystem::ColorContext& context) {
    const auto rgb = [&](const CLR_COLORSPEC& color) {
        // Starts as a middle grey, which is what gets stored if the conversion leaves its target
        // untouched, as its result is not looked at.
        CLR_COLORSPEC converted = CLR_COLORSPEC::MakeRGB(128, 128, 128);
        WClrConvert::ConvertColorSpec(converted, ClrColorType::Rgb, color, context);
        return std::array<uint16_t, 3>{converted.GetRed(), converted.GetGreen(), converted.GetBlue()};
    };
    const auto kind = static_cast<uint32_t>(tint.kind);
    // The 16-bit form knows fewer kinds: kind 8 is stored as 8 in the 32-bit form and as 0 in the
    // other. Kinds beyond 10 are 0 in both.
    const uint32_t lastKind = m_form16 ? 7 : 10;
    const uint8_t merge = kind >= 1 && kind <= lastKind ? static_cast<uint8_t>(kind) : 0;
    BUDI_TRY(BeginRecord(budi::BUDICMD_PUSHTINT));
    BUDI_TRY(BeginField(1));
    const uint8_t head[] = {merge, 0};
    BUDI_TRY(WriteBytes(head));
    BUDI_TRY(WriteShorts(rgb(tint.color)));
    // The second colour stands in the middle of the field, so the values after it lie 6 bytes
    // further on in the 32-bit form.
    if (!m_form16)
        BUDI_TRY(WriteShorts(rgb(tint.secondColor)));
    const uint16_t values[] = {static_cast<uint16_t>(tint.amount), static_cast<uint16_t>(tint.extraValues[0]),
                               static_cast<uint16_t>(tint.extraValues[1])};
    BUDI_TRY(WriteShorts(values));
    BUDI_TRY(WriteLong(static_cast<uint32_t>(tint.owner)));
    BUDI_TRY(EndField());
    BUDI_TRY(EndFields());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteDrawMode(uint32_t mode) {
    if (m_form16)
        return UDIRC_OK;
    // Mode 1 is stored as 0, mode 3 as 2, and mode 2 together with all others as 1.
    const uint8_t stored = mode == 1 ? 0 : mode == 3 ? 2 : 1;
    BUDI_TRY(BeginRecord(budi::BUDICMD_SETDRAWMODE));
    BUDI_TRY(BeginTag(1));
    BUDI_TRY(WriteByte(stored));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteFillMode(uint32_t mode) {
    if (m_form16)
        return UDIRC_OK;
    BUDI_TRY(BeginRecord(budi::BUDICMD_SETFILLMODE));
    BUDI_TRY(BeginTag(1));
    // Mode 2 is stored as 1 and every other mode as 0.
    BUDI_TRY(WriteByte(mode == 2 ? 1 : 0));
    BUDI_TRY(EndTag());
    BUDI_TRY(WriteTagByte());
    return EndRecord();
}

UDI_RC CBUDIWriter::WritePushSnapMode(uint32_t snap) {
    if (m_form16)
        return UDIRC_OK;
    BUDI_TRY(BeginRecord(budi::BUDICMD_PUSHSNAPMODE));
    // This record and the next one hold a bare value without a tag, so no closing tag byte
    // follows.
    BUDI_TRY(WriteByte(snap != 0 ? 1 : 0));
    return EndRecord();
}

UDI_RC CBUDIWriter::WriteMessage86(uint32_t value) {
    if (m_form16)
        return UDIRC_OK;
    BUDI_TRY(BeginRecord(budi::BUDICMD_MESSAGE86));
    BUDI_TRY(WriteLong(value));
    return EndRecord();
}

// Gathers what the save function writes in a buffer first and passes it on only when complete, so
// a failed save adds no bytes to the record.
template <class Save>
UDI_RC CBUDIWriter::WriteArchived(const ColorSystem::ColorContext& context, Save save) {
    // Each object has an archive of its own, so that one that cannot be saved spoils no other.
    std::vector<uint8_t> archived;
    {
        // The archive refers to the buffer, the stream and the context. The inner block ends
        // archive and stream before the buffer is read.
        TamUtils::Serialization::StreamIO io(TamUtils::MemStream::CreateOnRef(archived));
        TamClr::OutputArchive archive(io, {&context, nullptr});
        if (!archive.BeginNullTag() || !save(archive) || !archive.EndTag())
            return UDIRC_WRITEFAILED;
    }
    return WriteBytes(archived);
}

UDI_RC CBUDIWriter::WritePlateSpace(const WClrColorSpaceDeviceN& space, const ColorSystem::ColorContext& context) {
    return WriteArchived(context, [&](TamClr::OutputArchive& archive) { return space.SaveIn(archive); });
}

UDI_RC CBUDIWriter::WriteArrowAttrib(const TOV_ARROWATTRIB& placement, bool start) {
    constexpr int32_t kFullTurn = 360'000'000;
    // A placement that changes nothing has no tag, so a missing tag means the neutral one. Angles
    // count in millionths of a degree, and whole turns are neutral too: 720,000,000 leaves a
    // remainder of 0.
    const bool neutral = placement.GetLength() == 0 && placement.GetWidth() == 0 && placement.GetXOffset() == 0.0 &&
                         placement.GetYOffset() == 0.0 && !placement.GetHorizontal() && !placement.GetVertical() &&
                         placement.GetRotation() % kFullTurn == 0;
    if (neutral)
        return UDIRC_OK;
    BUDI_TRY(BeginTag(start ? 5 : 6));
    // A placement that cannot be saved fails the record; its archive was its own, so the next object's is sound.
    BUDI_TRY(WriteArchived(ColorSystem::ColorContext(),
                           [&](TamClr::OutputArchive& archive) { return placement.SaveIn(archive); }));
    return EndTag();
}

// Keeps the block locked until it returns, as the node types are written straight from its memory
// through a span.
UDI_RC CBUDIWriter::WriteArrowResource(HMEM block) {
    const vek::LockedBlock locked(block);
    const auto* head = locked.as<TOV_ARROWHEAD>();
    // The header must agree with the size of the block before its node count is used; the count
    // controls how far the reads below go.
    if (!head || !head->FitsIn(locked.bytes().size()))
        return UDIRC_WRITEFAILED;
    // The points of the block are not aligned, so they are copied out.
    std::vector<tagPOINT> points(head->nodeCount);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = head->GetPoint(i);
    const std::span<const NODETYPE> types = head->NodeTypes();
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteShort(head->nodeCount));
    BUDI_TRY(WritePoints(points));
    BUDI_TRY(WriteBytes({reinterpret_cast<const uint8_t*>(types.data()), types.size()}));
    BUDI_TRY(WriteLength(head->shortenLength));
    BUDI_TRY(EndField());
    if (!m_form16) {
        // The name may fill its array without a terminator. The 16-bit form has neither name nor
        // host value.
        const auto terminated = std::ranges::find(head->name, u'\0');
        const std::u16string name(head->name.begin(), terminated);
        BUDI_TRY(BeginTag(2));
        BUDI_TRY(WriteLong(head->hostValue));
        BUDI_TRY(WriteWideString(&name));
        BUDI_TRY(EndTag());
    }
    return EndFields();
}

// Writes the arrowheads that have no place in the file yet. It can be called more than once:
// entries with an offset are passed over, and when none is pending no empty chunk is made. It has
// to run before WriteIndexChunks, which refuses an arrowhead without an offset.
UDI_RC CBUDIWriter::WriteArrowheadResources() {
    CBUDIXRefHMEM& arrowheads = m_tables.arrowheads;
    const bool pending =
        std::ranges::any_of(arrowheads, [](const BUDIMemEntry& entry) { return entry.storedValue == budi::kNoOffset; });
    if (!pending)
        return UDIRC_OK;
    BUDI_TRY(OpenChunk(budi::kChunkArrowheads));
    for (uint16_t number = 1; number <= arrowheads.GetCount(); ++number) {
        BUDIMemEntry& entry = *arrowheads.GetNumbered(number);
        if (entry.storedValue != budi::kNoOffset)
            continue;
        // The entries are bare, without a record header, so this offset is where the arrowhead's
        // own data starts.
        entry.storedValue = GetOffset();
        BUDI_TRY(BeginRecord(0, BUDIRecordForm::Bare));
        if (const UDI_RC result = WriteArrowResource(entry.block.get())) {
            AbandonRecord();
            return result;
        }
        BUDI_TRY(EndRecord());
    }
    return PopChunk(budi::kChunkArrowheads);
}

// Writes a colour first as older readers want it and, in the 32-bit form, again in richer forms.
// An entry of the colour table and the marking colour of a layer are both stored this way.
UDI_RC CBUDIWriter::WriteColorEntry(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context) {
    // The classic models only: other colours are brought to the nearest of them first. The 32-bit form also has
    // the YIQ and Lab models, which stay as they are unless the colour's palette belongs to a later level.
    CLR_COLORSPEC classic(color);
    const auto type = static_cast<uint32_t>(color.GetType());
    const std::optional<uint32_t> paletteLevel = ColorLevelOfPalette(color.GetPaletteType(), color);
    const bool classicAsItStands =
        !m_form16 && IsClassicColorType(type) && (!paletteLevel || *paletteLevel == kLevelClassic);
    if (!classic.IsInvalid() && !classicAsItStands)
        WClrConvert::ConvertToZULColor(classic, context);
    uint8_t model = TranslateColorModel(static_cast<uint16_t>(classic.GetType()));
    // What still has no model that the form knows becomes plain black. The 16-bit form takes
    // models 1 to 9, the other also 11 and 12.
    if (m_form16 ? model < 1 || model > 9 : !IsClassicColorType(model)) {
        classic = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100);
        model = static_cast<uint8_t>(ClrColorType::Cmyk);
    }
    // The 16-bit form knows the first six palettes only.
    uint8_t palette = TranslatePaletteType(classic.GetPaletteType());
    // Palette 12 stays 12 in the 32-bit form but becomes 5 in the 16-bit one, whose limit is 6.
    if (palette == 0 || (m_form16 && palette > 6))
        palette = kPaletteFallback;

    if (!m_form16) {
        // The whole colour, as the colour library stores it, for readers that can take more than the classic value.
        BUDI_TRY(BeginTag(10));
        BUDI_TRY(WriteArchived(context, [&](TamClr::OutputArchive& archive) { return color.SaveIn(archive); }));
        BUDI_TRY(EndTag());
    }
    BUDI_TRY(BeginField(1));
    const uint8_t head[] = {model, palette};
    BUDI_TRY(WriteBytes(head));
    // The 32-bit form gives the value a field of its own. In the 16-bit form it follows directly
    // behind the model and palette bytes.
    if (!m_form16) {
        BUDI_TRY(EndField());
        BUDI_TRY(BeginField(2));
    }
    if (!IsClassicColorType(static_cast<uint32_t>(model)))
        return UDIRC_WRITEFAILED;
    // The length of the value depends on the model byte before it, so a reader has to know the
    // model to find the end.
    BUDI_TRY(WriteColorValue(classic, static_cast<ClrColorType>(model)));
    BUDI_TRY(EndField());
    if (!m_form16)
        BUDI_TRY(WriteExtendedColor(color, context));
    return EndFields();
}

// Lays out the components of a colour as its type demands. Types kept in other ways, such as named
// inks and DeviceN colours, end in the default case and fail, so callers have to deal with them
// beforehand.
UDI_RC CBUDIWriter::WriteColorValue(const CLR_COLORSPEC& color, ClrColorType type) {
    const auto& value = color.GetValue();
    // Reads the value as 16-bit words. The buffer holds three, which bounds the count that may be
    // asked for.
    const auto words = [&](int count) {
        std::array<uint16_t, 3> stored{};
        for (int i = 0; i < count; ++i)
            stored[static_cast<size_t>(i)] = color.GetValueWord(i);
        return WriteShorts(std::span(stored).first(static_cast<size_t>(count)));
    };
    switch (type) {
        case ClrColorType::PaletteSpot:
        case ClrColorType::SpotHex:
        case ClrColorType::Spot: return words(2);
        case ClrColorType::Index:
        case ClrColorType::Gray16: return words(1);
        case ClrColorType::Cmyk:
        case ClrColorType::Cmyk255:
        case ClrColorType::Cmyk255Alt:
        case ClrColorType::Registration:
        case ClrColorType::UserInk: return WriteBytes({value.data(), 4});
        case ClrColorType::Cmy:
        case ClrColorType::Yiq:
        case ClrColorType::Lab:
        case ClrColorType::LabOffset:
        case ClrColorType::Xyz: {
            // Three components are filled up with a zero to the four bytes that the CMYK types
            // take.
            const uint8_t bytes[] = {value[0], value[1], value[2], 0};
            return WriteBytes(bytes);
        }
        case ClrColorType::Rgb: {
            // The channels go out in the reverse of the order in which the colour holds them.
            const uint8_t bytes[] = {value[2], value[1], value[0]};
            return WriteBytes(bytes);
        }
        case ClrColorType::Hsb:
        // The first component is a 16-bit word and the other two are single bytes, which lie
        // behind it at offsets 2 and 3.
        case ClrColorType::Hls: BUDI_TRY(WriteShort(color.GetValueWord(0))); return WriteBytes({value.data() + 2, 2});
        case ClrColorType::BlackWhite:
        case ClrColorType::Gray: return WriteByte(value[0]);
        case ClrColorType::SixInk: return WriteBytes({value.data(), 8});
        case ClrColorType::Rgb16: {
            // Two bytes as they lie, then three channels as 16-bit words: 8 bytes together.
            BUDI_TRY(WriteBytes({value.data(), 2}));
            const uint16_t channels[] = {color.GetValueWord(1), color.GetValueWord(2), color.GetValueWord(3)};
            return WriteShorts(channels);
        }
        default: return UDIRC_WRITEFAILED;
    }
}

UDI_RC CBUDIWriter::WriteExtendedColor(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context) {
    // Beside the classic value, the colour in the richest form that readers of its time knew, from the palette's
    // version on; each level of readers has a field of its own.
    const WClrPaletteMgr& palettes = *WClrPaletteMgr::Instance();
    // Only spot colours are asked for the version of their palette. All others count as version 0
    // and so take the path for older colours below.
    const uint32_t version = color.GetType() == ClrColorType::Spot ? palettes.GetColorVersion(color) : 0;
    CLR_COLORSPEC working(color);
    // Colours that readers before level 1301 could know are taken through the older structure and
    // back, so that what is stored is what such a reader would have. A spot of version 1150 goes
    // that way, one of version 1301 does not; DeviceN colours and transparent white are exempt
    // whatever their version.
    if (color.GetType() != ClrColorType::DeviceN && !color.IsPantoneTransWhite() && version < kLevelSpotNames) {
        CLR_COLORSPEC_125X legacy{};
        color.SaveIn12(legacy, context);
        working = CLR_COLORSPEC(legacy);
    }

    // A named ink, or a spot of a palette that readers know by name, goes by its name and its process colour.
    std::u16string name;
    CLR_COLORSPEC extended = working;
    uint8_t density = kFullDensity;
    if (color.GetType() == ClrColorType::NamedInk) {
        const WClrPaletteEntry* entry = palettes.FindEntry(color);
        // The process colour must not itself be a named ink, since the field holds one name and
        // one plain value. An ink without entry, name or process colour fails the whole colour
        // entry.
        if (!entry || entry->name.empty() || entry->baseColor.IsInvalid() ||
            entry->baseColor.GetType() == ClrColorType::NamedInk)
            return UDIRC_WRITEFAILED;
        name = entry->name;
        extended = entry->baseColor;
        // A process colour of a type that the fields do not name goes in its plainer form.
        if (!IsNamedLevelType(static_cast<uint32_t>(extended.GetType()))) {
            extended = CLR_COLORSPEC::MakeRGB(128, 128, 128);
            WClrConvert::ConvertColorSpec(extended, ClrColorType::Rgb, entry->baseColor, context);
        }
        density = static_cast<uint8_t>(color.GetDensity());
    } else if (version > kLevelNamedInks) {
        name = palettes.GetColorName(color);
        // A palette that has no name for the spot leaves the name empty and the density full, and
        // the colour is then stored by its value like any other.
        if (!name.empty()) {
            density = static_cast<uint8_t>(color.GetDensity());
            extended = CLR_COLORSPEC::MakeRGB(128, 128, 128);
            WClrConvert::ConvertColorSpec(extended, ClrColorType::Rgb, color, context);
        }
    }

    // The level comes from the colour itself, not from the process colour that may replace it in
    // the field.
    uint32_t level = ColorLevelOfType(static_cast<uint32_t>(working.GetType()));
    const std::optional<uint32_t> paletteLevel = ColorLevelOfPalette(working.GetPaletteType(), working);
    // A type or palette that no level knows leaves the colour to its classic value.
    if (level == 0 || !paletteLevel)
        return UDIRC_OK;
    // Type 5 alone is classic, at 501, but with palette 12 it needs level 700 and goes into tag 3.
    // Type 20 needs 800; with palette 7 it stays there, while with palette 38 it rises to 1200.
    level = std::max(level, *paletteLevel);

    // The field of the indexed level refuses a colour without a model or palette; the later ones take no palette
    // as the custom one.
    const auto modelAndPalette = [&](const CLR_COLORSPEC& of, bool strict) -> UDI_RC {
        // Strict leaves a missing palette at 0, which fails below; otherwise the fallback takes
        // its place. A missing model fails in both cases.
        uint8_t head[] = {TranslateColorModel(static_cast<uint16_t>(of.GetType())),
                          TranslatePaletteType(of.GetPaletteType())};
        if (head[1] == 0 && !strict)
            head[1] = kPaletteFallback;
        if (head[0] == 0 || head[1] == 0)
            return UDIRC_WRITEFAILED;
        return WriteBytes(head);
    };
    const auto valueOf = [&](const CLR_COLORSPEC& of, bool (*accepted)(uint32_t)) -> UDI_RC {
        // The test belongs to the level of the field, so a value that its readers could not
        // interpret is refused rather than written.
        if (!accepted(static_cast<uint32_t>(of.GetType())))
            return UDIRC_WRITEFAILED;
        return WriteColorValue(of, of.GetType());
    };
    // A colour gets the field of one level only, so this branch and the next return when theirs is
    // written.
    if (level == kLevelIndexed) {
        BUDI_TRY(BeginTag(3));
        BUDI_TRY(modelAndPalette(working, true));
        BUDI_TRY(valueOf(working, IsIndexedLevelType));
        return EndTag();
    }
    if (level == kLevelInks) {
        BUDI_TRY(BeginTag(4));
        BUDI_TRY(modelAndPalette(working, false));
        BUDI_TRY(valueOf(working, [](uint32_t type) { return type == 20 || type == 21; }));
        return EndTag();
    }
    // Only the classic level is left here, and its value has already been written by
    // WriteColorEntry.
    if (level < kLevelNamedInks)
        return UDIRC_OK;
    // The name in 16-bit units has a tag of its own in front of the level's field, which repeats
    // it in narrow text.
    if (!name.empty()) {
        BUDI_TRY(BeginTag(7));
        BUDI_TRY(WriteLong(static_cast<uint32_t>(name.size())));
        BUDI_TRY(WriteShorts({reinterpret_cast<const uint16_t*>(name.data()), name.size()}));
        BUDI_TRY(EndTag());
    }
    // Level 1100 goes to tag 5, 1150 to 6, 1200 to 8 and 1300 to 9. Number 7 is skipped because it
    // is the tag of the name.
    const uint8_t tag = level == kLevelNamedInks ? 5 : level == kLevelSpotPalettes ? 6 : level == kLevelHighBit ? 8 : 9;
    BUDI_TRY(BeginTag(tag));
    if (!name.empty()) {
        // A colour with a name is announced as a named ink whatever its type, followed by palette
        // number, density and name. The process colour then follows as in a colour without a name.
        const uint8_t head[] = {static_cast<uint8_t>(ClrColorType::NamedInk), kPaletteFallback};
        BUDI_TRY(WriteBytes(head));
        // The palette number has to be written before SetPaletteType below replaces it with the
        // fallback.
        BUDI_TRY(WriteShort(extended.GetPaletteType()));
        BUDI_TRY(WriteByte(density));
        const std::string narrow = NarrowText(name);
        BUDI_TRY(WriteLong(static_cast<uint32_t>(narrow.size())));
        BUDI_TRY(WriteBytes(BytesOf(narrow)));
        extended.SetPaletteType(kPaletteFallback);
    }
    BUDI_TRY(modelAndPalette(extended, false));
    if (extended.GetType() == ClrColorType::DeviceN) {
        // The inks of the colour, as the colour library stores them.
        const WClrColorDeviceN& inks = *extended.GetDeviceN();
        BUDI_TRY(WriteArchived(context, [&](TamClr::OutputArchive& archive) { return inks.SaveIn(archive); }));
    } else {
        BUDI_TRY(valueOf(extended, IsNamedLevelType));
    }
    return EndTag();
}

UDI_RC CBUDIWriter::WriteScreenEntry(const CLR_SCREENSPEC& screen) {
    const auto type = static_cast<uint16_t>(screen.type);
    BUDI_TRY(BeginField(1));
    // Types up to 3 keep their number, later ones are stored as 0. The test for a PostScript
    // function further down looks at the type of the screen itself, not at the stored number.
    BUDI_TRY(WriteShort(type <= 3 ? type : 0));
    BUDI_TRY(WriteShort(screen.frequency));
    BUDI_TRY(WriteLong(screen.userFunction));
    BUDI_TRY(WriteAngles({&screen.angle, 1}));
    BUDI_TRY(WriteByte(screen.overprint != 0 ? 1 : 0));
    BUDI_TRY(EndField());
    if (screen.type == ClrScreenType::PostScriptFunction) {
        BUDI_TRY(BeginField(2));
        BUDI_TRY(WritePSFunctionName(screen.userFunction));
        BUDI_TRY(EndField());
    }
    return EndFields();
}

UDI_RC CBUDIWriter::WritePSFunctionName(uint16_t id) {
    // A function that is not known has an empty name, which readers take as none.
    std::array<char16_t, kUserFunctionKeySize> key{};
    const int length = UFNGetStringFromID(id, key.data());
    // A negative length counts as empty, and the longest one leaves out the last place of the
    // array, which belongs to the terminator.
    const auto units = static_cast<size_t>(std::clamp(length, 0, static_cast<int>(key.size()) - 1));
    return WriteString(NarrowText({key.data(), units}));
}

UDI_RC CBUDIWriter::WritePenEntry(const BUDIPenEntry& pen) {
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteLength(static_cast<int32_t>(pen.width)));
    BUDI_TRY(WriteShort(static_cast<uint16_t>(pen.stretch)));
    const auto angle = static_cast<int32_t>(pen.angle);
    BUDI_TRY(WriteAngles({&angle, 1}));
    BUDI_TRY(WriteMatrix(pen.matrix));
    BUDI_TRY(EndField());
    return EndFields();
}

UDI_RC CBUDIWriter::WriteDotDashEntry(const BUDIDotDashEntry& pattern) {
    TOV_DOTDASHSPEC dashes;
    // The count is cut to the room of the array, while all lengths of the pattern are copied: the
    // pattern's array must not be longer than that of the target.
    dashes.count = static_cast<uint16_t>(std::min<uint32_t>(pattern.count, TOV_DOTDASHSPEC::kMaxLengths));
    std::ranges::copy(pattern.lengths, dashes.lengths.begin());
    TOV_DOTDASHSPEC16 converted{};
    // No unit is passed, as it belongs to the outline and WriteOutlineRef stores it there. This
    // entry can therefore serve outlines with different units.
    CNVVEK_DotDash32To16(&dashes, &converted, nullptr);
    const uint16_t count = std::min<uint16_t>(converted.count, TOV_DOTDASHSPEC::kMaxLengths);
    BUDI_TRY(BeginField(1));
    BUDI_TRY(WriteShort(count));
    for (uint16_t i = 0; i < count; ++i)
        BUDI_TRY(WriteShort(static_cast<uint16_t>(converted.lengths[i])));
    BUDI_TRY(EndField());
    return EndFields();
}

// Writes a whole table as one chunk: the count, then the entries in the order of their numbers,
// which is how records refer to them. offset receives the place of the chunk for the master index.
template <class Table, class WriteEntry>
UDI_RC CBUDIWriter::WriteList(uint32_t chunkNumber, const Table& table, uint32_t& offset, WriteEntry writeEntry) {
    BUDI_TRY(OpenChunk(chunkNumber, &offset));
    BUDI_TRY(WriteShort(table.GetCount()));
    for (const auto& entry : table) {
        // Each entry is gathered on its own, so that the fields of the 32-bit form can be measured.
        BUDI_TRY(BeginRecord(0, BUDIRecordForm::Bare));
        if (const UDI_RC result = writeEntry(entry)) {
            // The record that was begun is given up, so that no half-gathered entry stays behind
            // in the writer.
            AbandonRecord();
            return result;
        }
        BUDI_TRY(EndRecord());
    }
    return PopChunk(chunkNumber);
}

// Comes after all records, when no more references can be added. Chunks of the outline's parts
// exist only if there are outlines, and of those only the ones with entries; for a chunk that is
// left out the offset keeps the value the caller gave it.
UDI_RC CBUDIWriter::WriteReferenceChunks(const ColorSystem::ColorContext& context,
                                         std::array<uint32_t, budi::kMasterIndexEntries>& offsets) {
    CBUDIXRefOTL& outlines = m_tables.outlines;
    if (outlines.GetCount() > 0) {
        BUDI_TRY(WriteList(budi::kChunkOutlines, outlines, offsets[budi::kMasterOutlines],
                           [&](const BUDIOutlineEntry& entry) {
                               BUDI_TRY(BeginField(1));
                               // An outline is nothing but six numbers of entries in other tables,
                               // so these numbers and the lists written below belong together.
                               const uint16_t numbers[] = {entry.style,         entry.screen, entry.color,
                                                           entry.arrowheadPair, entry.pen,    entry.dotDash};
                               BUDI_TRY(WriteShorts(numbers));
                               BUDI_TRY(EndField());
                               return EndFields();
                           }));
        if (outlines.styles.GetCount() > 0) {
            BUDI_TRY(WriteList(budi::kChunkOutlineStyles, outlines.styles, offsets[budi::kMasterOutlineStyles],
                               [&](const BUDIOutlineStyleEntry& entry) {
                                   BUDI_TRY(BeginField(1));
                                   const uint8_t bytes[] = {entry.type, entry.values};
                                   BUDI_TRY(WriteBytes(bytes));
                                   BUDI_TRY(EndField());
                                   return EndFields();
                               }));
        }
        if (outlines.pens.GetCount() > 0) {
            BUDI_TRY(WriteList(budi::kChunkPens, outlines.pens, offsets[budi::kMasterPens],
                               [&](const BUDIPenEntry& entry) { return WritePenEntry(entry); }));
        }
        if (outlines.dotDashes.GetCount() > 0) {
            BUDI_TRY(WriteList(budi::kChunkDotDashes, outlines.dotDashes, offsets[budi::kMasterDotDashes],
                               [&](const BUDIDotDashEntry& entry) { return WriteDotDashEntry(entry); }));
        }
        if (outlines.arrowheadPairs.GetCount() > 0) {
            BUDI_TRY(WriteList(budi::kChunkArrowheadPairs, outlines.arrowheadPairs,
                               offsets[budi::kMasterArrowheadPairs], [&](const BUDIArrowPairEntry& entry) {
                                   // Both forms store the pairs bare, and the player reads them in one run.
                                   const uint16_t numbers[] = {entry.start, entry.end};
                                   return WriteShorts(numbers);
                               }));
        }
    }
    // Colours and screens are written even if their tables are empty; the chunk then holds a count
    // of 0.
    BUDI_TRY(WriteList(budi::kChunkColors, m_tables.colors, offsets[budi::kMasterColors],
                       [&](const CLR_COLORSPEC& color) { return WriteColorEntry(color, context); }));
    return WriteList(budi::kChunkScreens, m_tables.screens, offsets[budi::kMasterScreens],
                     [&](const CLR_SCREENSPEC& screen) { return WriteScreenEntry(screen); });
}

// Returns the place of the chunk, or kNoOffset if opening, writing or closing it failed. The
// reason of a failure is lost; the callers report any as a write error.
template <class WriteBody>
uint32_t CBUDIWriter::WriteIndexChunk(uint32_t chunkNumber, WriteBody writeBody) {
    uint32_t offset = 0;
    if (OpenChunk(chunkNumber, &offset) != UDIRC_OK)
        return budi::kNoOffset;
    if (writeBody() != UDIRC_OK || PopChunk(chunkNumber) != UDIRC_OK)
        return budi::kNoOffset;
    return offset;
}

// Writes the tables of offsets through which a reader finds pages, layers, procedures and
// resources. All of these must have been stored before, since an entry without an offset makes the
// call fail.
UDI_RC CBUDIWriter::WriteIndexChunks(std::array<uint32_t, budi::kMasterIndexEntries>& offsets) {
    const uint16_t pageCount = m_tables.pages.GetCount();
    // The 32-bit form puts the size of each entry before it, so that entries can grow.
    const auto entrySize = [&](uint16_t size) { return m_form16 ? UDIRC_OK : WriteShort(size); };

    // The layers of each page, from the last page to the first; a page without layers gets an empty index.
    for (uint16_t page = pageCount; page >= 1; --page) {
        BUDIPageEntry& entry = *m_tables.pages.GetNumbered(page);
        const uint32_t offset = WriteIndexChunk(budi::kChunkLayerIndex, [&]() -> UDI_RC {
            const uint16_t count = entry.layers ? entry.layers->GetCount() : 0;
            const uint16_t head[] = {count, page};
            BUDI_TRY(WriteShorts(head));
            for (uint16_t number = 1; number <= count; ++number) {
                const BUDILayerEntry& layer = *entry.layers->GetNumbered(number);
                const std::string name = NarrowText(layer.name);
                // A layer value below 1 means that no record was noted for the layer. The narrow
                // name is limited because its length has to fit 16-bit counts.
                if (layer.layerValue < 1 || name.size() > budi::kMaxShortRecord)
                    return UDIRC_WRITEFAILED;
                BUDI_TRY(entrySize(static_cast<uint16_t>(name.size() + 8)));
                BUDI_TRY(WriteLong(static_cast<uint32_t>(layer.layerValue)));
                BUDI_TRY(WriteCountedString(BytesOf(name)));
                BUDI_TRY(WriteLong(layer.listOffset));
            }
            return UDIRC_OK;
        });
        // The page must not have a layer index already, so the indexes can be written once only
        // for the same tables.
        if (offset == budi::kNoOffset || entry.storedValue != budi::kNoOffset)
            return UDIRC_WRITEFAILED;
        entry.storedValue = offset;
    }

    // A list of offsets has entries of equal size, so the size stands once in front of them
    // instead of before each.
    const auto offsetList = [&](uint16_t kind, std::span<const uint32_t> values) {
        return WriteIndexChunk(budi::kChunkTableIndex, [&]() -> UDI_RC {
            BUDI_TRY(WriteShort(static_cast<uint16_t>(values.size())));
            BUDI_TRY(entrySize(4));
            BUDI_TRY(WriteShort(kind));
            return WriteLongs(values);
        });
    };
    // A table whose entries each name one stored block is indexed as the list of those blocks' offsets.
    const auto storedList = [&](const auto& table, uint16_t kind, budi::MasterIndexCode master) -> UDI_RC {
        // An empty table gets no index and leaves its place in the master index as the caller set
        // it.
        if (table.GetCount() == 0)
            return UDIRC_OK;
        std::vector<uint32_t> stored;
        for (const auto& entry : table) {
            // Neither 0 nor kNoOffset is the place of a stored block. One such entry fails the
            // index, since leaving it out would shift the numbers of all entries behind it.
            if (entry.storedValue < 1 || entry.storedValue == budi::kNoOffset)
                return UDIRC_WRITEFAILED;
            stored.push_back(entry.storedValue);
        }
        offsets[master] = offsetList(kind, stored);
        return offsets[master] == budi::kNoOffset ? UDIRC_WRITEFAILED : UDIRC_OK;
    };
    // The two page places are set to none from the start, so that they are defined for a file
    // without pages too.
    offsets[budi::kMasterPages] = budi::kNoOffset;
    offsets[budi::kMasterLayerIndexes] = budi::kNoOffset;
    if (pageCount > 0) {
        std::vector<uint32_t> layerIndexes;
        // These values were filled in by the loop over the pages above, which is why the layer
        // indexes have to be written before the page index.
        for (const BUDIPageEntry& entry : m_tables.pages)
            layerIndexes.push_back(entry.storedValue);
        offsets[budi::kMasterLayerIndexes] = offsetList(budi::kKindLayerIndex, layerIndexes);
        offsets[budi::kMasterPages] = WriteIndexChunk(budi::kChunkPageIndex, [&]() -> UDI_RC {
            BUDI_TRY(WriteShort(pageCount));
            for (const BUDIPageEntry& entry : m_tables.pages) {
                if (entry.pageOffset < 1)
                    return UDIRC_WRITEFAILED;
                // Four values of 32 bits make 16 bytes; the size itself is not counted.
                BUDI_TRY(entrySize(16));
                const uint32_t values[] = {entry.pageOffset, entry.storedValue, entry.pageValue, entry.listOffset};
                BUDI_TRY(WriteLongs(values));
            }
            return UDIRC_OK;
        });
        if (offsets[budi::kMasterPages] == budi::kNoOffset || offsets[budi::kMasterLayerIndexes] == budi::kNoOffset)
            return UDIRC_WRITEFAILED;
    }
    if (m_tables.procedures.GetCount() > 0) {
        offsets[budi::kMasterProcedures] = WriteIndexChunk(budi::kChunkProcedureIndex, [&]() -> UDI_RC {
            BUDI_TRY(WriteShort(m_tables.procedures.GetCount()));
            for (const BUDIProcEntry& entry : m_tables.procedures) {
                if (entry.storedValue < 1 || entry.storedValue == budi::kNoOffset)
                    return UDIRC_WRITEFAILED;
                // Two 32-bit values, the offset of the procedure's list and that of the procedure.
                BUDI_TRY(entrySize(8));
                const uint32_t values[] = {entry.listOffset, entry.storedValue};
                BUDI_TRY(WriteLongs(values));
            }
            return UDIRC_OK;
        });
        if (offsets[budi::kMasterProcedures] == budi::kNoOffset)
            return UDIRC_WRITEFAILED;
    }
    BUDI_TRY(storedList(m_tables.bitmaps, budi::kKindBitmap, budi::kMasterBitmaps));
    BUDI_TRY(storedList(m_tables.arrowheads, budi::kKindArrowhead, budi::kMasterArrowheads));
    if (m_tables.files.GetCount() > 0) {
        offsets[budi::kMasterFiles] = WriteIndexChunk(budi::kChunkFileIndex, [&]() -> UDI_RC {
            BUDI_TRY(WriteShort(m_tables.files.GetCount()));
            for (const BUDIFileEntry& entry : m_tables.files) {
                if (entry.storedValue < 1 || entry.storedValue == budi::kNoOffset)
                    return UDIRC_WRITEFAILED;
                // A 32-bit offset and a 16-bit kind make 6 bytes. Because of the kind, files
                // cannot use the plain list of offsets that bitmaps, arrowheads and fonts share.
                BUDI_TRY(entrySize(6));
                BUDI_TRY(WriteLong(entry.storedValue));
                BUDI_TRY(WriteShort(static_cast<uint16_t>(entry.fileKind)));
            }
            return UDIRC_OK;
        });
        if (offsets[budi::kMasterFiles] == budi::kNoOffset)
            return UDIRC_WRITEFAILED;
    }
    BUDI_TRY(storedList(m_tables.fonts, budi::kKindFont, budi::kMasterFonts));
    return UDIRC_OK;
}
