// Mesh fills for tests and benchmarks.
#pragma once

#include <memory>
#include <stdexcept>

#include "support/platform/colors.h"
#include "vekgfx/mesh.h"

namespace support {

/// A white grid fitted to `contour`.
inline WCoonsPatchMesh MeshOver(vek::PathView contour, const WMesh::MESH_OPTIONS& options) {
    // The identity matrix leaves the contour's coordinates as they are.
    const MATRIX identity;
    WCoonsPatchMesh mesh(DefaultContext());
    if (!mesh.Create(options, static_cast<int>(contour.size()), contour.points.data(), &identity, contour.types.data(),
                     nullptr, nullptr))
        throw std::runtime_error("no grid was made");
    return mesh;
}

/// Gives neighbouring nodes very different colours.
inline void PaintMotley(WCoonsPatchMesh& mesh) {
    // The horizontal grid size bounds the rows and the vertical one the columns, while a node is
    // addressed column first. One column further adds 90 to red and 70 to blue; one row further
    // adds 110 to green and 70 to blue.
    for (int row = 0; row < mesh.GetHorizontalGridSize(); ++row) {
        for (int column = 0; column < mesh.GetVerticalGridSize(); ++column)
            mesh.SetColor({column, row}, CLR_COLORSPEC::MakeRGB(column * 90, row * 110, (column + row) * 70), false);
    }
}

// The caller owns the new mesh.
inline std::unique_ptr<WCoonsMesh> RenderFormOf(const WCoonsPatchMesh& mesh) {
    return std::unique_ptr<WCoonsMesh>(mesh.CreateCoonsMesh(false));
}

}  // namespace support
