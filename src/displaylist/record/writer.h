// The record writer of the classic display list: chunks, framed instruction records, tagged fields, value
// encodings and the chunks that describe the file as a whole.
//
// A record is gathered in memory and goes to the stream in one write when it ends, so that its size is known before
// its header is written: a record that outgrows the short form is framed in the long form, and the stream sees no
// seek for each record or field. Only the fields of earlier records that a closing structure fills in are patched
// in place. Offsets are counted from the stream's position when the writer was made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "displaylist/classic/chunk_io.h"
#include "displaylist/classic/format.h"
#include "displaylist/classic/xref_tables.h"
#include "vekgfx/port/result.h"
#include "vekplatform/color/color_type.h"
#include "vekplatform/io/byte_writer.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/math/matrix.h"

struct DISPATTRIB;
struct TOV_FILL;
enum class TovFillType : uint16_t;
struct TOV_FOUNTAINFILL;
struct TOV_MONOBMPFILL;
struct UDI_IMAGE;
struct UDI_MESHOBJECTDATA;
struct UDIIMG;
struct TOV_HATCHFILL;
struct TOV_PSFILL;
struct TOV_TEXTUREFILL;
struct TOV_TILING;
struct TOV_TXRINFO;
struct TOV_VECTORFILL;
struct TINT;
struct TOV_ARROWATTRIB;
struct TOV_CONTAINER;
struct UDI_EXTRUDE;
struct UDI_TABLE;
struct UDI_TABLECELL;
struct UDI_TABLECELLTEXT;
namespace udi {
struct TableBox;
}
struct TOV_LENS;
struct TOV_OUTLINE;
struct UDI_ELLIPSE;
struct UDI_BSPLINEDATA;
struct UDI_POLYCURVE;
struct UDI_RECTANGLE;
struct UDIBeginPageStruct;
struct UDIDocLayoutInfo;
struct UDI_COLORCONTEXT;
struct UDIBeginLayerStruct;
struct OBJECT_PROP;
struct TOV_URL;
struct PDF_OUTLINE;
struct UDIRGN;
struct UDITEXTINFO;
struct UDI_TEXTSTYLE;
struct UDI_SIMPLETEXT;
struct UDI_TEXTFRAME;
struct UDI_CHARACTERS;
struct TOV_TXT_Attributes;
struct TOV_TXT_CharInfo;
struct TOV_TXT_FITTEXTSHIFT;
struct CGlbChar;
namespace udi {
struct FontSet;
}
class WClrColorSpaceDeviceN;

namespace ColorSystem {
class ColorContext;
}

// A chain of writes that stops at the first failure.
#define BUDI_TRY(expression)                     \
    do {                                         \
        if (const UDI_RC result_ = (expression)) \
            return result_;                      \
    } while (false)

/// How a record is framed.
enum class BUDIRecordForm {
    /// The short form, or the long one when the record outgrows it. Such a record hands out no offsets of its
    /// bytes, which would move with a longer header.
    Fitting,
    Long,  ///< always the long form
    /// Always the short form: later fields are patched at a fixed distance from the start, so a record that grows
    /// past the short form fails.
    Short,
    /// No header at all: tagged fields outside instruction records, such as the entries of reference chunks.
    Bare,
};

/// The source and destination rectangles of a mapping mode in force.
struct BUDIMapping {
    tagRECT source{};
    tagRECT destination{};
};

/// What a structure's begin record holds until the structure closes.
struct BUDIClosingValues {
    uint32_t flags = 0;
    tagRECT box{};
    uint16_t childCount = 0;
    uint32_t recordCount = 0;
};

/// What a hatch's procedure draws: the hatch over the box of the shape that it fills.
struct BUDIHatchTile {
    std::unique_ptr<TOV_FILL> fill;
    tagRECT box{};
    MATRIX matrix;
};

/// One scope: the page, layer or procedure that the records being written belong to, or a value for them.
/// The characters of a draw-chars record, with the glyphs that stand for them when the run is drawn by glyph.
struct BUDIDrawCharsData {
    std::span<const CGlbChar> characters;
    std::span<const tagPOINT> positions;
    bool glyphs = false;  ///< Whether the three glyph fields are given.
    std::span<const CGlbChar> glyphEntries;
    std::span<const tagPOINT> glyphPositions;
};

