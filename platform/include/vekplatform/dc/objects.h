// Pens, brushes, fonts and palettes, and the calls that take an object of any kind.
// A call that makes an object answers null on failure; the caller deletes the object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>

#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

struct LOGPEN {
    uint32_t lopnStyle = PS_SOLID;
    tagPOINT lopnWidth{};  ///< Only x counts.
    COLORREF lopnColor = 0;

    friend bool operator==(const LOGPEN&, const LOGPEN&) = default;
};

struct LOGBRUSH {
    uint32_t lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    uint32_t lbHatch = 0;

    friend bool operator==(const LOGBRUSH&, const LOGBRUSH&) = default;
};

struct LOGFONTW {
    int32_t lfHeight = 0;  ///< Negative: the em. Positive: the cell. Zero: a default size.
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;  ///< Of the baseline, in tenths of a degree, anticlockwise as seen.
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    std::array<char16_t, 32> lfFaceName{};  ///< Zero-terminated unless it is full.

    friend bool operator==(const LOGFONTW&, const LOGFONTW&) = default;
};

struct PALETTEENTRY {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

/// A pen with round caps and joins, as wide as `width` units of the handle that draws with it. A pen that comes to
/// less than two pixels draws one-pixel lines, and only then does its line pattern show.
VEKPLATFORM_API HPEN CreatePen(uint32_t style, int32_t width, COLORREF color);

/// A PS_GEOMETRIC pen has the style's caps and joins and dashes at any width; any other is one pixel wide. The brush
/// gives only its colour, or makes a null pen.
VEKPLATFORM_API HPEN ExtCreatePen(uint32_t style, int32_t width, const LOGBRUSH& brush);

VEKPLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
VEKPLATFORM_API HBRUSH CreateHatchBrush(uint32_t hatch, COLORREF color);

/// Repeats a copy of the bitmap from the device's origin. A monochrome one shows the text colour for 0 and the
/// background colour for 1.
VEKPLATFORM_API HBRUSH CreatePatternBrush(HBITMAP bitmap);

VEKPLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW& font);

/// 1 to 256 entries. Pixels hold their colours themselves, so a selected palette changes no drawing.
VEKPLATFORM_API HPALETTE CreatePalette(std::span<const PALETTEENTRY> entries);

/// Copies entries from `first` on, and answers how many.
VEKPLATFORM_API uint32_t GetPaletteEntries(HPALETTE palette, uint32_t first, std::span<PALETTEENTRY> entries);

/// The same from the device's fixed palette of 256 colours.
VEKPLATFORM_API uint32_t GetSystemPaletteEntries(HDC dc, uint32_t first, std::span<PALETTEENTRY> entries);

/// Null for a number that names none. Stock objects survive deletion.
VEKPLATFORM_API HGDIOBJ GetStockObject(int index);

/// The same, and null for a stock object of another kind.
VEKPLATFORM_API HPEN GetStockPen(int index);
VEKPLATFORM_API HBRUSH GetStockBrush(int index);
VEKPLATFORM_API HFONT GetStockFont(int index);
VEKPLATFORM_API HPALETTE GetStockPalette(int index);

/// One of the OBJ_ numbers, or 0.
VEKPLATFORM_API uint32_t GetObjectType(HGDIOBJ object);

/// The record of a pen, a brush or a font. False, leaving it alone, for another kind.
VEKPLATFORM_API bool GetObjectW(HGDIOBJ object, LOGPEN& pen);
VEKPLATFORM_API bool GetObjectW(HGDIOBJ object, LOGBRUSH& brush);
VEKPLATFORM_API bool GetObjectW(HGDIOBJ object, LOGFONTW& font);

/// Ends the handle, which may be a context's too. A context that has the object selected goes on drawing with it.
VEKPLATFORM_API bool DeleteObject(HGDIOBJ object);

/// The pen (`OBJ_PEN`), brush, font or palette that the context has selected; null for another kind.
VEKPLATFORM_API HGDIOBJ GetCurrentObject(HDC dc, uint32_t type);

/// Selects a pen, a brush, a font, a palette or, into a memory context, a bitmap. Answers the object of that kind
/// that it displaces, or null with nothing changed.
VEKPLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

template <typename Tag>
requires std::is_base_of_v<HGDIOBJ__, Tag> Tag* SelectObject(HDC dc, Tag* object) {
    return static_cast<Tag*>(SelectObject(dc, static_cast<HGDIOBJ>(object)));
}

inline HPALETTE SelectPalette(HDC dc, HPALETTE palette) {
    return SelectObject(dc, palette);
}

namespace vek {

/// How many objects and contexts exist, stock objects apart.
VEKPLATFORM_API size_t LiveGdiObjectCount();

struct GdiDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};

/// A handle that deletes its object: `OwnedGdi<HBRUSH>`, `OwnedGdi<HDC>`.
template <typename Handle>
using OwnedGdi = std::unique_ptr<std::remove_pointer_t<Handle>, GdiDeleter>;

/// Keeps an object selected for a scope.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object) : m_dc(dc), m_displaced(SelectObject(dc, object)) {}
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;
    ~ScopedSelection() { SelectObject(m_dc, m_displaced); }

    bool selected() const { return m_displaced != nullptr; }

private:
    HDC m_dc;
    HGDIOBJ m_displaced;
};

}  // namespace vek
