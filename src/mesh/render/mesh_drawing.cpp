/*
 * Carries a mesh fill through a chain of ports as a message payload, and offers the entry point
 * that sends one. The payload may hold a render form, an editable model or both. Plate queries and
 * plate drawing read the render form alone, while the fisheye and tinted meshes can also start
 * from a form made out of the model. Drawing a plate takes two calls in order, since SelectPlate
 * stores the index that DrawSelectedPlate reads. The Make methods leave raw heap pointers in a
 * target payload, which then have to be released.
 */
#include "vekgfx/mesh/mesh_drawing.h"

#include "port/guarded.h"
#include "port/send.h"
#include "vekgfx/mesh/patch_mesh.h"

using namespace VekGfx;

CMeshDrawing::CMeshDrawing() = default;

CMeshDrawing::CMeshDrawing(DISPATTRIB* bundle, const WCoonsMesh* patches, const WCoonsPatchMesh* editable,
                           vek::PathView contour, tagRECT* box)
    : UDI_MESHOBJECTDATA(bundle, const_cast<WCoonsMesh*>(patches), editable, static_cast<uint32_t>(contour.size()),
                         contour.points.data(), contour.types.data(), box) {
    bbox2 = nullptr;
}

// Both payloads point to the same render form and model; a private model copy is duplicated. The
// plate selection is not carried over.
CMeshDrawing::CMeshDrawing(const CMeshDrawing& other)
    : CMeshDrawing(other.attrib, other.renderMesh, other.model, other.Path(), other.bbox) {
    if (other.m_ownModel)
        m_ownModel = std::make_unique<WCoonsPatchMesh>(*other.m_ownModel);
}

CMeshDrawing::~CMeshDrawing() = default;

// The copy is made on the first successful call and handed out again later, so edits gather in it
// and leave `model` alone. The payload keeps ownership. The result is null without a model or when
// copying fails.
WCoonsPatchMesh* CMeshDrawing::GetEditableMeshCopy() {
    return GuardedOr<WCoonsPatchMesh*>(nullptr, [&] {
        if (!m_ownModel && model)
            m_ownModel = std::make_unique<WCoonsPatchMesh>(*model);
        return m_ownModel.get();
    });
}

bool CMeshDrawing::GetPlateDetails(unsigned int index, DeviceN_Plate_Type& type, CLR_COLORSPEC& color,
                                   std::vector<CLR_COLORSPEC>* pointColors,
                                   const ColorSystem::ColorContext* context) const {
    return renderMesh && renderMesh->GetPlateDetails(index, type, color, pointColors, context);
}

ClrColorType CMeshDrawing::GetRenderingColorModel() const {
    return renderMesh ? renderMesh->GetRenderingColorModel() : ClrColorType::Invalid;
}

bool CMeshDrawing::SelectPlate(unsigned int index) {
    // A negative int passed by a caller arrives as a huge unsigned value and is refused here too.
    // A refusal keeps the earlier selection.
    if (index >= static_cast<unsigned int>(GetNumPlates()))
        return false;
    m_plateSelected = true;
    m_plate = index;
    return true;
}

bool CMeshDrawing::DrawSelectedPlate(const _RS* state, _RIMAGE* image) const {
    DeviceN_Plate_Type type{};
    return renderMesh && renderMesh->GetPlateType(m_plate, type) &&
           RIPDrawCoonsPatchFill(state, image, nullptr, renderMesh->GetPts(), renderMesh->GetFlags(),
                                 renderMesh->GetClrs(), static_cast<int>(m_plate), type,
                                 renderMesh->GetColorSpaceDeviceN());
}

/// A payload may carry only its model. Its render form is then made for the moment.
template <typename Derive>
WCoonsMesh* CMeshDrawing::DerivedForm(Derive derive) const {
    // `made` deletes the temporary form on return, so `derive` must give back a mesh that does not
    // refer to it. If no form can be made, `renderMesh` is null as well and the result is null.
    const std::unique_ptr<WCoonsMesh> made(!renderMesh && model ? model->CreateCoonsMesh(false) : nullptr);
    const WCoonsMesh* form = made ? made.get() : renderMesh;
    return form ? derive(*form) : nullptr;
}

bool CMeshDrawing::MakeFisheyeMesh(const FisheyeParams* lens, UDI_MESHOBJECTDATA& target) const {
    target.renderMesh = DerivedForm([&](const WCoonsMesh& form) { return form.GetFisheyeMesh(lens); });
    return target.renderMesh != nullptr;
}

bool CMeshDrawing::MakeTintedMesh(const TINT_LIST* tints, const ColorSystem::ColorContext& context,
                                  UDI_MESHOBJECTDATA& target) const {
    target.renderMesh = DerivedForm([&](const WCoonsMesh& form) { return form.GetTintedMesh(tints, context); });
    return target.renderMesh != nullptr;
}

// The pointer stays set after the delete, so `target` must not be drawn or released again.
void CMeshDrawing::ReleaseTintedMesh(UDI_MESHOBJECTDATA& target) const {
    delete target.renderMesh;
}

bool CMeshDrawing::MakeTransformedMesh(const MATRIX& matrix, UDI_MESHOBJECTDATA& target) const {
    if (!renderMesh && !model)
        return false;
    return GuardedOr(false, [&] {
        auto moved = model ? std::make_unique<WCoonsPatchMesh>(*model) : nullptr;
        if (moved)
            moved->SetTransformationMatrix(matrix * model->GetTransformationMatrix());
        std::unique_ptr<WCoonsMesh> form(renderMesh ? renderMesh->GetTransformedMesh(&matrix) : nullptr);
        // A null form is a failure only if there was one to transform. A payload with just a model
        // succeeds with a null render form.
        if (renderMesh && !form)
            return false;
        // Ownership passes over once nothing can fail any more, so a failure frees the model copy
        // and leaves `target` untouched.
        target.renderMesh = form.release();
        target.model = moved.release();
        return true;
    });
}

void CMeshDrawing::ReleaseTransformedMesh(UDI_MESHOBJECTDATA& target) const {
    delete target.renderMesh;
    delete target.model;
}

UDI_RC UDIDrawMeshObject(void* port, DISPATTRIB* attrib, const WCoonsMesh* renderForm, const WCoonsPatchMesh* model,
                         unsigned int count, const tagPOINT* points, const NODETYPE* nodeTypes, tagRECT* box) {
    return Guarded([&] {
        // The payload is a temporary that lives until Send returns.
        return Send(PortOf(port), CMeshDrawing(attrib, renderForm, model, {points, nodeTypes, count}, box));
    });
}
