// Building a mesh curve, and what can be asked of it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh/piece.h"
#include "port/guarded.h"
#include "vekgfx/mesh/mesh_curve.h"
#include "vekplatform/curve/bezier.h"
#include "vekplatform/curve/node_editor.h"
#include "vekplatform/curve/reduce.h"
#include "vekplatform/curve/repair.h"
#include "vekplatform/curve/subpaths.h"

using namespace vek;
using VekGfx::mesh::kNoParameter;
using VekGfx::mesh::WGridCurve;

namespace {

/// The cosine of the sharpest bend, 15 degrees, that is smoothed away at a grid node.
constexpr double kSmoothCosine = 0.965925826289;

// How far a curve may move when it loses nodes.
constexpr double kBlendedCurveError = 20000;
constexpr double kAutoReduceError = 1000;

// Makes grid nodes with a slight bend smooth and leaves sharper ones as corners. The enabled flag
// is the selection for CRV_NodeEditSetContEnabled, so it is cleared first, lest an older selection
// be smoothed too, and again at the end.
void MakeGridNodesSmooth(WGridCurve& curve) {
    const std::span types = curve.path.types();
    CRV_DisableAllNodes(types);
    // A node needs a full cubic segment on either side, as each tangent is read from four points.
    // In a path of 7 points, node 3 is therefore the single candidate.
    for (size_t node = 3; node + 3 < types.size(); ++node) {
        if (!curve.gridFlags[node] || !IsCurveEnd(types[node]) || !IsControl(types[node + 1]))
            continue;
        TamMath::Vector2d arriving = TamMath::CubicBezier(curve.path.GetPoints() + node - 3).SafeBezierTangent(1);
        TamMath::Vector2d leaving = TamMath::CubicBezier(curve.path.GetPoints() + node).SafeBezierTangent(0);
        NormalizeVector(arriving);
        NormalizeVector(leaving);
        // With both tangents at length 1, the dot product is the cosine of the bend: 10 degrees
        // give 0.985 and are smoothed, 20 degrees give 0.940 and are left.
        types[node] = WithNodeFlags(types[node], kNodeEnabled, Dot(arriving, leaving) >= kSmoothCosine);
    }
    CRV_NodeEditSetContEnabled(curve.path.edit(), CRV_CONTINUITY::Smooth);
    CRV_DisableAllNodes(types);
}

WGridCurve ReduceMeshCurveNodes(WGridCurve curve, double maxError) {
    const std::span types = curve.path.types();
    // Selects the nodes that may go: those on the curve that are not grid nodes. In the result, an
    // on-curve node without the flag is therefore a grid node, and the loop below rebuilds
    // gridFlags from that.
    for (size_t node = 0; node < types.size(); ++node)
        types[node] = WithNodeFlags(types[node], kNodeEnabled, IsOnCurve(types[node]) && !curve.gridFlags[node]);

    WGridCurve reduced{VekCrv::ReduceNodes(curve.path, {.maxError = maxError, .onlySelected = true})};
    // The nodes that stay keep their points, their order and their selection, which finds each among the old ones.
    size_t old = 0;
    for (size_t node = 0; node < reduced.path.size(); ++node) {
        NODETYPE& type = reduced.path.types()[node];
        const auto isThatNode = [&] {
            return IsOnCurve(types[old]) && IsEnabled(types[old]) == IsEnabled(type) &&
                   curve.path.points()[old] == reduced.path.points()[node];
        };
        // The search moves forward through the old nodes and never back. If old nodes 0, 3 and 6
        // lose node 3, new node 0 finds old 0, and new node 3 passes over old 3 to reach 6.
        while (IsOnCurve(type) && old + 1 < types.size() && !isThatNode())
            ++old;
        reduced.parameters.push_back(IsOnCurve(type) ? curve.parameters[old] : kNoParameter);
        reduced.gridFlags.push_back(IsOnCurve(type) && !IsEnabled(type));
        // A matched node is used up, so two nodes at one point with the same flag pair off in
        // order.
        old += IsOnCurve(type) && old + 1 < types.size();
        type = WithoutNodeFlags(type, kNodeUser | kNodeEnabled);
    }
    return reduced;
}

}  // namespace

