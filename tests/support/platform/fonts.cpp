/*
 * Finds the test fonts through the font manager and opens font files directly with FreeType to
 * give outlines and coverage to compare with. FontNumber limits the families before it looks one
 * up, and FontInfo builds on it. ReferenceFace gets its file from FontFileOf, and both
 * PointsOnOutline and Draw go through Load. That call refills the one glyph slot of the face, so
 * an outline lasts only until the next Load.
 */
#include "support/platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <stdexcept>

#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/glyphs.h"

namespace support {
namespace {

TamMath::Vector2d ToVector(const FT_Vector& point) {
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

}  // namespace

std::string FontFileOf(const char* pattern) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    // Both substitutions have to be done before the match, which expects a completed pattern.
    // Fontconfig answers with the closest font it has, so the file can belong to another family
    // than the one asked for.
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, wanted, &result);
    FcChar8* file = nullptr;
    FcPatternGetString(match, FC_FILE, 0, &file);
    // The string belongs to the match, so it is copied before the pattern is destroyed.
    std::string path(vek::TextOrEmpty(reinterpret_cast<const char*>(file)));
    FcPatternDestroy(match);
    FcPatternDestroy(wanted);
    FcConfigDestroy(config);
    return path;
}

void UseFixedFonts() {
    vek::LimitFontFamilies({u"Liberation", u"DejaVu"});
}

int32_t FontNumber(std::u16string_view family, uint8_t charSet) {
    UseFixedFonts();
    vek::FontFaceRecord face;
    // A face found under another name counts as missing, so a substitute cannot quietly change
    // what a test measures.
    if (!CFMGetFaceFromFamily(family, charSet, face) || face.name != family)
        throw std::runtime_error("A font that the tests need is not installed");
    return face.font;
}

TXT_FontInfo FontInfo(int32_t size, std::u16string_view family, FONTSTYLE style) {
    return {FontNumber(family), style, size};
}

TextRun SetText(HACCFONT font, std::u16string_view text, tagPOINT origin) {
    TextRun run{CGlbChar::WStrToGlbStr(text)};
    std::vector<int32_t> widths(text.size());
    CFMGetCharWidths(font, run.characters, widths);
    // The origin is stored before the width is added: widths of 500 and 300 from x = 100 give
    // positions 100 and 600.
    for (const int32_t width : widths) {
        run.positions.push_back(origin);
        origin.x += width;
    }
    return run;
}

ReferenceFace::ReferenceFace(const char* pattern) {
    if (FT_Init_FreeType(&m_library) != 0 || FT_New_Face(m_library, FontFileOf(pattern).c_str(), 0, &m_face) != 0)
        throw std::runtime_error(std::string("Cannot open the font ") + pattern);
}

ReferenceFace::~ReferenceFace() {
    // This also closes the faces opened from the library, so m_face needs no call of its own.
    FT_Done_FreeType(m_library);
}

void ReferenceFace::Load(char32_t character) const {
    FT_Load_Char(m_face, character, FT_LOAD_NO_SCALE);
}

std::vector<TamMath::Vector2d> ReferenceFace::PointsOnOutline(char32_t character, double size) const {
    Load(character);
    const FT_Outline& outline = m_face->glyph->outline;
    std::vector<TamMath::Vector2d> points;
    for (int i = 0; i < outline.n_points; ++i) {
        // Control points off the curve are left out, since the outline need not pass through them.
        // The others are in font units: at 2048 units to the em and a size of 1000, 1024 becomes
        // 500.
        if (FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON)
            points.push_back(ToVector(outline.points[i]) * (size / m_face->units_per_EM));
    }
    return points;
}

Picture ReferenceFace::Draw(std::u16string_view text, double size, const std::vector<MATRIX>& placements, int width,
                            int height) const {
    Picture picture(width, height, {0, 0, 0});
    for (size_t i = 0; i < text.size(); ++i) {
        Load(text[i]);
        FT_Outline& outline = m_face->glyph->outline;
        for (FT_Vector& point : std::span(outline.points, static_cast<size_t>(outline.n_points))) {
            const auto placed = placements[i].TransformPoint(ToVector(point) * (size / m_face->units_per_EM));
            // FreeType rasterizes in 64ths of a pixel, so 1.5 becomes 96. The points are
            // overwritten in the glyph slot itself, which works because each round loads its glyph
            // anew.
            point = {vek::Round(placed.x * 64), vek::Round(placed.y * 64)};
        }

        std::vector<uint8_t> coverage(picture.pixels.size());
        // The negative pitch tells FreeType that the first row in the buffer is the bottom one,
        // which is the row order of Picture.
        const FT_Bitmap bottomUp{static_cast<unsigned>(height),
                                 static_cast<unsigned>(width),
                                 -width,
                                 coverage.data(),
                                 256,
                                 FT_PIXEL_MODE_GRAY};
        FT_Outline_Get_Bitmap(m_library, &outline, &bottomUp);
        // Each glyph has a buffer of its own, and its coverage is added to the sum so far, so
        // overlapping glyphs do not erase each other.
        for (size_t at = 0; at < coverage.size(); ++at) {
            const auto sum = vek::Saturate<uint8_t>(picture.pixels[at].red + coverage[at]);
            picture.pixels[at] = {sum, sum, sum};
        }
    }
    return picture;
}

}  // namespace support
