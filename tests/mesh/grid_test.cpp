// Fitting a grid to a contour, editing it, and showing it to an editor.
#include <algorithm>
#include <numbers>
#include <set>

#include "mesh/mesh_test.h"

namespace mesh_test {
namespace {

VekCrv::Polycurve Star() {
    std::vector<tagPOINT> corners;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 40000 : 90000, angle = i * std::numbers::pi / 5;
        corners.push_back({static_cast<int>(radius * std::cos(angle)), static_cast<int>(radius * std::sin(angle))});
    }
    return PolygonPath(corners);
}

TEST(MeshGrid, FitsEveryKindOfContour) {
    const std::pair<const char*, VekCrv::Polycurve> contours[] = {
        {"box", BoxPath(0, 0, 120000, 60000)},
        {"clockwise box", BoxPath(120000, 0, 0, 60000)},
        {"box begun on a side", PolygonPath({{50000, 0}, {120000, 0}, {120000, 60000}, {0, 60000}, {0, 0}})},
        {"circle", CirclePath({5000, -7000}, 80000)},
        {"star", Star()},
        {"L", PolygonPath({{0, 0}, {90000, 0}, {90000, 30000}, {30000, 30000}, {30000, 90000}, {0, 90000}})},
        {"open", PolylinePath({{0, 0}, {90000, 0}, {100000, 50000}, {10000, 70000}})},
    };
    for (const auto& [name, contour] : contours) {
        for (const tagSIZE cells : {tagSIZE{1, 1}, tagSIZE{2, 3}, tagSIZE{8, 5}}) {
            SCOPED_TRACE(testing::Message() << name << ' ' << cells.cx << 'x' << cells.cy);
            const WCoonsPatchMesh mesh = MeshOver(contour, {cells.cx, cells.cy});
            ASSERT_EQ(mesh.GetGridSize().cx, cells.cx);
            ASSERT_EQ(mesh.GetGridSize().cy, cells.cy);
            ExpectWholeGrid(mesh);
            EXPECT_LT(AreaBetween(ContourOf(mesh), ToPolygons(contour)), CoveredArea(contour) / 100);

            for (int row = 0; row <= cells.cy; ++row) {
                for (int column = 0; column <= cells.cx; ++column) {
                    const tagPOINT a = GridPoint(mesh, {column, row}, true), b = GridPoint(mesh, {column, row}, false);
                    EXPECT_LE(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)), 1) << column << ',' << row;
                }
            }
            for (const bool horizontal : {false, true}) {
                EXPECT_TRUE(std::ranges::is_sorted(mesh.GetCurves(horizontal), {}, &WMeshCurve::GetCurveValue));
                for (const WMeshCurve& curve : mesh.GetCurves(horizontal)) {
                    std::vector<double> along(curve.GetUVValues().begin(), curve.GetUVValues().end());
                    std::erase(along, -1);
                    EXPECT_TRUE(std::ranges::is_sorted(along));
                }
            }
        }
    }
}

TEST(MeshGrid, SpacesTheNodesOfARectangleEvenly) {
    const WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 120000, 60000), {4, 3});
    std::set<std::pair<long, long>> places;
    for (int row = 0; row <= 3; ++row) {
        for (int column = 0; column <= 4; ++column) {
            const tagPOINT p = GridPoint(mesh, {column, row});
            EXPECT_NEAR(std::remainder(p.x, 30000), 0, 2);
            EXPECT_NEAR(std::remainder(p.y, 20000), 0, 2);
            places.insert({std::lround(p.x / 30000.0), std::lround(p.y / 20000.0)});
        }
    }
    EXPECT_EQ(places.size(), 20u);
}

TEST(MeshGrid, RefusesAContourThatEndsInsideACurve) {
    const VekCrv::Polycurve circle = CirclePath({}, 1000);
    const vek::PathView path = circle;
    WMesh mesh;
    EXPECT_FALSE(mesh.Create(path.points.data(), path.types.data(), 12, {2, 2}, MATRIX()));
    EXPECT_EQ(mesh.GetGridSize().cx, -1);
}

