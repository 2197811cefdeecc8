// Rectangles and ellipses as poly-curves, and the small routines on a path's arrays.
#include "vekgfx/fill/shape_curves.h"

#include <gmock/gmock.h>

#include "support/recording_port.h"
#include "vekgfx/outline/open_subpath.h"
#include "vekplatform/memory/block.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Angles are passed as whole millionths of a degree, so an int32_t holds up to 2147 degrees either
// way.
constexpr int32_t kDegree = 1'000'000;

struct Curve {
    // Points and types are parallel arrays and must keep one length; shrinking keeps the leading
    // nodes.
    void Resize(int32_t count) {
        points.resize(count);
        types.resize(count);
    }

    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
};

// The arrays are first made as large as the capacity promised to the routine, then cut to the
// count it returns, so a refusal shows as an empty curve. A rounded rectangle needs 17 nodes: a
// start, then a line and three curve nodes for each of four corners.
Curve Rectangle(tagPOINT center, tagSIZE size, int32_t radius, int32_t rotation = 0, int32_t capacity = 17) {
    Curve c;
    c.Resize(capacity);
    c.Resize(UUTL_CreateRectangle(center.x, center.y, size.cx, size.cy, radius, rotation, capacity, c.points.data(),
                                  c.types.data()));
    return c;
}

// The most nodes are needed by a full pie that starts between two axes: 16 for its five curves,
// plus the centre and the line back to it, makes 18. The size gives half axes of 512 and 256.
Curve Ellipse(int32_t start, int32_t end, bool pie, int32_t capacity = 18, int32_t rotation = 0, tagPOINT center = {}) {
    Curve c;
    c.Resize(capacity);
    c.Resize(UUTL_CreateEllipse(center.x, center.y, 1024, -512, 0, 0, start, end, 0, pie, rotation, capacity,
                                c.points.data(), c.types.data()));
    return c;
}

TEST(RectangleCurve, TurnsAboutItsCentreAndRoundsAwayFromZero) {
    EXPECT_THAT(Rectangle({0, 0}, {5, 2}, 0).points,
                ElementsAre(tagPOINT{-3, -1}, tagPOINT{3, -1}, tagPOINT{3, 1}, tagPOINT{-3, 1}, tagPOINT{-3, -1}));
    EXPECT_THAT(
        Rectangle({100, 0}, {40, 20}, 0, 90 * kDegree).points,
        ElementsAre(tagPOINT{110, -20}, tagPOINT{110, 20}, tagPOINT{90, 20}, tagPOINT{90, -20}, tagPOINT{110, -20}));
    // A degree is taken a little short, so a quarter turn leaves the halves of an odd side just below or above.
    EXPECT_THAT(Rectangle({0, 0}, {5, 2}, 0, 90 * kDegree).points,
                ElementsAre(tagPOINT{1, -3}, tagPOINT{1, 2}, tagPOINT{-1, 3}, tagPOINT{-1, -2}, tagPOINT{1, -3}));
}

TEST(RectangleCurve, RoundedCornersFollowTheSignOfTheSize) {
    const Curve upright = Rectangle({100, 50}, {200, 100}, 20);
    EXPECT_THAT(upright.types, ElementsAreArray({0x1C, 0x54, 0xC4, 0xC4, 0x94, 0x54, 0xC4, 0xC4, 0x94, 0x54, 0xC4, 0xC4,
                                                 0x94, 0x54, 0xC4, 0xC4, 0x98}));
    // The corner's handle is about 0.55 of the radius, 11 for a radius of 20, which puts the
    // control points at 180 + 11 = 191 and 20 - 11 = 9.
    EXPECT_THAT(std::span(upright.points).first(5),
                ElementsAre(tagPOINT{20, 0}, tagPOINT{180, 0}, tagPOINT{191, 0}, tagPOINT{200, 9}, tagPOINT{200, 20}));

    const Curve mirrored = Rectangle({-100, 50}, {-200, 100}, 20);
    for (size_t i = 0; i < upright.points.size(); ++i)
        EXPECT_EQ(mirrored.points[i], (tagPOINT{-upright.points[i].x, upright.points[i].y}));

    // One node less than needed, 16 for 17 or 4 for 5, yields nothing rather than a shortened
    // path.
    EXPECT_TRUE(Rectangle({}, {9, 9}, 1, 0, 16).points.empty());
    EXPECT_TRUE(Rectangle({}, {9, 9}, 0, 0, 4).points.empty());
}

TEST(EllipseCurve, IsCutAtEveryQuarter) {
    constexpr NODETYPE c = 0xC0;
    // Equal angles mean the whole ellipse: 13 nodes from 0, but 16 from 45, where the start splits
    // one quarter in two. 2140 and -2140 stand for 340 and 20 degrees, so that arc crosses one
    // axis and has two curves. The last three cases are refused, the first of them although one
    // curve takes only four nodes.
    const struct {
        int32_t start, end;
        bool pie;
        int32_t capacity;
        std::vector<NODETYPE> types;
    } cases[] = {
        {0, 0, false, 16, {0x2C, c, c, 0xA4, c, c, 0xA4, c, c, 0xA4, c, c, 0xA8}},
        {45, 45, false, 16, {0x1C, c, c, 0x94, c, c, 0xA4, c, c, 0xA4, c, c, 0x94, c, c, 0x98}},
        {350, 10, false, 16, {0x04, c, c, 0x94, c, c, 0x90}},
        {-10, 10, false, 16, {0x04, c, c, 0x94, c, c, 0x90}},
        {0, 90, true, 6, {0x0C, 0x44, c, c, 0x84, 0x48}},
        {2140, -2140, false, 16, {0x04, c, c, 0x94, c, c, 0x90}},
        {0, 90, false, 5, {}},
        {0, 720, false, 16, {}},
        {45, 45, true, 17, {}},
    };
    for (const auto& t : cases)
        EXPECT_EQ(Ellipse(t.start * kDegree, t.end * kDegree, t.pie, t.capacity).types, t.types) << t.start;
}

