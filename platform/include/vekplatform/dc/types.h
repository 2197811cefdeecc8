// The handles and colours of the device-context layer. This is all that a header needs in order to name them.
//
// Throughout the layer:
// - Device y runs down, and a rectangle's right and bottom edges lie outside it.
// - A handle is a number that is never used again. One that is null, stale or of the wrong kind makes a call fail.
// - Objects may be made and deleted on any thread. A context, a region or a bitmap belongs to one thread at a time.
#pragma once

#include <cstdint>

struct HGDIOBJ__ {};
struct HPEN__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HRGN__ : HGDIOBJ__ {};
struct HPALETTE__ : HGDIOBJ__ {};
struct HDC__ : HGDIOBJ__ {};
struct HWND__;
struct __CGIDC;

using HGDIOBJ = HGDIOBJ__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HPALETTE = HPALETTE__*;
using HDC = HDC__*;
using HWND = HWND__*;

/// Red in the low byte, then green and blue.
using COLORREF = uint32_t;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr COLORREF RGB(uint8_t red, uint8_t green, uint8_t blue) {
    return COLORREF{red} | COLORREF{green} << 8 | COLORREF{blue} << 16;
}
constexpr uint8_t GetRValue(COLORREF color) {
    return static_cast<uint8_t>(color);
}
constexpr uint8_t GetGValue(COLORREF color) {
    return static_cast<uint8_t>(color >> 8);
}
constexpr uint8_t GetBValue(COLORREF color) {
    return static_cast<uint8_t>(color >> 16);
}

namespace vek {

inline constexpr COLORREF kBlackColorRef = 0x000000;
inline constexpr COLORREF kWhiteColorRef = 0xFFFFFF;

}  // namespace vek
