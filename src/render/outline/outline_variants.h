// Copies of an outline for the two halves of an inside or outside stroke.
#pragma once

#include <algorithm>

#include "vekgfx/core/outline.h"

namespace VekGfx::stroke {

inline bool IsOneSided(const TOV_OUTLINE& outline) {
    return outline.strokePosition != StrokePosition::Centered;
}

/// For open subpaths, which have no inside.
inline TOV_OUTLINE Centered(TOV_OUTLINE outline) {
    outline.strokePosition = StrokePosition::Centered;
    return outline;
}

/// The pen of which one half is kept. Dashes in pen widths keep their lengths, and a stored dash unit is halved.
inline TOV_OUTLINE Doubled(TOV_OUTLINE outline) {
    outline.dashUnit = outline.dashUnit != 0 ? std::max(outline.dashUnit / 2, 1u) : outline.width;
    outline.width = vek::Saturate(2 * int64_t{outline.width});
    return outline;
}

}  // namespace VekGfx::stroke
