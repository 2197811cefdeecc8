// The two matrices of a pen as one value.
#pragma once

#include "render/outline/pen_vectors.h"
#include "vekgfx/outline/pen.h"

namespace VekGfx::stroke {

/// From a point of the path to the pen's edge.
struct PenVectors {
    tagPOINT across;
    tagPOINT along;
};

struct Pen {
    Pen(const TOV_OUTLINE& outline, bool useNibShape) { TOVPrepMatrix(toNib, fromNib, outline, useNibShape); }

    PenVectors Vectors(tagPOINT direction) const {
        PenVectors vectors;
        TOVGetPenVectors(direction, toNib, fromNib, vectors.across, vectors.along);
        return vectors;
    }

    /// The vector across: to the right of `direction`, or to its left for a mirrored pen.
    tagPOINT Offset(tagPOINT direction) const {
        TOVGetPenOffsets({&direction, 1}, toNib, fromNib);
        return direction;
    }

    bool IsMirrored() const { return fromNib.Determinant() < 0; }

    MATRIX toNib;
    MATRIX fromNib;
};

}  // namespace VekGfx::stroke
