// What the font manager keeps for the whole process: the catalogue and the faces that were used last.
// Both are shared, so a shutdown takes nothing away from a call or a handle that is using them.
#pragma once

#include <memory>

#include "font/catalog.h"
#include "vekplatform/font/font_engine.h"

namespace vek::font {

class Face;

inline constexpr int32_t kVerticalFontFlag = 1 << 24;
inline constexpr char16_t kVerticalFontPrefix = u'@';

/// The font number of a family in a character set, with the default set resolved.
int32_t FontNumber(const Family& family, uint8_t charSet, bool vertical = false);

/// Never null.
std::shared_ptr<const Catalog> InstalledFonts();

/// The family's face for the style, made bolder or slanted where it falls short. Null when its file cannot be read.
std::shared_ptr<Face> OpenFace(const Family& family, FONTSTYLE style, const FontAxes& axes = {});

}  // namespace vek::font