/// What the end record of a text stream puts into its begin record.
struct BUDITextStreamValues {
    uint32_t beginOffset = 0;  ///< where the begin record starts
    tagRECT box{};
    uint16_t frameCount = 0;
    uint16_t paragraphCount = 0;
    uint32_t recordCount = 0;
};

struct BUDIScope {
    uint32_t kind = 0;             ///< a record kind; 0 for a value entry
    uint32_t parent = UINT32_MAX;  ///< the page number of a layer
    bool isValue = false;
    uint32_t value = 0;
    uint16_t index = 0;
};

class CBUDIWriter {
public:
    /// Writes into `stream` from its position on, in the 16-bit form when `form16`, else the 32-bit form.
    CBUDIWriter(const TamUtils::Stream& stream, uint32_t byteOrder, CBUDIXRefTables& tables, bool form16);
    CBUDIWriter(const CBUDIWriter&) = delete;
    CBUDIWriter& operator=(const CBUDIWriter&) = delete;
    virtual ~CBUDIWriter();

    bool Is16Bit() const { return m_form16; }
    CBUDIXRefTables& Tables() { return m_tables; }
    /// The offset of the next byte, relative to the writer's start.
    uint32_t GetOffset() const;
    /// The size in document units of one coordinate unit of the file.
    double GetCoordScale() const { return m_form16 ? 1.0 / budi::kUnitsPerCoordinate16 : 1.0; }

    // Primitives. Each answers 0, or 301 when the bytes cannot be written. Values are turned to the file's byte
    // order.
    UDI_RC WriteBytes(std::span<const uint8_t> bytes);
    UDI_RC WriteByte(uint8_t value) { return WriteBytes({&value, 1}); }
    UDI_RC WriteShorts(std::span<const uint16_t> values);
    UDI_RC WriteShort(uint16_t value) { return WriteShorts({&value, 1}); }
    UDI_RC WriteLongs(std::span<const uint32_t> values);
    UDI_RC WriteLong(uint32_t value) { return WriteLongs({&value, 1}); }
    UDI_RC WriteDoubles(std::span<const double> values);
    /// A u16 length, then the bytes. More than 32767 bytes answer 301 and write nothing.
    UDI_RC WriteCountedString(std::span<const uint8_t> bytes);
    /// An 8-bit text with its terminator, as a counted string.
    UDI_RC WriteString(std::string_view text);
    /// A u32 count of UTF-16 units with the terminator, then the units; a null text is a count of 0.
    UDI_RC WriteWideString(const std::u16string* text);
    /// The 8-bit form of a text, in the system's code page.
    static std::string NarrowText(std::u16string_view text);
    /// Each value as one byte, 1 for any but 0.
    UDI_RC WriteBools(std::span<const uint32_t> values);

    // Chunks. Opening pushes the chunk, closing checks that it is the innermost one.
    UDI_RC OpenRiff(uint32_t chunkNumber, uint32_t* offset = nullptr);
    UDI_RC OpenList(uint32_t chunkNumber, uint32_t* offset = nullptr);
    UDI_RC OpenChunk(uint32_t chunkNumber, uint32_t* offset = nullptr);
    UDI_RC PopChunk(uint32_t chunkNumber);
    size_t OpenChunkCount() const { return m_chunks.size(); }
    /// Closes the innermost chunks, whatever they are, until `count` are open, as after a failure inside them.
    UDI_RC CloseChunksTo(size_t count);

    // Instruction records.
    UDI_RC BeginRecord(int16_t code, BUDIRecordForm form = BUDIRecordForm::Fitting);
    /// Frames the record, pads it to an even size and writes it; a bare one is written as it is. With no record
    /// open: 301.
    UDI_RC EndRecord();
    /// Forgets the innermost open record without writing it.
    void AbandonRecord();
    /// Forgets every open record, as after a failure inside one: nothing of them reaches the file.
    void AbandonRecords() { m_records.clear(); }
    /// A record of a header alone.
    UDI_RC WriteEmptyRecord(int16_t code);
    bool IsRecordOpen() const { return !m_records.empty(); }
    /// The number of records written so far.
    uint32_t GetRecordCount() const { return m_recordCount; }

    // Tagged fields of the 32-bit form, inside a record.
    UDI_RC BeginTag(uint8_t tag);
    UDI_RC EndTag();
    UDI_RC BeginTag32(uint8_t tag);
    UDI_RC EndTag32();
    UDI_RC WriteTagByte() { return WriteByte(budi::kTagEnd); }

