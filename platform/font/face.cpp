// Reading a face through FreeType, and shaping with it through HarfBuzz.
#include "font/face.h"

#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

#include <algorithm>

#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"

namespace vek::font {
namespace {

using Buffer = Owned<hb_buffer_t, hb_buffer_destroy>;

/// The glyph cache starts afresh beyond this: several thousand Latin glyphs, in about a megabyte.
constexpr size_t kMaxCachedNodes = 128 * 1024;

constexpr FT_Fixed kFixedOne = 0x10000;
// x grows by 0x366A / 0x10000 = 0.2126 of y, so a point 1000 units up moves 213 to the right, and
// points on the baseline stay.
constexpr FT_Matrix kItalicSlant{kFixedOne, 0x366A, 0, kFixedOne};  // 12 degrees
// An em of 2048 units gives a strength of 2048 / 24 = 85 units.
constexpr int32_t kBoldStrengthsPerEm = 24;

tagPOINT ToSteps(const FT_Vector& point) {
    // The product is formed in 64 bits and then limited, so that a damaged font's huge coordinates
    // do not overflow.
    return {Saturate(int64_t{point.x} * kOutlineSteps), Saturate(int64_t{point.y} * kOutlineSteps)};
}

/// The point two thirds of the way from `end` to `control`.
tagPOINT RaisedControl(tagPOINT end, tagPOINT control) {
    // This turns the control point of a quadratic curve into one of the two of the same curve as a
    // cubic: with an end at 0 and the control at 30 it lies at (0 + 60) / 3 = 20.
    return {Saturate((end.x + 2 * int64_t{control.x}) / 3), Saturate((end.y + 2 * int64_t{control.y}) / 3)};
}

/// Turns FreeType's outline, which it spoils, into a glyph's.
class OutlineReader {
public:
    static bool Read(FT_Outline& outline, Glyph& glyph) {
        static constexpr FT_Outline_Funcs kCallbacks{Move, Line, Quadratic, Cubic, 0, 0};
        // Scaled first, since FreeType halves the way between two control points in whole numbers.
        for (FT_Vector& point : std::span(outline.points, static_cast<size_t>(outline.n_points))) {
            const tagPOINT scaled = ToSteps(point);
            // The points are overwritten in place, so the outline must not be read again for its
            // old coordinates.
            point = {scaled.x, scaled.y};
        }
        OutlineReader reader(glyph);
        const bool read = FT_Outline_Decompose(&outline, &kCallbacks, &reader) == 0;
        // FreeType reports the start of a contour but not its end. Move therefore closes the one
        // before, and the last is closed here.
        reader.EndContour();
        return read;
    }

private:
    explicit OutlineReader(Glyph& glyph) : m_curve(glyph.outline), m_quadratic(glyph.quadratic) {}

    static VekCrv::Polycurve& CurveOf(void* reader) { return static_cast<OutlineReader*>(reader)->m_curve; }
    static tagPOINT PointOf(const FT_Vector* point) { return {Saturate(point->x), Saturate(point->y)}; }

    // The callbacks return 0 to go on; any other value would make FreeType stop and Read fail.
    static int Move(const FT_Vector* to, void* reader) {
        static_cast<OutlineReader*>(reader)->EndContour();
        CurveOf(reader).MoveTo(PointOf(to));
        return 0;
    }

    static int Line(const FT_Vector* to, void* reader) {
        // Lines of no length are left out, among them a last line back to the start when the
        // contour has no other point.
        if (PointOf(to) != CurveOf(reader).points().back())
            CurveOf(reader).LineTo(PointOf(to));
        return 0;
    }

    static int Quadratic(const FT_Vector* control, const FT_Vector* to, void* reader) {
        const tagPOINT from = CurveOf(reader).points().back();
        CurveOf(reader).CubicTo(RaisedControl(from, PointOf(control)), RaisedControl(PointOf(to), PointOf(control)),
                                PointOf(to));
        return 0;
    }

    static int Cubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* reader) {
        // One cubic curve is enough to clear the flag for the whole glyph, since quadratic ones
        // are also stored as cubics and cannot be told apart afterwards.
        static_cast<OutlineReader*>(reader)->m_quadratic = false;
        CurveOf(reader).CubicTo(PointOf(control1), PointOf(control2), PointOf(to));
        return 0;
    }

