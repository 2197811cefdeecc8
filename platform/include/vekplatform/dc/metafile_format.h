// The two Windows metafile formats: record numbers, constants and record layouts, with the record walk that every
// reader of them goes through.
//
// Layouts are those of the published formats, little-endian, with fixed-width fields. An enhanced metafile (EMF) is
// a list of records that each start with a type and a size in bytes. A classic metafile (WMF) is an 18-byte header and
// records that start with a size in 16-bit words and a function number, followed by 16-bit parameters.
//
// The walk checks the header and the size of every record against the data before it shows the record, so a reader
// may read any field inside `Record::bytes`. Records may lie at any even address, so fields are read by copy
// (`Record::Read`, `Record::Array`, `Record::Param`) and never through a cast pointer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "vekplatform/dc/objects.h"
#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

// Enhanced-metafile record types.
inline constexpr uint32_t EMR_HEADER = 1;
inline constexpr uint32_t EMR_POLYBEZIER = 2;
inline constexpr uint32_t EMR_POLYGON = 3;
inline constexpr uint32_t EMR_POLYLINE = 4;
inline constexpr uint32_t EMR_POLYBEZIERTO = 5;
inline constexpr uint32_t EMR_POLYLINETO = 6;
inline constexpr uint32_t EMR_POLYPOLYLINE = 7;
inline constexpr uint32_t EMR_POLYPOLYGON = 8;
inline constexpr uint32_t EMR_SETWINDOWEXTEX = 9;
inline constexpr uint32_t EMR_SETWINDOWORGEX = 10;
inline constexpr uint32_t EMR_SETVIEWPORTEXTEX = 11;
inline constexpr uint32_t EMR_SETVIEWPORTORGEX = 12;
inline constexpr uint32_t EMR_SETBRUSHORGEX = 13;
inline constexpr uint32_t EMR_EOF = 14;
inline constexpr uint32_t EMR_SETPIXELV = 15;
inline constexpr uint32_t EMR_SETMAPPERFLAGS = 16;
inline constexpr uint32_t EMR_SETMAPMODE = 17;
inline constexpr uint32_t EMR_SETBKMODE = 18;
inline constexpr uint32_t EMR_SETPOLYFILLMODE = 19;
inline constexpr uint32_t EMR_SETROP2 = 20;
inline constexpr uint32_t EMR_SETSTRETCHBLTMODE = 21;
inline constexpr uint32_t EMR_SETTEXTALIGN = 22;
inline constexpr uint32_t EMR_SETCOLORADJUSTMENT = 23;
inline constexpr uint32_t EMR_SETTEXTCOLOR = 24;
inline constexpr uint32_t EMR_SETBKCOLOR = 25;
inline constexpr uint32_t EMR_OFFSETCLIPRGN = 26;
inline constexpr uint32_t EMR_MOVETOEX = 27;
inline constexpr uint32_t EMR_SETMETARGN = 28;
inline constexpr uint32_t EMR_EXCLUDECLIPRECT = 29;
inline constexpr uint32_t EMR_INTERSECTCLIPRECT = 30;
inline constexpr uint32_t EMR_SCALEVIEWPORTEXTEX = 31;
inline constexpr uint32_t EMR_SCALEWINDOWEXTEX = 32;
inline constexpr uint32_t EMR_SAVEDC = 33;
inline constexpr uint32_t EMR_RESTOREDC = 34;
inline constexpr uint32_t EMR_SETWORLDTRANSFORM = 35;
inline constexpr uint32_t EMR_MODIFYWORLDTRANSFORM = 36;
inline constexpr uint32_t EMR_SELECTOBJECT = 37;
inline constexpr uint32_t EMR_CREATEPEN = 38;
inline constexpr uint32_t EMR_CREATEBRUSHINDIRECT = 39;
inline constexpr uint32_t EMR_DELETEOBJECT = 40;
inline constexpr uint32_t EMR_ANGLEARC = 41;
inline constexpr uint32_t EMR_ELLIPSE = 42;
inline constexpr uint32_t EMR_RECTANGLE = 43;
inline constexpr uint32_t EMR_ROUNDRECT = 44;
inline constexpr uint32_t EMR_ARC = 45;
inline constexpr uint32_t EMR_CHORD = 46;
inline constexpr uint32_t EMR_PIE = 47;
inline constexpr uint32_t EMR_SELECTPALETTE = 48;
inline constexpr uint32_t EMR_CREATEPALETTE = 49;
inline constexpr uint32_t EMR_SETPALETTEENTRIES = 50;
inline constexpr uint32_t EMR_RESIZEPALETTE = 51;
inline constexpr uint32_t EMR_REALIZEPALETTE = 52;
inline constexpr uint32_t EMR_EXTFLOODFILL = 53;
inline constexpr uint32_t EMR_LINETO = 54;
inline constexpr uint32_t EMR_ARCTO = 55;
inline constexpr uint32_t EMR_POLYDRAW = 56;
inline constexpr uint32_t EMR_SETARCDIRECTION = 57;
inline constexpr uint32_t EMR_SETMITERLIMIT = 58;
inline constexpr uint32_t EMR_BEGINPATH = 59;
inline constexpr uint32_t EMR_ENDPATH = 60;
inline constexpr uint32_t EMR_CLOSEFIGURE = 61;
inline constexpr uint32_t EMR_FILLPATH = 62;
inline constexpr uint32_t EMR_STROKEANDFILLPATH = 63;
inline constexpr uint32_t EMR_STROKEPATH = 64;
inline constexpr uint32_t EMR_FLATTENPATH = 65;
inline constexpr uint32_t EMR_WIDENPATH = 66;
inline constexpr uint32_t EMR_SELECTCLIPPATH = 67;
inline constexpr uint32_t EMR_ABORTPATH = 68;
inline constexpr uint32_t EMR_GDICOMMENT = 70;
inline constexpr uint32_t EMR_FILLRGN = 71;
inline constexpr uint32_t EMR_FRAMERGN = 72;
inline constexpr uint32_t EMR_INVERTRGN = 73;
inline constexpr uint32_t EMR_PAINTRGN = 74;
inline constexpr uint32_t EMR_EXTSELECTCLIPRGN = 75;
inline constexpr uint32_t EMR_BITBLT = 76;
inline constexpr uint32_t EMR_STRETCHBLT = 77;
inline constexpr uint32_t EMR_MASKBLT = 78;
inline constexpr uint32_t EMR_PLGBLT = 79;
inline constexpr uint32_t EMR_SETDIBITSTODEVICE = 80;
inline constexpr uint32_t EMR_STRETCHDIBITS = 81;
inline constexpr uint32_t EMR_EXTCREATEFONTINDIRECTW = 82;
inline constexpr uint32_t EMR_EXTTEXTOUTA = 83;
inline constexpr uint32_t EMR_EXTTEXTOUTW = 84;
inline constexpr uint32_t EMR_POLYBEZIER16 = 85;
inline constexpr uint32_t EMR_POLYGON16 = 86;
inline constexpr uint32_t EMR_POLYLINE16 = 87;
inline constexpr uint32_t EMR_POLYBEZIERTO16 = 88;
inline constexpr uint32_t EMR_POLYLINETO16 = 89;
inline constexpr uint32_t EMR_POLYPOLYLINE16 = 90;
inline constexpr uint32_t EMR_POLYPOLYGON16 = 91;
inline constexpr uint32_t EMR_POLYDRAW16 = 92;
inline constexpr uint32_t EMR_CREATEMONOBRUSH = 93;
inline constexpr uint32_t EMR_CREATEDIBPATTERNBRUSHPT = 94;
inline constexpr uint32_t EMR_EXTCREATEPEN = 95;
inline constexpr uint32_t EMR_POLYTEXTOUTA = 96;
inline constexpr uint32_t EMR_POLYTEXTOUTW = 97;
inline constexpr uint32_t EMR_SETICMMODE = 98;
inline constexpr uint32_t EMR_ALPHABLEND = 114;
inline constexpr uint32_t EMR_SETLAYOUT = 115;
inline constexpr uint32_t EMR_TRANSPARENTBLT = 116;
inline constexpr uint32_t EMR_SMALLTEXTOUT = 108;
inline constexpr uint32_t EMR_GRADIENTFILL = 118;

