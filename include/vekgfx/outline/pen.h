// The pen of an outline: a circle as wide as the outline, stretched, turned and carried through the pen matrix.
#pragma once

#include "vekgfx/core/outline/pen_width.h"
#include "vekgfx/export.h"

struct MATRIX;
struct TOV_OUTLINE;

namespace VekGfx {

/// The diameter of the round reference nib from which every pen is made.
inline constexpr int32_t kReferenceNibSize = 512;

}  // namespace VekGfx

/// Fills the two pen matrices, which have no translation. `toNib` takes document vectors to the space in which the pen
/// is a circle of the outline's width; `fromNib` takes the reference nib to the pen. Without `useNibShape`, or at a
/// stretch of 100, stretch and nib angle play no part. A stretch of 0 gives two identities.
VEKGFX_API void TOVPrepMatrix(MATRIX& toNib, MATRIX& fromNib, const TOV_OUTLINE& outline, bool useNibShape);

/// A width that the pen does not exceed, for margins: the outline's, times a stretch above 100. Where the outline
/// scales with its object, it is the diagonal of a square of that side under the pen matrix. 0 for null or no outline.
VEKGFX_API int32_t COUTL_GetPenWidthFromOutline(const TOV_OUTLINE* outline);