TEST(EllipseCurve, IsScaledTurnedClockwiseAndMoved) {
    // The handle of a quarter of the circle of radius 256 is 141; the half axes here are twice and once that radius.
    EXPECT_THAT(Ellipse(0, 90 * kDegree, true, 18, 0, {1000, 2000}).points,
                ElementsAre(tagPOINT{1000, 2000}, tagPOINT{1512, 2000}, tagPOINT{1512, 2141}, tagPOINT{1282, 2256},
                            tagPOINT{1000, 2256}, tagPOINT{1000, 2000}));
    // The start point goes from +x to -y, 2000 - 512 = 1488. The rectangle routine turns the other
    // way, taking +x to +y for the same 90 degrees.
    EXPECT_EQ(Ellipse(0, 0, false, 18, 90 * kDegree, {1000, 2000}).points[0], (tagPOINT{1000, 1488}));
    // Below zero the added half is cut off towards zero.
    EXPECT_EQ(Ellipse(0, 0, false, 18, 0, {-1000, 0}).points[0].x, -487);
}

TEST(ShapeCurves, AreSentWithTheCallersBoxesOrNotAtAll) {
    support::RecordingBackEnd port;
    port.script.Fail(UDIMSG_POLYCURVE, UDIRC_CLIPFAILED);
    tagRECT box{1, 4, 3, 2};

    // A sweep of 720 degrees gives no nodes, so the call fails before anything reaches the port.
    // Only the rectangle after it meets the scripted failure, and hands that code back.
    EXPECT_EQ(CBEZ_RenderEllipse(&port, nullptr, 0, 0, 9, 9, 0, 720 * kDegree, 0, 0, &box, nullptr), UDIRC_NOMEMORY);
    EXPECT_EQ(CBEZ_RenderRectangle(&port, nullptr, 0, 0, 9, 9, 1, 0, &box, nullptr), UDIRC_CLIPFAILED);
    // The single message is the rectangle's, which shows that the ellipse sent none.
    ASSERT_EQ(port.log->messages.size(), 1u);
    EXPECT_EQ(port.log->messages[0].points.size(), 17u);
    EXPECT_EQ(port.log->messages[0].box2, box);
}

TEST(CurveBlock, HoldsWhatItsHeadAnnounces) {
    const vek::OwnedBlock block(UUTL_AllocCurveBlock(7));
    const vek::LockedBlock locked(block.get());
    // For 7 nodes the block has one byte each, plus eight bytes for each of 7 + 34 entries, 335 in
    // all.
    ASSERT_EQ(locked.bytes().size(), 7u + (7 + 34) * 8);
    // Read as little-endian 16-bit numbers, these bytes are the count 7 and the offset 13 that the
    // getter returns.
    EXPECT_THAT(locked.bytes().subspan(264, 4), ElementsAre(7, 0, 13, 0));
    EXPECT_EQ(TOVArrowGetPointOffset(locked.as<TOV_ARROWHEAD>()), 13);

    // The offset above is the count plus six. By that sum 65529 gives 65535, the largest 16-bit
    // value, and 65530 would not fit. UINT32_MAX plus six wraps to 5 in 32 bits, so it has to be
    // refused as well.
    EXPECT_TRUE(vek::OwnedBlock(UUTL_AllocCurveBlock(65529)));
    EXPECT_FALSE(UUTL_AllocCurveBlock(65530));
    EXPECT_FALSE(UUTL_AllocCurveBlock(UINT32_MAX));
}

TEST(OpenSubpaths, OnlyMarkedOnesAreClosed) {
    // A path may count as open and still stay as it is: {0x00, 0x44} reports 1 but gains no node.
    // Where the start is 0x04 it becomes 0x0C, and a 0x4C node is added at the end of that
    // subpath, ahead of any following start.
    const struct {
        std::vector<NODETYPE> types;
        int open;
        std::vector<NODETYPE> closed;
    } cases[] = {
        {{}, 0, {}},
        {{0x04, 0x44, 0x44, 0x44}, 1, {0x0C, 0x44, 0x44, 0x44, 0x4C}},
        {{0x00, 0x44}, 1, {0x00, 0x44}},
        {{0x0C, 0x44, 0x48, 0x00}, 0, {0x0C, 0x44, 0x48, 0x00}},
        {{0x04, 0x44, 0x06, 0x44}, 1, {0x0C, 0x44, 0x4C, 0x06, 0x44}},
        {{0x44, 0x44, 0x0C, 0x48}, 0, {0x44, 0x44, 0x0C, 0x48}},
    };
    const tagPOINT points[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    for (const auto& [types, open, closed] : cases) {
        const auto count = static_cast<int>(types.size());
        Curve out;
        // Closing adds a node, so the output needs more room than the input; the longest result
        // here has five.
        out.Resize(6);
        out.Resize(CloseFlaggedOpenSubpaths(count, points, types.data(), out.points.data(), out.types.data()));
        EXPECT_EQ(HasOpenSubpath(types.data(), count), open);
        EXPECT_EQ(out.types, closed);
        // An added node must repeat its subpath's first point. Comparing with points[0] suffices
        // because the subpaths closed in these cases start at index 0.
        for (size_t i = 0; i < closed.size(); ++i)
            EXPECT_TRUE(closed[i] != 0x4C || out.points[i] == points[0]);
    }
}

}  // namespace
