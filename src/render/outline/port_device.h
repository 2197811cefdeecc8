// The device of a port, together with what it needs to have beside it.
#pragma once

#include "render/outline/stroke.h"
#include "vekgfx/port/port_type.h"

namespace VekGfx {

/// The type that the whole chain of `port` reports.
UDIPORT_TYPE BackEndTypeOf(const IUDI& port);

/// What COUTL_InitDevice gives. The port and the outline must outlive it.
class PortDevice : public DEVICE {
public:
    PortDevice(IUDI& port, const TOV_OUTLINE& outline);
    PortDevice(const PortDevice&) = delete;
    PortDevice& operator=(const PortDevice&) = delete;

    Thinness thinness() const { return m_thinness; }

private:
    tagRECT m_clip{};
    Thinness m_thinness;
};

}  // namespace VekGfx