// Classic-metafile function numbers. The high byte is, for most, the number of parameter words.
inline constexpr uint16_t META_EOF = 0x0000;
inline constexpr uint16_t META_SAVEDC = 0x001E;
inline constexpr uint16_t META_REALIZEPALETTE = 0x0035;
inline constexpr uint16_t META_SETPALENTRIES = 0x0037;
inline constexpr uint16_t META_CREATEPALETTE = 0x00F7;
inline constexpr uint16_t META_SETBKMODE = 0x0102;
inline constexpr uint16_t META_SETMAPMODE = 0x0103;
inline constexpr uint16_t META_SETROP2 = 0x0104;
inline constexpr uint16_t META_SETRELABS = 0x0105;
inline constexpr uint16_t META_SETPOLYFILLMODE = 0x0106;
inline constexpr uint16_t META_SETSTRETCHBLTMODE = 0x0107;
inline constexpr uint16_t META_SETTEXTCHAREXTRA = 0x0108;
inline constexpr uint16_t META_RESTOREDC = 0x0127;
inline constexpr uint16_t META_INVERTREGION = 0x012A;
inline constexpr uint16_t META_PAINTREGION = 0x012B;
inline constexpr uint16_t META_SELECTCLIPREGION = 0x012C;
inline constexpr uint16_t META_SELECTOBJECT = 0x012D;
inline constexpr uint16_t META_SETTEXTALIGN = 0x012E;
inline constexpr uint16_t META_RESIZEPALETTE = 0x0139;
inline constexpr uint16_t META_DIBCREATEPATTERNBRUSH = 0x0142;
inline constexpr uint16_t META_SETLAYOUT = 0x0149;
inline constexpr uint16_t META_DELETEOBJECT = 0x01F0;
inline constexpr uint16_t META_CREATEPATTERNBRUSH = 0x01F9;
inline constexpr uint16_t META_SETBKCOLOR = 0x0201;
inline constexpr uint16_t META_SETTEXTCOLOR = 0x0209;
inline constexpr uint16_t META_SETTEXTJUSTIFICATION = 0x020A;
inline constexpr uint16_t META_SETWINDOWORG = 0x020B;
inline constexpr uint16_t META_SETWINDOWEXT = 0x020C;
inline constexpr uint16_t META_SETVIEWPORTORG = 0x020D;
inline constexpr uint16_t META_SETVIEWPORTEXT = 0x020E;
inline constexpr uint16_t META_OFFSETWINDOWORG = 0x020F;
inline constexpr uint16_t META_OFFSETVIEWPORTORG = 0x0211;
inline constexpr uint16_t META_LINETO = 0x0213;
inline constexpr uint16_t META_MOVETO = 0x0214;
inline constexpr uint16_t META_OFFSETCLIPRGN = 0x0220;
inline constexpr uint16_t META_FILLREGION = 0x0228;
inline constexpr uint16_t META_SETMAPPERFLAGS = 0x0231;
inline constexpr uint16_t META_SELECTPALETTE = 0x0234;
inline constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
inline constexpr uint16_t META_CREATEFONTINDIRECT = 0x02FB;
inline constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
inline constexpr uint16_t META_POLYGON = 0x0324;
inline constexpr uint16_t META_POLYLINE = 0x0325;
inline constexpr uint16_t META_SCALEWINDOWEXT = 0x0410;
inline constexpr uint16_t META_SCALEVIEWPORTEXT = 0x0412;
inline constexpr uint16_t META_EXCLUDECLIPRECT = 0x0415;
inline constexpr uint16_t META_INTERSECTCLIPRECT = 0x0416;
inline constexpr uint16_t META_ELLIPSE = 0x0418;
inline constexpr uint16_t META_FLOODFILL = 0x0419;
inline constexpr uint16_t META_RECTANGLE = 0x041B;
inline constexpr uint16_t META_SETPIXEL = 0x041F;
inline constexpr uint16_t META_FRAMEREGION = 0x0429;
inline constexpr uint16_t META_ANIMATEPALETTE = 0x0436;
inline constexpr uint16_t META_TEXTOUT = 0x0521;
inline constexpr uint16_t META_POLYPOLYGON = 0x0538;
inline constexpr uint16_t META_EXTFLOODFILL = 0x0548;
inline constexpr uint16_t META_ROUNDRECT = 0x061C;
inline constexpr uint16_t META_PATBLT = 0x061D;
inline constexpr uint16_t META_ESCAPE = 0x0626;
inline constexpr uint16_t META_CREATEREGION = 0x06FF;
inline constexpr uint16_t META_ARC = 0x0817;
inline constexpr uint16_t META_PIE = 0x081A;
inline constexpr uint16_t META_CHORD = 0x0830;
inline constexpr uint16_t META_BITBLT = 0x0922;
inline constexpr uint16_t META_DIBBITBLT = 0x0940;
inline constexpr uint16_t META_EXTTEXTOUT = 0x0A32;
inline constexpr uint16_t META_STRETCHBLT = 0x0B23;
inline constexpr uint16_t META_DIBSTRETCHBLT = 0x0B41;
inline constexpr uint16_t META_SETDIBTODEV = 0x0D33;
inline constexpr uint16_t META_STRETCHDIB = 0x0F43;

