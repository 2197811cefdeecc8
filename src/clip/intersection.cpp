// Cutting the segments of operands where they meet, for callers that want the pieces rather than a combination.
#include <algorithm>

#include "clip/exact.h"
#include "clip/overlay/box_tree.h"
#include "clip/overlay/noding.h"
#include "clip/segments.h"
#include "port/guarded.h"

using namespace VekGfx::clip;
using VekGfx::GuardedOr;

namespace {

using Cut = CLP6Segment::Cut;

/// Notes a cut at each junction within `strand`, and answers how many junctions it has, those at its ends included.
int NoteCuts(const Strands& strands, const Strand& strand, CLP6Segment& segment) {
    int junctions = 0;
    for (uint32_t i = strand.first; i <= strand.last; ++i) {
        const Vertex& vertex = strands.vertices[i];
        junctions += vertex.junction;
        // The ends are left out because a cut there would split off a piece of no length.
        if (vertex.junction && i != strand.first && i != strand.last)
            segment.EnsureNotes().cuts.push_back({vertex.t, vertex.point});
    }
    return junctions;
}

// Notes cuts on both segments but answers the junctions on `a` alone. The notes add up over calls,
// so a segment can meet many others before `ApplyCuts` splits it.
int IntersectSegments(CLP6Segment& a, CLP6Segment& b, double tolerance) {
    if (CLP6SegmentsCoincide(&a, &b))
        return 0;
    Strands strands;
    strands.Add({&a, 1}, 0, Role::Line);
    strands.Add({&b, 1}, 1, Role::Line);
    // Both entries of the list are read below, so each segment must have yielded a strand.
    if (strands.list.size() < 2)
        return 0;
    // `tolerance` is passed on as a squared distance, not as a length.
    FindJunctions(strands, {.pairs = Pairs::FirstAgainstRest, .fuzzyReachSquared = tolerance});
    NoteCuts(strands, strands.list[1], b);
    return NoteCuts(strands, strands.list[0], a);
}

/// The real segments of an operand, and a tree of their boxes.
struct SegmentIndex {
    SegmentIndex(CLP6Path& path, bool withConsumed) {
        std::vector<BoxTree::Item> items;
        for (CLP6Subpath& subpath : path.subpaths) {
            for (CLP6Segment& segment : subpath.segments) {
                if (segment.artificial || (subpath.consumed && !withConsumed))
                    continue;
                // The number stored with a box is the index its segment is about to get, so this
                // has to run before the segment is pushed.
                items.push_back({segment.box, static_cast<uint32_t>(segments.size())});
                segments.push_back(&segment);
            }
        }
        tree = BoxTree(std::move(items));
    }

    // These point into the path's own rings, so they dangle once `ApplyCuts` has replaced the
    // segments.
    std::vector<CLP6Segment*> segments;
    BoxTree tree;
};

/// Two cubics that come from one curve meet smoothly.
void JoinHalves(CLP6Segment& before, CLP6Segment& after) {
    NODETYPE& joint = before.nodeTypes[before.pointCount - 1];
    joint = vek::WithNodeFlags(joint, vek::kNodeSmooth, before.isCubic() && after.isCubic());
    // The joint is stored twice, as the end of one piece and the start of the next, and both
    // copies must carry the same flags.
    after.nodeTypes[0] = joint;
}

void AppendPieces(const CLP6Segment& segment, CLP6Subpath::Segments& ring) {
    std::vector<Cut> cuts = segment.notes->cuts;
    // On a very long segment the parameters of neighbouring points can be equal.
    const Delta chord = Between(segment.start(), segment.end());
    // Among equal parameters, the point less far along the chord goes first: for a chord of (10,
    // 0), the points (3, 0) and (7, 0) give 30 and 70.
    std::ranges::sort(cuts, {}, [&](Cut cut) { return std::pair(cut.t, Dot(chord, Between({0, 0}, cut.point))); });
    const auto repeats = std::ranges::unique(cuts, {}, &Cut::point);
    cuts.erase(repeats.begin(), repeats.end());
    cuts.push_back({1, segment.end()});

    Cut from{0, segment.start()};
    // `from` takes the cut just used before `i` moves on, so cuts at 0.25 and 0.5 give the pieces
    // 0 to 0.25, 0.25 to 0.5 and 0.5 to 1.
    for (size_t i = 0; i < cuts.size(); from = cuts[i++]) {
        ring.push_back(SubSegment(segment, from, cuts[i]));
        ring.back().artificial = segment.artificial;
        if (i > 0)
            JoinHalves(ring[ring.size() - 2], ring.back());
    }
}

void ApplyCuts(CLP6Subpath& subpath) {
    CLP6Subpath::Segments ring;
    for (const CLP6Segment& segment : subpath.segments) {
        if (segment.cuts().empty())
            ring.push_back(segment);
        else
            AppendPieces(segment, ring);
    }
    subpath.segments = std::move(ring);
    for (const CLP6Segment& segment : subpath.segments)
        subpath.box = Joined(subpath.box, segment.box);
}

}  // namespace

int CLP6IntersectSegments(CLP6Segment* a, CLP6Segment* b, double tolerance, int /*recordCrossings*/, int* status) {
    int meetings = 0;
    *status = GuardedOr(0, [&] {
        meetings = IntersectSegments(*a, *b, tolerance);
        return 1;
    });
    return meetings;
}

int CLP6FreeSegmentReplacements(CLP6Path* path) {
    return GuardedOr(0, [&] {
        std::ranges::for_each(path->subpaths, ApplyCuts);
        return 1;
    });
}

int CLP6IntersectOperands(CLP6Path* a, CLP6Path* b, int keepA, int keepB, int* status) {
    int meetings = 0;
    *status = GuardedOr(0, [&] {
        // One nonzero keep flag is enough to bring in the consumed subpaths of both operands.
        const SegmentIndex first(*a, keepA || keepB);
        const SegmentIndex second(*b, keepA || keepB);
        first.tree.ForEachPair(second.tree, [&](uint32_t i, uint32_t j) {
            meetings += IntersectSegments(*first.segments[i], *second.segments[j], kFuzzyReachSquared);
            return true;
        });
        // Cutting waits until all pairs are done, because it replaces the segments that both
        // indexes point to.
        return CLP6FreeSegmentReplacements(a) && CLP6FreeSegmentReplacements(b);
    });
    // A count that a failure broke off halfway is not reported.
    return *status ? meetings : 0;
}