TEST(MeshEditing, ANewLineKeepsTheContourAndTheOldColours) {
    WCoonsPatchMesh mesh = MeshOver(CirclePath({}, 80000), {2, 2, kLinear});
    PaintMotley(mesh);
    const WCoonsPatchMesh before = mesh;

    WMeshCoord added;
    EXPECT_FALSE(mesh.InsertIntersectionOnMesh(0.25, 1.5, &added));
    ExpectWholeGrid(mesh);
    mesh = before;
    ASSERT_TRUE(mesh.InsertIntersectionOnMesh(0.25, 0.75, &added));
    EXPECT_TRUE(added == (WMeshCoord{1, 2}));
    ExpectWholeGrid(mesh);
    EXPECT_LT(AreaBetween(ContourOf(mesh), ContourOf(before)), std::abs(OracleArea(ContourOf(before))) / 1000);

    ASSERT_TRUE(mesh.RemoveIntersection(added));
    EXPECT_TRUE(std::ranges::equal(mesh.GetColors().Colors(), before.GetColors().Colors()));
}

TEST(MeshEditing, RandomEditsLeaveAWholeGrid) {
    for (unsigned seed = 0; seed < 12; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
        const auto share = [&] { return (1 + below(98)) / 100.0; };
        WCoonsPatchMesh mesh = MeshOver(seed % 2 ? Star() : CirclePath({}, 80000), {3, 2});
        PaintMotley(mesh);

        for (int step = 0; step < 80 && !testing::Test::HasFailure(); ++step) {
            MESH_CURVE_POINT at{below(2)};
            at.curve = below(static_cast<int>(mesh.GetCurves(at.horizontal).size()));
            at.node = below(mesh.GetCurves(at.horizontal)[at.curve].GetNumPoints() + 1);  // one past the end, too
            mesh.ResetNodeEnable(0);
            mesh.SetNodeEnable(at, 1);

            WMeshCoord where;
            const int edit = below(11);
            switch (edit) {
                case 0: mesh.InsertIntersectionOnMesh(share(), share(), &where); break;
                case 1: mesh.InsertIntersectionOnCurve(at, share(), &where); break;
                case 2: mesh.RemoveIntersection({below(6), below(6)}); break;
                case 3: mesh.ResizeMesh({1 + below(5), 1 + below(5)}, below(2), below(2)); break;
                case 4: mesh.InsertNodeOnCurve(at, share()); break;
                case 5: mesh.RemoveEnabledNodes(); break;
                case 6:
                    mesh.ResetNodeEnable(1);
                    mesh.ReduceEnabledNodes(below(100));
                    break;
                case 7: mesh.ChangeEnabledNodeSegmentType(static_cast<WMeshCurve::ENodeSegmentType>(below(2))); break;
                case 8: mesh.ChangeEnabledNodeContType(static_cast<WMeshCurve::ENodeContType>(below(3))); break;
                case 9: mesh.MovePoint(at, below(4000) - 2000, below(4000) - 2000, false, false); break;
                default: mesh.MoveCurveSegment(at, below(4000) - 2000, below(4000) - 2000, share(), 0); break;
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step << " edit " << edit);
            ExpectWholeGrid(mesh);
        }
    }
}

struct CountingSurface final : Transient::ISurface {
    void DrawPolyline(std::span<const tagPOINT>) override {}
    void DrawBezierPath(vek::PathView) override {}
    void DrawNodeMarker(tagPOINT centre, tagSIZE) override { markers.insert({centre.x, centre.y}); }
    void DrawLocationMarker(tagPOINT, tagSIZE) override {}
    void SelectPen(const Transient::PenStyle&) override { ++pens; }
    void RestorePen() override { --pens; }
    void SelectBrush(const Transient::BrushStyle&) override { ++brushes; }
    void RestoreBrush() override { --brushes; }

    std::multiset<std::pair<int, int>> markers;
    int pens = 0;
    int brushes = 0;
};

TEST(MeshDisplay, MarksEachCrossingOnceAndPutsItsToolsBack) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 90000, 60000), {3, 2});
    WMeshDisplayCurve::SetNodeSizes(5, 7, 3, 9, 11);
    CountingSurface surface;
    mesh.Display(&surface, {}, false, 0, {});

    for (int row = 0; row <= 2; ++row) {
        for (int column = 0; column <= 3; ++column) {
            const tagPOINT p = GridPoint(mesh, {column, row});
            EXPECT_EQ(surface.markers.count({p.x, p.y}), 1u) << column << ',' << row;
        }
    }
    EXPECT_EQ(surface.pens, 0);
    EXPECT_EQ(surface.brushes, 0);
}

}  // namespace
}  // namespace mesh_test
