// Bitmaps, and blits between them, device-independent bitmaps and contexts.
//
// A blit runs from the edge at x to the edge at x + width, so a negative extent on one side mirrors. It applies the
// truth table of its operation to brush, source and destination. A monochrome source shows the destination's text
// colour for 0 and its background colour for 1; a monochrome destination gets 1 for the source's background colour.
#pragma once

#include <cstdint>
#include <span>

#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/export.h"
#include "vekplatform/raster/bitmap_info.h"

// Making a bitmap fails, with null, for a side below 1, for 2 GiB or more, and when there is no room.

/// A monochrome bitmap for 1 bit, a true-colour one for 24 or 32. `bits` has the top row first and rows padded to two
/// bytes; without them the bitmap is black.
VEKPLATFORM_API HBITMAP CreateBitmap(int32_t width, int32_t height, int bitsPerPixel,
                                     std::span<const uint8_t> bits = {});

/// Black, and always true colour.
VEKPLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);

/// An uncompressed bitmap of 1, 4, 8, 24 or 32 bits, all zero. `bits` receives its memory, which lasts as it does.
VEKPLATFORM_API HBITMAP CreateDIBSection(const BITMAPINFO& info, std::span<uint8_t>& bits);

/// One of the eight built-in patterns of 8 x 8 pixels, numbered from 1.
VEKPLATFORM_API HBITMAP LoadBitmapW(uint16_t id);

/// Changes the colours of the DIB section that is selected, and answers how many.
VEKPLATFORM_API uint32_t SetDIBColorTable(HDC dc, uint32_t first, std::span<const RGBQUAD> colors);

/// Reads the bitmap in the layout of the header, with the left-top corners on each other, and answers the number of
/// rows, or 0. For up to 8 bits it writes the colour table: the bitmap's own at the same depth, else a fixed one.
VEKPLATFORM_API int32_t GetDIBits(HBITMAP bitmap, std::span<uint8_t> bits, BITMAPINFO& info);

/// Each side is in its own handle's units. An operation that reads no source needs none.
VEKPLATFORM_API bool StretchBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                                int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                                uint32_t operation);

inline bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
                   int32_t sourceY, uint32_t operation) {
    return StretchBlt(dc, x, y, width, height, source, sourceX, sourceY, width, height, operation);
}

/// Blits from any bitmap that raster/dib.h reads; `info` is its header and colour table (see BitmapInfoBytes).
/// `sourceY` counts from the first row in memory. Answers the number of source rows, or 0.
VEKPLATFORM_API int32_t StretchDIBits(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                                      int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                                      std::span<const uint8_t> bits, std::span<const uint8_t> info, uint32_t operation);
