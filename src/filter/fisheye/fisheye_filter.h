// The fisheye filter bends the shapes, clips, meshes and text under a fisheye lens. An image is only scaled, behind a
// bent frame.
#pragma once

#include <vector>

#include "filter/glyph_text.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fisheye.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/port/udi.h"

class CFisheyeFilter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    /// The removal of the lens layer of `owner` makes the filter idle for good.
    CFisheyeFilter(const FisheyeParams& lens, void* owner) : m_lens(lens), m_owner(owner) {}

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_FISHEYE; }

private:
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& source);
    UDI_RC OnClipShape(const UDI_CLIP_SHAPE& source);
    UDI_RC OnAddClippingRegion(const UDI_CLIPPINGREGION& source);
    UDI_RC OnImage(const UDI_IMAGE& source);
    UDI_RC OnPolyCurveImage(const UDI_POLYCURVEIMAGE& source);
    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& source);
    UDI_RC OnDrawChars(const UDI_DRAWCHARS& run);

    FisheyeParams m_lens;
    void* m_owner;
    bool m_active = true;
    /// Above 0 while a hatch is drawn, whose lines come down the chain again and must not be bent twice.
    int m_suspension = 0;
    /// One entry for each clip shape begun here and not yet ended: true for one that could not be bent, so that
    /// the child never saw it, and must not see its end either.
    std::vector<bool> m_droppedClipShapes;
    VekGfx::GlyphText m_text;
};
