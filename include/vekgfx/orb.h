// The text metafile: the record table that its writer and its player share, the port that writes it, the player
// that reads it, and the run-length code of its image rows.
//
// A file is "@PexorMF 401 left top right bottom", a line "{", one record a line, and a line "}". Lengths are in
// thousandths of an inch, angles in tenths of a degree and colour components from 0 to 255 (CMYK).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/memory/handle.h"

inline constexpr int32_t kOrbVersion = 401;
inline constexpr uint16_t kOrbSlotCount = 44;
/// The longest colour or layer name of a record, terminator included.
inline constexpr size_t kOrbNameSize = 30;

/// One colour stop of a fountain record.
struct ORBFountainStop {
    int32_t c = 0;  ///< The components from 0 to 255.
    int32_t m = 0;
    int32_t y = 0;
    int32_t k = 0;
    int32_t position = 0;          ///< 0 to 100.
    char name[kOrbNameSize] = {};  ///< Of a spot colour; empty for none.
    uint8_t reserved[2] = {};
    int32_t tint = 0;
};
static_assert(sizeof(ORBFountainStop) == 56);

// The slots of the record table. Each gets the user data last and answers 0 to go on; anything else stops a reader.
// Arguments are in the file's units. A writer passes null user data.
using ORBResult = int16_t;
using ORBSlotPlain = ORBResult (*)(void* user);
using ORBSlotValue = ORBResult (*)(int32_t value, void* user);
using ORBSlotHeader = ORBResult (*)(int32_t version, tagRECT* rect, void* user);
using ORBSlotColor = ORBResult (*)(int32_t c, int32_t m, int32_t y, int32_t k, const char* name, int16_t tint,
                                   void* user);
/// The tiling, the foreground and background colours, then the size and the bytes of the bitmap.
using ORBSlotMonoBitmap = ORBResult (*)(int32_t tileWidth, int32_t tileHeight, int32_t xOffset, int32_t yOffset,
                                        int32_t mirror, int32_t rowOffset, int32_t c1, int32_t m1, int32_t y1,
                                        int32_t k1, int32_t c2, int32_t m2, int32_t y2, int32_t k2, int32_t width,
                                        int32_t height, HMEM bits, void* user);
using ORBSlotDashes = ORBResult (*)(int32_t count, const int32_t* lengths, void* user);
using ORBSlotRect = ORBResult (*)(const tagRECT* rect, void* user);
using ORBSlotRectangle = ORBResult (*)(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t corner,
                                       int32_t rotation, void* user);
using ORBSlotEllipse = ORBResult (*)(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t start, int32_t end,
                                     int32_t kind, int32_t rotation, void* user);
using ORBSlotCurve = ORBResult (*)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t cusp,
                                   void* user);
using ORBSlotLine = ORBResult (*)(int32_t x, int32_t y, int32_t cusp, void* user);
using ORBSlotPoint = ORBResult (*)(int32_t x, int32_t y, void* user);
/// The palette is 256 entries of red, green, blue.
using ORBSlotImage = ORBResult (*)(int32_t bits, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   int32_t width, int32_t height, int32_t compressed, const uint8_t* palette,
                                   void* user);
using ORBSlotFont = ORBResult (*)(const char* face, int32_t unused, int32_t weight, int32_t italic, void* user);
using ORBSlotText = ORBResult (*)(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t alignment, int32_t a,
                                  int32_t b, int32_t c, const char* text, void* user);
using ORBSlotTextBox = ORBResult (*)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                                     int32_t y4, const char* text, void* user);
using ORBSlotChar = ORBResult (*)(int32_t x, int32_t y, int32_t size, int32_t angle, signed char code, void* user);
using ORBSlotFountain = ORBResult (*)(int32_t angle, int32_t cx, int32_t cy, int32_t padding, int32_t kind,
                                      int32_t steps, int16_t blend, int32_t count, const ORBFountainStop* stops,
                                      void* user);
using ORBSlotName = ORBResult (*)(const char* name, void* user);
using ORBSlotPenShape = ORBResult (*)(int16_t stretch, int32_t angle, void* user);
using ORBSlotTextWithWidths = ORBResult (*)(int32_t size, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                            const char* text, const int32_t* angles, const tagPOINT* points,
                                            void* user);
