// Selecting and picking the nodes of a mesh curve.
#include <algorithm>

#include "port/guarded.h"
#include "vekgfx/mesh/mesh_curve.h"
#include "vekplatform/curve/node_editor.h"
#include "vekplatform/math/rect.h"

using namespace vek;

// An enabled control point does not count as a selected node. The index is not checked here, so
// callers must pass a valid one.
bool WMeshCurve::IsSelectedNode(int node) const {
    return IsEnabled(m_path.types()[node]) && IsOnCurve(m_path.types()[node]);
}

bool WMeshCurve::SetNodeEnable(int node, int on) {
    if (!HasNode(node))
        return false;
    CRV_EnableNodeDC(m_path.types(), node, on != 0);
    return true;
}

// Just the lowest bit of `on` counts, so 2 clears the flag, whereas SetNodeEnable takes any value
// but 0 as on.
bool WMeshCurve::SetNodeUser(int node, int on) {
    if (!HasNode(node))
        return false;
    m_path.types()[node] = WithNodeFlags(m_path.types()[node], kNodeUser, (on & 1) != 0);
    return true;
}

void WMeshCurve::ResetNodeEnable(int enableAll) {
    (enableAll ? CRV_NodeEnableAllDC : CRV_DisableAllNodesDC)(m_path.types());
}

void WMeshCurve::ResetNodeUser() {
    for (NODETYPE& type : m_path.types())
        type = WithoutNodeFlags(type, kNodeUser);
}

// Shows and selects, or hides and deselects, both control points of the cubics whose end node is
// selected.
void WMeshCurve::SetEnableArcNodes(int on) {
    const std::span types = m_path.types();
    for (const Segment& segment : Segments(m_path)) {
        // The second control point decides for the pair. For a cubic from 3 to 6, entry 5 is
        // looked at; if it already has the wanted state, entry 4 is left as it is too.
        if (!segment.isCubic() || !IsEnabled(segment.endType) || IsEnabled(types[segment.last - 1]) == (on != 0))
            continue;
        for (NODETYPE& control : types.subspan(segment.first + 1, 2))
            control = WithNodeFlags(control, kNodeEnabled | kNodeUser, on != 0);
    }
}

void WMeshCurve::MarqueeNodeEnable(tagPOINT corner, tagPOINT oppositeCorner) {
    // Without memory for the copy the selection stays.
    static_cast<void>(VekGfx::GuardedOr(false, [&] {
        // The marquee is tested against the displayed points, which can differ from the path's
        // own. Only the types are copied back, so the path's geometry stays; this relies on both
        // having the same number of points.
        VekCrv::Polycurve displayed(GetDisplayPoints());
        CRV_MarqueeCurveNodeEnableDC(displayed.edit(), corner, oppositeCorner);
        std::ranges::copy(displayed.types(), m_path.types().begin());
        return true;
    }));
}

// Flips the nodes inside the polygon instead of selecting them, so a second pass with the same
// polygon restores their state. Control points are skipped in the loop and brought up to date by
// the two calls after it.
void WMeshCurve::IrregularMarqueeNodeEnable(const tagPOINT* polygon, uint64_t count) {
    const std::span types = m_path.types();
    for (int node = 0; node < GetNumPoints(); ++node) {
        if (IsOnCurve(types[node]) && IsUserNode(types[node]) &&
            VekCrv::IsPointInPolygon({polygon, count}, GetDisplayPoints().points[node]))
            CRV_EnableNodeWithoutArcsDC(types, node, !IsEnabled(types[node]));
    }
    CRV_EnableAllControls(types);
    CRV_ShowEnabledUserControls(types);
}

// Selects the stretch between two grid points of this curve. `from` has to exist, or the answer is
// false; a `to` that leaves `last` at -1 makes the loop empty and the answer is still true. The
// same goes for a `to` that lies before `from`.
bool WMeshCurve::SetMultipleNodeEnable(WMeshCoord from, WMeshCoord to, int enable, int toggle, int exclusive) {
    int first = 0;
    int last = -1;
    if (!GetGridPoint(Along(from), &first))
        return false;
    GetGridPoint(Along(to), &last);
    // Control points follow their nodes.
    for (int node = first + (exclusive != 0); node <= last - (exclusive != 0); ++node) {
        if (IsOnCurve(m_path.types()[node]))
            SetNodeEnable(node, toggle ? !IsSelectedNode(node) : enable);
    }
    return true;
}

