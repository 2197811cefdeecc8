/*
 * Checks selecting, picking and editing nodes in place on paths of points and types. Nodes are
 * marked by a flag in their type, and the edits act on what is marked. They work within the
 * storage they are given and return the new number of points, so the helpers make room beforehand
 * and cut the path to size afterwards. A final test applies long series of random edits and checks
 * the path after each one.
 */
#include "vekplatform/curve/node_editor.h"

#include <cstdlib>

#include "curve_samples.h"

namespace samples {
namespace {

using Indices = std::vector<int>;

Indices Enabled(const Polycurve& path) {
    Indices enabled;
    for (int i = 0; i < path.GetNumPoints(); ++i) {
        if (vek::IsEnabled(path.types()[i]))
            enabled.push_back(i);
    }
    return enabled;
}

// Works on a copy and adds to the selection already there. The handles beside a node are marked
// with it.
Polycurve Selected(Polycurve path, std::initializer_list<int> nodes) {
    for (const int node : nodes)
        CRV_EnableNodeDC(path.types(), node, true);
    return path;
}

/// Deletes the selection and answers the runs, three numbers for each.
Indices Delete(Polycurve& path) {
    CRV_DELETEDRUN* runs = nullptr;
    int runCount = 0;
    const int count = CRV_NodeEditDeleteEnabledEx(path.edit(), &runs, &runCount);
    // Adds up the runs independently of the returned count: seven points with five deleted and two
    // inserted must leave four.
    int accounted = path.GetNumPoints();
    Indices numbers;
    for (const CRV_DELETEDRUN& run : std::span(runs, runCount)) {
        numbers.insert(numbers.end(), {run.start, run.deleted, run.inserted});
        accounted += run.inserted - run.deleted;
    }
    // The array of runs belongs to the caller and is released with free, so it must not be used
    // after this.
    std::free(runs);
    EXPECT_EQ(count, accounted);
    path.Resize(accounted);
    return numbers;
}

/// Runs an edit that needs `room` more entries at most.
template <typename Edit>
void Grow(Polycurve& path, size_t room, Edit edit) {
    const int count = path.GetNumPoints();
    // The edit sees the enlarged storage together with the old count. A negative result means
    // failure, and the path then returns to its old length.
    path.Resize(count + room);
    const int result = edit(path.edit(), count);
    path.Resize(result < 0 ? count : result);
}

Polycurve TwoCubics() {
    Polycurve path = Polyline({{-900, 0}});
    path.CubicTo({-600, 500}, {-300, 400}, {0, 0});
    path.CubicTo({600, 800}, {900, 0}, {1200, 0});
    return path;
}

TEST(NodeSelection, TakesHandlesAlongAlsoAcrossTheSeam) {
    // Index 99 does not exist and is ignored. Point 12 closes the circle at point 0, so selecting
    // 0 also takes 12 and the handle 11 before it.
    Polycurve circle = Selected(Circle({0, 0}, 1000), {0, 99});
    EXPECT_EQ(Enabled(circle), (Indices{0, 1, 11, 12}));
    CRV_MarqueeCurveNodeEnableDC(circle.edit(), {1100, -10}, {-10, 1100});
    EXPECT_EQ(Enabled(circle), (Indices{2, 3, 4}));
    CRV_DisableAllNodesDC(circle.types());
    EXPECT_EQ(circle, Circle({0, 0}, 1000));
}

TEST(NodeSelection, PicksOnlyWhatIsOffered) {
    // The handle at (-300, 400) can only be picked while its node 3 is selected.
    const tagRECT aroundHandle{-310, 390, -290, 410};
    EXPECT_EQ(CRV_NodeHit(aroundHandle, TwoCubics()), -1);
    EXPECT_EQ(CRV_NodeHit(aroundHandle, Selected(TwoCubics(), {3})), 2);
    // Three nodes lie in this rectangle. Node 3 wins because it is nearest to the middle at (50,
    // 0). Top and bottom may come in either order.
    EXPECT_EQ(CRV_NodeHit({-2000, 50, 2100, -50}, TwoCubics()), 3);

    const Polycurve path = Polyline({{0, 500}, {100, 500}}) + OneCubic(kParabola);
    double t = -1;
    // The rectangle is within the bounds of the parabola but does not touch the curve itself.
    EXPECT_EQ(CRV_PathHit({3000, 3000, 3100, 3100}, {3050, 3050}, t, path), -1);
    // The point is off the curve at right angles to (4500, 2250), so the nearest parameter is
    // still 0.5. A segment is named by the index of its last point.
    EXPECT_EQ(CRV_PathHit({4400, 2150, 4600, 2350}, {4510, 2240}, t, path), 5);
    EXPECT_NEAR(t, 0.5, 1e-9);
    EXPECT_EQ(CRV_PathHit({20, 495, 30, 505}, {25, 502}, t, path), 1);
    EXPECT_EQ(t, 0.25);
}

TEST(NodeEdit, DeletingAnAddedNodeRestoresTheCurve) {
    Polycurve path = OneCubic(kSCurve);
    EXPECT_EQ(CRV_Add(path.edit(), 4, 3, 0.3), -1) << "there is no room";
    Grow(path, 3, [](vek::PathSpan storage, int count) { return CRV_Add(storage, count, 3, 0.3); });
    // At t = 0.3, y is 27000 · 0.3 · 0.7 · 0.4 = 2268.
    EXPECT_EQ(path.points()[3], (tagPOINT{2700, 2268}));
    path = Selected(path, {3});
    // From index 1 on, the node and the four handles around it give way to two new handles, which
    // makes one cubic again.
    EXPECT_EQ(Delete(path), (Indices{1, 5, 2}));
    EXPECT_LE(Separation(path, OneCubic(kSCurve)), 3);
}

TEST(NodeEdit, DeletionAtEndsAndSeams) {
    Polycurve open = Selected(Polyline({{0, 0}, {1, 0}, {2, 5}, {3, 0}, {4, 0}}), {0, 2, 4});
    // The starts of the runs refer to the path as it was before the deletion.
    EXPECT_EQ(Delete(open), (Indices{0, 1, 0, 2, 1, 0, 4, 1, 0}));
    EXPECT_EQ(open, Polyline({{1, 0}, {3, 0}}));

    Polycurve closed = Selected(Box(0, 0, 9, 9) + Polyline({{0, 0}, {1, 0}}), {0, 6});
    // When the start of the box goes, its closing point at index 4 is replaced by a copy of the
    // new start. Deleting node 6 would leave a lone point, so its whole subpath goes.
    EXPECT_EQ(Delete(closed), (Indices{0, 1, 0, 4, 1, 1, 5, 2, 0}));
    EXPECT_EQ(closed, Polygon({{9, 0}, {9, 9}, {0, 9}}));
}

TEST(NodeEdit, LinesBecomeCurvesAndBack) {
    const Polycurve lines = Selected(Polyline({{0, 0}, {300, 0}, {300, 300}}), {1});
    Polycurve path = lines;
    Grow(path, 2, CRV_NodeEditToCurveEnabled);
    // Only the line ending at the selected node is converted, with its handles at a third and two
    // thirds.
    EXPECT_EQ(Points(path), (std::vector<tagPOINT>{{0, 0}, {100, 0}, {200, 0}, {300, 0}, {300, 300}}));
    path.Resize(CRV_NodeEditToLineEnabled(path.edit()));
    EXPECT_EQ(path, lines);
}

TEST(NodeEdit, ContinuityIsSetAndKeptWhileDragging) {
    Polycurve path = Selected(TwoCubics(), {3});
    const auto handles = [&] { return std::vector{path.points()[2], path.points()[4]}; };
    CRV_NodeEditSetContEnabled(path.edit(), CRV_CONTINUITY::Smooth);
    // The handles are 500 and 1000 long. Both keep their length and are turned onto a common line.
    EXPECT_EQ(handles(), (std::vector<tagPOINT>{{-500, 0}, {1000, 0}}));
    CRV_MOVINGINFO(path, 4).MoveEnabledCurve(path.GetPoints(), -1000, 700, false);
    // The dragged handle moves to (0, 700), and the other one swings round to stay opposite with
    // its length of 500.
    EXPECT_EQ(handles(), (std::vector<tagPOINT>{{0, -500}, {0, 700}}));

    CRV_NodeEditSetContEnabled(path.edit(), CRV_CONTINUITY::Symmetrical);
    CRV_MOVINGINFO(path, 2).MoveEnabledCurve(path.GetPoints(), 50, 0, false);
    // Symmetry first evens out 500 and 700 to 600. Dragging one handle by 50 then mirrors the
    // other.
    EXPECT_EQ(handles(), (std::vector<tagPOINT>{{50, -600}, {-50, 600}}));

    // A node normally takes its handles along. With the last argument true it moves alone, so only
    // the first drag shifts them.
    CRV_MOVINGINFO(path, 3).MoveEnabledCurve(path.GetPoints(), 10, 10, false);
    CRV_MOVINGINFO(path, 3).MoveEnabledCurve(path.GetPoints(), 5, 0, true);
    EXPECT_EQ(path.points()[3], (tagPOINT{15, 10}));
    EXPECT_EQ(handles(), (std::vector<tagPOINT>{{60, -590}, {-40, 610}}));
    EXPECT_FALSE(CRV_MOVINGINFO(TwoCubics(), 3).HasNodeToMove());
}

TEST(NodeEdit, ADraggedSegmentFollowsTheHand) {
    Polycurve path = OneCubic(kParabola);
    CRV_MOVINGINFO(path, 3, 3, 1.0 / 3).MoveEnabledCurve(path.GetPoints(), -400, 700, false);
    // The point that was grabbed, (3000, 1000), must follow the whole drag, while the end nodes
    // stay where they are.
    EXPECT_EQ(CRV_GetPointOnCurve(path, 3, 1.0 / 3), (tagPOINT{2600, 1700}));
    EXPECT_EQ(path.points()[3], kParabola[3]);
}

void EditAtRandom(Polycurve& path, Random& random) {
    // The index can be one past the last point, so edits are also tried on a node that does not
    // exist.
    const int node = random.Below(path.size() + 1);
    const tagPOINT offset = random.Point(500);
    const double t = random.Below(11) / 10.0;
    switch (random.Below(10)) {
        case 0: Delete(path); break;
        case 1: path.Resize(CRV_NodeEditToLineEnabled(path.edit())); break;
        // A line gains two handles when it becomes a curve, so twice the size is always enough.
        case 2: Grow(path, 2 * path.size(), CRV_NodeEditToCurveEnabled); break;
        case 3: path.Resize(CRV_NodeEditReduceEnabled(path.edit(), random.Below(100))); break;
        case 4: CRV_NodeEditSetContEnabled(path.edit(), static_cast<CRV_CONTINUITY>(random.Below(4))); break;
        case 5: CRV_MOVINGINFO(path, node).MoveEnabledCurve(path.GetPoints(), offset.x, offset.y, t > 0.5); break;
        case 6:
            CRV_MOVINGINFO(path, node, node, t).MoveEnabledCurve(path.GetPoints(), offset.x, offset.y, false);
            break;
        default: Grow(path, 3, [&](vek::PathSpan storage, int count) { return CRV_Add(storage, count, node, t); });
    }
}

TEST(NodeEdit, RandomEditsLeaveAValidPath) {
    for (unsigned seed = 0; seed < 30; ++seed) {
        Random random(seed);
        Polycurve path = Circle({0, 0}, 3000) + TwoCubics() + Polyline({{7, 7}}) + Box(0, 0, 900, 900);
        // An empty path has to end the loop, because drawing a node below zero points would divide
        // by zero.
        for (int step = 0; step < 100 && !path.empty(); ++step) {
            CRV_DisableAllNodes(path.types());
            // Both draws may name the same node. Elements in braces are evaluated from left to
            // right, so a seed gives the same series of edits again.
            path = Selected(path, {random.Below(path.size()), random.Below(path.size())});
            EditAtRandom(path, random);
            ASSERT_TRUE(IsWellFormed(path)) << "seed " << seed << ", step " << step;
        }
    }
}

}  // namespace
}  // namespace samples
