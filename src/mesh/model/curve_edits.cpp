// Edits of a mesh curve. The curve library changes the path; the grid coordinates and parameters are kept in step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ranges>

#include "mesh/piece.h"
#include "port/guarded.h"
#include "vekgfx/mesh/mesh_curve.h"
#include "vekplatform/curve/node_editor.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/host/scope_exit.h"

using namespace vek;
using VekGfx::mesh::kNoParameter;

namespace {

// Moves the points only if the grip found something to move, and returns that same condition, so a
// false answer means the points are as they were. The Alt key is read at the time of the call and
// handed on to the curve library.
bool Drag(const CRV_MOVINGINFO& grip, tagPOINT* points, int dx, int dy) {
    if (grip.HasNodeToMove())
        grip.MoveEnabledCurve(points, dx, dy, TamUtl::GetKeyContext().IsKeyDown(TamUtl::kAltKey));
    return grip.HasNodeToMove();
}

}  // namespace

// Runs an edit on the live members and puts back copies of the path, the coordinates and the
// parameters if it throws. The copies are made before the edit starts, so running out of memory
// for them leaves the curve untouched. A failure value that the edit returns itself restores
// nothing: such an edit has to leave the three in step on its own.
template <typename Result, typename Edit>
Result WMeshCurve::Undoable(Result failure, Edit edit) {
    return VekGfx::GuardedOr(failure, [&]() -> Result {
        VekCrv::Polycurve path = m_path;
        std::vector<WMeshCoord> coords = m_coords;
        std::vector<double> parameters = m_parameters;
        try {
            return edit();
        } catch (...) {
            m_path = std::move(path);
            m_coords = std::move(coords);
            m_parameters = std::move(parameters);
            // The display never holds fewer points than it did, so this needs no memory.
            OnCurveModified();
            // Passed on so that GuardedOr, which holds the failure value, still learns of the
            // exception after the members are back.
            throw;
        }
    });
}

/// Follows a change of the path: `oldCount` entries from `first` on become `newCount` that are no grid nodes.
void WMeshCurve::ReplaceEntries(int first, int oldCount, int newCount) {
    // The erase yields the place behind the removed entries, and the blanks go in there. With
    // first 4, oldCount 0 and newCount 3, the old entry 4 ends up at 7. The path itself is not
    // touched, so the caller has to resize it by the same difference.
    const auto replace = [&](auto& entries, auto blank) {
        entries.insert(entries.erase(entries.begin() + first, entries.begin() + first + oldCount), newCount, blank);
    };
    replace(m_coords, WMeshCoord());
    replace(m_parameters, kNoParameter);
}

bool WMeshCurve::InsertNode(int node, double t, int makeIntersection, double parameter, int* result) {
    return VekGfx::GuardedOr(false, [&] { return InsertNodeUnguarded(node, t, makeIntersection, parameter, result); });
}

// Splits the segment that ends at `node`, or takes one of its ends when t is not strictly between
// 0 and 1. A cubic from 3 to 6 in a path of 7 points grows it to 10: the new node gets index 6 and
// the old end moves to 9. Callers supply the guard against exceptions.
bool WMeshCurve::InsertNodeUnguarded(int node, double t, int makeIntersection, double parameter, int* result) {
    const std::optional<Segment> segment = VekCrv::SegmentEndingAt(m_path, node);
    // A NaN fails every comparison below, so without this test it would pass for the segment's
    // end.
    if (!segment || std::isnan(t))
        return false;

    const auto previous = static_cast<int>(segment->first);
    if (t > 0 && t < 1) {
        const int count = GetNumPoints();
        const int added = node - previous;
        // Written as a negation so that NaN counts as missing, as a negative value does. The
        // parameter then comes from the segment's ends: 0.2 and 0.6 with t at 0.25 give 0.3.
        if (!(parameter >= 0))
            parameter = std::lerp(m_parameters[previous], m_parameters[node], t);
        // After this only the curve library needs memory, and it changes the path only once it has what it needs.
        ReserveNodes(static_cast<size_t>(count) + added);
        // The library splits in place and needs the room beforehand, while `count` tells it how
        // many points are in use. Both ways of failing below shrink the path again, since this
        // method does not run under Undoable.
        m_path.Resize(count + added);
        int split = -1;
        try {
            split = CRV_Add(m_path.edit(), count, node, t);
        } catch (...) {
            m_path.Resize(count);
            throw;
        }
        if (split < 0) {
            m_path.Resize(count);
            return false;
        }
        // The blanks go in right behind the segment's start, so the old end keeps its coordinate
        // and parameter at node + added. The new node is no grid node until MakeIntersection gives
        // it a coordinate.
        ReplaceEntries(previous + 1, 0, added);
        m_parameters[node] = parameter;
        SetNodeUser(node, 1);
        SetNodeUser(node + added, 1);
        OnCurveModified();
    }

    // After a split the new node sits at `node`, the index the old end had, so one expression
    // serves both a split and t of 1 or more.
    const int answer = t <= 0 ? previous : node;
    if (makeIntersection && !m_coords[answer].IsValid())
        MakeIntersection(answer);
    if (result)
        *result = answer;
    return true;
}

