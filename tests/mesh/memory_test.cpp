// When memory runs out, mesh operations fail as they do for a refusal, and leave what they were given as it was.
#include <functional>

#include "mesh/grid/generator.h"
#include "mesh/mesh_test.h"
#include "support/failing_allocation.h"

namespace mesh_test {
namespace {

using support::FailingAllocation;
using support::ForEachFailure;

/// Everything that a curve holds.
struct CurveState {
    std::vector<tagPOINT> points;
    // Compared apart from the logical points, so an edit that changed one set and then ran out of
    // memory before the other is noticed.
    std::vector<tagPOINT> display;
    std::vector<NODETYPE> types;
    std::vector<WMeshCoord> coords;
    std::vector<double> parameters;
    // Compares member by member, parameters included, with no tolerance: a curve left alone has
    // the very same numbers.
    bool operator==(const CurveState&) const = default;
};

// Copies everything out of the curve, so the result stays as it is when the curve is edited later.
// The braces follow the order of the fields; the empty pair is for the coordinates, which the loop
// below adds, one for each node.
CurveState StateOf(const WMeshCurve& curve) {
    CurveState state{{curve.GetLogicalPoints().points.begin(), curve.GetLogicalPoints().points.end()},
                     {curve.GetDisplayPoints().points.begin(), curve.GetDisplayPoints().points.end()},
                     {curve.GetLogicalPoints().types.begin(), curve.GetLogicalPoints().types.end()},
                     {},
                     {curve.GetUVValues().begin(), curve.GetUVValues().end()}};
    for (int node = 0; node < curve.GetNumPoints(); ++node)
        curve.GetNodeInfo(node, nullptr, nullptr, &state.coords.emplace_back());
    return state;
}

/// A coloured 3 by 2 grid whose middle row has a selected ordinary node on a cubic.
WCoonsPatchMesh SelectedMesh() {
    WCoonsPatchMesh mesh = MeshOver(CirclePath({}, 80000), {3, 2});
    PaintMotley(mesh);
    // The new node splits the cubic that ends at node 3 and takes that number itself, while the
    // old end moves on to 6. The next line therefore selects the new node, not a crossing.
    EXPECT_TRUE(mesh.InsertNodeOnCurve({true, 1, 3}, 0.5));
    EXPECT_TRUE(mesh.SetNodeEnable({true, 1, 3}, 1));
    return mesh;
}

TEST(MeshMemory, AFailedCurveEditLeavesTheCurveAsItWas) {
    // Row 1 is the middle one, with the selected node. The curve is copied, as the mesh it comes
    // from lasts no longer than this statement.
    const WMeshDisplayCurve original = SelectedMesh().GetCurves(true)[1];
    // The cases name nodes 3 and 6, which must be ends of cubics and not control points.
    ASSERT_TRUE(vek::IsCurveEnd(original.GetLogicalPoints().types[3]));
    struct Case {
        const char* name;
        // Some edits answer yes or no and others a number; int holds both, with false as 0.
        std::function<int(WMeshCurve&)> edit;
        // Reduction is the one case here that answers true: a node that it could not take away
        // simply stays.
        int failure;  ///< What the edit answers then.
    };
    const Case cases[] = {
        {"a node in a cubic", [](WMeshCurve& c) { return c.InsertNode(6, 0.3, 0, -1, nullptr); }, false},
        {"an intersection", [](WMeshCurve& c) { return c.InsertIntersection(6, 0.3, -1).has_value(); }, false},
        {"removal", [](WMeshCurve& c) { return c.RemoveEnabledNodes(); }, false},
        {"reduction", [](WMeshCurve& c) { return c.ReduceEnabledNodes(900); }, true},
        {"to lines", [](WMeshCurve& c) { return c.ChangeEnabledNodeSegmentType(WMeshCurve::ENodeSegmentType::Line); },
         0},
        {"to cusps", [](WMeshCurve& c) { return c.ChangeEnabledNodeContType(WMeshCurve::ENodeContType::Cusp); }, 0},
        {"a move", [](WMeshCurve& c) { return c.MoveNode(-1, 3000, -2000); }, false},
        {"a move of one node", [](WMeshCurve& c) { return c.MoveSingleNode(3, 3000, -2000); }, false},
        {"automatic reduction", [](WMeshCurve& c) { return c.AutoReduce(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit is tried with allocations that fail, and the check sees the curve and the
        // answer after each failure.
        const int failures = ForEachFailure(
            original, [&](WMeshDisplayCurve& curve) { return c.edit(curve); },
            [&](const WMeshDisplayCurve& curve, int answer) {
                EXPECT_EQ(answer, c.failure);
                EXPECT_TRUE(StateOf(curve) == StateOf(original));
            });
        // Without a failure the check would not have run, and the case would pass without testing
        // anything.
        EXPECT_GT(failures, 0);
    }
}

TEST(MeshMemory, AFailedGridEditLeavesCurvesAndColoursInStep) {
    WCoonsPatchMesh coarse = MeshOver(BoxPath(0, 0, 90000, 60000), {1, 2});
    PaintMotley(coarse);
    coarse.SetInterpolationAccuracy(2);
    struct Case {
        const char* name;
        // Only a reference, so the meshes must outlive the table.
        const WCoonsPatchMesh& mesh;
        std::function<bool(WCoonsPatchMesh&)> edit;
        // True for the single line and the linear form. An edit made of several steps, such as two
        // lines, may keep the steps done before the failure, provided that curves and colours
        // still fit each other.
        bool unchanged;  ///< Whether a failure leaves the mesh as it was, not only whole.
        bool refused =
            true;  ///< Whether a failure is reported; a grid that only keeps nodes it could lose is no failure.
    };
    const WCoonsPatchMesh selected = SelectedMesh();
    const Case cases[] = {
        {"a line", selected,
         [](WCoonsPatchMesh& mesh) {
             int index = -1;
             return mesh.InsertIntersectionCurve(&index, true, 0.3, true);
         },
         true},
        {"a line through a node", selected,
         [](WCoonsPatchMesh& mesh) {
             WMeshCoord where;
             return mesh.InsertIntersectionOnCurve({false, 1, 3}, 0.5, &where);
         },
         false},
        {"two lines", selected,
         [](WCoonsPatchMesh& mesh) {
             WMeshCoord where;
             return mesh.InsertIntersectionOnMesh(0.4, 0.7, &where);
         },
         false},
        {"a new size", selected,
         [](WCoonsPatchMesh& mesh) {
             return mesh.ResizeMesh({4, 3}, 0, 0);
         },
         false},
        {"removal of the selection", selected, [](WCoonsPatchMesh& mesh) { return mesh.RemoveEnabledNodes(); }, false},
        {"the linear form", coarse, [](WCoonsPatchMesh& mesh) { return mesh.ConvertToLinearApproximation(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record holds the mesh as bytes, so one comparison covers its curves and colours.
        const Bytes before = Written(c.mesh);
        // A record that could not be written is empty, and two empty ones would compare as equal.
        ASSERT_FALSE(before.empty());
        const int failures = ForEachFailure(c.mesh, c.edit, [&](const WCoonsPatchMesh& mesh, bool answer) {
            EXPECT_FALSE(answer);
            ExpectWholeGrid(mesh);
            // The record is written and compared only for the cases that promise an unchanged
            // mesh; for the others a whole grid is enough.
            EXPECT_TRUE(!c.unchanged || Written(mesh) == before);
        });
        EXPECT_GT(failures, 0);
    }
}

TEST(MeshMemory, WhatIsMadeForTheCallerIsNothingWhenMemoryRunsOut) {
    const WCoonsPatchMesh mesh = SelectedMesh();
    // Written before allocations are made to fail, since the last case reads it and needs a
    // complete record.
    const Bytes record = Written(mesh);
    struct Case {
        const char* name;
        std::function<bool(const WCoonsPatchMesh&)> make;  ///< Whether it gave something.
    };
    const Case cases[] = {
        {"the contour",
         [](const WCoonsPatchMesh& m) {
             // Starts at -1, so a failure must set it to 0 to count as nothing given. If it were
             // left alone, the return below would answer true and the check would fail.
             int count = -1;
             tagPOINT* points = nullptr;
             NODETYPE* types = nullptr;
             const bool made = m.GetContourPath(&count, &points, &types);
             // The two arrays belong to the caller and go with delete[], even when only one of
             // them was made.
             const std::unique_ptr<tagPOINT[]> ownedPoints(points);
             const std::unique_ptr<NODETYPE[]> ownedTypes(types);
             EXPECT_EQ(made, count > 0 && points && types);
             return made || count != 0 || points || types;
         }},
        {"the render form", [](const WCoonsPatchMesh& m) { return RenderFormOf(m) != nullptr; }},
        {"a moved render form",
         [](const WCoonsPatchMesh& m) {
             // Either step can run out of memory. The first result is tested before it is used, so
             // a missing form counts as nothing made.
             const auto form = RenderFormOf(m);
             return form && std::unique_ptr<WCoonsMesh>(form->GetTransformedMesh(nullptr)) != nullptr;
         }},
        {"a record",
         [](const WCoonsPatchMesh& m) {
             unsigned char* buffer = nullptr;
             const int length = WriteMesh(&m, buffer, WMesh::kCurrentVersion, {});
             // This buffer goes with free, unlike the arrays of the contour. On failure it may be
             // null, which free accepts.
             std::free(buffer);
             return length != 0 || buffer;
         }},
        {"a mesh read from a record",
         [&](const WCoonsPatchMesh&) {
             // Ignores the mesh it is given and reads the record written above; what fails here is
             // the building of a new mesh.
             return std::unique_ptr<WCoonsPatchMesh>(ReadMesh(record.data(), {})) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int failures = ForEachFailure(
            mesh, [&](WCoonsPatchMesh& m) { return c.make(m); },
            [](const WCoonsPatchMesh&, bool made) { EXPECT_FALSE(made); });
        EXPECT_GT(failures, 0);
    }
}

TEST(MeshMemory, TheGridGeneratorSaysThatMemoryRanOut) {
    using VekGfx::mesh::GridResult;
    const VekCrv::Polycurve contour = CirclePath({}, 80000);
    // Kept outside the two functions because the check receives only a yes or no. The edit stores
    // the exact answer here, and the check reads it.
    GridResult result = GridResult::Done;
    int outOfMemory = 0;
    ForEachFailure(
        WMesh(),
        [&](WMesh& mesh) {
            result = VekGfx::mesh::GenerateMeshGrid(mesh, contour, {.rows = 2, .columns = 3});
            return result == GridResult::Done;
        },
        [&](const WMesh& mesh, bool) {
            // A curve that cannot be made is refused as such.
            EXPECT_TRUE(result == GridResult::OutOfMemory || result == GridResult::CurveRefused);
            // Adds 1 when the answer was lack of memory. The count shows that this answer does
            // occur, as the expectation above would also hold if each failure were reported as a
            // refused curve.
            outOfMemory += result == GridResult::OutOfMemory;
            // The curves made before the failure stay, each of them whole.
            for (const bool horizontal : {false, true}) {
                for (const WMeshCurve& curve : mesh.GetCurves(horizontal))
                    EXPECT_TRUE(VekCrv::IsValidCurve(curve.GetLogicalPoints().types));
            }
        });
    EXPECT_GT(outOfMemory, 0);

    WColoredMesh colored(DefaultContext());
    const MATRIX identity;
    // Declared after the mesh and the matrix, so that their own construction is over before
    // allocations are counted.
    const FailingAllocation failing(5);
    EXPECT_FALSE(colored.Create({3, 2}, static_cast<int>(contour.size()), contour.GetPoints(), &identity,
                                contour.GetNodeTypes(), nullptr, nullptr));
    // Shows that an allocation did fail, so the refusal above cannot be put down to the arguments
    // alone.
    EXPECT_TRUE(failing.Failed());
}

}  // namespace
}  // namespace mesh_test
