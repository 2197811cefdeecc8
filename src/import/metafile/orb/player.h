// The player of the text metafile: its context, the record loop and the handlers of the record table.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "import/metafile/orb/reader.h"
#include "port/guarded.h"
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

/// A slot of the player's table that answers running out of memory with the player's code for it. The slots are
/// called from outside the library too, where no exception may arrive.
template <auto Slot>
struct GuardedSlot;

template <typename... Args, ORBResult (*Slot)(Args...)>
struct GuardedSlot<Slot> {
    static ORBResult Call(Args... args) noexcept {
        return VekGfx::GuardedOr(kPlayNoMemory, [&] { return Slot(args...); });
    }
};

template <auto Slot>
inline constexpr auto kGuarded = &GuardedSlot<Slot>::Call;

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

/// One pattern tile, recorded into a display list in memory while its records play.
struct ORBPatternRecord {
    std::vector<uint8_t> data;
    TamUtils::Stream stream;  ///< Writes into `data` until the tile is closed.
    bool complete = false;
    IUDI* savedPort = nullptr;  ///< The port that was current when the tile began.
    IUDI* recorder = nullptr;   ///< The recording port while the tile is open.
    TOV_FILL fill;              ///< A vector pattern whose data is this record.
};

/// Ends the recording of a record that is on no list, and destroys it.
void ORB2UDI_DestroyPattern(ORBPatternRecord* record);

struct ORBPatternDeleter {
    void operator()(ORBPatternRecord* record) const { ORB2UDI_DestroyPattern(record); }
};
using ORBPatternPtr = std::unique_ptr<ORBPatternRecord, ORBPatternDeleter>;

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
    /// The tiles: the open ones first, innermost at the front, then the complete ones.
    std::list<ORBPatternPtr> patterns;
    /// What the player gives its port to draw tiles, and what the port had before.
    TOV_CALLBACK_DATA callbacks;
    TOV_CALLBACK_DATA savedCallbacks;
    /// Whether the port gave its callbacks up for saving, so that the player's stand in for them until the end.
    bool callbacksSaved = false;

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

/// The slots that open and close a pattern tile.
void FillTileSlots(ORBXCALLBACKFUNCTIONTABLE& table);
/// Closes the recorders of the tiles still open, innermost first, and goes back to the port below them.
void CloseOpenTiles(ORBPlayerContext& context);
/// Plays the recorded tile that `patternData` names into `port`; 1 when it was played.
int ORB2UDI_DrawVectorCallback(void* port, void* patternData, void* user);

/// Lets go of an image that was begun and not finished.
void ReleaseImage(ORBPlayerContext& context);

// Conversions that saturate.
int32_t Scaled(const ORBPlayerContext& context, int32_t value);
int32_t ToDocument(int64_t fileUnits);
int32_t ToMillionths(int32_t tenths);

}  // namespace vek::orb
