// What the Skia port keeps between the messages of a text.
#pragma once

#include <optional>

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/core/url.h"
#include "vekplatform/font/font_engine.h"
#include "vekplatform/math/rect.h"

namespace VekGfx::skia {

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
    UDITEXTINFO::Hint hint = UDITEXTINFO::Hint::None;  ///< Of the open text object.

    // Of the open group.
    std::optional<TextBundle> bundle;
    MATRIX matrix;
    tagRECT box = TamMath::kEmptyRect;
    tagRECT overlayBox = TamMath::kEmptyRect;  ///< The box, grown by all that has been drawn.

    TXT_FontInfo style;
    vek::OwnedFont font;
};

}  // namespace VekGfx::skia