// Keeps the segment's points and types as they were before the split, which is what
// TakeBackIntersection needs to restore them exactly. An end that already is an intersection is
// refused, because then there would be nothing to insert.
std::optional<WMeshCurve::InsertedIntersection> WMeshCurve::InsertIntersection(int node, double t, double parameter) {
    return VekGfx::GuardedOr(std::optional<InsertedIntersection>(), [&]() -> std::optional<InsertedIntersection> {
        const std::optional<Segment> segment = VekCrv::SegmentEndingAt(m_path, node);
        if (!segment || std::isnan(t))
            return std::nullopt;
        // A split makes a new node; otherwise one of the segment's ends is taken.
        if (const bool split = t > 0 && t < 1; !split && m_coords[t <= 0 ? segment->first : node].IsValid())
            return std::nullopt;
        // The size is 2 for a line and 4 for a cubic, both ends included.
        InsertedIntersection inserted{.segmentStart = static_cast<int>(segment->first),
                                      .segmentSize = static_cast<int>(segment->size())};
        std::copy_n(m_path.points().begin() + inserted.segmentStart, inserted.segmentSize, inserted.points.begin());
        std::copy_n(m_path.types().begin() + inserted.segmentStart, inserted.segmentSize, inserted.types.begin());
        const int count = GetNumPoints();
        if (!InsertNodeUnguarded(node, t, 1, parameter, &inserted.node))
            return std::nullopt;
        // Stays 0 when an end of the segment was taken, which tells TakeBackIntersection to leave
        // the path alone.
        inserted.added = GetNumPoints() - count;
        return inserted;
    });
}

// Expects the curve as InsertIntersection left it, since it relies on the stored indices. The
// inserted node's coordinate is read first: after a split its entry is among those that
// ReplaceEntries erases.
void WMeshCurve::TakeBackIntersection(const InsertedIntersection& inserted) {
    UpdateIntersectionInfo(-1, m_horizontal, Along(m_coords[inserted.node]), 1);
    if (inserted.added == 0)
        return;
    // The entries put in follow the segment's start; the split left its old ends with other handles and flags.
    const int from = inserted.segmentStart + 1;
    const PathSpan path = m_path.edit();
    // For a cubic that started at 3, the entries from 7 on move down to 4, which brings the old
    // end from 9 back to 6. The saved four points and types then overwrite 3 to 6.
    std::shift_left(path.points.begin() + from, path.points.end(), inserted.added);
    std::shift_left(path.types.begin() + from, path.types.end(), inserted.added);
    m_path.Resize(m_path.size() - inserted.added);
    ReplaceEntries(from, inserted.added, 0);
    std::copy_n(inserted.points.begin(), inserted.segmentSize, m_path.points().begin() + inserted.segmentStart);
    std::copy_n(inserted.types.begin(), inserted.segmentSize, m_path.types().begin() + inserted.segmentStart);
    OnCurveModified();
}

