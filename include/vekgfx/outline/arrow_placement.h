// Where arrowheads sit, for callers that draw a line and its arrowheads separately.
#pragma once

#include <cstdint>
#include <span>

#include "vekgfx/export.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/math/geometry.h"
#include "vekplatform/memory/handle.h"

struct MATRIX;
struct TOV_ARROWATTRIB;
struct TOV_ARROWHEAD;
struct TOV_OUTLINE;

/// The end of a subpath on which an arrowhead sits.
enum TOV_ARROWEND : uint32_t {
    kArrowAtStart = 0x4803,
    kArrowAtEnd = 0x4804,
};

/// The placement as a matrix in the shape's units: it mirrors, sizes, turns (the other way at a start) and shifts.
/// Answers 1, or 0 with the identity when there is no sound arrowhead.
VEKGFX_API int TOVGetArrowMatrix(const TOV_ARROWHEAD* arrowhead, uint32_t end, const TOV_ARROWATTRIB& placement,
                                 MATRIX& matrix);
VEKGFX_API int TOVGetArrowMatrix(HMEM arrowhead, uint32_t end, const TOV_ARROWATTRIB& placement, MATRIX& matrix);

/// Pulls the ends of the open subpaths back under the arrowheads of `outline`, which may be null. Only a straight end
/// segment that is at least as long as the pull-back is shortened.
VEKGFX_API void TOVShortenPathForArrowheads(const TOV_OUTLINE* outline, std::span<tagPOINT> points,
                                            std::span<const NODETYPE> types);
