// A fill is halved across the longer side of its box, again and again, until each piece is within the limit.
#include <algorithm>
#include <optional>

#include "clip/bounded_path.h"
#include "clip/overlay/overlay.h"
#include "clip/segments.h"
#include "port/guarded.h"
#include "vekgfx/clip/break_up.h"
#include "vekgfx/clip/subpaths.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/rounding.h"

using namespace VekGfx;
using namespace VekGfx::clip;
using TamMath::GetRectHeight;
using TamMath::GetRectWidth;
using vek::PathView;
using VekCrv::Polycurve;

namespace {

constexpr size_t kMaxClosingNodes = 1300;

/// Under a very small limit, edges that run side by side would be cut into as many pieces as they are units long.
int64_t MostCuts(int count) {
    return 1024 + int64_t{8} * count;
}

struct Halves {
    bool sideBySide;
    int32_t cut;
    std::array<tagRECT, 2> bands;
};

/// The bands reach past the box, so that the cut is their only edge that the path can meet.
Halves Halve(const tagRECT& box) {
    const bool sideBySide = GetRectHeight(box) < GetRectWidth(box);
    const int64_t sum = sideBySide ? int64_t{box.left} + box.right : int64_t{box.bottom} + box.top;
    const auto cut = static_cast<int32_t>(sum >> 1);

    constexpr int kMargin = 16;
    tagRECT low = TamMath::Inflated(box, kMargin, kMargin);
    tagRECT high = low;
    (sideBySide ? low.right : low.top) = cut;
    (sideBySide ? high.left : high.bottom) = cut;
    return {sideBySide, cut, {low, high}};
}

int CountCrossings(const CLP6Path& area, const Halves& halves) {
    const auto isBelow = [&](tagPOINT point) { return (halves.sideBySide ? point.x : point.y) < halves.cut; };
    int crossings = 0;
    std::vector<tagPOINT> scratch;
    for (const CLP6Subpath& ring : area.subpaths) {
        for (const CLP6Segment& segment : ring.segments) {
            const std::span<const tagPOINT> line = Polyline(segment, scratch);
            for (size_t i = 1; i < line.size(); ++i)
                crossings += isBelow(line[i - 1]) != isBelow(line[i]);
        }
    }
    return crossings;
}

/// A place where the outline passes from one side of the cut to the other.
struct CutCrossing {
    int64_t along;  ///< Along the cut: x for a cut across y; for a cut across x, -y, so that the top comes first.
    bool intoLow;   ///< The outline goes on into the low half.
};

class Cut {
public:
    explicit Cut(const Halves& halves) : m_halves(halves) {}

    int Side(tagPOINT point) const {
        const int32_t across = m_halves.sideBySide ? point.x : point.y;
        return across < m_halves.cut ? -1 : across > m_halves.cut ? 1 : 0;
    }
    int64_t Along(tagPOINT point) const { return m_halves.sideBySide ? -int64_t{point.y} : point.x; }

    /// Where the edge from `from` to `to`, on opposite sides, meets the cut.
    int64_t AlongAtCrossing(tagPOINT from, tagPOINT to) const {
        const auto [a0, b0] = Split(from);
        const auto [a1, b1] = Split(to);
        const double t = (m_halves.cut - a0) / (a1 - a0);
        const int64_t meets = vek::Round<int64_t>(b0 + (b1 - b0) * t);
        return m_halves.sideBySide ? -meets : meets;
    }

    /// The crossings of the closed rings of `area`, in order along the cut. A stretch that runs along the cut
    /// crosses where it arrives on it, when it leaves to the other side.
    std::vector<CutCrossing> Crossings(const CLP6Path& area) const {
        std::vector<CutCrossing> crossings;
        std::vector<tagPOINT> ring;
        std::vector<tagPOINT> scratch;
        for (const CLP6Subpath& subpath : area.subpaths) {
            ring.clear();
            for (const CLP6Segment& segment : subpath.segments) {
                const std::span<const tagPOINT> line = Polyline(segment, scratch);
                ring.insert(ring.end(), line.begin() + (ring.empty() ? 0 : 1), line.end());
            }
            AddCrossings(ring, crossings);
        }
        std::ranges::stable_sort(crossings, {}, &CutCrossing::along);
        return crossings;
    }

private:
    /// The coordinates across the cut and along it.
    std::pair<double, double> Split(tagPOINT point) const {
        return m_halves.sideBySide ? std::pair<double, double>(point.x, point.y)
                                   : std::pair<double, double>(point.y, point.x);
    }