WMeshCurve::WMeshCurve(const WMeshCurve& other)
    : m_path(other.m_path),
      m_coords(other.m_coords),
      m_parameters(other.m_parameters),
      m_position(other.m_position),
      m_horizontal(other.m_horizontal) {}

WMeshCurve& WMeshCurve::operator=(const WMeshCurve& other) {
    if (this != &other) {
        m_path = other.m_path;
        m_coords = other.m_coords;
        m_parameters = other.m_parameters;
        m_position = other.m_position;
        m_horizontal = other.m_horizontal;
        m_moving = false;
    }
    return *this;
}

WMeshCurve::~WMeshCurve() = default;

bool WMeshCurve::Create(const tagPOINT* points, const NODETYPE* types, const int* gridFlags, const double* parameters,
                        int count, double position, int horizontal, int number, bool reduce) {
    if (!points || !types || !gridFlags || !parameters || count < 1)
        return false;
    return VekGfx::GuardedOr(false, [&] {
        WGridCurve curve{VekCrv::RepairCurves({points, types, count}),
                         {parameters, parameters + count},
                         {gridFlags, gridFlags + count}};
        // Parameters and grid flags belong to points by index, so a repair that changed the number
        // of points would shift them against the path. Such input is refused, as is a path that is
        // not exactly one subpath.
        if (curve.path.GetNumPoints() != count || CRV_NumSubpaths(curve.path.types()) != 1)
            return false;

        if (reduce) {
            MakeGridNodesSmooth(curve);
            curve = ReduceMeshCurveNodes(std::move(curve), kBlendedCurveError);
        }
        MakeGridNodesSmooth(curve);
        // The family decides which part of a coordinate counts along the curve.
        const int32_t family = std::exchange(m_horizontal, horizontal);
        // If the data cannot be taken over, the curve goes back to its old family, and m_position
        // has not been touched yet.
        try {
            AssignData(std::move(curve.path), std::move(curve.parameters), curve.gridFlags, number);
        } catch (...) {
            m_horizontal = family;
            throw;
        }
        m_position = position;
        return true;
    });
}

bool WMeshCurve::AutoReduce() {
    return VekGfx::GuardedOr(false, [&] {
        const std::vector<int> intersections = GetIntersectionNodes();
        if (intersections.empty())
            return true;
        WGridCurve curve{m_path, m_parameters, std::vector<int>(m_path.size())};
        for (const int node : intersections)
            curve.gridFlags[node] = 1;
        // A horizontal curve has the same row in its valid coordinates, a vertical one the same
        // column. The number is read now because AssignData replaces the coordinates.
        const WMeshCoord first = m_coords[intersections.front()];

        curve = ReduceMeshCurveNodes(std::move(curve), kAutoReduceError);
        AssignData(std::move(curve.path), std::move(curve.parameters), curve.gridFlags,
                   m_horizontal ? first.row : first.column);
        return true;
    });
}

/// Everything that can run out of memory comes before the curve changes; should the display then fail, the curve is
/// put back.
void WMeshCurve::AssignData(VekCrv::Polycurve path, std::vector<double> parameters, std::span<const int> gridFlags,
                            int number) {
    std::vector<WMeshCoord> coords(path.size());
    int32_t crossing = 0;
    for (size_t node = 0; node < path.size(); ++node) {
        NODETYPE& type = path.types()[node];
        if (IsControl(type))
            continue;
        type = WithNodeFlags(type, kNodeUser);
        // A grid node first gets the curve's number in both parts, then the part along the curve
        // is overwritten by the running count. Horizontal curve 2 thus gets {0, 2}, {1, 2}, {2,
        // 2}. Other points keep the default coordinate, which counts as not valid.
        if (gridFlags[node]) {
            coords[node] = {number, number};
            Along(coords[node]) = crossing++;
        }
    }
    std::swap(m_path, path);
    std::swap(m_parameters, parameters);
    std::swap(m_coords, coords);
    try {
        OnCurveModified();
    } catch (...) {
        std::swap(m_path, path);
        std::swap(m_parameters, parameters);
        std::swap(m_coords, coords);
        throw;
    }
}

