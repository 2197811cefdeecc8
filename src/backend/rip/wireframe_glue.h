// The raster port that shows every object as the line of its path, and images as faded previews.
// `UDIMSG_SETWIREFRAME` switches the lines off; meshes, polygons and images are drawn in this way regardless.
#pragma once

#include "backend/rip/color_glue.h"
#include "vekgfx/image/handle.h"

struct UDI_MESHOBJECTDATA;

class CRIPWireframeGlue final : public CRIPGlue {
public:
    using CRIPGlue::ObjectConductor;
    using CRIPGlue::Request;

    explicit CRIPWireframeGlue(UDI_RIP_PORT_PARAM& params) : CRIPGlue(params) {}

    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_RIPWIREFRAME; }
    int CanDoEffect(uint32_t effect, void* argument) override;
    int64_t Request(UDI_REQUEST_TYPE id, void* a, void* b) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;

private:
    UDI_RC DrawPrimitive(const Primitive& primitive, const CLR_COLORSPEC& color) override;
    UDI_RC DrawShape(const UDI_POLYCURVE& shape) override;
    UDI_RC DrawImage(const UDI_IMAGE& image) override;

    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& mesh);
    /// A coarse level of `image` without its colours; null on failure.
    udi::ImagePtr GrayPreview(udi::ImagePtr image, const tagRECT& shown) const;

    bool m_wireframe = true;
};
