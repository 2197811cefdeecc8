// A fill is halved across the longer side of its box, again and again, until each piece is within the limit.
#include "clip/bounded_path.h"
#include "clip/overlay/overlay.h"
#include "clip/segments.h"
#include "port/guarded.h"
#include "vekgfx/clip/break_up.h"
#include "vekgfx/clip/subpaths.h"
#include "vekplatform/math/rect.h"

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

Polycurve CLPClipToBand(const CLP6Path& area, const tagRECT& band) {
    Polycurve piece;
    // A rectangle always loads; were it not to, the throw would fail the call at the edge of the library.
    Intersect(area, LoadPath(ClipFrame::OfRect(band).view()).value(), false, piece);  // NOLINT(*optional-access)
    return piece;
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
        return std::ranges::all_of(halves.bands, [&](const tagRECT& band) {
            const Polycurve half = CLPClipToBand(*area, band);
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
