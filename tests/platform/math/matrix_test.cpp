// Matrices are judged by where they send points.
#include "vekplatform/math/matrix.h"

#include <gtest/gtest.h>

#include "vekplatform/math/angle.h"

namespace {

using namespace TamMath;

// Listed row by row: x' = 2x + y + 30 and y' = -0.5x + 3y - 40, so (1, 2) goes to (34, -34.5).
constexpr MATRIX kGeneral{2, 1, 30, -0.5, 3, -40};

testing::AssertionResult Maps(const MATRIX& matrix, Vector2d from, Vector2d to) {
    const Vector2d got = matrix.TransformPoint(from);
    if (Distance(got, to) < 1e-9)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the point went to (" << got.x << ", " << got.y << ")";
}

TEST(Matrix, ProductAppliesItsRightSideFirst) {
    EXPECT_TRUE(Maps(kGeneral, {1, 2}, {34, -34.5}));
    // The right matrix takes (1, 2) to (7, 9), and kGeneral takes that to (14 + 9 + 30, -3.5 + 27
    // - 40).
    EXPECT_TRUE(Maps(kGeneral * MATRIX{0, 1, 5, 2, 0, 7}, {1, 2}, {53, -16.5}));
    EXPECT_EQ(kGeneral({1, 2}), (Vector2d{4, 5.5}));
}

// The origin is followed through the steps: (10, 0), then (0, 10) after the turn, (-1, 28) after
// stretching about (1, 1), (-29, 28) after the skew takes y * tan 45° off x, and (-19, 18) after
// turning back around (-29, 18).
TEST(Matrix, EachStepAppliesAfterTheOnesBefore) {
    MATRIX matrix;
    UTLTranslateMatrix(matrix, 10, 0);
    UTLRotateMatrix(matrix, DRAWANGLE::kQuarterTurn);
    EXPECT_EQ(matrix, (MATRIX{0, -1, 0, 1, 0, 10}));
    UTLStretchMatrix(matrix, 2, 3, 1, 1);
    EXPECT_TRUE(Maps(matrix, {0, 0}, {-1, 28}));
    UTLSkewMatrix(matrix, 45 * DRAWANGLE::kDegree);
    EXPECT_TRUE(Maps(matrix, {0, 0}, {-29, 28}));
    UTLRotateMatrixAround(matrix, -DRAWANGLE::kQuarterTurn, -29, 18);
    EXPECT_TRUE(Maps(matrix, {0, 0}, {-19, 18}));
}

TEST(Matrix, InverseUndoesAndAFailureChangesNothing) {
    MATRIX inverse = kGeneral;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(Maps(inverse, {34, -34.5}, {1, 2}));
    EXPECT_LT(Distance(kGeneral.GetUntransformedVector({4, 5.5}), {1, 2}), 1e-12);

    constexpr MATRIX kSmall{0.5, 0, 1, 0, 0.5, 2};
    MATRIX refused = kSmall;
    // The determinant is 0.5 * 0.5 = 0.25, and one that equals the limit is refused already.
    EXPECT_FALSE(refused.Invert(0.25));
    EXPECT_EQ(refused, kSmall);
    // NaN compares false with any limit, so a plain test for a small determinant would let it
    // through.
    EXPECT_FALSE(MATRIX{.m11 = NAN}.Invert());
}

TEST(Matrix, IntegerPointsRoundAwayFromZeroAndSaturate) {
    tagPOINT points[] = {{5, 1}, {-5, -1}};
    UTLTransformPoint(points, ConstructScaleMatrix(0.5, 1e12));
    EXPECT_EQ(points[0], (tagPOINT{3, INT32_MAX}));
    EXPECT_EQ(points[1], (tagPOINT{-3, INT32_MIN}));
}

TEST(Matrix, TellsMovesMirroringsAndTurnsApart) {
    EXPECT_FALSE(ConstructTranslationMatrix(0, 1).IsIdentity());
    EXPECT_TRUE(MATRIX_IsIdentity(ConstructTranslationMatrix(0, 1), true, 0));
    EXPECT_FALSE(ConstructScaleMatrix(1, -1).IsSkewedOrRotated(0));
    EXPECT_TRUE(ConstructScaleMatrix(1, -1).IsSkewedOrRotatedOrMirrored());
    EXPECT_FALSE(ConstructRotationMatrix(1e-4).IsSkewedOrRotated(1e-3));
    EXPECT_TRUE(ConstructRotationMatrix(1e-4).IsSkewedOrRotated(1e-6));
}

TEST(Matrix, ConstructionsSendTheirDefiningPointsHome) {
    // With true the unit square lands on the box, so (1, 1) becomes its right top corner; with
    // false it is only scaled by the width 20 and the height 30.
    EXPECT_TRUE(Maps(ConstructBBoxScaleMatrix({10, 50, 30, 20}, true), {1, 1}, {30, 50}));
    EXPECT_TRUE(Maps(ConstructBBoxScaleMatrix({10, 50, 30, 20}, false), {1, 1}, {20, 30}));
    EXPECT_TRUE(Maps(ConstructScaledRotationMatrix(2, 1, kHalfPi), {1, 1}, {-1, 2}));
    // Seen from (10, 10) the point is (1, 1), which the matrix takes to (-1 + 3, 2) = (2, 2).
    EXPECT_TRUE(Maps(ConstructTransformAroundMatrix({-1, 0, 3, 0, 2, 0}, {10, 10}), {11, 11}, {12, 12}));

    const MATRIX toDevice = ConstructRectTransformMatrix({10, 50, 30, 20}, {0, 0, 200, 600});
    EXPECT_TRUE(Maps(toDevice, {10, 50}, {0, 0}));
    EXPECT_TRUE(Maps(toDevice, {30, 20}, {200, 600}));

    // Length 2 becomes length 4 and the direction makes a quarter turn, so the point one unit
    // beside the start ends up two units beside (5, 5).
    const MATRIX alongSegment = ConstructLineSegmentTransformMatrix({1, 1}, {3, 1}, {5, 5}, {5, 9});
    EXPECT_TRUE(Maps(alongSegment, {3, 1}, {5, 9}));
    EXPECT_TRUE(Maps(alongSegment, {1, 2}, {3, 5}));
}

TEST(Matrix, BoxesOfEitherOrientationComeOutUpward) {
    constexpr MATRIX kQuarterTurn{0, -1, 100, 1, 0, 0};
    // Here x' = 100 - y and y' = x, so the sides change places; top and bottom given in either
    // order lead to the same result.
    EXPECT_EQ(GetTransformedBBox(tagRECT{0, 20, 10, 0}, kQuarterTurn), (tagRECT{80, 10, 100, 0}));
    EXPECT_EQ(GetTransformedBBox(tagRECT{0, 0, 10, 20}, kQuarterTurn), (tagRECT{80, 10, 100, 0}));
    EXPECT_EQ(GetUntransformedBBox({80, 10, 100, 0}, kQuarterTurn), (tagRECT{0, 20, 10, 0}));
}

TEST(Matrix, CircleAxesAreTheScalesBetweenTwoTurns) {
    const AxisLengths axes =
        GetTransformedCircleAxisLengths(ConstructScaledRotationMatrix(2, -5, 0.7) * ConstructRotationMatrix(1.1));
    EXPECT_NEAR(axes.longer, 5, 1e-12);
    EXPECT_NEAR(axes.shorter, 2, 1e-12);
}

TEST(Matrix, DecompositionFindsTheStepsAndCompositionRetracesThem) {
    // These steps run in the order the decomposition assumes: scale, skew, turn, move. In another
    // order the same numbers would build another matrix.
    MATRIX matrix = ConstructScaleMatrix(2, -3);
    UTLSkewMatrix(matrix, 30 * DRAWANGLE::kDegree);
    UTLRotateMatrix(matrix, 120 * DRAWANGLE::kDegree);
    UTLTranslateMatrix(matrix, 7, 8);

    AFF_TRANSFORM steps;
    ASSERT_TRUE(DecomposeAffineTransform(matrix, steps));
    EXPECT_NEAR(steps.xScale, 2, 1e-12);
    EXPECT_NEAR(steps.yScale, -3, 1e-12);
    EXPECT_NEAR(steps.skew, kPi / 6, 1e-12);
    EXPECT_NEAR(steps.rotation, kTwoPi / 3, 1e-12);

    MATRIX composed;
    ASSERT_TRUE(ComposeAffineTransform(steps, composed));
    EXPECT_TRUE(IsEqual(composed, matrix, 1e-12));
    EXPECT_FALSE(ComposeAffineTransform({.skew = kHalfPi}, composed));
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
    EXPECT_FALSE(DecomposeAffineTransform({1, 2, 0, 2, 4, 0}, steps));
}

}  // namespace
