// Where each kind of payload keeps its colours.
#pragma once

#include <type_traits>

#include "filter/payload_copies.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/interactive.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/core/payload/technical.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/color/tint.h"

namespace ColorSystem {
class ColorConverter;
}

namespace VekGfx::UDI {

/// Converts the colours of one message. `Convert` works on a shallow copy of a record: it changes the colours that the
/// copy holds itself, and points it at converted copies, which last as long as this object, of those that it borrows.
class ColorFilter {
public:
    /// Without a converter the colours stay as they are. `dropsIdleLenses` takes away lenses that only darken black.
    ColorFilter(const ColorSystem::ColorConverter* converter, bool dropsIdleLenses)
        : m_converter(converter), m_dropsIdleLenses(dropsIdleLenses) {}

    /// Whether there was anything to convert, so that the copy is of use.
    bool FoundColors() const { return m_foundColors; }

    void Convert(DISPATTRIB& bundle);
    void Convert(UDI_SHAPEATTRIB& shape) { Replace(shape.attrib); }
    void Convert(UDI_TEXTSTYLE& style) { Replace(style.attrib); }
    void Convert(UDI_MODEL3D&) {}
    void Convert(UDIBEGINREFSYMBOL& symbol) { Replace(symbol.lenses); }
    void Convert(UDIBEGINTWEEN& tween);
    void Convert(UDIBeginPageStruct& page) { Replace(page.fill); }
    void Convert(UDIBeginLayerStruct& layer) { Replace(layer.color); }
    void Convert(UDI_FILL& parts) { Replace(parts.fill, parts.outline); }
    void Convert(UDI_TEXTFRAME& frame) { Replace(frame.fill, frame.outline); }
    void Convert(udi::TableBox& box) {
        Replace(box.background, box.leftBorder, box.topBorder, box.rightBorder, box.bottomBorder);
    }
    void Convert(UDIENDCALLOUT& callout) { Replace(callout.halo); }
    void Convert(UDIEndDimensionStruct& dimension) { Replace(dimension.outline); }
    void Convert(UDIDIMENSIONOBJECT& dimension) { Replace(dimension.outlines, dimension.textAttributes); }
    void Convert(UDI_EXTRUDE& extrusion);
    void Convert(TINT& tint);
    void Convert(TOV_TXT_Attributes& text) { Replace(text.fill, text.outline, text.backgroundFill); }
    void Convert(TOV_TXT_CharInfo& text) { Replace(text.fill, text.outline, text.backgroundFill); }

private:
    void Convert(CLR_COLORSPEC& color);
    void Convert(TOV_FILL& fill);
    void Convert(TOV_OUTLINE& outline);
    void Convert(TOV_LENS& lens);
    void Convert(TOV_URL& url) { Replace(url.hatchColor, url.fillColor); }
    void Convert(UDICALLOUTHALO& halo) { Convert(halo.color); }

    template <typename Attribute>
    void ConvertColorsOf(Attribute& attribute);
    const TOV_VISUAL* ConvertedVisual(const TOV_VISUAL* visual);

    static bool PaintsNothing(const TOV_FILL* fill);
    static bool PaintsNothing(const TOV_OUTLINE* outline);
    static bool PaintsNothing(const TOV_URL* url) { return !url || (!url->hatchColor && !url->fillColor); }
    static bool PaintsNothing(const void* member) { return !member; }

    /// Points each member, or each entry of an array of members, at a converted copy.
    template <typename... Members>
    void Replace(Members&... members) {
        (ReplaceOne(members), ...);
    }

    template <typename Member>
    void ReplaceOne(Member& member) {
        if constexpr (!std::is_pointer_v<Member>) {
            for (auto& entry : member)
                ReplaceOne(entry);
        } else if (!PaintsNothing(member)) {
            member = m_copies.Edited(member, [&](auto& copy) { Convert(copy); });
            m_foundColors = true;
        }
    }

    const ColorSystem::ColorConverter* m_converter;
    bool m_dropsIdleLenses;
    bool m_foundColors = false;
    PayloadCopies m_copies;
};

}  // namespace VekGfx::UDI
