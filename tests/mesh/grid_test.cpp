// Fitting a grid to a contour, editing it, and showing it to an editor.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <numbers>
#include <optional>
#include <set>

#include "mesh/mesh_test.h"
#include "vekplatform/curve/shapes.h"

namespace mesh_test {
namespace {

using ::testing::ElementsAre;

// Ten corners, 36 degrees apart, alternate between the radii 90000 and 40000. Corner 0 is (90000,
// 0) and corner 1 is (32360, 23511), as the casts cut off the fraction.
VekCrv::Polycurve Star() {
    std::vector<tagPOINT> corners;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 40000 : 90000, angle = i * std::numbers::pi / 5;
        corners.push_back({static_cast<int>(radius * std::cos(angle)), static_cast<int>(radius * std::sin(angle))});
    }
    return PolygonPath(corners);
}

TEST(MeshGrid, FitsEveryKindOfContour) {
    std::vector<std::pair<std::string, VekCrv::Polycurve>> contours = {
        {"box", BoxPath(0, 0, 120000, 60000)},
        {"box begun on a side", PolygonPath({{50000, 0}, {120000, 0}, {120000, 60000}, {0, 60000}, {0, 0}})},
        {"circle", CirclePath({5000, -7000}, 80000)},
        {"star", Star()},
        {"L", PolygonPath({{0, 0}, {90000, 0}, {90000, 30000}, {30000, 30000}, {30000, 90000}, {0, 90000}})},
        {"open", PolylinePath({{0, 0}, {90000, 0}, {100000, 50000}, {10000, 70000}})},
    };
    // The count is taken before the loop because the loop appends to the same vector; testing
    // against the live size would never end.
    for (size_t i = 0, forwards = contours.size(); i < forwards; ++i) {
        // The pair is copied, so that reversing it leaves the original contour alone and the
        // append may move the vector's storage without harm.
        auto [name, contour] = contours[i];
        VekCrv::Reverse(contour.edit());
        contours.emplace_back(name + ", reversed", contour);
    }
    for (const auto& [name, contour] : contours) {
        for (const tagSIZE cells : {tagSIZE{1, 1}, tagSIZE{2, 3}, tagSIZE{8, 5}}) {
            SCOPED_TRACE(testing::Message() << name << ' ' << cells.cx << 'x' << cells.cy);
            const WCoonsPatchMesh mesh = MeshOver(contour, {cells.cx, cells.cy});
            ASSERT_EQ(mesh.GetGridSize().cx, cells.cx);
            ASSERT_EQ(mesh.GetGridSize().cy, cells.cy);
            ExpectWholeGrid(mesh);
            // The fit may stray from the contour by less than a hundredth of its area: for the box
            // of 120000 x 60000, less than 72 million square units.
            EXPECT_LT(AreaBetween(ContourOf(mesh), ToPolygons(contour)), CoveredArea(contour) / 100);

            for (int row = 0; row <= cells.cy; ++row) {
                for (int column = 0; column <= cells.cx; ++column) {
                    // A crossing is stored on both curves that meet there. Rounding may set the
                    // two copies apart, but by no more than one unit on either axis.
                    const tagPOINT a = GridPoint(mesh, {column, row}, true), b = GridPoint(mesh, {column, row}, false);
                    EXPECT_LE(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)), 1) << column << ',' << row;
                }
            }
            for (const bool horizontal : {false, true}) {
                EXPECT_TRUE(std::ranges::is_sorted(mesh.GetCurves(horizontal), {}, &WMeshCurve::GetCurveValue));
                for (const WMeshCurve& curve : mesh.GetCurves(horizontal)) {
                    std::vector<double> along(curve.GetUVValues().begin(), curve.GetUVValues().end());
                    // Entries of -1 mark points that have no parameter of their own. They must go
                    // first, or the order of the real ones could not be checked.
                    std::erase(along, -1);
                    EXPECT_TRUE(std::ranges::is_sorted(along));
                }
            }
        }
    }
}