// Constants that records carry.
inline constexpr uint32_t ENHMETA_SIGNATURE = 0x464D4520;  ///< " EMF"
inline constexpr uint32_t ENHMETA_VERSION = 0x10000;
inline constexpr uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
inline constexpr uint32_t kStockObjectFlag = 0x80000000;  ///< Marks an EMF object index that names a stock object.
inline constexpr uint32_t ETO_OPAQUE = 0x2;
inline constexpr uint32_t ETO_CLIPPED = 0x4;
inline constexpr uint32_t ETO_GLYPH_INDEX = 0x10;
inline constexpr uint32_t ETO_NO_RECT = 0x100;      ///< EMR_SMALLTEXTOUT holds no rectangle.
inline constexpr uint32_t ETO_SMALL_CHARS = 0x200;  ///< EMR_SMALLTEXTOUT holds a byte for each unit.
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t DIB_PAL_COLORS = 1;
inline constexpr uint32_t MWT_IDENTITY = 1;
inline constexpr uint32_t MWT_LEFTMULTIPLY = 2;
inline constexpr uint32_t MWT_RIGHTMULTIPLY = 3;
inline constexpr uint32_t MWT_SET = 4;
inline constexpr uint32_t GM_COMPATIBLE = 1;
inline constexpr uint32_t GM_ADVANCED = 2;
inline constexpr uint32_t RDH_RECTANGLES = 1;
inline constexpr uint8_t PT_CLOSEFIGURE = 0x01;
inline constexpr uint8_t PT_LINETO = 0x02;
inline constexpr uint8_t PT_BEZIERTO = 0x04;
inline constexpr uint8_t PT_MOVETO = 0x06;
inline constexpr uint32_t AD_COUNTERCLOCKWISE = 1;
inline constexpr uint32_t AD_CLOCKWISE = 2;
inline constexpr uint32_t GRADIENT_FILL_RECT_H = 0;
inline constexpr uint32_t GRADIENT_FILL_RECT_V = 1;
inline constexpr uint32_t GRADIENT_FILL_TRIANGLE = 2;
inline constexpr uint8_t AC_SRC_ALPHA = 0x01;  ///< In the last byte of a blend function: the source has alpha.

