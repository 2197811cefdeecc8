// The tint filter: dispatch, shapes, meshes and text.
#include "filter/tint/tint_filter.h"

#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/fill/attribute_transforms.h"
#include "vekgfx/fill/shape_curves.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekplatform/host/scope_exit.h"

using namespace VekGfx;
using ColorSystem::ColorContext;

int CTintFilter::CanDoEffect(uint32_t effect, void* argument) {
    // The content of a symbol has to come through here to be tinted.
    return m_pTints && effect == kEffectSymbolReference ? 0 : IUDI::CanDoEffect(effect, argument);
}

UDI_RC CTintFilter::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    using T = CTintFilter;
    // The handlers below use the tint list and the child port without testing them, so both must
    // be known to exist before the switch.
    if (!m_pTints || !GetChildPort())
        return IUDI::ObjectConductor(id, payload);

    switch (id) {
        case UDIMSG_POLYCURVE: return Dispatch<UDIMSG_POLYCURVE>(payload, this, &T::OnPolyCurve);
        case UDIMSG_RECTANGLE:
            // The payload is dereferenced to pick the overload's argument, so a null one has to be
            // refused first.
            return payload ? SendAsPolyCurve(*this, *PayloadOf<UDIMSG_RECTANGLE>(payload)) : UDIRC_BADPARAM;
        case UDIMSG_ELLIPSE:
            return payload ? SendAsPolyCurve(*this, *PayloadOf<UDIMSG_ELLIPSE>(payload)) : UDIRC_BADPARAM;
        case UDIMSG_IMAGE: return Dispatch<UDIMSG_IMAGE>(payload, this, &T::OnImage);
        case UDIMSG_POLYCURVEIMAGE: return Dispatch<UDIMSG_POLYCURVEIMAGE>(payload, this, &T::OnPolyCurveImage);
        case UDIMSG_MESHOBJECT: return Dispatch<UDIMSG_MESHOBJECT>(payload, this, &T::OnMeshObject);
        case UDIMSG_BEGINTEXTGROUP: return Dispatch<UDIMSG_BEGINTEXTGROUP>(payload, this, &T::OnTextGroup);
        case UDIMSG_SETTEXTSTYLE: return Dispatch<UDIMSG_SETTEXTSTYLE>(payload, this, &T::OnTextStyle);
        case UDIMSG_SIMPLETEXT: return Dispatch<UDIMSG_SIMPLETEXT>(payload, this, &T::OnSimpleText);
        case UDIMSG_ADDFILTERINGTOTILEPORT:
            return Dispatch<UDIMSG_ADDFILTERINGTOTILEPORT>(payload, this, &T::OnAddFilteringToTilePort);
        // Unlike the cases above, these two do their work and then leave the switch, so that the
        // message still travels on through the base class.
        case UDIMSG_ENDTEXTGROUP: m_group.bundle.Clear(); break;
        // The payload is not a pointer to data here. Its value is the key of the owner whose tint
        // goes, so it is converted and not dereferenced.
        case UDIMSG_REMOVELENSLAYER: RemoveTint(reinterpret_cast<uintptr_t>(payload)); break;
        default: break;
    }
    return IUDI::ObjectConductor(id, payload);
}

const ColorContext& CTintFilter::Context() {
    // The context is asked for at each use and not kept, and the application's default stands in
    // when the query yields none.
    const ColorContext* context = AskColorContext(*this);
    return context ? *context : ColorContext::GetApplicationDefaultColorContext();
}

// A fill or outline of none is taken as it is: in a text style it takes the place of the group's.

void CTintFilter::TintFill(const DISPATTRIB* source, TintedAttributes& tinted) {
    // A source without a simple fill leaves the bundle as it was, which is what lets a text style
    // inherit the fill of its group.
    const TOV_FILL* fill = SimpleFillOrNull(source);
    if (!fill)
        return;
    // A fill is tinted in place, so the source is copied first. The bundle may point at that copy,
    // and `tinted` must therefore outlive every use of its bundle.
    tinted.fill = *fill;
    if (!fill->IsNone())
        CFILL_ApplyTintList(&tinted.fill, m_pTints.get(), Context());
    tinted.bundle.SetSimpleFill(&tinted.fill);
}

void CTintFilter::TintOutline(const DISPATTRIB* source, TintedAttributes& tinted) {
    const TOV_OUTLINE* outline = SimpleOutlineOrNull(source);
    if (!outline)
        return;
    // The tint call writes from source to destination, so only an outline of none needs a plain
    // copy.
    if (outline->type == kOutlineNone)
        tinted.outline = *outline;
    else
        COUTL_ApplyTintList(outline, &tinted.outline, m_pTints.get(), Context());
    tinted.bundle.SetSimpleOutline(&tinted.outline);
}

