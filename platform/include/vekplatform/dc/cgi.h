// The 2D layer: a device context together with a mapping from document units to the units of its raw handle.
//
// The calls here take document units and otherwise do what their namesakes on the raw handle do. A null context
// makes them fail. Those that only map are in mapping.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vekplatform/curve/path_view.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/mapping.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/export.h"

/// It may live on the stack, around a handle that it then only borrows.
struct __CGIDC : Tam2D::MappingState {
    struct SavedMapping {
        int level;
        Tam2D::MappingState mapping;
    };

    explicit __CGIDC(HDC borrowed = nullptr) : handle(borrowed) {}

    HDC getCgiHDC() const { return handle; }

    HDC handle;
    vek::OwnedGdi<HDC> ownedHandle;
    std::vector<SavedMapping> savedMappings;
};

namespace Tam2D {

/// A borrowed region, or none.
struct RegionOnCRgn {
    HRGN handle = nullptr;
};

}  // namespace Tam2D

/// Calls nest. The layer keeps nothing between calls, so it only counts its users.
VEKPLATFORM_API bool CgiInitialize();
/// False when there is no start to undo.
VEKPLATFORM_API bool CgiShutdown();

/// A new context, with the identity mapping, around a handle that stays the caller's. Null when that is no context.
VEKPLATFORM_API __CGIDC* CgiAttachHDC(HDC handle);
/// A new context around a memory context of its own; `model` may be null.
VEKPLATFORM_API __CGIDC* CgiCreateCompatibleDC(const __CGIDC* model);
/// Frees a context from either call.
VEKPLATFORM_API bool CgiDeleteDC(__CGIDC* dc);

namespace vek {

struct CgiDeleter {
    void operator()(__CGIDC* dc) const { CgiDeleteDC(dc); }
};
using OwnedCgiDC = std::unique_ptr<__CGIDC, CgiDeleter>;

inline HDC HandleOf(const __CGIDC* dc) {
    return dc ? dc->handle : nullptr;
}

}  // namespace vek

// State. Saving covers the mapping and the state of the raw handle.

VEKPLATFORM_API int CgiSaveDC(__CGIDC* dc);
VEKPLATFORM_API bool CgiRestoreDC(__CGIDC* dc, int level);

inline int CgiSetPolyFillMode(__CGIDC* dc, int mode) {
    return SetPolyFillMode(vek::HandleOf(dc), mode);
}
inline int CgiSetBkMode(__CGIDC* dc, int mode) {
    return SetBkMode(vek::HandleOf(dc), mode);
}
inline int CgiSetROP2(__CGIDC* dc, int operation) {
    return SetROP2(vek::HandleOf(dc), operation);
}
inline COLORREF CgiSetBkColor(__CGIDC* dc, COLORREF color) {
    return SetBkColor(vek::HandleOf(dc), color);
}
inline COLORREF CgiSetTextColor(__CGIDC* dc, COLORREF color) {
    return SetTextColor(vek::HandleOf(dc), color);
}
inline uint32_t CgiSetTextAlign(__CGIDC* dc, uint32_t alignment) {
    return SetTextAlign(vek::HandleOf(dc), alignment);
}
inline int CgiGetDeviceCaps(const __CGIDC* dc, int index) {
    return GetDeviceCaps(vek::HandleOf(dc), index);
}

/// Only GETSCALINGFACTOR is known, and only to printers; otherwise false, with `result` left alone.
VEKPLATFORM_API bool CgiEscape(const __CGIDC* dc, int escape, tagPOINT& result);

/// The box is not put in order: its top is the device's top.
VEKPLATFORM_API int CgiGetClipBox(const __CGIDC* dc, tagRECT& box);
VEKPLATFORM_API bool CgiRectVisible(const __CGIDC* dc, const tagRECT& rect);
/// The region is in pixels.
VEKPLATFORM_API int CgiSelectClipRgn(__CGIDC* dc, Tam2D::RegionOnCRgn region);

