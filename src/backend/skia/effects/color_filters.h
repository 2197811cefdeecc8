// The runtime colour filters. Each is null when its program does not compile.
#pragma once

#include "include/core/SkRefCnt.h"

class SkColorFilter;

namespace VekGfx::skia {

/// Remaps coverage between two transparencies: that of no coverage and that of full coverage.
sk_sp<SkColorFilter> MakeTransparencyRangeFilter(double percentAtNone, double percentAtFull);

/// Turns brightness into coverage. What is transparent counts as white, which hides nothing.
sk_sp<SkColorFilter> MakeColourToAlphaFilter();

}  // namespace VekGfx::skia