TEST(MeshGrid, TheContourRunsRoundTheBorderCurvesOnceAndIsClosedAtItsEnds) {
    const VekCrv::RectanglePath square = VekCrv::BuildRectangle({0, 90000, 90000, 0});
    WCoonsPatchMesh single = MeshOver(square, {1, 1});
    // Each border is one cubic of four nodes: 4 + 3 + 3 + 3.
    const VekCrv::Polycurve path = ContourPathOf(single);
    ASSERT_EQ(path.points().size(), 13U);
    EXPECT_EQ(path.points().front(), path.points().back());
    for (size_t i = 0; i < path.types().size(); ++i) {
        // The closed flag belongs on the first and the last point, which coincide, and on nothing
        // between them.
        const bool end = i == 0 || i + 1 == path.types().size();
        EXPECT_EQ((path.types()[i] & vek::kNodeClosed) != 0, end) << i;
        EXPECT_EQ(path.types()[i] & vek::kNodeUser, 0) << i;
    }
    // Up the first vertical curve, along the last horizontal one, down the last vertical one, back along the first.
    const auto at = [&](WMeshCoord node) { return GridPoint(single, node); };
    // Two control points stand between neighbouring nodes, so the corners are at every third
    // index: 0, 3, 6 and 9.
    EXPECT_THAT((std::array{path.points()[0], path.points()[3], path.points()[6], path.points()[9]}),
                ElementsAre(at({0, 0}), at({0, 1}), at({1, 1}), at({1, 0})));

    // Inner grid lines add their crossings with the border as nodes of the same outline.
    const VekCrv::Polycurve finer = ContourPathOf(MeshOver(square, {2, 3}));
    // One inner vertical line and two inner horizontal ones each meet the border twice. Each
    // meeting splits a cubic and so adds three points: 13 + 3 * 3 * 2 = 31.
    EXPECT_EQ(finer.points().size(), 13U + 3 * (1 + 2) * 2);
    for (const tagPOINT corner : {path.points()[0], path.points()[3], path.points()[6], path.points()[9]})
        EXPECT_NE(std::ranges::find(finer.points(), corner), finer.points().end()) << corner.x << ", " << corner.y;

    // The outline follows the mesh's matrix; the curves keep their own points.
    const tagPOINT corner = at({1, 1});
    // Index 6 is the corner (1, 1), as the order checked above shows. Its point in the outline
    // doubles, while the point read from the curve stays as it was.
    ASSERT_TRUE(single.SetTransformationMatrix(TamMath::ConstructScaleMatrix(2, 2)));
    EXPECT_EQ(ContourPathOf(single).points()[6], (tagPOINT{2 * corner.x, 2 * corner.y}));
    EXPECT_EQ(at({1, 1}), corner);
}

TEST(MeshGrid, SpacesTheNodesOfARectangleEvenly) {
    const WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 120000, 60000), {4, 3});
    // Nodes are reduced to whole steps of the grid and gathered in a set. Two nodes at one place
    // would collapse into one entry, so 20 entries mean that all 5 x 4 places are taken.
    std::set<std::pair<long, long>> places;
    for (int row = 0; row <= 3; ++row) {
        for (int column = 0; column <= 4; ++column) {
            const tagPOINT p = GridPoint(mesh, {column, row});
            // std::remainder gives the signed distance to the nearest multiple, so 29999 counts as
            // -1 and not as 29999.
            EXPECT_NEAR(std::remainder(p.x, 30000), 0, 2);
            EXPECT_NEAR(std::remainder(p.y, 20000), 0, 2);
            places.insert({std::lround(p.x / 30000.0), std::lround(p.y / 20000.0)});
        }
    }
    EXPECT_EQ(places.size(), 20u);
}

// Where two grid lines end inside one segment of the contour, the piece between them is cut from the segment once,
// at both places: the second node is the point at its own place, the one from which the next piece starts, and not
// one cut again from the first cut's rounded points. Up the slanted side, the places of the rows are 110 y / 13000
// for the box's points at y 37, 73 and 110.
TEST(MeshGrid, NodesInsideOneSegmentLieAtTheirOwnPlaces) {
    const WCoonsPatchMesh mesh = MeshOver(PolygonPath({{0, 0}, {30, 110}, {100, 110}, {100, 0}}), {1, 3});
    // For y = 37 the share is 110 * 37 / 13000 = 0.313, which times (30, 110) rounds to (9, 34).
    // For 73 it is 0.618 and gives (19, 68), for 110 it is 0.931 and gives (28, 102). The last row
    // therefore ends short of the corner (30, 110).
    const tagPOINT expected[] = {{0, 0}, {9, 34}, {19, 68}, {28, 102}};
    for (int row = 0; row <= 3; ++row) {
        for (const bool horizontal : {false, true}) {
            const tagPOINT node = GridPoint(mesh, {0, row}, horizontal);
            EXPECT_EQ(node.x, expected[row].x) << row << " " << horizontal;
            EXPECT_EQ(node.y, expected[row].y) << row << " " << horizontal;
        }
    }
}

TEST(MeshGrid, RefusesAContourThatEndsInsideACurve) {
    const VekCrv::Polycurve circle = CirclePath({}, 1000);
    const vek::PathView path = circle;
    WMesh mesh;
    // A path of cubics has 1 + 3n points. Twelve are three whole cubics and two control points
    // without the node that ends them.
    EXPECT_FALSE(mesh.Create(path.points.data(), path.types.data(), 12, {2, 2}, MATRIX()));
    // A grid has one line more than it has cells, so a size of -1 is that of a mesh without any
    // lines: the refused fit leaves nothing half built.
    EXPECT_EQ(mesh.GetGridSize().cx, -1);
}

