// The record readers of the classic player, one for each coordinate width.
//
// A page or procedure is a run of commands, each framed by a size and a code. The reader keeps a stack of the ends of
// the commands that are open, so that the player can always go on at the end of the command it has handled, whatever
// its record reader left unread. The 32-bit form stores a record as tags (a u8 id, a u16 size and the content, or the
// single end byte); tags that a reader does not know are skipped by their size and counted.
//
// Everything comes from an untrusted file: every operation answers 0 or 350, and a count is checked against the rest
// of the file before anything is allocated for it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "displaylist/classic/format.h"
#include "displaylist/play/input.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/core/url.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/image/raster_record.h"
#include "vekgfx/port/modes.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/result.h"
#include "vekplatform/color/color_spec.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/font/font_style.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/text/character.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/language.h"

class CBUDIXRefTables;
class WCoonsPatchMesh;
namespace vek {
struct FontMappingList;
}
struct UDI_COLORCONTEXT;
class CLR_COLORSPEC;
struct CLR_SCREENSPEC;
struct BUDIDotDashEntry;

namespace budi {

// Fixed blocks inside 32-bit records and index entries are stored least significant byte first, whatever the file's
// byte order.
inline uint16_t StoredU16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t StoredU32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

inline int32_t StoredI32(const uint8_t* bytes) {
    return static_cast<int32_t>(StoredU32(bytes));
}

}  // namespace budi

/// The master index: the file offset of each chunk that the player looks up by id.
struct BUDIMasterIndex {
    std::vector<uint32_t> offsets;  ///< indexed by id

    /// The offset of the chunk of `id`; 0 when the file has none. The writer stores -1 for some chunks that a file
    /// without pages lacks, and that means none as well.
    uint32_t OffsetOf(uint32_t id) const {
        const uint32_t offset = id < offsets.size() ? offsets[id] : 0;
        return offset == budi::kNoOffset ? 0 : offset;
    }
};

struct BUDIPageIndexEntry {
    uint32_t pageOffset = 0;
    uint32_t layerIndexOffset = 0;
    uint32_t thirdValue = 0;
    uint32_t fourthValue = 0;
};

struct BUDILayerIndexEntry {
    uint32_t value = 0;
    uint32_t secondValue = 0;
    std::u16string name;
};

struct BUDIProcIndexEntry {
    uint32_t first = 0;
    uint32_t second = 0;  ///< the offset of the procedure's chunk
};

struct BUDIFileIndexEntry {
    uint16_t value = 0;
    uint32_t offset = 0;
};

struct BUDILayerIndex {
    uint16_t secondValue = 0;
    std::vector<BUDILayerIndexEntry> entries;
};

struct BUDIOffsetList {
    uint16_t secondValue = 0;
    std::vector<uint32_t> offsets;
};

/// The record of a "plns" chunk, which bounds a stored stretch of commands.
struct BUDIPlnsRecord {
    int32_t kind = 0;
    uint16_t firstValue = 0;
    uint16_t secondValue = 0;
    uint32_t start = 0;  ///< where the commands start
    uint32_t end = 0;    ///< where they end
    tagRECT rect{};
};

/// The record of a begin-page command.
struct BUDIPageRecord {
    /// The page is not announced to the port.
    static constexpr uint32_t kFlagNoBeginPage = 0x1;
    /// The page transform is undone after the lens pre-pass.
    static constexpr uint32_t kFlagTransformed = 0x8;
    /// A mapping is pushed at the page's start and popped at its end.
    static constexpr uint32_t kFlagMapping = 0x10;

    uint16_t secondValue = 0;
    uint32_t flags = 0;
    tagRECT box{};
    uint32_t firstValue = 0;
    uint16_t thirdValue = 0;
    uint32_t fourthValue = 0;
    MATRIX transform;
    tagRECT mappingSource{};
    tagRECT mappingTarget{};
    std::unique_ptr<UDIBeginPageStruct> payload;  ///< only the 32-bit form has one
};

struct BUDIProcedureHeader {
    uint32_t chunkOffset = 0;  ///< given by the caller
    uint32_t firstValue = 0;
    tagRECT box{};
    uint32_t secondValue = 0;
    uint16_t thirdValue = 0;
    uint32_t fourthValue = 0;  ///< the commands that the procedure holds
};

struct BUDIJumpRecord {
    uint32_t target = 0;
    uint32_t condition = 0;  ///< 32-bit form only
};

struct BUDIMappingRecord {
    tagRECT source{};
    tagRECT target{};
};