/// The tiling, then the rectangle that the tile's content is mapped into.
using ORBSlotVectorFill = ORBResult (*)(int32_t tileWidth, int32_t tileHeight, int32_t xOffset, int32_t yOffset,
                                        int32_t rowOffset, int16_t flags, int32_t left, int32_t top, int32_t right,
                                        int32_t bottom, void* user);
using ORBSlotPath = ORBResult (*)(const tagPOINT* points, const NODETYPE* types, int32_t count, void* user);
using ORBSlotFrame = ORBResult (*)(int32_t left, int32_t top, int32_t right, int32_t bottom, void* user);
using ORBSlotRow = ORBResult (*)(int32_t mode, const uint8_t* row, int32_t length, void* user);

/// Image-row modes.
inline constexpr int32_t kOrbRowsBinary = 0;
inline constexpr int32_t kOrbRowsHex = 1;
inline constexpr int32_t kOrbRowsPacked = 2;

/// The record table. A null slot is not called; whoever would call it goes on as if it had answered 0.
struct ORBXCALLBACKFUNCTIONTABLE {
    uint16_t count = 0;
    ORBSlotHeader header = nullptr;                  // 0  "@PexorMF"
    ORBSlotValue overFill = nullptr;                 // 1  "@FO"
    ORBSlotValue resolution = nullptr;               // 2  "@mp"
    ORBSlotPlain noFill = nullptr;                   // 3  "@xF"
    ORBSlotColor uniformFill = nullptr;              // 4  "@uF"
    ORBSlotMonoBitmap monoBitmapFill = nullptr;      // 5  "@mbF"
    ORBSlotPlain noOutline = nullptr;                // 6  "@xO"
    ORBSlotColor uniformOutline = nullptr;           // 7  "@uO"
    ORBSlotDashes dashes = nullptr;                  // 8  "@dt"
    ORBSlotValue miterLimit = nullptr;               // 9  "@ml"
    ORBSlotValue lineJoin = nullptr;                 // 10 "@lj"
    ORBSlotValue lineCap = nullptr;                  // 11 "@lc"
    ORBSlotValue width = nullptr;                    // 12 "@wd"
    ORBSlotRect clip = nullptr;                      // 13 "@clp"
    ORBSlotRectangle rectangle = nullptr;            // 14 "@r"
    ORBSlotEllipse ellipse = nullptr;                // 15 "@e"
    ORBSlotCurve curve = nullptr;                    // 16 "@c", "@C"
    ORBSlotLine line = nullptr;                      // 17 "@l", "@L"
    ORBSlotPoint move = nullptr;                     // 18 "@m"
    ORBSlotPlain close = nullptr;                    // 19 "@cl"
    ORBSlotPlain pathEnd = nullptr;                  // 20 "@p"
    ORBSlotImage image = nullptr;                    // 21 "@b1", "@b8", "@b24"
    ORBSlotFont font = nullptr;                      // 22 "@f"
    ORBSlotText text = nullptr;                      // 23 "@t"
    ORBSlotTextBox textBox = nullptr;                // 24 "@tb"
    ORBSlotChar character = nullptr;                 // 25 "@ch"
    ORBSlotPlain beginGroup = nullptr;               // 26 "@u"
    ORBSlotPlain endGroup = nullptr;                 // 27 "@U"
    ORBSlotPlain openBody = nullptr;                 // 28 "{"
    ORBSlotPlain closeBody = nullptr;                // 29 "}"
    ORBSlotValue clipRegion = nullptr;               // 30 "@clpr"
    ORBSlotPlain evenOdd = nullptr;                  // 31 "@eoc"
    ORBSlotFountain fountainFill = nullptr;          // 32 "@fF"
    ORBSlotName layer = nullptr;                     // 33 "@lyr"
    ORBSlotPenShape penShape = nullptr;              // 34 "@ps"
    ORBSlotTextWithWidths textWithWidths = nullptr;  // 35 "@tx"
    ORBSlotVectorFill beginVectorFill = nullptr;     // 36 "@vF"
    ORBSlotPlain endVectorFill = nullptr;            // 37 "}" of a pattern
    ORBSlotPath path = nullptr;                      // 38 a whole path
    ORBSlotFrame beginTextGroup = nullptr;           // 39 "@Ts"
    ORBSlotPlain endTextGroup = nullptr;             // 40 "@Te"
    ORBSlotValue beginRows = nullptr;                // 41 " <" or " ["
    ORBSlotRow row = nullptr;                        // 42 one image row
    ORBSlotValue endRows = nullptr;                  // 43 " >" or " ]"
};