    /// Writes the current offset as a u32 at `offset`, which closes a skip mark.
    UDI_RC PatchLong(uint32_t offset);
    /// Overwrites bytes written before at `offset`, with the values turned to the file's byte order.
    UDI_RC PatchShortAt(uint32_t offset, uint16_t value);
    UDI_RC PatchLongAt(uint32_t offset, uint32_t value);
    UDI_RC PatchBytesAt(uint32_t offset, std::span<const uint8_t> bytes);

    // Value encodings. A 16-bit coordinate is the value divided by 254, truncated, in 16 bits that wrap; a 16-bit
    // angle is in tenths of a degree.
    static int16_t ToCoordinate16(int32_t value);
    static uint32_t ToAngle16(int32_t angle);
    UDI_RC WriteLength(int32_t value) { return WriteLengths({&value, 1}); }
    UDI_RC WriteLengths(std::span<const int32_t> values);
    UDI_RC WriteAngles(std::span<const int32_t> angles);
    UDI_RC WritePoints(std::span<const tagPOINT> points);
    /// Left, top, right and bottom of each.
    UDI_RC WriteRects(std::span<const tagRECT> rects);
    UDI_RC WriteMatrix(const MATRIX& matrix);

    // Scopes: which page, layer or procedure new references belong to.
    UDI_RC PushScope(uint32_t kind, uint16_t index, uint16_t parent = 0);
    void PopScope();
    void PushScopeValue(uint16_t first, uint32_t value);
    /// Removes the topmost scope of `kind` and all above it; nothing when there is none.
    void PopScopesTo(uint32_t kind);
    /// The innermost scope that is no value entry; null when none.
    const BUDIScope* GetCurrentScope() const;
    std::span<const BUDIScope> Scopes() const { return m_scopes; }
    /// Adds the item (code, 0, value) to the innermost scope's entry; 0 with no scope open.
    UDI_RC AddItemToScope(uint16_t code, uint32_t value);
    /// Adds a reference to a table entry to the innermost scope's entry; 0 with no scope open.
    UDI_RC AddReferenceToScope(uint16_t kind, uint16_t number);

    // The chunks of the file as a whole.
    /// The header; `masterIndexField` receives the offset of its field of the master index.
    UDI_RC WriteFileHeader(uint32_t* masterIndexField = nullptr);
    /// Fills in the header fields that are known once the file is complete.
    UDI_RC CompleteFileHeader(uint32_t masterIndex, uint32_t info, uint32_t thumbnail, const tagRECT& documentBox,
                              uint32_t recordCount);
    /// The master index of `offsets`, indexed by code; entry 1 becomes its own offset. Answers its offset or -1.
    uint32_t WriteMasterIndex(std::array<uint32_t, budi::kMasterIndexEntries>& offsets);
    /// The "rlst" chunk of an entry's list, whose offset goes to the entry; nothing for an empty list.
    UDI_RC WriteReferenceList(uint32_t kind, uint32_t page, uint32_t number);
    UDI_RC WriteThumbnail(std::span<const uint8_t> data, uint32_t& offset);
    UDI_RC WriteKeywords(std::u16string_view text) { return WriteInfoText(budi::kChunkKeywords, text); }
    UDI_RC WriteNotes(std::u16string_view text) { return WriteInfoText(budi::kChunkNotes, text); }

    // Structure records. The begin operations answer where their fields are patched when the structure closes.
    /// Opens the page's chunk, enters the page and writes its begin record; `number` receives the page's number and
    /// `chunkOffset` the chunk's offset.
    UDI_RC WriteBeginPage(uint32_t flags, const MATRIX& transform, const BUDIMapping* mapping,
                          const UDIBeginPageStruct* page, uint16_t& number, uint32_t& chunkOffset);
    UDI_RC WriteEndPage(uint32_t chunkOffset, const BUDIClosingValues& values);
    /// The layer's colour goes in through `context`.
    UDI_RC WriteBeginLayer(uint16_t page, std::u16string_view name, const MATRIX& transform, const BUDIMapping* mapping,
                           const UDIBeginLayerStruct* layer, const ColorSystem::ColorContext& context, uint16_t& number,
                           uint32_t& recordOffset);
    UDI_RC WriteEndLayer(uint32_t recordOffset, uint32_t flags, uint32_t recordCount);
    UDI_RC WriteBeginGroup(uint32_t& recordOffset);
    /// A group with the parts of its properties that the file holds: none in the 16-bit form. Parts that would
    /// outgrow the record's short form answer 301.
    UDI_RC WriteBeginGroupProps(const OBJECT_PROP& properties, uint32_t& recordOffset);
    UDI_RC WriteEndGroup(uint32_t recordOffset, const BUDIClosingValues& values);

