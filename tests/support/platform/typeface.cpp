/*
 * Resolves the pattern to a file, which an otherwise empty Skia font manager opens.
 */
#include "support/platform/typeface.h"

#include "include/core/SkFontMgr.h"
#include "include/ports/SkFontMgr_empty.h"
#include "support/platform/fonts.h"

sk_sp<SkTypeface> support::InstalledTypeface(const char* pattern) {
    return SkFontMgr_New_Custom_Empty()->makeFromFile(FontFileOf(pattern).c_str());
}