// Adds to what `info` already holds, so callers pass a fresh one. Continuity is counted for nodes
// that end a cubic and for no others, which means cusps, smooth and symmetrical together never
// exceed curveNodes.
void WMeshCurve::GetEnabledNodeInfo(NodeInfo& info) const {
    for (const NODETYPE type : m_path.types()) {
        if (!IsEnabled(type))
            continue;
        info.firstNodes += IsStart(type);
        info.lineNodes += IsLineEnd(type);
        info.controlPoints += IsControl(type);
        if (!IsCurveEnd(type))
            continue;
        ++info.curveNodes;
        info.cusps += NodeContinuity(type) == 0;
        info.smooth += NodeContinuity(type) == kNodeSmooth;
        info.symmetrical += NodeContinuity(type) == kNodeSymmetrical;
    }
}

void WMeshCurve::GetEnabledIntersections(std::vector<WMeshCoord>& coords) const {
    coords.clear();
    for (const int node : GetIntersectionNodes()) {
        if (IsSelectedNode(node))
            coords.push_back(m_coords[node]);
    }
}

// The output itself is the loop counter and ends as -1 when nothing is found. Unlike
// EnableNodeRemoval, this also asks for the user flag.
bool WMeshCurve::GetFirstEnabledNode(int* node) const {
    for (*node = 0; *node < GetNumPoints(); ++*node) {
        if (IsSelectedNode(*node) && IsUserNode(m_path.types()[*node]))
            return true;
    }
    *node = -1;
    return false;
}

// Returns how many nodes are selected and reports the first. With none selected both outputs stay
// untouched, which DragNodes relies on. The coordinate is invalid if the first selected node is no
// intersection.
int WMeshCurve::EnableNodeRemoval(int* first, WMeshCoord* coord) const {
    int count = 0;
    for (int node = 0; node < GetNumPoints(); ++node) {
        if (IsSelectedNode(node) && count++ == 0) {
            *first = node;
            *coord = m_coords[node];
        }
    }
    return count;
}

// Decides from the counts whether a command would have something to change. Selected control
// points alone do not enable any of them.
bool WMeshCurve::EnableNodeEditCommand(EMeshNodeEditCommand command) const {
    NodeInfo info;
    GetEnabledNodeInfo(info);
    switch (command) {
        using enum EMeshNodeEditCommand;
        case AddNode:
        case DeleteNode: return info.lineNodes + info.firstNodes + info.curveNodes > 0;
        // A conversion needs a selected node that ends a segment of the other kind, and the
        // continuity commands below likewise need a node that has a different continuity.
        case ToCurve: return info.lineNodes > 0;
        case ToLine: return info.curveNodes > 0;
        case MakeCusp: return info.smooth + info.symmetrical > 0;
        case MakeSmooth: return info.cusps + info.symmetrical > 0;
        case MakeSymmetrical: return info.cusps + info.smooth > 0;
        // Colour and opacity belong to grid nodes, so a selected node without a coordinate is not
        // enough.
        case SetColor:
        case SetOpacity:
            return std::ranges::any_of(GetIntersectionNodes(), [this](int node) { return IsSelectedNode(node); });
    }
    return false;
}

// Spans the enabled entries, control points included, plus one neighbour on both sides. With 10
// points and 4 and 6 enabled it gives 3 to 7. Check `any` before using the range: with nothing
// enabled `last` is the number of points, which is no valid index.
WMeshCurve::EnabledRange WMeshCurve::GetEnabledPoints() const {
    EnabledRange range{0, GetNumPoints(), false};
    for (int node = 0; node < GetNumPoints(); ++node) {
        if (IsEnabled(m_path.types()[node]))
            range = {range.any ? range.first : std::max(node - 1, 0), std::min(node + 1, GetNumPoints() - 1), true};
    }
    return range;
}

bool WMeshCurve::HitTestNode(tagRECT pick, int* node) const {
    *node = CRV_NodeHit(pick, GetDisplayPoints());
    return *node != -1;
}

bool WMeshCurve::HitTestCurve(tagRECT pick, tagPOINT point, int* node, double* t) const {
    *node = CRV_PathHit(pick, point, *t, GetDisplayPoints());
    return *node != -1;
}

// Grows an empty rectangle around the point, then exchanges top and bottom. Point (100, 50) with
// half size 3 gives left 97, right 103, top 53 and bottom 47.
void WMeshCurve::CreatePickRect(tagPOINT point, int halfSize, tagRECT* pick) {
    *pick = TamMath::SwapTopAndBottom(TamMath::Inflated({point.x, point.y, point.x, point.y}, halfSize, halfSize));
}
