// Merge modes on a canvas: Skia's own blend where that gives the same result, else a runtime blender made from the
// raster library's formula for the mode.
#pragma once

#include <cstdint>

#include "include/core/SkRefCnt.h"

class SkBlender;
class SkPaint;

namespace VekGfx::skia {

/// Whether filters may leave the mode to the canvas.
bool IsMergeModeSupported(uint32_t mergeMode);

/// Null when the program does not compile. Without `hasAlpha` the destination is taken for opaque.
sk_sp<SkBlender> MakeMergeBlender(uint32_t mergeMode, bool hasAlpha);

/// An unknown mode paints normally.
void SetMergeMode(SkPaint& paint, uint32_t mergeMode, bool canvasHasAlpha);

}  // namespace VekGfx::skia
