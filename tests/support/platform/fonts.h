// Fonts for tests: a fixed set of families, runs of text in them, and FreeType's own view of the same files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/platform/picture.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/glyph_cluster.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/text/character.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace support {

inline constexpr std::u16string_view kSansFont = u"Liberation Sans";
inline constexpr std::u16string_view kSerifFont = u"Liberation Serif";
inline constexpr std::u16string_view kArabicFont = u"DejaVu Sans";

/// Hides all families but the Liberation and DejaVu ones, so that substitutes are the same on every machine.
void UseFixedFonts();

/// The file that fontconfig finds for a pattern such as "Liberation Sans:bold".
std::string FontFileOf(const char* pattern);

/// The number of a family among those.
int32_t FontNumber(std::u16string_view family = kSansFont, uint8_t charSet = 0);

/// The same family as a text style.
TXT_FontInfo FontInfo(int32_t size, std::u16string_view family = kSansFont, FONTSTYLE style = vek::kFontNormal);

/// A glyph that stands for `text`, `width` wide.
class TextCluster : public ITamGlyphCluster {
public:
    TextCluster(std::u16string_view text, int32_t width) : m_text(CGlbChar::WStrToGlbStr(text)), m_width(width) {}

    Kind GetKind() const override { return Kind::Plain; }
    uint16_t GetGlyphIndex() const override { return 0; }
    std::span<const CGlbChar> GetCharacters() const override { return m_text; }
    tagRECT GetBounds() const override { return {0, 100, m_width, 0}; }

private:
    std::vector<CGlbChar> m_text;
    int32_t m_width;
};

struct TextRun {
    std::vector<CGlbChar> characters;
    std::vector<tagPOINT> positions;
};

/// The text set from `origin` to the right, each character after the advance of the one before.
TextRun SetText(HACCFONT font, std::u16string_view text, tagPOINT origin = {});

/// A face opened without the font manager.
class ReferenceFace {
public:
    /// By a fontconfig pattern such as "Liberation Sans:bold".
    explicit ReferenceFace(const char* pattern);
    ReferenceFace(const ReferenceFace&) = delete;
    ReferenceFace& operator=(const ReferenceFace&) = delete;
    ~ReferenceFace();

    FT_FaceRec_* get() const { return m_face; }

    /// Loads the unscaled glyph into the face's slot.
    void Load(char32_t character) const;

    /// The points through which the glyph's outline passes, at an em of `size`.
    std::vector<TamMath::Vector2d> PointsOnOutline(char32_t character, double size) const;

    /// The coverage, as grey, of the glyphs at an em of `size`, each placed by its matrix in a picture whose y is up.
    Picture Draw(std::u16string_view text, double size, const std::vector<MATRIX>& placements, int width,
                 int height) const;

private:
    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
};

}  // namespace support
