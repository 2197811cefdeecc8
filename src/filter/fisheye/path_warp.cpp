// A path is bent by moving its nodes and control points. So that only what lies inside the lens bends, segments are
// first split where they cross its circle, and lines get control points.
#include "filter/fisheye/path_warp.h"

#include <algorithm>
#include <vector>

#include "port/polygon_set.h"
#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/rect.h"

using namespace TamMath;
using VekCrv::Polycurve;

namespace {

// Measured in coordinate units, and handed to the line-to-curve step of FisheyeWarp after the
// split at the circle.
constexpr double kShortestBentLine = 0.5;
/// Crossings whose parameters are closer than this are one, as where two arcs of the circle meet.
constexpr double kSameParameter = 1e-7;

// A Bézier curve never leaves the hull of its control points, so this box may be larger than the
// segment but misses no part of it. That lets Crossings skip a pair whose boxes are apart.
tagRECT HullOf(const vek::Segment& segment) {
    return GetPointsBBox({segment.points, segment.size()});
}

/// The parameters, rising and strictly inside the segment, at which it meets the circle.
std::vector<double> Crossings(const vek::Segment& segment, vek::PathView circle) {
    std::vector<double> crossings;
    const tagRECT hull = HullOf(segment);
    for (const vek::Segment& arc : vek::Segments(circle)) {
        if (!RectsMeet(hull, HullOf(arc)))
            continue;
        const CubicBezier rim(arc.points);
        if (segment.isCubic()) {
            // The rim is the caller, so `otherT` is the parameter on the segment, which is the one
            // that AppendSplit cuts at.
            for (const CurveIntersection& hit : rim.FindBezierIntersections(CubicBezier(segment.points)))
                crossings.push_back(hit.otherT);
        } else {
            for (const CurveIntersection& hit :
                 rim.FindBezierLineIntersection(ToVector(segment.start()), ToVector(segment.end())))
                crossings.push_back(hit.otherT);
        }
    }
    // A cut at either end would make a piece of no length. The negated test also drops a NaN,
    // which would break the sort.
    std::erase_if(crossings, [](double t) { return !(t > kSameParameter && t < 1 - kSameParameter); });
    std::ranges::sort(crossings);
    const auto isSame = [](double a, double b) { return b - a < kSameParameter; };
    crossings.erase(std::unique(crossings.begin(), crossings.end(), isSame), crossings.end());
    return crossings;
}

// `cuts` must rise and lie inside 0 to 1. It is taken by value because the end parameter is added
// to it: cuts 0.25 and 0.75 give the pieces 0–0.25, 0.25–0.75 and 0.75–1.
void AppendSplit(Polycurve& path, const vek::Segment& segment, std::vector<double> cuts) {
    if (cuts.empty())
        return path.PushBack(segment);
    const CubicBezier curve = segment.isCubic()
                                  ? CubicBezier(segment.points)
                                  : CubicBezier::FromLine(ToVector(segment.start()), ToVector(segment.end()));
    cuts.push_back(1);
    double from = 0;
    for (const double to : cuts) {
        const std::array<tagPOINT, 4> piece = curve.Subsection(std::exchange(from, to), to).Rounded();
        if (segment.isCubic()) {
            path.PushBack(piece[1], vek::kNodeControl);
            path.PushBack(piece[2], vek::kNodeControl);
        }
        // The first point of a piece is not written, since the path already ends there.
        path.PushBack(piece[3], segment.isCubic() ? vek::kCurveNode : vek::kLineNode);
    }
    // The loop writes plain node types, so the segment's own end type goes back on the last node,
    // where the next segment or the end of the subpath needs it.
    path.types().back() = segment.endType;
}

}  // namespace

Polycurve VekGfx::FisheyeWarp(vek::PathView path, const FisheyeParams& lens) {
    const VekCrv::CirclePath circle = VekCrv::BuildCircle({lens.centerX, lens.centerY}, lens.radius);
    Polycurve warped;
    warped.Reserve(path.size());
    for (const vek::Subpath& subpath : vek::Subpaths(path)) {
        if (!subpath.hasSegments())
            continue;
        warped.PushBack(subpath.points.front(), vek::WithNodeKind(subpath.types.front(), vek::kNodeStart));
        for (const vek::Segment& segment : subpath.segments())
            AppendSplit(warped, segment, Crossings(segment, circle));
    }
    // This must come before the transform, which only moves the points it gets: a line with
    // nothing between its ends would stay straight.
    warped.ConvertLinesToCurves(kShortestBentLine);
    FisheyeTransform(&lens, warped.GetPoints(), warped.GetNumPoints());
    return warped;
}

int FisheyeWarpPolygonSet(CPolygonSet* set, const FisheyeParams* lens) {
    Polycurve warped = VekGfx::FisheyeWarp(set->polycurve(), *lens);
    if (warped.empty())
        return 0;
    set->SetPolycurve(std::move(warped));
    return 1;
}
