// The text side of the complex-object filter.
//
// Each group, and again each style in it, either goes down as text or is drawn here as glyph outlines, which pass
// through the filter like any other shape. A style can turn the rest of its group into outlines, but never back.
#pragma once

#include <optional>

#include "port/text_state.h"
#include "vekgfx/fill/pattern_tiles.h"
#include "vekgfx/image/handle.h"

struct TOV_TXT_Attributes;
struct TOV_TXT_CharInfo;

namespace VekGfx {

class ComplexText {
public:
    /// `filter` has a child whenever a handler is called.
    explicit ComplexText(IUDI& filter) : m_filter(filter) {}

    UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group);
    UDI_RC OnEndTextGroup();
    UDI_RC OnSetTextStyle(const UDI_TEXTSTYLE& style);
    UDI_RC OnDrawChars(const UDI_DRAWCHARS& run);
    UDI_RC OnSimpleText(const UDI_SIMPLETEXT& text);
    UDI_RC OnBeginParagraph(const TOV_TXT_Attributes* paragraph);
    UDI_RC OnCharInfo(const TOV_TXT_CharInfo* info);

private:
    IUDI& Child();
    /// Sends `payload` down with `tileFill`, when there is one, in place of its fill; with `flatten`, in basic colours.
    template <typename Payload>
    UDI_RC SendFlattened(Payload payload, const std::optional<TOV_FILL>& tileFill, bool flatten = true);

    // A display port shows the tiles of a group through its glyphs by merging the tile image in by exclusive or, once
    // before the text and once after it, with the glyphs drawn black between the two.
    /// Whether the group's text goes down that way; it then has been begun on the child.
    bool BeginImageFilledText(const UDI_TEXTGROUP& group, const TOV_FILL& fill);
    bool PrepareTextFillImage(const TOV_FILL& fill, const MATRIX* matrix, tagRECT box);
    void DrawTextFillImage();
    void EndImageMode();

    IUDI& m_filter;
    TextState m_state;
    MATRIX m_styleMatrix;
    std::optional<TOV_FILL> m_tileFill;  ///< The group's fill with an absolute tile size, if the child needs that.
    bool m_bTextDown = true;
    bool m_bTextTooSmall = false;
    bool m_bGroupSent = false;
    bool m_bTextExpanded = false;  ///< The child has been told that shapes follow in place of text.

    BITMAP_FILL_STATE m_rasterState;
    udi::ImagePtr m_textImage;
    const TOV_FILL m_maskFill{CLR_COLORSPEC::MakeGRAY(0)};
    bool m_bImageMode = false;
    bool m_wasSmooth = true;  ///< Whether glyphs were smoothed before the image mode began.
};

}  // namespace VekGfx