void WMeshCurve::MakeIntersection(int node) {
    // The reverse search starts at the entry just before `node` and runs to the front; for node 0
    // it is empty.
    const auto before = std::find_if(m_coords.rend() - node, m_coords.rend(), std::mem_fn(&WMeshCoord::IsValid));
    m_coords[node] = before != m_coords.rend() ? *before : WMeshCoord{0, 0};
    // The loop starts at the node itself, which so far has its predecessor's coordinate. With 0 at
    // node 0 and 1 at node 6, an intersection made at 3 first gets 0 and then becomes 1, while
    // node 6 becomes 2. The sum is formed in 64 bits, so the largest int does not overflow before
    // Saturate sees it.
    for (WMeshCoord& coord : std::span(m_coords).subspan(node)) {
        if (coord.IsValid())
            Along(coord) = Saturate(int64_t{Along(coord)} + 1);
    }
}

bool WMeshCurve::RemoveEnabledNodes() {
    return Undoable(false, [&] {
        // Intersections are deselected first, so that the library, which deletes what is enabled,
        // leaves the grid nodes in place.
        for (const int node : GetIntersectionNodes()) {
            if (IsSelectedNode(node))
                SetNodeEnable(node, 0);
        }

        CRV_DELETEDRUN* runs = nullptr;
        int runCount = 0;
        const int count = CRV_NodeEditDeleteEnabledEx(m_path.edit(), &runs, &runCount);
        // The lambda copies the pointer, so the guard must be made after the call that sets it. It
        // frees the runs on the early return and when ReplaceEntries throws.
        const ScopeExit freeRuns([runs] { std::free(runs); });
        if (count < 0)
            return false;

        m_path.Resize(count);
        // Going from the last run to the first keeps the start of the runs still to come valid,
        // since a replacement shifts only what lies behind it.
        for (const CRV_DELETEDRUN& run : std::span(runs, runCount) | std::views::reverse)
            ReplaceEntries(run.start, run.deleted, run.inserted);
        OnCurveModified();
        return true;
    });
}

// Works between neighbouring intersections, so the grid nodes remain as the ends of the stretches.
// With fewer than two of them nothing is reduced. The failure value is true as well, so the answer
// does not tell whether the edit was rolled back.
bool WMeshCurve::ReduceEnabledNodes(int level) {
    return Undoable(true, [&] {
        // From the end, so that the stretches still to come keep their places.
        const std::vector<int> intersections = GetIntersectionNodes();
        for (size_t i = intersections.size(); i > 1; --i)
            ReduceStretch(intersections[i - 2], intersections[i - 1], level);
        OnCurveModified();
        return true;
    });
}

void WMeshCurve::ReduceStretch(int first, int last, int level) {
    const int oldCount = last - first + 1;
    VekCrv::Polycurve stretch(m_path.view().slice(first, oldCount));
    // This changes the copy only. The splice starts at entry 1, so the curve's own first entry
    // keeps its kind and selection.
    stretch.types().front() = WithoutNodeFlags(stretch.types().front(), kNodeKindMask | kNodeEnabled);
    const int count = CRV_NodeEditReduceEnabled(stretch.edit(), level);
    if (count < 2 || count >= oldCount)
        return;

    const int removed = oldCount - count;
    // With first 3, last 12 and 4 points left, 6 are removed: the tail from 13 moves to 7, and the
    // reduced entries 1 to 3 land on 4 to 6.
    const auto splice = [&](auto entries, auto reduced) {
        std::copy(entries.begin() + last + 1, entries.end(), entries.begin() + last + 1 - removed);
        std::copy_n(reduced.begin() + 1, count - 1, entries.begin() + first + 1);
    };
    splice(m_path.points(), stretch.points());
    splice(m_path.types(), stretch.types());
    m_path.Resize(m_path.size() - removed);

    // Read before ReplaceEntries, which moves the entry at `last`.
    const double range = m_parameters[last] - m_parameters[first];
    ReplaceEntries(first + 1, oldCount - 2, count - 2);
    // Control points keep the blank parameter from ReplaceEntries, and the loop stops before the
    // stretch's end, which has kept its own.
    for (int inner = 1; inner + 1 < count; ++inner) {
        if (IsOnCurve(stretch.types()[inner]))
            m_parameters[first + inner] = m_parameters[first] + inner * range / count;
    }
}