// Enhanced-metafile layouts. Every record starts with `EMR`; arrays that follow a record are read with
// `Record::Array` at the offset given.

struct EMR {
    uint32_t iType;
    uint32_t nSize;  ///< Of the whole record, in bytes.
};
using ENHMETARECORD = EMR;

struct POINTS {
    int16_t x;
    int16_t y;
};

struct XFORM {
    float eM11;
    float eM12;
    float eM21;
    float eM22;
    float eDx;
    float eDy;
};

/// The first record. A file may end it after `szlMillimeters` (88 bytes) or after `bOpenGL` (100); the fields that
/// it leaves out read as 0.
struct ENHMETAHEADER {
    uint32_t iType;
    uint32_t nSize;
    tagRECT rclBounds;  ///< In device pixels, inclusive.
    tagRECT rclFrame;   ///< In hundredths of a millimetre, inclusive.
    uint32_t dSignature;
    uint32_t nVersion;
    uint32_t nBytes;  ///< Of the whole metafile.
    uint32_t nRecords;
    uint16_t nHandles;  ///< Entries of the object table, entry 0 included.
    uint16_t sReserved;
    uint32_t nDescription;  ///< In UTF-16 units, both terminators included.
    uint32_t offDescription;
    uint32_t nPalEntries;
    tagSIZE szlDevice;       ///< Of the reference device, in pixels.
    tagSIZE szlMillimeters;  ///< Of the same.
    uint32_t cbPixelFormat;
    uint32_t offPixelFormat;
    uint32_t bOpenGL;
    tagSIZE szlMicrometers;
};
inline constexpr size_t kShortestEmfHeader = 88;

/// EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO; the 32-bit points follow.
struct EMRPOLYLINE {
    EMR emr;
    tagRECT rclBounds;
    uint32_t cptl;
};
/// The same with `POINTS`.
using EMRPOLYLINE16 = EMRPOLYLINE;
inline constexpr size_t kEmrPolyPoints = 28;

/// EMR_POLYPOLYLINE, EMR_POLYPOLYGON and their 16-bit forms: `nPolys` counts, then `cptl` points.
struct EMRPOLYPOLYLINE {
    EMR emr;
    tagRECT rclBounds;
    uint32_t nPolys;
    uint32_t cptl;
};
inline constexpr size_t kEmrPolyPolyCounts = 32;

/// EMR_POLYDRAW and EMR_POLYDRAW16: `cptl` points, then as many PT_ bytes.
using EMRPOLYDRAW = EMRPOLYLINE;

/// The many records of one 32-bit value: modes, object indices, a relative save level, flags.
struct EMRVALUE {
    EMR emr;
    uint32_t value;
};
using EMRSETMAPMODE = EMRVALUE;
using EMRSETBKMODE = EMRVALUE;
using EMRSETPOLYFILLMODE = EMRVALUE;
using EMRSETROP2 = EMRVALUE;
using EMRSETSTRETCHBLTMODE = EMRVALUE;
using EMRSETTEXTALIGN = EMRVALUE;
using EMRSETTEXTCOLOR = EMRVALUE;
using EMRSETBKCOLOR = EMRVALUE;
using EMRSELECTOBJECT = EMRVALUE;
using EMRDELETEOBJECT = EMRVALUE;
using EMRSELECTCLIPPATH = EMRVALUE;
using EMRRESTOREDC = EMRVALUE;      ///< The value is a signed level.
using EMRSETMITERLIMIT = EMRVALUE;  ///< Some writers store the limit as a float.
using EMRSETARCDIRECTION = EMRVALUE;
using EMRSETMAPPERFLAGS = EMRVALUE;
using EMRSELECTPALETTE = EMRVALUE;

/// EMR_SETWINDOWEXTEX, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTEXTEX, EMR_SETVIEWPORTORGEX, EMR_SETBRUSHORGEX,
/// EMR_MOVETOEX, EMR_LINETO, EMR_OFFSETCLIPRGN.
struct EMRPOINT {
    EMR emr;
    tagPOINT point;
};

/// EMR_SCALEVIEWPORTEXTEX, EMR_SCALEWINDOWEXTEX.
struct EMRSCALEEXT {
    EMR emr;
    int32_t xNum;
    int32_t xDenom;
    int32_t yNum;
    int32_t yDenom;
};

struct COLORADJUSTMENT {
    uint16_t caSize;
    uint16_t caFlags;
    uint16_t caIlluminantIndex;
    uint16_t caRedGamma;
    uint16_t caGreenGamma;
    uint16_t caBlueGamma;
    uint16_t caReferenceBlack;
    uint16_t caReferenceWhite;
    int16_t caContrast;
    int16_t caBrightness;
    int16_t caColorfulness;
    int16_t caRedGreenTint;
};

