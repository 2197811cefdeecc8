// Text that a host has already shaped with Skia, for `UDI_SIMPLETEXT::glyphRecord`. Only the Skia port reads it.
#pragma once

#include <vector>

#include "vekgfx/port/result.h"
#include "vekplatform/dc/glyph_run.h"

/// The answer to a glyph record without a paint.
inline constexpr auto kResultGlyphPaintMissing = static_cast<UDI_RC>(502);

namespace udi {

/// The runs are turned over, so that they stand upright in the document, and then placed by the text's matrix.
struct GlyphRecord {
    std::vector<SkiaUtility::GlyphRun> runs;
    const SkPaint* paint = nullptr;  ///< Borrowed.
};

}  // namespace udi