/// What the port writes and how. A switch is on when it is not 0.
struct ORBWriterSettings {
    int32_t reserved0 = 0;
    int32_t calligraphicOutlines = 0;
    int32_t coloredImages = 0;
    int32_t images8 = 0;
    int32_t images24 = 0;
    int32_t packedRows = 0;
    int32_t monoBitmapFills = 0;
    int32_t fountainFills = 0;
    int32_t patternFills = 0;
    int32_t curves = 0;
    int32_t compoundFills = 0;
    int32_t nativeShapes = 0;
    int32_t reserved1[5] = {};
    int32_t characterRecords = 0;
    int32_t textRecords = 0;
    int32_t rotatedText = 0;
    int32_t textBoxes[3] = {};  ///< The first for unskewed text, the other two for skewed text too.
    int32_t textWithWidths = 0;
    int32_t outlineBehindFirst = 0;
    int32_t binaryRows = 0;
    int32_t fillAsOutline = 0;  ///< Plotter output: fills become outlines or hatching.
    int32_t maxPoints = 0;      ///< The most nodes of one path; longer paths are broken up.
    int32_t reserved2[2] = {};
    int32_t weld = 0;
    int32_t globalWeld = 0;
    int16_t hatchMode = 0;  ///< 0 none, 1 one pass, 2 cross-hatching, 3 one horizontal pass.
    int16_t hatchSpacing = 0;
    int16_t hatchAngle1 = 0;
    int16_t hatchAngle2 = 0;
    int16_t flatness = 0;  ///< The flattening tolerance.
    int16_t reserved3 = 0;
};

/// Draws the content of a pattern fill into a nested port; non-zero for success.
using ORBFillContentCallback = int (*)(IUDI* port, HMEM content, void* user);
using ORBItemCallback = int (*)(IUDI* topPort, HMEM item, void* user);

/// The creation record of `UDIPORT_ORB`.
struct UDI_ORB_PORT_PARAM {
    ORBWriterSettings* settings = nullptr;
    ORBXCALLBACKFUNCTIONTABLE* callerTable = nullptr;
    tagRECT* bounds = nullptr;   ///< Written into the header; null writes zeros.
    uint8_t useCallerTable = 0;  ///< Records go to `callerTable` and no stream is written.
    TamUtils::Stream stream;
    uint16_t status = 0;  ///< The writer's code of the record that failed: 5 write, 8 image depth, 2 bitmap.
    ORBFillContentCallback fillContent = nullptr;
    ORBItemCallback drawBelowItem = nullptr;
    ORBItemCallback drawItem = nullptr;
    uint64_t reserved[2] = {};
    void* userData = nullptr;
    int32_t deviceValue = 0;  ///< Answered to request 1; 30 when not positive.
};

/// Writer codes left in the status.
inline constexpr uint16_t kOrbWriteFailed = 5;
inline constexpr uint16_t kOrbBadDepth = 8;
inline constexpr uint16_t kOrbBitmapUnreadable = 2;

/// Run-length rows: packets of a signed header h and h + 1 literal units (h >= 0) or one unit repeated 1 - h times.
/// A unit is a byte, or a pixel of three bytes at 24 bits. `output` must hold 2 * count bytes.
VEKGFX_API size_t PackBitsEncodeRow(int32_t bits, const uint8_t* row, ptrdiff_t count, uint8_t* output);
/// Decodes into at most `capacity` bytes and pads with zeros to a multiple of 4 within it. Answers the length.
VEKGFX_API size_t PackBitsDecodeRow(int32_t bits, const uint8_t* encoded, size_t count, uint8_t* output,
                                    size_t capacity);

// The player. One runs at a time in a process.

/// 1 when the file was played, something drawn and nothing failed. The stream keeps its position.
VEKGFX_API int ORB2UDI_PlayFromFile(void* port, TamUtils::Stream stream);
/// 1 and the file's rectangle, smaller y first, when it holds a resolution record; else 0 and `rect` untouched.
VEKGFX_API int ORB2UDI_PlayExtentsFromFile(TamUtils::Stream stream, tagRECT* rect);
/// The table of a player on `port` that the caller drives; null when one runs already or memory is short. A slot that
/// runs out of memory answers 2.
VEKGFX_API ORBXCALLBACKFUNCTIONTABLE* ORB2UDI_StartPlayFromCallbacks(void* port);
/// 1 when a player was ended.
VEKGFX_API int ORB2UDI_EndPlayFromCallbacks();
