// Skia's pen: an outline's caps, joins, dashes and nib, and drawing a stroke at any magnification.
#pragma once

#include "include/core/SkRect.h"
#include "vekplatform/math/matrix.h"

class SkCanvas;
class SkPaint;
class SkPath;
struct TOV_OUTLINE;

namespace VekGfx::skia {

/// From the space in which the pen is a circle of the outline's width to logical units. The identity for null.
MATRIX OutlineNibMatrix(const TOV_OUTLINE* outline);

/// Makes `paint` a stroke with the outline's caps, joins and dashes. A hairline's dashes are measured in pixels of
/// `pixelLength`. The width is left alone.
void SetPenStyle(SkPaint& paint, const TOV_OUTLINE& outline, bool hairline, double pixelLength);

/// Makes the canvas draw in the space that `toPresent` maps to its present one, and brings the path and the paint's
/// shader there, so that they stay where they are. Changes nothing when the matrix has no inverse.
void ChangeSpace(SkCanvas& canvas, SkPath& path, SkPaint& paint, const MATRIX& toPresent);

/// Draws a stroke that has a width. `bounds` are those of the path, and `scale` is pixels in one of its units.
void DrawStroke(SkCanvas& canvas, const SkPath& path, const SkPaint& paint, const SkRect& bounds, double scale);

}  // namespace VekGfx::skia