struct EMRSETCOLORADJUSTMENT {
    EMR emr;
    COLORADJUSTMENT ColorAdjustment;
};

struct EMRSETWORLDTRANSFORM {
    EMR emr;
    XFORM xform;
};

struct EMRMODIFYWORLDTRANSFORM {
    EMR emr;
    XFORM xform;
    uint32_t iMode;
};

struct EMRCREATEPEN {
    EMR emr;
    uint32_t ihPen;
    LOGPEN lopn;
};

/// The pen's style entries follow it; a pattern bitmap, when its brush has one, lies at the offsets.
struct EMREXTCREATEPEN {
    EMR emr;
    uint32_t ihPen;
    uint32_t offBmi;
    uint32_t cbBmi;
    uint32_t offBits;
    uint32_t cbBits;
    uint32_t elpPenStyle;
    uint32_t elpWidth;
    uint32_t elpBrushStyle;
    COLORREF elpColor;
    uint32_t elpHatch;
    uint32_t elpNumEntries;
};

struct EMRCREATEBRUSHINDIRECT {
    EMR emr;
    uint32_t ihBrush;
    LOGBRUSH lb;
};

/// EMR_CREATEDIBPATTERNBRUSHPT and EMR_CREATEMONOBRUSH.
struct EMRCREATEDIBPATTERNBRUSHPT {
    EMR emr;
    uint32_t ihBrush;
    uint32_t iUsage;
    uint32_t offBmi;
    uint32_t cbBmi;
    uint32_t offBits;
    uint32_t cbBits;
};
using EMRCREATEMONOBRUSH = EMRCREATEDIBPATTERNBRUSHPT;

/// The font may go on with design-vector fields, which no reader needs.
struct EMREXTCREATEFONTINDIRECTW {
    EMR emr;
    uint32_t ihFont;
    LOGFONTW elfw;
};

/// `palNumEntries` entries follow.
struct EMRCREATEPALETTE {
    EMR emr;
    uint32_t ihPal;
    uint16_t palVersion;
    uint16_t palNumEntries;
};

struct EMRSETPALETTEENTRIES {
    EMR emr;
    uint32_t ihPal;
    uint32_t iStart;
    uint32_t cEntries;
};
inline constexpr size_t kEmrPaletteEntries = 20;

struct EMRRESIZEPALETTE {
    EMR emr;
    uint32_t ihPal;
    uint32_t cEntries;
};

/// EMR_ELLIPSE, EMR_RECTANGLE, EMR_INTERSECTCLIPRECT, EMR_EXCLUDECLIPRECT, EMR_FILLPATH, EMR_STROKEPATH,
/// EMR_STROKEANDFILLPATH: one rectangle.
struct EMRRECT {
    EMR emr;
    tagRECT rect;
};

struct EMRROUNDRECT {
    EMR emr;
    tagRECT rclBox;
    tagSIZE szlCorner;
};

/// EMR_ARC, EMR_ARCTO, EMR_CHORD, EMR_PIE.
struct EMRARC {
    EMR emr;
    tagRECT rclBox;
    tagPOINT ptlStart;
    tagPOINT ptlEnd;
};

struct EMRANGLEARC {
    EMR emr;
    tagPOINT ptlCenter;
    uint32_t nRadius;
    float eStartAngle;
    float eSweepAngle;
};

struct EMRSETPIXELV {
    EMR emr;
    tagPOINT ptlPixel;
    COLORREF crColor;
};

struct EMREXTFLOODFILL {
    EMR emr;
    tagPOINT ptlStart;
    COLORREF crColor;
    uint32_t iMode;
};

/// A region: this header, then `nCount` rectangles.
struct RGNDATAHEADER {
    uint32_t dwSize;  ///< 32.
    uint32_t iType;   ///< RDH_RECTANGLES.
    uint32_t nCount;
    uint32_t nRgnSize;
    tagRECT rcBound;
};

/// The region data follows.
struct EMREXTSELECTCLIPRGN {
    EMR emr;
    uint32_t cbRgnData;  ///< 0 with RGN_COPY removes the clip.
    uint32_t iMode;
};
inline constexpr size_t kEmrClipRegion = 16;

/// EMR_FILLRGN; the region data follows.
struct EMRFILLRGN {
    EMR emr;
    tagRECT rclBounds;
    uint32_t cbRgnData;
    uint32_t ihBrush;
};
inline constexpr size_t kEmrFillRegion = 32;

struct EMRFRAMERGN {
    EMR emr;
    tagRECT rclBounds;
    uint32_t cbRgnData;
    uint32_t ihBrush;
    tagSIZE szlStroke;
};
inline constexpr size_t kEmrFrameRegion = 40;

/// EMR_INVERTRGN, EMR_PAINTRGN.
struct EMRINVERTRGN {
    EMR emr;
    tagRECT rclBounds;
    uint32_t cbRgnData;
};
inline constexpr size_t kEmrInvertRegion = 28;

