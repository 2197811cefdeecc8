/*
 * Measures a stream of drawing messages instead of drawing it. `ObjectConductor` passes curves,
 * meshes, images, text and tables to handlers that each reduce their payload to one box, and `Add`
 * joins that box to the caller's rectangle; other messages go to the base class. The constructor
 * empties the rectangle, so it must run before the first message.
 */
#include "port/measure/bbox_port.h"

#include "port/image_box.h"
#include "port/send.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/math/rect.h"

using namespace VekGfx;
using TamMath::kEmptyRect;

namespace {

/// A hairline adds nothing worth measuring to its path.
constexpr int32_t kWidestUnmeasuredOutline = 762;

}  // namespace

CUDIBBox::CUDIBBox(tagRECT* box) : m_box(box) {
    if (m_box)
        *m_box = kEmptyRect;
}

// An outline is accepted up to and including the limit, so 762 passes and 763 is refused, as are a
// missing outline and one with adjusted dashes. Other effects are accepted except host rendering.
int CUDIBBox::CanDoEffect(uint32_t effect, void* argument) {
    if (effect != UDIEFFECT_OUTLINE)
        return effect != kEffectHostRendering;
    const auto* outline = static_cast<const TOV_OUTLINE*>(argument);
    return outline && outline->GetWidth(true) <= kWidestUnmeasuredOutline && !outline->IsDashAdjusted();
}

UDI_RC CUDIBBox::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &CUDIBBox::OnPolyCurve);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &CUDIBBox::OnMesh);
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &CUDIBBox::OnImage);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &CUDIBBox::OnBeginTextGroup);
        case UDIMSG_SIMPLETEXT: return Dispatch<UDIMSG_SIMPLETEXT>(payload, this, &CUDIBBox::OnSimpleText);
        case UDIMSG_BEGINTABLE: return Dispatch<UDIMSG_BEGINTABLE>(payload, this, &CUDIBBox::OnBeginTable);
        default: return CUDIGlue::ObjectConductor(id, payload);
    }
}

UDI_RC CUDIBBox::OnPolyCurve(const UDI_POLYCURVE& shape) {
    return Add(TamMath::GetPointsBBox(shape.Path().points));
}

UDI_RC CUDIBBox::OnMesh(const UDI_MESHOBJECTDATA& mesh) {
    return Add(TamMath::GetPointsBBox(mesh.Path().points));
}

// An image without a crop rectangle has no placed box, so the empty rectangle is added in its
// place.
UDI_RC CUDIBBox::OnImage(const UDI_IMAGE& image) {
    return Add(PlacedCropBox(image).value_or(kEmptyRect));
}

UDI_RC CUDIBBox::OnBeginTextGroup(const UDI_TEXTGROUP& group) {
    return Add(group.bbox ? *group.bbox : kEmptyRect);
}

UDI_RC CUDIBBox::OnSimpleText(const UDI_SIMPLETEXT& text) {
    return Add(text.bbox ? *text.bbox : kEmptyRect);
}

UDI_RC CUDIBBox::OnBeginTable(const UDI_TABLE& table) {
    return Add(TamMath::GetTransformedBBox(table.bounds, table.matrix ? *table.matrix : MATRIX()));
}

// Without a target rectangle the box is dropped, but the answer is still success.
UDI_RC CUDIBBox::Add(const tagRECT& box) {
    if (m_box)
        TamMath::UnionRect(*m_box, box);
    return UDIRC_OK;
}