/// An attribute bundle with the fill and outline that it points at, which it only borrows.
struct BUDIAttributes {
    DISPATTRIB bundle;
    std::unique_ptr<TOV_FILL> fill;
    std::unique_ptr<TOV_OUTLINE> outline;
    std::unique_ptr<MATRIX> fillMatrix;
    std::unique_ptr<MATRIX> secondFillMatrix;
    std::unique_ptr<TOV_LENS> lens;
    std::unique_ptr<TOV_CONTAINER> container;

    /// Takes the fill away, so that the shape is drawn without one.
    void DropFill() {
        bundle.SetPrimaryFill(nullptr);
        fill.reset();
    }
};

/// A poly-curve, rectangle or ellipse with its attributes.
struct BUDIShapeRecord {
    std::unique_ptr<BUDIAttributes> attributes;
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> nodeTypes;
    UDI_RECTANGLEDATA rectangle;
    UDI_ELLIPSEDATA ellipse;
    tagRECT box{};
    /// The control points of a B-spline, with a flag byte each; empty for other curves.
    std::vector<tagPOINT> splinePoints;
    std::vector<int32_t> splineFlags;
};

/// A clipping region and how it combines with the clip before it. A path region points into `points`.
struct BUDIClipRecord {
    UDIRGN region;
    UDICLIPMODE mode = kClipModeReplace;
    uint32_t secondValue = 0;
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> nodeTypes;
};

/// The record of a begin-layer command, with the display values of the 32-bit form.
struct BUDILayerRecord {
    static constexpr uint32_t kFlagMapping = 0x10;

    uint16_t firstKey = 0;
    uint16_t secondKey = 0;
    uint32_t flags = 0;
    uint32_t value = 0;
    std::u16string name;
    MATRIX transform;
    tagRECT mappingSource{};
    tagRECT mappingTarget{};
    // The display block, preset as a layer that is visible, printable and not locked.
    uint32_t visible = 1;
    uint32_t printable = 1;
    uint32_t locked = 0;
    CLR_COLORSPEC color;
    std::array<uint32_t, 3> hostValues{};
};

/// The face, style and size of a text record, from the font table.
struct BUDIFontSet {
    uint32_t fontId = 0;
    FONTSTYLE style = 0;
    int32_t size = 0;
    int32_t angle = 0;
};

struct BUDITextGroupRecord {
    std::unique_ptr<BUDIAttributes> attributes;
    MATRIX transform;
    tagRECT box{};
};

struct BUDITextStyleRecord {
    std::unique_ptr<BUDIAttributes> attributes;
    BUDIFontSet font;
    std::vector<std::array<uint32_t, 2>> pairs;
    bool flag = false;
};

struct BUDITextStreamRecord {
    uint32_t kind = 0;
    uint16_t firstValue = 0;
    uint16_t secondValue = 0;
    tagRECT box{};
    uint32_t thirdValue = 0;
};

/// Characters at their positions, in the text style in force.
struct BUDIDrawCharsRecord {
    std::vector<CGlbChar> characters;
    std::vector<tagPOINT> positions;
};

/// A run of characters with a font and attributes of its own.
struct BUDISimpleTextRecord {
    std::unique_ptr<BUDIAttributes> attributes;
    BUDIFontSet font;
    MATRIX transform;
    std::vector<CGlbChar> characters;
    std::vector<tagPOINT> positions;
    tagRECT box{};
    bool hasBox = false;
};

/// The attributes that open a paragraph, with the bundles whose fill and outline they point at.
struct BUDIParagraphRecord {
    TOV_TXT_Attributes attributes;
    std::unique_ptr<BUDIAttributes> bundle;
    std::unique_ptr<BUDIAttributes> listBundle;
};

/// A format of the paragraph's runs, with what its payload points at.
struct BUDICharInfoRecord {
    TOV_TXT_CharInfo info;
    /// Where the inline drawing stands in the file.
    uint32_t inlineOffset = 0;
    std::unique_ptr<BUDIAttributes> bundle;
    std::unique_ptr<BUDIAttributes> backgroundBundle;
    std::optional<std::u16string> bookmark;
    std::optional<std::u16string> hyperlink;
    /// Each ends with a zero character, or is empty.
    std::vector<CGlbChar> displayText;
    std::vector<CGlbChar> hostText;
};

/// A run of characters, each naming its format by number.
struct BUDICharactersRecord {
    std::vector<CGlbChar> characters;
    std::vector<int32_t> charInfoIndices;
    std::vector<TOV_TXT_FITTEXTSHIFT> fitShifts;
    bool hasFitShifts = false;
};

