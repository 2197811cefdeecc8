// Inserting and removing the grid lines of a mesh.
#include <algorithm>
#include <cmath>
#include <optional>

#include "mesh/piece.h"
#include "port/guarded.h"
#include "vekgfx/mesh/mesh.h"

using namespace VekGfx::mesh;

namespace {

/// A new line goes through an ordinary node that lies this near, in place of adding one beside it.
constexpr double kSnapDistance = 0.01;

/// The segment of a curve that a new line crosses, and where.
struct Crossing {
    // Counted from the start of the curve, not from the grid node `line - 1`.
    int segmentEnd;
    // Strictly between 0 and 1 for a crossing inside the segment, and exactly 0 where the line
    // passes through the segment's first node.
    double t;
};

/// Nothing when the curve's parameters leave no room for `position` between its grid nodes `line - 1` and `line`.
std::optional<Crossing> FindCrossing(const WMeshCurve& curve, size_t line, double position) {
    // Keeps rounding from turning an inner crossing into 0 or 1, as 0 is reserved for a line
    // through an existing node.
    constexpr double kLeast = 1e-9;
    const std::vector<int> nodes = curve.GetIntersectionNodes();
    const int first = nodes[line - 1];
    for (const vek::Segment& segment :
         vek::Segments(curve.GetLogicalPoints().slice(first, nodes[line] - first + 1), first)) {
        const double from = curve.GetUVValues()[segment.first];
        const double to = curve.GetUVValues()[segment.last];
        const double t = RatioIn(position, from, to);
        if (from < position && position < to && std::isfinite(t))
            return Crossing{static_cast<int>(segment.last), std::clamp(t, kLeast, 1 - kLeast)};
        // The strict upper bound leaves a node at exactly `position` to the segment that begins
        // there. With parameters 0.2, 0.3, 0.5 and position 0.3, the segment ending at 0.3 is
        // passed over and the next one answers t = 0. The grid node `line - 1` is ruled out, since
        // it already belongs to another line.
        if (from == position && position < to && static_cast<int>(segment.first) != first)
            return Crossing{static_cast<int>(segment.last), 0};
    }
    return std::nullopt;
}

/// The crossing's node, between the grid nodes on either side of it, once it is an intersection.
SideNode SideNodeAt(const WMeshCurve& curve, size_t line) {
    // Reads the curve after InsertIntersection has added the crossing, so `line` is the new node
    // and `line + 1` the grid node that was numbered `line` before.
    const std::vector<int> nodes = curve.GetIntersectionNodes();
    return {curve.GetPoint(nodes[line - 1]), curve.GetPoint(nodes[line]), curve.GetPoint(nodes[line + 1])};
}

/// The line through `ends` between two others, cell by cell.
WGridCurve BlendLine(const WMeshCurve& before, const WMeshCurve& after, double position,
                     std::span<const SideNode> ends) {
    const std::vector<int> beforeNodes = before.GetIntersectionNodes();
    const std::vector<int> afterNodes = after.GetIntersectionNodes();
    const double t = RatioIn(position, before.GetCurveValue(), after.GetCurveValue());
    WGridCurve line;
    // Each step fills one cell, so n ends give n - 1 pieces. Both neighbours need a grid node for
    // each end, which InsertGridLine has established through IsComplete.
    for (size_t k = 1; k < ends.size(); ++k) {
        const CompatiblePair pair = MergeCompatiblePieces(
            PieceBetween(before.GetLogicalPoints(), before.GetUVValues(), beforeNodes[k - 1], beforeNodes[k]),
            PieceBetween(after.GetLogicalPoints(), after.GetUVValues(), afterNodes[k - 1], afterNodes[k]));
        line.Append(BlendCurves(pair, t, ends[k - 1], ends[k]));
    }
    return line;
}

}  // namespace

bool WMesh::InsertIntersectionCurve(int* index, bool horizontal, double position, bool reduce) {
    *index = -1;
    // True with *index still -1 means that a line already stands at this position and nothing was
    // added.
    return VekGfx::GuardedOr(false, [&] { return InsertGridLine(index, horizontal, position, reduce); });
}

