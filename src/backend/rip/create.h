// What the port factory knows of the raster ports.
#pragma once

#include <memory>

#include "vekgfx/port/port_type.h"

class IUDI;

namespace VekGfx {

/// The raster back end of `type` over its record; null without one. It may be invalid.
std::unique_ptr<IUDI> CreateRasterBackEnd(UDIPORT_TYPE type, void* params);

}  // namespace VekGfx
