// The automatic grid for a contour.
//
// Points are chosen on the contour at which the grid lines end. Four of them are the corners, which cut the contour
// into the sides, and the inner lines are blended between opposite sides. A place on the contour is the index of a
// segment plus the parameter within it.
#pragma once

#include <vector>

#include "vekplatform/curve/path_view.h"

class WMesh;

namespace VekGfx::mesh {

enum class GridResult {
    Done = 0,
    CurveRefused = 1,
    OutOfMemory = 2,
    SeveralSubpaths = 4,
    InvalidParameter = 5,
    NoExtent = 7,  ///< All grid lines would end in one place.
};

struct MESH_GRID_PARAMS {
    enum class Placement {
        ByParameter = 0,   ///< Each side is a quarter of the contour's segments.
        ByProjection = 1,  ///< The grid is laid over the contour's box and drawn in to the nearest places.
    };

    int32_t rows = 1;
    int32_t columns = 1;
    const double* rowWeights = nullptr;  ///< The relative size of each row; null for equal ones.
    const double* columnWeights = nullptr;
    Placement placement = Placement::ByProjection;
    int32_t angle = 0;  ///< Of the grid, in millionths of a degree.
    bool flip = false;  ///< Takes the contour to run the other way round.
    bool linesToCurves = true;
};

/// Adds the curves of the grid to `mesh`. Those that were added before a failure stay, also when memory runs out.
GridResult GenerateMeshGrid(WMesh& mesh, vek::PathView contour, const MESH_GRID_PARAMS& params);

/// The positions of the grid lines, from 0 to 1.
struct GridPositions {
    std::vector<double> rows;
    std::vector<double> columns;
};

struct GridBoundary {
    /// Where the lines end, in the contour's direction from the first corner, and that again. Empty for `NoExtent`.
    std::vector<double> places;
    /// The contour leaves that corner along the first row, not along the first column.
    bool reversed = false;
};

GridBoundary PlaceBoundaryByParameter(int segmentCount, const GridPositions& positions, int32_t angle);
GridBoundary PlaceBoundaryByProjection(vek::PathView contour, int segmentCount, const GridPositions& positions,
                                       int32_t angle);

}  // namespace VekGfx::mesh