/// A frame through which text flows: its columns, size and place, and in the wide form its shape and attributes.
struct BUDITextFrameRecord {
    TXT_Columns columns;
    int32_t firstSize = 0;
    int32_t secondSize = 0;
    MATRIX transform;
    std::unique_ptr<BUDIAttributes> attributes;
    TXT_VJustify verticalJustify = kVJustifyTop;
    int32_t secondKind = 0;
    bool hasPath = false;
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> nodeTypes;
    std::array<std::u16string, 3> texts;
};

/// The font style of a stored style word, whose bit groups the file keeps in another order.
FONTSTYLE BUDIFontStyleFromStored(uint32_t stored, bool wide);

/// An image placed by two rectangles and a transform.
struct BUDIImageRecord {
    std::unique_ptr<BUDIAttributes> attributes;
    tagRECT first{};
    tagRECT second{};
    MATRIX transform;
    uint32_t firstValue = 0;
    udi::ImagePtr image;  ///< a reference of the record's own
    uint32_t secondValue = 0;
    TMPFILEID imageFile = 0;  ///< the image file stored beside the image, lent by the file table; 0 for none
    std::optional<uint8_t> overprint;
};

/// What the payload of a table or cell points at.
struct BUDITableParts {
    MATRIX matrix;
    std::unique_ptr<TOV_FILL> fill;
    std::array<std::unique_ptr<TOV_OUTLINE>, 4> borders;
};

struct BUDITableRecord {
    UDI_TABLE table;
    BUDITableParts parts;
};

struct BUDITableCellRecord {
    UDI_TABLECELL cell;
    BUDITableParts parts;
};

struct BUDIExtrudeRecord {
    UDI_EXTRUDE extrude;
    MATRIX3D transform;
    std::vector<UDI_EXTRUDELIGHT> lights;
};

/// A mesh fill inside its contour.
struct BUDIMeshRecord {
    struct Deleter {
        void operator()(WCoonsPatchMesh* mesh) const;
    };
    std::unique_ptr<BUDIAttributes> attributes;
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> nodeTypes;
    tagRECT box{};
    std::unique_ptr<WCoonsPatchMesh, Deleter> mesh;
};

/// The properties of a group or object: a rectangle, a link and an entry of the document's outline, each when the
/// record gives it. The payload points into the record, which therefore stays where it is.
struct BUDIObjectProperties {
    enum Text : size_t { kAddress, kTarget, kDescription, kTitle, kTextCount };

    BUDIObjectProperties() = default;
    BUDIObjectProperties(const BUDIObjectProperties&) = delete;
    BUDIObjectProperties& operator=(const BUDIObjectProperties&) = delete;

    bool present = false;
    OBJECT_PROP prop;
    tagRECT rect{};
    TOV_URL url;
    PDF_OUTLINE outline;
    std::array<std::u16string, kTextCount> texts;
    std::array<CLR_COLORSPEC, 2> colors;
};

/// The "info" record of an image list.
struct BUDIImageInfo {
    uint16_t kind = 0;
    uint16_t compression = 0;
    uint32_t dataSize = 0;
    uint32_t secondSize = 0;
    int16_t value = 0;  ///< 32-bit form only, as the two that follow
    uint8_t flag = 255;
    uint8_t nameKind = 0;
    std::u16string name;
};

/// The header of the command that `ReadCommand` found.
struct BUDICommand {
    uint32_t code = 0;
    bool negated = false;  ///< the file stored the code negated
    bool atEnd = false;    ///< the position is the reader's end offset, and nothing was read
};

class CBUDIReader {
public:
    CBUDIReader(CBUDIInput& input, CBUDIXRefTables& tables, double scale);
    CBUDIReader(const CBUDIReader&) = delete;
    CBUDIReader& operator=(const CBUDIReader&) = delete;
    virtual ~CBUDIReader() = default;

    /// Whether this is the 32-bit form, whose records are tagged.
    virtual bool IsTagged() const = 0;

    // Command framing.
    /// Reads the next header. A size that is negative (other than the long-form mark) or smaller than the header
    /// itself is malformed: 350, so that the same bytes are never taken again.
    UDI_RC ReadCommand(BUDICommand& command);
    /// Goes on at the end of the most recent open command.
    UDI_RC EndCommand();
    /// Forgets the most recent open command where the position stands.
    UDI_RC DropCommand();
    /// The end of the most recent open command; -1 when none is open.
    int64_t GetCommandEnd() const { return m_commandEnds.empty() ? -1 : int64_t{m_commandEnds.back()}; }
    uint32_t GetCommandStart() const { return m_commandStart; }
    /// Commands are read up to this offset; -1 for none.
    void SetEndOffset(int64_t offset) { m_endOffset = offset; }
    int64_t GetEndOffset() const { return m_endOffset; }
    uint16_t GetSkippedTagCount() const { return m_skippedTags; }

