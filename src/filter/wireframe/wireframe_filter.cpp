// The wireframe filter.
#include "filter/wireframe/wireframe_filter.h"

#include "filter/image_placement.h"
#include "port/send.h"
#include "vekgfx/core/outline/pen_width.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;

namespace {

// Picks the paint for one attribute without copying it. Remove gives null, Replace gives the
// address of `replacement`, which must therefore outlive the bundle that receives it, and any
// other mode keeps `own`, even when that is null.
template <typename Paint>
const Paint* Chosen(WIREFRAME::Mode mode, const Paint* own, const Paint& replacement) {
    switch (mode) {
        case WIREFRAME::Mode::Remove: return nullptr;
        case WIREFRAME::Mode::Replace: return &replacement;
        default: return own;
    }
}

}  // namespace

// The replacement paints are built once and kept as members, so that bundles can refer to them. A
// replaced outline is a hairline, however wide the original was.
CWireframeFilter::CWireframeFilter(const WIREFRAME& lens, void* owner)
    : m_lens(lens), m_owner(owner), m_outline(lens.outlineColor, kHairlineWidth), m_fill(lens.fillColor) {}

int CWireframeFilter::CanDoEffect(uint32_t effect, void* argument) {
    // The content of a symbol has to come through here to be restyled.
    return m_active && effect == kEffectSymbolReference ? 0 : IUDI::CanDoEffect(effect, argument);
}

UDI_RC CWireframeFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using T = CWireframeFilter;
    if (!m_active)
        return IUDI::ObjectConductor(id, payload);

    switch (id) {
        // These shapes keep their own message type, since only their attributes change.
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &T::OnShape<UDI_POLYCURVE>);
        case UDIMSG_RECTANGLE: return Dispatch<UDIMSG_RECTANGLE>(payload, this, &T::OnShape<UDI_RECTANGLE>);
        case UDIMSG_ELLIPSE: return Dispatch<UDIMSG_ELLIPSE>(payload, this, &T::OnShape<UDI_ELLIPSE>);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &T::OnImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &T::OnMeshObject);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &T::OnTextGroup);
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, this, &T::OnTextStyle);
        case UDIMSG_SIMPLETEXT: return Dispatch<UDIMSG_SIMPLETEXT>(payload, this, &T::OnSimpleText);
        case UDIMSG_ADDFILTERINGTOTILEPORT:
            return Dispatch<UDIMSG_ADDFILTERINGTOTILEPORT>(payload, this, &T::OnAddFilteringToTilePort);
        // The payload is compared as an identity, so the removal of another owner's layer changes
        // nothing. This line is reached only while the filter is active, so a later message cannot
        // wake it again. The removal itself still goes on to the base class.
        case UDIMSG_REMOVELENSLAYER: m_active = payload != m_owner; break;
        default: break;
    }
    return IUDI::ObjectConductor(id, payload);
}

DISPATTRIB CWireframeFilter::Restyled(const DISPATTRIB* source, bool forceFill) const {
    DISPATTRIB bundle = source ? *source : DISPATTRIB();
    // With `forceFill`, a missing fill is treated like a present one: Replace puts in the lens's
    // fill, while Remove and the other modes leave the bundle without any.
    if (const TOV_FILL* fill = bundle.GetPrimaryFill(); forceFill || (fill && !fill->IsNone()))
        bundle.SetSimpleFill(Chosen(m_lens.fillMode, fill, m_fill));
    // There is no such force for outlines, so an image without an outline does not gain one from
    // the lens.
    if (const TOV_OUTLINE* outline = bundle.GetPrimaryOutline(); outline && !outline->IsNone())
        bundle.SetSimpleOutline(Chosen(m_lens.outlineMode, outline, m_outline));
    return bundle;
}

template <typename Shape>
UDI_RC CWireframeFilter::OnShape(const Shape& source) {
    DISPATTRIB bundle = Restyled(source.attrib);
    Shape shape = source;
    shape.attrib = &bundle;
    // The second box may be missing. The shape sent down lacks it only when the first is missing
    // too.
    if (!shape.bbox2)
        shape.bbox2 = shape.bbox;
    return SendDown(*this, shape);
}

UDI_RC CWireframeFilter::OnImage(const UDI_IMAGE& source) {
    const std::optional<RIPImagePlacement> placement = PlacementOf(source);
    if (!placement)
        return UDIRC_BADPARAM;
    // The frame comes from the image's placement, and the box is computed from the frame's own
    // points instead of being taken from the message.
    const VekCrv::RectanglePath frame = placement->Frame();
    tagRECT box = TamMath::GetPointsBBox(frame.points);
    // The frame stands in for the pixels, so the lens's fill must apply even if the image's
    // attributes name none. Otherwise Replace would leave the frame unfilled.
    DISPATTRIB bundle = Restyled(source.attrib, true);
    return SendDown(*this, UDI_POLYCURVE(&bundle, frame, &box));
}

UDI_RC CWireframeFilter::OnMeshObject(const UDI_MESHOBJECTDATA& source) {
    // Only the path, attributes and box of the mesh go on. The fill is not forced here, so a mesh
    // without one stays unfilled.
    return OnShape(UDI_POLYCURVE(source.attrib, source.Path(), source.bbox));
}

UDI_RC CWireframeFilter::OnTextGroup(const UDI_TEXTGROUP& source) {
    // The whole bundle is replaced, so nothing of an earlier group remains.
    m_textAttrib = Restyled(source.attrib);
    return SendDown<UDIMSG_BEGINTEXTGROUP>(*this, UDI_TEXTGROUP(&m_textAttrib, source.matrix, source.bbox));
}

UDI_RC CWireframeFilter::OnTextStyle(const UDI_TEXTSTYLE& source) {
    // A style without attributes keeps those in effect. One with attributes replaces them
    // entirely, so an outline that it does not name is not carried over from the group.
    if (source.attrib)
        m_textAttrib = Restyled(source.attrib);
    return SendDown(*this, UDI_TEXTSTYLE(&m_textAttrib, source));
}

UDI_RC CWireframeFilter::OnSimpleText(const UDI_SIMPLETEXT& source) {
    DISPATTRIB bundle = Restyled(source.attrib);
    // The caller's message is const, so the new attributes go into a copy that lasts for the
    // length of the send.
    UDI_SIMPLETEXT text = source;
    text.attrib = &bundle;
    text.glyphRecord = nullptr;  // it has its own paint
    return SendDown(*this, text);
}

UDI_RC CWireframeFilter::OnAddFilteringToTilePort(IUDI* tilePort) {
    if (!tilePort)
        return UDIRC_BADPARAM;
    // The ports below go first, and their failure means that no filter is added. The new one has
    // its own copy of the lens but the same owner, so it falls idle on the removal of the same
    // layer if that message reaches it.
    const UDI_RC result = SendDown<UDIMSG_ADDFILTERINGTOTILEPORT>(*this, tilePort);
    if (result == UDIRC_OK && m_active)
        tilePort->InsertChildPort(new CWireframeFilter(m_lens, m_owner));
    return result;
}
