/*
 * Checks how a fountain's origin and matrix, kept relative to a box, become points in that box,
 * and how given points become origin and matrix again. The first tests compare hand-computed
 * points for linear and planar fountains in a square of side 100. The RandomPlacement tests send
 * random boxes and matrices through set and get, and through the absolute and relative
 * conversions, and expect the same handles back.
 */
#include "vekgfx/core/fill/fountain_geometry.h"

#include <gtest/gtest.h>

#include <random>

#include "support/fills.h"
#include "vekplatform/math/angle.h"

using namespace TamMath;
using support::MakeFountain;
using Type = ClrFountainFillType;

namespace {

// The order is left, top, right, bottom, with top above bottom, so y grows upwards.
constexpr Bounds kSquare{0, 100, 100, 0};
constexpr Type kTypes[] = {Type::Linear, Type::Radial, Type::Conical, Type::Rectangular};

testing::AssertionResult Near(Vector2d actual, Vector2d expected) {
    if (Distance(actual, expected) <= 1e-6)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                       << expected.y << ")";
}

// A failed call is recorded without ending the test, so the caller then goes on with default
// parameters.
LinearFillParams LinearIn(const TOV_FOUNTAINFILL& fountain, const Bounds& box, const MATRIX& matrix = {}) {
    LinearFillParams params;
    EXPECT_TRUE(GetLinearFillParams(fountain, params, box, matrix));
    return params;
}

PlanarFillParams PlanarIn(const TOV_FOUNTAINFILL& fountain, const Bounds& box) {
    PlanarFillParams params;
    EXPECT_TRUE(GetPlanarFillParams(fountain, params, box, {}));
    return params;
}

using Handles = std::array<Vector2d, 3>;

// The first handle is the point from which the other two are measured.
Handles HandlesOf(const TOV_FOUNTAINFILL& fountain, const Bounds& box, const MATRIX& matrix) {
    Handles handles;
    EXPECT_TRUE(GetFillVectorPoints(fountain, handles[0], handles[1], handles[2], box, matrix));
    return handles;
}

class RandomPlacement : public testing::Test {
protected:
    double Between(double low, double high) { return std::uniform_real_distribution(low, high)(m_random); }
    Vector2d Point() { return {Between(-1000, 1000), Between(-1000, 1000)}; }

    // Sides are at least 50, so the box is never flat. The braces evaluate from left to right, so
    // reordering the calls would change the random placements.
    Bounds Box() {
        const Vector2d corner = Point();
        return {corner.x, corner.y + Between(50, 900), corner.x + Between(50, 900), corner.y};
    }

    /// Skewed, turned, moved, and mirrored half of the time.
    MATRIX Matrix() {
        // The skew part has determinant 1 or -1 and the scales are at least 0.3, so the product
        // can always be inverted, which reading handles back depends on.
        const MATRIX skew{1, Between(-1, 1), Between(-99, 99), 0, Between(-1, 1) < 0 ? -1.0 : 1.0, Between(-99, 99)};
        return ConstructScaledRotationMatrix(Between(0.3, 3), Between(0.3, 3), Between(0, kTwoPi)) * skew;
    }

private:
    // The seed is fixed and a fixture is built anew for each test, so a reported round number
    // leads back to the same placement with the same standard library.
    std::mt19937 m_random{5};
};

}  // namespace

TEST(FountainGeometry, LinearFountainCrossesItsBox) {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Linear);
    LinearFillParams params = LinearIn(fountain, kSquare);
    EXPECT_TRUE(Near(params.start, {0, 50}));
    EXPECT_TRUE(Near(params.middle, {50, 50}));
    EXPECT_TRUE(Near(params.projectedEnd, {100, 50}));
    EXPECT_TRUE(Near(params.normal, {0, 100}));
    EXPECT_EQ(params.angle, 0.0);
    EXPECT_EQ(params.length, 100.0);

    // The origin is a share of the box: the centre moves from (50, 50) to (75, 40), and the start
    // lies 50 to its left at (25, 40).
    fountain.SetOrigin({0.25, -0.1});
    params = LinearIn(fountain, kSquare);
    EXPECT_TRUE(Near(params.start, {25, 40}));
    EXPECT_TRUE(Near(params.extendedBox.leftTop, {0, 100}));
    // The box grows until it is symmetric about the centre (75, 40): 75 to either side gives 0 to
    // 150, and 60 up and down gives 100 to -20.
    EXPECT_TRUE(Near(params.extendedBox.rightBottom, {150, -20}));
    EXPECT_NEAR(params.extentWidth, 150, 1e-9);
    // Scaling by 2 doubles the 150, while the turn by 0.4 doesn't affect a length.
    EXPECT_NEAR(LinearIn(fountain, kSquare, ConstructScaledRotationMatrix(2, 2, 0.4)).extentWidth, 300, 1e-9);
}

TEST(FountainGeometry, AnisotropicBandsFollowTheSkew) {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Linear);
    fountain.SetMatrix({1, 1, 0, 0, 1, 0});
    EXPECT_TRUE(Near(LinearIn(fountain, kSquare).projectedStart, {0, 50}));

    fountain.SetAnisotropic(true);
    const LinearFillParams params = LinearIn(fountain, kSquare);
    // The skew tilts the bands along (1, 1). The start lies at (-50, 0) from the middle; its part
    // across the bands is (-25, 25), which gives (25, 75).
    EXPECT_TRUE(Near(params.projectedStart, {25, 75}));
    EXPECT_TRUE(Near(params.projectedEnd, {75, 25}));
    EXPECT_TRUE(Near(params.normal, {100, 100}));
    EXPECT_NEAR(params.angle, 1.75 * kPi, 1e-12);

    // This matrix also mirrors, and the normal has to flip with it instead of being turned to a
    // fixed side.
    fountain.SetMatrix({1, -1, 0, 0, -1, 0});
    EXPECT_TRUE(Near(LinearIn(fountain, kSquare).normal, {-100, -100}));
}

