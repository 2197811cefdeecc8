// An arrowhead measured against the line end on which it sits.
#pragma once

#include <optional>

#include "render/outline/arrow/arrowhead.h"
#include "vekplatform/curve/polycurve.h"

namespace VekGfx::stroke {

/// Without a placement of its own, an arrowhead stays visible on the finest line.
inline constexpr int32_t kLeastDefaultArrowWidth = 3556;

struct ArrowShape {
    VekCrv::Polycurve path;
    int32_t shortenLength = 0;
};

/// Nothing unless the handle names a block that holds all that its head announces.
std::optional<ArrowShape> ReadArrowShape(HMEM arrowhead);

struct PlacedArrow {
    VekCrv::Polycurve shape;
    MATRIX toLineEnd;    ///< From the shape's units to document units, with the anchor as origin.
    tagPOINT anchor{};   ///< Where the shape's origin lies.
    tagPOINT lineEnd{};  ///< Where the line stops.
    tagPOINT offset{};   ///< From the middle of the stroke to its edge.
    /// The width of the stroke as it is, not as the arrowhead is sized for it. Nothing when it cannot be told.
    std::optional<int32_t> strokeWidth;
};

/// Nothing when that end has no sound arrowhead, or no width.
std::optional<PlacedArrow> PlaceArrow(const TOV_OUTLINE& outline, const Pen& pen, const ArrowSite& site);

}  // namespace VekGfx::stroke
