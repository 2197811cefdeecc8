// Font handles: a face at a size, with the turn, the matrix and the device context under which its text is drawn.
// Measuring is in glyphs.h, drawing in text_output.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vekplatform/export.h"
#include "vekplatform/font/font_style.h"

struct __CGIDC;
struct HACCFONT__;
struct MATRIX;

using HACCFONT = HACCFONT__*;

/// The values of a text style that choose the glyphs.
struct TXT_FontInfo {
    int32_t fontId = 0;
    FONTSTYLE fontStyle = 0;
    int32_t size = 0;   ///< The em, in document units.
    int32_t angle = 0;  ///< Of each character, in millionths of a degree.

    friend bool operator==(const TXT_FontInfo&, const TXT_FontInfo&) = default;
};

namespace vek {

/// Positions on the axes of a variable font, by tag. A tag has its first letter in the high byte.
using FontAxes = std::map<uint32_t, double>;

}  // namespace vek

/// Of two entries for one axis the later holds.
VEKPLATFORM_API vek::FontAxes CFMAxesVector2Map(std::span<const vek::FontVariationAxis> axes);

class IFontEngine {
public:
    /// A new handle. `dc`, which is needed only for drawing, must last as long as the handle draws. A null `matrix` is
    /// the identity. Axes that the font lacks are ignored. A number that names no installed font gets the default
    /// font. Null for the numbers 0 and -1, which mean no font, and when no font can be opened.
    virtual HACCFONT CreateFont(__CGIDC* dc, const TXT_FontInfo& info, const MATRIX* matrix = nullptr,
                                const vek::FontAxes& axes = {}) = 0;

    /// Does nothing for null.
    virtual void ReleaseFont(HACCFONT font) = 0;

protected:
    ~IFontEngine() = default;
};

/// The one engine; never null.
VEKPLATFORM_API IFontEngine* VEKFNTGetFontEngine();

/// A new handle from the fields of a logical font, with the em and the angle as in TXT_FontInfo; null without fonts.
VEKPLATFORM_API HACCFONT CFMBeginFontAccessFromParams(__CGIDC* dc, std::u16string_view name, uint8_t charSet,
                                                      int32_t weight, bool italic, int32_t size, int32_t angle);

/// The number of the font in use and the whole style that it was asked in. False for null.
VEKPLATFORM_API bool CFMGetIndexAndStyle(HACCFONT font, int32_t& fontId, FONTSTYLE& style);

/// The name of the family in use. False for null.
VEKPLATFORM_API bool CFMGetFontInfo(HACCFONT font, std::u16string& familyName);

/// The height of text of that size under the matrix.
VEKPLATFORM_API int32_t CFMGetTransformedSize(int32_t size, const MATRIX& matrix);

namespace vek {

struct FontReleaser {
    void operator()(HACCFONT font) const { VEKFNTGetFontEngine()->ReleaseFont(font); }
};

/// A handle that releases itself.
using OwnedFont = std::unique_ptr<HACCFONT__, FontReleaser>;

/// IFontEngine::CreateFont, for an owner.
inline OwnedFont OpenFont(__CGIDC* dc, const TXT_FontInfo& info, const MATRIX* matrix = nullptr,
                          const FontAxes& axes = {}) {
    return OwnedFont(VEKFNTGetFontEngine()->CreateFont(dc, info, matrix, axes));
}

}  // namespace vek
