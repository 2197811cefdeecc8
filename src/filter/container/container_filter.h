// The container filter draws a shape that holds other content, for a back end that cannot: the caller draws the content
// through its callback, once for each piece of the shape and clipped to that piece.
#pragma once

#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/port/udi.h"

/// The application port puts one into the chain for the length of one shape.
class CCtnFillFilter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_CTNFILL; }

private:
    UDI_RC OnPolyCurve(const UDI_POLYCURVE& shape);
    void DrawOutlinePass(const UDI_POLYCURVE& shape, bool behindFill);
    void DrawFillPass(const UDI_POLYCURVE& shape);
    UDI_RC DrawContents(const UDI_POLYCURVE& shape);
};
