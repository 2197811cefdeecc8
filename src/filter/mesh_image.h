// A mesh fill as the image that suits a chain.
#pragma once

#include "vekgfx/mesh/mesh_drawing.h"

/// `*rect`, the part of the mesh that is wanted, becomes the rectangle that the image covers: it grows by a margin and
/// out to whole device pixels. Otherwise as `RasterizeCoonsMesh`.
UDI_RC RasterizeCoonsMeshForPort(const CMeshDrawing& mesh, IUDI& port, UDIIMG** result, tagRECT* rect);
