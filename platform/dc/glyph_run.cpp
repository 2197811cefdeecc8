// Ready glyph runs on a Skia canvas.
#include "vekplatform/dc/glyph_run.h"

#include <algorithm>

#include "include/core/SkCanvas.h"

// The two spans are cut to the shorter length, so a run with unequal counts draws just its
// complete pairs.
void SkiaUtility::DrawGlyphRun(SkCanvas& canvas, const SkPaint& paint, const GlyphRun& run, SkPoint origin) {
    const size_t count = std::min(run.glyphs.size(), run.positions.size());
    canvas.drawGlyphs(SkSpan(run.glyphs.data(), count), SkSpan(run.positions.data(), count), origin, run.font, paint);
}