/// A bitmap of a record is a BITMAPINFO at `offBmi` and its rows at `offBits`, both inside the record.
struct EMRBITBLT {
    EMR emr;
    tagRECT rclBounds;
    int32_t xDest;
    int32_t yDest;
    int32_t cxDest;
    int32_t cyDest;
    uint32_t dwRop;
    int32_t xSrc;
    int32_t ySrc;
    XFORM xformSrc;
    COLORREF crBkColorSrc;
    uint32_t iUsageSrc;
    uint32_t offBmiSrc;  ///< 0 with `cbBmiSrc` when the operation reads no source.
    uint32_t cbBmiSrc;
    uint32_t offBitsSrc;
    uint32_t cbBitsSrc;
};

/// Also EMR_ALPHABLEND, whose `dwRop` is the blend function, and EMR_TRANSPARENTBLT, whose `dwRop` is the
/// transparent colour.
struct EMRSTRETCHBLT : EMRBITBLT {
    int32_t cxSrc;
    int32_t cySrc;
};
using EMRALPHABLEND = EMRSTRETCHBLT;
using EMRTRANSPARENTBLT = EMRSTRETCHBLT;

/// The mask of EMR_MASKBLT and EMR_PLGBLT.
struct EMRMASK {
    int32_t xMask;
    int32_t yMask;
    uint32_t iUsageMask;
    uint32_t offBmiMask;
    uint32_t cbBmiMask;
    uint32_t offBitsMask;
    uint32_t cbBitsMask;
};

struct EMRMASKBLT : EMRBITBLT {
    EMRMASK mask;
};

struct EMRPLGBLT {
    EMR emr;
    tagRECT rclBounds;
    tagPOINT aptlDest[3];
    int32_t xSrc;
    int32_t ySrc;
    int32_t cxSrc;
    int32_t cySrc;
    XFORM xformSrc;
    COLORREF crBkColorSrc;
    uint32_t iUsageSrc;
    uint32_t offBmiSrc;
    uint32_t cbBmiSrc;
    uint32_t offBitsSrc;
    uint32_t cbBitsSrc;
    EMRMASK mask;
};

/// What EMR_STRETCHDIBITS and EMR_SETDIBITSTODEVICE begin with.
struct EMRDIBITS {
    EMR emr;
    tagRECT rclBounds;
    int32_t xDest;
    int32_t yDest;
    int32_t xSrc;
    int32_t ySrc;
    int32_t cxSrc;
    int32_t cySrc;
    uint32_t offBmiSrc;
    uint32_t cbBmiSrc;
    uint32_t offBitsSrc;
    uint32_t cbBitsSrc;
    uint32_t iUsageSrc;
};

struct EMRSTRETCHDIBITS : EMRDIBITS {
    uint32_t dwRop;
    int32_t cxDest;
    int32_t cyDest;
};

struct EMRSETDIBITSTODEVICE : EMRDIBITS {
    uint32_t iStartScan;
    uint32_t cScans;
};

/// The text of a text record: `nChars` units (UTF-16, or bytes for EMR_EXTTEXTOUTA) at `offString` and as many
/// advances at `offDx`, both from the start of the record.
struct EMRTEXT {
    tagPOINT ptlReference;
    uint32_t nChars;
    uint32_t offString;
    uint32_t fOptions;
    tagRECT rcl;
    uint32_t offDx;
};

/// EMR_EXTTEXTOUTW and EMR_EXTTEXTOUTA.
struct EMREXTTEXTOUTW {
    EMR emr;
    tagRECT rclBounds;
    uint32_t iGraphicsMode;
    float exScale;
    float eyScale;
    EMRTEXT emrtext;
};
using EMREXTTEXTOUTA = EMREXTTEXTOUTW;

/// EMR_POLYTEXTOUTW and EMR_POLYTEXTOUTA: `cStrings` runs of text follow as EMRTEXT, each with its offsets from the
/// start of the record.
struct EMRPOLYTEXTOUTW {
    EMR emr;
    tagRECT rclBounds;
    uint32_t iGraphicsMode;
    float exScale;
    float eyScale;
    int32_t cStrings;
};
using EMRPOLYTEXTOUTA = EMRPOLYTEXTOUTW;

/// Text without advances: a rectangle unless the options have ETO_NO_RECT, then the units, bytes with
/// ETO_SMALL_CHARS and UTF-16 without.
struct EMRSMALLTEXTOUT {
    EMR emr;
    tagPOINT ptlReference;
    uint32_t nChars;
    uint32_t fOptions;
    uint32_t iGraphicsMode;
    float exScale;
    float eyScale;
};

/// `cbData` bytes follow.
struct EMRGDICOMMENT {
    EMR emr;
    uint32_t cbData;
};

/// `nVer` vertices, then `nTri` triangles (three indices) or rectangles (two).
struct EMRGRADIENTFILL {
    EMR emr;
    tagRECT rclBounds;
    uint32_t nVer;
    uint32_t nTri;
    uint32_t ulMode;
};
inline constexpr size_t kEmrGradientVertices = 36;

