// What an editor shows of a mesh: its curves, the handles of the control points, and markers on the nodes.
#include <algorithm>
#include <optional>

#include "vekgfx/mesh/mesh.h"

using namespace Transient;
using namespace Transient::DefaultSurfaceStyle;
using namespace vek;

namespace {

struct NodeSizes {
    int unselected = 0;
    int selected = 0;
    int little = 0;
    int hovered = 0;
    int locationMarker = 0;
};

// Shared by every curve. The sizes are 0 until SetNodeSizes is called, and DisplayNodeMarker draws
// nothing at a size below 1.
NodeSizes nodeSizes;

// Selects a pen, and a brush if one is given, and restores them when the scope ends, in reverse
// order. Every selection is thus matched by one restore on all ways out. The surface is held by
// reference and has to outlive the object.
class ScopedStyle {
public:
    ScopedStyle(ISurface& surface, const PenStyle& pen, std::optional<BrushStyle> brush = {})
        : m_surface(surface), m_hasBrush(brush.has_value()) {
        surface.SelectPen(pen);
        if (brush)
            surface.SelectBrush(*brush);
    }
    // A copy would restore the same pen and brush a second time.
    ScopedStyle(const ScopedStyle&) = delete;
    ScopedStyle& operator=(const ScopedStyle&) = delete;
    ~ScopedStyle() {
        if (m_hasBrush)
            m_surface.RestoreBrush();
        m_surface.RestorePen();
    }

private:
    ISurface& m_surface;
    bool m_hasBrush;
};

// Draws nothing for a control point or a start node, so callers can pass consecutive indices
// without picking out the segment ends. A line reads one entry before the node and a cubic three.
void DisplaySegmentEndingAt(ISurface& surface, PathView path, int node) {
    const ScopedStyle style(surface, GetSecondaryColorDottedPen());
    if (IsLineEnd(path.types[node]))
        surface.DrawPolyline(path.points.subspan(node - 1, 2));
    else if (IsCurveEnd(path.types[node]))
        surface.DrawBezierPath(path.slice(node - 3, 4));
}

// The first earlier node at the same position decides, even if a later one there does end a line.
// Control points at that position are passed over.
bool LiesOnEarlierLineNode(PathView path, int node) {
    for (int earlier = 0; earlier < node; ++earlier) {
        if (IsOnCurve(path.types[earlier]) && path.points[earlier] == path.points[node])
            return IsLineEnd(path.types[earlier]);
    }
    return false;
}

}  // namespace

// The arguments fill the struct by position, so their order must match the order of its fields.
void WMeshCurve::SetNodeSizes(int unselected, int selected, int little, int hovered, int locationMarker) {
    nodeSizes = {unselected, selected, little, hovered, locationMarker};
}

int WMeshCurve::GetHotTrackedNodeHalfSizeDP() {
    return nodeSizes.hovered / 2;
}

// Draws the dotted line from a control point to the node it belongs to.
void WMeshCurve::DisplayHandle(ISurface& surface, int node) const {
    const PathView path = GetDisplayPoints();
    if (!IsControl(path.types[node]) || !IsUserNode(path.types[node]))
        return;
    const ScopedStyle style(surface, GetPrimaryColorDottedPen());
    // A control point followed by another is the first of its pair and belongs to the node before
    // it; the second belongs to the node after it. In a cubic from 3 to 6, entry 4 is joined to 3
    // and entry 5 to 6. Reading node + 1 relies on a path not ending in a control point.
    const int owner = IsControl(path.types[node + 1]) ? node - 1 : node + 1;
    surface.DrawPolyline(std::array{path.points[node], path.points[owner]});
}

