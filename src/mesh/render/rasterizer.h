// A mesh fill as an image, for the ports that cannot draw one.
#pragma once

#include <optional>

#include "port/queries.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/rip/params.h"

struct MeshRasterSettings {
    tagRECT rect{};  ///< The logical rectangle that the image covers.
    tagSIZE size{};
    std::optional<UDX_MAP_MODE> mapping;  ///< Without it `rect` is laid on the image.
    const ColorSystem::ColorContext* context = nullptr;
    RIPType portType = kRipTypeNone;  ///< The two four-byte formats are used for a mesh in RGB.
    bool keepDeviceN = false;         ///< Off: spot inks are printed into the process colours.
    bool tiled = false;

    /// The mask holds the contour and the mesh's opacity. Without one neither shows.
    bool makeMask = false;
    bool keepGrayMask = false;  ///< Off: it has one bit.
    bool antiAlias = false;
    UDIFILLMODE fillMode = kFillModeAlternate;
};

/// Gives the caller a new image, or null: `UDIRC_NOMEMORY` when the mapping cannot be set or a plate cannot be drawn,
/// else `UDIRC_FAILED`.
UDI_RC RasterizeCoonsMesh(const CMeshDrawing& mesh, UDIIMG** result, const MeshRasterSettings& settings);
