// Fills and outlines in pieces under a node limit.
#include "vekgfx/clip/break_up.h"

#include <gtest/gtest.h>

#include "support/path_oracle.h"
#include "vekgfx/clip/subpaths.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/curve/subpaths.h"

namespace {

using namespace support;
using VekCrv::Polycurve;

// Gathers what the break-up functions hand to their callback, with their final answer beside it.
// Both helpers below pass the address of a Pieces as the first user pointer, which Collect casts
// back, so nothing but a Pieces may be passed there.
struct Pieces {
    static int Collect(tagPOINT* points, NODETYPE* types, int count, void* self, void*) {
        auto& pieces = *static_cast<Pieces*>(self);
        // The piece is stored before the verdict is given, so a refused piece still counts in
        // paths.
        pieces.paths.emplace_back(points, types, count);
        return pieces.paths.size() != pieces.refuseAt;
    }

    std::vector<Polycurve> paths;
    // The number of the piece to refuse, counted from 1. Zero refuses none, because paths holds at
    // least one entry by the time the two are compared.
    size_t refuseAt = 0;
    int answer = 0;
};

Pieces FillPieces(const Polycurve& path, int limit, size_t refuseAt = 0) {
    Pieces pieces{.refuseAt = refuseAt};
    pieces.answer = CLPBreakUpFill(path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints(), limit, Pieces::Collect,
                                   &pieces, nullptr);
    return pieces;
}

// The outline type picks the mode: a plain solid outline gets runs that overlap by a segment,
// while adding the dot-dash flag gets runs that meet end to end.
Pieces OutlineRuns(const Polycurve& path, int limit, bool overlap, size_t refuseAt = 0) {
    TOV_OUTLINE outline;
    outline.type = overlap ? kOutlineSolid : kOutlineSolid | kOutlineDotDash;
    Pieces runs{.refuseAt = refuseAt};
    runs.answer = CLPBreakUpOutline(path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints(), limit, &outline,
                                    Pieces::Collect, &runs, nullptr);
    return runs;
}

// Checks properties rather than exact nodes, for paths too large to list. The area that differs
// may reach 0.2 percent of the whole, which leaves room for rounding at the cuts and for flattened
// curves.
void ExpectPiecesCover(const Polycurve& path, int limit) {
    const Pieces pieces = FillPieces(path, limit);
    ASSERT_EQ(pieces.answer, 1);
    for (const Polycurve& piece : pieces.paths) {
        EXPECT_LE(piece.GetNumPoints(), limit);
        EXPECT_TRUE(HasOnlyClosedRings(piece));
    }
    // Even-odd over all pieces also shows any overlap between them.
    EXPECT_LT(AreaBetween(ToPolygons(JoinedPaths(pieces.paths)), ToPolygons(path)), 0.002 * CoveredArea(path));
}

TEST(BreakUpFill, PiecesAreWithinTheLimitAndCoverThePath) {
    std::mt19937 random(5);
    // The hundred circles stand on a 10 by 10 grid with a pitch of 250000 and a radius of 90000,
    // so neighbours stay 70000 apart and never overlap, which would upset the even-odd comparison.
    Polycurve holed = BlobPath(random, {0, 0}, 4000000, 200, true);
    for (int i = 0; i < 100; ++i)
        holed.PushBack(CirclePath({i % 10 * 250000 - 1200000, i / 10 * 250000 - 1200000}, 90000));
    ExpectPiecesCover(holed, 100);
    // These coordinates lie near the end of the 32-bit range: two x values around 2000000000
    // already sum to more than 2147483647, so a midpoint taken as a plain sum would overflow.
    ExpectPiecesCover(BlobPath(random, {2000000000, -2000000000}, 100000000, 500, false), 120);
}

TEST(BreakUpFill, NoSubpathGetsLostInABand) {
    // More squares in a half than a fixed list would hold, a rectangle as high as a band, an open triangle, and a
    // closed one that does not repeat its first point.
    Polycurve path = BoxPath(0, 0, 3000, 20000);
    for (int i = 0; i < 2800; ++i)
        path.PushBack(BoxPath(5000 + i % 40 * 500, i / 40 * 560, 5300 + i % 40 * 500, 300 + i / 40 * 560));
    path.PushBack(PolylinePath({{0, 30000}, {4000, 30000}, {0, 34000}}));
    path.PushBack(PolylinePath({{0, 35000}, {4000, 35000}, {0, 40000}}));
    // The last polyline has three nodes, so its start is at size - 3. Both ends must change
    // together to make it a closed ring whose final side is implied.
    path.types().back() = vek::kClosingLineNode;
    path.types()[path.size() - 3] = vek::kClosedStartNode;
    ExpectPiecesCover(path, 8000);
}

TEST(BreakUpFill, PiecesRunAsTheirOutlinesDoSoThatHolesStayOpenUnderTheNonZeroRule) {
    // The hole lies wholly in the upper half, beside the part of the outline that the cut leaves there.
    Polycurve hole = BoxPath(100, 600, 300, 800);
    // Reversed, the hole cancels the winding of the outline. Were a piece to turn one of the two
    // round, the non-zero rule would fill the hole.
    CLPReverseWinding(hole.GetPoints(), hole.GetNodeTypes(), hole.GetNumPoints());
    const Polycurve outline =
        PolygonPath({{0, 0}, {200, 0}, {400, 0}, {600, 0}, {800, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    // The outline has 9 nodes with its closing one, and the hole at least 4 more, so a limit of 12
    // forces one cut, at y = 500.
    const Pieces pieces = FillPieces(JoinedPaths({outline, hole}), 12);
    ASSERT_EQ(pieces.answer, 1);
    ASSERT_EQ(pieces.paths.size(), 2u);
    EXPECT_EQ(CRV_NumSubpaths(pieces.paths[1].types()), 2) << "The upper half holds the hole.";
    for (const Polycurve& piece : pieces.paths) {
        EXPECT_EQ(CoveredArea(piece, ClipperLib::pftNonZero), CoveredArea(piece));
        // A positive area means that the ring runs anticlockwise, as the outline does.
        EXPECT_GT(Polycurve(piece.GetSubPaths().front()).GetArea(), 0);
    }
    // The full square of 1000 by 1000 less the hole of 200 by 200.
    EXPECT_EQ(CoveredArea(JoinedPaths(pieces.paths), ClipperLib::pftNonZero), 1e6 - 4e4);
}

// Builds a path from literal type bytes where the path helpers would choose their own. Both lists
// must be equally long, since the count comes from the points alone.
Polycurve Nodes(const std::vector<tagPOINT>& points, const std::vector<NODETYPE>& types) {
    return Polycurve(points.data(), types.data(), points.size());
}

// Compares exact nodes, starts and order, which the area check cannot see. The cut halves the
// longer side of the bounding box, and equal sides are cut across y: 200 by 200 is cut at y = 100,
// but 400 by 100 at x = 200.
TEST(BreakUpFill, APieceStartsWhereItFirstCrossesTheCutAndRunsAsItsOutline) {
    // Along a cut across y the crossing with the least x comes first; along a cut across x, the highest one.
    const Polycurve flagged =
        Nodes({{0, 0}, {100, 0}, {200, 0}, {200, 100}, {200, 200}, {100, 200}, {0, 200}, {0, 100}, {0, 0}},
              {0x0F, 0x41, 0x53, 0x62, 0x47, 0x43, 0x51, 0x40, 0x4B});
    const Polycurve wide = PolygonPath({{0, 0}, {100, 0}, {400, 0}, {400, 100}, {300, 100}, {0, 100}, {0, 50}});
    // Two rings of 7 nodes make 14, over the limit of 13. Below y = 200 they need 5 each and share
    // a piece; above it they still need 14, so that half is cut again at x = 150, between the
    // legs.
    const Polycurve legs =
        JoinedPaths({PolygonPath({{200, 0}, {300, 0}, {300, 400}, {266, 400}, {233, 400}, {200, 400}}),
                     PolygonPath({{0, 0}, {100, 0}, {100, 400}, {66, 400}, {33, 400}, {0, 400}})});
    // The cut at x = 150 misses the box, which comes first. The right half then holds 10 nodes
    // against a limit of 8, so it is cut at y = 100, and both of its halves once more between the
    // rings, giving five pieces.
    const Polycurve pair =
        JoinedPaths({BoxPath(250, 0, 300, 180), PolygonPath({{0, 0}, {200, 0}, {200, 200}, {0, 200}, {0, 100}})});
    struct Case {
        const char* name;
        Polycurve path;
        int limit;
        std::vector<Polycurve> pieces;
    };
    const std::vector<Case> cases{
        {"a cut across y; joints keep only their continuity",
         flagged,
         8,
         {Nodes({{0, 100}, {0, 0}, {100, 0}, {200, 0}, {200, 100}, {0, 100}}, {0x0C, 0x44, 0x44, 0x54, 0x44, 0x48}),
          Nodes({{0, 100}, {200, 100}, {200, 200}, {100, 200}, {0, 200}, {0, 100}},
                {0x0C, 0x44, 0x44, 0x44, 0x54, 0x48})}},
        {"a cut across x",
         wide,
         7,
         {PolygonPath({{200, 100}, {0, 100}, {0, 50}, {0, 0}, {100, 0}, {200, 0}}),
          PolygonPath({{200, 100}, {200, 0}, {400, 0}, {400, 100}, {300, 100}})}},
        {"a circle, whose upper half closes on a cubic",
         CirclePath({0, 0}, 1000),
         12,
         {Nodes(
              {{-1000, 0}, {-1000, -552}, {-552, -1000}, {0, -1000}, {552, -1000}, {1000, -552}, {1000, 0}, {-1000, 0}},
              {0x0C, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x84, 0x48}),
          Nodes({{-1000, 0}, {1000, 0}, {1000, 552}, {552, 1000}, {0, 1000}, {-552, 1000}, {-1000, 552}, {-1000, 0}},
                {0x0C, 0x44, 0xC0, 0xC0, 0x84, 0xC0, 0xC0, 0x88})}},
        {"two outlines that the cut opens, in order along it and not as they were given",
         legs,
         13,
         {JoinedPaths({PolygonPath({{0, 200}, {0, 0}, {100, 0}, {100, 200}}),
                       PolygonPath({{200, 200}, {200, 0}, {300, 0}, {300, 200}})}),
          PolygonPath({{0, 200}, {100, 200}, {100, 400}, {66, 400}, {33, 400}, {0, 400}}),
          PolygonPath({{200, 200}, {300, 200}, {300, 400}, {266, 400}, {233, 400}, {200, 400}})}},
        {"an outline that follows one the cut misses still runs anticlockwise like it",
         pair,
         8,
         {PolygonPath({{150, 200}, {0, 200}, {0, 100}, {0, 0}, {150, 0}}),
          PolygonPath({{150, 100}, {150, 0}, {200, 0}, {200, 100}}),
          PolygonPath({{250, 100}, {250, 0}, {300, 0}, {300, 100}}),
          PolygonPath({{150, 100}, {200, 100}, {200, 200}, {150, 200}}),
          PolygonPath({{250, 100}, {300, 100}, {300, 180}, {250, 180}})}},
    };
    for (const Case& test : cases) {
        const Pieces pieces = FillPieces(test.path, test.limit);
        EXPECT_EQ(pieces.answer, 1) << test.name;
        EXPECT_EQ(pieces.paths, test.pieces) << test.name;
    }
}

TEST(BreakUpFill, ShortPathsPassAndHopelessOnesFail) {
    const Polycurve circle = CirclePath({0, 0}, 5000);
    // Four cubics take 13 nodes, so at a limit of 13 the path arrives whole and unchanged. At 12
    // it is cut, and refusing the first piece ends the work with an answer of 0.
    EXPECT_EQ(FillPieces(circle, 13).paths, std::vector{circle});
    EXPECT_EQ(FillPieces(circle, 12, 1).answer, 0);
    EXPECT_EQ(FillPieces(circle, 12, 1).paths.size(), 1u);
    EXPECT_EQ(FillPieces(BoxPath(0, 0, 900, 900), 3).answer, 0);
    EXPECT_EQ(FillPieces(circle, -1).answer, 0);

    const Pieces ofOpen = FillPieces(PolylinePath({{0, 0}, {90, 0}, {90, 90}, {0, 90}}), 3);
    EXPECT_EQ(ofOpen.answer, 1);
    // An open line has no ring to fill, yet both halves are still delivered, as paths without
    // nodes, and the answer is success.
    EXPECT_EQ(ofOpen.paths, std::vector<Polycurve>(2));

    // No whole number lies strictly between 0 and 1, so a cut could not make the box smaller and
    // halving would go on without end.
    const Polycurve sliver = PolygonPath({{0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}});
    EXPECT_EQ(FillPieces(sliver, 4).answer, 0) << "a box of 1 by 0 cannot be halved";

    // With the circle this makes 13 + 1301 * 3 = 3916 nodes, well under 10000, so the failure does
    // not come from the node limit.
    const std::vector<Polycurve> open(1301, PolylinePath({{0, 0}, {90, 0}, {90, 90}}));
    EXPECT_EQ(FillPieces(JoinedPaths({circle, JoinedPaths(open)}), 10000).answer, 0) << "too much to close";

    // The teeth swing between x = 0 and x = 100000 while the height stays below 11000, so the cut
    // runs across x and meets all 1100 sides.
    std::vector<tagPOINT> comb;
    for (int i = 0; i < 1100; ++i)
        comb.push_back({i % 2 * 100000, i * 10});
    EXPECT_EQ(FillPieces(PolygonPath(comb), 1000).answer, 0) << "too many crossings";
}

using SegmentList = std::vector<std::vector<tagPOINT>>;

// Reduces a path to the points of its segments. Node types drop out, so a closed path can be
// compared with the open runs made from it.
SegmentList SegmentsOf(const Polycurve& path) {
    SegmentList list;
    for (const vek::Segment& segment : vek::Segments(path))
        list.emplace_back(segment.points, segment.points + segment.size());
    return list;
}

TEST(BreakUpOutline, RunsReproduceTheSegments) {
    Polycurve open;
    open.MoveTo({0, 0});
    for (int i = 1; i < 12; ++i) {
        if (i % 3 == 0)
            open.LineTo({i * 100, 0});
        else
            open.CubicTo({i * 100 - 70, 50}, {i * 100 - 30, -50}, {i * 100, 0});
    }
    for (const Polycurve& path : {open, CirclePath({0, 0}, 5000), BoxPath(0, 0, 10, 10)}) {
        const SegmentList expected = SegmentsOf(path);
        for (int trial = 0; trial < 60; ++trial) {
            // Limits run from 4, the least that holds a cubic with its start, to 33, more than the
            // 28 nodes of the open path. Each limit is tried without and with overlap.
            const int limit = 4 + trial / 2;
            const bool overlap = trial % 2;
            const Pieces runs = OutlineRuns(path, limit, overlap);
            ASSERT_EQ(runs.answer, 1);
            SegmentList joined;
            for (const Polycurve& run : runs.paths) {
                EXPECT_LE(run.GetNumPoints(), limit);
                EXPECT_TRUE(VekCrv::IsValidCurve(run.types()));
                const SegmentList segments = SegmentsOf(run);
                // An overlapping run opens with the last segment of the run before it. The first
                // run of a closed path that was broken opens with the closing segment, hence the
                // look at expected.
                const bool repeats = overlap && segments.front() == (joined.empty() ? expected : joined).back();
                // Two cubics with their start need 7 nodes, so below that a repeated segment may
                // leave no room for a new one. The first run has nothing before it to repeat.
                EXPECT_TRUE(repeats || !overlap || limit < 7 || joined.empty());
                joined.insert(joined.end(), segments.begin() + repeats, segments.end());
            }
            EXPECT_EQ(joined, expected) << "limit " << limit << ", overlap " << overlap;
        }
    }
}

// At a limit of 4 a run holds three sides. The first takes the closing side and two more; the
// second repeats the side from (9, 0) to (9, 9) and ends with the closing side again, so the
// corner at the start is drawn as a joint.
TEST(BreakUpOutline, AClosedPathStartsWithItsClosingSegment) {
    const Polycurve square = PolygonPath({{0, 0}, {9, 0}, {9, 9}, {0, 9}});
    const Pieces runs = OutlineRuns(square, 4, true);
    ASSERT_EQ(runs.paths.size(), 2u);
    EXPECT_EQ(runs.paths[0], PolylinePath({{0, 9}, {0, 0}, {9, 0}, {9, 9}}));
    EXPECT_EQ(runs.paths[1], PolylinePath({{9, 0}, {9, 9}, {0, 9}, {0, 0}}));

    // All 5 nodes fit here, so the square stays one closed path instead of becoming open runs.
    EXPECT_TRUE(vek::IsClosed(OutlineRuns(square, 5, true).paths.at(0).types().back()));
    EXPECT_EQ(OutlineRuns(square, 4, true, 1).answer, 0);
    // A cubic needs 4 nodes and is not split to fit into 3.
    EXPECT_EQ(OutlineRuns(CirclePath({0, 0}, 50), 3, false).answer, 0);
}

}  // namespace
