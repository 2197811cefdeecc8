// The enhanced-metafile player's text: characters placed from the record's spacing or the font's advances, aligned,
// turned by the escapement and mapped, then sent as one run to a generic port and character by character elsewhere.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "import/metafile/emf/player.h"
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
#include "vekplatform/text/encoding.h"

namespace VekGfx::emf {

using namespace metafile;

namespace {

constexpr uint32_t kAlignBaseline = 16;  ///< The bit that baseline alignment adds to bottom.

/// Where each of the `count` characters of the 8-bit string begins, and its end after the last; none when the string
/// is of a page of single bytes or does not come apart into that many characters.
std::vector<size_t> CharacterStarts(std::span<const uint8_t> string, uint32_t codePage, size_t count) {
    if (!vek::IsDoubleByteCodePage(codePage))
        return {};
    std::vector<size_t> starts;
    for (size_t byte = 0; byte < string.size(); ++byte) {
        starts.push_back(byte);
        if (vek::IsLeadByte(codePage, string[byte]) && byte + 1 < string.size())
            ++byte;
    }
    if (starts.size() != count)
        return {};
    starts.push_back(string.size());
    return starts;
}

}  // namespace

uint32_t Player::ExtTextOut(const Record& record) {
    EMREXTTEXTOUTW text{};
    if (!record.Read(text))
        return kBadInput;
    const EMRTEXT& run = text.emrtext;
    const bool wide = record.type == EMR_EXTTEXTOUTW;
    const auto string = record.Part(run.offString, size_t{run.nChars} * (wide ? 2 : 1));
    std::vector<int32_t> spacing;
    if (run.nChars != 0 && string.empty())
        return kBadInput;
    if (run.offDx != 0 && !record.Array(run.offDx, run.nChars, spacing))
        return kBadInput;
    if (run.nChars == 0)
        return kPlayed;

    const LOGFONTW& font = m_state.font;
    const int32_t escapement = EscapementAngle(font.lfEscapement);
    const MATRIX mapping = Mapping();
    const FontMetrics metrics = MetricsOf(font);
    const double scale = std::hypot(mapping.m12, mapping.m22);
    const int32_t size = vek::Saturate<int32_t>(std::trunc(std::fabs(metrics.em * scale)));

    int32_t fontId = 0;
    FONTSTYLE style = 0;
    CFMGetIndexStyleFromParams(FaceName(font), font.lfCharSet, font.lfWeight, font.lfItalic != 0, fontId, style);
    const TXT_FontInfo info{fontId, style, FontEm(font), SaturatedSum(kFullTurn, -int64_t{font.lfEscapement})};
    const vek::OwnedFont handle(VEKFNTGetFontEngine()->CreateFont(nullptr, info));

    tagPOINT origin = m_state.textAlign & TA_UPDATECP ? m_state.position : run.ptlReference;
    uint32_t codePage = 0;
    if (!CFMGetCodePage(fontId, codePage))
        codePage = m_codePage;
    std::vector<CGlbChar> characters;
    const bool glyphIndices = wide && (run.fOptions & ETO_GLYPH_INDEX);
    if (glyphIndices) {
        // The string holds the font's own glyph numbers, which are drawn and measured as such.
        for (size_t i = 0; i + 1 < string.size(); i += 2)
            characters.push_back(CGlbChar::FromGlyphIndex(static_cast<uint16_t>(string[i] | string[i + 1] << 8)));
    } else if (wide) {
        std::u16string units(run.nChars, u'\0');
        std::memcpy(units.data(), string.data(), string.size());
        characters = CGlbChar::WStrToGlbStr(units);
    } else {
        characters = CGlbChar::MBStrToGlbStr(
            std::string_view(reinterpret_cast<const char*>(string.data()), string.size()), codePage);
    }
    // Hebrew and Arabic are shaped into their glyphs for ports that take characters one by one.
    const std::vector<int32_t> shapedAdvances =
        glyphIndices ? std::vector<int32_t>{} : ShapeRightToLeft(m_port, handle.get(), font.lfCharSet, characters);
    const size_t count = characters.size();
    if (count == 0)
        return kPlayed;

    // Positions in logical units from the origin, y down.
    std::vector<int32_t> widths(count, 0);
    std::vector<tagPOINT> positions(count, tagPOINT{});
    if (handle)
        CFMGetCharWidths(handle.get(), characters, widths);
    if (!spacing.empty() && shapedAdvances.empty()) {
        // The spacing has an entry for each byte of 8-bit text: a character of two bytes advances by both.
        const std::vector<size_t> starts = wide ? std::vector<size_t>{} : CharacterStarts(string, codePage, count);
        const auto advance = [&](size_t character) {
            if (starts.empty())
                return character < spacing.size() ? static_cast<double>(static_cast<float>(spacing[character])) : 0.0;
            double sum = 0;
            for (size_t byte = starts[character]; byte < starts[character + 1] && byte < spacing.size(); ++byte)
                sum += static_cast<float>(spacing[byte]);
            return sum;
        };
        for (size_t i = 1; i < count; ++i)
            positions[i].x = vek::Saturate<int32_t>(positions[i - 1].x + advance(i - 1));
    } else {
        PlaceByAdvances(
            handle.get(), characters, widths, positions, [](uint32_t) { return 0; }, shapedAdvances);
    }

    tagRECT extent = TextExtent(handle.get(), characters, positions);
    const bool mirrored = (m_state.windowExtent.cy < 0) != (m_state.viewportExtent.cy < 0);
    if (run.fOptions & ETO_CLIPPED)
        extent = CutTextExtent(extent, run.rcl, origin, mirrored);

    const uint32_t align = m_state.textAlign;
    // Text that updates the current position is measured whatever its alignment: left-aligned runs that follow
    // one another go on where the last one ended.
    int32_t width = 0;
    if ((align & kTextAlignCenter) == kTextAlignCenter || (align & kTextAlignRight) != 0 || (align & TA_UPDATECP))
        width = SaturatedSum(positions.back().x, widths.back());
    MATRIX turn;
    UTLRotateMatrix(turn, escapement);
    if (mirrored)
        UTLStretchMatrix(turn, 1, -1);
    // Right and centred text moves back along its own baseline, which the escapement turns.
    if (align & kTextAlignRight) {
        const int64_t moved = (align & kTextAlignCenter) == kTextAlignCenter ? int64_t{width} / 2 : width;
        origin.x = SaturatedSum(origin.x, -static_cast<int64_t>(std::trunc(static_cast<double>(moved) * turn.m11)));
        origin.y = SaturatedSum(origin.y, static_cast<int64_t>(std::trunc(static_cast<double>(moved) * turn.m21)));
    }
    if (align & TA_UPDATECP)
        m_state.position.x = SaturatedSum(origin.x, width);
    if (!(align & (kTextAlignBottom | kAlignBaseline))) {
        origin.x = SaturatedSum(origin.x, static_cast<int64_t>(std::trunc(metrics.ascent * turn.m21)));
        origin.y = SaturatedSum(origin.y, static_cast<int64_t>(std::trunc(metrics.ascent * turn.m22)));
    }

    MATRIX place;
    UTLTranslateMatrix(place, origin.x, origin.y);
    UTLRotateMatrixAround(place, -escapement, origin.x, origin.y);
    const MATRIX m = mapping * place;

    tagRECT bounds = MappedTextBox(extent, m, mirrored);
    if (m_state.clipBoxValid) {
        const tagRECT& clip = m_state.clipBox;
        bounds = {std::max(bounds.left, clip.left), std::min(bounds.top, clip.top), std::min(bounds.right, clip.right),
                  std::max(bounds.bottom, clip.bottom)};
    }

    const int32_t spaced = GapFlag(positions, metrics);
    m.TransformPoints(positions);

    MATRIX glyph = m.WithoutTranslation();
    if (mirrored)
        UTLStretchMatrix(glyph, 1, -1);
    glyph.m12 = -glyph.m12;
    glyph.m21 = -glyph.m21;
    if (scale != 0)
        UTLStretchMatrix(glyph, 1 / scale, -1 / scale);

    size_t first = 0;
    while (first < count && (characters[first].code == u'\r' || characters[first].code == u'\n'))
        ++first;
    if (first == count || size == 0)
        return kPlayed;

    DISPATTRIB bundle;
    PaintText(bundle, m_fill, m_outline, m_state.textColor);
    int32_t outputId = 0;
    FONTSTYLE outputStyle = 0;
    if (handle)
        CFMGetIndexAndStyle(handle.get(), outputId, outputStyle);
    else
        outputId = fontId, outputStyle = style;

    const std::span<const CGlbChar> chars = std::span(characters).subspan(first);
    const std::span<tagPOINT> places = std::span(positions).subspan(first);
    TextSend send{m_port, bundle, outputId, outputStyle, size, spaced, bounds};
    if (m_port.GetPortType() == UDIPORT_GENERIC)
        return FromPortResult(SendTextRun(send, glyph, places, chars));
    return FromPortResult(SendCharacters(send, glyph, places, chars, std::nullopt,
                                         [this](UDI_RC refused) { NoteFailure(FromPortResult(refused)); }));
}

}  // namespace VekGfx::emf
