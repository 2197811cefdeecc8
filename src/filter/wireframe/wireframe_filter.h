// The wireframe filter replaces or removes the fills and outlines of what lies under a wireframe lens. Images and
// meshes become their edges.
#pragma once

#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload.h"
#include "vekgfx/port/udi.h"

class CWireframeFilter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    /// The removal of the lens layer of `owner` makes the filter idle for good.
    CWireframeFilter(const WIREFRAME& lens, void* owner);

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_WIREFRAMEFILTER; }

private:
    /// A copy of `source`, which may be null, with the lens's paint in place of its own. A missing outline stays
    /// missing, and so does a missing fill without `forceFill`.
    DISPATTRIB Restyled(const DISPATTRIB* source, bool forceFill = false) const;

    template <typename Shape>
    UDI_RC OnShape(const Shape& source);
    UDI_RC OnImage(const UDI_IMAGE& source);
    UDI_RC OnMeshObject(const UDI_MESHOBJECTDATA& source);
    UDI_RC OnTextGroup(const UDI_TEXTGROUP& source);
    UDI_RC OnTextStyle(const UDI_TEXTSTYLE& source);
    UDI_RC OnSimpleText(const UDI_SIMPLETEXT& source);
    UDI_RC OnAddFilteringToTilePort(IUDI* tilePort);

    WIREFRAME m_lens;
    void* m_owner;
    bool m_active = true;
    TOV_OUTLINE m_outline;
    TOV_FILL m_fill;
    DISPATTRIB m_textAttrib;  ///< The child may refer to it until the text group ends.
};
