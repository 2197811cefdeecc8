// The codes and fixed layouts of the classic display-list file, shared by its writer and its player.
//
// The file is a RIFF tree: a "RIFF" chunk of form "ZUL1" that holds a header, the pages, procedures and images, the
// resource and reference chunks and an index. Inside page and procedure chunks lie instruction records: a size, a
// command code and the operands. The 32-bit form keeps its operands in tagged fields; the 16-bit form stores them
// bare and negates every code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "vekplatform/io/wire.h"

namespace budi {

/// A four-character code as a number whose lowest byte is the code's first byte in the file.
using vek::FourCC;

/// The four bytes of a code in file order.
constexpr std::array<uint8_t, 4> FourCCBytes(uint32_t code) {
    return {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code >> 16),
            static_cast<uint8_t>(code >> 24)};
}

/// `value` with its bytes in the other order, as a big-endian file holds it.
template <class T>
T ByteReversed(T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(std::begin(bytes), std::end(bytes));
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

inline constexpr uint32_t kRiffId = FourCC("RIFF");
inline constexpr uint32_t kRifxId = FourCC("RIFX");
inline constexpr uint32_t kListId = FourCC("LIST");

/// The writers name chunks by number; `ChunkNumberToFourCC` gives their codes.
enum ChunkNumber : uint32_t {
    kChunkFile = 10,  ///< the form of the outer chunk, "ZUL1"
    kChunkFileAlias = 11,
    kChunkHeader = 50,
    kChunkInfo = 75,
    kChunkKeywords = 76,
    kChunkNotes = 77,
    kChunkImage = 101,
    kChunkImageInfo = 102,
    kChunkImageData = 103,
    kChunkImageMask = 104,
    kChunkProcedure = 200,
    kChunkProcedureContent = 211,
    kChunkProcedureVector = 212,
    kChunkStoredBlock = 213,
    kChunkPage = 300,
    kChunkReferences = 600,
    kChunkBitmaps = 605,
    kChunkArrowheads = 606,
    kChunkFonts = 607,
    kChunkDisk = 608,
    kChunkReferenceList = 614,
    kChunkOutlines = 615,
    kChunkOutlineStyles = 616,
    kChunkArrowheadPairs = 617,
    kChunkScreens = 618,
    kChunkPens = 619,
    kChunkDotDashes = 620,
    kChunkColors = 621,
    kChunkIndex = 700,
    kChunkMasterIndex = 701,
    kChunkPageIndex = 702,
    kChunkPaletteIndex = 703,
    kChunkProcedureIndex = 704,
    kChunkBitmapIndex = 705,
    kChunkArrowheadIndex = 706,
    kChunkFontIndex = 707,
    kChunkFileIndex = 708,
    kChunkLayerIndex = 709,
    kChunkTableIndex = 800,
    kChunkThumbnail = 900,
    kChunkExtent = 901,
};

/// The code of a chunk number; "err " for a number that has none.
uint32_t ChunkNumberToFourCC(uint32_t chunkNumber);

/// The byte orders that a header names. 0 is the writer's native order and is stored as 2.
inline constexpr uint32_t kByteOrderNative = 0;
inline constexpr uint32_t kByteOrderUnknown = 1;
inline constexpr uint32_t kByteOrderLittleEndian = 2;
inline constexpr uint32_t kByteOrderBigEndian = 4;

/// Whether values of this byte order are stored as they lie in memory.
constexpr bool IsNativeByteOrder(uint32_t byteOrder) {
    return byteOrder == kByteOrderNative || byteOrder == kByteOrderLittleEndian;
}

struct PlatformName {
    std::string_view name;
    uint32_t byteOrder;
};

/// The platform names of the header, in the order in which they are looked up.
inline constexpr std::array<PlatformName, 6> kPlatforms{{
    {"Windows 3.1", kByteOrderNative},
    {"Unknown", kByteOrderUnknown},
    {"Windows 3.1", kByteOrderLittleEndian},
    {"Macintosh", kByteOrderBigEndian},
    {"MacOSX", kByteOrderLittleEndian},
    {"WASM", kByteOrderLittleEndian},
}};

/// The name of the first platform of `byteOrder`; empty when none has it.
std::string_view PlatformNameOf(uint32_t byteOrder);

// The header, the data of the "cont" chunk.
inline constexpr std::string_view kSignature = "Pexor Binary Meta File";
inline constexpr uint32_t kHeaderSize = 180;
inline constexpr uint32_t kHeaderSignatureWidth = 32;
inline constexpr uint32_t kHeaderPlatformOffset = 32;
inline constexpr uint32_t kHeaderPlatformWidth = 16;
inline constexpr uint32_t kHeaderByteOrderOffset = 48;
inline constexpr uint32_t kHeaderByteOrderWidth = 4;
inline constexpr uint32_t kHeaderCoordinateSizeOffset = 52;
inline constexpr uint32_t kHeaderCoordinateSizeWidth = 2;
inline constexpr uint32_t kHeaderMajorVersionOffset = 54;
inline constexpr uint32_t kHeaderMinorVersionOffset = 58;
inline constexpr uint32_t kHeaderVersionWidth = 4;
inline constexpr uint32_t kHeaderUnitCodeOffset = 62;
inline constexpr uint32_t kHeaderUnitScaleOffset = 64;
/// The fields that are filled in when the file is complete, in the order in which they lie.
inline constexpr uint32_t kHeaderMasterIndexOffset = 84;
inline constexpr uint32_t kHeaderInfoOffset = 88;
inline constexpr uint32_t kHeaderThumbnailOffset = 92;
inline constexpr uint32_t kHeaderDocumentBoxOffset = 96;
inline constexpr uint32_t kHeaderRecordCountOffset = 112;

/// Unit codes: the scale is in inches for one, in metres for the other.
inline constexpr uint16_t kUnitInches = 64;
inline constexpr uint16_t kUnitMetres = 35;
inline constexpr double kUnitScale16 = 0.001;
inline constexpr double kUnitScale32 = 1e-7;
/// Document units (1/254000 inch) in a coordinate unit of the 16-bit form.
inline constexpr int32_t kUnitsPerCoordinate16 = 254;
inline constexpr int32_t kUnitsPerInch = 254000;

/// How a stored transform begins: the identity alone, or six values after it.
inline constexpr uint16_t kMatrixIdentity = 1;
inline constexpr uint16_t kMatrixSixValues = 2;

/// An offset of none in the file.
inline constexpr uint32_t kNoOffset = 0xFFFFFFFF;

/// What the "data" chunk of an image list holds, by the kind of its "info" record.
inline constexpr uint16_t kImageKindBitmap = 8;       ///< a Windows bitmap file
inline constexpr uint16_t kImageKindComponents = 16;  ///< the parts of an image handle
inline constexpr uint16_t kImageKindStream = 64;      ///< an image stream with its colour management

/// The kinds of entries in the master index; the others are never used.
enum MasterIndexCode : uint16_t {
    kMasterSelf = 1,
    kMasterPages = 2,
    kMasterLayerIndexes = 3,
    kMasterProcedures = 4,
    kMasterBitmaps = 5,
    kMasterArrowheads = 6,
    kMasterFonts = 7,
    kMasterFiles = 8,
    kMasterOutlines = 15,
    kMasterOutlineStyles = 16,
    kMasterArrowheadPairs = 17,
    kMasterScreens = 18,
    kMasterPens = 19,
    kMasterDotDashes = 20,
    kMasterColors = 21,
    kMasterExtent = 23,
};
inline constexpr uint16_t kMasterIndexVersion = 1;
inline constexpr uint16_t kMasterIndexEntries = 25;

/// The kinds of records and table entries that reference lists, index tables and table queries name.
enum RecordKind : uint16_t {
    kKindPage = 2,
    kKindLayerIndex = 3,
    kKindProcedure = 4,
    kKindBitmap = 5,
    kKindArrowhead = 6,
    kKindFont = 7,
    kKindFile = 8,
    kKindLayer = 9,
    kKindPageValue = 10,
    kKindPattern = 11,
    kKindContainer = 12,
    kKindLens = 13,
    kKindOutline = 15,
    kKindOutlineStyle = 16,
    kKindArrowheadPair = 17,
    kKindScreen = 18,
    kKindPen = 19,
    kKindDotDash = 20,
    kKindColor = 21,
    kKindStoredBlock = 24,
    kKindFirst = 1,
    kKindLast = 24,
};

/// What a procedure entry holds, by the kind it is entered with.
inline constexpr uint32_t kProcedureBelowItem = 11;  ///< drawn by the caller's draw-below-item function
inline constexpr uint32_t kProcedureVector = 12;     ///< a pattern's picture
inline constexpr uint32_t kProcedureHatch = 24;      ///< a hatch's tile

/// Whether entries of this kind live in the procedure table.
constexpr bool IsProcedureKind(uint32_t kind) {
    return kind == kKindProcedure || kind == kKindPattern || kind == kKindContainer || kind == kKindLens ||
           kind == kKindStoredBlock;
}

/// The type of a reference-list item that names an entry of another table; every other type carries a value.
inline constexpr uint16_t kItemTableReference = 2;
/// The type of an item that records the offset of a transform or mapping record.
inline constexpr uint16_t kItemTransform = 3;

/// The command codes of instruction records. Files of the 16-bit form store them negated.
enum CommandCode : int16_t {
    BUDICMD_COMMENT = 2,
    BUDICMD_BEGINPAGE = 9,
    BUDICMD_ENDPAGE = 10,
    BUDICMD_BEGINLAYER = 11,
    BUDICMD_ENDLAYER = 12,
    BUDICMD_BEGINGROUP = 13,
    BUDICMD_ENDGROUP = 14,
    BUDICMD_BEGINPROCEDURE = 17,
    BUDICMD_ENDPROCEDURE = 18,
    BUDICMD_BEGINTEXTSTREAM = 20,
    BUDICMD_ENDTEXTSTREAM = 21,
    BUDICMD_BEGINKEYEDBLOCK = 22,
    BUDICMD_ENDKEYEDBLOCK = 23,
    BUDICMD_BEGINOBJECT = 25,
    BUDICMD_ENDOBJECT = 26,
    BUDICMD_DOCUMENTLAYOUT = 27,
    BUDICMD_DRAWCHARS = 65,
    BUDICMD_ELLIPSE = 66,
    BUDICMD_POLYCURVE = 67,
    BUDICMD_RECTANGLE = 68,
    BUDICMD_IMAGE = 69,
    BUDICMD_BEGINTEXTOBJECT = 70,
    BUDICMD_ENDTEXTOBJECT = 71,
    BUDICMD_BEGINTEXTGROUP = 72,
    BUDICMD_ENDTEXTGROUP = 73,
    BUDICMD_TEXTSTYLE = 74,  ///< never written; read as `BUDICMD_SETTEXTSTYLE`
    BUDICMD_SETTEXTSTYLE = 85,
    BUDICMD_SIMPLETEXT = 86,
    BUDICMD_ADDCLIPREGION = 88,
    BUDICMD_REMOVELASTCLIPREGION = 89,
    BUDICMD_CLEARCLIPPING = 90,
    BUDICMD_PUSHMAPPINGMODE = 91,
    BUDICMD_POPMAPPINGMODE = 92,
    BUDICMD_PUSHGLOBALTRANSFO = 93,
    BUDICMD_ADDGLOBALTRANSFO = 94,
    BUDICMD_RESTOREGLOBALTRANSFO = 95,
    BUDICMD_MESHOBJECT = 96,
    BUDICMD_TEXTFRAME = 98,
    BUDICMD_BEGINPARAGRAPH = 99,
    BUDICMD_ENDPARAGRAPH = 100,
    BUDICMD_CHARINFO = 101,
    BUDICMD_CHARACTERS = 102,
    BUDICMD_PUSHTINT = 103,
    BUDICMD_POPTINT = 104,
    BUDICMD_SETDRAWMODE = 105,
    BUDICMD_SETFILLMODE = 106,
    BUDICMD_NATIVEMARK = 111,
    BUDICMD_FALLBACKMARK = 112,
    BUDICMD_BEGINTABLE = 113,
    BUDICMD_ENDTABLE = 114,
    BUDICMD_BEGINTABLEROW = 115,
    BUDICMD_ENDTABLEROW = 116,
    BUDICMD_BEGINTABLECELL = 117,
    BUDICMD_ENDTABLECELL = 118,
    BUDICMD_BEGINTABLECELLTEXT = 119,
    BUDICMD_ENDTABLECELLTEXT = 120,
    BUDICMD_EXTRUDE = 121,
    BUDICMD_MESSAGE64 = 122,
    BUDICMD_PUSHSNAPMODE = 123,
    BUDICMD_POPSNAPMODE = 124,
    BUDICMD_MESSAGE86 = 125,
    BUDICMD_MESSAGE87 = 126,
    BUDICMD_COLORCONTEXT = 127,
};

// Record framing: a u16 size and an i16 code, or the long form, a u16 of all ones, a u32 size and the code. The size
// counts the whole record, its header and pad byte included.
inline constexpr uint32_t kShortHeaderSize = 4;
inline constexpr uint32_t kLongHeaderSize = 8;
inline constexpr uint16_t kLongFormMark = 0xFFFF;
/// The largest record that the short form can frame; readers take its size as signed.
inline constexpr uint32_t kMaxShortRecord = 0x7FFF;

// Tagged fields of the 32-bit form: a u8 tag, a u16 length (a u32 one for a long field) and the content. The length
// counts the tag and itself. A record's field list ends with `kTagEnd`.
inline constexpr uint8_t kTagEnd = 255;
inline constexpr uint32_t kShortTagHeader = 3;
inline constexpr uint32_t kLongTagHeader = 5;

/// Entry numbers in records are 1-based u16; this one means that nothing was entered.
inline constexpr uint16_t kNoEntry = 0xFFFF;
/// The most entries that one table holds, so that every number fits and differs from `kNoEntry`.
inline constexpr uint32_t kMaxEntries = 0xFFFE;

/// The tags of a lens part in the 32-bit form, and that of a container part.
namespace lens_tags {
inline constexpr uint8_t kTagLensKind = 1;
inline constexpr uint8_t kTagLensSecondColor = 2;
inline constexpr uint8_t kTagLensViewpoint = 3;
inline constexpr uint8_t kTagLensBackground = 4;
inline constexpr uint8_t kTagLensTransparency = 5;
inline constexpr uint8_t kTagLensMergeMode = 6;
inline constexpr uint8_t kTagLensTarget = 7;
inline constexpr uint8_t kTagContainer = 1;
}  // namespace lens_tags

/// The bits of the flags byte that announces a shape's attribute references: which of them follow.
namespace attribute_parts {
inline constexpr uint8_t kHasFill = 0x01;
inline constexpr uint8_t kHasOutline = 0x02;
inline constexpr uint8_t kHasLens = 0x04;
inline constexpr uint8_t kHasContainer = 0x10;
}  // namespace attribute_parts

/// The density of a spot colour printed in full, in percent.
inline constexpr uint8_t kFullDensity = 100;

/// The sizes of the file header and of the information header of a Windows bitmap.
inline constexpr uint32_t kBitmapFileHeader = 14;
inline constexpr uint32_t kBitmapInfoHeader = 40;

/// The tags of a 32-bit image: its "info" record, its "data" and "mask" chunks, and its draw record.
namespace image_tags {
inline constexpr uint8_t kTagInfoValues = 1;
inline constexpr uint8_t kTagInfoExtra = 4;
inline constexpr uint8_t kTagInfoName = 5;
inline constexpr uint8_t kTagInfoWideName = 6;
inline constexpr uint8_t kTagImageBody = 2;
inline constexpr uint8_t kTagMaskBody = 3;
inline constexpr uint8_t kTagImagePlates = 7;
inline constexpr uint8_t kTagDrawBundle = 1;
inline constexpr uint8_t kTagDrawPlacement = 2;
inline constexpr uint8_t kTagDrawBelow = 3;   ///< the stored block that names what lies below a grey image
inline constexpr uint8_t kTagDrawPlates = 4;  ///< the image once more, with its plates
inline constexpr uint8_t kTagDrawOverprint = 5;
}  // namespace image_tags

/// The tags of a mesh record, which come in the order bundle, contour, box, body, stand-ins.
namespace mesh_tags {
inline constexpr uint8_t kTagMeshBundle = 1;
inline constexpr uint8_t kTagMeshContour = 2;
inline constexpr uint8_t kTagMeshBody = 3;
inline constexpr uint8_t kTagMeshStandIns = 4;
inline constexpr uint8_t kTagMeshBox = 5;
}  // namespace mesh_tags

/// The flags byte before the properties of a group or object: which of their parts follow, in this order.
namespace property_parts {
inline constexpr uint8_t kBox = 0x01;
inline constexpr uint8_t kLink = 0x02;
inline constexpr uint8_t kOutlineEntry = 0x04;  ///< the entry in an exported document's table of contents
}  // namespace property_parts

/// The flags byte before a link: which of its texts and colours follow. The flag that says whether the marks follow
/// the shape comes after the colours, before the description.
namespace link_parts {
inline constexpr uint8_t kAddress = 0x01;
inline constexpr uint8_t kTarget = 0x02;
inline constexpr uint8_t kHatchColor = 0x04;
inline constexpr uint8_t kFillColor = 0x08;
inline constexpr uint8_t kDescription = 0x10;
}  // namespace link_parts

}  // namespace budi
