// What a back end that draws pixels keeps between the messages of a text, and the ways of drawing that they share.
#pragma once

#include <optional>

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/core/url.h"
#include "vekgfx/port/result.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/math/rect.h"

class IUDI;

namespace VekGfx {

/// A bundle with copies of all that the port reads of it, since the sender's records need only last for the message
/// that opens the group.
class TextBundle {
public:
    /// `source` may be null.
    explicit TextBundle(const DISPATTRIB* source);
    TextBundle(const TextBundle&) = delete;
    TextBundle& operator=(const TextBundle&) = delete;

    DISPATTRIB& get() { return m_bundle; }

private:
    DISPATTRIB m_bundle;
    std::optional<TOV_FILL> m_fill;
    std::optional<TOV_OUTLINE> m_outline;
    std::optional<TOV_LENS> m_lens;
    std::optional<TOV_FILL> m_lensFill;
    std::optional<MATRIX> m_fillMatrix;
    std::optional<MATRIX> m_lensMatrix;
    std::optional<TOV_OVERLAYHATCH> m_hatch;
    std::optional<TOV_URL> m_link;
    std::optional<CLR_COLORSPEC> m_linkHatchColor;
    std::optional<CLR_COLORSPEC> m_linkFillColor;
};

struct TextState {
    void BeginGroup(const UDI_TEXTGROUP& group);
    void EndGroup();
    /// `UDIRC_FAILED` when the style gives no font.
    UDI_RC SetStyle(const UDI_TEXTSTYLE& newStyle);

    /// Null outside a group.
    DISPATTRIB* Attributes() { return bundle ? &bundle->get() : nullptr; }
    /// Null when the run paints nothing.
    const TOV_FILL* FillOf(const UDI_DRAWCHARS& run);

    // These need a group, a font and a fill.

    /// Where the run lies, as far as the stream says; else where its ink does. Empty when that is nowhere.
    tagRECT BoundsOf(const UDI_DRAWCHARS& run) const;
    /// `standIn` replaces a fill that is not uniform.
    UDI_RC DrawAsBars(IUDI& port, const UDI_DRAWCHARS& run, const CLR_COLORSPEC& standIn);
    UDI_RC DrawAsCurves(IUDI& port, const UDI_DRAWCHARS& run, tagRECT layoutBox);

    UDITEXTINFO::Hint hint = UDITEXTINFO::Hint::None;  ///< Of the open text object.

    // Of the open group.
    std::optional<TextBundle> bundle;
    MATRIX matrix;
    tagRECT box = TamMath::kEmptyRect;
    tagRECT overlayBox = TamMath::kEmptyRect;  ///< The box, grown by all that has been drawn.

    TXT_FontInfo style;
    vek::OwnedFont font;
};

}  // namespace VekGfx