// Objects.

/// The width is in document units, under the mapping that `dc` has now.
VEKPLATFORM_API HPEN CgiCreatePen(const __CGIDC* dc, uint32_t style, int32_t width, COLORREF color);
/// The size is in pixels.
VEKPLATFORM_API HBITMAP CgiCreateCompatibleBitmap(const __CGIDC* dc, int32_t width, int32_t height);

inline HPEN CgiGetStockPen(int index) {
    return GetStockPen(index);
}
inline HBRUSH CgiGetStockBrush(int index) {
    return GetStockBrush(index);
}
inline HPEN CgiSelectPen(__CGIDC* dc, HPEN pen) {
    return SelectObject(vek::HandleOf(dc), pen);
}
inline HBRUSH CgiSelectBrush(__CGIDC* dc, HBRUSH brush) {
    return SelectObject(vek::HandleOf(dc), brush);
}
inline HFONT CgiSelectFont(__CGIDC* dc, HFONT font) {
    return SelectObject(vek::HandleOf(dc), font);
}
inline HBITMAP CgiSelectBitmap(__CGIDC* dc, HBITMAP bitmap) {
    return SelectObject(vek::HandleOf(dc), bitmap);
}
inline bool CgiDeletePen(HPEN pen) {
    return DeleteObject(pen);
}
inline bool CgiDeleteBrush(HBRUSH brush) {
    return DeleteObject(brush);
}
inline bool CgiDeleteBitmap(HBITMAP bitmap) {
    return DeleteObject(bitmap);
}

// Drawing.

VEKPLATFORM_API bool CgiRectangle(__CGIDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
VEKPLATFORM_API bool CgiEllipse(__CGIDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
VEKPLATFORM_API bool CgiPolygon(__CGIDC* dc, std::span<const tagPOINT> points);
VEKPLATFORM_API bool CgiPolyPolygon(__CGIDC* dc, std::span<const tagPOINT> points, std::span<const int32_t> counts);
VEKPLATFORM_API bool CgiPolylineNew(__CGIDC* dc, std::span<const tagPOINT> points);

/// The layer finds the bounds of a shape itself, so the newer forms are the same calls.
inline bool CgiPolygonNew(__CGIDC* dc, std::span<const tagPOINT> points) {
    return CgiPolygon(dc, points);
}
inline bool CgiPolyPolygonNew(__CGIDC* dc, std::span<const tagPOINT> points, std::span<const int32_t> counts) {
    return CgiPolyPolygon(dc, points, counts);
}

/// Draws the subpaths of a flattened curve as one poly-polygon, passing over lone nodes. False for an empty curve.
VEKPLATFORM_API bool CgiClippedPolyPolygon(__CGIDC* dc, vek::PathView flattened);

VEKPLATFORM_API bool CgiMoveTo(__CGIDC* dc, int32_t x, int32_t y);
VEKPLATFORM_API bool CgiLineTo(__CGIDC* dc, int32_t x, int32_t y);
VEKPLATFORM_API bool CgiSetPixel(__CGIDC* dc, int32_t x, int32_t y, COLORREF color);

/// The bytes are in the code page of the selected font, whose height is taken in document units. `advances` holds one
/// distance for each byte, or none.
VEKPLATFORM_API bool CgiExtTextOutA(__CGIDC* dc, int32_t x, int32_t y, std::string_view bytes,
                                    std::span<const int32_t> advances);

/// Each side is in its own context's document units.
VEKPLATFORM_API bool CgiStretchBlt(__CGIDC* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                                   const __CGIDC* source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                   int32_t sourceHeight, uint32_t operation);

/// The top of the picture lands at `y`.
VEKPLATFORM_API int32_t CgiStretchDIBits(__CGIDC* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                                         int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                                         std::span<const uint8_t> bits, std::span<const uint8_t> info,
                                         uint32_t operation);
