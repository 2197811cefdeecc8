/*
 * Checks cubic Béziers against closed formulas: lengths, parts, tangents, intersections,
 * flattening and the split into simple pieces. The sample curves are chosen so that exact answers
 * can be worked out by hand, and seeded random curves are compared with finely divided polylines
 * or tested for general properties. Exact comparisons are used where a result must land precisely
 * on an end point, and tolerances elsewhere.
 */
#include "curve_samples.h"
#include "vekplatform/curve/flatten.h"

namespace samples {
namespace {

TEST(Bezier, LengthsMatchClosedForms) {
    // With s = x / 9000 the length is 9000 times the integral of sqrt(1 + 4 s²) from 0 to 1.
    const double parabola = 9000 * (std::sqrt(5.0) / 2 + std::asinh(2.0) / 4);
    // The speed in u is 3000 |u| sqrt(u² + 4), which integrates to 1000 (u² + 4)^1.5 on either
    // side of the cusp.
    const double cusp = 2 * 1000 * (std::pow(13.0, 1.5) - 8);
    EXPECT_NEAR(CubicBezier(kParabola).Length(), parabola, 1e-5);
    EXPECT_NEAR(CubicBezier(kCusp).Length(), cusp, 1e-4);
    // Since u = 6 t - 3, the parameter 2/3 is u = 1, which lies 1000 (5^1.5 - 8) beyond the cusp
    // at half the length.
    EXPECT_NEAR(CubicBezier(kCusp).ParameterAtLength(cusp / 2 + 1000 * (std::pow(5.0, 1.5) - 8)), 2.0 / 3, 1e-8);
}

TEST(Bezier, PartsLieOnTheCurve) {
    const CubicBezier curve(kParabola);
    EXPECT_EQ(curve.LeftOf(1.0 / 3).Rounded()[3], (tagPOINT{3000, 1000}));
    EXPECT_EQ(curve.RightOf(1.0 / 3).Rounded()[3], kParabola[3]);
    // The last part has its bounds in descending order and must still lie on the parabola.
    for (const CubicBezier& part : {curve.LeftOf(0.3), curve.RightOf(0.3), curve.Subsection(0.8, 0.1)}) {
        const Vector2d point = part.At(0.37);
        EXPECT_NEAR(point.y, point.x * point.x / 9000, 1e-8);
    }
}

TEST(Bezier, FindsTangentsAndInflections) {
    const CubicBezier curve(kSCurve);
    const auto level = curve.GetHorizontalTangents();
    ASSERT_EQ(level.size(), 2u);
    // The slope of y is proportional to 1 - 6 t + 6 t², whose roots are 0.5 ± √3 / 6.
    EXPECT_NEAR(level[0], 0.5 - std::sqrt(3.0) / 6, 1e-12);
    EXPECT_NEAR(level[1], 0.5 + std::sqrt(3.0) / 6, 1e-12);
    EXPECT_TRUE(curve.GetVerticalTangents().empty());
    // The parabola is level at t = 0, but a level tangent right at an end is not reported.
    EXPECT_TRUE(CubicBezier(kParabola).GetHorizontalTangents().empty());
    ASSERT_EQ(curve.GetInflections().size(), 1u);
    EXPECT_NEAR(curve.GetInflections()[0], 0.5, 1e-12);
}

TEST(Bezier, TangentPointsForwardWhereHandlesVanish) {
    const Vector2d a{0, 0}, b{10, 0};
    // Where a handle sits on its node the first derivative is zero. With three equal points the
    // second vanishes too, so the direction has to come from the remaining point.
    for (const CubicBezier& curve : {CubicBezier(a, a, b, b), CubicBezier(a, a, a, b), CubicBezier(a, b, b, b)}) {
        EXPECT_GT(curve.SafeBezierTangent(0).x, 0);
        EXPECT_GT(curve.SafeBezierTangent(1).x, 0);
    }
}

TEST(Intersection, OnlyALoopCrossesItself) {
    const auto loop = CubicBezier(kLoop).FindBezierSelfIntersection();
    ASSERT_TRUE(loop);
    EXPECT_NEAR(loop->t, 1.0 / 6, 1e-12);
    EXPECT_NEAR(loop->otherT, 5.0 / 6, 1e-12);
    // A cusp comes to a halt and turns, but does not pass through an earlier point, so it must not
    // count as a tiny loop.
    for (const tagPOINT* curve : {kParabola, kSCurve, kCusp})
        EXPECT_FALSE(CubicBezier(curve).FindBezierSelfIntersection());
    // The second passage through the crossing is at 5/6, about 0.833, so cutting at 0.8 removes
    // it.
    EXPECT_FALSE(CubicBezier(kLoop).LeftOf(0.8).FindBezierSelfIntersection());
}

TEST(Intersection, LineGivesExactEndsAndOneResultForATouch) {
    const auto hits = CubicBezier(kSCurve).FindBezierLineIntersection({0, 0}, {18000, 0});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].t, 0);
    EXPECT_EQ(hits[0].otherT, 0);
    EXPECT_NEAR(hits[1].otherT, 0.25, 1e-12);
    EXPECT_EQ(hits[2].t, 1);

