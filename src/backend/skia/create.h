// What the port factory needs of the Skia back end, without Skia's headers.
#pragma once

#include <memory>

class IUDI;
struct UDI_SKIA_PARAM;

namespace VekGfx {

/// The Skia port, or its wireframe form when `params` asks for that. Null without parameters.
std::unique_ptr<IUDI> CreateSkiaBackEnd(UDI_SKIA_PARAM* params);

}  // namespace VekGfx