    // Values.
    virtual UDI_RC ReadCoords(int32_t* values, uint32_t count) = 0;
    UDI_RC ReadCoord(int32_t& value) { return ReadCoords(&value, 1); }
    virtual UDI_RC ReadAngles(int32_t* values, uint32_t count) = 0;
    virtual UDI_RC ReadInts(int32_t* values, uint32_t count) = 0;
    /// A u16 kind, 1 for the identity or 2 for six doubles. The kind read goes to `kind` when given.
    UDI_RC ReadMatrix(MATRIX& matrix, uint16_t* kind = nullptr);
    /// Left, top, right and bottom.
    UDI_RC ReadRect(tagRECT& rect);

    // Indices, read when the file is opened.
    UDI_RC ReadMasterIndex(uint32_t offset, BUDIMasterIndex& index);
    UDI_RC ReadPageIndex(uint32_t offset, std::vector<BUDIPageIndexEntry>& entries);
    UDI_RC ReadLayerIndex(uint32_t offset, BUDILayerIndex& index);
    UDI_RC ReadProcedureIndex(uint32_t offset, std::vector<BUDIProcIndexEntry>& entries);
    UDI_RC ReadFileIndex(uint32_t offset, std::vector<BUDIFileIndexEntry>& entries);
    UDI_RC ReadOffsetList(uint32_t offset, BUDIOffsetList& list);
    /// The record of the "plns" chunk that the caller has entered.
    UDI_RC ReadPlnsRecord(BUDIPlnsRecord& record);

    // Reference lists, in the chunk that the caller has entered.
    /// A u16 count and that many colours, into the colour table from its first entry on.
    UDI_RC ReadColorList();
    /// An i16 count and that many pairs of arrowhead numbers, start then end.
    UDI_RC ReadArrowPairList();
    /// One colour. The destination keeps what the record does not set.
    UDI_RC ReadColor(CLR_COLORSPEC& color);
    UDI_RC ReadScreenList();
    UDI_RC ReadPenList();
    UDI_RC ReadDotDashList();
    UDI_RC ReadOutlineStyleList();
    UDI_RC ReadOutlineList();
    /// A halftone screen; the destination keeps what the record does not set.
    UDI_RC ReadScreen(CLR_SCREENSPEC& screen);
    /// Dashes beyond those that a pattern holds are read and dropped.
    UDI_RC ReadDotDash(BUDIDotDashEntry& pattern);
    /// A PostScript spot function by name: its identifier, or 350 for a name that is not known.
    UDI_RC ReadUserFunctionName(uint16_t& id);

    // Attributes and shapes.
    /// A 1-based colour reference, copied from the colour table.
    UDI_RC ReadColorRef(CLR_COLORSPEC& color);
    UDI_RC ReadScreenRef(CLR_SCREENSPEC& screen);
    /// A flag byte and the fill and outline that it announces; a bundle without them gets no fill and no outline.
    UDI_RC ReadAttributeBundle(std::unique_ptr<BUDIAttributes>& attributes);
    UDI_RC ReadFill(BUDIAttributes& attributes);
    UDI_RC ReadOutline(std::unique_ptr<TOV_OUTLINE>& outline);
    UDI_RC ReadLens(std::unique_ptr<TOV_LENS>& lens);
    /// The content of a container, by number, which is drawn with the shape around it.
    UDI_RC ReadContainer(std::unique_ptr<TOV_CONTAINER>& container);
    /// The arrowhead block of the 1-based `number`, read from the file once and then lent by the arrowhead table;
    /// null when it cannot be read. The position is left as it was.
    HMEM LoadArrowhead(uint16_t number);
    /// An outline from the entry `number` of the outline list and the entries that it names.
    UDI_RC BuildOutlineFromList(uint16_t number, TOV_OUTLINE& outline);
    /// The two-colour tile of the 1-based `number`, read from its image list once and then lent by the bitmap table;
    /// null when it cannot be read. The position is left as it was.
    HMEM LoadBitmap(uint16_t number);
    /// Enters the "info" chunk at the position, reads it and leaves it.
    UDI_RC ReadImageInfo(BUDIImageInfo& info);
    /// The image of the 1-based `number`, read from its image list once; the table keeps a reference and `image`
    /// gets one of its own. Number 0 is no image, and succeeds.
    UDI_RC LoadImage(uint16_t number, udi::ImagePtr& image);
    /// The temporary file with the image file of the 1-based `number`, taken out of its image list once and then kept
    /// by the file table, which deletes it with the player. Number 0 is no file, and succeeds.
    UDI_RC LoadImageFile(uint16_t number, TMPFILEID& id);
    /// The "info", "data" and, in the 32-bit form, "mask" chunks of an image list, from its "info" chunk on.
    UDI_RC ReadImage(udi::ImagePtr& image);
    /// An image whose "data" chunk holds a Windows bitmap file, which only the 16-bit form stores.
    UDI_RC ReadDIBImage(udi::ImagePtr& image);
    /// A record without an image fails.
    UDI_RC ReadDrawImage(BUDIImageRecord& record);
    /// A u16 point count, the points and their node types. A count of 0 fails.
    UDI_RC ReadPolyCurveData(std::vector<tagPOINT>& points, std::vector<NODETYPE>& nodeTypes);
    UDI_RC ReadPolyCurve(BUDIShapeRecord& record);
    UDI_RC ReadRectangle(BUDIShapeRecord& record);
    UDI_RC ReadEllipse(BUDIShapeRecord& record);

