// Offsets of paths whose bends are tighter than the distance, against Clipper's offset of the flattened path.
#include "vekplatform/curve/offset.h"

#include <gtest/gtest.h>

#include "support/path_oracle.h"
#include "vekplatform/curve/subpaths.h"

namespace {

using namespace support;
using VekCrv::CornerModel;
using VekCrv::Polycurve;

constexpr int kRun = 20000;

/// Runs to and fro, `2 * radius` apart; each turns round in a half circle, as one cubic or as `sides` lines.
Polycurve ZigZag(int bends, int radius, int sides = 0) {
    Polycurve path;
    path.MoveTo({0, 0});
    for (int i = 0; i < bends; ++i) {
        const int x = i % 2 ? 0 : kRun;
        const int y = 2 * radius * i;
        const int out = i % 2 ? -1 : 1;
        path.LineTo({x, y});
        if (sides == 0) {
            const int reach = 4 * radius / 3;
            path.CubicTo({x + out * reach, y}, {x + out * reach, y + 2 * radius}, {x, y + 2 * radius});
            continue;
        }
        for (int side = 1; side <= sides; ++side) {
            const double angle = M_PI * side / sides;
            path.LineTo({x + static_cast<int>(std::lround(out * radius * std::sin(angle))),
                         y + radius - static_cast<int>(std::lround(radius * std::cos(angle)))});
        }
    }
    return path;
}

/// A square whose top has narrow notches down into it, each ending in a half circle of `radius`.
Polycurve NotchedSquare(int notches, int radius) {
    constexpr int kSide = 20000;
    constexpr int kDepth = 6000;
    Polycurve path;
    path.MoveTo({0, 0});
    path.LineTo({kSide, 0});
    path.LineTo({kSide, kSide});
    for (int i = notches; i >= 1; --i) {
        const int x = kSide * i / (notches + 1);
        const int reach = 4 * radius / 3;
        path.LineTo({x + radius, kSide});
        path.LineTo({x + radius, kSide - kDepth});
        path.CubicTo({x + radius, kSide - kDepth - reach}, {x - radius, kSide - kDepth - reach},
                     {x - radius, kSide - kDepth});
        path.LineTo({x - radius, kSide});
    }
    path.LineTo({0, kSide});
    path.LineTo({0, 0});
    path.CloseLastSubpath(0);
    return path;
}

/// A square with corners rounded to `radius`, anticlockwise.
Polycurve RoundedSquare(int side, int radius) {
    const int reach = radius * 4 / 9;  // Bends of a quarter circle drawn by one cubic each.
    Polycurve path;
    path.MoveTo({radius, 0});
    path.LineTo({side - radius, 0});
    path.CubicTo({side - reach, 0}, {side, reach}, {side, radius});
    path.LineTo({side, side - radius});
    path.CubicTo({side, side - reach}, {side - reach, side}, {side - radius, side});
    path.LineTo({radius, side});
    path.CubicTo({reach, side}, {0, side - reach}, {0, side - radius});
    path.LineTo({0, radius});
    path.CubicTo({0, reach}, {reach, 0}, {radius, 0});
    path.CloseLastSubpath(0);
    return path;
}

int CubicCount(const Polycurve& path) {
    int cubics = 0;
    for (const vek::Subpath& subpath : vek::Subpaths(path))
        for (const vek::Segment& segment : subpath.segments())
            cubics += segment.isCubic();
    return cubics;
}

TEST(Offset, TightBendsCoverWhatClipperCovers) {
    using enum CornerModel;
    const struct {
        const char* name;
        Polycurve path;
        double distance;
        bool inward;
        CornerModel corners, ends;
        ClipperLib::JoinType join;
        bool curved;  ///< Curves of the path are left on the outline.
    } cases[]{
        {"cubic hairpins", ZigZag(8, 1000), 3000, false, Ray, Bevel, ClipperLib::jtRound, true},
        {"hairpins of lines", ZigZag(8, 1000, 24), 3000, false, Ray, Bevel, ClipperLib::jtMiter, false},
        {"hairpins far apart", ZigZag(6, 400), 700, false, Bevel, OffsetBevel, ClipperLib::jtRound, true},
        // The notches fill up and the corners come to points: no curve is left.
        {"notches", NotchedSquare(5, 300), 1000, false, Ray, Ray, ClipperLib::jtMiter, false},
        {"rounded corners inward", RoundedSquare(10000, 300), 1500, true, Ray, Ray, ClipperLib::jtMiter, false},
    };
    for (const auto& [name, path, distance, inward, corners, ends, join, curved] : cases) {
        const bool closed = path.ContainsClosedSubpaths();
        ClipperLib::ClipperOffset clipper(10, distance / 4000);
        clipper.AddPaths(ToPolygons(path), join,
                         closed                ? ClipperLib::etClosedPolygon
                         : ends == OffsetBevel ? ClipperLib::etOpenSquare
                                               : ClipperLib::etOpenButt);
        ClipperLib::Paths expected;
        clipper.Execute(expected, inward ? -distance : distance);

        const Polycurve offset = VekCrv::CreateOffsetCurve(path, corners, ends, distance, inward);
        EXPECT_TRUE(HasOnlyClosedRings(offset)) << name;
        EXPECT_EQ(CubicCount(offset) > 0, curved) << name;
        EXPECT_LT(AreaBetween(ToPolygons(offset), expected), 0.001 * OracleArea(expected)) << name;
        EXPECT_EQ(CRV_NumSubpaths(offset.types()), static_cast<int>(expected.size())) << name;
    }
}

}  // namespace
