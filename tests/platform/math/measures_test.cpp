// Angles, rectangles, units and the blend curve.
#include <gtest/gtest.h>

#include "vekplatform/math/angle.h"
#include "vekplatform/math/blend.h"
#include "vekplatform/math/device_rect.h"
#include "vekplatform/math/rect.h"
#include "vekplatform/math/units.h"

namespace {

using namespace TamMath;

TEST(Angle, TurnsFromTheFirstRayTowardsPositiveY) {
    // The corner comes first, then a point on each ray: from +x to +y is a quarter turn, and the
    // other way round three.
    EXPECT_DOUBLE_EQ(Radians::GetAngle({1, 1}, {5, 1}, {1, 9}), kHalfPi);
    EXPECT_DOUBLE_EQ(Radians::GetAngle({1, 1}, {1, 9}, {5, 1}), 3 * kHalfPi);
    EXPECT_DOUBLE_EQ(Degrees::GetAngle({0, 1}, {1, 1}), 315);
    // The first ray's x difference is 2^32 - 1, more than int32_t holds. The result counts
    // millionths of a degree.
    EXPECT_EQ(DRAWANGLE::GetFineAngle({INT32_MIN, 0}, {INT32_MAX, 0}, {INT32_MIN, -1}), 270'000'000);
    EXPECT_EQ(DRAWANGLE::VectorToAngle({3, 4}), 53'130'102);
}

TEST(Angle, NeverReachesAFullTurn) {
    // Adding a full turn to so small a negative angle rounds to the full turn itself, which has to
    // become 0.
    EXPECT_EQ(Radians::NormalizeAngle(-1e-20), 0);
    EXPECT_EQ(DRAWANGLE::VectorToAngle({1, -1e-10}), 0);
    EXPECT_EQ(Radians::GetAngle({0, 0}, {-1, -1}), 0);
    EXPECT_EQ(DRAWANGLE::NormalizeAngle(-1), 359'999'999);
}

TEST(Vector, OneWithoutDirectionIsNotNormalised) {
    Vector2d v{3, -4};
    SetVectorLength(v, 10);
    EXPECT_EQ(v, (Vector2d{6, -8}));
    Vector2d tiny{0, 1e-9};
    EXPECT_FALSE(NormalizeVector(tiny));
    EXPECT_EQ(tiny, (Vector2d{0, 1e-9}));
}

TEST(Rect, TouchingAndFlatBoxesMeet) {
    // The fields are left, top, right, bottom, with y pointing up. Edges belong to the box:
    // touching at (10, 10) leaves a single point, but a bottom at 11 misses a top at 10.
    const struct {
        tagRECT other;
        tagRECT overlap;
    } cases[] = {
        {{5, 20, 20, 5}, {5, 10, 10, 5}}, {{10, 20, 20, 10}, {10, 10, 10, 10}},
        {{-5, 3, 15, 3}, {0, 3, 10, 3}},  {{0, 20, 10, 11}, kEmptyRect},
        {kEmptyRect, kEmptyRect},
    };
    for (const auto& [other, overlap] : cases) {
        tagRECT box{0, 10, 10, 0};
        EXPECT_EQ(IntersectRect(box, other), overlap != kEmptyRect);
        EXPECT_EQ(box, overlap);
    }
}

TEST(Rect, UnionPassesOverEmptyBoxes) {
    // Left beyond right marks an empty box, so the 500s must not reach the union.
    tagRECT box{1, 500, 0, -500};
    UnionRect(box, {0, 10, 10, 0});
    UnionRect(box, {50, 50, 40, 40});
    UnionRect(box, {-5, 3, 2, -7});
    EXPECT_EQ(box, (tagRECT{-5, 10, 10, -7}));
}

TEST(Rect, WholeRangeDoesNotOverflow) {
    const tagPOINT points[] = {{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}};
    const tagRECT all = GetPointsBBox(points);
    EXPECT_EQ(all, (tagRECT{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}));
    EXPECT_EQ(GetRectArea(all), 4294967295.0 * 4294967295.0);
    EXPECT_EQ(Inflated({0, 1, 1, 0}, INT64_MAX, INT64_MAX), all);
}

TEST(DeviceRect, RightAndBottomEdgesAreOutside) {
    tagRECT r{0, 0, 10, 10};
    EXPECT_FALSE(PtInRect(r, {10, 5}));
    InflateRect(r, 1, 2);
    EXPECT_EQ(r, (tagRECT{-1, -2, 11, 12}));
    // The added box has no width, so r stays; otherwise the cut below would reach to (50, 60).
    EXPECT_TRUE(UnionRect(r, r, {50, 50, 50, 60}));
    EXPECT_TRUE(IntersectRect(r, r, {5, 5, 99, 99}));
    EXPECT_EQ(r, (tagRECT{5, 5, 11, 12}));
    EXPECT_FALSE(IntersectRect(r, r, {11, 0, 20, 20}));
    EXPECT_EQ(r, tagRECT{});
}

TEST(MulDiv, RoundsAwayFromZeroAndAnswersMinusOneOnFailure) {
    // Failure is a zero divisor or a result outside int32_t, such as INT32_MIN / -1. The product
    // alone may exceed it: INT32_MIN three times gives INT32_MIN.
    const int32_t cases[][4] = {
        {5, 1, 2, 3},  {-5, 1, 2, -3},        {5, 1, -2, -3},         {-4, 1, -3, 1},
        {1, 1, 0, -1}, {INT32_MAX, 2, 1, -1}, {INT32_MIN, 1, -1, -1}, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const auto& [a, b, c, expected] : cases)
        EXPECT_EQ(MulDiv(a, b, c), expected) << a << " * " << b << " / " << c;
}

TEST(Units, AnInchAt300DpiIs300Pixels) {
    using enum vek::Unit;
    // Resolutions are counted per kilometre, which holds 39370.0787 inches.
    const double resolution = 300 * UNITConvertUnitToUnit(Kilometer, Inch, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(resolution, 300 * 39370.07874015748);
    EXPECT_DOUBLE_EQ(UNITConvertResUnitToUnit(Kilometer, Inch, resolution), 300);
    EXPECT_DOUBLE_EQ(UNITConvertBaseToUnit(Pixel, resolution, 254'000), 300);
}

TEST(Blend, NeutralSettingsGiveThePositionAndOthersBendIt) {
    // The settings 0 and 0.5 return t exactly, hence EXPECT_EQ without a tolerance.
    for (const double t : {0.0, 0.1, 0.5, 0.7, 1.0})
        EXPECT_EQ(GetBiasGainBlendFactor(t, 0, 0.5), t);
    EXPECT_EQ(GetBiasGainBlendFactor(NAN, 0, 0.5), 0);
    EXPECT_DOUBLE_EQ(GetBiasGainBlendFactor(0.5, 0.5, 0.5), 0.75);
    EXPECT_DOUBLE_EQ(GetBiasGainBlendFactor(0.25, 0, 0.75), 0.125);
}

}  // namespace
