// The player of the text metafile: its context, the record loop and the handlers of the record table.
#pragma once

#include <cstdint>
#include <vector>

#include "import/metafile/orb/reader.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/orb.h"
#include "vekgfx/port/callback_data.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/math/matrix.h"

struct UDIIMG;
struct _RIMAGE;

namespace vek::orb {

/// Player result codes.
inline constexpr ORBResult kPlayDone = 0;
inline constexpr ORBResult kPlayNothingDrawn = 1;
inline constexpr ORBResult kPlayNoMemory = 2;
inline constexpr ORBResult kPlayReadFailure = 4;
inline constexpr ORBResult kPlayWriteFailure = 5;
inline constexpr ORBResult kPlayBadData = 6;
inline constexpr ORBResult kPlayBadArgument = 12;
inline constexpr ORBResult kPlayStop = 14;
inline constexpr ORBResult kPlayFailed = 16;
inline constexpr ORBResult kPlayBadFile = 101;
inline constexpr ORBResult kPlayCannotSeek = 105;
inline constexpr ORBResult kPlaySystemMemory = 107;

/// The player's code for a port's answer.
ORBResult ORB2UDI_MapResult(UDI_RC result);

/// The most points of a path that a caller builds segment by segment.
inline constexpr size_t kMaxCallbackPathPoints = 8064;

struct ORBPathBuffer {
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;

    void Clear() {
        points.clear();
        types.clear();
    }
};

struct ORBImageState {
    tagRECT dest{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    int32_t rowsWritten = 0;
    int64_t rowSize = 0;
    UDIIMG* image = nullptr;
    _RIMAGE* raster = nullptr;
    std::vector<uint8_t> rowBuffer;  ///< For packed rows.
};

/// The state of one play. The table comes first, so that the context can stand for its table.
struct ORBPlayerContext {
    ORBXCALLBACKFUNCTIONTABLE table;
    IUDI* port = nullptr;
    TOV_OUTLINE outline;
    TOV_FILL fill;
    int32_t face = 0;
    uint32_t style = 0;
    tagRECT header{};
    tagRECT clip{};  ///< In file units, scaled by the resolution.
    MATRIX transform;
    ORBPathBuffer path;
    ORBImageState image;
    bool layerOpen = false;
    bool resolutionActive = false;
    double scale = 1.0;
    tagRECT extents{};
    bool extentsRect = false;
    bool extentsResolution = false;
    ColorSystem::ColorContext colors;

    ORBPlayerContext();
    ~ORBPlayerContext();
    ORBPlayerContext(const ORBPlayerContext&) = delete;
    ORBPlayerContext& operator=(const ORBPlayerContext&) = delete;
};

/// The context of a handler: the user data, or the player that a caller drives; null when there is neither.
ORBPlayerContext* ContextOf(void* user);

/// The player's own table.
void FillPlayerTable(ORBXCALLBACKFUNCTIONTABLE& table);
/// The measuring table of the header reader, and the state it works on.
const ORBXCALLBACKFUNCTIONTABLE& ExtentsTable();
void PrepareExtents(tagRECT* target);
/// The handlers of the extents-only play.
ORBResult ExtentsHeader(int32_t version, tagRECT* rect, void* user);
ORBResult ExtentsResolution(int32_t unitsPerInch, void* user);
/// The resolution handler, shared with the extents-only play.
ORBResult SetResolution(ORBPlayerContext& context, int32_t unitsPerInch);

/// Reads the header and the records. The stream keeps its position.
ORBResult ORB2UDI_PlayStream(TamUtils::Stream stream, const ORBXCALLBACKFUNCTIONTABLE& table, void* user);

/// Lets go of an image that was begun and not finished.
void ReleaseImage(ORBPlayerContext& context);

// Conversions that saturate.
int32_t Scaled(const ORBPlayerContext& context, int32_t value);
int32_t ToDocument(int64_t fileUnits);
int32_t ToMillionths(int32_t tenths);

}  // namespace vek::orb
