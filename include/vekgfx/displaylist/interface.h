// The exported calls through which callers play display-list files: recognising a file, playing it whole or page by
// page through a handle, and reading what a file says about itself without keeping a player.
//
// A file is untrusted: a damaged one gives a null handle, false, or a result code. The calls that read a stream
// without a handle leave its position where they found it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vekgfx/displaylist/player.h"
#include "vekgfx/port/playback.h"
#include "vekplatform/io/stream.h"

namespace TamUtl {
class ITaskProgress;
}
namespace TamClr {
class ColorStyleSheet;
}
struct CRV_STROKE;

/// A started player. Only `BUDI_StartPlayer` makes one, and only `BUDI_TermPlayer` ends it.
struct BUDIINTERFACE {
    /// Marks a live handle; the calls refuse any other value.
    uintptr_t tag = 0;
    IBUDIPlayer* player = nullptr;
};

/// Whether the stream, at its position, holds a display list of either form.
VEKGFX_API bool BUDI_IsBUDI(TamUtils::Stream stream);
/// Whether it holds one of the tagged 64-bit form.
VEKGFX_API bool BUDI_IsBUDI64(TamUtils::Stream stream);

/// Opens a player on the stream from its position; null when the file does not open. `progress`, `styleSheet`
/// (which then stands for the file's own) and `fontsMode` may be null and must outlive the handle.
VEKGFX_API BUDIINTERFACE* BUDI_StartPlayer(TamUtils::Stream stream, TamUtl::ITaskProgress* progress,
                                           const TamClr::ColorStyleSheet* styleSheet,
                                           const BUDIMapFontsMode* fontsMode);
/// Ends the player. Null and handles that are not live are ignored.
VEKGFX_API void BUDI_TermPlayer(BUDIINTERFACE* handle);

// For a handle that is not live these answer 100, or -1 for the counts.

/// Plays every page into `port`, an `IUDI*`.
VEKGFX_API UDI_RC BUDI_PlayFile(BUDIINTERFACE* handle, void* port);
/// Plays what comes before the pages, then `page`, counted from 1; 300 for a page that the file does not have.
VEKGFX_API UDI_RC BUDI_PlayPage(BUDIINTERFACE* handle, int page, void* port);
VEKGFX_API int BUDI_GetPageCount(BUDIINTERFACE* handle);
/// The records of the last play that were passed over, unknown or unreadable.
VEKGFX_API int BUDI_GetSkippedTagCount(BUDIINTERFACE* handle);
/// The extent of what `page` draws; page 0 is the whole file.
VEKGFX_API UDI_RC BUDI_GetExtents(BUDIINTERFACE* handle, int page, tagRECT* extent);
/// The page's size as its begin-page message gives it, centred on the origin.
VEKGFX_API UDI_RC BUDI_GetTruePageSize(BUDIINTERFACE* handle, int page, tagRECT* size);
/// The rectangle that a preview of the file maps from.
VEKGFX_API UDI_RC BUDI_GetPreviewExtent(BUDIINTERFACE* handle, tagRECT* extent);
/// 200 for a handle that is not live.
VEKGFX_API UDI_RC BUDI_GetColorContext(BUDIINTERFACE* handle, ColorSystem::ColorContext& context);
/// 100 without writing for a null `hasText`; otherwise `*hasText` is 0 until the player answers.
VEKGFX_API UDI_RC BUDI_CheckTextInZUL(BUDIINTERFACE* handle, int* hasText, int* hasGraphics);

/// False, with both empty, when the file does not open.
VEKGFX_API bool BUDI_GetKeywordsAndNotes(TamUtils::Stream stream, std::u16string& keywords, std::u16string& notes);
/// The rectangle that a preview of a 64-bit file maps from, all zeros when the file has none; for a classic file
/// the box of what it draws. False when it does not open.
VEKGFX_API bool BUDI_GetBBox(TamUtils::Stream stream, tagRECT& box);

/// The thumbnail that the file recorded last, as the recorder was given it. False when it has none.
VEKGFX_API bool BUDI_GetThumbnail(TamUtils::Stream stream, std::vector<unsigned char>& image);

/// A new copy of the colour style sheet that the file recorded last, which the caller deletes; null when it has none.
VEKGFX_API const TamClr::ColorStyleSheet* BUDI_GetColorStyleSheet(TamUtils::Stream stream);

/// Plays `page` of the display list in temporary file `tempFile` into `port`, its preview extent mapped onto `dest`,
/// bracketed as the file's own block. 100 when the file does not open or its preview extent has no area.
VEKGFX_API UDI_RC BUDI_PreviewTempFileToPort(unsigned int tempFile, int page, tagRECT* dest, void* port);

/// Plays the display list once along each stroke, `sourceBox` laid over the fractions `start` to `end` of the
/// stroke (the whole stroke when they give no range) and its height times `parameter`, into a generic port made
/// from `portParams`. `*portOut`, when given, is that port while the strokes play and null afterwards. The answer
/// is the first failure of a stroke, or 350 for no strokes; the stream is left where it was.
VEKGFX_API UDI_RC GFXMapToStroke(TamUtils::Stream displayList, tagRECT sourceBox, void* portParams, CRV_STROKE* strokes,
                                 double parameter, void** portOut, double start, double end);