    // Text.
    /// Reads the description of font `number` at its offset and adds it to `list`, keeping the mapping's handle.
    UDI_RC MapFont(vek::FontMappingList& list, uint16_t number);
    /// A font number with a size, and an angle when `withAngle`.
    UDI_RC ReadFontSet(BUDIFontSet& font, bool withAngle);
    UDI_RC ReadBeginTextGroup(BUDITextGroupRecord& record);
    UDI_RC ReadBeginTextObject(uint32_t& value);
    UDI_RC ReadBeginTextStream(BUDITextStreamRecord& record);
    UDI_RC ReadTextStyle(BUDITextStyleRecord& record);
    UDI_RC ReadDrawChars(BUDIDrawCharsRecord& record);
    UDI_RC ReadSimpleText(BUDISimpleTextRecord& record);
    /// The attributes of a paragraph, which start from those of a new one.
    UDI_RC ReadBeginParagraph(BUDIParagraphRecord& record);
    UDI_RC ReadTextFrame(BUDITextFrameRecord& record);
    /// A format, whose code page then decodes the characters that name it.
    UDI_RC ReadCharInfo(BUDICharInfoRecord& record);
    UDI_RC ReadCharacters(BUDICharactersRecord& record);
    /// Every code page becomes the system's, and the formats' code pages are forgotten.
    void ResetCodePages();
    /// The code pages of the paragraph's fonts, and the one of its language's kind of script.
    void SetParagraphCodePages(const TOV_TXT_Attributes& paragraph);
    /// A u32 count and that many 8-byte entries, each two u32.
    UDI_RC ReadValuePairVector(std::vector<std::array<uint32_t, 2>>& pairs);

    // Tables, which only the 32-bit form stores.
    UDI_RC ReadBeginTable(BUDITableRecord& record);
    UDI_RC ReadBeginTableCell(BUDITableCellRecord& record);
    UDI_RC ReadBeginTableCellText(UDI_TABLECELLTEXT& text);
    UDI_RC ReadExtrude(BUDIExtrudeRecord& record);
    /// Only the 32-bit form stores meshes. Sets the marks of the image and poly-curve that stand in for the mesh.
    UDI_RC ReadMeshObject(BUDIMeshRecord& record);
    /// Whether the next image or poly-curve only stands in for a mesh just read; asking clears the mark.
    bool TakeSkipNextImage() { return std::exchange(m_skipNextImage, false); }
    bool TakeSkipNextPolyCurve() { return std::exchange(m_skipNextPolyCurve, false); }
    /// A u16 kind, which must be 6, and twelve doubles, each cut toward zero.
    UDI_RC ReadMatrix3D(MATRIX3D& matrix, uint16_t* kind = nullptr);

    // Graphic state.
    UDI_RC ReadClipRegion(BUDIClipRecord& record);
    /// The draw mode and the fill mode of the 32-bit form, as the port's values.
    UDI_RC ReadDrawMode(uint32_t& mode);
    UDI_RC ReadFillMode(uint32_t& mode);
    UDI_RC ReadTint(TINT& tint);

