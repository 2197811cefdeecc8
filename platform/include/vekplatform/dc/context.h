// Device contexts by their raw handles: making them, their capabilities, their state and their own mapping.
// The "units" of a handle are pixels until its window or viewport is changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

namespace vek {

/// What a context says of its device.
struct DeviceTraits {
    int technology = DT_RASDISPLAY;
    tagSIZE dpi{96, 96};
    int bitsPerPixel = 32;
    int rasterCaps = RC_BITMAP64;
    int paletteSize = 0;
    tagPOINT scalingFactor{0, 0};     ///< Of a printer, as powers of two.
    std::optional<tagRECT> window;    ///< The client rectangle, when the context is a window's.
    int64_t largestBlit = INT64_MAX;  ///< A blit onto more pixels than this fails, as on a printer short of memory.
};

/// A context on white true-colour pixels of its own. Null for a side below 1 and when there is no room.
VEKPLATFORM_API HDC CreatePixelDC(int32_t width, int32_t height, const DeviceTraits& traits = {});

VEKPLATFORM_API bool SetDeviceTraits(HDC dc, const DeviceTraits& traits);

}  // namespace vek

/// A memory context with the traits of `model`, or of the screen for null. It has one monochrome pixel to draw on
/// until a bitmap is selected.
VEKPLATFORM_API HDC CreateCompatibleDC(HDC model);
VEKPLATFORM_API bool DeleteDC(HDC dc);

/// A context for asking about the screen, which shows nothing. Null unless `window` is null.
VEKPLATFORM_API HDC GetDC(HWND window);
inline bool ReleaseDC(HWND /*window*/, HDC dc) {
    return DeleteDC(dc);
}

/// Null unless the traits name a window. The handle lasts as long as the context.
VEKPLATFORM_API HWND WindowFromDC(HDC dc);
VEKPLATFORM_API bool GetClientRect(HWND window, tagRECT& rect);

/// 0 for an unknown index.
VEKPLATFORM_API int GetDeviceCaps(HDC dc, int index);

/// Saves the selected objects, colours, modes, mapping, clip and position. Answers the level, from 1; 0 on failure.
VEKPLATFORM_API int SaveDC(HDC dc);

/// Goes back to a level, or by so many saves when it is negative, and forgets the later ones.
VEKPLATFORM_API bool RestoreDC(HDC dc, int level);

// The setters answer the previous value. A failure, which an unknown mode is, gives 0, or CLR_INVALID for a colour.

VEKPLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
VEKPLATFORM_API COLORREF GetTextColor(HDC dc);
VEKPLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
VEKPLATFORM_API COLORREF GetBkColor(HDC dc);
VEKPLATFORM_API int SetBkMode(HDC dc, int mode);
VEKPLATFORM_API int SetPolyFillMode(HDC dc, int mode);
VEKPLATFORM_API int SetROP2(HDC dc, int operation);
VEKPLATFORM_API int SetStretchBltMode(HDC dc, int mode);
VEKPLATFORM_API uint32_t SetTextAlign(HDC dc, uint32_t alignment);
/// Added to the advance of every character of text drawn without advances, in the handle's units. Answers the
/// previous value, or INT32_MIN on failure.
VEKPLATFORM_API int32_t SetTextCharacterExtra(HDC dc, int32_t extra);
/// Text drawn without advances spreads `breakExtra` units evenly over `breakCount` breaks, its first spaces, until
/// a count of 0 clears it.
VEKPLATFORM_API bool SetTextJustification(HDC dc, int32_t breakExtra, int32_t breakCount);
/// The longest mitre of a wide pen's join, in half widths; at least 1. Answers the previous one in `previous`.
VEKPLATFORM_API bool SetMiterLimit(HDC dc, float limit, float* previous = nullptr);
/// Where hatches and pattern brushes start, in pixels.
VEKPLATFORM_API bool SetBrushOrgEx(HDC dc, int32_t x, int32_t y, tagPOINT* previous = nullptr);
/// ICM_OFF, ICM_ON or ICM_DONE_OUTSIDEDC, which answer the previous mode, or ICM_QUERY, which answers the mode. 0 on
/// failure. Colours are never matched; the mode is only kept.
VEKPLATFORM_API int SetICMMode(HDC dc, int mode);
/// With LAYOUT_RTL, x runs from the right edge of the target to the left, and bitmaps are mirrored too unless
/// LAYOUT_BITMAPORIENTATIONPRESERVED is given. Answers the previous layout, or GDI_ERROR.
VEKPLATFORM_API uint32_t SetLayout(HDC dc, uint32_t layout);
VEKPLATFORM_API uint32_t GetLayout(HDC dc);
VEKPLATFORM_API int SetMapMode(HDC dc, int mode);
VEKPLATFORM_API int GetMapMode(HDC dc);

// The extents count in every map mode. An extent of 0 is refused.

VEKPLATFORM_API bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y);
VEKPLATFORM_API bool SetWindowExtEx(HDC dc, int32_t x, int32_t y);
VEKPLATFORM_API bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y);
VEKPLATFORM_API bool SetViewportExtEx(HDC dc, int32_t x, int32_t y);
VEKPLATFORM_API bool GetWindowOrgEx(HDC dc, tagPOINT& origin);
VEKPLATFORM_API bool GetWindowExtEx(HDC dc, tagSIZE& extent);
VEKPLATFORM_API bool GetViewportOrgEx(HDC dc, tagPOINT& origin);
VEKPLATFORM_API bool GetViewportExtEx(HDC dc, tagSIZE& extent);

/// Between the handle's units and pixels, in place.
VEKPLATFORM_API bool LPtoDP(HDC dc, std::span<tagPOINT> points);
VEKPLATFORM_API bool DPtoLP(HDC dc, std::span<tagPOINT> points);
