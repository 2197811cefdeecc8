// The outline of the area that a set of self-crossing polygons winds around.
#pragma once

#include <vector>

#include "vekplatform/math/vector.h"

namespace VekCrv {

struct PolygonVertex {
    TamMath::Vector2d point;
    bool curveFollows = false;  ///< The side that starts here stands for a bit of a curve.
};

/// Closed; the first vertex is not repeated.
using Polygon = std::vector<PolygonVertex>;

/// How the sides that may cross are found. A grid suits sides spread over a large area; a sweep across the sides in
/// order of their left ends suits a few hundred crowded into a small one, where long sides would fill many cells.
enum class CrossingSearch { Grid, Sweep };

/// The rings around all points whose winding number is positive, with that area on their left.
/// Vertices move by about a thousandth of a unit.
std::vector<Polygon> UntanglePolygons(const std::vector<Polygon>& polygons,
                                      CrossingSearch search = CrossingSearch::Grid);

}  // namespace VekCrv