void CTintFilter::TintFillAndOutline(const DISPATTRIB* source, TintedAttributes& tinted) {
    TintFill(source, tinted);
    TintOutline(source, tinted);
}

UDI_RC CTintFilter::OnPolyCurve(const UDI_POLYCURVE& source) {
    // The tiles of a vector pattern, and the lines of a hatch that is taken apart, are tinted when they come by.
    const TOV_FILL* fill = SimpleFillOrNull(source.attrib);
    // Tinting such a fill here as well would apply the list twice, once to the whole and once to
    // its pieces. A hatch that the child can draw does not come by in pieces, so it takes its tint
    // now. The outline is tinted in both cases.
    const bool comesInPieces = fill && (fill->GetType() == TovFillType::Vector ||
                                        (fill->GetType() == TovFillType::Hatch && !CanDraw(*GetChildPort(), *fill)));
    TintedAttributes tinted(source.attrib);
    if (!comesInPieces)
        TintFill(source.attrib, tinted);
    TintOutline(source.attrib, tinted);
    return SendDown(*this, UDI_POLYCURVE(&tinted.bundle, source.Path(), source.bbox, source.bbox2));
}

UDI_RC CTintFilter::OnMeshObject(const UDI_MESHOBJECTDATA& source) {
    const auto* drawing = dynamic_cast<const CMeshDrawing*>(&source);
    // Only a CMeshDrawing can be cloned and tinted, so other mesh data goes down unchanged.
    if (!drawing)
        return SendDown(*this, source);
    // The source belongs to the caller and is const, so the tinted form, the new attributes and
    // the cleared model all go into a clone.
    const std::unique_ptr<CMeshDrawing> mesh(drawing->Clone());
    if (!drawing->MakeTintedMesh(m_pTints.get(), Context(), *mesh))
        return UDIRC_NOMEMORY;
    // Set up only once the tinted form exists, and declared after the clone so that it runs before
    // the clone is destroyed. The send below has finished by then.
    const vek::ScopeExit release([&] { drawing->ReleaseTintedMesh(*mesh); });

    TintedAttributes tinted(source.attrib);
    TintOutline(source.attrib, tinted);
    mesh->attrib = &tinted.bundle;
    // Only the render form is tinted. With the model, colour correction would make an untinted one.
    mesh->model = nullptr;
    return SendDown(*this, *mesh);
}

UDI_RC CTintFilter::OnTextGroup(const UDI_TEXTGROUP& source) {
    // The tint calls leave the bundle alone where the source has no paint. Without this, a group
    // with no outline would inherit that of the group before it.
    m_group.bundle.Clear();
    TintFillAndOutline(source.attrib, m_group);
    return SendDown<UDIMSG_BEGINTEXTGROUP>(*this, UDI_TEXTGROUP(&m_group.bundle, source.matrix, source.bbox));
}

UDI_RC CTintFilter::OnTextStyle(const UDI_TEXTSTYLE& source) {
    // The group's bundle is not cleared here. A style that names a fill but no outline changes the
    // fill and keeps the tinted outline already in effect.
    TintFillAndOutline(source.attrib, m_group);
    return SendDown(*this, UDI_TEXTSTYLE(&m_group.bundle, source));
}

UDI_RC CTintFilter::OnSimpleText(const UDI_SIMPLETEXT& source) {
    // Text without paint of its own has nothing to tint, and so keeps its glyph record.
    if (!SimpleFillOrNull(source.attrib) && !SimpleOutlineOrNull(source.attrib))
        return SendDown(*this, source);
    TintedAttributes tinted(source.attrib);
    TintFillAndOutline(source.attrib, tinted);
    UDI_SIMPLETEXT text = source;
    text.attrib = &tinted.bundle;
    text.glyphRecord = nullptr;  // it has its own, untinted paint
    return SendDown(*this, text);
}

UDI_RC CTintFilter::OnAddFilteringToTilePort(IUDI* tilePort) {
    if (!tilePort)
        return UDIRC_BADPARAM;
    // The ports below add their filtering first, and this filter adds its own only if they
    // succeed. The new filter owns a copy of the tint list, so a later removal here does not alter
    // it. Its bounds are null, which means that CropToBounds cuts nothing in a tile.
    const UDI_RC result = SendDown<UDIMSG_ADDFILTERINGTOTILEPORT>(*this, tilePort);
    if (result == UDIRC_OK)
        tilePort->InsertChildPort(
            new CTintFilter(std::unique_ptr<TINT_LIST>(TNTCopyTintList(m_pTints.get())), nullptr));
    return result;
}

void CTintFilter::RemoveTint(uintptr_t owner) {
    TNTDeleteTintFromList(m_pTints.get(), owner);
    // The dispatch and CanDoEffect test the pointer and not the length of the list, so an empty
    // list has to become null for the filter to step aside.
    if (m_pTints->tints.empty())
        m_pTints.reset();
}
