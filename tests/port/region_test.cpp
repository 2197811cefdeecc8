// Regions and the region list.
#include <gmock/gmock.h>

#include "port/region_list.h"
#include "support/recording_port.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/math/rect.h"

using testing::ElementsAre;
using VekGfx::OwnedRegion;
using Kind = UDIRGN::Kind;

namespace {

constexpr auto X = UDIRGN::OfXRange;
constexpr auto Y = UDIRGN::OfYRange;

constexpr UDIRGN Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return UDIRGN::OfRect({left, top, right, bottom});
}

// The last point repeats the first, so the outline is closed. The triangle covers 10'000 * 10'000
// / 2 = 50e6, the figure from which the areas below are cut.
constexpr tagPOINT kTriangle[] = {{0, 0}, {10'000, 0}, {0, 10'000}, {0, 0}};
constexpr NODETYPE kClosedTypes[] = {0x0C, 0x44, 0x44, 0x48};
const UDIRGN kTriangleRegion = UDIRGN::OverPath({kTriangle, kClosedTypes});

// Regions of no kind are compared by kind alone; UDIRGNEqual decides once the first has a kind.
bool Same(const UDIRGN& a, const UDIRGN& b) {
    return a.kind == Kind::None ? b.kind == Kind::None : UDIRGNEqual(&a, &b) != 0;
}

// An empty path lets nothing through, unlike a region of no kind, which leaves the other region as
// it is when intersected with it.
bool IsEmptyPath(const UDIRGN& region) {
    return region.kind == Kind::Path && region.path.count == 0;
}

double PolygonArea(const UDIRGN& region) {
    double twice = 0;
    // Sums the cross products of the segment ends, which gives twice the signed area of a closed
    // outline with straight sides. The factor 1.0 makes each product a double before it could
    // overflow an integer.
    for (const vek::Segment& s : vek::Segments(region.path.View()))
        twice += 1.0 * s.start().x * s.end().y - 1.0 * s.end().x * s.start().y;
    return std::abs(twice) / 2;
}

/// Checks that each test gives back every memory block.
class Region : public testing::Test {
    void TearDown() override { EXPECT_EQ(vek::LiveHandleCount(), m_blocks); }
    // Taken when the fixture is built, before the test body runs. The locals of the body are gone
    // by TearDown, so a block still alive then was leaked.
    size_t m_blocks = vek::LiveHandleCount();
};

using RegionList = Region;

TEST_F(Region, RangesAndRectanglesIntersectByTheirBounds) {
    // Results are not uniform when nothing is left: X ranges that just touch give a region of no
    // kind, while Y ranges apart give the reversed range from 20 to 10. An X range crossed with a
    // Y range gives a rectangle in either order.
    const struct {
        UDIRGN target, source, expected;
    } cases[] = {
        {X(0, 10), X(5, 30), X(5, 10)},
        {X(0, 10), X(10, 30), {}},
        {Y(0, 10), Y(20, 30), Y(20, 10)},
        {Y(-50, 50), X(0, 100), Rect(0, 50, 100, -50)},
        {X(0, 100), Y(-50, 50), Rect(0, 50, 100, -50)},
        {Rect(0, 9, 9, 0), X(2, 20), Rect(2, 9, 9, 0)},
        {Y(3, 20), Rect(0, 9, 9, 0), Rect(0, 9, 9, 3)},
        {Rect(0, 9, 9, 0), Rect(4, 7, 20, -3), Rect(4, 7, 9, 0)},
        {{}, Rect(0, 9, 9, 0), {}},
        {X(1, 2), {}, X(1, 2)},
        {kTriangleRegion, {}, kTriangleRegion},
    };
    // Each case is copied, because UDIRGNCombine writes its result into the target.
    for (auto c : cases) {
        UDIRGNCombine(&c.target, &c.source, nullptr);
        EXPECT_TRUE(Same(c.target, c.expected)) << static_cast<int>(c.source.kind);
    }
}