    // Shape records, with the references of their attributes.
    /// Whether a fill can be stored: none, uniform, fountain, PostScript, vector patterns, colour bitmaps and
    /// textures, and in the 32-bit form hatches.
    static bool CanRecordFill(const TOV_FILL* fill, bool form16);
    /// Whether the attributes can be stored: fills that `CanRecordFill` takes, no wide lines.
    static bool CanRecordAttributes(const DISPATTRIB* bundle, bool form16);
    /// The tile of a hatch procedure, which its entry names by address; null for any other.
    const BUDIHatchTile* FindHatchTile(uint64_t handle) const;
    /// Forgets the tile once its procedure is written.
    void ReleaseHatchTile(uint64_t handle);
    UDI_RC WriteAttributeRefs(const DISPATTRIB* bundle, const tagRECT& box);
    UDI_RC WriteRectangle(const UDI_RECTANGLE& rectangle, const tagRECT& box);
    UDI_RC WriteEllipse(const UDI_ELLIPSE& ellipse, const tagRECT& box);
    /// More than 65535 points answer 301 before anything is written. A curve drawn from a B-spline carries the
    /// spline's own control points and pins too, which only the 32-bit form keeps.
    UDI_RC WritePolyCurve(const UDI_POLYCURVE& curve, const tagRECT& box, const UDI_BSPLINEDATA* spline = nullptr);

    // Tables and extrusions, in the 32-bit form only; the 16-bit form writes nothing and answers 0.
    UDI_RC WriteBeginTable(const UDI_TABLE& table);
    UDI_RC WriteBeginTableCell(const UDI_TABLECELL& cell);
    UDI_RC WriteBeginTableCellText(const UDI_TABLECELLTEXT& text);
    /// The records without operands: the ends of tables, rows, cells and cell texts, rows and message 64.
    UDI_RC WriteTableMark(int16_t code);
    /// The colours go in full, through `context`.
    UDI_RC WriteExtrude(const UDI_EXTRUDE& extrude, const ColorSystem::ColorContext& context);

    // Lenses.
    /// The type of the reference-list item that notes the start of a record whose lens acts on what lies below it.
    static constexpr uint16_t kItemRecordBelow = 1;
    /// Whether a lens can be stored. The 16-bit form keeps only glass lenses of the older merge modes and magnifiers.
    static bool CanRecordLens(const TOV_LENS* lens, bool form16);
    /// The chunks of the stored blocks that name what lies below each lens, for those that have none yet.
    UDI_RC WriteStoredBlocks();

    // Images.
    /// Whether an image can be stored: an image with pixels.
    static bool CanRecordImage(const UDIIMG* image, bool form16);
    /// Whether the 16-bit form's coordinates hold an image's frame, the drawn part inside it and the box `box`.
    static bool ImageFitsShortForm(const UDI_IMAGE& image, const tagRECT& box);
    /// The draw record of an image, which enters the image in the file table; `box` is where it lies.
    UDI_RC WriteImage(const UDI_IMAGE& image, const tagRECT& box);
    /// The "info", "data" and, for a masked image, "mask" chunks of an image, inside its open "imag" list; an entry
    /// of `fileKind` with plates holds those of a spot-ink image.
    UDI_RC WriteFileImage(UDIIMG* image, uint32_t fileKind, const ColorSystem::ColorContext& context);
    /// The "info" and "data" chunks of a temporary file, its bytes as they are, inside its open "imag" list.
    UDI_RC WriteTempFileData(uint32_t file);
    /// The "info" and "data" chunks of a two-colour tile, as a bitmap file, inside its open "imag" list.
    UDI_RC WriteBitmapBlock(HMEM block);
    /// A mesh fill with its editable mesh, in the 32-bit form only; a mesh without one answers 301. With
    /// `standIns` the record tells readers that its picture and the curve of its outline follow it, for readers
    /// that draw no meshes.
    UDI_RC WriteMeshObject(const UDI_MESHOBJECTDATA& mesh, const tagRECT& box, const ColorSystem::ColorContext& context,
                           bool standIns);

