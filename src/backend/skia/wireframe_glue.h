// The Skia port of an editor's wireframe view: shapes and meshes as thin lines, images in faint grey.
#pragma once

#include "backend/skia/skia_glue.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"

class CSkiaWireframeGlue final : public CSkiaGlue {
public:
    explicit CSkiaWireframeGlue(UDI_SKIA_PARAM* params);

    using IUDI::ObjectConductor;
    using IUDI::Request;
    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;

private:
    UDI_RC OnWireframePolyCurve(const UDI_POLYCURVE& shape);
    UDI_RC OnWireframeImage(const UDI_IMAGE& image);
    UDI_RC OnWireframeClippedImage(const UDI_POLYCURVEIMAGE& image);
    UDI_RC OnWireframeMesh(const UDI_MESHOBJECTDATA& mesh);
    UDI_RC OnWireframeTextGroup(const UDI_TEXTGROUP& group);
    UDI_RC OnSetWireframe(int32_t active);

    /// Gives the wire the colour and the dashes of the outline of `bundle`, which may be null.
    void ImitateOutline(const DISPATTRIB* bundle);

    TOV_OUTLINE m_wire;
    TOV_FILL m_noFill;
    DISPATTRIB m_wireBundle{&m_noFill, &m_wire};
    /// While it is off, shapes and text keep their own attributes. Images and meshes stay as they are shown.
    bool m_active = true;
};
