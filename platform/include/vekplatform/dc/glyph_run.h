// Glyphs that are ready for Skia to draw.
#pragma once

#include <vector>

#include "include/core/SkFont.h"
#include "vekplatform/export.h"

class SkCanvas;
class SkPaint;

namespace SkiaUtility {

/// Positions have y down, as in all of Skia's text.
struct GlyphRun {
    SkFont font;
    std::vector<SkGlyphID> glyphs;
    std::vector<SkPoint> positions;
};

/// Draws the glyphs that have a position, counted from `origin`.
VEKPLATFORM_API void DrawGlyphRun(SkCanvas& canvas, const SkPaint& paint, const GlyphRun& run, SkPoint origin);

}  // namespace SkiaUtility