    /// Opens the chunk of procedure `number`, writes its begin record and enters its scope; `chunkOffset` receives
    /// the chunk's offset.
    UDI_RC WriteBeginProcedure(uint16_t number, uint32_t& chunkOffset);
    /// Writes the end record, closes the chunk, fills in the begin record and leaves the procedure's scope.
    UDI_RC WriteEndProcedure(uint32_t chunkOffset, const BUDIClosingValues& values);
    /// Enters a procedure in the table and names it in the reference list of the innermost scope. Without an open
    /// scope: 301; a full table: 201.
    UDI_RC AddProcedureReference(uint32_t kind, const std::array<uint64_t, 3>& values, uint64_t handle, uint64_t key,
                                 uint32_t tagValue, uint16_t& number);

    /// The document's layout; the 16-bit form keeps none and writes nothing.
    UDI_RC WriteDocumentLayout(const UDIDocLayoutInfo& layout);

    /// A keyed block's begin record; the block's key becomes the value of what follows.
    UDI_RC WriteBeginKeyedBlock(uint32_t key, uint32_t second);
    UDI_RC WriteEndKeyedBlock();

    /// A mark that lets readers jump over what follows it, up to the offset that `PatchLong` at `patchOffset` puts
    /// in. A kind of 0 is content that every reader skips; `native` content is played by readers that know the kind.
    UDI_RC WriteSkipMark(uint32_t& patchOffset, uint32_t kind, bool native);

    // State records.
    /// A clip record of `region`; a path of more than 65535 points answers 301.
    UDI_RC WriteAddClipRegion(const UDIRGN& region, uint32_t mode);
    UDI_RC WriteRemoveLastClipRegion() { return WriteEmptyRecord(budi::BUDICMD_REMOVELASTCLIPREGION); }
    UDI_RC WriteClearClipping() { return WriteEmptyRecord(budi::BUDICMD_CLEARCLIPPING); }
    /// Adds `matrix` to the global transform, or, without one, restores the transform before the last added.
    UDI_RC WriteGlobalTransform(const MATRIX* matrix);
    UDI_RC WritePushMappingMode(const BUDIMapping& mapping);
    UDI_RC WritePopMappingMode();

    /// A tint's colours go in as RGB through `context`.
    UDI_RC WritePushTint(const TINT& tint, const ColorSystem::ColorContext& context);
    UDI_RC WritePopTint() { return WriteEmptyRecord(budi::BUDICMD_POPTINT); }

    // State records that only the 32-bit form keeps; the 16-bit form writes nothing and answers 0.
    UDI_RC WriteDrawMode(uint32_t mode);
    UDI_RC WriteFillMode(uint32_t mode);
    UDI_RC WritePushSnapMode(uint32_t snap);
    UDI_RC WritePopSnapMode() { return m_form16 ? UDIRC_OK : WriteEmptyRecord(budi::BUDICMD_POPSNAPMODE); }
    UDI_RC WriteMessage86(uint32_t value);
    UDI_RC WriteMessage87() { return m_form16 ? UDIRC_OK : WriteEmptyRecord(budi::BUDICMD_MESSAGE87); }
    /// The colour context as XML text, and its three flags.
    UDI_RC WriteColorContext(const UDI_COLORCONTEXT& context);

    /// The "rarw" chunk of the arrowheads that have no offset yet, each of which gets its own.
    UDI_RC WriteArrowheadResources();