    /// Fonts mark their anchors with contours of one point, which are dropped.
    void EndContour() {
        // Nothing has been read yet at the first Move, so there is nothing to close.
        if (m_curve.empty())
            return;
        // If the last node is still a start, nothing followed it, and the lone point is taken off
        // again.
        if (IsStart(m_curve.types().back()))
            m_curve.Resize(m_curve.size() - 1);
        else
            m_curve.CloseLastSubpathWithOptionalLine();
    }

    VekCrv::Polycurve& m_curve;
    bool& m_quadratic;
};

/// How far the text advances when it is shaped with kerning on or off.
int32_t ShapedWidth(hb_font_t* shaper, std::span<const uint16_t> text, bool kerned) {
    const Buffer buffer(hb_buffer_create());
    hb_buffer_add_utf16(buffer.get(), text.data(), static_cast<int>(text.size()), 0, -1);
    // The language is set before the guess, which would otherwise fill it in from the process's
    // locale and let widths differ between machines.
    hb_buffer_set_language(buffer.get(), hb_language_from_string("und", -1));
    hb_buffer_guess_segment_properties(buffer.get());
    // Ligatures are off in both runs, so that a pair such as "fi" is not merged and the difference
    // between the runs is the kerning alone.
    const hb_feature_t features[] = {
        {HB_TAG('k', 'e', 'r', 'n'), kerned, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), false, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(shaper, buffer.get(), features, std::size(features));

    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    int32_t width = 0;
    for (const hb_glyph_position_t& position : std::span(positions, count))
        width += position.x_advance;
    return width;
}

}  // namespace

// A face that does not load completely is discarded, so callers get a usable face or null.
std::shared_ptr<Face> Face::Open(FaceKey key) {
    const std::shared_ptr<Face> face(new Face(std::move(key)));
    return face->Load() ? face : nullptr;
}

bool Face::Load() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    // Ownership is taken at once, here and for the face below, so that the early returns release
    // what was opened.
    m_library.reset(library);

    FT_Face face = nullptr;
    if (FT_New_Face(library, m_key.path.c_str(), m_key.index, &face) != 0)
        return false;
    m_face.reset(face);
    m_unitsPerEm = face->units_per_EM;
    if (!FT_IS_SCALABLE(face) || m_unitsPerEm == 0)
        return false;

    // FreeType selects a character map by itself only when there is a Unicode one, which symbol fonts lack.
    if (!face->charmap && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    // The axes come before the metrics, which can change with them in a variable font.
    SetAxes();
    ReadMetrics();

    // At this size FreeType's 64ths of a pixel, in which HarfBuzz measures, are font units.
    return FT_Set_Char_Size(face, m_unitsPerEm, m_unitsPerEm, 0, 0) == 0;
}

void Face::SetAxes() {
    FT_MM_Var* variations = nullptr;
    if (m_key.axes.empty() || FT_Get_MM_Var(m_face.get(), &variations) != 0)
        return;

    // Axes that the key does not name keep their present coordinates, and tags that the font lacks
    // are ignored. Chosen values are converted to 16.16 and limited to the axis: 1000 on an axis
    // that ends at 900 becomes 900.
    std::vector<FT_Fixed> position(variations->num_axis);
    FT_Get_Var_Design_Coordinates(m_face.get(), variations->num_axis, position.data());
    for (size_t i = 0; i < position.size(); ++i) {
        const FT_Var_Axis& axis = variations->axis[i];
        if (const auto chosen = m_key.axes.find(static_cast<uint32_t>(axis.tag)); chosen != m_key.axes.end())
            position[i] = std::min(std::max<FT_Fixed>(Round(chosen->second * kFixedOne), axis.minimum), axis.maximum);
    }
    FT_Set_Var_Design_Coordinates(m_face.get(), variations->num_axis, position.data());
    FT_Done_MM_Var(m_library.get(), variations);
}

void Face::ReadMetrics() {
    const FT_FaceRec& face = *m_face;
    // These values come from the general fields of the face and serve fonts without an OS/2 table.
    // The descender is negative below the baseline, and the sign is turned so that the descent is
    // a positive distance.
    m_metrics = {.ascent = face.ascender,
                 .descent = -face.descender,
                 .averageWidth = m_unitsPerEm / 2,
                 .maximumWidth = face.max_advance_width + BoldStrength(),
                 .underlinePosition = face.underline_position,
                 .underlineThickness = face.underline_thickness,
                 .strikeOutPosition = face.ascender / 3,
                 .fixedPitch = FT_IS_FIXED_WIDTH(&face)};
    m_embeddingFlags = FT_Get_FSType_Flags(m_face.get());

    if (const auto* table = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face.get(), FT_SFNT_OS2))) {
        // Metafiles were laid out with this cell, where a font has two.
        if (table->usWinAscent + table->usWinDescent > 0) {
            m_metrics.ascent = table->usWinAscent;
            m_metrics.descent = table->usWinDescent;
        }
        m_metrics.averageWidth = table->xAvgCharWidth + BoldStrength();
        // The table gives the top edge of the stroke, while the rule is drawn around its middle: a
        // top at 600 and a size of 100 give 550.
        m_metrics.strikeOutPosition = table->yStrikeoutPosition - table->yStrikeoutSize / 2;
        std::ranges::copy(table->panose, m_panose.emplace().begin());
    }
    // This must follow the choice of the cell, since it is what the line height leaves beyond it:
    // 2500 - 1900 - 500 = 100. A cell taller than the line gives 0.
    m_metrics.lineGap = std::max(0, face.height - m_metrics.ascent - m_metrics.descent);
}

