// The fields of a FONTSTYLE. Only the face bits change a glyph; the others are carried for whoever lays out the text.
#pragma once

#include <cstdint>

#include "vekplatform/font/font_style.h"

namespace vek {

// The face. Any other of these bits counts as normal.
inline constexpr FONTSTYLE kFontFaceMask = 0x0003FFFF;
inline constexpr FONTSTYLE kFontNormal = 0x0040;
inline constexpr FONTSTYLE kFontItalic = 0x0080;
inline constexpr FONTSTYLE kFontBold = 0x1000;
inline constexpr FONTSTYLE kFontBoldItalic = 0x2000;

inline constexpr int kFontUnderlineShift = 18;
inline constexpr FONTSTYLE kFontUnderlineMask = 7u << kFontUnderlineShift;
inline constexpr FONTSTYLE kFontStrikeOut = 0x01000000;
inline constexpr FONTSTYLE kFontSuperscript = 0x08000000;
inline constexpr FONTSTYLE kFontSubscript = 0x10000000;
inline constexpr FONTSTYLE kFontScriptMask = kFontSuperscript | kFontSubscript;

// Weights on the scale of 100 to 900.
inline constexpr int32_t kFontWeightNormal = 400;
inline constexpr int32_t kFontWeightLeastBold = 600;
inline constexpr int32_t kFontWeightBold = 700;

constexpr bool IsBoldStyle(FONTSTYLE style) {
    return (style & (kFontBold | kFontBoldItalic)) != 0;
}

constexpr bool IsItalicStyle(FONTSTYLE style) {
    return (style & (kFontItalic | kFontBoldItalic)) != 0;
}

/// The face bits of one of the four faces.
constexpr FONTSTYLE FaceStyle(bool bold, bool italic) {
    if (bold)
        return italic ? kFontBoldItalic : kFontBold;
    return italic ? kFontItalic : kFontNormal;
}

}  // namespace vek

/// The style of a logical font's weight and slant.
constexpr FONTSTYLE CFMGetWeightFromWeightAndItalic(int32_t weight, bool italic) {
    return vek::FaceStyle(weight >= vek::kFontWeightLeastBold, italic);
}