TEST(MeshEditing, ANewLineKeepsTheContourAndTheOldColours) {
    WCoonsPatchMesh mesh = MeshOver(CirclePath({}, 80000), {2, 2, kLinear});
    PaintMotley(mesh);
    const WCoonsPatchMesh before = mesh;

    WMeshCoord added;
    // The second position lies beyond 1. The refused call has to leave a whole grid but is not
    // held to leave the same one, so the mesh is put back from the copy before going on.
    EXPECT_FALSE(mesh.InsertIntersectionOnMesh(0.25, 1.5, &added));
    ExpectWholeGrid(mesh);
    mesh = before;
    ASSERT_TRUE(mesh.InsertIntersectionOnMesh(0.25, 0.75, &added));
    // Columns now stand at 0, 0.25, 0.5 and 1, rows at 0, 0.5, 0.75 and 1, which makes the new
    // crossing column 1, row 2.
    EXPECT_TRUE(added == (WMeshCoord{1, 2}));
    ExpectWholeGrid(mesh);
    EXPECT_LT(AreaBetween(ContourOf(mesh), ContourOf(before)), std::abs(OracleArea(ContourOf(before))) / 1000);

    // Removing the crossing takes out both lines that were added. The colours are compared
    // exactly, so the old ones must not have been blended anew on the way.
    ASSERT_TRUE(mesh.RemoveIntersection(added));
    EXPECT_TRUE(std::ranges::equal(mesh.GetColors().Colors(), before.GetColors().Colors()));
}

TEST(MeshEditing, ASingleNodeMovesOnBothCurvesWhateverIsSelected) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 60000, 60000), {2, 2});
    MESH_CURVE_POINT centre, neighbour;
    mesh.GetGridPoint({1, 1}, 1, &centre);
    mesh.GetGridPoint({2, 1}, 1, &neighbour);
    // The neighbour is enabled as well, to show that moving one point does not carry the rest of
    // the selection along.
    mesh.SetNodeEnable(centre, 1);
    mesh.SetNodeEnable(neighbour, 1);
    mesh.MovePoint(centre, 700, -300, true, false);
    // The centre goes from (30000, 30000) to (30700, 29700) on both of its curves, and the
    // neighbour stays where it was on both of its own.
    for (const bool horizontal : {false, true}) {
        EXPECT_EQ(GridPoint(mesh, {1, 1}, horizontal), (tagPOINT{30700, 29700}));
        EXPECT_EQ(GridPoint(mesh, {2, 1}, horizontal), (tagPOINT{60000, 30000}));
    }
}

TEST(MeshEditing, NewLinesSnapToNearNodesButOldLinesDoNot) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 60000, 60000), {2, 1});
    // The address names the node at which a segment ends, here the one from 0.5 to 1. A hundredth
    // of the way along is 0.505, and the new node takes index 6 while the old end moves on to 9.
    ASSERT_TRUE(mesh.InsertNodeOnCurve({1, 0, 6}, 0.01));
    // This reference outlives the insertions below because both ask for row position 0, where a
    // line already stands; only the vertical family grows.
    const WMeshCurve& lower = mesh.GetCurves(true).front();
    WMeshCoord added;
    // Both lines exist already, so nothing is added, and the free node at 0.505 must not be pulled
    // to 0.5 although it is near.
    ASSERT_TRUE(mesh.InsertIntersectionOnMesh(0.5, 0, &added));
    EXPECT_NEAR(lower.GetPointUV(6), 0.505, 1e-9);
    // No line stands at 0.51, so one is added, and it takes over the free node at 0.505. The
    // crossings at 0, 3, 6 and 9 show that no extra node was cut.
    ASSERT_TRUE(mesh.InsertIntersectionOnMesh(0.51, 0, &added));
    EXPECT_EQ(lower.GetIntersectionNodes(), (std::vector{0, 3, 6, 9}));
}

TEST(MeshEditing, AnIntersectionCanBeTakenBackExactly) {
    // The symmetrical node between the intersections is made smooth by a split of its neighbour.
    const WMeshCurve before = GridLine();

    struct Case {
        const char* name;
        int node;
        double t;
        int added;
    };
    // Node 6 ends a cubic, whose split adds three points; node 7 ends a straight line, whose split
    // adds one. With t = 0 the place is the node where the segment starts, so that node becomes
    // the crossing and nothing is added.
    for (const Case& c : {Case{"in a cubic", 6, 0.25, 3}, Case{"in a line", 7, 0.5, 1}, Case{"at a node", 6, 0, 0}}) {
        SCOPED_TRACE(c.name);
        WMeshCurve curve = before;
        const std::optional made = curve.InsertIntersection(c.node, c.t, 0.45);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->added, c.added);
        std::vector<WMeshCoord> crossings;
        curve.GetAllIntersections(crossings);
        // The new crossing takes the next column number, and those after it on the line go up by
        // one.
        EXPECT_EQ(crossings, (std::vector<WMeshCoord>{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));

        // The record returned by the insertion is what undoes it. Points, types, parameters and
        // crossings must all be exactly as before, including the neighbour that the split had
        // changed.
        curve.TakeBackIntersection(*made);
        ASSERT_EQ(curve.GetNumPoints(), before.GetNumPoints());
        EXPECT_TRUE(std::ranges::equal(curve.GetLogicalPoints().points, before.GetLogicalPoints().points));
        EXPECT_TRUE(std::ranges::equal(curve.GetLogicalPoints().types, before.GetLogicalPoints().types));
        EXPECT_TRUE(std::ranges::equal(curve.GetUVValues(), before.GetUVValues()));
        curve.GetAllIntersections(crossings);
        EXPECT_EQ(crossings, (std::vector<WMeshCoord>{{0, 2}, {1, 2}, {2, 2}}));
        EXPECT_EQ(curve.GetIntersectionNodes(), before.GetIntersectionNodes());
    }
    WMeshCurve curve = before;
    EXPECT_FALSE(curve.InsertIntersection(6, 1, 0.6));  // already an intersection
    // No segment ends at node 0, so there is nothing to split.
    EXPECT_FALSE(curve.InsertIntersection(0, 0.5, 0.1));
}