void WMeshCurve::ReserveNodes(size_t count) {
    // Growing by half as much again keeps insertions one at a time cheap.
    if (m_path.Capacity() < count)
        m_path.Reserve(std::max(count, m_path.size() * 3 / 2));
    if (m_coords.capacity() < count)
        m_coords.reserve(std::max(count, m_coords.size() * 3 / 2));
    if (m_parameters.capacity() < count)
        m_parameters.reserve(std::max(count, m_parameters.size() * 3 / 2));
}

bool WMeshCurve::GetNodeInfo(int node, tagPOINT* point, NODETYPE* type, WMeshCoord* coord) const {
    if (!HasNode(node))
        return false;
    if (point)
        *point = m_path.points()[node];
    if (type)
        *type = m_path.types()[node];
    if (coord)
        *coord = m_coords[node];
    return true;
}

bool WMeshCurve::GetGridPoint(int crossing, int* node) const {
    const auto found = std::ranges::find_if(
        m_coords, [&](const WMeshCoord& coord) { return coord.IsValid() && Along(coord) == crossing; });
    if (found == m_coords.end())
        return false;
    *node = static_cast<int>(found - m_coords.begin());
    return true;
}

std::vector<int> WMeshCurve::GetIntersectionNodes() const {
    std::vector<int> nodes;
    for (int node = 0; node < GetNumPoints(); ++node) {
        if (m_coords[node].IsValid())
            nodes.push_back(node);
    }
    return nodes;
}

void WMeshCurve::GetAllIntersections(std::vector<WMeshCoord>& coords) const {
    coords.clear();
    std::ranges::copy_if(m_coords, std::back_inserter(coords), &WMeshCoord::IsValid);
}

void WMeshCurve::GetNonGridNodeUVs(std::vector<double>& parameters) const {
    parameters.clear();
    for (int node = 0; node < GetNumPoints(); ++node) {
        if (IsOnCurve(m_path.types()[node]) && !m_coords[node].IsValid())
            parameters.push_back(m_parameters[node]);
    }
}

int WMeshCurve::GetLogicalGridPoints(tagPOINT* points, int max) const {
    int copied = 0;
    for (const int node : GetIntersectionNodes()) {
        if (copied < max)
            points[copied++] = GetPoint(node);
    }
    return copied;
}

PathView WMeshCurve::GetPointsBetween(WMeshCoord from, WMeshCoord to) const {
    const auto first = std::ranges::find(m_coords, from);
    // The search for `to` starts at `from`, so a pair in reverse order gives an empty view, and so
    // does a `from` that is not there.
    const auto last = std::find(first, m_coords.end(), to);
    return last == m_coords.end() ? PathView() : GetDisplayPoints().slice(first - m_coords.begin(), last - first + 1);
}

bool WMeshCurve::GetSegment(double u, int* from, int* to) const {
    *from = *to = 0;
    for (const Segment& segment : Segments(m_path)) {
        // Picks the first segment that ends beyond u, so a value on a node belongs to the segment
        // after it: with ends at 0.5 and 1, u = 0.5 gives the second. That test cannot serve u =
        // 1, which takes the last segment by its position. Values outside 0 to 1 find nothing, and
        // both indices stay 0.
        if (u == 1 ? segment.last + 1 == m_path.size() : u >= 0 && u < 1 && m_parameters[segment.last] > u) {
            *from = static_cast<int>(segment.first);
            *to = static_cast<int>(segment.last);
            return true;
        }
    }
    return false;
}

