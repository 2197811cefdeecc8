// The list of installed font families, read from fontconfig. No font file is opened for it.
#pragma once

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "font/scripts.h"
#include "vekplatform/font/font_style.h"

namespace vek::font {

/// Calls a C library's function on a pointer that goes out of scope.
template <auto Destroy>
struct Destroyer {
    void operator()(auto* object) const { Destroy(object); }
};

template <class T, auto Destroy>
using Owned = std::unique_ptr<T, Destroyer<Destroy>>;

/// One installed face. Weight, slant and width are on fontconfig's scales.
struct FaceFile {
    bool IsBold() const { return weight >= FC_WEIGHT_DEMIBOLD; }
    bool IsItalic() const { return slant != FC_SLANT_ROMAN; }

    std::string path;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
    bool openType = false;
    const FcCharSet* characters = nullptr;
};

struct Family {
    /// The face that comes nearest to the style.
    const FaceFile& FaceFor(FONTSTYLE style) const;
    bool Covers(char32_t character) const;

    std::u16string name;
    uint16_t number = 0;
    bool symbolic = false;  ///< Its glyphs stand at byte codes and are the letters of no language.
    std::vector<FaceFile> faces;
};

/// A symbol font is addressed by a byte or by that byte in the private-use page. Gives the one for the other, and
/// any other character unchanged.
char32_t OtherSymbolCode(char32_t character);

class Catalog {
public:
    /// Lists the scalable fonts of the families that begin with one of `prefixes`; all of them for an empty list.
    explicit Catalog(std::span<const std::u16string> prefixes);

    /// The family of a font number or of a name, or null.
    const Family* Find(int32_t font) const;
    const Family* Find(std::u16string_view name) const;

    /// The family most like `name` among those that have `character`, or among all when none has it. Null only when
    /// there are no fonts.
    const Family* Substitute(std::u16string_view name, char32_t character, const Script& script) const;
    const Family* DefaultFamily() const;

    void ForgetSubstitutes() const;

private:
    using Request = std::tuple<std::u16string, char32_t, uint8_t>;

    const Family* Match(std::u16string_view name, char32_t character, const Script& script) const;

    Owned<FcConfig, FcConfigDestroy> m_config;
    Owned<FcFontSet, FcFontSetDestroy> m_fonts;  ///< Those that are listed.
    std::vector<Family> m_families;              ///< By name.

    mutable std::mutex m_mutex;
    mutable std::map<Request, const Family*> m_substitutes;
};

}  // namespace vek::font