// Shifting the crossings of a horizontal line with columns 0, 1 and 2 along the line.
TEST(MeshEditing, CrossingsShiftFromTheOneThatMatches) {
    struct Case {
        int delta, match, clear;
        std::vector<WMeshCoord> crossings;
    };
    // Crossings from the matching column onward shift by delta: 0, 1, 2 with match 1 become 0, 2,
    // 3. With clear set the matching one loses its place, which leaves 0 and 3. A match of -1
    // shifts the whole line, and a column that is not there, such as 5, shifts nothing.
    for (const Case& c : {Case{1, 1, 0, {{0, 2}, {2, 2}, {3, 2}}}, Case{1, 1, 1, {{0, 2}, {3, 2}}},
                          Case{1, -1, 0, {{1, 2}, {2, 2}, {3, 2}}}, Case{-1, 2, 0, {{0, 2}, {1, 2}, {1, 2}}},
                          Case{1, 5, 0, {{0, 2}, {1, 2}, {2, 2}}}}) {
        SCOPED_TRACE(testing::Message() << c.delta << ' ' << c.match << ' ' << c.clear);
        WMeshCurve curve = GridLine();
        // The result is 0 even when no crossing matches, so it does not tell whether anything was
        // shifted.
        EXPECT_EQ(curve.UpdateIntersectionInfo(c.delta, 1, c.match, c.clear), 0);
        std::vector<WMeshCoord> crossings;
        curve.GetAllIntersections(crossings);
        EXPECT_EQ(crossings, c.crossings);
    }
    // The row is the component that a row shift changes.
    WMeshCurve curve = GridLine();
    // The second argument picks the component: 1 shifted columns above, 0 shifts rows. Each
    // crossing lies on row 2 and so matches, and the whole line goes to row 3.
    curve.UpdateIntersectionInfo(1, 0, 2, 0);
    std::vector<WMeshCoord> crossings;
    curve.GetAllIntersections(crossings);
    EXPECT_EQ(crossings, (std::vector<WMeshCoord>{{0, 3}, {1, 3}, {2, 3}}));
}

// A node between the crossings on either side of u that lies near it takes u exactly: the nearest one, and only
// within the tolerance.
TEST(MeshEditing, APrealignedNodeTakesTheParameterExactly) {
    WMeshCurve curve = GridLine();
    int inserted = -1;
    // The new node takes index 6 with the parameter 0.503, and the crossing that was there moves
    // on to 9.
    ASSERT_TRUE(curve.InsertNode(6, 0.5, 0, 0.503, &inserted));
    ASSERT_EQ(inserted, 6);
    // The node is 0.003 away, more than the tolerance of 0.002. With 0.25 both inner nodes are in
    // reach, at 0.3 and 0.503, and only the nearer one may move.
    EXPECT_FALSE(curve.PrealignUVs(0.5, 0.002));
    EXPECT_TRUE(curve.PrealignUVs(0.5, 0.25));
    EXPECT_EQ(curve.GetPointUV(inserted), 0.5);
    EXPECT_EQ(curve.GetPointUV(3), 0.3);
    // Now node 3 is the nearest: 0.3 is 0.05 away, within the tolerance of 0.1.
    EXPECT_TRUE(curve.PrealignUVs(0.25, 0.1));
    EXPECT_EQ(curve.GetPointUV(3), 0.25);
    // The crossings keep their own parameters, and the line beyond the second crossing holds no inner node.
    EXPECT_FALSE(curve.PrealignUVs(0.61, 0.1));
    EXPECT_EQ(curve.GetPointUV(9), 0.6);
}

/// Where the lines of one family stand.
std::vector<double> LinePositions(const WMesh& mesh, bool horizontal) {
    std::vector<double> positions;
    for (const WMeshCurve& curve : mesh.GetCurves(horizontal))
        positions.push_back(curve.GetCurveValue());
    return positions;
}

