// The classic-metafile player's text: 8-bit strings in the current font, placed from the record's spacing or the
// font's advances with justification and extra spacing, aligned, turned by the escapement and mapped, then sent as
// one run to a generic port and character by character elsewhere.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "import/metafile/wmf/player.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/port_type.h"
#include "vekplatform/curve/measure.h"
#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/character.h"

namespace VekGfx::wmf {

using namespace metafile;

namespace {

constexpr uint32_t kAlignBaseline = 24;
constexpr uint16_t kOptionClipped = 4;
constexpr uint16_t kOptionGlyphIndices = 0x10;

}  // namespace

uint32_t WMFPlayContext::WMFTextRecord(const Record& record) {
    const bool extended = record.type == META_EXTTEXTOUT;
    const size_t words = record.ParamCount();
    tagPOINT origin{};
    size_t bytes = 0;
    size_t stringWord = 0;
    uint16_t options = 0;
    tagRECT clip{};
    if (extended) {
        origin = {record.Param(1), record.Param(0)};
        bytes = record.UParam(2);
        options = record.UParam(3);
        // Y, x, length and options fill words 0 to 3. Any option brings a rectangle in words 4 to
        // 7, which moves the string to word 8. The clip read below counts only under
        // kOptionClipped, so only when those words are the rectangle.
        stringWord = options != 0 ? 8 : 4;
        clip = {record.Param(4), record.Param(5), record.Param(6), record.Param(7)};
    } else {
        bytes = record.UParam(0);
        stringWord = 1;
        // The plain record keeps y and x behind the string, so they are read from its end. Three
        // words, the length and the two coordinates, are the least that keeps these indices in
        // range.
        if (words < 3)
            return kBadInput;
        origin = {record.Param(words - 1), record.Param(words - 2)};
    }
    if (bytes == 0)
        return kPlayed;
    const auto string = record.Part(kMetaParameters + 2 * stringWord, bytes);
    // The length is not 0 here, so an empty part means that the string does not fit in the record.
    if (string.empty())
        return kBadInput;
    if (m_state.textAlign & TA_UPDATECP)
        origin = m_state.position;

    const LOGFONTW& font = m_state.font;
    // Only differing signs flip the text; two negative extents cancel out.
    const bool mirrored = (m_state.windowExtent.cy < 0) != (m_state.viewportExtent.cy < 0);
    const int32_t escapement = mirrored ? -font.lfEscapement : font.lfEscapement;
    // Characters are measured and placed as if the text were level; the escapement comes in later
    // through the matrices.
    LOGFONTW upright = font;
    upright.lfEscapement = 0;
    const FontMetrics metrics = MetricsOf(upright);
    const MATRIX& mapping = WMFComputeMatrix();

    int32_t fontId = 0;
    FONTSTYLE style = 0;
    CFMGetIndexStyleFromParams(FaceName(font), font.lfCharSet, font.lfWeight, font.lfItalic != 0, fontId, style);
    const TXT_FontInfo info{fontId, style, FontEm(font), static_cast<int32_t>(kFullTurn - EscapementAngle(escapement))};
    const vek::OwnedFont handle(VEKFNTGetFontEngine()->CreateFont(nullptr, info));
    uint32_t codePage = 0;
    if (!CFMGetCodePage(fontId, codePage))
        codePage = 0;
    const bool glyphIndices = (options & kOptionGlyphIndices) != 0;
    std::vector<CGlbChar> characters;
    if (glyphIndices) {
        // Each byte is the number of one of the font's glyphs, which are drawn and measured as such.
        for (const uint8_t glyph : string)
            characters.push_back(CGlbChar::FromGlyphIndex(glyph));
    } else {
        characters = CGlbChar::MBStrToGlbStr(
            std::string_view(reinterpret_cast<const char*>(string.data()), string.size()), codePage);
    }
    // Hebrew and Arabic are shaped into their glyphs for ports that take characters one by one.
    const std::vector<int32_t> shapedAdvances =
        glyphIndices ? std::vector<int32_t>{} : ShapeRightToLeft(m_port, handle.get(), font.lfCharSet, characters);
    // A double-byte code page makes one character of two bytes, so everything from here on is
    // sized by this count and not by `bytes`.
    const size_t count = characters.size();
    if (count == 0)
        return kPlayed;

    // Positions in logical units from the origin, y down.
    std::vector<int32_t> widths(count, 0);
    std::vector<tagPOINT> positions(count, tagPOINT{});
    // Without a font the widths stay 0.
    if (handle)
        CFMGetCharWidths(handle.get(), characters, widths);
    // The string is padded to whole words: 5 bytes from word 4 take 3 words, so the spacing starts
    // at word 7. It is used only when the record then holds exactly one word per character, here
    // 12 words in all; otherwise the font's advances place the text.
    const size_t spacingWord = stringWord + (bytes + 1) / 2;
    std::vector<int16_t> spacing;
    const bool spaced = extended && !glyphIndices && shapedAdvances.empty() && words == spacingWord + count &&
                        record.Array(kMetaParameters + 2 * spacingWord, count, spacing);
    if (spaced) {
        // Each position is the sum of the spacings before it: 10, 12, 11 give 0, 10, 22. The last
        // spacing moves nothing.
        for (size_t i = 1; i < count; ++i)
            positions[i].x = SaturatedSum(positions[i - 1].x, spacing[i - 1]);
    } else {
        const int64_t extra = int64_t{m_state.charExtra} + m_state.justifyExtra;
        // The remainder of the justification goes to the first breaks, one unit each: with an
        // extra of 3 and a remainder of 2, the result is 4 for breaks 0 and 1 and 3 from then on.
        PlaceByAdvances(
            handle.get(), characters, widths, positions,
            [&](uint32_t breaks) { return extra + (breaks < m_state.justifyRemainder ? 1 : 0); }, shapedAdvances);
    }

    tagRECT extent = TextExtent(handle.get(), characters, positions);
    if (options & kOptionClipped)
        extent = CutTextExtent(extent, clip, origin, mirrored);

    const int32_t turn = EscapementAngle(escapement);
    MATRIX rotation;
    UTLRotateMatrix(rotation, turn);
    // The alignment shifts below are taken through this matrix, so they follow the turned baseline
    // and change direction with the mirroring.
    if (mirrored)
        UTLStretchMatrix(rotation, 1, -1);
    const uint32_t align = m_state.textAlign;
    const int32_t width = SaturatedSum(positions.back().x, widths.back());
    if (align & (kTextAlignRight | 4)) {
        // Centred text moves back by half its width, right-aligned text by all of it. Level text
        // 100 wide thus starts 50 or 100 to the left of the origin.
        const int64_t moved = (align & kTextAlignCenter) == kTextAlignCenter ? width / 2 : width;
        origin.x = SaturatedSum(origin.x, -static_cast<int64_t>(std::trunc(moved * rotation.m11)));
        origin.y = SaturatedSum(origin.y, static_cast<int64_t>(std::trunc(moved * rotation.m21)));
    }
    // With both bits clear the origin marks the top of the text and is moved to the baseline: an
    // ascent of 80 on level text adds 80 to y, or takes 80 away when mirrored.
    if (!(align & kAlignBaseline)) {
        origin.x = SaturatedSum(origin.x, static_cast<int64_t>(std::trunc(metrics.ascent * rotation.m21)));
        origin.y = SaturatedSum(origin.y, static_cast<int64_t>(std::trunc(metrics.ascent * rotation.m22)));
    }
    // This comes ahead of the size test, so text too small to be drawn still moves the position.
    if (align & TA_UPDATECP)
        m_state.position.x = SaturatedSum(origin.x, width);

    MATRIX place;
    UTLTranslateMatrix(place, origin.x, origin.y);
    UTLRotateMatrixAround(place, -EscapementAngle(font.lfEscapement), origin.x, origin.y);
    // The positions are relative to the origin: `place` turns and shifts them within logical
    // units, then the mapping takes them to document units.
    const MATRIX m = mapping * place;
    // The length of the column leaves out the turn, so the same font keeps its size at any angle.
    // An em of 12 at a scale of 20 gives 240.
    const double scale = std::hypot(m.m12, m.m22);
    const int32_t size = vek::Saturate<int32_t>(std::trunc(std::fabs(metrics.em * scale)));

    tagRECT bounds = MappedTextBox(extent, m, mirrored);

    // The gaps are judged in logical units, like the metrics, so this has to come before the next
    // line maps the positions in place.
    const int32_t gaps = GapFlag(positions, metrics);
    m.TransformPoints(positions);
    if (size == 0)
        return kPlayed;

    DISPATTRIB bundle;
    PaintText(bundle, m_fill, m_outline, m_state.textColor);
    int32_t outputId = fontId;
    FONTSTYLE outputStyle = style;
    // The font that was created is asked for its own numbers, which replace the requested ones in
    // what is sent.
    if (handle)
        CFMGetIndexAndStyle(handle.get(), outputId, outputStyle);

    const int32_t angle = EscapementAngle(escapement);
    const auto answer = [](UDI_RC rc) { return rc == UDIRC_OK ? kPlayed : kStopped; };
    TextSend send{m_port, bundle, outputId, outputStyle, size, 0, bounds};
    // A single run carries no turn and no gaps, so text with either goes out character by
    // character even on a generic port.
    if (m_port.GetPortType() == UDIPORT_GENERIC && angle == 0 && gaps == 0)
        return answer(SendTextRun(send, MATRIX{}, positions, characters));
    MATRIX turned;
    UTLRotateMatrix(turned, angle);
    // What breaks the words is not drawn: the space, or in a right-to-left font the glyph that shows one.
    constexpr uint16_t kSpaceGlyph = 3;
    const CGlbChar breakCharacter = CFMIsRTLFont(outputId) ? CGlbChar::FromGlyphIndex(kSpaceGlyph) : GLBCHAR_SPACE;
    // Refusals reported through the callback are only noted, so they reach the result at the end
    // of the play.
    return answer(SendCharacters(send, turned, positions, characters, breakCharacter,
                                 [&](UDI_RC refused) { NoteFailure(answer(refused)); }));
}

}  // namespace VekGfx::wmf
