// The payload with which a mesh fill travels down a chain.
#pragma once

#include "vekgfx/core/payload/images.h"
#include "vekgfx/mesh/coons_mesh.h"
#include "vekgfx/port/result.h"

class IUDI;

/// Borrows the render form and the model. Without a render form the plate queries answer 0, false or -1.
class VEKGFX_API CMeshDrawing : public UDI_MESHOBJECTDATA {
public:
    CMeshDrawing();
    CMeshDrawing(DISPATTRIB* bundle, const WCoonsMesh* patches, const WCoonsPatchMesh* editable, vek::PathView contour,
                 tagRECT* box);
    /// Leaves out the second box, the plate selection and any change of the effect ids.
    CMeshDrawing(const CMeshDrawing& other);
    CMeshDrawing& operator=(const CMeshDrawing&) = delete;
    ~CMeshDrawing() override;

    virtual CMeshDrawing* Clone() const { return new CMeshDrawing(*this); }

    /// The payload's own copy of the model, made at the first call; null without a model.
    WCoonsPatchMesh* GetEditableMeshCopy();

    // What filters may do to it. Where a payload refuses, they have it draw a fallback.

    virtual bool CanFisheye() const { return true; }
    virtual bool CanTint() const { return true; }
    virtual bool CanTransform() const { return true; }
    virtual bool CanWireframe() const { return true; }
    virtual bool IsAlwaysDrawable() const { return true; }
    virtual UDI_RC DrawFallback(IUDI* /*port*/) { return UDIRC_OK; }

    // Plates. See `WCoonsMesh`.

    bool IsDeviceN() const { return renderMesh && renderMesh->IsDeviceN(); }
    bool HasSoftMask() const { return renderMesh && renderMesh->HasSoftMaskPlate(); }
    int GetNumPlates() const { return renderMesh ? renderMesh->GetNumPlates() : 0; }
    int GetPlateIndex(DeviceN_Plate_Type type) const { return renderMesh ? renderMesh->GetPlateIndex(type) : -1; }
    bool GetPlateDetails(unsigned int index, DeviceN_Plate_Type& type, CLR_COLORSPEC& color,
                         std::vector<CLR_COLORSPEC>* pointColors = nullptr,
                         const ColorSystem::ColorContext* context = nullptr) const;
    ClrColorType GetRenderingColorModel() const;

    /// The first plate is drawn until another is selected.
    bool SelectPlate(unsigned int index);
    void DeselectPlate() { m_plateSelected = false; }
    bool IsPlateSelected() const { return m_plateSelected; }
    bool DrawSelectedPlate(const _RS* state, _RIMAGE* image) const;

    // Each `Make...` points `target` at new objects, which its `Release...` deletes without clearing the pointers. For
    // a payload that carries only its model, the bent and tinted forms are made from the model.

    bool MakeFisheyeMesh(const FisheyeParams* lens, UDI_MESHOBJECTDATA& target) const;
    void ReleaseFisheyeMesh(UDI_MESHOBJECTDATA& target) const { ReleaseTintedMesh(target); }
    bool MakeTintedMesh(const TINT_LIST* tints, const ColorSystem::ColorContext& context,
                        UDI_MESHOBJECTDATA& target) const;
    void ReleaseTintedMesh(UDI_MESHOBJECTDATA& target) const;
    /// The render form and the model, as far as it has them; a model alone stays a model.
    bool MakeTransformedMesh(const MATRIX& matrix, UDI_MESHOBJECTDATA& target) const;
    void ReleaseTransformedMesh(UDI_MESHOBJECTDATA& target) const;

private:
    template <typename Derive>
    WCoonsMesh* DerivedForm(Derive derive) const;

    bool m_plateSelected = false;
    unsigned int m_plate = 0;
    std::unique_ptr<WCoonsPatchMesh> m_ownModel;
};

/// Sends a mesh fill, cut to the contour of `count` nodes. Either `renderForm` or `model` may be null.
VEKGFX_API UDI_RC UDIDrawMeshObject(void* port, DISPATTRIB* attrib, const WCoonsMesh* renderForm,
                                    const WCoonsPatchMesh* model, unsigned int count, const tagPOINT* points,
                                    const NODETYPE* nodeTypes, tagRECT* box);