struct TRIVERTEX {
    int32_t x;
    int32_t y;
    uint16_t Red;
    uint16_t Green;
    uint16_t Blue;
    uint16_t Alpha;
};

struct GRADIENT_TRIANGLE {
    uint32_t Vertex1;
    uint32_t Vertex2;
    uint32_t Vertex3;
};

struct GRADIENT_RECT {
    uint32_t UpperLeft;
    uint32_t LowerRight;
};

struct EMREOF {
    EMR emr;
    uint32_t nPalEntries;
    uint32_t offPalEntries;  ///< From the start of the record.
    uint32_t nSizeLast;
};

// Classic-metafile layouts. They hold 16-bit fields only, so that they lie on the 2-byte grid of the records.

#pragma pack(push, 2)

/// The 18 bytes at the start.
struct METAHEADER {
    uint16_t mtType;        ///< 1 in memory, 2 on disk.
    uint16_t mtHeaderSize;  ///< 9 words.
    uint16_t mtVersion;     ///< 0x300, or 0x100 for one without device-independent bitmaps.
    uint32_t mtSize;        ///< Of the whole metafile, in words.
    uint16_t mtNoObjects;   ///< Slots of the object table.
    uint32_t mtMaxRecord;   ///< Of the largest record, in words.
    uint16_t mtNoParameters;
};

/// The 22 bytes that a placeable file has before its header. Readers of the layer's calls strip it.
struct PLACEABLEHEADER {
    uint32_t key;  ///< kPlaceableMetafileKey.
    uint16_t hmf;
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    uint16_t inch;  ///< Logical units to the inch.
    uint32_t reserved;
    uint16_t checksum;  ///< The exclusive-or of the ten words before it.
};

/// The head of every record; parameter words follow.
struct METARECORD {
    uint32_t rdSize;  ///< In words, the head included.
    uint16_t rdFunction;
};
inline constexpr size_t kMetaParameters = 6;

/// META_CREATEPENINDIRECT.
struct LOGPEN16 {
    uint16_t lopnStyle;
    POINTS lopnWidth;
    COLORREF lopnColor;
};

/// META_CREATEBRUSHINDIRECT.
struct LOGBRUSH16 {
    uint16_t lbStyle;
    COLORREF lbColor;
    uint16_t lbHatch;
};

/// The head of a device-dependent bitmap, as META_BITBLT, META_STRETCHBLT and META_CREATEPATTERNBRUSH hold one. Its
/// rows run from the top, `bmWidthBytes` each.
struct BITMAP16 {
    int16_t bmType;
    int16_t bmWidth;
    int16_t bmHeight;
    int16_t bmWidthBytes;
    uint8_t bmPlanes;
    uint8_t bmBitsPixel;
};

/// META_CREATEFONTINDIRECT. The face name, in the font's code page, may stop short of 32 bytes.
struct LOGFONT16 {
    int16_t lfHeight;
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[32];
};
inline constexpr size_t kLogFont16Head = 18;

/// META_CREATEREGION: this head, then `scanCount` scans of a count, top, bottom, `count / 2` pairs of left and right
/// edges, and the count again.
struct REGION16 {
    uint16_t nextInChain;
    uint16_t objectType;
    uint32_t objectCount;
    int16_t regionSize;
    int16_t scanCount;
    int16_t maxScan;
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

#pragma pack(pop)

// Parameter words of the classic records that the layer reads and writes, counted from the first parameter. Many
// run backwards: META_RECTANGLE is bottom, right, top, left.
//   META_SETWINDOWORG, META_SETWINDOWEXT, META_SETVIEWPORTORG, META_SETVIEWPORTEXT, META_MOVETO, META_LINETO,
//   META_OFFSETWINDOWORG, META_OFFSETVIEWPORTORG: y, x.
//   META_SCALEWINDOWEXT, META_SCALEVIEWPORTEXT: y denominator, y numerator, x denominator, x numerator.
//   META_ELLIPSE, META_RECTANGLE, META_INTERSECTCLIPRECT, META_EXCLUDECLIPRECT: bottom, right, top, left.
//   META_ROUNDRECT: corner height, corner width, bottom, right, top, left.
//   META_ARC, META_CHORD, META_PIE: end y, end x, start y, start x, bottom, right, top, left.
//   META_POLYGON, META_POLYLINE: count, then x, y pairs.
//   META_POLYPOLYGON: polygon count, the counts, then x, y pairs.
//   META_SETPIXEL: colour (low word first), y, x.
//   META_PATBLT: operation (low word first), height, width, y, x.
//   META_STRETCHDIB: operation (2 words), colour usage, source height, source width, source y, source x, height,
//     width, y, x, then the bitmap.
//   META_DIBSTRETCHBLT: operation (2), source height, source width, source y, source x, height, width, y, x, bitmap.
//   META_DIBBITBLT: operation (2), source y, source x, height, width, y, x, bitmap. Without a bitmap (an operation
//     that reads no source) both have a spare word between the source's fields and the destination's.
//   META_SETDIBTODEV: colour usage, scan count, first scan, source y, source x, height, width, y, x, bitmap.
//   META_TEXTOUT: byte count, the bytes padded to a word, y, x.
//   META_EXTTEXTOUT: y, x, byte count, options, a clip rectangle (4 words: left, top, right, bottom) when the options
//     have ETO_OPAQUE or ETO_CLIPPED, the bytes padded to a word, and optionally an advance for each byte.
//   META_DIBCREATEPATTERNBRUSH: brush style, colour usage, bitmap.
//   META_BITBLT: operation (2), source y, source x, height, width, y, x, then a BITMAP16 and its rows.
//     META_STRETCHBLT: operation (2), source height, source width, source y, source x, height, width, y, x, then the
//     same. Without a bitmap both have a spare word as the blits above do. The layer does not play either.
//   META_SELECTOBJECT, META_DELETEOBJECT, META_SELECTCLIPREGION, META_INVERTREGION, META_PAINTREGION,
//     META_SELECTPALETTE, META_REALIZEPALETTE: an object index, where they have one.
//   META_FILLREGION: region, brush. META_FRAMEREGION: region, brush, height, width.
//   META_RESTOREDC: a signed level. META_OFFSETCLIPRGN: y, x.
//   META_SETBKCOLOR, META_SETTEXTCOLOR: a colour, low word first. The one-word modes: the mode.
//   META_SETTEXTCHAREXTRA: extra space. META_SETTEXTJUSTIFICATION: break count, break extra.
//   META_SETMAPPERFLAGS, META_SETLAYOUT: one 32-bit value.
//   META_FLOODFILL: colour (2), y, x. META_EXTFLOODFILL: mode, colour (2), y, x.
//   META_CREATEPALETTE: version, count, then the entries. META_SETPALENTRIES, META_ANIMATEPALETTE: first, count,
//     entries. META_RESIZEPALETTE: count.
//   META_ESCAPE: escape function, byte count, the bytes.

namespace vek::metafile {

/// One record, wholly inside the data that is walked.
struct Record {
    uint32_t type = 0;               ///< An EMR_ type, or a META_ function.
    std::span<const uint8_t> bytes;  ///< The whole record, its head included.