// Lines come at a position only once; a resize leaves a family of the right count alone unless forced, and then
// spaces it evenly; removing a border node's lines keeps the border.
TEST(MeshEditing, GridLinesComeAndGoByTheirPositions) {
    using ::testing::DoubleNear;
    using ::testing::ElementsAre;
    const VekCrv::Polycurve square = BoxPath(0, 0, 60000, 60000);

    WCoonsPatchMesh single = MeshOver(square, {1, 1});
    WMeshCoord added;
    ASSERT_TRUE(single.InsertIntersectionOnMesh(0.5, 0.5, &added));
    EXPECT_TRUE(added == (WMeshCoord{1, 1}));
    EXPECT_EQ(single.GetGridSize().cx, 2);
    EXPECT_EQ(single.GetGridSize().cy, 2);
    // A line already stands at each of these positions. The call succeeds without adding one and
    // says so by setting the index to -1; starting from 7 proves that the index is really written.
    for (const double position : {0.5, 0.0, 1.0}) {
        int index = 7;
        EXPECT_TRUE(single.InsertIntersectionCurve(&index, false, position, true)) << position;
        EXPECT_EQ(index, -1) << position;
    }
    EXPECT_EQ(single.GetGridSize().cx, 2);

    WCoonsPatchMesh mesh = MeshOver(square, {2, 2});
    int index = -1;
    ASSERT_TRUE(mesh.InsertIntersectionCurve(&index, false, 0.2, true));
    EXPECT_EQ(index, 1);
    // There are three columns already, so the uneven positions stay. The same size with the flag
    // set to 1 spaces them at thirds.
    ASSERT_TRUE(mesh.ResizeMesh({3, 2}, 0, 0));
    EXPECT_THAT(LinePositions(mesh, false), ElementsAre(0.0, 0.2, 0.5, 1.0));
    ASSERT_TRUE(mesh.ResizeMesh({3, 2}, 1, 0));
    EXPECT_THAT(LinePositions(mesh, false),
                ElementsAre(0.0, DoubleNear(1.0 / 3, 1e-12), DoubleNear(2.0 / 3, 1e-12), 1.0));
    // Going down to one column drops both inner lines but neither border, and leaves the rows
    // alone.
    ASSERT_TRUE(mesh.ResizeMesh({1, 2}, 0, 0));
    EXPECT_THAT(LinePositions(mesh, false), ElementsAre(0.0, 1.0));
    EXPECT_THAT(LinePositions(mesh, true), ElementsAre(0.0, 0.5, 1.0));

    // (0, 1) lies on the left border: only its horizontal line goes.
    ASSERT_TRUE(mesh.RemoveIntersection({0, 1}));
    EXPECT_THAT(LinePositions(mesh, true), ElementsAre(0.0, 1.0));
    EXPECT_THAT(LinePositions(mesh, false), ElementsAre(0.0, 1.0));
}

// A grid node can be removed when it is the one node enabled, on both of its curves, and not a corner.
TEST(MeshEditing, OnlyAnInnerGridNodeSelectedAloneCanBeRemoved) {
    const WCoonsPatchMesh grid = MeshOver(BoxPath(0, 0, 60000, 60000), {2, 2});
    struct Case {
        WMeshCoord node;
        // A corner belongs to two border lines, and neither may go. An inner node gives up both of
        // its lines, a node on one border only the line that is not the border.
        bool removable;
    } cases[] = {{{0, 0}, false}, {{2, 2}, false}, {{1, 1}, true}, {{0, 1}, true}};
    for (const Case& test : cases) {
        WCoonsPatchMesh mesh = grid;
        // One grid node has two addresses, one on its horizontal curve and one on its vertical
        // curve. Both have to be enabled for the node to count as selected.
        MESH_CURVE_POINT across, down;
        ASSERT_TRUE(mesh.GetGridPoint(test.node, 1, &across));
        ASSERT_TRUE(mesh.GetGridPoint(test.node, 0, &down));
        mesh.SetNodeEnable(across, 1);
        mesh.SetNodeEnable(down, 1);
        MESH_CURVE_POINT at{};
        WMeshCoord coord{};
        EXPECT_EQ(mesh.EnableNodeRemoval(&at, &coord), test.removable) << test.node.column << ", " << test.node.row;
        if (!test.removable)
            continue;
        // Of the two addresses, the one on the horizontal curve is reported.
        EXPECT_EQ(at.horizontal, across.horizontal);
        EXPECT_EQ(at.curve, across.curve);
        EXPECT_EQ(at.node, across.node);
        EXPECT_TRUE(coord == test.node);
    }
}

TEST(MeshEditing, AddressesOutsideTheMeshAreRefused) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 60000, 60000), {2, 2});
    WMeshCoord where;
    // In turn: a curve before the first, a vertical curve past the last of three, a node before
    // the first, and a node past the end, since two cubics have seven points, 0 to 6.
    for (const MESH_CURVE_POINT at : {MESH_CURVE_POINT{1, -1, 3}, {0, 3, 3}, {1, 0, -2}, {0, 0, 7}}) {
        EXPECT_FALSE(mesh.SetNodeEnable(at, 1));
        EXPECT_FALSE(mesh.SetNodeUser(at, 1));
        EXPECT_FALSE(mesh.InsertNodeOnCurve(at, 0.5));
        EXPECT_FALSE(mesh.InsertIntersectionOnCurve(at, 0.5, &where));
        EXPECT_FALSE(mesh.MoveCurveSegment(at, 9, 9, 0.5, 0));
        // The two point moves answer true even for these addresses, so their result does not mean
        // that a point was moved.
        EXPECT_TRUE(mesh.MovePoint(at, 9, 9, true, false));
        EXPECT_TRUE(mesh.MoveDisplayPoint(at, 9, 9, 0, 1));
    }
    // Node 0 is a real node, but no segment ends there, so there is no place to insert at.
    EXPECT_FALSE(mesh.InsertIntersectionOnCurve({1, 0, 0}, 0.5, &where));
    EXPECT_FALSE(mesh.InsertIntersectionOnMesh(std::nan(""), 0.3, &where));
    EXPECT_FALSE(mesh.SetPatchEnable({2, 0}, 1));
    EXPECT_FALSE(mesh.RemoveCurve(true, 3));
    EXPECT_EQ(mesh.GetGridSize(), (tagSIZE{2, 2}));

    // Without its border a line has nothing to be blended from.
    ASSERT_TRUE(mesh.RemoveCurve(false, 0));
    EXPECT_FALSE(mesh.InsertIntersectionOnMesh(0.2, 0.3, &where));
    ExpectWholeGrid(mesh);
}

