// Selecting and picking nodes and segments.
#include "curve/edge.h"
#include "curve/editor/joint.h"
#include "vekplatform/curve/node_editor.h"
#include "vekplatform/math/rect.h"

using namespace vek;
using namespace VekCrv;

namespace {

void Enable(NODETYPE& type, bool enable) {
    type = WithNodeFlags(type, kNodeEnabled, enable);
}

void EnableHandles(std::span<NODETYPE> types, const Joint& joint, bool enable) {
    for (const auto entry : {joint.before, joint.after}) {
        if (entry && IsHandle(types, entry))
            Enable(types[*entry], enable);
    }
}

}  // namespace

// Changes both entries of a seam but no handles. An index outside the path is ignored.
void CRV_EnableNodeWithoutArcsDC(std::span<NODETYPE> types, int node, bool enable) {
    if (node < 0 || std::cmp_greater_equal(node, types.size()))
        return;
    const Joint joint(types, node);
    Enable(types[joint.arrival], enable);
    Enable(types[joint.departure], enable);
}

// The range is tested again because the call above returns silently on a bad index. A control
// point passed as `node` changes alone.
void CRV_EnableNodeDC(std::span<NODETYPE> types, int node, bool enable) {
    CRV_EnableNodeWithoutArcsDC(types, node, enable);
    if (node >= 0 && std::cmp_less(node, types.size()) && IsOnCurve(types[node]))
        EnableHandles(types, Joint(types, node), enable);
}

// Each handle takes the state of its own node, so a control point that was selected by itself
// loses that if its node is not enabled.
void CRV_EnableAllControls(std::span<NODETYPE> types) {
    ForEachJoint(types, [&](const Joint& joint) { EnableHandles(types, joint, joint.IsEnabled(types)); });
}

// Makes the user flag of control points mirror their selection; the flag of on-curve nodes is left
// alone.
void CRV_ShowEnabledUserControls(std::span<NODETYPE> types) {
    for (NODETYPE& type : types) {
        if (IsControl(type))
            type = WithNodeFlags(type, kNodeUser, IsEnabled(type));
    }
}

void CRV_NodeEnableAllDC(std::span<NODETYPE> types) {
    for (NODETYPE& type : types)
        Enable(type, true);
}

void CRV_DisableAllNodes(std::span<NODETYPE> types) {
    for (NODETYPE& type : types)
        Enable(type, false);
}

// The order matters: with the selection cleared first, the second call takes the user flag from
// every control point.
void CRV_DisableAllNodesDC(std::span<NODETYPE> types) {
    CRV_DisableAllNodes(types);
    CRV_ShowEnabledUserControls(types);
}

// Toggles the nodes inside the box rather than only selecting them. Each joint is visited once; a
// seam visited at both its entries would be toggled twice and end up unchanged.
void CRV_MarqueeCurveNodeEnableDC(PathSpan path, tagPOINT corner, tagPOINT oppositeCorner) {
    const tagRECT marquee = TamMath::Upward({corner.x, corner.y, oppositeCorner.x, oppositeCorner.y});
    ForEachJoint(path.types, [&](const Joint& joint) {
        const size_t node = joint.departure;
        if (IsUserNode(path.types[node]) && TamMath::IsPointInRect(marquee, path.points[node]))
            CRV_EnableNodeDC(path.types, static_cast<int>(node), !joint.IsEnabled(path.types));
    });
    // Comes after the toggling, which has switched the handles along with their nodes.
    CRV_ShowEnabledUserControls(path.types);
}

// Answers the entry nearest to the centre of the box, or -1. Control points are offered only while
// enabled.
int CRV_NodeHit(const tagRECT& pick, PathView path) {
    const tagRECT box = TamMath::Upward(pick);
    const Vector2d centre = TamMath::ToBounds(box).Center();
    int hit = -1;
    std::pair<double, bool> bestRank;
    for (size_t i = 0; i < path.size(); ++i) {
        const NODETYPE type = path.types[i];
        const bool offered = IsUserNode(type) || (IsControl(type) && IsEnabled(type));
        if (!offered || !TamMath::IsPointInRect(box, path.points[i]))
            continue;
        // Pairs compare by distance first, then `false` before `true`: a node and a handle both at
        // distance 2 rank as (2, false) and (2, true), so the node wins. On a full tie the earlier
        // entry stays.
        const std::pair rank(Distance(centre, ToVector(path.points[i])), IsControl(type));
        if (hit < 0 || rank < bestRank) {
            hit = static_cast<int>(i);
            bestRank = rank;
        }
    }
    return hit;
}

// Answers the entry that ends the nearest segment, or -1, in which case `t` keeps its old value.
// The rectangle decides which segments qualify, and the distance to `point` decides among them.
int CRV_PathHit(const tagRECT& pick, tagPOINT point, double& t, PathView path) {
    int hit = -1;
    double nearest = std::numeric_limits<double>::max();
    for (const Segment& segment : Segments(path)) {
        // A line is tested as a cubic too, so one call serves both kinds.
        if (!CRV_BezierIntersectsRect(Edge::From(segment).curve.Rounded().data(), pick, 0))
            continue;
        const CurveDistance closest = FindClosestPoint(path.slice(segment.first, segment.size()), point);
        if (closest.distance < nearest) {
            nearest = closest.distance;
            hit = static_cast<int>(segment.last);
            t = closest.t;
        }
    }
    return hit;
}