bool WMesh::InsertGridLine(int* index, bool horizontal, double position, bool reduce) {
    std::vector<WMeshDisplayCurve>& family = m_curves[horizontal];
    std::vector<WMeshDisplayCurve>& crossed = m_curves[!horizontal];
    // Relies on the family standing in ascending order of curve value, so that the first line at
    // or past `position` is the neighbour after the new one.
    const auto next =
        std::ranges::find_if(family, [=](const WMeshCurve& curve) { return curve.GetCurveValue() >= position; });
    // Worded as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(position >= 0 && position <= 1) || next == family.end())
        return false;
    if (next->GetCurveValue() == position)
        return true;
    // A new line needs an old one on either side to blend from, and two crossing curves to span a
    // cell. IsComplete makes the number of each intersection equal that of the line through it,
    // which the node lookups by `line` depend on.
    if (next == family.begin() || crossed.size() < 2 || !IsComplete())
        return false;

    // Nothing changes until every curve is known to have room.
    const auto line = static_cast<int>(next - family.begin());
    std::vector<Crossing> crossings;
    for (const WMeshCurve& curve : crossed) {
        const std::optional<Crossing> crossing = FindCrossing(curve, line, position);
        if (!crossing)
            return false;
        crossings.push_back(*crossing);
    }
    // What changes is taken back if the new line cannot be made, also for want of memory. Taking back needs none.
    std::vector<WMeshCurve::InsertedIntersection> inserted;
    inserted.reserve(crossed.size());
    std::vector<SideNode> ends;
    ends.reserve(crossed.size());
    // Growing before the first change lets a failed allocation leave the mesh alone; 4 lines in a
    // full vector make room for 7. The lines may move, so from here on they are reached by `line`,
    // not `next`.
    if (family.size() == family.capacity())
        family.reserve(family.size() * 3 / 2 + 1);
    const auto takeBack = [&] {
        for (size_t k = inserted.size(); k-- > 0;)
            crossed[k].TakeBackIntersection(inserted[k]);
        return false;
    };
    WMeshDisplayCurve curve;
    try {
        for (size_t k = 0; k < crossed.size(); ++k) {
            const std::optional<WMeshCurve::InsertedIntersection> made =
                crossed[k].InsertIntersection(crossings[k].segmentEnd, crossings[k].t, position);
            if (!made)
                return takeBack();
            inserted.push_back(*made);
            ends.push_back(SideNodeAt(crossed[k], line));
        }

        const WGridCurve blended = BlendLine(family[line - 1], family[line], position, ends);
        if (!curve.Create(blended.path.GetPoints(), blended.path.GetNodeTypes(), blended.gridFlags.data(),
                          blended.parameters.data(), blended.path.GetNumPoints(), position, horizontal, line, reduce))
            return takeBack();
        curve.SetDisplayMatrix(family[line - 1].GetDisplayMatrix());
    } catch (...) {
        takeBack();
        throw;
    }
    // There is room for the new line, so nothing below can fail.
    std::for_each(family.begin() + line, family.end(), [](WMeshCurve& later) { later.IncrementCurveNumber(); });
    // Comes after the renumbering, as the new line was created with number `line` and must not be
    // counted up.
    family.insert(family.begin() + line, std::move(curve));
    *index = line;
    return true;
}

void WMesh::PrealignUVs(bool horizontal, double parameter) {
    for (WMeshCurve& curve : m_curves[horizontal])
        curve.PrealignUVs(parameter, kSnapDistance);
}

bool WMesh::InsertIntersectionOnMesh(double u, double v, WMeshCoord* where) {
    *where = {};
    // A column line crosses the horizontal curves, so these are aligned to u and the vertical ones
    // to v. The insertions read the curves' parameters to find the crossings, so the alignment has
    // to come first.
    PrealignUVs(true, u);
    PrealignUVs(false, v);
    return WMesh::InsertIntersectionCurve(&where->column, false, u, true) &&
           WMesh::InsertIntersectionCurve(&where->row, true, v, true);
}

bool WMesh::InsertIntersectionOnCurve(const MESH_CURVE_POINT& at, double t, WMeshCoord* where) {
    const WMeshCurve* curve = CurveAt(at.horizontal, at.curve);
    double position = 0;
    if (!curve || !curve->GetUVFromSegmentSplitRatio(&position, at.node, t))
        return false;
    PrealignUVs(at.horizontal, position);
    *where = {at.curve, at.curve};
    // On a horizontal curve `at.curve` is the row, so only the column is replaced by the new
    // line's index; on a vertical curve it is the other way round.
    return WMesh::InsertIntersectionCurve(at.horizontal ? &where->column : &where->row, !at.horizontal, position, true);
}

bool WMesh::ResizeMesh(tagSIZE size, int forceColumns, int forceRows) {
    return ((!forceColumns && GetGridSize().cx == size.cx) || ResizeMeshRowOrCol(size.cx, false)) &&
           ((!forceRows && GetGridSize().cy == size.cy) || ResizeMeshRowOrCol(size.cy, true));
}

bool WMesh::ResizeMeshRowOrCol(int cells, bool horizontal) {
    if (cells < 1)
        return false;
    const auto positionOf = [cells](int line) { return static_cast<double>(line) / cells; };
    // The new lines are blended from the old ones before those go.
    for (int line = 1; line < cells; ++line) {
        if (int index = -1; !InsertIntersectionCurve(&index, horizontal, positionOf(line), true))
            return false;
    }
    int wanted = cells - 1;
    for (int index = static_cast<int>(m_curves[horizontal].size()) - 2; index >= 1; --index) {
        if (m_curves[horizontal][index].GetCurveValue() <= positionOf(wanted))
            --wanted;
        else if (!RemoveCurve(horizontal, index))
            return false;
    }
    bool reduced = true;
    for (WMeshCurve& curve : m_curves[!horizontal])
        reduced &= curve.AutoReduce();
    return reduced;
}

bool WMesh::RemoveIntersection(WMeshCoord at) {
    MESH_CURVE_POINT point;
    if (!GetGridPoint(at, 1, &point) || !GetGridPoint(at, 0, &point))
        return false;
    // Border lines stay, so a corner loses nothing and the answer is still true.
    if (IsInnerCurve(true, at.row))
        WMesh::RemoveCurve(true, at.row);
    if (IsInnerCurve(false, at.column))
        WMesh::RemoveCurve(false, at.column);
    return true;
}

bool WMesh::RemoveCurve(bool horizontal, int index) {
    if (!CurveAt(horizontal, index))
        return false;
    std::vector<WMeshDisplayCurve>& family = m_curves[horizontal];
    for (auto later = family.erase(family.begin() + index); later != family.end(); ++later)
        later->UpdateIntersectionInfo(-1, !horizontal, -1, 0);
    // IsComplete accepts only intersections numbered without a gap, so the crossing curves have to
    // learn of the removal too.
    for (WMeshCurve& curve : m_curves[!horizontal])
        curve.UpdateIntersectionInfo(-1, !horizontal, index, 1);
    return true;
}