TEST(MeshEditing, RandomEditsLeaveAWholeGrid) {
    for (unsigned seed = 0; seed < 12; ++seed) {
        std::mt19937 random(seed);
        // The raw engine is used because the standard fixes its numbers for a given seed, while
        // the distributions may differ between libraries. The limit is a divisor and must be above
        // zero.
        const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
        // Runs from 0.01 to 0.98, so it never hits 0 or 1, where the border lines stand.
        const auto share = [&] { return (1 + below(98)) / 100.0; };
        WCoonsPatchMesh mesh = MeshOver(seed % 2 ? Star() : CirclePath({}, 80000), {3, 2});
        PaintMotley(mesh);

        // Stops at the first failure, since edits to a grid that is already broken would only bury
        // the step that broke it.
        for (int step = 0; step < 80 && !testing::Test::HasFailure(); ++step) {
            MESH_CURVE_POINT at{below(2)};
            at.curve = below(static_cast<int>(mesh.GetCurves(at.horizontal).size()));
            at.node = below(mesh.GetCurves(at.horizontal)[at.curve].GetNumPoints() + 1);  // one past the end, too
            // Clears the selection and enables just the drawn node, so that the edits that work on
            // enabled nodes have this one to act on.
            mesh.ResetNodeEnable(0);
            mesh.SetNodeEnable(at, 1);

            WMeshCoord where;
            // The results of the edits are ignored on purpose: addresses and sizes may not fit the
            // mesh, and a refusal is as good as a success as long as the grid stays whole.
            const int edit = below(11);
            switch (edit) {
                case 0: mesh.InsertIntersectionOnMesh(share(), share(), &where); break;
                case 1: mesh.InsertIntersectionOnCurve(at, share(), &where); break;
                case 2: mesh.RemoveIntersection({below(6), below(6)}); break;
                case 3: mesh.ResizeMesh({1 + below(5), 1 + below(5)}, below(2), below(2)); break;
                case 4: mesh.InsertNodeOnCurve(at, share()); break;
                case 5: mesh.RemoveEnabledNodes(); break;
                case 6:
                    // Thinning out is tried with all nodes enabled, as a single one would give it
                    // little to do.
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

// Stands in for a screen and records what is drawn, so that tests can compare markers and segments
// and check that each chosen pen and brush is put back.
struct CountingSurface final : Transient::ISurface {
    void DrawPolyline(std::span<const tagPOINT>) override {}
    void DrawBezierPath(vek::PathView path) override {
        // Keeps only the two ends of a cubic, points 0 and 3, so each call must bring at least
        // four points. Anything after the first cubic would go unrecorded.
        segments.push_back({path.points[0].x, path.points[0].y, path.points[3].x, path.points[3].y});
    }
    void DrawNodeMarker(tagPOINT centre, tagSIZE size) override {
        markers.insert({centre.x, centre.y});
        sizes.push_back(size.cx);
    }
    void DrawLocationMarker(tagPOINT, tagSIZE) override { ++locations; }
    void SelectPen(const Transient::PenStyle&) override {
        ++pens;
        ++penChoices;
    }
    void RestorePen() override { --pens; }
    void SelectBrush(const Transient::BrushStyle&) override { ++brushes; }
    void RestoreBrush() override { --brushes; }

    // A multiset, because a marker drawn twice at one place has to show up as two.
    std::multiset<std::pair<int, int>> markers;
    std::vector<int> sizes;
    std::vector<std::array<int, 4>> segments;
    // Only ever goes up, while pens also goes down on restoring. Together they tell "never chosen"
    // from "chosen and put back".
    int penChoices = 0;
    int pens = 0;
    int brushes = 0;
    int locations = 0;
};

TEST(MeshDisplay, MarksEachCrossingOnceAndPutsItsToolsBack) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 90000, 60000), {3, 2});
    // The sizes are static and shared by all curves, and they outlast the test, so a test that
    // looks at markers sets them itself first.
    WMeshDisplayCurve::SetNodeSizes(5, 7, 3, 9, 11);
    CountingSurface surface;
    mesh.Display(&surface, {}, false, 0, {});

    // Each of the 12 crossings lies on two curves, yet only one of these may mark it.
    for (int row = 0; row <= 2; ++row) {
        for (int column = 0; column <= 3; ++column) {
            const tagPOINT p = GridPoint(mesh, {column, row});
            EXPECT_EQ(surface.markers.count({p.x, p.y}), 1u) << column << ',' << row;
        }
    }
    EXPECT_EQ(surface.pens, 0);
    EXPECT_EQ(surface.brushes, 0);
}

TEST(MeshDisplay, AHotControlPointTakesTheHoveredSizeAndEveryNodeItsTools) {
    const WCoonsPatchMesh mesh = MeshOver(CirclePath({}, 80000), {2, 2});
    WMeshDisplayCurve curve = mesh.GetCurves(true)[1];
    int control = -1;
    for (int node = 0; node < curve.GetNumPoints() && control < 0; ++node) {
        if (vek::IsControl(curve.GetDisplayPoints().types[node]))
            control = node;
    }
    ASSERT_GE(control, 0);
    ASSERT_TRUE(curve.SetNodeUser(control, 1));

    WMeshDisplayCurve::SetNodeSizes(5, 7, 3, 9, 11);
    CountingSurface hot, cold;
    curve.DisplayNode(&hot, control, 1);
    curve.DisplayNode(&cold, control, 0);
    // Of the five sizes set above, the fourth, 9, is the hovered one for control points and the
    // third, 3, the one at rest.
    EXPECT_THAT(hot.sizes, ElementsAre(9));
    EXPECT_THAT(cold.sizes, ElementsAre(3));
    // The same for the selected control points marked together.
    ASSERT_TRUE(curve.SetNodeEnable(control, 1));
    CountingSurface hotSelected, coldSelected;
    curve.DisplayEnabledUserControls(&hotSelected, 1);
    curve.DisplayEnabledUserControls(&coldSelected, 0);
    EXPECT_THAT(hotSelected.sizes, ElementsAre(9));
    EXPECT_THAT(coldSelected.sizes, ElementsAre(3));
    ASSERT_TRUE(curve.SetNodeEnable(control, 0));

    // Sizes never set draw no marker, but the pen and the brush are chosen and put back all the same.
    WMeshDisplayCurve::SetNodeSizes(0, 0, 0, 0, 0);
    CountingSurface unsized;
    curve.DisplayNode(&unsized, control, 0);
    curve.DisplayNode(&unsized, 0, 1);
    EXPECT_TRUE(unsized.sizes.empty());
    EXPECT_EQ(unsized.penChoices, 2);
    EXPECT_EQ(unsized.pens, 0);
    EXPECT_EQ(unsized.brushes, 0);
}

TEST(MeshDisplay, TheStationaryAndTheMovingPartShareTheSegments) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 90000, 60000), {3, 2});
    CountingSurface whole, parts;
    mesh.Display(&whole, {}, false, 0, {});
    // Three horizontal lines of three segments and four vertical lines of two: 9 + 8 = 17.
    ASSERT_EQ(whole.segments.size(), 17u);

    ASSERT_TRUE(mesh.SetNodeEnable({1, 1, 3}, 1));
    // Both passes draw on the same surface, first what stands still and then what moves with the
    // enabled node. A segment left out or drawn by both would spoil the permutation; the order
    // does not matter.
    mesh.Display(&parts, {}, false, 0, {});
    EXPECT_LT(parts.segments.size(), whole.segments.size());
    mesh.Display(&parts, {}, true, 0, {});
    EXPECT_TRUE(std::ranges::is_permutation(parts.segments, whole.segments));
    EXPECT_EQ(parts.pens, 0);
}