    // Document structure.
    /// A comment, which nothing draws.
    UDI_RC ReadStringRecord(std::u16string& text);
    UDI_RC ReadBeginLayer(BUDILayerRecord& record);
    /// The header of a group, which the player does not use, and the group's properties when it has them.
    UDI_RC ReadBeginGroup(BUDIObjectProperties& properties);
    /// The properties of an object; the 16-bit form has none.
    UDI_RC ReadBeginObject(BUDIObjectProperties& properties);
    virtual UDI_RC ReadBeginPage(BUDIPageRecord& record) = 0;
    /// Enters the procedure's chunk and reads its header; the caller leaves it with `CloseProcedure`.
    virtual UDI_RC ReadProcedureHeader(BUDIProcedureHeader& header) = 0;
    UDI_RC CloseProcedure();
    virtual UDI_RC ReadJump(BUDIJumpRecord& record) = 0;
    virtual UDI_RC ReadMappingMode(BUDIMappingRecord& record) = 0;
    /// Modes 0 and 1 read a transform, mode 2 reads nothing.
    virtual UDI_RC ReadGlobalTransform(MATRIX& matrix, uint32_t mode) = 0;
    /// The value of a snap-mode or anti-alias record; the 16-bit form has neither.
    virtual UDI_RC ReadSnapMode(uint32_t& value) = 0;
    virtual UDI_RC ReadMessage86Value(uint32_t& value) = 0;
    /// The document's colour context as XML and its three profile flags; the 16-bit form has none.
    UDI_RC ReadColorContext(UDI_COLORCONTEXT& record);

    CBUDIInput& input() { return m_input; }

protected:
    /// What a tag handler did with its tag.
    enum class TagResult {
        kRead,
        kUnknown,  ///< skipped by its size and counted
        kPassed,   ///< skipped by its size: known, but not needed
        kFailed,
    };
    using TagHandler = std::function<TagResult(uint8_t id)>;

    /// Reads tags up to the end tag, handing each to `handler` and skipping those that it does not know.
    UDI_RC ReadTags(const TagHandler& handler);
    /// The tag being handled: where it starts, and its size, which counts its header.
    int64_t GetTagStart() const { return m_tagStart; }
    uint16_t GetTagSize() const { return m_tagSize; }

    static TagResult FromResult(UDI_RC result) { return result == UDIRC_OK ? TagResult::kRead : TagResult::kFailed; }

    /// A value times the scale factor, cut toward zero and kept inside the range of a coordinate.
    int32_t Scaled(double value) const;

    /// Room for `count` elements of `width` bytes must be left in the file and, while the position lies in the
    /// command being read, in that command.
    bool CanRead(uint64_t count, uint64_t width) const;

    CBUDIInput& m_input;
    CBUDIXRefTables& m_tables;
    double m_scale;

private:
    /// Enters an index chunk and reads its u16 count; leaves it again when the count is below 1.
    UDI_RC EnterIndex(uint32_t chunkNumber, uint32_t offset, uint16_t& count);
    /// Reads the u16 entry size of the 32-bit form, which must cover `fixed` bytes; `rest` gets what lies beyond.
    UDI_RC ReadEntrySize(uint32_t fixed, uint32_t& rest);
    UDI_RC SkipEntryRest(uint32_t rest);

