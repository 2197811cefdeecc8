// The text state of the filters that bend glyphs.
#include "filter/glyph_text.h"

#include "port/brackets.h"
#include "port/queries.h"
#include "vekgfx/fill/text_shapes.h"

namespace VekGfx {

UDI_RC GlyphText::BeginGroup(const UDI_TEXTGROUP& group) {
    m_state.BeginGroup(group);
    // Without a box the group gets an empty one, so that the box of the group before it does not
    // reach DrawAsCurves.
    m_state.box = group.bbox ? *group.bbox : tagRECT{};
    return UDIRC_OK;
}

UDI_RC GlyphText::SetStyle(const UDI_TEXTSTYLE& style) {
    // A missing font shows only when there is something to draw.
    m_state.SetStyle(style);
    return UDIRC_OK;
}

UDI_RC GlyphText::EndGroup() {
    m_state.EndGroup();
    return UDIRC_OK;
}

bool GlyphText::IsTooSmallFor(IUDI& port) const {
    // The threshold comes from the port that will draw, so the same style can be too small for one
    // port and not for another.
    return CTEXTIsTextTooSmall(&port, &m_state.style, m_state.matrix, AskNumber(port, kReqGreekingThreshold)) != 0;
}

bool GlyphText::HasPaint() {
    return SimpleFillOrNull(m_state.Attributes()) || SimpleOutlineOrNull(m_state.Attributes());
}

UDI_RC GlyphText::DrawAsCurves(IUDI& port, const UDI_DRAWCHARS& run) {
    return HasPaint() ? m_state.DrawAsCurves(port, run, m_state.box) : UDIRC_OK;
}

UDI_RC GlyphText::DrawAsBars(IUDI& port, const UDI_DRAWCHARS& run) {
    if (HasPaint()) {
        // The shorter list sets the count, so neither is read past its end: 5 characters with 3
        // positions give 3 bars.
        const auto count = static_cast<uint32_t>(std::min(run.characters.size(), run.positions.size()));
        CTEXTRenderCharsAsBars(&port, m_state.font.get(), &m_state.style, run.characters.data(), count,
                               run.positions.data(), m_state.matrix, m_state.Attributes());
    }
    return UDIRC_OK;
}

// The two brackets are locals and unwind in reverse order, the group before the object, on each
// way out.
UDI_RC SendAsTextObject(IUDI& port, const UDI_SIMPLETEXT& text) {
    const UDITEXTINFO info;
    const ScopedTextObject object(port, info, CloseIf::Accepted);
    if (!object.pushed())
        return object.result();
    const UDI_TEXTGROUP groupRecord(text.attrib, text.matrix, text.bbox);
    const ScopedTextGroup group(port, groupRecord, CloseIf::Accepted);
    if (!group.pushed())
        return group.result();
    // Style and characters are two bases of the same record, sent one after the other; the
    // characters go out only once the style is accepted.
    const UDI_RC styled = Send(port, static_cast<const UDI_TEXTSTYLE&>(text));
    return styled == UDIRC_OK ? Send(port, static_cast<const UDI_DRAWCHARS&>(text)) : styled;
}

}  // namespace VekGfx