    /// Copies the record's start into `value`: false, leaving it alone, when the record is shorter.
    template <typename T>
    bool Read(T& value, size_t offset = 0) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
            return false;
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return true;
    }

    /// The same, zero-filling a record that stops short, as long as it holds `least` bytes.
    template <typename T>
    bool ReadShort(T& value, size_t least) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (bytes.size() < least)
            return false;
        value = {};
        std::memcpy(&value, bytes.data(), std::min(sizeof(T), bytes.size()));
        return true;
    }

    /// Copies `count` values from `offset` on; false when they do not all lie in the record.
    template <typename T>
    bool Array(size_t offset, size_t count, std::vector<T>& values) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (offset > bytes.size() || count > (bytes.size() - offset) / sizeof(T))
            return false;
        values.resize(count);
        if (count)
            std::memcpy(values.data(), bytes.data() + offset, count * sizeof(T));
        return true;
    }

    /// The bytes from `offset` on, `size` of them; empty when they do not all lie in the record.
    std::span<const uint8_t> Part(size_t offset, size_t size) const {
        return offset <= bytes.size() && size <= bytes.size() - offset ? bytes.subspan(offset, size)
                                                                       : std::span<const uint8_t>{};
    }

    // Of a classic record.

    /// How many parameter words it has.
    size_t ParamCount() const { return bytes.size() < kMetaParameters ? 0 : (bytes.size() - kMetaParameters) / 2; }
    /// A parameter word, from 0; 0 beyond the record, which readers check with ParamCount.
    int16_t Param(size_t index) const {
        int16_t value = 0;
        Read(value, kMetaParameters + 2 * index);
        return value;
    }
    uint16_t UParam(size_t index) const { return static_cast<uint16_t>(Param(index)); }
    /// Two words, the low one first, as colours and operations are stored.
    uint32_t Param32(size_t index) const { return UParam(index) | uint32_t{UParam(index + 1)} << 16; }
};

enum class WalkResult {
    Ended,      ///< Every record was seen, up to and with the end record.
    Stopped,    ///< The visitor answered false.
    Malformed,  ///< The header, or the record after the last one seen, does not fit the data.
};

using RecordVisitor = std::function<bool(const Record&)>;

/// Checks and copies the header, filling what a short one leaves out with 0.
VEKPLATFORM_API bool ReadEmfHeader(std::span<const uint8_t> data, ENHMETAHEADER& header);
VEKPLATFORM_API bool ReadWmfHeader(std::span<const uint8_t> data, METAHEADER& header);

/// Shows each record in turn, the header first and EMR_EOF last. The records end at the header's byte count when
/// that lies inside the data.
VEKPLATFORM_API WalkResult WalkEmf(std::span<const uint8_t> data, const RecordVisitor& visit);

/// Shows each record after the header in turn, META_EOF last. The data must not start with a placeable header.
VEKPLATFORM_API WalkResult WalkWmf(std::span<const uint8_t> data, const RecordVisitor& visit);

}  // namespace vek::metafile