    void AddCrossings(std::span<const tagPOINT> ring, std::vector<CutCrossing>& crossings) const {
        const auto offCut = std::ranges::find_if(ring, [&](tagPOINT point) { return Side(point) != 0; });
        if (offCut == ring.end())
            return;
        const size_t first = offCut - ring.begin();
        const size_t count = ring.size() - 1;
        int lastSide = Side(ring[first]);
        int64_t arrival = 0;
        for (size_t i = 0; i < count; ++i) {
            const tagPOINT from = ring[(first + i) % count];
            const tagPOINT to = ring[(first + i + 1) % count];
            const int fromSide = Side(from);
            const int toSide = Side(to);
            if (toSide == 0 && fromSide != 0)
                arrival = Along(to);
            if (toSide != 0 && fromSide != 0 && toSide != fromSide)
                crossings.push_back({AlongAtCrossing(from, to), toSide < 0});
            else if (toSide != 0 && fromSide == 0 && toSide != lastSide)
                crossings.push_back({arrival, toSide < 0});
            if (toSide != 0)
                lastSide = toSide;
        }
    }

    const Halves& m_halves;
};

/// Where a piece that the cut has opened starts, and which way it runs: from its crossing of the cut that comes
/// first along the cut, and the way the outline that it is part of runs, so that its holes stay holes under the
/// non-zero rule. Its nodes are then those of a traced ring.
class PieceArranger {
public:
    PieceArranger(const CLP6Path& area, const Halves& halves, bool isLow)
        : m_cut(halves), m_crossings(m_cut.Crossings(area)), m_isLow(isLow) {}

    /// The pieces that the cut opened come first, in the order of their starts; the subpaths that it left whole
    /// follow as they are.
    Polycurve Arrange(const Polycurve& half) const {
        std::vector<std::pair<int64_t, Polycurve>> opened;
        Polycurve whole;
        for (const vek::Subpath& ring : vek::Subpaths(half)) {
            std::optional<std::pair<int64_t, Polycurve>> piece = Opened(ring);
            if (piece)
                opened.push_back(std::move(*piece));
            else
                whole.PushBack(ring);
        }
        std::ranges::stable_sort(opened, {}, &std::pair<int64_t, Polycurve>::first);
        Polycurve arranged;
        for (const auto& [along, piece] : opened)
            arranged.PushBack(piece);
        arranged.PushBack(whole);
        return arranged;
    }

private:
    const CutCrossing* CrossingAt(tagPOINT point) const {
        constexpr int64_t kRounding = 2;
        if (m_cut.Side(point) != 0)
            return nullptr;
        const int64_t along = m_cut.Along(point);
        const auto near = std::ranges::lower_bound(m_crossings, along - kRounding, {}, &CutCrossing::along);
        return near != m_crossings.end() && near->along <= along + kRounding ? &*near : nullptr;
    }

    /// The on-curve nodes of a closed ring that lie at crossings of the cut, but for its closing node.
    std::vector<size_t> Entries(vek::PathView ring) const {
        std::vector<size_t> entries;
        for (size_t node = 0; node + 1 < ring.size(); ++node) {
            if (vek::IsOnCurve(ring.types[node]) && CrossingAt(ring.points[node]))
                entries.push_back(node);
        }
        return entries;
    }

    /// Whether the ring runs against the outline, as one of its crossings shows: there the ring should leave the
    /// cut into the half when the outline comes into it, and arrive from the half when the outline goes out.
    bool RunsAgainstOutline(vek::PathView ring, std::span<const size_t> entries) const {
        const int inside = m_isLow ? -1 : 1;
        for (const size_t node : entries) {
            const tagPOINT before = ring.points[node > 0 ? node - 1 : ring.size() - 2];
            const tagPOINT after = ring.points[node + 1];
            const bool leaves = m_cut.Side(after) == inside && m_cut.Side(before) == 0;
            const bool arrives = m_cut.Side(before) == inside && m_cut.Side(after) == 0;
            if (leaves != arrives)
                return leaves != (CrossingAt(ring.points[node])->intoLow == m_isLow);
        }
        return false;
    }