    // The line has slope 2/3 and passes through (3000, 1000), where the parabola has the same
    // slope. The two roots fall together there, must be merged into one, and are less precise than
    // a plain crossing.
    const auto touch = CubicBezier(kParabola).FindBezierLineIntersection({1500, 0}, {6000, 3000});
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_NEAR(touch[0].t, 1.0 / 3, 1e-6);
}

TEST(Intersection, TwoCubicsCanCrossNineTimes) {
    // Nine is the most that two distinct cubics can have. The second curve is the first with x and
    // y exchanged about (450, 0).
    const CubicBezier wave({0, -1000}, {300, 5000}, {600, -5000}, {900, 1000});
    const CubicBezier turned({-550, -450}, {5450, -150}, {-4550, 150}, {1450, 450});
    const auto hits = wave.FindBezierIntersections(turned);
    EXPECT_EQ(hits.size(), 9u);
    for (const auto& [t, otherT] : hits)
        EXPECT_LT(Distance(wave.At(t), turned.At(otherT)), 1e-7);
}

TEST(Intersection, NeighboursMeetOnlyAtTheirJoint) {
    // The first curve arrives level at its end, so its neighbours can share the tangent there.
    // Near-contact around the joint must not yield extra hits.
    const CubicBezier first({0, 0}, {3000, 4000}, {6000, 5000}, {9000, 5000});
    const CubicBezier neighbours[]{
        {first.p3, {12000, 5000}, {15000, 4000}, {18000, 0}},  // Smooth.
        {first.p3, first.p3, {12000, 9000}, {9000, 12000}},    // Without a handle.
        {first.p3, {6000, 5000}, {3000, 6000}, {0, 10000}},    // Turning back along the same tangent.
    };
    for (const CubicBezier& second : neighbours) {
        const auto hits = first.FindBezierIntersections(second);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].t, 1);
        EXPECT_EQ(hits[0].otherT, 0);
    }
}

TEST(Intersection, OverlapsAndTouchesGiveFewResults) {
    const CubicBezier curve(kSCurve);
    // A shared stretch is reported by its two ends instead of countless points.
    EXPECT_EQ(curve.FindBezierIntersections(curve).size(), 2u);
    // The parts share 0.25 to 0.75 of the curve. In the left part, which ends at 0.75, the stretch
    // begins at 0.25 / 0.75 = 1/3.
    const auto overlap = curve.LeftOf(0.75).FindBezierIntersections(curve.RightOf(0.25));
    ASSERT_EQ(overlap.size(), 2u);
    EXPECT_NEAR(overlap[0].t, 1.0 / 3, 1e-9);

    // Both curves reach y = 3000 at t = 0.5 and only touch there.
    const CubicBezier arch({0, 0}, {1000, 4000}, {3000, 4000}, {4000, 0});
    const CubicBezier bowl({0, 6000}, {1000, 2000}, {3000, 2000}, {4000, 6000});
    EXPECT_EQ(arch.FindBezierIntersections(bowl).size(), 1u);
}

TEST(Intersection, AgreesWithFinePolylinesFarFromTheOrigin) {
    constexpr int kSteps = 150;
    // Tells whether c and d lie on opposite sides of the line through a and b. Two segments cross
    // only if this holds both ways round.
    const auto sides = [](Vector2d a, Vector2d b, Vector2d c, Vector2d d) {
        return (Cross(b - a, c - a) > 0) != (Cross(b - a, d - a) > 0);
    };
    Random random(1);
    for (int round = 0; round < 40; ++round) {
        std::array<CubicBezier, 2> curves;
        std::array<std::vector<Vector2d>, 2> flat;
        for (int i = 0; i < 2; ++i) {
            // Shifted by two billion, the coordinates still fit into 32 bits, but any calculation
            // that loses small differences between large numbers would miscount.
            auto points = random.Cubic(100000);
            for (tagPOINT& point : points)
                point.x += 2'000'000'000;
            curves[i] = CubicBezier(points.data());
            for (int step = 0; step <= kSteps; ++step)
                flat[i].push_back(curves[i].At(1.0 * step / kSteps));
        }
        size_t crossings = 0;
        // The loops stop before the last point because a[1] and b[1] are read as well.
        for (const Vector2d* a = flat[0].data(); a != &flat[0].back(); ++a) {
            for (const Vector2d* b = flat[1].data(); b != &flat[1].back(); ++b)
                crossings += sides(a[0], a[1], b[0], b[1]) && sides(b[0], b[1], a[0], a[1]);
        }
        EXPECT_EQ(curves[0].FindBezierIntersections(curves[1]).size(), crossings) << "round " << round;
    }
}

