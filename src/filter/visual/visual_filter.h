// The visual filter takes a shape's visual effects apart when the ports below cannot draw all of them. Those that they
// can draw go down one at a time, and the others render themselves as plainer shapes.
#pragma once

#include "vekgfx/port/udi.h"

class CVisualFilter final : public IUDI {
public:
    using IUDI::ObjectConductor;

    int CanDoEffect(uint32_t effect, void* argument) override;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override;
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_VISUAL; }

private:
    template <UDIMSG_TYPE Id>
    UDI_RC OnShape(void* payload);
};
