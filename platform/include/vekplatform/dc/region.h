// Regions, which are sets of pixels, and the clip of a context.
// Calls that answer an int give the kind of the resulting region, or RGN_ERROR.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

/// The corners may come in any order.
VEKPLATFORM_API HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);

/// The pixels that filling would take, as far as they lie within 2^17 of the origin. Null where drawing would fail.
VEKPLATFORM_API HRGN CreatePolygonRgn(std::span<const tagPOINT> points, int fillMode);
VEKPLATFORM_API HRGN CreatePolyPolygonRgn(std::span<const tagPOINT> points, std::span<const int32_t> counts,
                                          int fillMode);

/// `result` may be one of the other two. RGN_COPY does not read `second`.
VEKPLATFORM_API int CombineRgn(HRGN result, HRGN first, HRGN second, int mode);
VEKPLATFORM_API int GetRgnBox(HRGN region, tagRECT& box);
/// Moves the region by up to 2^24 pixels each way.
VEKPLATFORM_API int OffsetRgn(HRGN region, int32_t dx, int32_t dy);

/// Clips to a copy of the region; null removes the clip.
VEKPLATFORM_API int SelectClipRgn(HDC dc, HRGN region);

/// Combines the clip with the inside of the ended path, which it uses up.
VEKPLATFORM_API bool SelectClipPath(HDC dc, int mode);

/// The clip becomes part of the meta region, which every later clip stays within, and the context clips as before.
/// A restore brings back the meta region that was saved. Answers the kind of what can be drawn on.
VEKPLATFORM_API int SetMetaRgn(HDC dc);

/// Copies the clip into `region` and answers 1; 0 without a clip, and -1 on failure.
VEKPLATFORM_API int GetClipRgn(HDC dc, HRGN region);

/// The box of what can be drawn on, in the handle's units and with its corners as they map; all zero when empty.
VEKPLATFORM_API int GetClipBox(HDC dc, tagRECT& box);

/// Whether any of the rectangle, in the handle's units and with all its edges, can be drawn on.
VEKPLATFORM_API bool RectVisible(HDC dc, const tagRECT& rect);
