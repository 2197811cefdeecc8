// Installed fonts as Skia opens them by itself.
#pragma once

#include "include/core/SkTypeface.h"

namespace support {

/// By a fontconfig pattern such as "Liberation Sans".
sk_sp<SkTypeface> InstalledTypeface(const char* pattern);

}  // namespace support
