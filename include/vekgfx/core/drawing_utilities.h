// Small functions that the renderers and the attribute records share.
#pragma once

#include "vekgfx/export.h"
#include "vekplatform/host/any.h"
#include "vekplatform/math/matrix.h"

struct UDIIMG;

/// The box of `count` points, at least one, in device orientation: top is the smallest y.
VEKGFX_API void TOVGetWinBBox(const tagPOINT* points, int count, tagRECT* box);

/// Whether two rectangles, whose corners may be in any order, share a point. `result`, which may be one of them,
/// receives the overlap in device orientation; when there is none its left lies beyond its right.
VEKGFX_API bool TOVIntersectRects(const tagRECT* a, const tagRECT* b, tagRECT* result);

/// Makes `after` apply after what `matrix` holds. Returns `matrix`.
inline MATRIX& PreMultiplyMatrix(MATRIX& matrix, const MATRIX& after) {
    return matrix = after * matrix;
}

/// The image handle in `value`, without a new reference; null when it holds anything but a `UDIIMG*`.
VEKGFX_API UDIIMG* AnyGetImageHandle(const TamUtils::Any& value);

/// Images keep no temporary files that could be left over, so this only returns 1.
VEKGFX_API int UDIIMGCleanupTempFiles();
