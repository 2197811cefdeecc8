// How the nodes of a mesh are addressed.
#pragma once

#include <cstdint>

/// A grid node: where a vertical and a horizontal curve cross. As a cell, the one whose first corner that is.
struct WMeshCoord {
    int32_t column = -1;  ///< The index of the vertical curve.
    int32_t row = -1;     ///< The index of the horizontal curve.

    constexpr bool IsValid() const { return column != -1 && row != -1; }
    friend constexpr bool operator==(const WMeshCoord&, const WMeshCoord&) = default;
};

/// Any node or control point of one curve.
struct MESH_CURVE_POINT {
    int32_t horizontal = 0;  ///< The curve's family: non-zero for horizontal, 0 for vertical.
    int32_t curve = -1;
    int32_t node = -1;

    friend constexpr bool operator==(const MESH_CURVE_POINT&, const MESH_CURVE_POINT&) = default;
};

/// What an editor can do to the selected nodes.
enum class EMeshNodeEditCommand : int32_t {
    AddNode = 1,
    ToCurve = 2,
    ToLine = 3,
    MakeCusp = 4,
    MakeSmooth = 5,
    MakeSymmetrical = 6,
    DeleteNode = 7,
    SetColor = 8,
    SetOpacity = 9,
};
