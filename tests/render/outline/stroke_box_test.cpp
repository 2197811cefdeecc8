// The boxes of strokes.
#include "vekgfx/core/outline/stroke_box.h"

#include <gtest/gtest.h>

#include "vekgfx/core/outline.h"
#include "vekplatform/curve/polycurve.h"

namespace {

tagRECT BoxOf(const TOV_OUTLINE* outline, const VekCrv::Polycurve& path) {
    tagRECT box{};
    EXPECT_TRUE(GFXGetOutlineBBox(outline, path.GetPoints(), path.GetNodeTypes(), path.GetNumPoints(), 0, &box));
    return box;
}

}  // namespace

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

    path.MoveTo({60'000, 20'000});
    path.LineTo({90'000, 20'000});
    EXPECT_EQ(BoxOf(&outline, path), (tagRECT{-2000, 52'000, 90'000, -2000}));
}

TEST(StrokeBox, HoldsTheTipOfAMiter) {
    VekCrv::Polycurve path;
    path.MoveTo({0, 30'000});
    path.LineTo({40'000, 0});
    path.LineTo({0, -30'000});
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeGRAY(0), 6000);
    EXPECT_NEAR(BoxOf(&outline, path).right, 45'000, 3);
}
