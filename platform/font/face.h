// An open font file: its glyphs and measures in font units, whatever size they are wanted in.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <compare>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "font/catalog.h"
#include "font/text_runs.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/font_informer.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/glyphs.h"

namespace vek::font {

/// A glyph's outline has whole coordinates, this many to the font unit, so that cubics made from quadratics are exact.
inline constexpr int32_t kOutlineSteps = 6;

struct Glyph {
    VekCrv::Polycurve outline;
    tagRECT box{};  ///< Around all points of the outline.
    int32_t advance = 0;
    bool quadratic = true;  ///< Every cubic of the outline is a raised quadratic.
    bool valid = false;     ///< Else damaged, and blank.
};

/// All that sets one face's glyphs apart from another's.
struct FaceKey {
    std::string path;
    int index = 0;
    bool embolden = false;
    bool slant = false;
    FontAxes axes;

    friend bool operator==(const FaceKey&, const FaceKey&) = default;
};

/// Any thread may use a face. Each has a FreeType instance to itself, so faces do not wait for one another.
class Face {
public:
    /// Null when the file cannot be read as a scalable font.
    static std::shared_ptr<Face> Open(FaceKey key);

    const FaceKey& key() const { return m_key; }
    int32_t unitsPerEm() const { return m_unitsPerEm; }
    const FontMetrics& metrics() const { return m_metrics; }
    const std::optional<Panose>& panose() const { return m_panose; }
    uint16_t embeddingFlags() const { return m_embeddingFlags; }

    /// 0, the missing-glyph shape, for a character that the face lacks.
    uint16_t GlyphIndexOf(char32_t character);
    char16_t CharacterOf(uint16_t glyphIndex);

    /// Never null. An index beyond the last gives the missing-glyph shape.
    std::shared_ptr<const Glyph> GlyphAt(uint16_t glyphIndex);

    /// By how much the pair is set wider than its advances say.
    int32_t Kerning(uint16_t left, uint16_t right);

    /// The glyphs of one run of `text`, from left to right.
    std::vector<ShapedGlyph> Shape(std::u16string_view text, const TextRun& run);

    /// Draws an outline, which need not be the face's own.
    bool Scan(FT_Outline& outline, const FT_Bitmap& target);

private:
    explicit Face(FaceKey key) : m_key(std::move(key)) {}

    bool Load();
    void SetAxes();
    void ReadMetrics();
    Glyph LoadGlyph(uint16_t glyphIndex);
    int32_t BoldStrength() const;
    hb_font_t* Shaper();

    const FaceKey m_key;
    int32_t m_unitsPerEm = 0;
    FontMetrics m_metrics;
    std::optional<Panose> m_panose;
    uint16_t m_embeddingFlags = 0;

    std::mutex m_mutex;  ///< Guards all that follows.
    Owned<FT_LibraryRec_, FT_Done_FreeType> m_library;
    Owned<FT_FaceRec_, FT_Done_Face> m_face;
    Owned<hb_font_t, hb_font_destroy> m_shaper;
    std::unordered_map<uint16_t, std::shared_ptr<const Glyph>> m_glyphs;
    size_t m_cachedNodes = 0;
    std::vector<char16_t> m_characters;  ///< By glyph index; filled on first use.
};

}  // namespace vek::font
