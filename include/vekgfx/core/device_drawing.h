// Brushes, fills and plain text for the ports that draw on a device context.
#pragma once

#include <cstdint>

#include "vekgfx/export.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/dc/types.h"
#include "vekplatform/font/font_engine.h"

struct _RDISPLAY;
struct CGlbChar;
struct TOV_FILL;
struct TOV_GRAPHICSTATE;

namespace ColorSystem {
class ColorContext;
}

/// The patterns that stand in for fills that are not rendered.
enum FillPatternId : uint16_t {
    kPatternPostScript = 1,
    kPatternMonoBitmap = 2,
    kPatternVector = 3,
    kPatternColorBitmap = 4,
    kPatternTexture = 5,
    kPatternFountain = 6,
    kPatternHatch = 7,
    kPatternMesh = 8,
};

/// A new brush of a FillPatternId, which the caller deletes; null for any other number.
VEKGFX_API HBRUSH TOVLoadPatternBrush(uint16_t id);

/// `existing`, or for null a new brush of kPatternPostScript.
VEKGFX_API HBRUSH TOVLoadPostscriptBrush(HBRUSH existing);

/// Fills a flattened curve with the brush and no pen, leaving the context's own selected. False for an empty curve, for
/// a brush that cannot be selected, and when drawing fails.
VEKGFX_API bool TOVBrushFill(__CGIDC* dc, HBRUSH brush, const VekCrv::Polycurve& flattened);

/// Draws a run on the font's own context: in the colour of a uniform fill, or light grey for a PostScript fill.
/// 0 for an empty run, for any other fill or none, and when drawing fails. The arguments before `font` are not read.
VEKGFX_API int TOVSimpleText(__CGIDC* dc, _RDISPLAY* display, HACCFONT font, const CGlbChar* text, uint32_t count,
                             const tagPOINT* positions, const TOV_FILL* fill, const ColorSystem::ColorContext& context);
VEKGFX_API int TOVSimpleText(TOV_GRAPHICSTATE* state, HACCFONT font, const CGlbChar* text, uint32_t count,
                             const tagPOINT* positions, const TOV_FILL* fill, const ColorSystem::ColorContext& context);