TEST(FountainGeometry, ConicalEdgePointLiesOppositeTheRadialOne) {
    EXPECT_TRUE(Near(PlanarIn(MakeFountain(Type::Radial), kSquare).edgePoint, {100, 50}));
    const PlanarFillParams conical = PlanarIn(MakeFountain(Type::Conical), kSquare);
    EXPECT_TRUE(Near(conical.edgePoint, {0, 50}));
    EXPECT_TRUE(Near(conical.anglePoint, {50, 100}));
    EXPECT_NEAR(conical.edgeAngle, kPi, 1e-12);
    EXPECT_NEAR(conical.anglePointAngle, kHalfPi, 1e-12);
}

TEST(FountainGeometry, IsotropicHandlesAreSquareAndAsLongAsTheLonger) {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Radial);
    // From the centre the handles become (50, 0) and (150, -100). Square to the first, the second
    // reaches 100, the longer of the two, so both get length 100 and the second keeps its downward
    // side.
    fountain.SetMatrix({1, 3, 0, 0, -2, 0});
    const PlanarFillParams params = PlanarIn(fountain, kSquare);
    EXPECT_TRUE(Near(params.edgePoint, {150, 50}));
    EXPECT_TRUE(Near(params.anglePoint, {50, -50}));
    EXPECT_NEAR(params.largerRadius, 100, 1e-9);
}

TEST(FountainGeometry, WrongTypesAndFlatBoxesChangeNothing) {
    constexpr Bounds kFlat{0, 0, 100, 0};
    for (const Type type : {Type{0}, Type::Linear, Type::Radial}) {
        TOV_FOUNTAINFILL fountain = MakeFountain(type);
        LinearFillParams linear;
        PlanarFillParams planar;
        EXPECT_EQ(GetLinearFillParams(fountain, linear, kSquare, {}), type == Type::Linear);
        EXPECT_EQ(GetPlanarFillParams(fountain, planar, kSquare, {}), type == Type::Radial);
        // The matching type gets a flat box and the others a good one, so each refusal has one
        // cause.
        EXPECT_FALSE(SetLinearFillParams(fountain, {1, 2}, {3, 4}, {}, type == Type::Linear ? kFlat : kSquare, {}));
        EXPECT_FALSE(SetPlanarFillParams(fountain, {1, 2}, {3, 4}, {}, type == Type::Radial ? kFlat : kSquare, {}));
        // Unlike the setters, this reports success here, yet the fountain must equal a fresh one
        // afterwards.
        EXPECT_TRUE(MakeFountainFillAbsolute(fountain, kSquare, {}, kFlat));
        EXPECT_TRUE(fountain == MakeFountain(type));
    }
}

TEST_F(RandomPlacement, HandlesReadBackAsSet) {
    for (int round = 0; round < 200; ++round) {
        TOV_FOUNTAINFILL fountain = MakeFountain(kTypes[round % 4]);
        // An isotropic fountain would force the handles square and equally long, so three free
        // points could not come back.
        fountain.SetAnisotropic(true);
        const Bounds box = Box();
        const MATRIX matrix = Matrix();
        Handles set = {Point(), Point(), Point()};
        ASSERT_TRUE(SetFillVectorPoints(fountain, set[0], set[1], set[2], box, matrix));

        // A linear fountain's third handle gives only a direction.
        if (fountain.IsLinear())
            set[2] = Lerp(set[0], set[2], Distance(set[0], set[1]) / Distance(set[0], set[2]));
        const Handles read = HandlesOf(fountain, box, matrix);
        for (size_t i = 0; i < set.size(); ++i)
            ASSERT_TRUE(Near(read[i], set[i])) << "round " << round << ", handle " << i;
    }
}

TEST_F(RandomPlacement, AbsoluteFountainLiesInTheSamePlaceAndComesBack) {
    for (int round = 0; round < 200; ++round) {
        TOV_FOUNTAINFILL fountain = MakeFountain(kTypes[round % 4]);
        // Four rounds with the flag on and four with it off pair each of the four types with both
        // settings.
        fountain.SetAnisotropic(round % 8 < 4);
        fountain.SetOrigin(Point() / 2000.0);
        // The displacement is carried by the origin set above, so the matrix keeps just its linear
        // part.
        fountain.SetMatrix(Matrix().WithoutTranslation());
        const Bounds box = Box();
        const Bounds absoluteBox = Box();
        const MATRIX matrix = Matrix();
        const Handles before = HandlesOf(fountain, box, matrix);

        TOV_FOUNTAINFILL moved = fountain;
        MakeFountainFillAbsolute(moved, box, matrix, absoluteBox);
        // The absolute fountain has the outer matrix worked in, so it is read with an identity
        // matrix, in a box unrelated to the first.
        const Handles absolute = HandlesOf(moved, absoluteBox, {});
        // Going back takes the same box, matrix and absolute box as the way there; other values
        // would put the fountain elsewhere.
        MakeFountainFillRelative(moved, box, matrix, absoluteBox);
        const Handles back = HandlesOf(moved, box, matrix);
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_TRUE(Near(absolute[i], before[i])) << "round " << round << ", handle " << i;
            ASSERT_TRUE(Near(back[i], before[i])) << "round " << round << ", handle " << i;
        }
        // Only anisotropic fountains must regain their matrix itself. For isotropic ones it is
        // enough that the handles agree.
        ASSERT_TRUE(!fountain.IsAnisotropic() || IsEqual(moved.GetMatrix(), fountain.GetMatrix(), 1e-9)) << round;
    }
}