    /// Sets the type and the palette type; `type` gets the type set, which a DeviceN colour does not answer yet.
    UDI_RC ReadColorModel(CLR_COLORSPEC& color, ClrColorType* type = nullptr);
    /// A flag byte and the parts of an object's properties that it names.
    UDI_RC ReadObjectPropParts(BUDIObjectProperties& properties);
    UDI_RC ReadURL(BUDIObjectProperties& properties);
    UDI_RC ReadPdfOutline(BUDIObjectProperties& properties);
    /// The value bytes of the colour's type, when `accepted` holds for it.
    UDI_RC ReadColorValue(CLR_COLORSPEC& color, bool (*accepted)(uint32_t type));
    UDI_RC ReadSpotColor(CLR_COLORSPEC& color, std::u16string& pendingName);
    /// A u32 and a colour of several inks in the archive form; when that does not load, `plain` is kept.
    UDI_RC ReadDeviceNColor(CLR_COLORSPEC& color, const CLR_COLORSPEC& plain);
    UDI_RC ReadArchivedColor(CLR_COLORSPEC& color, bool& loaded);
    /// An arrow placement in an archive of its own, which fills the rest of its tag.
    UDI_RC ReadArrowAttrib(TOV_ARROWATTRIB& placement);
    UDI_RC ReadNarrowLens(TOV_LENS& lens);
    UDI_RC ReadWideLens(TOV_LENS& lens);
    /// The fill, box, editing data and ends of a bitmap lens, and the lens's object.
    UDI_RC ReadTransparency(BITMAP_LENS& bitmap, TOV_LENS& lens);
    /// Marks the outline as a wide line and reads the threads of its band.
    UDI_RC ReadWideLine(TOV_OUTLINE& outline);
    /// The background, screen, scales and names of a hatch, and its lines, each with an outline of its own.
    UDI_RC ReadHatchFill(TOV_HATCHFILL& hatch);
    UDI_RC ReadUniformFill(TOV_FILL& fill);
    UDI_RC ReadFountainFill(TOV_FOUNTAINFILL& fountain);
    /// The fill part of a type, from its first field on; a type without a part reads nothing.
    UDI_RC ReadFillPart(TOV_FILL& fill);
    UDI_RC ReadTiling(TOV_TILING& tiling);
    /// A two-colour tile by number, its tiling, its two colours and its screen.
    UDI_RC ReadBitmapFill(TOV_MONOBMPFILL& fill);
    /// A bitmap file in the "data" chunk that is open: the packed bitmap after its file header, which must hold the
    /// colour table and rows that it declares, else 259.
    UDI_RC ReadBitmapBody(vek::OwnedBlock& block);
    /// A pattern's procedure number, its tiling and its boxes. The number takes the place of the picture's data,
    /// which the player's vector callback plays.
    UDI_RC ReadPatternFill(TOV_VECTORFILL& pattern);
    UDI_RC ReadTextureFill(TOV_TEXTUREFILL& texture);
    UDI_RC ReadTextureInfo(TOV_TXRINFO& info);
    UDI_RC ReadPostScriptFill(TOV_PSFILL& fill);
    /// A u16 count and that many stops, each a colour reference and a position.
    UDI_RC ReadFountainColors(TOV_FOUNTAINFILL& fountain);
    UDI_RC ReadPoints(std::vector<tagPOINT>& points, uint32_t count);
    /// A byte for a border, a byte for an outline of its own and that outline; a border without one is the working
    /// outline.
    UDI_RC ReadTableBorder(TOV_OUTLINE*& border, std::unique_ptr<TOV_OUTLINE>& owned);
    /// The transform, background, borders and two rectangles of a table or cell.
    UDI_RC ReadTableBox(udi::TableBox& box, BUDITableParts& parts);
    /// The tags of a table or cell, whose first holds the box and then what `readRest` reads.
    UDI_RC ReadTableRecord(udi::TableBox& box, BUDITableParts& parts, const std::function<bool()>& readRest);
    /// Reads and seeks through the input, for the image stream readers.
    UDIIMG_IOState ImageIO();
    /// A two-colour tile or vector pattern no longer sizes its tile relative to the object.
    static void ClearTileBit4(TOV_FILL* fill);
    /// The 16-bit form stores the size of a tile that is relative to its object in document units: it becomes a
    /// percentage of the shape's `box`. In a box without width or height the size stays absolute.
    static void ScaleTileToBox(BUDIAttributes& attributes, const tagRECT& box);
    /// A bundle; the narrow form's text does not keep the relative size of a fill's tile.
    UDI_RC ReadTextAttributes(std::unique_ptr<BUDIAttributes>& attributes);
    /// A u32 count and that many 16-bit characters.
    UDI_RC ReadGlyphString(std::vector<CGlbChar>& characters);
    /// `count` 16-bit codes of the system's code page.
    UDI_RC ReadCharacterCodes(std::vector<CGlbChar>& characters, uint32_t count);
    UDI_RC ReadRegion(BUDIClipRecord& record);
    void PushCharInfoCodePage(const TOV_TXT_CharInfo& info);
    /// The code page of the format `index`; the current one for a format that was not read.
    uint32_t GetCodePageAt(int32_t index) const;
    uint32_t CodePageOfLanguage(const CGlbLang& language) const;
    /// A u32 count and that many 16-bit codes of the system's code page, followed by a zero character.
    UDI_RC ReadTerminatedCodes(std::vector<CGlbChar>& text);
    /// The columns of a frame; the value of right-to-left writing only where the system writes that way, and then
    /// only read `withRightToLeft`.
    UDI_RC ReadColumns(TXT_Columns& columns, bool withRightToLeft);
    // The blocks of a paragraph.
    UDI_RC ReadParagraphAttributes(BUDIParagraphRecord& record);
    /// A font set: the same font for every script, at one size.
    UDI_RC ReadScriptFonts(udi::FontSet& fonts);
    /// Two font numbers, for East-Asian and for complex scripts.
    UDI_RC ReadFontPair(udi::FontSet& fonts);
    UDI_RC ReadThreeValueBlock(TOV_TXT_FITTEXTSHIFT& shift);
    UDI_RC ReadParagraphBlock(udi::ParagraphSpacing& spacing);
    /// The lines under, over and through the text; the narrow form stores none and gets fixed ones.
    UDI_RC ReadSpacingTable(std::array<udi::TextDecoration, 12>& decorations);
    /// Stops beyond those that the table holds are read and dropped; a negative count fails.
    UDI_RC ReadTabTable(udi::TabTable& tabs);
    UDI_RC ReadTabLeaders(udi::TabTable& tabs);
    /// The level that the list's current level selects; `attributes` keeps its fill and outline.
    UDI_RC ReadListLevel(TOV_TXT_ListLevels& list, std::unique_ptr<BUDIAttributes>& attributes);
    UDI_RC ReadIndents(udi::ParagraphIndents& indents);
    UDI_RC ReadParagraphBlock28(udi::Hyphenation& hyphenation);
    UDI_RC ReadDropCap(udi::DropCap& dropCap);
    UDI_RC ReadArrowheadContent(vek::OwnedBlock& block);
    /// The tags of a 32-bit rectangle or ellipse: its bundle, and a block that starts with the four `lengths` and
    /// ends with the box at the offset that `decode` answers.
    UDI_RC ReadWideShape(BUDIShapeRecord& record, size_t blockSize, const std::array<int32_t*, 4>& lengths,
                         const std::function<size_t(const uint8_t*)>& decode);
    UDI_RC ReadModeByte(uint32_t& mode, const uint32_t* values, size_t count, uint32_t otherwise);
    UDI_RC ReadLayerMapping(BUDILayerRecord& record);
    /// A u16 length and that many bytes in the system's code page.
    UDI_RC ReadNarrowText(std::u16string& text);
    /// A u32 count and that many 16-bit characters, of which those before a zero are kept; a count of 0 keeps `text`.
    UDI_RC ReadWideText(std::u16string& text);
    /// A u32 count and that many 16-bit characters, the last of which is 0; a count of 0 is the empty string.
    UDI_RC ReadTerminatedWideText(std::u16string& text);
    /// An i16 length and that many bytes.
    UDI_RC ReadCountedText(std::string& text);