bool WMeshCurve::GetUVFromSegmentSplitRatio(double* parameter, int node, double t) const {
    const std::optional<Segment> segment = VekCrv::SegmentEndingAt(m_path, node);
    // Parameters run linearly inside a segment: from 0.2 to 0.6, t = 0.25 gives 0.3. When no
    // segment ends at the node, *parameter is left alone.
    if (segment)
        *parameter = std::lerp(m_parameters[segment->first], m_parameters[node], t);
    return segment.has_value();
}

// Renumbers the crossings from the first match on. With match 2, delta -1 and clear set, 0, 1, 2,
// 3, 4 becomes 0, 1, cleared, 2, 3; with delta 1 and no clear it becomes 0, 1, 3, 4, 5. A match of
// -1 shifts every valid coordinate, and a match that is not found changes nothing.
int WMeshCurve::UpdateIntersectionInfo(int delta, int column, int match, int clear) {
    bool shifting = match == -1;
    for (WMeshCoord& coord : m_coords) {
        if (!coord.IsValid())
            continue;
        int32_t& component = column ? coord.column : coord.row;
        const bool isMatch = !shifting && component == match;
        shifting |= isMatch;
        if (isMatch && clear)
            coord = {};
        else if (shifting)
            component = Saturate(int64_t{component} + delta);
    }
    return 0;
}

// Gives the nearest on-curve node within the tolerance exactly the parameter u, without moving its
// point. Candidates lie between the intersections around u: with those at 0 and 0.5, a node at
// 0.27, u = 0.25 and a tolerance of 0.05, the node's parameter becomes 0.25.
bool WMeshCurve::PrealignUVs(double u, double tolerance) {
    // The intersections on either side of u.
    int previous = -1;
    int next = -1;
    for (int node = 0; node < GetNumPoints() && next < 0; ++node) {
        if (m_coords[node].IsValid())
            (m_parameters[node] > u ? next : previous) = node;
    }
    if (next < 0)
        return false;
    // A node with the parameter of an intersection would end a segment of no range, which the render form drops.
    if (previous >= 0 && m_parameters[previous] == u)
        return false;

    int nearest = -1;
    for (int node = previous >= 0 ? previous + 1 : 1; node < next; ++node) {
        const double distance = std::abs(m_parameters[node] - u);
        if (IsOnCurve(m_path.types()[node]) && distance < tolerance) {
            nearest = node;
            tolerance = distance;
        }
    }
    if (nearest >= 0)
        m_parameters[nearest] = u;
    return nearest >= 0;
}

bool WMeshCurve::RebuildDisplayCurve() {
    OnCurveModified();
    return true;
}

bool WMeshDisplayCurve::GetDisplayNodeInfo(int node, tagPOINT* point, NODETYPE* type, WMeshCoord* coord) const {
    // The position comes from the display points; passing nullptr on keeps the base from
    // overwriting it with the logical point.
    if (point && HasNode(node))
        *point = m_displayPoints[node];
    return GetNodeInfo(node, nullptr, type, coord);
}

void WMeshDisplayCurve::SetDisplayMatrix(const MATRIX& matrix) {
    m_matrix = matrix;
    OnCurveModified();
}

/// When the points cannot be had, the display stays as it was.
void WMeshDisplayCurve::OnCurveModified() {
    const std::span<const tagPOINT> points = GetLogicalPoints().points;
    m_displayPoints.assign(points.begin(), points.end());
    // The points are copied from the logical ones each time, so a new display matrix replaces the
    // old one instead of adding to it.
    UTLTransformPoint(m_displayPoints, m_matrix);
}

// Display points are kept one per node like the other arrays. With their room reserved, refilling
// them up to that count needs no allocation.
void WMeshDisplayCurve::ReserveNodes(size_t count) {
    WMeshCurve::ReserveNodes(count);
    if (m_displayPoints.capacity() < count)
        m_displayPoints.reserve(std::max(count, m_displayPoints.size() * 3 / 2));
}
