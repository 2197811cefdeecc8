// The runtime colour filters. Each is null when its program does not compile.
#pragma once

#include "include/core/SkColor.h"
#include "include/core/SkRefCnt.h"

class SkColorFilter;

namespace VekGfx::skia {

/// Remaps coverage between two transparencies: that of no coverage and that of full coverage.
sk_sp<SkColorFilter> MakeTransparencyRangeFilter(double percentAtNone, double percentAtFull);

/// Turns brightness into coverage. What is transparent counts as white, which hides nothing.
sk_sp<SkColorFilter> MakeColourToAlphaFilter();

/// Turns coverage into colour: `atNone` where there is none, and `atFull` where it is full.
sk_sp<SkColorFilter> MakeTwoColourFilter(SkColor atNone, SkColor atFull);

}  // namespace VekGfx::skia