    std::optional<std::pair<int64_t, Polycurve>> Opened(const vek::Subpath& subpath) const {
        Polycurve ring(subpath);
        if (!vek::IsClosed(ring.types().back()) || ring.points().front() != ring.points().back())
            return std::nullopt;
        std::vector<size_t> entries = Entries(ring);
        if (entries.empty())
            return std::nullopt;
        if (RunsAgainstOutline(ring, entries)) {
            CLPReverseWinding(ring.GetPoints(), ring.GetNodeTypes(), ring.GetNumPoints());
            entries = Entries(ring);
        }

        const auto alongOf = [&](size_t node) { return m_cut.Along(ring.points()[node]); };
        const size_t start = *std::ranges::min_element(entries, {}, alongOf);
        return std::pair(alongOf(start), StartedAt(ring, start));
    }

    Cut m_cut;
    std::vector<CutCrossing> m_crossings;
    bool m_isLow;
};

Polycurve CLPClipToBand(const CLP6Path& area, const Halves& halves, bool isLow) {
    Polycurve piece;
    const tagRECT& band = halves.bands[isLow ? 0 : 1];
    // A rectangle always loads; were it not to, the throw would fail the call at the edge of the library.
    Intersect(area, LoadPath(ClipFrame::OfRect(band).view()).value(), false, piece);  // NOLINT(*optional-access)
    return PieceArranger(area, halves, isLow).Arrange(piece);
}

struct FillSplitter {
    bool Fits(PathView path) const { return std::ssize(path.points) <= maxCount; }

    bool Deliver(PathView path) const {
        // The callback's type is older than const; it does not write to the arrays.
        return callback(const_cast<tagPOINT*>(path.points.data()), const_cast<NODETYPE*>(path.types.data()),
                        static_cast<int>(path.size()), user1, user2) != 0;
    }

    bool CLPBreakUpFillHalves(PathView path) {
        if (Fits(path))
            return Deliver(path);
        std::optional<CLP6Path> area = LoadPath(path);
        const tagRECT box = VekCrv::GetLooseBBox(path.points);
        if (!area || path.empty() || path.size() > kMaxTracedNodes ||
            (GetRectWidth(box) == 1 && GetRectHeight(box) == 1))
            return false;
        std::erase_if(area->subpaths, IsLine);

        const Halves halves = Halve(box);
        if (--cutsLeft < 0 || CountCrossings(*area, halves) > kMaxCrossings)
            return false;
        return std::ranges::all_of(std::array{true, false}, [&](bool isLow) {
            const Polycurve half = CLPClipToBand(*area, halves, isLow);
            return (Fits(half) || Girth(VekCrv::GetLooseBBox(half.points())) < Girth(box)) &&
                   CLPBreakUpFillHalves(half);
        });
    }

    static int64_t Girth(const tagRECT& box) { return GetRectWidth(box) + GetRectHeight(box); }

    int maxCount;
    CLPResultCallback callback;
    void* user1;
    void* user2;
    int64_t cutsLeft;
};

}  // namespace

int CLPBreakUpFill(const tagPOINT* points, const NODETYPE* nodeTypes, int count, int maxCount,
                   CLPResultCallback callback, void* user1, void* user2) {
    return GuardedOr(0, [&] {
        FillSplitter splitter{maxCount, callback, user1, user2, MostCuts(count)};
        const PathView path(points, nodeTypes, count);
        if (!CLPContainsOpenSubpath(nodeTypes, count) || !CLPContainsClosedSubpath(nodeTypes, count))
            return splitter.CLPBreakUpFillHalves(path);

        std::optional<Polycurve> closed = CheckedCopy(path);
        if (!closed)
            return false;
        closed->CloseOpenSubpaths();
        return closed->size() <= path.size() + kMaxClosingNodes && splitter.CLPBreakUpFillHalves(*closed);
    });
}
