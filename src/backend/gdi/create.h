// What the port factory needs of the device-context back ends.
#pragma once

#include <memory>

#include "vekgfx/port/port_type.h"

class IUDI;

namespace VekGfx {

/// The back end of a device-context port type, on its creation record; null for another type.
std::unique_ptr<IUDI> CreateGdiBackEnd(UDIPORT_TYPE type, void* params);

}  // namespace VekGfx