// Node -1 stands for the first selected node. EnableNodeRemoval leaves it at -1 when nothing is
// selected, and HasNode then ends the call. The moved points go to `points`, which may be the
// curve's own or a caller's array.
bool WMeshCurve::DragNodes(tagPOINT* points, int node, int dx, int dy) const {
    if (WMeshCoord coord; node == -1)
        EnableNodeRemoval(&node, &coord);
    return HasNode(node) && Drag(CRV_MOVINGINFO(m_path, node), points, dx, dy);
}

// A segment is named by the node that ends it, so node 0 names none.
bool WMeshCurve::DragSegment(tagPOINT* points, int node, int dx, int dy, double t) const {
    return node >= 1 && HasNode(node) && Drag(CRV_MOVINGINFO(m_path, node, node, t), points, dx, dy);
}

bool WMeshCurve::MoveNode(int node, int dx, int dy) {
    return Undoable(false, [&] { return DragNodes(m_path.GetPoints(), node, dx, dy) && RebuildDisplayCurve(); });
}

// The grip is built from a copy in which this node alone is selected, while the points that move
// are the curve's own. The user's selection in m_path therefore survives the move.
bool WMeshCurve::MoveSingleNode(int node, int dx, int dy) {
    if (!HasNode(node))
        return false;
    return Undoable(false, [&] {
        VekCrv::Polycurve selection = m_path;
        CRV_DisableAllNodes(selection.types());
        CRV_EnableNodeDC(selection.types(), node, true);
        return Drag(CRV_MOVINGINFO(selection, node), m_path.GetPoints(), dx, dy) && RebuildDisplayCurve();
    });
}

bool WMeshCurve::MoveCurveSegment(int node, int dx, int dy, double t) {
    return Undoable(false, [&] { return DragSegment(m_path.GetPoints(), node, dx, dy, t) && RebuildDisplayCurve(); });
}

// Returns 1 when no selected segment is of the other kind, and 0 otherwise, for a failed
// conversion too.
int WMeshCurve::ChangeEnabledNodeSegmentType(ENodeSegmentType type) {
    const bool toLine = type == ENodeSegmentType::Line;
    if (!toLine && type != ENodeSegmentType::Curve)
        return 0;
    return Undoable(0, [&] {
        std::vector<int> starts;
        // The starts are gathered before the conversion, because afterwards the segments have
        // changed kind and place.
        for (const Segment& segment : Segments(m_path)) {
            if (IsEnabled(segment.endType) && segment.isCubic() == toLine)
                starts.push_back(static_cast<int>(segment.first));
        }
        if (starts.empty())
            return 1;

        constexpr int kControls = 2;
        const int count = GetNumPoints();
        int converted = -1;
        if (toLine) {
            converted = CRV_NodeEditToLineEnabled(m_path.edit());
        } else {
            // Each line gains two control points: 4 points with 3 selected lines need room for 10.
            m_path.Resize(count + kControls * starts.size());
            converted = CRV_NodeEditToCurveEnabled(m_path.edit(), count);
        }
        // The library changes nothing when it fails.
        m_path.Resize(converted >= 0 ? converted : count);
        if (converted < 0)
            return 0;
        // Taken from the back so that the recorded starts stay valid. Turning the cubic from 3 to
        // 6 into a line drops entries 4 and 5, and its end keeps its coordinate at 4.
        for (const int start : starts | std::views::reverse)
            ReplaceEntries(start + 1, toLine ? kControls : 0, toLine ? 0 : kControls);
        OnCurveModified();
        return 0;
    });
}

// The number of points stays the same, so coordinates and parameters need no change. The cast
// relies on both enumerations using the same values.
int WMeshCurve::ChangeEnabledNodeContType(ENodeContType type) {
    return Undoable(0, [&] {
        CRV_NodeEditSetContEnabled(m_path.edit(), static_cast<CRV_CONTINUITY>(type));
        OnCurveModified();
        return 0;
    });
}
