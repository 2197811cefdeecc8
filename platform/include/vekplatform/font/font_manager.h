// The installed fonts: their numbers, and what can be asked of a font without choosing a size.
//
// A font number holds a family, counted from 1 in the order of the names, in its low 16 bits, and a character set in
// the next eight. It means nothing on another machine, so files store names (font_mapping.h).
// The fonts are listed on first use, and every call of the font manager may come from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/font/font_style.h"

namespace vek {

inline constexpr int32_t kNoFont = 0;
inline constexpr int32_t kUnsetFont = -1;  ///< No font either.

/// The character set that a font number holds, whether or not the font is installed.
constexpr uint8_t CharSetOfFontNumber(int32_t font) {
    return static_cast<uint8_t>(font >> 16);
}

/// A font's classification by its looks; all zero says nothing.
using Panose = std::array<uint8_t, 10>;

enum class FontKind : uint32_t { Unknown = 0, Scalable = 1, PostScript = 2 };

struct FontFaceRecord {
    int32_t font = kNoFont;
    std::u16string name;  ///< Of the family; after an '@' for a vertical font.
    uint8_t charSet = 0;
    FontKind kind = FontKind::Unknown;  ///< Every installed font is Scalable.
};

/// Hides the families whose names begin with none of `prefixes`; an empty list shows all again. This renumbers the
/// fonts. Font handles that exist go on working.
VEKPLATFORM_API void LimitFontFamilies(std::vector<std::u16string> prefixes);

}  // namespace vek

/// Start-up and shutdown nest. Start-up loads nothing and cannot fail; the last shutdown frees all that is cached.
VEKPLATFORM_API bool CFMInitFontManager();
VEKPLATFORM_API void CFMShutdownFontManager();

/// The system's sans-serif font, or kNoFont when there are no fonts, and its upright style.
VEKPLATFORM_API int32_t CFMGetDefaultFontNum();
VEKPLATFORM_API FONTSTYLE CFMGetDefaultFontStyle();

// These fail for a number that names no installed font, and then leave their last argument alone.

VEKPLATFORM_API bool CFMGetFace(int32_t font, vek::FontFaceRecord& face);

/// Never the default character set: that stands for the symbol set in a symbol font, and for ANSI in any other.
VEKPLATFORM_API bool CFMGetCharSet(int32_t font, uint8_t& charSet);
VEKPLATFORM_API bool CFMGetCodePage(int32_t font, uint32_t& codePage);

/// Also fails for a face that carries no classification.
VEKPLATFORM_API bool CFMGetPanoseNumber(int32_t font, FONTSTYLE style, vek::Panose& panose);

/// Whether the licence lets the face's outlines be stored in a document; false for an unknown font.
/// `licenceFlags`, when given, receives the embedding flags of the face's OS/2 table.
VEKPLATFORM_API bool CFMIsFontEmbeddingAllowed(int32_t font, FONTSTYLE style, uint32_t* licenceFlags = nullptr);

/// Whether the number has a Hebrew or Arabic character set.
VEKPLATFORM_API bool CFMIsRTLFont(int32_t font);

/// Whether the font was asked for with an '@' before its name.
VEKPLATFORM_API bool CFMIsVerticalFont(int32_t font);

/// Whether the face came embedded in a document. None does: all fonts are installed ones.
constexpr bool CFMRetrieveEmbeddedFontHandle(int32_t /*font*/, FONTSTYLE /*style*/) {
    return false;
}

/// The style in which the font can stand for `style`: that very one, since missing faces are synthesised.
constexpr FONTSTYLE CFMValidateFontStyle(int32_t /*font*/, FONTSTYLE style) {
    return style;
}

/// One face of a family.
class VEKPLATFORM_API ICFMFONT {
public:
    virtual ~ICFMFONT() = default;

    /// Whether no device can draw the face as text. That holds for no installed face.
    virtual bool NeedsCurves() const { return false; }
};

/// Null for an unknown font.
VEKPLATFORM_API std::unique_ptr<ICFMFONT> CFMCreateICFMFONT(int32_t font, FONTSTYLE style);
