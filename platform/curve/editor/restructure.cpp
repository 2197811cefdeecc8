// The edits that add or remove entries. Each builds the new path apart and copies it into the caller's arrays only
// when it fits, so a failure changes nothing.
#include <cstdlib>

#include "curve/editor/joint.h"
#include "curve/fit.h"
#include "vekplatform/curve/node_editor.h"

using namespace vek;
using namespace VekCrv;

namespace {

constexpr int kFailed = -1;

/// The first `count` entries of `storage`, if they exist and are a valid path.
std::optional<PathView> UsedPart(PathView storage, int count) {
    // The sign is tested before the count is used as a size, and `cmp_greater` compares the signed
    // count with the unsigned size without converting it.
    if (count < 0 || std::cmp_greater(count, storage.size()) || !IsValidCurve(storage.types.first(count)))
        return std::nullopt;
    return storage.slice(0, count);
}

// Answers the new number of entries. The size is checked before the first copy, so a path that is
// too long leaves the arrays as they were; entries past the new count keep their old values.
int Store(const Polycurve& path, PathSpan storage) {
    if (path.size() > storage.size())
        return kFailed;
    std::ranges::copy(path.points(), storage.points.begin());
    std::ranges::copy(path.types(), storage.types.begin());
    return path.GetNumPoints();
}

/// After segments have changed: no node claims a continuity that its sides rule out, and handles follow their nodes
/// into the selection.
void SettleFlags(std::span<NODETYPE> types) {
    ForEachJoint(types, [&](const Joint& joint) {
        const int handles = IsHandle(types, joint.before) + IsHandle(types, joint.after);
        // Both entries of a seam are written, so that the two ends of a closed subpath agree.
        for (const size_t node : {joint.arrival, joint.departure}) {
            // With one handle and a line opposite, a symmetrical node can only be smooth, since
            // the line has no handle to match in length. An open end with one handle keeps its
            // flags.
            if (handles == 0)
                types[node] = WithoutNodeFlags(types[node], kNodeContinuityMask);
            else if (handles == 1 && joint.before && joint.after && NodeContinuity(types[node]) == kNodeSymmetrical)
                types[node] = WithNodeFlags(WithoutNodeFlags(types[node], kNodeSymmetrical), kNodeSmooth);
        }
    });
    // This reads the selection of the nodes and overwrites that of the control points, including
    // those that a conversion or a fit has just added.
    CRV_EnableAllControls(types);
}

int SettleAndStore(Polycurve path, PathSpan storage) {
    SettleFlags(path.types());
    return Store(path, storage);
}

enum class SegmentKind { Line, Cubic };

// A segment counts as enabled when the node at its end is. The start node is copied first, because
// every later step appends a segment without its start.
Polycurve WithEnabledSegmentsAs(PathView path, SegmentKind kind) {
    Polycurve converted;
    for (const Subpath& subpath : Subpaths(path)) {
        converted.PushBack(subpath.slice(0, 1));
        for (const Segment& segment : subpath.segments()) {
            // The curve is a cubic in either case and `isLine` alone picks the form: a line made
            // cubic gains two control points, a cubic made a line loses its two.
            if (IsEnabled(segment.endType))
                AppendEdge(converted, {Edge::From(segment).curve, kind == SegmentKind::Line}, segment.endType);
            else
                converted.PushBack(path.slice(segment.first + 1, segment.size() - 1));
        }
    }
    return converted;
}

/// Builds the path without its enabled nodes, and the record of what came and went.
class Deletion {
public:
    // Subpaths are handled in order and the runs are noted from front to back, with positions that
    // count in the old path.
    explicit Deletion(PathView path) : m_path(path) {
        for (const Subpath& subpath : Subpaths(path))
            DeleteFrom(subpath);
    }

    const Polycurve& result() const { return m_result; }
    const std::vector<CRV_DELETEDRUN>& runs() const { return m_runs; }

private:
    void DeleteFrom(const Subpath& subpath) {
        std::vector<size_t> kept;
        bool deletes = false;
        for (size_t node = subpath.first; node <= subpath.last(); ++node) {
            if (IsControl(m_path.types[node]))
                continue;
            // The joint makes both ends of a closed subpath count as enabled if either is, so they
            // stay or go together.
            if (Joint(m_path.types, node).IsEnabled(m_path.types))
                deletes = true;
            else
                kept.push_back(node);
        }
        // A seam that stays is in `kept` twice but is one node. In a closed triangle with entries
        // 0 to 3, deleting node 1 keeps 0, 2 and 3, which is two nodes and enough; deleting 2 as
        // well keeps 0 and 3, which is one, and the whole subpath goes.
        const bool keepsSeam = subpath.closed() && !kept.empty() && kept.front() == subpath.first;
        if (!deletes)
            m_result.PushBack(subpath);
        else if (kept.size() - keepsSeam < 2)
            Note(subpath.first, subpath.last() + 1, 0);
        else
            Rebuild(subpath, kept);
    }