void WMeshCurve::DisplayNodeMarker(ISurface& surface, int node, bool hot) const {
    const PathView path = GetDisplayPoints();
    const NODETYPE type = path.types[node];
    const bool selected = IsEnabled(type);
    // The hot node, a control point too, shows at the hovered size.
    const int size = hot               ? nodeSizes.hovered
                     : IsControl(type) ? nodeSizes.little
                     : selected        ? nodeSizes.selected
                                       : nodeSizes.unselected;
    if (!IsUserNode(type))
        return;

    // The surface sees its pen and brush chosen and put back even when the size leaves nothing to draw.
    const ScopedStyle style(surface, selected ? kVGWhitePen : kVGBlackPen, selected ? kVGBlackBrush : kVGWhiteBrush);
    if (size < 1)
        return;
    // A selected node is marked once more for each line that ends on it.
    const int times = 1 + (IsSelectedNode(node) ? IsLineEnd(type) + LiesOnEarlierLineNode(path, node) : 0);
    for (int time = 0; time < times; ++time)
        surface.DrawNodeMarker(path.points[node], {size, size});
}

// Draws the entries from `first` to `last`, where -1 stands for the curve's own end. Segments come
// first, then handles, then markers, so that the markers end up on top.
bool WMeshCurve::Display(ISurface* surface, int showIntersections, int hotNode, int first, int last) const {
    first = first == -1 ? 0 : first;
    last = last == -1 ? GetNumPoints() - 1 : last;
    // An empty curve gets -1 as `last` and leaves here. So does a range of a single node, which
    // DisplayStationary produces when the moving part reaches an end of the curve. Neither counts
    // as a failure.
    if (first == last || !HasNode(first) || !HasNode(last))
        return true;

    // Starts one past `first`, because the segment that ends at `first` lies outside the range.
    for (int node = first + 1; node <= last; ++node)
        DisplaySegmentEndingAt(*surface, GetDisplayPoints(), node);
    for (int node = first; node <= last; ++node)
        DisplayHandle(*surface, node);

    // The moving and the stationary part share their end nodes; intersections among them go with the moving one.
    const EnabledRange enabled = GetEnabledPoints();
    for (int node = first; node <= last; ++node) {
        const bool moves = enabled.any && node >= enabled.first && node <= enabled.last;
        // Nodes without a coordinate are drawn in either part. An intersection needs
        // showIntersections and has to be in the part being drawn, so that the shared end nodes do
        // not show it twice.
        if (!m_coords[node].IsValid() || (showIntersections && moves == m_moving))
            DisplayNodeMarker(*surface, node, node == hotNode);
    }
    return true;
}

// Draws what stays in place during a drag. With 10 nodes and a moving range of 3 to 7, that is 0
// to 3 and 7 to 9. m_moving keeps its value after the call, and Display reads it, so it must be
// set before drawing.
bool WMeshCurve::DisplayStationary(ISurface* surface, int showIntersections, int hotNode) {
    m_moving = false;
    const EnabledRange enabled = GetEnabledPoints();
    if (!enabled.any)
        return Display(surface, showIntersections, hotNode, -1, -1);
    return Display(surface, showIntersections, hotNode, -1, enabled.first) &&
           Display(surface, showIntersections, hotNode, enabled.last, -1);
}

// With nothing selected there is no moving part, and drawing nothing counts as success.
bool WMeshCurve::DisplayWhileMoving(ISurface* surface, int showIntersections) {
    m_moving = true;
    const EnabledRange enabled = GetEnabledPoints();
    return !enabled.any || Display(surface, showIntersections, -1, enabled.first, enabled.last);
}

// Redraws from 6 entries before the segment's end to 3 after it. For a cubic ending at 9 that is 3
// to 12, the segment itself and a cubic on both sides.
bool WMeshCurve::DisplayWhileMovingCurveSegment(ISurface* surface, int node, int showIntersections) const {
    // Smooth nodes turn the neighbouring segments too.
    const int first = Saturate(std::max<int64_t>(int64_t{node} - 6, 0));
    // Computed in 64 bits, so that an index near the limits of int does not overflow before it is
    // brought into the curve's range.
    const int last = Saturate(std::min<int64_t>(int64_t{node} + 3, GetNumPoints() - 1));
    return first >= last || Display(surface, showIntersections, -1, first, last);
}

