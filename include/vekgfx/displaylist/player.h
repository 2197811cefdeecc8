// The player behind a display-list handle, which both file forms implement, and the callbacks through which ports
// ask an open player to draw the items that a file keeps apart.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekgfx/port/result.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/math/geometry.h"

class IUDI;
class IPexorCmn_Doc;
struct HMEM__;

namespace ColorSystem {
class ColorContext;
}

/// The fonts that a player may use in place of the ones that a file names.
struct BUDIMapFontsMode {
    /// The document whose embedded fonts may be used; null for none.
    const IPexorCmn_Doc* document = nullptr;
    vek::FontReplaceMode mode = vek::kDefaultFontReplaceMode;
};

/// A player opened on a stream. It serves one thread at a time and keeps its own handle on the stream.
///
/// Pages count from 1. Rectangles are in document units, with y growing upwards. Every operation that draws
/// answers the first failure of the play, 50 when the file asked to stop, and 0 otherwise.
class VEKGFX_API IBUDIPlayer {
public:
    /// The values of `SetMode`.
    static constexpr int32_t kModeIdle = 0;
    static constexpr int32_t kModePlayingFile = 2;
    static constexpr int32_t kModePlayingPage = 3;

    /// What `PlayStoredItem` draws.
    static constexpr uint32_t kItemBelow = 11;
    static constexpr uint32_t kItemVector = 12;
    static constexpr uint32_t kItemSelf = 13;

    virtual ~IBUDIPlayer() = default;

    /// Whether the file could be opened when the player was made; nothing else works without it.
    virtual bool IsOpen() = 0;
    /// Tells the player what its caller is doing: a whole file, one page, or nothing.
    virtual void SetMode(int32_t mode, uint32_t argument) = 0;

    /// `port` is an `IUDI*`, the top of the chain that receives the messages.
    virtual UDI_RC PlayFile(void* port) = 0;
    /// Plays what comes before the first page, then `page`.
    virtual UDI_RC PlayPage(int32_t page, void* port) = 0;
    /// Draws an item that the file keeps apart from the page: what lies below a lens (`kItemBelow`), a pattern's
    /// picture (`kItemVector`) or an item itself (`kItemSelf`). A failure code for an item that the file does not hold.
    virtual UDI_RC PlayStoredItem(int16_t item, uint16_t secondItem, uint32_t kind, void* port) = 0;

    virtual int32_t GetPageCount() = 0;
    /// The records passed over because their kind is unknown.
    virtual int32_t GetSkippedTagCount() = 0;
    /// The extent of what `page` draws; page 0 is the whole document.
    virtual UDI_RC GetExtents(int32_t page, tagRECT* extent) = 0;
    /// The size of `page` as its begin-page message gives it.
    virtual UDI_RC GetTruePageSize(int32_t page, tagRECT* size) = 0;
    /// The rectangle that a preview of the file maps from.
    virtual UDI_RC GetPreviewExtent(tagRECT* extent) = 0;
    /// Each receives 1 when the file holds text, or graphics, and 0 otherwise. A 64-bit file's player writes through
    /// whichever pointers are given; the classic player needs both and answers 350 when one is null.
    virtual UDI_RC CheckTextInZUL(int* hasText, int* hasGraphics) = 0;
    /// Copies the colour context that the file's colours are given in.
    virtual UDI_RC GetColorContext(ColorSystem::ColorContext& context) = 0;
};

// The item callbacks of `TOV_CALLBACK_DATA` that a player installs while it plays, with itself, an `IBUDIPlayer*`,
// as the user data. Each answers 1 when the player drew the item and 0 otherwise.

/// The item is the handle value itself, taken as a 16-bit number.
extern "C" VEKGFX_API int BUDI_DrawBelowItemCallback(IUDI* port, HMEM__* item, void* player);
/// As the draw-vector callback: `target` is the port, and the item is the pattern data taken as a 16-bit number.
extern "C" VEKGFX_API int BUDI_DrawVectorCallback(void* port, void* item, void* player);
/// The item is the 16-bit number stored in the block that the handle names; a value that names no block is taken as
/// the number itself, as the classic player keeps it in a lens. A block too small for the number draws nothing.
extern "C" VEKGFX_API int BUDI_DrawItemCallback(IUDI* port, HMEM__* item, void* player);