    // Needs at least two different nodes in `kept`. For a closed square of lines with entries 0 to
    // 4 and the seam deleted, `kept` is 1, 2, 3: entry 0 is noted as gone, the path starts at 1,
    // and one line from 3 to 1 replaces the two that met at the old seam. The last run is then
    // entry 4, with one entry inserted.
    void Rebuild(const Subpath& subpath, const std::vector<size_t>& kept) {
        // These flags belong to the subpath and sit on its start, so they must pass to whichever
        // node becomes the start.
        const NODETYPE placeFlags = subpath.types.front() & (kNodeClosed | kNodeLetter);
        const NODETYPE startType = WithNodeFlags(WithNodeKind(m_path.types[kept.front()], kNodeStart), placeFlags);
        Note(subpath.first, kept.front(), 0);
        m_result.PushBack(m_path.points[kept.front()], startType);
        for (size_t i = 1; i < kept.size(); ++i)
            Bridge(kept[i - 1], kept[i]);

        const size_t before = m_result.size();
        if (subpath.closed() && kept.back() != subpath.last()) {
            // The seam is gone: the subpath now starts at the first node that stays, and closes over the old seam.
            Chain gap = Between(kept.back(), subpath.last());
            const Chain rest = Between(subpath.first, kept.front());
            gap.insert(gap.end(), rest.begin(), rest.end());
            AppendEdge(m_result, FitOneEdge(gap), AsClosingNode(m_path.types[kept.front()]));
        }
        // Does nothing if the last entry stays. In an open subpath the tail goes and nothing is
        // inserted; over a lost seam the inserted entries include the new closing node.
        Note(kept.back() + 1, subpath.last() + 1, m_result.size() - before);
    }

    /// Joins two nodes that stay.
    void Bridge(size_t from, size_t to) {
        const Chain gap = Between(from, to);
        // Nothing was deleted in between, so the entries are copied as they are, without a fit or
        // rounding.
        if (gap.size() == 1) {
            m_result.PushBack(m_path.slice(from + 1, to - from));
            return;
        }
        const Edge edge = FitOneEdge(gap);
        AppendEdge(m_result, edge, m_path.types[to]);
        // The run stops before `to`, which stays. Only the two control points of a cubic count as
        // inserted.
        Note(from + 1, to, edge.isLine ? 0 : 2);
    }

    // Both nodes are included, and `from` must lie before `to` in the same subpath; a gap over the
    // seam is therefore put together from two calls.
    Chain Between(size_t from, size_t to) const {
        Chain chain;
        for (const Segment& segment : Segments(m_path.slice(from, to - from + 1)))
            chain.push_back(Edge::From(segment));
        return chain;
    }

    // An empty range adds no run, so callers need not check whether anything went.
    void Note(size_t first, size_t end, size_t inserted) {
        if (end > first)
            m_runs.push_back({static_cast<int>(first), static_cast<int>(end - first), static_cast<int>(inserted)});
    }

    PathView m_path;
    Polycurve m_result;
    std::vector<CRV_DELETEDRUN> m_runs;
};

}  // namespace

// `count` entries are in use and the rest of `storage` is room to grow. The node is added to a
// copy, so a refused position leaves the storage alone.
int CRV_Add(PathSpan storage, int count, int node, double t) {
    const auto used = UsedPart(storage, count);
    if (!used)
        return kFailed;
    Polycurve path(*used);
    return path.AddNodeHere({.lastNode = node, .t = t}) < 0 ? kFailed : SettleAndStore(std::move(path), storage);
}

// Each enabled line grows by two entries: a single line of 2 entries needs room for 4, and with
// room for 3 the call fails.
int CRV_NodeEditToCurveEnabled(PathSpan storage, int count) {
    const auto used = UsedPart(storage, count);
    return used ? SettleAndStore(WithEnabledSegmentsAs(*used, SegmentKind::Cubic), storage) : kFailed;
}

// Takes no separate count, because a path never gets longer when cubics become lines.
int CRV_NodeEditToLineEnabled(PathSpan path) {
    return IsValidCurve(path.types) ? SettleAndStore(WithEnabledSegmentsAs(path, SegmentKind::Line), path) : kFailed;
}

// On success with deletions, `*runs` is an array from `malloc` that the caller must release with
// `free`. It stays null if nothing was enabled, and the answer is then the unchanged size. If no
// subpath survives, the answer is 0.
int CRV_NodeEditDeleteEnabledEx(PathSpan path, CRV_DELETEDRUN** runs, int* runCount) {
    if (!runs || !runCount)
        return kFailed;
    *runs = nullptr;
    *runCount = 0;
    if (!IsValidCurve(path.types))
        return kFailed;

    const Deletion deletion(path);
    const std::span found = deletion.runs();
    if (found.empty())
        return static_cast<int>(path.size());
    Polycurve result = deletion.result();
    *runs = static_cast<CRV_DELETEDRUN*>(std::malloc(found.size_bytes()));
    // The memory is obtained before the path is stored, so running out of it leaves the path
    // untouched.
    if (!*runs)
        return kFailed;
    std::ranges::copy(found, *runs);
    *runCount = static_cast<int>(found.size());
    return SettleAndStore(std::move(result), path);
}

// The allowed error grows with the path: at a length of 2000 and level 5 it is 2000 * 5 * 0.001 =
// 10.
int CRV_NodeEditReduceEnabled(PathSpan path, int level) {
    constexpr double kLevelUnit = 1e-3;
    if (!IsValidCurve(path.types))
        return kFailed;
    const NodeReductionSettings settings{.maxError = GetLength(path) * level * kLevelUnit, .onlySelected = true};
    return SettleAndStore(ReduceNodes(path, settings), path);
}
