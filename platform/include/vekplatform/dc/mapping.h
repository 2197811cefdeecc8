// A window and a viewport: the mapping from logical units to those of a device.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/dc/constants.h"
#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/math/matrix.h"

namespace Tam2D {

/// device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg. A new one is the identity. The extents
/// count in every mode, and none of them is 0.
struct MappingState {
    int mapMode = MM_TEXT;
    TamMath::Vector2d windowOrg{0, 0};
    TamMath::Vector2d windowExt{1, 1};
    TamMath::Vector2d viewportOrg{0, 0};
    TamMath::Vector2d viewportExt{1, 1};
};

}  // namespace Tam2D

// Integer results are rounded half away from zero and saturate. A null state makes a call fail, or answer zeros.

/// Answers the previous mode, or 0. MM_TEXT puts the extents back to 1; the modes of fixed units set them for a
/// device of `dpi`, with y up.
VEKPLATFORM_API int CgiSetMapMode(Tam2D::MappingState* state, int mode, tagSIZE dpi = {96, 96});

/// Values that are not finite are refused, and so is an extent of 0.
VEKPLATFORM_API bool CgiSetWindowOrg(Tam2D::MappingState* state, double x, double y);
VEKPLATFORM_API bool CgiSetWindowExt(Tam2D::MappingState* state, double x, double y);
VEKPLATFORM_API bool CgiSetViewportOrg(Tam2D::MappingState* state, double x, double y);
VEKPLATFORM_API bool CgiSetViewportExt(Tam2D::MappingState* state, double x, double y);
VEKPLATFORM_API bool CgiOffsetViewportOrg(Tam2D::MappingState* state, double dx, double dy);

VEKPLATFORM_API tagPOINT CgiGetWindowOrg(const Tam2D::MappingState* state);
VEKPLATFORM_API tagSIZE CgiGetWindowExt(const Tam2D::MappingState* state);
VEKPLATFORM_API tagPOINT CgiGetViewportOrg(const Tam2D::MappingState* state);
VEKPLATFORM_API tagSIZE CgiGetViewportExt(const Tam2D::MappingState* state);

VEKPLATFORM_API bool CgiCopyCoordinateSystem(Tam2D::MappingState* destination, const Tam2D::MappingState* source);

/// Map in place. A rectangle is mapped as two corners and not put in order.
VEKPLATFORM_API bool CgiLPtoDP(const Tam2D::MappingState* state, std::span<tagPOINT> points);
VEKPLATFORM_API bool CgiLPtoDP(const Tam2D::MappingState* state, std::span<TamMath::Vector2d> points);
VEKPLATFORM_API bool CgiLPtoDP(const Tam2D::MappingState* state, tagRECT& rect);
VEKPLATFORM_API bool CgiDPtoLP(const Tam2D::MappingState* state, std::span<tagPOINT> points);
VEKPLATFORM_API bool CgiDPtoLP(const Tam2D::MappingState* state, std::span<TamMath::Vector2d> points);
VEKPLATFORM_API bool CgiDPtoLP(const Tam2D::MappingState* state, tagRECT& rect);

/// The logical length of so many pixels, whichever way the axis runs.
VEKPLATFORM_API int32_t CgiGetWidthLP(const Tam2D::MappingState* state, int32_t pixels);
VEKPLATFORM_API int32_t CgiGetHeightLP(const Tam2D::MappingState* state, int32_t pixels);

/// The device length of a logical one; its sign changes where the axis is turned over.
VEKPLATFORM_API int32_t CgiGetWidthDP(const Tam2D::MappingState* state, int32_t length);
VEKPLATFORM_API int32_t CgiGetHeightDP(const Tam2D::MappingState* state, int32_t length);

/// Pixels to the logical unit along each axis, signed.
VEKPLATFORM_API TamMath::Vector2d CgiGetLPtoDPScale(const Tam2D::MappingState* state);

/// The identity for a null state.
VEKPLATFORM_API MATRIX CgiGetLPtoDPMatrix(const Tam2D::MappingState* state);