// If the library finds no point for this node and t, nothing is drawn and the answer is still
// true.
bool WMeshCurve::DisplayAddMarkerOnCurve(ISurface* surface, int node, double t) const {
    const std::optional<tagPOINT> point = CRV_GetPointOnCurve(GetDisplayPoints(), node, t);
    return !point || DisplayLocationMarker(surface, *point);
}

bool WMeshCurve::DisplayNode(ISurface* surface, int node, int hot) const {
    if (HasNode(node))
        DisplayNodeMarker(*surface, node, hot != 0);
    return false;
}

// Goes through the enabled control points only; DisplayNodeMarker then leaves out those without
// the user flag.
void WMeshCurve::DisplayEnabledUserControls(ISurface* surface, int hot) const {
    for (int node = 0; node < GetNumPoints(); ++node) {
        if (IsControl(m_path.types()[node]) && IsEnabled(m_path.types()[node]))
            DisplayNodeMarker(*surface, node, hot != 0);
    }
}

bool WMeshCurve::DisplayLocationMarker(ISurface* surface, tagPOINT centre) {
    const ScopedStyle style(*surface, kVGWhitePen, kVGBlackBrush);
    surface->DrawLocationMarker(centre, {nodeSizes.locationMarker, nodeSizes.locationMarker});
    return true;
}

bool WMesh::Display(ISurface* surface, OBJECT_DISPLAY_TYPE, bool moving, int hotTracking,
                    const MESH_CURVE_POINT& hotNode) {
    NODETYPE hotType = 0;
    // A selected node is not shown as hot and keeps its selected look. The type is written by
    // GetNodeInfo, so it is tested after that call has succeeded.
    const bool hasHotNode = hotTracking && GetNodeInfo(hotNode, nullptr, &hotType, nullptr) && !IsEnabled(hotType);
    const WMeshCurve* hotCurve = hasHotNode ? CurveAt(hotNode.horizontal, hotNode.curve) : nullptr;

    bool drawn = true;
    // The direction doubles as showIntersections. Intersections are therefore left to the
    // horizontal curves, which come second and so draw their markers over the vertical ones.
    for (const bool horizontal : {false, true}) {
        for (WMeshCurve& curve : m_curves[horizontal]) {
            // The &= evaluates its right side every time, so one curve's failure does not keep the
            // others from being drawn. Curves are compared by address, which gives the hot node to
            // a single curve; while moving, none is shown.
            drawn &= moving ? curve.DisplayWhileMoving(surface, horizontal)
                            : curve.DisplayStationary(surface, horizontal, &curve == hotCurve ? hotNode.node : -1);
        }
    }
    return drawn;
}

bool WMesh::DisplayNode(ISurface* surface, OBJECT_DISPLAY_TYPE, const MESH_CURVE_POINT& at, int hot) const {
    const WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    return !curve || curve->DisplayNode(surface, at.node, hot);
}

// An address that names no curve leaves nothing to draw and counts as success. Passing the
// direction as showIntersections follows the same rule as WMesh::Display.
bool WMesh::DisplayWhileMovingCurveSegment(ISurface* surface, OBJECT_DISPLAY_TYPE, const MESH_CURVE_POINT& at) const {
    const WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    return !curve || curve->DisplayWhileMovingCurveSegment(surface, at.node, at.horizontal != 0);
}

bool WMesh::DisplayAddMarkerOnCurve(ISurface* surface, OBJECT_DISPLAY_TYPE, const MESH_CURVE_POINT& at,
                                    double t) const {
    const WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    return !curve || curve->DisplayAddMarkerOnCurve(surface, at.node, t);
}

// The marker goes to a free point, so no curve is looked up.
bool WMesh::DisplayAddMarkerOnMesh(ISurface* surface, OBJECT_DISPLAY_TYPE, const tagPOINT& point) const {
    return WMeshCurve::DisplayLocationMarker(surface, point);
}
