// The boxes of strokes.
#include "vekgfx/core/outline/stroke_box.h"

#include <gtest/gtest.h>

#include "support/strokes.h"
#include "vekgfx/core/outline.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/math/rect.h"

namespace {

using namespace support;
using VekCrv::Polycurve;

constexpr int32_t kWidth = 10'000;

// A null outline is allowed and gives the box of the path alone.
tagRECT BoxOf(const TOV_OUTLINE* outline, const VekCrv::Polycurve& path) {
    tagRECT box{};
    EXPECT_TRUE(GFXGetOutlineBBox(outline, path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints(), 0, &box));
    return box;
}

/// By turns a polyline, a gentle open curve, a polygon and a ring of curves.
Polycurve RandomPath(std::mt19937& random, int turn) {
    // The remainder is made signed before 60000 is taken off, as the generator's numbers are
    // unsigned and would wrap. The y values run from -60000 to 59999.
    const auto near = [&](int32_t x) {
        return tagPOINT{x + int32_t(random() % 60'000), int32_t(random() % 120'000) - 60'000};
    };
    if (turn % 4 == 0)
        return PolylinePath({near(0), near(90'000), near(0), near(-70'000), near(50'000)});
    if (turn % 4 > 1)
        return BlobPath(random, near(0), 120'000, 5, turn % 4 == 3);
    // The x ranges of the four points do not overlap and rise from one to the next, so the curve
    // runs steadily to the right without loops.
    Polycurve curve;
    curve.MoveTo(near(0));
    curve.CubicTo(near(100'000), near(200'000), near(300'000));
    return curve;
}

/// How far `inner` reaches beyond `outer` at most; negative when it keeps clear of all four sides.
int32_t Overhang(const tagRECT& inner, const tagRECT& outer) {
    return std::max(
        {outer.left - inner.left, inner.top - outer.top, inner.right - outer.right, outer.bottom - inner.bottom});
}

// Measures what is really drawn, from the corners of the rendered rings, so that the computed
// boxes are checked against something independent of them.
tagRECT InkBox(const Polycurve& path, const TOV_OUTLINE& outline) {
    StrokeDevice device(true, 50);
    EXPECT_TRUE(device.Render(path, outline));
    std::vector<tagPOINT> corners;
    for (const ClipperLib::Path& ring : device.Ink()) {
        for (const ClipperLib::IntPoint& corner : ring)
            corners.push_back({int32_t(corner.X), int32_t(corner.Y)});
    }
    // A stroke without ink would leave no corners to measure, and the comparison with the box
    // would say nothing.
    EXPECT_FALSE(corners.empty());
    return VekCrv::GetLooseBBox(corners);
}

}  // namespace

// A round pen adds a disc around each point of the path, so each side moves out by exactly half
// the width. Forty turns give ten paths of each kind, the same in each run because the seed is
// fixed.
TEST(StrokeBox, OfARoundPenIsThePathsBoxGrownByHalfTheWidth) {
    constexpr int32_t kHalf = kWidth / 2;
    constexpr int32_t kSlack = kWidth / 50;
    std::mt19937 random(7);
    const TOV_OUTLINE outline = RoundPen(kWidth);
    for (int turn = 0; turn < 40; ++turn) {
        const Polycurve path = RandomPath(random, turn);
        const tagRECT own = VekCrv::GetTightBBox(path);
        const tagRECT grown{own.left - kHalf, own.top + kHalf, own.right + kHalf, own.bottom - kHalf};
        const tagRECT box = BoxOf(&outline, path);
        // Checking the overhang both ways bounds the difference of each side by 200, so the box
        // can be neither too large nor too small.
        EXPECT_LE(Overhang(box, grown), kSlack) << turn;
        EXPECT_LE(Overhang(grown, box), kSlack) << turn;
    }
}

TEST(StrokeBox, HoldsTheInkOfEveryKindOfOutline) {
    constexpr int32_t kSlack = 600;  // Smoothing may move the edge of a variable width by 481.
    const vek::OwnedBlock arrow = LopsidedArrowhead();
    const auto arrowed = [&](TOV_OUTLINE outline) {
        // Both ends share one block, which the test owns and which outlives the cases.
        outline.startArrowhead = outline.endArrowhead = arrow.get();
        return outline;
    };
    const auto placed = [](StrokePosition position) {
        TOV_OUTLINE outline = RoundPen(kWidth);
        outline.strokePosition = position;
        return outline;
    };
    const TOV_OUTLINE varied = Varied(RoundPen(kWidth), {{0.1, 2000, 9000}, {0.6, 12'000, 3000}});
    const std::pair<const char*, TOV_OUTLINE> cases[] = {
        {"dashed", Dashed(RoundPen(kWidth), {5, 4})},
        {"arrowheads", arrowed(RoundPen(kWidth))},
        {"inside", placed(StrokePosition::Inside)},
        {"outside", placed(StrokePosition::Outside)},
        {"variable", varied},
        {"variable dashes", Dashed(varied, {5, 4})},
        {"variable with arrowheads", arrowed(varied)},
    };
    std::mt19937 random(11);
    for (int turn = 0; turn < 16; ++turn) {
        const Polycurve path = RandomPath(random, turn);
        for (const auto& [name, outline] : cases) {
            const tagRECT ink = InkBox(path, outline);
            const tagRECT box = BoxOf(&outline, path);
            // The two checks differ in strictness: ink may leave the box only by the slack,
            // whereas the box may be up to a whole pen width too large, since it may be an
            // estimate.
            EXPECT_LE(Overhang(ink, box), kSlack) << name << ' ' << turn;
            EXPECT_LE(Overhang(box, ink), kWidth) << name << ' ' << turn;
        }
    }
}

// With a width of 2000 the square grows by 1000 when centered, by nothing inside and by 2000
// outside.
TEST(StrokeBox, FollowsThePositionOfTheStroke) {
    const tagRECT square{0, 50'000, 50'000, 0};
    VekCrv::Polycurve path;
    path.CreateRectangleSubpath(square);
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), 2000);
    EXPECT_EQ(BoxOf(nullptr, path), square);
    EXPECT_EQ(BoxOf(&outline, path), (tagRECT{-1000, 51'000, 51'000, -1000}));
    outline.strokePosition = StrokePosition::Inside;
    EXPECT_EQ(BoxOf(&outline, path), square);
    outline.strokePosition = StrokePosition::Outside;
    EXPECT_EQ(BoxOf(&outline, path), (tagRECT{-2000, 52'000, 52'000, -2000}));

    // An open line has no outside and is stroked centered. Its flat cap ends at 90000 exactly,
    // where growing by the outside width would give 92000.
    path.MoveTo({60'000, 20'000});
    path.LineTo({90'000, 20'000});
    EXPECT_EQ(BoxOf(&outline, path), (tagRECT{-2000, 52'000, 90'000, -2000}));
}

TEST(StrokeBox, OfNoOutlineIsEmptyWhenTight) {
    VekCrv::Polycurve path;
    path.CreateRectangleSubpath({0, 50'000, 50'000, 0});
    // The box starts out filled, so that the test can tell an emptied box from one left alone.
    tagRECT box{0, 50'000, 50'000, 0};
    EXPECT_EQ(GFXGetOutlineTightBBox(nullptr, path.GetPoints(), path.GetNodeTypes(), path.size(), 256, &box), 0u);
    EXPECT_TRUE(TamMath::IsEmpty(box));
}

// Both edges meet the x axis at an angle whose sine is 30000 / 50000 = 0.6. Half the width is
// 3000, so the miter reaches 3000 / 0.6 = 5000 beyond the corner at 40000.
TEST(StrokeBox, HoldsTheTipOfAMiter) {
    VekCrv::Polycurve path;
    path.MoveTo({0, 30'000});
    path.LineTo({40'000, 0});
    path.LineTo({0, -30'000});
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), 6000);
    EXPECT_NEAR(BoxOf(&outline, path).right, 45'000, 3);
}
