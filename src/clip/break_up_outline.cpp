// An outline is cut along its own nodes into runs of whole segments.
#include "clip/bounded_path.h"
#include "port/guarded.h"
#include "vekgfx/clip/break_up.h"
#include "vekgfx/core/outline.h"

using namespace vek;
using namespace VekGfx;

namespace {

class OutlineSplitter {
public:
    OutlineSplitter(size_t maxCount, bool overlap, CLPResultCallback callback, void* user1, void* user2)
        : m_maxCount(maxCount), m_overlap(overlap), m_callback(callback), m_user1(user1), m_user2(user2) {}

    bool Split(PathView subpath) {
        m_subpath = subpath;
        if (subpath.size() <= m_maxCount)
            return Deliver(subpath, false);

        // Each run goes on from the node that the one before has reached.
        for (size_t reached = 0; reached + 1 < subpath.size();) {
            const PathView repeated = SegmentToRepeat(reached);
            size_t end = repeated.empty() ? reached : RunEnd(reached, repeated.size());
            const bool repeats = end > reached;
            if (!repeats)
                end = RunEnd(reached, 1);
            if (end == reached || !DeliverRun(repeats ? repeated : PathView(), reached, end))
                return false;
            reached = end;
        }
        return true;
    }

private:
    /// The segment that ends at `node`, which for the start of a closed subpath is its last one.
    PathView SegmentToRepeat(size_t node) const {
        if (!m_overlap || (node == 0 && !IsClosed(m_subpath.types.front())) || m_subpath.size() < 2)
            return {};
        const size_t end = node > 0 ? node : m_subpath.size() - 1;
        const size_t size = IsCurveEnd(m_subpath.types[end]) ? 4 : 2;
        return m_subpath.slice(end + 1 - size, size);
    }

    /// The last segment end that fits a run which has `used` nodes when it gets to `from`.
    size_t RunEnd(size_t from, size_t used) const {
        size_t end = std::min(from + std::max(m_maxCount, used) - used, m_subpath.size() - 1);
        while (IsControl(m_subpath.types[end]))
            --end;
        return end;
    }

    bool DeliverRun(PathView repeated, size_t from, size_t end) {
        if (from > 0 || repeated.empty()) {
            const size_t first = repeated.empty() ? from : from + 1 - repeated.size();
            return Deliver(m_subpath.slice(first, end + 1 - first), from > 0);
        }
        VekCrv::Polycurve wrapped(repeated);
        wrapped.types().back() = WithNodeFlags(WithoutNodeFlags(wrapped.types().back(), kNodeClosed), kNodeJoint);
        for (size_t node = 1; node <= end; ++node)
            wrapped.PushBack(m_subpath.points[node], m_subpath.types[node]);
        return Deliver(wrapped, false);
    }

    bool Deliver(PathView run, bool endsOpen) {
        m_types.assign(run.types.begin(), run.types.end());
        m_types.front() = WithNodeFlags(WithNodeKind(m_types.front(), kNodeStart), kNodeJoint);
        m_types.back() = WithNodeFlags(WithoutNodeFlags(m_types.back(), endsOpen ? kNodeClosed : 0), kNodeJoint);
        // The callback's type is older than const; it does not write to the points.
        return m_callback(const_cast<tagPOINT*>(run.points.data()), m_types.data(), static_cast<int>(run.size()),
                          m_user1, m_user2) != 0;
    }

    size_t m_maxCount;
    bool m_overlap;
    CLPResultCallback m_callback;
    void* m_user1;
    void* m_user2;
    PathView m_subpath;
    std::vector<NODETYPE> m_types;
};

}  // namespace

int CLPBreakUpOutline(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int maxCount,
                      const TOV_OUTLINE* outline, CLPResultCallback callback, void* user1, void* user2) {
    if (count < 1)
        return 1;
    return GuardedOr(0, [&] {
        const std::optional<VekCrv::Polycurve> checked = clip::CheckedCopy({points, nodeTypes, count});
        if (!checked || maxCount < 1)
            return false;
        OutlineSplitter splitter(maxCount, !outline || outline->GetType() == kOutlineSolid, callback, user1, user2);
        for (const Subpath& subpath : Subpaths({points, checked->GetNodeTypes(), count})) {
            if (!splitter.Split(subpath))
                return false;
        }
        return true;
    });
}
