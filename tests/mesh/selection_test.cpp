// Selecting the nodes of a grid line, asking what the selection allows, and picking nodes and segments.
#include <set>

#include "mesh/mesh_test.h"
#include "vekplatform/curve/node.h"

namespace mesh_test {
namespace {

using namespace vek;
using Nodes = std::set<int>;
using enum EMeshNodeEditCommand;

NODETYPE TypeOf(const WMeshCurve& curve, int node) {
    return curve.GetLogicalPoints().types[node];
}

/// The selected nodes that are not control points.
Nodes Selected(const WMeshCurve& curve) {
    Nodes nodes;
    for (int node = 0; node < curve.GetNumPoints(); ++node) {
        // Control points carry the same enabled flag once SetEnableArcNodes(1) or
        // ResetNodeEnable(1) has run, so the on-curve condition keeps them out of the sets
        // compared below.
        if (IsEnabled(TypeOf(curve, node)) && IsOnCurve(TypeOf(curve, node)))
            nodes.insert(node);
    }
    return nodes;
}

TEST(MeshSelection, ANewCurveOffersEveryNodeAndSelectsNone) {
    const WMeshCurve curve = GridLine();
    for (int node = 0; node < curve.GetNumPoints(); ++node) {
        EXPECT_FALSE(IsEnabled(TypeOf(curve, node))) << node;
        // The on-curve nodes 0, 3, 6 and 7 start out offered to the user, and the control points
        // 1, 2, 4 and 5 do not.
        EXPECT_EQ(IsUserNode(TypeOf(curve, node)), IsOnCurve(TypeOf(curve, node))) << node;
    }
    std::vector<WMeshCoord> crossings;
    curve.GetAllIntersections(crossings);
    // Only three of the four on-curve nodes are crossings: 0, 6 and 7, in columns 0 to 2 of row 2.
    // Node 3 lies between two columns.
    EXPECT_EQ(crossings, (std::vector<WMeshCoord>{{0, 2}, {1, 2}, {2, 2}}));
}

TEST(MeshSelection, TheCommandsOfferedFollowTheKindsOfNodesSelected) {
    const EMeshNodeEditCommand all[] = {AddNode,         ToCurve,    ToLine,   MakeCusp,  MakeSmooth,
                                        MakeSymmetrical, DeleteNode, SetColor, SetOpacity};
    // A command is offered as soon as one selected node can take it, so the row "all" is the union
    // of the rows above it. A node does not offer the kind it already has: the symmetrical node 3
    // lacks MakeSymmetrical and the cusp 6 lacks MakeCusp. Colour and opacity need a crossing,
    // which is why node 3 alone does not offer them.
    const struct {
        const char* name;
        Nodes selected;
        std::set<EMeshNodeEditCommand> offered;
    } cases[] = {
        {"nothing", {}, {}},
        {"a symmetrical node", {3}, {AddNode, ToLine, MakeCusp, MakeSmooth, DeleteNode}},
        {"a line's end at a crossing", {7}, {AddNode, ToCurve, DeleteNode, SetColor, SetOpacity}},
        {"the first node", {0}, {AddNode, DeleteNode, SetColor, SetOpacity}},
        {"a cusp at a crossing", {6}, {AddNode, ToLine, MakeSmooth, MakeSymmetrical, DeleteNode, SetColor, SetOpacity}},
        {"all",
         {0, 3, 6, 7},
         {AddNode, ToCurve, ToLine, MakeCusp, MakeSmooth, MakeSymmetrical, DeleteNode, SetColor, SetOpacity}},
    };
    for (const auto& c : cases) {
        WMeshCurve curve = GridLine();
        for (const int node : c.selected)
            ASSERT_TRUE(curve.SetNodeEnable(node, 1));
        ASSERT_EQ(Selected(curve), c.selected) << c.name;
        for (const EMeshNodeEditCommand command : all)
            EXPECT_EQ(curve.EnableNodeEditCommand(command), c.offered.contains(command))
                << c.name << ", " << int(command);
        // The row "all" offers all nine commands listed, so 10 can be none of them, and it is
        // refused whatever is selected.
        EXPECT_FALSE(curve.EnableNodeEditCommand(static_cast<EMeshNodeEditCommand>(10))) << c.name;
    }
}

TEST(MeshSelection, CountsAndReportsTheSelectedNodes) {
    WMeshCurve curve = GridLine();
    // The outputs start with values that no right answer has, so a call that leaves them alone is
    // noticed: a failed search must write -1, and the list of crossings must be emptied, not
    // appended to.
    int first = 0;
    WMeshCoord at{7, 7};
    std::vector<WMeshCoord> crossings{{5, 5}};
    EXPECT_FALSE(curve.GetFirstEnabledNode(&first));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(curve.EnableNodeRemoval(&first, &at), 0);
    curve.GetEnabledIntersections(crossings);
    EXPECT_TRUE(crossings.empty());

    ASSERT_TRUE(curve.SetNodeEnable(3, 1));
    ASSERT_TRUE(curve.SetNodeEnable(6, 1));
    ASSERT_TRUE(curve.SetNodeEnable(7, 1));
    // The counters are added to, not reset: 10 line nodes become 11 through node 7, so one
    // NodeInfo can gather the counts of several curves. Nodes 3 and 6 are the two curve nodes, one
    // symmetrical and one a cusp.
    WMeshCurve::NodeInfo info{.lineNodes = 10};
    curve.GetEnabledNodeInfo(info);
    EXPECT_EQ(info.lineNodes, 11);
    EXPECT_EQ(info.firstNodes, 0);
    EXPECT_EQ(info.curveNodes, 2);
    EXPECT_EQ(info.cusps, 1);
    EXPECT_EQ(info.smooth, 0);
    EXPECT_EQ(info.symmetrical, 1);
    EXPECT_EQ(curve.EnableNodeRemoval(&first, &at), 3);
    EXPECT_EQ(first, 3);
    // The first of the three removable nodes is node 3, which is at no crossing, and its
    // coordinate comes back as -1, -1.
    EXPECT_EQ(at, (WMeshCoord{-1, -1}));
    curve.GetEnabledIntersections(crossings);
    EXPECT_EQ(crossings, (std::vector<WMeshCoord>{{1, 2}, {2, 2}}));
    EXPECT_TRUE(curve.GetFirstEnabledNode(&first));
    EXPECT_EQ(first, 3);

    // A node that is not offered to the user is selected all the same, but is not the first offered.
    ASSERT_TRUE(curve.SetNodeUser(3, 0));
    EXPECT_FALSE(IsUserNode(TypeOf(curve, 3)));
    EXPECT_TRUE(curve.GetFirstEnabledNode(&first));
    EXPECT_EQ(first, 6);
    ASSERT_TRUE(curve.SetNodeUser(3, 3));
    EXPECT_TRUE(IsUserNode(TypeOf(curve, 3)));

    // Withdrawing the offer from the whole curve leaves the selection as it was, but
    // GetFirstEnabledNode needs both flags and now finds nothing.
    curve.ResetNodeUser();
    EXPECT_FALSE(curve.GetFirstEnabledNode(&first));
    EXPECT_EQ(Selected(curve), (Nodes{3, 6, 7}));
    // The last point is node 7, so 8 is the first index out of range.
    EXPECT_FALSE(curve.SetNodeEnable(8, 1));
    EXPECT_FALSE(curve.SetNodeUser(8, 1));
}

TEST(MeshSelection, AllNodesAreSelectedOrNone) {
    WMeshCurve curve = GridLine();
    curve.ResetNodeEnable(1);
    for (int node = 0; node < curve.GetNumPoints(); ++node)
        EXPECT_TRUE(IsEnabled(TypeOf(curve, node))) << node;
    curve.ResetNodeEnable(0);
    for (int node = 0; node < curve.GetNumPoints(); ++node)
        EXPECT_FALSE(IsEnabled(TypeOf(curve, node))) << node;
}

TEST(MeshSelection, NodesBetweenTwoCrossingsAreSetOrToggledTogether) {
    const struct {
        const char* name;
        Nodes before;
        // Only the columns of the two ends count: the row "disabled" passes row 4 although the
        // curve runs along row 2, and still clears nodes 0, 3 and 6.
        WMeshCoord from, to;
        // With toggle set, enable is ignored: of nodes 0, 3 and 6 only 3 was selected, so 0 and 6
        // end up selected. With exclusive set, the nodes at the two ends are left out.
        int enable, toggle, exclusive;
        bool result;
        Nodes after;
    } cases[] = {
        {"enabled", {}, {0, 2}, {2, 2}, 1, 0, 0, true, {0, 3, 6, 7}},
        {"without the ends", {}, {0, 2}, {2, 2}, 1, 0, 1, true, {3, 6}},
        {"disabled", {0, 3, 6, 7}, {0, 4}, {1, 4}, 0, 0, 0, true, {7}},
        {"toggled", {3}, {0, 2}, {1, 2}, 0, 1, 0, true, {0, 6}},
        {"from a column the curve does not cross", {3}, {5, 2}, {2, 2}, 1, 0, 0, false, {3}},
        {"to a column the curve does not cross", {3}, {0, 2}, {5, 2}, 0, 0, 0, true, {3}},
    };
    for (const auto& c : cases) {
        WMeshCurve curve = GridLine();
        for (const int node : c.before)
            curve.SetNodeEnable(node, 1);
        EXPECT_EQ(curve.SetMultipleNodeEnable(c.from, c.to, c.enable, c.toggle, c.exclusive), c.result) << c.name;
        EXPECT_EQ(Selected(curve), c.after) << c.name;
    }
}

TEST(MeshSelection, TheControlPointsOfSelectedCurveNodesJoinAndLeaveTheSelection) {
    WMeshCurve curve = GridLine();
    ASSERT_TRUE(curve.SetNodeEnable(6, 1));
    // Only the two flags that SetEnableArcNodes changes are kept, so the other type bits of the
    // control points do not disturb the comparison.
    const auto controls = [&] {
        std::vector<NODETYPE> flags;
        for (const int node : {1, 2, 4, 5})
            flags.push_back(TypeOf(curve, node) & (kNodeEnabled | kNodeUser));
        return flags;
    };
    const NODETYPE both = kNodeEnabled | kNodeUser;
    curve.SetEnableArcNodes(0);
    EXPECT_EQ(controls(), (std::vector<NODETYPE>{0, 0, 0, 0}));
    curve.SetEnableArcNodes(1);
    // Points 4 and 5 shape the segment that ends at the selected node 6. Points 1 and 2 belong to
    // the segment ending at node 3, which is not selected.
    EXPECT_EQ(controls(), (std::vector<NODETYPE>{0, 0, both, both}));
    curve.SetEnableArcNodes(1);
    EXPECT_EQ(controls(), (std::vector<NODETYPE>{0, 0, both, both}));
    curve.SetEnableArcNodes(0);
    EXPECT_EQ(controls(), (std::vector<NODETYPE>{0, 0, 0, 0}));
    EXPECT_EQ(Selected(curve), (Nodes{6}));
}

TEST(MeshSelection, AMarqueeTogglesTheOfferedNodesInside) {
    WMeshCurve curve = GridLine();
    // Corners in either order.
    curve.MarqueeNodeEnable({6500, -100}, {2500, 100});
    EXPECT_EQ(Selected(curve), (Nodes{3, 6}));
    // Toggling shows in the second marquee: node 3 was selected and drops out, node 0 joins, and
    // node 6 at x = 6000 lies outside and keeps its state.
    curve.MarqueeNodeEnable({0, 100}, {3500, -100});
    EXPECT_EQ(Selected(curve), (Nodes{0, 6}));

    const std::vector<tagPOINT> band{{2500, -500}, {9500, -500}, {9500, 500}, {2500, 500}};
    // The band also covers node 7, but a node that is not offered is passed over. Only 3 and 6
    // change places, and the second call changes them back.
    curve.SetNodeUser(7, 0);
    curve.IrregularMarqueeNodeEnable(band.data(), band.size());
    EXPECT_EQ(Selected(curve), (Nodes{0, 3}));
    curve.IrregularMarqueeNodeEnable(band.data(), band.size());
    EXPECT_EQ(Selected(curve), (Nodes{0, 6}));
}

TEST(MeshSelection, PicksTheNodeOrSegmentUnderThePointer) {
    tagRECT pick{};
    WMeshCurve::CreatePickRect({10, 20}, 5, &pick);
    EXPECT_EQ(pick, (tagRECT{5, 15, 15, 25}));

    const WMeshCurve curve = GridLine();
    const struct {
        tagPOINT at;
        int node;
    } nodes[] = {{{3040, -60}, 3}, {{8950, 90}, 7}, {{7500, 0}, -1}, {{3000, 500}, -1}};
    for (const auto& c : nodes) {
        // A miss must overwrite the 99 with -1. The point (7500, 0) is on the curve, yet no node
        // lies within 100 of it.
        int node = 99;
        WMeshCurve::CreatePickRect(c.at, 100, &pick);
        EXPECT_EQ(curve.HitTestNode(pick, &node), c.node >= 0) << c.at.x;
        EXPECT_EQ(node, c.node) << c.at.x;
    }

    int node = 99;
    double t = -1;
    WMeshCurve::CreatePickRect({7500, 50}, 100, &pick);
    ASSERT_TRUE(curve.HitTestCurve(pick, {7500, 50}, &node, &t));
    // A segment is named by the node at its end: 7500 is halfway from node 6 at 6000 to node 7 at
    // 9000, hence node 7 and t = 0.5.
    EXPECT_EQ(node, 7);
    EXPECT_NEAR(t, 0.5, 1e-3);
    WMeshCurve::CreatePickRect({7500, 5000}, 100, &pick);
    EXPECT_FALSE(curve.HitTestCurve(pick, {7500, 5000}, &node, &t));
    EXPECT_EQ(node, -1);
}

}  // namespace
}  // namespace mesh_test
