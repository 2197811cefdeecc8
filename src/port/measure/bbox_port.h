// The back end that draws nothing and grows the caller's rectangle over everything that it is sent.
#pragma once

#include "vekgfx/port/glue.h"

struct UDI_IMAGE;
struct UDI_MESHOBJECTDATA;
struct UDI_POLYCURVE;
struct UDI_TABLE;
struct UDI_TEXTGROUP;

/// Paths count with their control points. Wide outlines are refused, so that they arrive as filled shapes.
class CUDIBBox final : public CUDIGlue {
public:
    /// Empties `*box`, which must outlive the port; null is allowed.
    explicit CUDIBBox(tagRECT* box);

    using IUDI::ObjectConductor;

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_BBOX; }

private:
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);
    UDI_RC OnMesh(const UDI_MESHOBJECTDATA& mesh);
    UDI_RC OnImage(const UDI_IMAGE& image);
    UDI_RC OnBeginTextGroup(const UDI_TEXTGROUP& group);
    UDI_RC OnSimpleText(const UDI_SIMPLETEXT& text);
    UDI_RC OnBeginTable(const UDI_TABLE& table);
    UDI_RC Add(const tagRECT& box);

    tagRECT* m_box;
};
