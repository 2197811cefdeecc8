// How the glue turns one-colour primitives into poly-curves, and simple text into text groups.
#include <vector>

#include "port/brackets.h"
#include "port/queries.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/port/glue.h"
#include "vekplatform/curve/measure.h"

using namespace VekGfx;

namespace {

/// A path in one colour, and what to answer when the port cannot draw it.
struct Primitive {
    // A view only: the points and node types stay with the caller and must live until the message
    // has been sent.
    vek::PathView path;
    const CLR_COLORSPEC* color;
    // The polygon functions answer `UDIRC_NOTHANDLED` here, the curve functions `UDIRC_OK`, so a
    // refused curve is passed over in silence.
    UDI_RC whenRefused;
};

UDI_RC SendFilled(IUDI& port, const Primitive& primitive) {
    if (!primitive.color)
        return UDIRC_BADPARAM;
    const TOV_FILL fill(*primitive.color);
    // The port is asked before the path is tested, so an empty path still reports a refusal. Only
    // a fill that the port accepts turns an empty path into success.
    if (!CanDraw(port, fill))
        return primitive.whenRefused;
    if (primitive.path.empty())
        return UDIRC_OK;
    DISPATTRIB bundle(&fill, nullptr);
    // Computed from the points alone, without their node types. The stroked path below goes out
    // with no box.
    tagRECT box = VekCrv::GetLooseBBox(primitive.path.points);
    return Send(port, UDI_POLYCURVE(&bundle, primitive.path, &box));
}

UDI_RC SendStroked(IUDI& port, const Primitive& primitive) {
    if (!primitive.color)
        return UDIRC_BADPARAM;
    TOV_OUTLINE outline(*primitive.color, kHairlineWidth);
    // A plain pen sets no miter limit, so that what the port draws does not depend on the unit preference.
    outline.miterAngle = 0;
    // The outline is complete by now, so the port is asked about exactly the pen that it will be
    // given.
    if (!CanDraw(port, outline))
        return primitive.whenRefused;
    if (primitive.path.empty())
        return UDIRC_OK;
    DISPATTRIB bundle(nullptr, &outline);
    return Send(port, UDI_POLYCURVE(&bundle, primitive.path, nullptr));
}

/// The node types of a polygon; none for fewer than two points.
std::vector<NODETYPE> LineTypes(uint32_t count, NODETYPE first, NODETYPE last) {
    // Guards `front` and `back`, which need an element. The callers use the size of this vector as
    // the length of the path, so a single point makes an empty path and nothing is drawn.
    if (count < 2)
        return {};
    std::vector<NODETYPE> types(count, vek::kLineNode);
    // For four points the result is first, line, line, last. Two points have only the ends.
    types.front() = first;
    types.back() = last;
    return types;
}

// A bundle that has left its simple form ignores the simple setters, hence both.

DISPATTRIB WithoutFill(DISPATTRIB bundle) {
    // The parameter is a copy, so the caller's bundle keeps its fill for the next pass.
    bundle.SetSimpleFill(nullptr);
    bundle.SetPrimaryFill(nullptr);
    return bundle;
}

DISPATTRIB WithoutOutline(DISPATTRIB bundle) {
    bundle.SetSimpleOutline(nullptr);
    bundle.SetPrimaryOutline(nullptr);
    return bundle;
}

// Draws the text once with the given bundle. It is taken by value because the text object and the
// group both refer to it while they are open. The group is declared last and so ends first, also
// on an early return.
UDI_RC SendTextPass(IUDI& port, const UDI_SIMPLETEXT& text, DISPATTRIB bundle) {
    const ScopedTextObject object(port, UDITEXTINFO{.attrib = &bundle}, CloseIf::Accepted);
    if (!object.pushed())
        return object.result();
    const ScopedTextGroup group(port, UDI_TEXTGROUP(&bundle, text.matrix, text.bbox), CloseIf::Accepted);
    if (!group.pushed())
        return group.result();
    const UDI_RC styled = Send<UDIMSG_SETTEXTSTYLE>(port, text);
    // The style must precede the characters that it applies to. If the port does not accept it, no
    // characters are sent.
    return styled == UDIRC_OK ? Send<UDIMSG_DRAWCHARS>(port, text) : styled;
}

}  // namespace

UDI_RC CUDIGlue::PolyFill(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    // The last node closes the figure. `PolyLine` ends on an ordinary line node and stays open.
    const std::vector<NODETYPE> types = LineTypes(count, vek::kClosedStartNode, vek::kClosingLineNode);
    return SendFilled(*this, {{points, types.data(), types.size()}, color, UDIRC_NOTHANDLED});
}

UDI_RC CUDIGlue::PolyLine(const tagPOINT* points, uint32_t count, const CLR_COLORSPEC* color) {
    const std::vector<NODETYPE> types = LineTypes(count, vek::kOpenStartNode, vek::kLineNode);
    return SendStroked(*this, {{points, types.data(), types.size()}, color, UDIRC_NOTHANDLED});
}

UDI_RC CUDIGlue::PolyCurveFill(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    return SendFilled(*this, {{points, types, count}, color, UDIRC_OK});
}

UDI_RC CUDIGlue::PolyCurveLine(const tagPOINT* points, const NODETYPE* types, uint32_t count,
                               const CLR_COLORSPEC* color) {
    return SendStroked(*this, {{points, types, count}, color, UDIRC_OK});
}

// Splits the text into at most one fill pass and one outline pass, each with the other attribute
// removed from its bundle.
UDI_RC CUDIGlue::OnSimpleText(const UDI_SIMPLETEXT& text) {
    const TOV_FILL* fill = SimpleFillOrNull(text.attrib);
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(text.attrib);
    const bool outlined = outline && !outline->IsNone();

    FirstFailure passes;
    // An outline behind the fill has to be drawn first so that the fill covers it; otherwise it
    // comes last, on top. The two outline conditions exclude each other. A failed pass does not
    // stop the next one.
    if (outlined && outline->IsBehindFill())
        passes.Note(SendTextPass(*this, text, WithoutFill(*text.attrib)));
    if (fill && !fill->IsNone())
        passes.Note(SendTextPass(*this, text, WithoutOutline(*text.attrib)));
    if (outlined && !outline->IsBehindFill())
        passes.Note(SendTextPass(*this, text, WithoutFill(*text.attrib)));
    return passes.result();
}