TEST(MeshDisplay, ACopyOfACurveIsNotInTheMiddleOfADrag) {
    const WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 90000, 60000), {3, 2});
    WMeshDisplayCurve::SetNodeSizes(5, 7, 3, 9, 11);
    WMeshDisplayCurve curve = mesh.GetCurves(true)[1];
    ASSERT_TRUE(curve.SetNodeEnable(3, 1));
    CountingSurface atRest, dragged;
    // The markers at rest are recorded before the curve is drawn as moving, since that second call
    // changes what the curve itself would draw next.
    curve.Display(&atRest, 1, -1, -1, -1);
    curve.DisplayWhileMoving(&dragged, 1);

    const WMeshDisplayCurve copy = curve;
    WMeshDisplayCurve assigned;
    assigned = curve;
    // Copy construction and copy assignment are separate code paths, so both are tried. Each copy
    // has to draw the markers of a curve at rest although its source is in mid-drag.
    for (const WMeshDisplayCurve* drawn : std::array<const WMeshDisplayCurve*, 2>{&copy, &assigned}) {
        CountingSurface surface;
        drawn->Display(&surface, 1, -1, -1, -1);
        EXPECT_EQ(surface.markers, atRest.markers);
    }
}

TEST(MeshDisplay, NodesOutsideACurveAreLeftAlone) {
    const WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 90000, 60000), {3, 2});
    WMeshDisplayCurve curve = mesh.GetCurves(true)[1];
    const WMeshDisplayCurve before = curve;
    const int count = curve.GetNumPoints();
    CountingSurface surface;
    for (const int node : {-2, -1, count, count + 4}) {
        SCOPED_TRACE(node);
        // The sevens are markers: a refused call must leave its output untouched.
        tagPOINT point{7, 7};
        double parameter = 7;
        EXPECT_FALSE(curve.GetDisplayNodeInfo(node, &point, nullptr, nullptr));
        EXPECT_EQ(point, (tagPOINT{7, 7}));
        EXPECT_FALSE(curve.SetNodeEnable(node, 1));
        EXPECT_FALSE(curve.SetNodeUser(node, 1));
        EXPECT_FALSE(curve.GetUVFromSegmentSplitRatio(&parameter, node, 0.5));
        EXPECT_EQ(parameter, 7);
        // Asking for a marker outside the curve counts as success but draws nothing, which the
        // count of locations further down confirms.
        EXPECT_TRUE(curve.DisplayAddMarkerOnCurve(&surface, node, 0.5));
        // A refusal to move is required of the other three addresses; for -1 this test makes no
        // demand.
        if (node != -1) {
            EXPECT_FALSE(curve.MoveNode(node, 900, 900));
        }
    }
    double parameter = 7;
    // Node 0 is inside the curve, but no segment ends there, so whatever needs a segment treats it
    // like an address outside.
    EXPECT_FALSE(curve.GetUVFromSegmentSplitRatio(&parameter, 0, 0.5));
    EXPECT_TRUE(curve.DisplayAddMarkerOnCurve(&surface, 0, 0.5));
    EXPECT_FALSE(curve.MoveCurveSegment(0, 900, 900, 0.5));
    EXPECT_EQ(surface.locations, 0);
    EXPECT_TRUE(std::ranges::equal(curve.GetLogicalPoints().points, before.GetLogicalPoints().points));

    // The last node names the last segment, so here a marker is really drawn.
    EXPECT_TRUE(curve.DisplayAddMarkerOnCurve(&surface, count - 1, 0.5));
    EXPECT_EQ(surface.locations, 1);
}

