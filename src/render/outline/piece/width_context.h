// How the widths of a variable-width outline reach its caps, joins and arrowheads.
#pragma once

#include <cmath>
#include <cstdint>

#include "render/outline/piece/point_math.h"
#include "vekgfx/outline/var_render_type.h"

/// The state of a stroke at one node. Side 1 lies against the pen offset, and side 2 along it.
struct VariableWidthContext {
    /// Whether there is nothing to draw here. Outlined pieces show even without a width.
    bool IsInvisible() const {
        return std::abs(side1) <= TamMath::kEpsilon && std::abs(side2) <= TamMath::kEpsilon &&
               renderType != VarRenderType::OutlinedPieces;
    }
    bool HasArrivingEdges() const { return side1Tangent != tagPOINT{} && side2Tangent != tagPOINT{}; }
    bool HasAllEdges() const {
        return HasArrivingEdges() && nextSide1Tangent != tagPOINT{} && nextSide2Tangent != tagPOINT{};
    }

    uint32_t penWidth = 0;  ///< The width to which the pen's own offsets belong.
    double side1 = 0;
    double side2 = 0;
    /// The directions in which the two edges arrive; at the start of a subpath, in which they set out. Zero if unknown.
    tagPOINT side1Tangent{};
    tagPOINT side2Tangent{};
    /// The directions in which they leave a join.
    tagPOINT nextSide1Tangent{};
    tagPOINT nextSide2Tangent{};
    VarRenderType renderType = VarRenderType::ForPort;
};

/// From a point of the path to the two edges.
struct SideOffsets {
    tagPOINT side1;
    tagPOINT side2;
};

/// Scales the pen offset to each side's width. For a pen width of 0 both are the offset itself.
inline SideOffsets SideOffsetsFromWidths(uint32_t penWidth, double side1, double side2, tagPOINT offset) {
    using VekGfx::stroke::Scaled;
    if (penWidth == 0)
        return {offset, offset};
    return {Scaled(offset, -side1 * 2 / penWidth), Scaled(offset, side2 * 2 / penWidth)};
}