TEST(Flatten, EqualStepsHitTheirParameters) {
    std::vector<tagPOINT> points(4);
    TamMath::BezierToLines(kParabola, points.data(), 3);
    EXPECT_EQ(points, (std::vector<tagPOINT>{{0, 0}, {3000, 1000}, {6000, 4000}, {9000, 9000}}));
    // n steps leave an error of 2250 / n².
    EXPECT_EQ(TamMath::CalculateNumBezierLines(kParabola, 9), 16);
    EXPECT_EQ(TamMath::CalculateNumBezierLines(kParabola, 8), 32);
}

TEST(Flatten, AdaptiveKeepsToleranceAndLimit) {
    std::array<tagPOINT, 257> points;
    for (const tagPOINT* curve : {kParabola, kSCurve, kCusp, kLoop}) {
        // The tolerance is passed squared, so 400 means 20 units. The check allows 21 because the
        // points are rounded to integers.
        const int lines = TamMath::AdaptiveBezierToLines(curve, points, 20 * 20, 256);
        Polycurve flat;
        flat.AppendPolyline(std::span(points).first(lines + 1));
        EXPECT_LE(Separation(flat, OneCubic(curve)), 21);
        EXPECT_LT(lines, 70);

        // A tolerance of zero uses up the limit, yet the last point must still be the end of the
        // curve.
        ASSERT_EQ(TamMath::AdaptiveBezierToLines(curve, points, 0, 5), 5);
        EXPECT_EQ(points[5], curve[3]);
        // Room for three points allows only two lines, whatever the limit says.
        EXPECT_EQ(TamMath::AdaptiveBezierToLines(curve, std::span(points).first(3), 1, 256), 2);
    }
}

TEST(SimplePieces, StraightCurvesGiveTheirTurningPoints) {
    // The number is the count of points returned: start, places where the movement reverses, and
    // end. From 0 by way of 900 and 900 to 100 there is one reversal, hence three.
    const std::pair<std::array<tagPOINT, 4>, int> cases[]{
        {{{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}, 1},
        {{{{0, 0}, {100, 100}, {200, 200}, {900, 900}}}, 2},
        {{{{0, 0}, {900, 0}, {900, 0}, {100, 0}}}, 3},
        {{{{0, 0}, {900, 0}, {-800, 0}, {100, 0}}}, 4},
    };
    for (const auto& [curve, count] : cases) {
        std::vector<tagPOINT> points;
        bool isPolyline = false;
        EXPECT_EQ(CRVSplit2SimpleBezier(curve.data(), points, isPolyline), count);
        EXPECT_TRUE(isPolyline);
        EXPECT_EQ(points.back(), curve[3]);
    }
}

TEST(SimplePieces, TurnLittleAndHaveCrossingTangents) {
    std::vector<std::array<tagPOINT, 4>> curves{std::to_array(kSCurve), std::to_array(kCusp), std::to_array(kLoop)};
    Random random(2);
    for (int i = 0; i < 300; ++i)
        curves.push_back(random.Cubic(i % 2 ? 300 : 1000000));

    for (const auto& curve : curves) {
        std::vector<tagPOINT> points;
        bool isPolyline = true;
        const int count = CRVSplit2SimpleBezier(curve.data(), points, isPolyline);
        ASSERT_FALSE(isPolyline);
        // Neighbouring pieces share a point, so n cubics take 3 n + 1 points.
        ASSERT_EQ(count % 3, 1);
        EXPECT_LT(count, 100);
        EXPECT_EQ(points.back(), curve[3]);
        for (int i = 0; i + 3 < count; i += 3) {
            const CubicBezier piece(&points[i]);
            // In an almost flat piece, rounding to integers can swing the tangents far more than
            // the curve itself turns.
            if (piece.Flatness() <= 2)
                continue;
            const Vector2d in = piece.SafeBezierTangent(0), out = piece.SafeBezierTangent(1);
            EXPECT_LE(std::abs(std::atan2(Cross(in, out), Dot(in, out))), kPi / 4 + 0.002);
            // Equal signs mean that the curve leaves and rejoins its chord on the same side, so
            // the end tangents meet there and the piece has no S shape.
            EXPECT_GT(Cross(in, piece.p3 - piece.p0) * Cross(piece.p3 - piece.p0, out), 0);
        }
    }
}

}  // namespace
}  // namespace samples