    // Text records. A font that cannot be entered in the font table, a value outside what its field can hold, or
    // more characters than a count of the record can hold answer 301.
    UDI_RC WriteBeginTextGroup(const DISPATTRIB* bundle, const MATRIX& matrix, const tagRECT& box);
    UDI_RC WriteEndTextGroup() { return WriteEmptyRecord(budi::BUDICMD_ENDTEXTGROUP); }
    UDI_RC WriteBeginTextObject(const UDITEXTINFO& info);
    UDI_RC WriteEndTextObject() { return WriteEmptyRecord(budi::BUDICMD_ENDTEXTOBJECT); }
    /// The box and counts are left empty; `beginOffset` receives where the record starts.
    UDI_RC WriteBeginTextStream(int32_t kind, uint32_t& beginOffset);
    /// Writes the end record and fills in the begin record's box and counts.
    UDI_RC WriteEndTextStream(const BUDITextStreamValues& values);
    UDI_RC WriteTextFrame(const UDI_TEXTFRAME& frame);
    /// In the 32-bit form a second or third font that the font manager does not know becomes the first font, in
    /// `paragraph` too.
    UDI_RC WriteBeginParagraph(TOV_TXT_Attributes& paragraph);
    UDI_RC WriteEndParagraph() { return WriteEmptyRecord(budi::BUDICMD_ENDPARAGRAPH); }
    /// `paragraphFonts` give the font or style that the format does not name itself; null for none. An inline
    /// drawing is recorded anew in colours of `context`; without one it cannot be.
    UDI_RC WriteCharInfo(const TOV_TXT_CharInfo& info, const udi::FontSet* paragraphFonts,
                         const ColorSystem::ColorContext* context);
    /// `extraRecords` receives how many records were written before the characters record.
    UDI_RC WriteCharacters(const UDI_CHARACTERS& characters, uint32_t& extraRecords);
    UDI_RC WriteDrawChars(const BUDIDrawCharsData& run);
    UDI_RC WriteSetTextStyle(const UDI_TEXTSTYLE& style);
    UDI_RC WriteSimpleText(const UDI_SIMPLETEXT& text, const tagRECT& box);
    /// The code pages of a paragraph's characters: reset at each paragraph, set from its fonts, and one more for each
    /// character format, which its characters name by number.
    void ResetCodePages();
    void SetCodePagesFromFonts(const TOV_TXT_Attributes& paragraph);
    void PushRunCodePage(const TOV_TXT_CharInfo& info);
    uint32_t GetCodePage(int32_t charInfoIndex) const;
    /// The "rfnt" chunk of the fonts that have no description yet, each of which gets its own.
    UDI_RC WriteFontResources();

    // The reference chunks of the outline, colour and screen tables, each answering its offset through `offset`.
    UDI_RC WriteReferenceChunks(const ColorSystem::ColorContext& context,
                                std::array<uint32_t, budi::kMasterIndexEntries>& offsets);
    /// The layer, page and procedure indexes; their offsets go to `offsets`.
    UDI_RC WriteIndexChunks(std::array<uint32_t, budi::kMasterIndexEntries>& offsets);

protected:
    /// Where the bytes of the record go, or null when they go to the stream.
    vek::ByteWriter* RecordBytes() { return m_records.empty() ? nullptr : &m_records.back().bytes; }

private:
    struct OpenRecord {
        uint32_t start = 0;
        int16_t code = 0;
        BUDIRecordForm form = BUDIRecordForm::Fitting;
        /// A field that is open: where it starts in `bytes`, and whether its size has 32 bits.
        struct Field {
            size_t start = 0;
            bool isLong = false;
        };
        vek::ByteWriter bytes;  ///< the operands
        std::vector<Field> fields;
    };

