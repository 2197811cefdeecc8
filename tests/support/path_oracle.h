// Paths for tests of the boolean operations, and Clipper as the judge of the areas that they cover.
#pragma once

#include <polyclipping/clipper.hpp>
#include <random>
#include <span>
#include <vector>

#include "vekplatform/curve/polycurve.h"

namespace support {

/// One closed subpath through the corners, and one open one.
VekCrv::Polycurve PolygonPath(const std::vector<tagPOINT>& corners);
VekCrv::Polycurve PolylinePath(const std::vector<tagPOINT>& corners);

/// Runs anticlockwise when x0 < x1 and y0 < y1; exchanging one pair turns it round.
VekCrv::Polycurve BoxPath(int x0, int y0, int x1, int y1);
VekCrv::Polycurve CirclePath(tagPOINT centre, double radius);

/// A ring of `count` lines or cubics that does not cross itself, between half of `radius` and all of it from `centre`.
VekCrv::Polycurve BlobPath(std::mt19937& random, tagPOINT centre, double radius, int count, bool curved);

/// Closed rings that cross themselves, with cubics among their sides: one where a cubic crosses lines, a figure eight
/// of two cubic loops, and a cubic with a loop of its own crossing another cubic.
std::vector<VekCrv::Polycurve> CurvedSelfCrossingPaths();

/// The path moved by whole units.
VekCrv::Polycurve MovedPath(VekCrv::Polycurve path, int dx, int dy);

VekCrv::Polycurve JoinedPaths(const std::vector<VekCrv::Polycurve>& paths);

/// The subpaths as polygons, each cubic in 64 steps, with all coordinates multiplied by `scale`.
ClipperLib::Paths ToPolygons(vek::PathView path, int scale = 1);

ClipperLib::Paths OracleOp(const ClipperLib::Paths& a, const ClipperLib::Paths& b, ClipperLib::ClipType op,
                           ClipperLib::PolyFillType rule = ClipperLib::pftEvenOdd);

/// The area of polygons that come from `OracleOp`.
double OracleArea(const ClipperLib::Paths& polygons);

/// The area that a path covers by `rule`.
double CoveredArea(vek::PathView path, ClipperLib::PolyFillType rule = ClipperLib::pftEvenOdd);

/// The even-odd area that only one of the two covers.
double AreaBetween(const ClipperLib::Paths& a, const ClipperLib::Paths& b);

/// Whether the node kinds are valid and every subpath ends at its start, with the closed flag there and nowhere else.
bool HasOnlyClosedRings(vek::PathView path);

struct Welded {
    int answer = 0;
    uint32_t status = 0;
    VekCrv::Polycurve path;
    std::vector<int> starts;  ///< As the call left them; at least four.
};

/// `CLPWeld2` of the objects.
Welded WeldPaths(const std::vector<VekCrv::Polycurve>& objects, uint32_t op);

}  // namespace support