    /// The outline of borders that do not give their own. The tables' payloads point at it.
    TOV_OUTLINE m_workingOutline;
    /// The arrowheads, images and two-colour tiles that could not be read: the file is not read for them again.
    std::set<uint16_t> m_unreadableArrowheads;
    std::set<uint16_t> m_unreadableImages;
    std::set<uint16_t> m_unreadableBitmaps;
    bool m_skipNextImage = false;
    bool m_skipNextPolyCurve = false;
    std::vector<uint32_t> m_commandEnds;
    std::array<uint32_t, 3> m_fontCodePages{GetACP(), GetACP(), GetACP()};
    uint32_t m_codePage = GetACP();
    std::vector<uint32_t> m_formatCodePages;
    int64_t m_tagStart = 0;
    uint16_t m_tagSize = 0;
    uint32_t m_commandStart = 0;
    int64_t m_endOffset = -1;
    uint16_t m_skippedTags = 0;
};

/// Coordinates of 16 bits, times the file's scale; angles in tenths of a degree.
class CBUDI16Reader final : public CBUDIReader {
public:
    using CBUDIReader::CBUDIReader;

    bool IsTagged() const override { return false; }
    UDI_RC ReadCoords(int32_t* values, uint32_t count) override;
    UDI_RC ReadAngles(int32_t* values, uint32_t count) override;
    UDI_RC ReadInts(int32_t* values, uint32_t count) override;
    UDI_RC ReadBeginPage(BUDIPageRecord& record) override;
    UDI_RC ReadProcedureHeader(BUDIProcedureHeader& header) override;
    UDI_RC ReadJump(BUDIJumpRecord& record) override;
    UDI_RC ReadMappingMode(BUDIMappingRecord& record) override;
    UDI_RC ReadGlobalTransform(MATRIX& matrix, uint32_t mode) override;
    UDI_RC ReadSnapMode(uint32_t&) override { return UDIRC_IOERROR; }
    UDI_RC ReadMessage86Value(uint32_t&) override { return UDIRC_IOERROR; }
};

/// Coordinates of 32 bits in document units; angles in millionths of a degree; records as tags.
class CBUDI32Reader final : public CBUDIReader {
public:
    using CBUDIReader::CBUDIReader;

    bool IsTagged() const override { return true; }
    UDI_RC ReadCoords(int32_t* values, uint32_t count) override;
    UDI_RC ReadAngles(int32_t* values, uint32_t count) override { return m_input.ReadLongs(values, count); }
    UDI_RC ReadInts(int32_t* values, uint32_t count) override { return m_input.ReadLongs(values, count); }
    UDI_RC ReadBeginPage(BUDIPageRecord& record) override;
    UDI_RC ReadProcedureHeader(BUDIProcedureHeader& header) override;
    UDI_RC ReadJump(BUDIJumpRecord& record) override;
    UDI_RC ReadMappingMode(BUDIMappingRecord& record) override;
    UDI_RC ReadGlobalTransform(MATRIX& matrix, uint32_t mode) override;
    UDI_RC ReadSnapMode(uint32_t& value) override;
    UDI_RC ReadMessage86Value(uint32_t& value) override { return m_input.ReadU32(value); }
};