    static uint32_t HeaderSizeOf(BUDIRecordForm form);
    static uint16_t TranslateTilingFlags(uint16_t flags);
    UDI_RC Emit(const void* data, size_t size);
    template <class T>
    UDI_RC WriteValues(std::span<const T> values);
    UDI_RC OpenAnyChunk(BUDIChunkPtr chunk, uint32_t* offset);
    /// Opens a field; one that cannot be opened leaves the record as it was.
    UDI_RC BeginTagOf(uint8_t tag, bool isLong);
    UDI_RC EndTagOf(bool isLong);
    UDI_RC WriteInfoText(uint32_t chunkNumber, std::u16string_view text);
    /// Frames the fields of one record: a tagged field in the 32-bit form, nothing in the 16-bit form.
    UDI_RC BeginField(uint8_t tag) { return m_form16 ? UDIRC_OK : BeginTag(tag); }
    UDI_RC EndField() { return m_form16 ? UDIRC_OK : EndTag(); }
    UDI_RC EndFields() { return m_form16 ? UDIRC_OK : WriteTagByte(); }
    /// Writes the end record of a page or procedure, closes its chunk and fills in the closing values of its begin
    /// record, which start `fieldsInRecord` bytes into that record.
    UDI_RC WriteEndOfChunk(int16_t code, uint32_t chunkNumber, uint32_t chunkOffset, uint32_t fieldsInRecord,
                           const BUDIClosingValues& values);
    /// Overwrites a box written before at `field`, which then lies behind it.
    UDI_RC PatchBox(uint32_t& field, const tagRECT& box);
    UDI_RC WriteTransformAndMapping(const MATRIX& transform, const BUDIMapping* mapping);
    UDI_RC WriteLayerRecord(uint16_t page, uint16_t number, const std::u16string& name, const MATRIX& transform,
                            const BUDIMapping* mapping, const UDIBeginLayerStruct* layer,
                            const ColorSystem::ColorContext& context);
    UDI_RC WriteGroupRecord(const OBJECT_PROP* properties, uint32_t& recordOffset);
    /// The parts of a group's or object's properties that the file holds, as the flags byte before them; 0 for none.
    static uint8_t GetLinkFlags(const OBJECT_PROP& properties);
    /// The texts and colours of a link that the file holds, as the flags byte before them; 0 for none.
    static uint8_t GetEffectFlags(const TOV_URL* url);
    /// The flags byte and the parts that it names; no flags, or a part that is missing, answer 301.
    UDI_RC WriteOptionalParts(const OBJECT_PROP& properties, uint8_t flags);
    UDI_RC WriteLinkRecord(const TOV_URL& url);
    /// The title of a contents entry as an 8-bit counted string, then its value.
    UDI_RC WriteStringAndLong(const PDF_OUTLINE& entry);
    /// A text as an 8-bit counted string without its terminator; null is empty.
    UDI_RC WriteNarrowText(const char16_t* text);
    /// The 32-bit form also keeps the matrices that place the fill, when they are given.
    UDI_RC WriteFill(const TOV_FILL& fill, const tagRECT& box, const MATRIX* fillMatrix, const MATRIX* secondMatrix);
    /// The part of a fill that follows its type.
    UDI_RC WriteFillPart(const TOV_FILL& fill, TovFillType type);
    UDI_RC WriteFountainFill(const TOV_FOUNTAINFILL& fountain);
    UDI_RC WriteTwoColorBitmapFill(const TOV_MONOBMPFILL& fill);
    /// The "info" chunk of an image list; `image`, when given, adds how the image merges in the 32-bit form.
    UDI_RC WriteImageInfo(uint16_t kind, uint16_t compression, uint32_t dataSize, uint32_t storedSize,
                          const UDIIMG* image);
    UDI_RC WriteTiling(const TOV_TILING& tiling);
    UDI_RC WritePostScriptFill(const TOV_PSFILL& fill);
    UDI_RC WriteVectorFill(const TOV_VECTORFILL& fill);
    UDI_RC WriteTextureFill(const TOV_TEXTUREFILL& fill);
    UDI_RC WriteTextureParams(const TOV_TXRINFO& info);
    /// A hatch as the vector pattern of a procedure that draws its lines over `box`.
    UDI_RC WriteHatchAsVectorFill(const TOV_FILL& fill, const tagRECT& box, const MATRIX& matrix);
    UDI_RC WriteHatchFill(const TOV_HATCHFILL& hatch);
    /// The fill part of a hatch, in the 32-bit form.
    UDI_RC WriteHatch(const TOV_FILL& fill, const tagRECT& box, const MATRIX* fillMatrix, const MATRIX* secondMatrix);
    UDI_RC WriteOutlineRef(const TOV_OUTLINE& outline);
    /// The bands of a wide line, in a field of its own; nothing for another outline.
    UDI_RC WriteWideLine(const TOV_OUTLINE& outline);
    UDI_RC WriteArrowAttrib(const TOV_ARROWATTRIB& placement, bool start);
    /// A lens of the record being written, which names what lies below the record through a stored block.
    UDI_RC WriteLens(const TOV_LENS& lens, const tagRECT& box);
    UDI_RC WriteContainer(const TOV_CONTAINER& container);
    /// A table's or cell's transform, background, borders, bounds and frame.
    UDI_RC WriteTableBox(const udi::TableBox& box);
    UDI_RC WriteTableBorder(const TOV_OUTLINE* border);
    /// Notes the start of the record being written and enters the stretch below it as a stored block, whose number
    /// `number` receives.
    UDI_RC AddStretchBelowRecord(const tagRECT& box, uint16_t& number);
    /// Enters a stored block for the stretch of the innermost scope up to `value`; `number` receives its number.
    UDI_RC AddMemoryReference(uint32_t value, const tagRECT* box, uint32_t tagValue, uint16_t& number);
    UDI_RC WriteArrowResource(HMEM block);
    /// Writes what `save` puts into an archive block of the colour library, as bytes of the current field.
    template <class Save>
    UDI_RC WriteArchived(const ColorSystem::ColorContext& context, Save save);
    /// The colour space of the plates of a spot-ink image, in an archive block of the colour library.
    UDI_RC WritePlateSpace(const WClrColorSpaceDeviceN& space, const ColorSystem::ColorContext& context);
    UDI_RC WriteColorRef(const CLR_COLORSPEC& color);
    UDI_RC WriteScreenRef(const CLR_SCREENSPEC& screen);
    UDI_RC WriteColorEntry(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);
    /// The value bytes of a colour stored as `type`; a type without stored value bytes answers 301.
    UDI_RC WriteColorValue(const CLR_COLORSPEC& color, ClrColorType type);
    /// The fields of a colour entry that readers of the later levels of the format take beside the classic value.
    UDI_RC WriteExtendedColor(const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context);
    UDI_RC WriteScreenEntry(const CLR_SCREENSPEC& screen);
    /// The key of a PostScript user function, as an 8-bit counted string with its terminator.
    UDI_RC WritePSFunctionName(uint16_t id);
    UDI_RC WritePenEntry(const BUDIPenEntry& pen);
    UDI_RC WriteDotDashEntry(const BUDIDotDashEntry& pattern);
    template <class Table, class WriteEntry>
    UDI_RC WriteList(uint32_t chunkNumber, const Table& table, uint32_t& offset, WriteEntry writeEntry);
    /// A chunk of an index: `count` entries written by `writeEntry`.
    template <class WriteBody>
    uint32_t WriteIndexChunk(uint32_t chunkNumber, WriteBody writeBody);
    /// Seeks the stream to `offset` of bytes that have been written to it.
    bool SeekTo(uint32_t offset);
    // The parts of text records.
    /// The number of a font in the font table; `budi::kNoEntry` for a font that the font manager does not know.
    uint16_t AddFont(int32_t fontId, uint32_t style);
    UDI_RC WriteFontRef(int32_t fontId, uint32_t style, int32_t size, const int32_t* angle);
    UDI_RC WriteSimpleAttributeRefs(TOV_FILL* fill, TOV_OUTLINE* outline);
    UDI_RC WriteCharShift(const TOV_TXT_FITTEXTSHIFT& shift);
    UDI_RC WriteParagraphAttributes(TOV_TXT_Attributes& paragraph);
    UDI_RC WriteBullet(const TOV_TXT_Attributes& paragraph);
    UDI_RC WriteFontResource(const BUDIFontEntry& font);