// Every curve of a grid made for the editor is cubics only, begins and ends exactly on the grid nodes of the curves
// it joins, lies at its even share across, and meets the other family at its even shares along.
TEST(MeshGrid, CurvesEndOnTheNodesTheyJoinAndLieAtTheirShares) {
    std::vector<VekCrv::Polycurve> contours = {
        BoxPath(0, 0, 120000, 60000), CirclePath({5000, -7000}, 80000), Star(),
        PolygonPath({{0, 0}, {90000, 0}, {90000, 30000}, {30000, 30000}, {30000, 90000}, {0, 90000}})};
    for (size_t n = 0; n < contours.size(); ++n) {
        for (const tagSIZE cells : {tagSIZE{1, 1}, tagSIZE{3, 2}, tagSIZE{5, 4}}) {
            const WCoonsPatchMesh mesh = MeshOver(contours[n], {cells.cx, cells.cy});
            ASSERT_EQ(mesh.GetCurves(false).size(), static_cast<size_t>(cells.cx + 1));
            ASSERT_EQ(mesh.GetCurves(true).size(), static_cast<size_t>(cells.cy + 1));
            for (const bool horizontal : {false, true}) {
                const auto& curves = mesh.GetCurves(horizontal);
                const auto& across = mesh.GetCurves(!horizontal);
                for (size_t i = 0; i < curves.size(); ++i) {
                    const WMeshCurve& curve = curves[i];
                    const vek::PathView path = curve.GetLogicalPoints();
                    // Starts at 1 because point 0 only begins the path and ends no segment.
                    for (size_t k = 1; k < path.size(); ++k) {
                        EXPECT_NE(vek::NodeKind(path.types[k]), vek::kNodeLineEnd)
                            << n << " " << horizontal << " " << i;
                    }
                    int first = -1, last = -1;
                    // Curve i of one family meets the first and the last curve of the other at
                    // their crossing number i. Its end points must equal those nodes exactly,
                    // without the tolerance of one unit allowed to inner crossings.
                    ASSERT_TRUE(across.front().GetGridPoint(static_cast<int>(i), &first));
                    ASSERT_TRUE(across.back().GetGridPoint(static_cast<int>(i), &last));
                    EXPECT_EQ(curve.GetPoint(0), across.front().GetPoint(first)) << n << " " << horizontal << " " << i;
                    EXPECT_EQ(curve.GetPoint(curve.GetNumPoints() - 1), across.back().GetPoint(last))
                        << n << " " << horizontal << " " << i;
                    const double cellsAcross = horizontal ? cells.cy : cells.cx;
                    EXPECT_DOUBLE_EQ(curve.GetCurveValue(), static_cast<double>(i) / cellsAcross) << n;
                    const std::vector<int> crossings = curve.GetIntersectionNodes();
                    const double cellsAlong = horizontal ? cells.cx : cells.cy;
                    for (size_t c = 0; c < crossings.size(); ++c) {
                        // Along a curve the count comes from the other family: crossing 2 on a
                        // horizontal line of five columns lies at 0.4.
                        EXPECT_NEAR(curve.GetPointUV(crossings[c]), static_cast<double>(c) / cellsAlong, 1e-9)
                            << n << " " << horizontal << " " << i << " " << c;
                    }
                    // The ends are compared exactly, as a parameter just short of 0 or 1 would
                    // leave the line not quite reaching the border.
                    EXPECT_EQ(curve.GetPointUV(0), 0.0);
                    EXPECT_EQ(curve.GetPointUV(curve.GetNumPoints() - 1), 1.0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace mesh_test
