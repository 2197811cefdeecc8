// Conversions between the 16-bit, the 32-bit and the current records. Those of lenses are in legacy_lens.h.
//
// Narrowing truncates towards zero, and what does not fit 16 bits wraps. Counts are limited to the room that the
// records have. A call does nothing when its source or its target is null.
#pragma once

#include <cstdint>

#include "vekgfx/core/legacy/records.h"
#include "vekgfx/export.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/memory/handle.h"

struct TOV_CONTAINER;
namespace ColorSystem {
class ColorContext;
}

// Geometry.

VEKGFX_API int16_t CNVCoord32To16(int32_t length);
VEKGFX_API int32_t CNVCoord16To32(int16_t length);
VEKGFX_API void CNVPoint32To16(const POINT32* from, POINT16* to);
VEKGFX_API void CNVPoint16To32(const POINT16* from, POINT32* to);
VEKGFX_API void CNVSize32To16(const SIZE32* from, SIZE16* to);
VEKGFX_API void CNVSize16To32(const SIZE16* from, SIZE32* to);
VEKGFX_API void CNVRect32To16(const RECT32* from, RECT16* to);
VEKGFX_API void CNVRect16To32(const RECT16* from, RECT32* to);

/// The linear elements pass through single precision; the translation is rounded.
VEKGFX_API void CNVMatrix32To16(const MATRIX32* from, MATRIX16* to);
VEKGFX_API void CNVMatrix16To32(const MATRIX16* from, MATRIX32* to);
/// These change only the unit of the translation. The two matrices may be the same.
VEKGFX_API void CNVMatrixUnit32To16(const MATRIX* from, MATRIX* to);
VEKGFX_API void CNVMatrixUnit16To32(const MATRIX* from, MATRIX* to);

/// Move both rectangles so that an anchor comes to the origin, and put the way back into the matrix. The anchor is the
/// left-bottom corner of `second` for the new form, and the left-top corner of `first` for the old.
VEKGFX_API void CNVBitmapParamsOldtoNew(tagRECT* first, tagRECT* second, MATRIX* matrix);
VEKGFX_API void CNVBitmapParamsNewtoOld(tagRECT* first, tagRECT* second, MATRIX* matrix);

// Colours and fills.

VEKGFX_API void CNVColorSpec32To16(const TOV_COLORSPEC32* from, TOV_COLORSPEC16* to);
VEKGFX_API void CNVColorSpec16To32(const TOV_COLORSPEC16* from, TOV_COLORSPEC32* to);
VEKGFX_API void CNVScreenSpec32To16(const CLR_SCREENSPEC32* from, CLR_SCREENSPEC16* to);
VEKGFX_API void CNVScreenSpec16To32(const CLR_SCREENSPEC16* from, CLR_SCREENSPEC32* to);
VEKGFX_API void CNVTOV_Tiling32To16(const TOV_TILING32* from, TOV_TILING16* to);
VEKGFX_API void CNVTOV_Tiling16ToCurrent(const TOV_TILING16* from, TOV_TILING* to);
VEKGFX_API void CNVTOV_UniformFill32To16(const TOV_UNIFORMFILL32* from, TOV_UNIFORMFILL16* to);
VEKGFX_API void CNVTOV_UniformFill16To32(const TOV_UNIFORMFILL16* from, TOV_UNIFORMFILL32* to);
VEKGFX_API void CNVTOV_FountainColor32To16(const TOV_FOUNTCOLOR32* from, TOV_FOUNTCOLOR16* to);
VEKGFX_API void CNVTOV_FountainColor16To32(const TOV_FOUNTCOLOR16* from, TOV_FOUNTCOLOR32* to);

/// The 16-bit form has no blend rate; it comes back centred. Stops beyond the count are zeroed.
VEKGFX_API void CNVTOV_FountainFill32To16(const TOV_FOUNTAINFILL32* from, TOV_FOUNTAINFILL16* to);
VEKGFX_API void CNVTOV_FountainFill16To32(const TOV_FOUNTAINFILL16* from, TOV_FOUNTAINFILL32* to);

/// Leaves `ownsBitmap` as it is.
VEKGFX_API void CNVTOV_MonoBmpFill16ToCurrent(const TOV_MONOBMPFILL16* from, TOV_MONOBMPFILL* to);
VEKGFX_API void CNVTOV_PostScript16ToCurrent(const TOV_PSFILL16* from, TOV_PSFILL* to);
VEKGFX_API void CNVTOV_TxrInfo16ToCurrent(const TOV_TXRINFO16* from, TOV_TXRINFO* to);
VEKGFX_API uint32_t CNVidTmpFile16To32(uint16_t id);

/// The bytes that the fill takes; for null, the most that any does.
VEKGFX_API uint32_t CNVTOV_GetFillSize16(const TOV_FILL16* fill);

// Outlines.

/// Divides the lengths by the least factor, 1 or more, that makes them fit, and returns it. Writes no count.
VEKGFX_API double CNVTOV_DotDash32To16(const TOV_DOTDASHSPEC32* from, TOV_DOTDASHSPEC16* to);
/// Writes no count.
VEKGFX_API void CNVTOV_DotDash16To32(const TOV_DOTDASHSPEC16* from, TOV_DOTDASHSPEC32* to);

/// These write the whole target. The first also multiplies `*dashUnit`, if given, by the factor that it returns, so
/// that the dashes keep their size.
VEKGFX_API double CNVVEK_DotDash32To16(const TOV_DOTDASHSPEC* from, TOV_DOTDASHSPEC16* to, uint32_t* dashUnit);
VEKGFX_API void CNVVEK_DotDash16To32(const TOV_DOTDASHSPEC16* from, TOV_DOTDASHSPEC* to);

/// Dashes that had to be scaled down stay so: the record has no dash unit.
VEKGFX_API void CNVTOV_Outline32To16(const TOV_OUTLINE32* from, TOV_OUTLINE16* to);
VEKGFX_API void CNVTOV_Outline16To32(const TOV_OUTLINE16* from, TOV_OUTLINE32* to);

/// A new block, locked once, which the caller frees; `*to` is its address and `*size`, if given, its size. `from` must
/// be followed by all that it announces. Null, with nothing written, without memory or for too many nodes.
VEKGFX_API HMEM CNVTOV_ArrowHead32To16(const TOV_ARROWHEAD32* from, TOV_ARROWHEAD16** to, int* size);

// Text and containers.

VEKGFX_API void CNVFontStyle32To16(const FONTSTYLE32* from, FONTSTYLE16* to);
VEKGFX_API void CNVFontStyle16To32(const FONTSTYLE16* from, FONTSTYLE32* to);

/// The result always draws its shape.
VEKGFX_API void CNVTOV_Container5ToXX(const TOV_CONTAINER_5* from, TOV_CONTAINER* to);

// Whole display lists.

/// Plays the first page of the display list in `stream`, of either form, into a new recording in the classic form
/// with 16-bit coordinates, and answers the recording in a new block of global memory, which the caller frees.
/// Colours go through `colorContext` as a port's source colours. Null when the file does not open, when the play or
/// the recording fails, or without memory.
VEKGFX_API HGLOBAL GFXBUDI16FromBUDIStream(TamUtils::Stream stream, const ColorSystem::ColorContext& colorContext);
