// Shapes, paths and text on a raw handle, in its units, with the selected pen, brush and font.
//
// Nothing is anti-aliased. A fill takes the pixels whose middles lie inside, so shapes that share an edge cover each
// pixel once. A one-pixel line leaves out its last pixel. Drawing that is clipped away succeeds.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/export.h"
#include "vekplatform/math/geometry.h"

/// The corners may come in any order. Neither brush nor a one-pixel pen touches the right and bottom edges.
VEKPLATFORM_API bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
VEKPLATFORM_API bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);

/// Each polygon and polyline needs two points, and the counts may not ask for more points than there are.
VEKPLATFORM_API bool Polygon(HDC dc, std::span<const tagPOINT> points);
VEKPLATFORM_API bool PolyPolygon(HDC dc, std::span<const tagPOINT> points, std::span<const int32_t> counts);
VEKPLATFORM_API bool Polyline(HDC dc, std::span<const tagPOINT> points);

/// These go on from the current position, and move it. Curves take three points each.
VEKPLATFORM_API bool MoveToEx(HDC dc, int32_t x, int32_t y);
VEKPLATFORM_API bool LineTo(HDC dc, int32_t x, int32_t y);
VEKPLATFORM_API bool PolyBezierTo(HDC dc, std::span<const tagPOINT> points);

VEKPLATFORM_API bool SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);

/// CLR_INVALID outside the pixels, and on a recorder.
VEKPLATFORM_API COLORREF GetPixel(HDC dc, int32_t x, int32_t y);

/// Between these two, shapes and text are gathered into the context's path and not drawn.
VEKPLATFORM_API bool BeginPath(HDC dc);
VEKPLATFORM_API bool EndPath(HDC dc);
VEKPLATFORM_API bool CloseFigure(HDC dc);
/// Drops the path, open or ended; what follows is drawn again.
VEKPLATFORM_API bool AbortPath(HDC dc);

/// Curves of the path, open or ended, become lines.
VEKPLATFORM_API bool FlattenPath(HDC dc);
/// The ended path becomes the outline of what the selected pen draws along it, in lines; the outline fills by
/// winding. A pen of one pixel is taken as one pixel wide. Fails, keeping the path, where a dashed pen would make more
/// than 65,536 dashes along it, or the outline would take a million points or more.
VEKPLATFORM_API bool WidenPath(HDC dc);
/// Fills with the brush from the point: with FLOODFILLBORDER, every pixel reached before the colour, with
/// FLOODFILLSURFACE, every pixel of the colour reached; on pixels, only what the clip leaves. Fails where the point
/// cannot start a fill. A recorder keeps the fill for its reader.
VEKPLATFORM_API bool ExtFloodFill(HDC dc, int32_t x, int32_t y, COLORREF color, uint32_t type);
inline bool FloodFill(HDC dc, int32_t x, int32_t y, COLORREF color) {
    return ExtFloodFill(dc, x, y, color, FLOODFILLBORDER);
}
/// These use up the path, and fail unless one has been ended. Filling closes the open figures.
VEKPLATFORM_API bool FillPath(HDC dc);
VEKPLATFORM_API bool StrokePath(HDC dc);
VEKPLATFORM_API bool StrokeAndFillPath(HDC dc);

struct TEXTMETRICW {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;  ///< The height less the em.
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
};

/// The measures of the selected font, in the units of its height. Fails on a machine without fonts.
VEKPLATFORM_API bool GetTextMetricsW(HDC dc, TEXTMETRICW& metrics);

/// Draws in the text colour, placed by the text alignment, and upright whichever way the axes run. `advances` holds
/// one distance along the baseline for each unit of the text, or none for the font's own.
VEKPLATFORM_API bool ExtTextOutW(HDC dc, int32_t x, int32_t y, std::u16string_view text,
                                 std::span<const int32_t> advances = {});
