// Text for the filters that bend it: they keep the group and its font, and draw each glyph as a shape.
#pragma once

#include "port/text_state.h"

namespace VekGfx {

class GlyphText {
public:
    UDI_RC BeginGroup(const UDI_TEXTGROUP& group);
    UDI_RC SetStyle(const UDI_TEXTSTYLE& style);
    UDI_RC EndGroup();

    /// Whether `port` shows text of the current style as bars.
    bool IsTooSmallFor(IUDI& port) const;

    // Neither draws anything for a group that has neither a fill nor an outline.
    UDI_RC DrawAsCurves(IUDI& port, const UDI_DRAWCHARS& run);
    UDI_RC DrawAsBars(IUDI& port, const UDI_DRAWCHARS& run);

private:
    bool HasPaint();

    TextState m_state;
};

/// Sends `text` as a text object of one group, one style and one run. Answers the first step that is not `UDIRC_OK`.
UDI_RC SendAsTextObject(IUDI& port, const UDI_SIMPLETEXT& text);

}  // namespace VekGfx