TEST_F(Region, PathsIntersectWithEveryKindFromEitherSide) {
    const VekCrv::RectanglePath square = VekCrv::BuildRectangle(tagRECT{2000, 12'000, 12'000, 2000});
    // The triangle lies under x + y = 10'000. Right of x = 5000 a triangle with legs of 5000 is
    // left, 12.5e6; below y = 4000 the tip of 6000 * 6000 / 2 is missing, 50e6 - 18e6 = 32e6.
    const struct {
        UDIRGN other;
        double area;
    } cases[] = {
        {X(5000, 20'000), 12.5e6},        {Y(-100, 4000), 32e6},  {Rect(1000, 3000, 3000, 1000), 4e6},
        {UDIRGN::OverPath(square), 18e6}, {X(20'000, 30'000), 0}, {UDIRGN::OverPath({}), 0},
    };
    for (const auto& [other, area] : cases) {
        // Both orders are tried, each into a region that owns its result. It must be a path even
        // if the target began as a range or a rectangle, and even if no area is left.
        OwnedRegion first(kTriangleRegion), second(other);
        UDIRGNCombine(first.get(), &other, nullptr);
        UDIRGNCombine(second.get(), &kTriangleRegion, nullptr);
        EXPECT_TRUE(first->kind == Kind::Path && second->kind == Kind::Path);
        EXPECT_NEAR(PolygonArea(*first), area, 2e4);
        EXPECT_NEAR(PolygonArea(*second), area, 2e4);
    }
}

TEST_F(Region, CopiesCloseMarkedSubpathsAndHaveTheRoomAskedFor) {
    const NODETYPE openTypes[] = {0x04, 0x44, 0x44};
    const UDIRGN open = UDIRGN::OverPath({kTriangle, openTypes, 3});
    OwnedRegion copy;
    // Three points go in and four come out, the last one back at the start. The number asked for
    // sets the size of the block, not the number of points in use.
    ASSERT_EQ(UDIRGNCopy(&open, copy.put(), 100), 1);

    EXPECT_THAT(copy->path.View().types, ElementsAre(0x0C, 0x44, 0x44, 0x4C));
    EXPECT_THAT(copy->path.View().points, testing::ElementsAreArray(kTriangle));
    EXPECT_EQ(MEMMANSize(copy->path.pointBlock), 100 * sizeof(tagPOINT));
    // The points are the same as those of the triangle and only the type of the last one differs,
    // so equality has to look at the types too.
    EXPECT_FALSE(Same(*copy, kTriangleRegion));

    // Room that cannot be had is a failure, and leaves no region.
    for (const UDIRGN* source : {&open, &kTriangleRegion}) {
        // On entry the region still holds the earlier copy, so the failure must not leave that
        // behind either.
        EXPECT_EQ(UDIRGNCopy(source, copy.put(), 300'000'000), 0);
        EXPECT_EQ(copy->kind, Kind::None);
    }
}

TEST_F(Region, KeepsItsKindWhileItStaysParallelToTheAxes) {
    // Maps x to -2x + 1 and y to 3y + 5. The ends of a range keep their order and are not sorted:
    // X(1, 2) becomes -1 and -3.
    const MATRIX mirror{-2, 0, 1, 0, 3, 5};
    const MATRIX quarterTurn = TamMath::ConstructRotationMatrix(std::acos(0.0));
    const struct {
        UDIRGN region;
        MATRIX matrix;
        UDIRGN expected;
    } cases[] = {
        {X(1, 2), mirror, X(-1, -3)},
        {Y(1, 2), mirror, Y(8, 11)},
        {Rect(1, 4, 3, 2), quarterTurn, Rect(-4, 1, -2, 3)},
    };
    for (const auto& [region, matrix, expected] : cases) {
        OwnedRegion moved;
        UDIRGNTransform(&region, moved.put(), &matrix);
        EXPECT_TRUE(Same(*moved, expected));
    }
}

TEST_F(Region, BecomesAPathWhenTurnedOffTheAxes) {
    const MATRIX eighthTurn = TamMath::ConstructRotationMatrix(std::atan(1.0));
    const MATRIX quarterTurn{0, -1, 0, 1, 0, 0};
    const UDIRGN square = Rect(-1000, 1000, 1000, -1000), band = X(10, 20);
    OwnedRegion turned;

    UDIRGNTransform(&square, turned.put(), &eighthTurn);
    EXPECT_EQ(TamMath::GetPointsBBox(turned->path.View().points), (tagRECT{-1414, 1414, 1414, -1414}));
    EXPECT_NEAR(PolygonArea(*turned), 4e6, 2e3);

    UDIRGNTransform(&band, turned.put(), &quarterTurn);
    // A turned range has to become a path with finite ends. Its open direction ran from
    // -0x20000000 to 0x1FFFFFFF, and the turn negates and swaps these two.
    EXPECT_EQ(TamMath::GetPointsBBox(turned->path.View().points), (tagRECT{-0x1FFFFFFF, 20, 0x20000000, 10}));

    UDIRGNTransform(&kTriangleRegion, turned.put(), &quarterTurn);
    EXPECT_EQ(turned->path.points[1], (tagPOINT{0, 10'000}));
}

// In the cases below, tag 1 marks a lens and tag 2 a container, and the level matters for a lens.
struct Node {
    UDIRGN region;
    UDICLIPMODE mode = kClipModeIntersect;
    uint32_t tag = 0;
    uint32_t level = 0;
};

// The first node is held by the returned pointer, and the others are handed to the list by Append.
// No nodes give a null list, so callers pass at least one.
std::unique_ptr<CRgnList> ListOf(const std::vector<Node>& nodes) {
    std::unique_ptr<CRgnList> list;
    for (const Node& n : nodes) {
        auto* node = new CRgnList(n.mode, &n.region, n.tag, n.level);
        list ? list->Append(node) : list.reset(node);
    }
    return list;
}

OwnedRegion Merged(const std::vector<Node>& nodes) {
    OwnedRegion result;
    // The list is destroyed at the end of this statement, so the merged region must not depend on
    // memory of its nodes.
    ListOf(nodes)->Merge(result.get(), nullptr);
    return result;
}

TEST_F(RegionList, MergesTheNodesThatCount) {
    constexpr auto cut = kClipModeIntersect;
    // In the first case the replacing node sets the triangle aside, and 0 to 9 cut with 4 to 20
    // leaves 4 to 9; the region of no kind changes nothing. A node with an unknown mode is passed
    // over, and reversed bounds are put in order. In the first lens case the level is 2, so the
    // containers X(3, 99) and X(4, 99) drop out, while the lens's own 0 to 90 and the third
    // container leave 2 to 80.
    const struct {
        std::vector<Node> nodes;
        UDIRGN expected;
    } cases[] = {
        {{{kTriangleRegion}, {X(0, 9), kClipModeReplace}, {X(4, 20)}, {{}}}, X(4, 9)},
        {{{X(0, 9)}, {X(4, 5), static_cast<UDICLIPMODE>(7)}}, X(0, 9)},
        {{{Rect(9, 0, 0, 9)}, {Y(20, 4)}}, Rect(0, 9, 9, 4)},
        {{{kTriangleRegion}, {kTriangleRegion}}, kTriangleRegion},
        // A region repeats only one that still clips: not one set aside by a replacing node, nor one that did not
        // count.
        {{{X(0, 9)}, {X(4, 20), kClipModeReplace}, {X(0, 9)}}, X(4, 9)},
        {{{X(4, 20), kClipModeReplace}, {X(0, 9), cut, 2, 0}, {X(0, 9), cut, 1, 1}}, X(4, 9)},
        {{{X(4, 20), kClipModeReplace}, {X(4, 20)}, {X(0, 9)}, {X(0, 9)}}, X(4, 9)},
        // A lens switches off the containers before it, and as many after it as its level says.
        {{{X(3, 99), cut, 2}, {X(0, 90), cut, 1, 2}, {X(4, 99), cut, 2}, {X(2, 80), cut, 2}}, X(2, 80)},
        // A replacing node's tags count as well: its lens sets the level, and it is one of the containers.
        {{{X(4, 20), kClipModeReplace, 1, 1}, {X(0, 9), cut, 2}}, X(4, 20)},
        {{{X(0, 99), kClipModeReplace, 2}, {X(0, 90), cut, 1, 1}, {X(4, 9), cut, 2}}, X(4, 9)},
    };
    for (const auto& [nodes, expected] : cases)
        EXPECT_TRUE(Same(*Merged(nodes), expected)) << nodes.size();
}

TEST_F(RegionList, DisjointRegionsLetNothingThroughForGood) {
    const std::pair<UDIRGN, UDIRGN> pairs[] = {
        {X(0, 10), X(20, 30)}, {Y(0, 10), Y(20, 30)}, {Rect(0, 9, 9, 0), Y(20, 30)}, {kTriangleRegion, X(-30, -20)}};
    for (const auto& [a, b] : pairs) {
        // The result has to be an empty path and not a region of no kind, or the next intersection
        // would let something through again. Only a replacing node brings the clip back.
        EXPECT_TRUE(IsEmptyPath(*Merged({{a}, {b}})));
        EXPECT_TRUE(IsEmptyPath(*Merged({{a}, {b}, {Rect(-99, 99, 99, -99)}})));
        EXPECT_TRUE(Same(*Merged({{a}, {b}, {a, kClipModeReplace}}), a));
    }
}

TEST_F(RegionList, ReplaysOnlyWhatComesToOneReplacingRegion) {
    const Node replacing{Rect(0, 9, 9, 0), kClipModeReplace};
    support::RecordingBackEnd port;

    // The nodes before the last replacing one are set aside, and the one after it repeats its
    // region, so one region is all that is left to send.
    EXPECT_TRUE(ListOf({{X(1, 2), kClipModeReplace}, {X(3, 4)}, replacing, {replacing.region}})->ReplayToPort(&port));
    ASSERT_THAT(port.log->Ids(), ElementsAre(105));
    EXPECT_TRUE(Same(*port.log->messages[0].region, replacing.region));

    EXPECT_FALSE(ListOf({replacing, {X(3, 4)}})->ReplayToPort(&port));
    // The second intersection repeats one that a lens switched off, so it still clips.
    EXPECT_FALSE(ListOf({replacing, {X(3, 4), kClipModeIntersect, 2}, {X(3, 4), kClipModeIntersect, 1, 1}})
                     ->ReplayToPort(&port));
    port.script.Fail(UDIMSG_ADDCLIPPINGREGION);
    EXPECT_FALSE(ListOf({replacing})->ReplayToPort(&port));
    // The log runs on over all four replays: a single 105 from the one that succeeded, then 105
    // followed by 106 from each that returned false, even where the port refused the region.
    EXPECT_THAT(port.log->Ids(), ElementsAre(105, 105, 106, 105, 106, 105, 106));

    // The container lies below the level of the replacing node's lens, so it does not clip.
    support::RecordingBackEnd lensPort;
    EXPECT_TRUE(ListOf({{replacing.region, kClipModeReplace, 1, 1}, {X(3, 4), kClipModeIntersect, 2}})
                    ->ReplayToPort(&lensPort));
    EXPECT_THAT(lensPort.log->Ids(), ElementsAre(105));
}

TEST_F(RegionList, IsDeletedUpToAKeptNodeHoweverLong) {
    auto list = ListOf({{kTriangleRegion}, {X(1, 2)}, {X(3, 4)}});
    EXPECT_EQ(list->CountFrom(1), 9);
    // A node that is deleted on its own has to unlink itself, as the list is counted and used
    // again afterwards.
    delete list->GetLast();
    EXPECT_EQ(list->CountFrom(1), 5);

    // This pointer now owns a node that is still linked into the list. It has to be marked as kept
    // before the list goes, or the node would be deleted twice.
    const std::unique_ptr<CRgnList> kept(list->GetLast());
    kept->SetKept(true);
    list.reset();
    EXPECT_EQ(kept->Previous(), nullptr);

    // The chain is deleted when the kept node goes out of scope. A destructor that called itself
    // for each following node would need a hundred thousand nested calls.
    CRgnList* last = kept.get();
    for (int i = 0; i < 100'000; ++i, last = last->Next())
        last->Append(new CRgnList(kClipModeIntersect, nullptr));
}

}  // namespace
