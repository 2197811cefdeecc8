// Welded solid strokes beside Clipper's offset of the same path.
#include <cmath>

#include "harness.h"
#include "port/polygon_set.h"
#include "render/outline/stroke.h"
#include "support/path_oracle.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/outline.h"

namespace {

using namespace ClipperLib;
using VekCrv::Polycurve;

// Strokes a long winding path with round caps and joins, and compares the time and the covered
// area with Clipper's offset of that path flattened. A second benchmark strokes a path of 1000
// cubics against one of 100, so a cost in step with the length shows as a ratio near ten.
constexpr int kPenWidth = 6000;
/// A thousandth of the pen's radius, for the peer's flattening and its arcs.
constexpr double kTolerance = 3;

/// Arches to either side of a winding line, with a corner after every second one.
Polycurve Meander(int cubics) {
    const auto at = [](double step, double sideways) {
        return TamMath::ToPoint({4e5 * std::sin(step * 0.05) + sideways, step * 30000});
    };
    Polycurve path;
    path.MoveTo(at(0, 0));
    for (int i = 0; i < cubics; ++i) {
        // The sides run +, -, -, +, +, -, -. Where the side changes, the curve crosses the line
        // and runs on through the joint; where it repeats, as between i = 1 and i = 2, the path
        // turns back and makes a corner.
        const double side = (i + 1) / 2 % 2 == 0 ? 12000 : -12000;
        path.CubicTo(at(i + 0.3, side), at(i + 0.7, side), at(i + 1, 0));
    }
    return path;
}

Polycurve Stroked(const Polycurve& path) {
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 0), kPenWidth);
    outline.cap = LineCap::Round;
    outline.join = LineJoin::Round;
    CPolygonSet set;
    DEVICE device = VekGfx::MakeCollectingDevice(set);
    TOVRenderOutline(&device, path.GetNodeTypes(), path.GetPoints(), path.size(), &outline, 1, 1, 0, 1, 0, 0, 0);
    bench::Require(set.count() == 1, "the stroke is not one shape");
    return set.polycurve();
}

const bench::Registration kSolid("outline/solid", [] {
    const Polycurve path = Meander(1000);
    // The tolerance goes in squared, 9 for a distance of 3. This flattening is done before the
    // timing, while our side starts from the cubics.
    const Polycurve flattened = path.GetPolyline(false, 0, kTolerance * kTolerance);
    Path polyline;
    for (const tagPOINT point : flattened.points())
        polyline.emplace_back(point.x, point.y);

    Polycurve ours;
    Paths peers;
    const auto offset = [&] {
        ClipperOffset peer(2, kTolerance);
        peer.AddPath(polyline, jtRound, etOpenRound);
        // Clipper offsets to each side of the line, so it takes half the width, 3000.
        peer.Execute(peers, kPenWidth / 2);
    };
    const bench::Times times = bench::Compare([&] { ours = Stroked(path); }, offset);
    const double area = support::OracleArea(peers);
    // One percent leaves room for the two sides' different flattening of curves and arcs.
    bench::Require(std::abs(support::CoveredArea(ours) - area) < area * 0.01, "the areas differ");
    return times;
});

const bench::Registration kGrowth("outline/growth", [] {
    const Polycurve large = Meander(1000);
    const Polycurve small = Meander(100);
    return bench::Compare([&] { Stroked(large); }, [&] { Stroked(small); });
});

}  // namespace