    CBUDISYSIO m_io;
    uint64_t m_start;
    bool m_swap;
    std::optional<BUDISwapBuffer> m_swapBuffer;
    CBUDIXRefTables& m_tables;
    bool m_form16;
    /// The keys of the keyed blocks open, the innermost last. The entries that records make in the tables are those
    /// of the innermost block, whose key they carry; outside any block, 0.
    std::vector<uint32_t> m_blockKeys;
    uint32_t BlockKey() const { return m_blockKeys.empty() ? 0 : m_blockKeys.back(); }
    uint32_t m_byteOrder;
    std::vector<BUDIChunkPtr> m_chunks;
    std::vector<OpenRecord> m_records;
    std::vector<BUDIScope> m_scopes;
    uint32_t m_recordCount = 0;
    uint32_t m_headerFields = 0;  ///< the offset of the header's fields that are filled in at the end
    /// The fills made in place of tiles mirrored one way only, which their procedures draw from.
    std::vector<std::unique_ptr<TOV_FILL>> m_createdFills;
    std::vector<std::unique_ptr<BUDIHatchTile>> m_hatchTiles;
    /// The code pages of the open paragraph: the current one, then those of its Latin, East-Asian and complex-script
    /// fonts, and one for each character format.
    std::array<uint32_t, 4> m_codePages{};
    std::vector<uint32_t> m_runCodePages;
    /// What a stored block says of the stretch below a lens.
    struct StoredBlock {
        uint16_t scopeKind = 0;
        uint16_t parent = 0;
        uint16_t scopeIndex = 0;
        uint32_t scopeValue = 0;   ///< where the stretch starts
        uint32_t callerValue = 0;  ///< where it ends: the start of the record with the lens
        tagRECT box{};
    };
    std::vector<std::pair<uint16_t, StoredBlock>> m_storedBlocks;
};