int32_t Face::BoldStrength() const {
    // It is 0 for a face that is not emboldened, so it can be added without asking.
    return m_key.embolden ? m_unitsPerEm / kBoldStrengthsPerEm : 0;
}

uint16_t Face::GlyphIndexOf(char32_t character) {
    // The FreeType face is shared and keeps state between calls, so the public methods that use it
    // after loading take this lock. A character that the font lacks gives glyph 0.
    const std::lock_guard lock(m_mutex);
    return static_cast<uint16_t>(FT_Get_Char_Index(m_face.get(), character));
}

char16_t Face::CharacterOf(uint16_t glyphIndex) {
    const std::lock_guard lock(m_mutex);
    // The reverse table is filled on the first call. Codes come in rising order and the first is
    // kept, so a glyph with several characters gives the lowest. Codes above 0xFFFF do not fit the
    // result and are left out; a glyph without a character gives 0.
    if (m_characters.empty()) {
        m_characters.resize(static_cast<size_t>(m_face->num_glyphs));
        FT_UInt glyph = 0;
        for (FT_ULong code = FT_Get_First_Char(m_face.get(), &glyph); glyph != 0 && code <= 0xFFFF;
             code = FT_Get_Next_Char(m_face.get(), code, &glyph)) {
            if (glyph < m_characters.size() && m_characters[glyph] == 0)
                m_characters[glyph] = static_cast<char16_t>(code);
        }
    }
    return glyphIndex < m_characters.size() ? m_characters[glyphIndex] : 0;
}

std::shared_ptr<const Glyph> Face::GlyphAt(uint16_t glyphIndex) {
    const std::lock_guard lock(m_mutex);
    // Numbers beyond the font fall back to glyph 0 before the search, so they share its cache
    // entry.
    if (glyphIndex >= m_face->num_glyphs)
        glyphIndex = 0;
    if (const auto cached = m_glyphs.find(glyphIndex); cached != m_glyphs.end())
        return cached->second;

    // The limit is checked before the new glyph is added, so the cache can exceed it by one
    // outline. Callers share ownership, so glyphs still in use survive the clearing.
    if (m_cachedNodes > kMaxCachedNodes) {
        m_glyphs.clear();
        m_cachedNodes = 0;
    }
    const auto glyph = std::make_shared<const Glyph>(LoadGlyph(glyphIndex));
    m_cachedNodes += glyph->outline.size();
    m_glyphs.emplace(glyphIndex, glyph);
    return glyph;
}

Glyph Face::LoadGlyph(uint16_t glyphIndex) {
    // The caller must hold the lock: the slot belongs to the face, and the next load overwrites
    // it. The outline is changed right in the slot.
    FT_GlyphSlotRec& slot = *m_face->glyph;
    if (FT_Load_Glyph(m_face.get(), glyphIndex, FT_LOAD_NO_SCALE) != 0 || slot.format != FT_GLYPH_FORMAT_OUTLINE)
        return {};

    Glyph glyph{.advance = Saturate(slot.metrics.horiAdvance), .valid = true};
    if (m_key.embolden) {
        // Only the stems grow, so that the glyph keeps its baseline and its height.
        FT_Outline_EmboldenXY(&slot.outline, BoldStrength(), 0);
        // A glyph without an advance, such as a combining mark, keeps 0, or it would push the
        // following text away.
        glyph.advance += glyph.advance != 0 ? BoldStrength() : 0;
    }
    // The slant follows the emboldening, so that the stems are widened while still upright.
    if (m_key.slant)
        FT_Outline_Transform(&slot.outline, &kItalicSlant);

    if (!OutlineReader::Read(slot.outline, glyph))
        return {};
    glyph.outline.SetLetter(0, true);
    // The box is taken last, from the final outline. Like the points it is in steps of
    // kOutlineSteps to a font unit, whereas the advance is in font units.
    glyph.box = TamMath::GetPointsBBox(glyph.outline.points());
    return glyph;
}

// The shaper is made on first use, after Load has set the axes and the size it measures with.
// Callers hold the lock.
hb_font_t* Face::Shaper() {
    if (!m_shaper)
        m_shaper.reset(hb_ft_font_create_referenced(m_face.get()));
    return m_shaper.get();
}

// Fonts keep their kerning in tables of several kinds, all of which the shaper reads.
int32_t Face::Kerning(uint16_t left, uint16_t right) {
    // CharacterOf takes the lock itself, so both calls come before it is taken here. The shaper is
    // given text and not glyphs, so a glyph without a character has no kerning.
    const uint16_t pair[] = {CharacterOf(left), CharacterOf(right)};
    if (pair[0] == 0 || pair[1] == 0)
        return 0;
    const std::lock_guard lock(m_mutex);
    // What remains is the kerning alone: 1150 with it and 1200 without give -50, which moves the
    // pair closer together.
    return ShapedWidth(Shaper(), pair, true) - ShapedWidth(Shaper(), pair, false);
}

std::vector<ShapedGlyph> Face::Shape(std::u16string_view text, const TextRun& run) {
    // The whole text goes in, as the context in which the ends of the run join.
    const Buffer buffer(hb_buffer_create());
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()), Saturate(text.size()),
                        Saturate<unsigned>(run.start), Saturate(run.length));
    hb_buffer_set_direction(buffer.get(), run.IsRightToLeft() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer.get(), run.script);
    {
        // Only the shaping touches the shared face; the buffer is local, so it is filled and read
        // outside the lock.
        const std::lock_guard lock(m_mutex);
        hb_shape(Shaper(), buffer.get(), nullptr, 0);
    }

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    std::vector<ShapedGlyph> glyphs(count);
    // The glyphs come in visual order, so in a right-to-left run `textIndex` falls. It counts from
    // the start of the whole text, not of the run. Advances grow by the bold strength as in
    // LoadGlyph, and those of 0 stay so.
    for (unsigned i = 0; i < count; ++i) {
        const hb_glyph_position_t& position = positions[i];
        glyphs[i] = {.index = static_cast<uint16_t>(infos[i].codepoint),
                     .advance = position.x_advance != 0 ? position.x_advance + BoldStrength() : 0,
                     .offset = {position.x_offset, position.y_offset},
                     .textIndex = infos[i].cluster};
    }
    return glyphs;
}

bool Face::Scan(FT_Outline& outline, const FT_Bitmap& target) {
    // Rendering works with the library object that the face's other calls also use, hence the same
    // lock.
    const std::lock_guard lock(m_mutex);
    return FT_Outline_Get_Bitmap(m_library.get(), &outline, &target) == 0;
}

}  // namespace vek::font
