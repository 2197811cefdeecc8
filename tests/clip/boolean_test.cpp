// The boolean operations against Clipper, against exact areas, and on hostile input.
#include "clip/boolean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "clip/fuzzy_mode.h"
#include "clip/result.h"
#include "support/path_oracle.h"
#include "vekplatform/curve/subpaths.h"

namespace {

using namespace ClipperLib;
using namespace support;
using VekCrv::Polycurve;

constexpr uint32_t kTwoWayOps[] = {kClipUnion, kClipIntersection, kClipDifference, kClipReverseDifference};

Paths Expected(const Paths& a, const Paths& b, uint32_t op) {
    if (op == kClipReverseDifference)
        return OracleOp(b, a, ctDifference);
    return OracleOp(a, b, op == kClipUnion ? ctUnion : op == kClipIntersection ? ctIntersection : ctDifference);
}

Polycurve Combined(const Polycurve& a, const Polycurve& b, uint32_t op, int* bounds = nullptr, int includeOpen = 0) {
    const Polycurve both = JoinedPaths({a, b});
    const int starts[] = {0, a.GetNumPoints(), both.GetNumPoints()};
    CLP6Path first;
    CLP6Path second;
    EXPECT_EQ(CLP6LoadOperand(both.GetPoints(), both.GetNodeTypes(), starts, 1, &first, nullptr), 1);
    EXPECT_EQ(CLP6LoadOperand(both.GetPoints(), both.GetNodeTypes(), starts, 2, &second, nullptr), 1);
    VekGfx::ClipResult r;
    EXPECT_EQ(
        CLP6CombinePaths(&first, &second, op, &r.points, &r.nodeTypes, &r.count, bounds, &r.capacity, includeOpen), 1);
    return Polycurve(r.path());
}

vek::PathView PartOf(const Polycurve& path, const int* bounds, int part) {
    return path.view().slice(bounds[part], bounds[part + 1] - bounds[part]);
}

/// A blob with a hole, and a second one beside it.
Polycurve Islands(std::mt19937& random, bool curved) {
    std::uniform_int_distribution<int> shift(-40000, 40000);
    const tagPOINT centre{shift(random), shift(random)};
    const int count = curved ? 4 : 12;
    return JoinedPaths({BlobPath(random, centre, 100000, count, curved), BlobPath(random, centre, 30000, count, curved),
                        BlobPath(random, {centre.x + 150000, centre.y}, 45000, count, curved)});
}

TEST(Boolean, ShapesWithHolesAgreeWithClipper) {
    std::mt19937 random(1);
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const bool curved = round % 4 != 0;
        const Polycurve a = Islands(random, curved);
        const Polycurve b = Islands(random, round % 2 != 0);
        const double allowed = (a.GetLength() + b.GetLength()) * (curved ? 10 : 0.5);
        for (const uint32_t op : kTwoWayOps) {
            const Polycurve result = WeldPaths({a, b}, op).path;
            EXPECT_TRUE(HasOnlyClosedRings(result));
            EXPECT_LT(AreaBetween(ToPolygons(result), Expected(ToPolygons(a), ToPolygons(b), op)), allowed) << op;
        }

        // Parts that cover the union by the even-odd rule, and whose areas add up to it, do not overlap.
        const Welded split = WeldPaths({a, b}, kClipSplitThree);
        const Paths united = Expected(ToPolygons(a), ToPolygons(b), kClipUnion);
        double sum = 0;
        for (int part = 0; part < 3; ++part)
            sum += CoveredArea(PartOf(split.path, split.starts.data(), part));
        EXPECT_NEAR(sum, OracleArea(united), allowed);
        EXPECT_LT(AreaBetween(ToPolygons(split.path), united), allowed);
    }
}

TEST(Boolean, TouchingRectanglesGiveExactAreas) {
    struct Case {
        const char* name;
        Polycurve b;
        double area;
        double overlap;
    };
    const Case cases[] = {
        {"identical", BoxPath(0, 0, 100, 100), 10000, 10000},
        {"identical from another corner", BoxPath(100, 100, 0, 0), 10000, 10000},
        {"nested", BoxPath(20, 20, 50, 50), 900, 900},
        {"enclosing", BoxPath(-50, -50, 150, 150), 40000, 10000},
        {"disjoint", BoxPath(200, 0, 300, 100), 10000, 0},
        {"empty", {}, 0, 0},
        {"whole edge", BoxPath(100, 0, 200, 100), 10000, 0},
        {"part of an edge", BoxPath(100, 50, 200, 150), 10000, 0},
        {"middle of an edge", BoxPath(100, 20, 200, 70), 5000, 0},
        {"corner", BoxPath(100, 100, 200, 200), 10000, 0},
        {"corner from inside", BoxPath(0, 0, 40, 40), 1600, 1600},
        {"three edges from inside", BoxPath(0, 0, 40, 100), 4000, 4000},
        {"strip across", BoxPath(30, 0, 60, 100), 3000, 3000},
        {"shifted along two edges", BoxPath(50, 0, 150, 100), 10000, 5000},
        {"vertex on an edge", PolygonPath({{100, 50}, {200, 0}, {200, 100}}), 5000, 0},
        {"vertices on all edges", PolygonPath({{50, 0}, {100, 50}, {50, 100}, {0, 50}}), 5000, 5000},
        {"through two corners", PolygonPath({{-50, -50}, {150, -50}, {150, 150}}), 20000, 5000},
    };
    const Polycurve a = BoxPath(0, 0, 100, 100);
    for (const Case& c : cases) {
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(testing::Message() << c.name << ", variant " << variant);
            const VekGfx::ScopedFuzzyMode mode(variant % 2);
            Polycurve b = c.b;
            if (variant >= 2)
                VekCrv::Reverse(b.edit());

            const double areas[] = {10000 + c.area - c.overlap, c.overlap, 10000 - c.overlap, c.area - c.overlap};
            for (const uint32_t op : kTwoWayOps) {
                const Polycurve result = Combined(a, b, op);
                EXPECT_EQ(CoveredArea(result), areas[op]) << op;
                EXPECT_EQ(result.empty(), areas[op] == 0) << op;
                EXPECT_TRUE(HasOnlyClosedRings(result)) << op;
            }
            for (uint32_t op = kClipFirstTrim; op <= kClipLastTrim; ++op)
                EXPECT_EQ(CoveredArea(Combined(a, b, op)), areas[kClipDifference]) << op;
            int bounds[4] = {-1, -1, -1, -1};
            const Polycurve split = Combined(a, b, kClipSplitThree, bounds);
            for (int part = 0; part < 3; ++part)
                EXPECT_EQ(CoveredArea(PartOf(split, bounds, part)), areas[part + 1]) << "part " << part;
        }
    }
}

/// Winding numbers by plain floating point, for places that are well away from every edge.
struct Probe {
    int Winding(vek::PathView path) {
        int winding = 0;
        for (const vek::Segment& s : vek::Segments(path)) {
            const double ax = s.start().x - x, ay = s.start().y - y, bx = s.end().x - x, by = s.end().y - y;
            const double dx = bx - ax, dy = by - ay;
            const double t = dx == 0 && dy == 0 ? 0 : std::clamp(-(ax * dx + ay * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            clearance = std::min(clearance, std::hypot(ax + t * dx, ay + t * dy));
            if ((ay > 0) != (by > 0) && (ax * by - ay * bx > 0) == (by > 0))
                winding += by > 0 ? 1 : -1;
        }
        return winding;
    }

    double x;
    double y;
    double clearance = INFINITY;
};

// Corners on a coarse grid make every kind of touch and overlap, and a small grid makes crossings round onto vertices
// and other edges.
TEST(Boolean, TangledPolygonsOnAGridCoverTheRightPlaces) {
    std::mt19937 random(2);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const VekGfx::ScopedFuzzyMode mode(round % 2);
        const int reach = round % 3 == 0 ? 25 : 3;
        const int pitch = round % 3 == 0 ? 1 : round % 3 == 1 ? 11 : 700000000;
        const auto coordinate = [&] { return std::uniform_int_distribution<int>(-reach, reach)(random) * pitch; };
        std::vector<Polycurve> objects(3);
        for (Polycurve& object : objects) {
            for (int ring = 0; ring <= round % 2; ++ring) {
                std::vector<tagPOINT> corners(3 + random() % 5);
                std::ranges::generate(corners, [&] { return tagPOINT{coordinate(), coordinate()}; });
                object.PushBack(PolygonPath(corners));
            }
        }
        std::vector<Polycurve> results;
        for (const uint32_t op : kTwoWayOps)
            results.push_back(Combined(objects[0], objects[1], op));
        results.push_back(WeldPaths(objects, kClipUnion).path);
        results.push_back(WeldPaths({objects[0]}, kClipUnion).path);
        const std::span knife = objects[1].GetSubPaths().front().points;
        results.push_back(Combined(objects[0], PolylinePath({knife.begin(), knife.end()}), kClipTrim));
        results.back().ExtractOpenSubpaths();
        for (const Polycurve& result : results)
            ASSERT_TRUE(HasOnlyClosedRings(result));

        std::uniform_real_distribution<double> place(-1.0 * reach * pitch, 1.0 * reach * pitch);
        for (int sample = 0; sample < 20; ++sample) {
            Probe probe{place(random), place(random)};
            const int windingOfA = probe.Winding(objects[0]);
            const bool a = windingOfA % 2, b = probe.Winding(objects[1]) % 2, c = probe.Winding(objects[2]) % 2;
            if (probe.clearance < 2)
                continue;
            const bool inside[] = {a || b, a && b, a && !b, b && !a, a || b || c, windingOfA != 0, a};
            for (size_t i = 0; i < results.size(); ++i)
                ASSERT_EQ(probe.Winding(results[i]) % 2 != 0, inside[i]) << "result " << i;
        }
    }
}

// The teeth of a comb cross a long thin bar in a row of crossings, beside which each long side of the bar runs past
// all of them; every crossing still has to be found.
TEST(Boolean, ACombAcrossALongBarAgreesWithClipper) {
    constexpr int kTeeth = 2000;
    constexpr int kPitch = 50;
    std::vector<tagPOINT> corners{{0, 200}};
    for (int tooth = 0; tooth < kTeeth; ++tooth) {
        const int x = tooth * kPitch;
        corners.insert(corners.end(), {{x, -100}, {x + 10, -100}, {x + 10, 150}, {x + kPitch, 150}});
    }
    corners.push_back({kTeeth * kPitch, 200});
    const Polycurve comb = PolygonPath(corners);
    const Polycurve bar = BoxPath(-10, 0, kTeeth * kPitch + 10, 20);
    for (const uint32_t op : kTwoWayOps) {
        const Polycurve result = WeldPaths({bar, comb}, op).path;
        EXPECT_TRUE(HasOnlyClosedRings(result)) << op;
        EXPECT_LT(AreaBetween(ToPolygons(result), Expected(ToPolygons(bar), ToPolygons(comb), op)), 1) << op;
    }
}

TEST(Weld, OverlappingSquaresGiveOneRingOfTheirCorners) {
    const Welded welded = WeldPaths({BoxPath(0, 0, 100, 100), BoxPath(50, 150, 150, 50)}, kClipIgnoredFlag);
    EXPECT_EQ(welded.answer, 1);
    EXPECT_EQ(welded.status, 1u);
    EXPECT_EQ(welded.path,
              PolygonPath({{0, 0}, {100, 0}, {100, 50}, {150, 50}, {150, 150}, {50, 150}, {50, 100}, {0, 100}}));
    EXPECT_EQ(welded.starts, (std::vector{0, 5, 10, 10}));
}

TEST(Weld, UntouchedSubpathsKeepTheirNodes) {
    Polycurve letter = CirclePath({0, 0}, 1000);
    letter.types().front() |= vek::kNodeLetter;
    const Polycurve clockwise = BoxPath(5000, 100, 5100, 0);
    EXPECT_EQ(WeldPaths({letter, clockwise}, kClipUnion).path, JoinedPaths({letter, clockwise}));
    EXPECT_EQ(WeldPaths({JoinedPaths({letter, clockwise})}, kClipUnion).path, JoinedPaths({letter, clockwise}));
    EXPECT_EQ(WeldPaths({letter, clockwise}, kClipFirstTrim).path, letter);

    // Closed by its last node alone: a copy of it is closed the same way.
    const std::vector<tagPOINT> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const std::vector<NODETYPE> plain{vek::kNodeStart, vek::kNodeLineEnd, vek::kNodeLineEnd, vek::kNodeLineEnd,
                                      vek::kClosingLineNode};
    const Polycurve lastOnly(square.data(), plain.data(), square.size());
    const std::pair<std::vector<Polycurve>, uint32_t> copies[] = {
        {{lastOnly, clockwise}, kClipUnion},
        {{lastOnly, clockwise}, kClipDifference},
        {{lastOnly}, kClipUnion},
        {{lastOnly, lastOnly}, kClipIntersection},
    };
    for (const auto& [objects, op] : copies)
        EXPECT_EQ(Polycurve(WeldPaths(objects, op).path.view().slice(0, square.size())), lastOnly) << op;

    // A closed subpath that stops short of its start is closed by a line, after which its last corner is no end.
    const std::vector<tagPOINT> corners{{0, 0}, {100, 0}, {0, 100}};
    const std::vector<NODETYPE> types{vek::kNodeStart, vek::kNodeLineEnd, vek::kClosingLineNode};
    const Polycurve united =
        WeldPaths({Polycurve(corners.data(), types.data(), corners.size()), clockwise}, kClipUnion).path;
    EXPECT_EQ(std::vector(united.types().begin(), united.types().begin() + 4),
              (std::vector<NODETYPE>{vek::kNodeStart, vek::kNodeLineEnd, vek::kNodeLineEnd, vek::kClosingLineNode}));
    EXPECT_EQ(united.points()[3], corners.front());
}

TEST(Weld, NothingLeftIsAFailure) {
    const Polycurve square = BoxPath(0, 0, 100, 100);
    const std::pair<std::vector<Polycurve>, uint32_t> cases[] = {
        {{square, BoxPath(200, 0, 300, 100)}, kClipIntersection},
        {{square, square}, kClipLastTrim},
        {{square, BoxPath(50, 50, 300, 300)}, 4},
        {{}, kClipUnion},
    };
    for (const auto& [objects, op] : cases) {
        const Welded welded = WeldPaths(objects, op);
        EXPECT_EQ(welded.answer, 0) << op;
        EXPECT_EQ(welded.status, 0u);
        EXPECT_TRUE(welded.path.empty());
    }
}

TEST(Weld, SplittingInThreeClosesTheLinesBesideAnAreaByTheirDetours) {
    // The line runs along y = 50, so its detour turns 1000 units above its start: a triangle that the second
    // square cuts at y = 500.
    const Polycurve first = JoinedPaths({BoxPath(0, 0, 100, 100), PolylinePath({{200, 50}, {300, 50}})});
    const Welded split = WeldPaths({first, BoxPath(150, 0, 400, 500)}, kClipSplitThree);
    const double triangleBelow = (100 + 55) / 2.0 * 450;
    const double areas[] = {triangleBelow, 10000 + 50000 - triangleBelow, 250 * 500 - triangleBelow};
    for (int part = 0; part < 3; ++part) {
        const vek::PathView path = PartOf(split.path, split.starts.data(), part);
        EXPECT_TRUE(HasOnlyClosedRings(path)) << part;
        EXPECT_NEAR(CoveredArea(path), areas[part], 1) << part;
    }
    const vek::PathView outside = PartOf(split.path, split.starts.data(), 1);
    EXPECT_EQ(std::ranges::count(outside.points, tagPOINT{200, 1050}), 1) << "The detour's corner is written.";
}

TEST(Weld, FurtherObjectsAreFoldedIn) {
    const std::vector objects{BoxPath(0, 0, 100, 100), BoxPath(50, -10, 200, 110), BoxPath(-10, 80, 200, 200)};
    EXPECT_EQ(CoveredArea(WeldPaths(objects, kClipIntersection).path), 50 * 20);
    EXPECT_EQ(CoveredArea(WeldPaths(objects, kClipDifference).path), 50 * 80);

    const Welded split = WeldPaths(objects, kClipSplitThree);
    EXPECT_EQ(CoveredArea(PartOf(split.path, split.starts.data(), 0)), 50 * 20 + 150 * 30);
}

std::vector<std::vector<tagPOINT>> SubpathPoints(const Polycurve& path) {
    std::vector<std::vector<tagPOINT>> subpaths;
    for (const vek::Subpath& subpath : vek::Subpaths(path))
        subpaths.emplace_back(subpath.points.begin(), subpath.points.end());
    return subpaths;
}

// Each further object is united with the result so far, as a second operand: so an untouched ring of it comes at
// the first pair, and a ring that it cuts starts on its own outline.
TEST(Weld, AUnionOfAFewObjectsTakesEachWithTheUnionBeforeIt) {
    const Polycurve first = BoxPath(0, 0, 100, 100);
    const Polycurve second = BoxPath(200, 0, 300, 100);
    const std::vector<tagPOINT> firstRing{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const std::vector<tagPOINT> secondRing{{200, 0}, {300, 0}, {300, 100}, {200, 100}, {200, 0}};
    const struct {
        const char* name;
        Polycurve third;
        std::vector<std::vector<tagPOINT>> subpaths;
    } cases[] = {
        {"apart from both",
         BoxPath(400, 0, 500, 100),
         {firstRing, {{400, 0}, {500, 0}, {500, 100}, {400, 100}, {400, 0}}, secondRing}},
        {"across the second",
         BoxPath(250, 50, 350, 150),
         {firstRing,
          {{300, 50}, {350, 50}, {350, 150}, {250, 150}, {250, 100}, {200, 100}, {200, 0}, {300, 0}, {300, 50}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubpathPoints(WeldPaths({first, second, c.third}, kClipUnion).path), c.subpaths) << c.name;
}

// The middle corner of this triangle lies 0.78 units from its long side, within the reach in which a corner is put
// into a nearby edge: so its own outline, held against itself, folds flat.
std::vector<tagPOINT> ThinTriangle() {
    return {{241, 893}, {95, 671}, {10, 544}, {241, 893}};
}
constexpr double kThinTriangleArea = 164;
/// Two triangles that cross each other, then boxes apart from everything, up to `count` objects in all.
std::vector<Polycurve> WithOtherObjects(std::vector<Polycurve> objects, int count) {
    objects.push_back(PolygonPath({{790, 207}, {314, 428}, {394, 941}}));
    objects.push_back(PolygonPath({{586, 514}, {407, 117}, {704, 224}}));
    for (int i = 0; objects.size() < static_cast<size_t>(count); ++i)
        objects.push_back(BoxPath(2000 + 200 * (i % 20), 200 * (i / 20), 2100 + 200 * (i % 20), 100 + 200 * (i / 20)));
    return objects;
}

// A ring that meets no other ring is kept or dropped whole, however thin it is, and whether or not other objects
// meet each other: a union of a few objects takes them one after another, one of more takes them all at once.
TEST(Weld, AThinRingThatMeetsNothingIsKeptWhole) {
    const std::vector<tagPOINT> triangle = ThinTriangle();
    const Polycurve thin = PolygonPath({triangle.begin(), triangle.end() - 1});
    const Polycurve cover = BoxPath(0, 500, 300, 1000);
    const double crossingTriangles = 160621.5;
    const struct {
        const char* name;
        std::vector<Polycurve> objects;
        double area;  ///< That of the given objects in the union.
        bool keepsTriangle;
    } cases[] = {
        {"apart", {thin}, kThinTriangleArea, true},
        {"a hole", {JoinedPaths({cover, thin})}, 150000 - kThinTriangleArea, true},
        {"a hole given before its outline", {JoinedPaths({thin, cover})}, 150000 - kThinTriangleArea, true},
        {"under another object", {thin, cover}, 150000, false},
        {"touching another at a corner", {JoinedPaths({thin, BoxPath(-90, 444, 10, 544)})}, 10000, false},
        {"a line", {PolylinePath(triangle)}, 0, true},
    };
    for (const auto& c : cases) {
        for (const int count : {3, 9, 20, 200}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << count << " objects");
            const Welded welded = WeldPaths(WithOtherObjects(c.objects, count), kClipUnion);
            ASSERT_EQ(welded.answer, 1);
            const std::vector<std::vector<tagPOINT>> subpaths = SubpathPoints(welded.path);
            const std::vector<tagPOINT> reversed(triangle.rbegin(), triangle.rend());
            EXPECT_EQ(std::ranges::count(subpaths, triangle) + std::ranges::count(subpaths, reversed),
                      int{c.keepsTriangle});

            Polycurve areas = welded.path;
            areas.ExtractOpenSubpaths();
            const double boxes = 10000.0 * std::max(0, count - 2 - static_cast<int>(c.objects.size()));
            // Both rules give the same picture.
            for (const ClipperLib::PolyFillType rule : {pftEvenOdd, pftNonZero})
                EXPECT_EQ(CoveredArea(areas, rule), c.area + crossingTriangles + boxes) << rule;
        }
    }

    // Alone, the object is united with itself.
    const Welded alone = WeldPaths({thin}, kClipUnion);
    EXPECT_EQ(alone.answer, 1);
    EXPECT_EQ(alone.status, 1u);
    EXPECT_EQ(alone.path, thin);
}

TEST(Weld, OneObjectIsResolvedByTheNonZeroRule) {
    const Polycurve square = BoxPath(0, 0, 100, 100);
    struct Case {
        Polycurve second;
        double area;
        int rings;
    };
    const Case cases[] = {{BoxPath(50, 50, 150, 150), 17500, 1},
                          {BoxPath(20, 20, 40, 40), 10000, 1},
                          {BoxPath(20, 40, 40, 20), 9600, 2},
                          {BoxPath(100, 0, 200, 100), 20000, 1},
                          {square, 10000, 1}};
    for (const Case& c : cases) {
        const Polycurve result = WeldPaths({JoinedPaths({square, c.second})}, kClipIntersection).path;
        EXPECT_EQ(CoveredArea(result), c.area);
        EXPECT_EQ(CRV_NumSubpaths(result.types()), c.rings) << c.area;
    }
}

TEST(Weld, CopiesOfACurvedOutlineLyingOnEachOtherUniteAsOne) {
    // A ring through random corners crosses itself often; three of its sides are cubics.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> place(-300000, 300000);
    std::vector<tagPOINT> corners(18);
    for (tagPOINT& corner : corners)
        corner = {place(random), place(random)};
    Polycurve outline = PolygonPath(corners);
    for (const int end : {3, 9, 15}) {
        outline.types()[end - 2] = vek::kNodeControl;
        outline.types()[end - 1] = vek::kNodeControl;
        outline.types()[end] = vek::WithNodeKind(outline.types()[end], vek::kNodeCurveEnd);
    }
    Polycurve reversed = outline;
    VekCrv::Reverse(reversed.edit());
    const Polycurve box = PolygonPath({{-100000, -200000}, {250000, -200000}, {250000, 150000}, {-100000, 150000}});
    const Welded alone = WeldPaths({outline}, kClipUnion);
    const Welded withBox = WeldPaths({outline, box}, kClipUnion);
    ASSERT_EQ(alone.answer, 1);
    ASSERT_EQ(withBox.answer, 1);
    // Each crossing is met once for every pair of copies; so many once took seconds. Every fourth copy runs the
    // other way round, and there are more of the others, so each place is covered where one copy covers it, and as
    // an even-odd operand an odd number of copies covers what one does.
    for (const int count : {3, 41, 161}) {
        std::vector<Polycurve> copies;
        for (int i = 0; i < count; ++i)
            copies.push_back(i % 4 == 1 ? reversed : outline);
        const Polycurve joined = JoinedPaths(copies);
        const Welded united = WeldPaths({joined}, kClipUnion);
        ASSERT_EQ(united.answer, 1) << count;
        EXPECT_TRUE(std::ranges::equal(united.path.points(), alone.path.points())) << count;
        EXPECT_TRUE(std::ranges::equal(united.path.types(), alone.path.types())) << count;
        const Welded unitedWithBox = WeldPaths({joined, box}, kClipUnion);
        ASSERT_EQ(unitedWithBox.answer, 1) << count;
        EXPECT_TRUE(std::ranges::equal(unitedWithBox.path.points(), withBox.path.points())) << count;
        EXPECT_TRUE(std::ranges::equal(unitedWithBox.path.types(), withBox.path.types())) << count;
    }
}

TEST(Weld, UnitingACurvedObjectWithWhatAlreadyHoldsItKeepsTheResult) {
    // A union writes a cubic that crosses something as parts with rounded points. Each later union holds those parts
    // against the whole cubic again, here or moved by a unit, which once split the curve anew every time.
    const Polycurve box = BoxPath(-900000, -900000, -890000, -890000);
    const std::array<tagPOINT, 3> offsets{{{0, 0}, {1, 0}, {0, -1}}};
    for (const Polycurve& object : CurvedSelfCrossingPaths()) {
        for (const tagPOINT offset : offsets) {
            SCOPED_TRACE(testing::Message()
                         << object.GetNumPoints() << " nodes, moved by " << offset.x << "," << offset.y);
            const Polycurve moved = MovedPath(object, offset.x, offset.y);
            Polycurve united = WeldPaths({box, object}, kClipUnion).path;
            united = WeldPaths({united, moved}, kClipUnion).path;
            const int firstCount = united.GetNumPoints();
            const double firstArea = united.GetArea();
            for (int round = 2; round <= 8; ++round) {
                united = WeldPaths({united, round % 2 ? moved : object}, kClipUnion).path;
                ASSERT_TRUE(HasOnlyClosedRings(united)) << round;
                // The parts of a cubic that a union cuts are no reason for new nodes.
                EXPECT_LE(united.GetNumPoints(), firstCount + 16) << round;
                // Cuts lie on the polylines, which stray from these cubics by up to some hundred units, and a part
                // is written through its cuts. So where the outline has been cut, it may move by a few units.
                EXPECT_NEAR(united.GetArea(), firstArea, 16 * united.GetLength()) << round;
                // What is left is at most a sliver where two sides met at a rounded crossing.
                const Polycurve left = WeldPaths({object, united}, kClipDifference).path;
                EXPECT_LE(CRV_NumSubpaths(left.types()), 1) << round;
                EXPECT_LE(left.GetNumPoints(), 8) << round;
            }
        }
    }
}

/// Quadrilaterals of either direction with discs at their joints, as a stroker makes them for a closed path.
std::vector<Polycurve> StrokePieces(int count, double radius, double halfWidth) {
    const auto corner = [&](int i) {
        const double angle = 2 * M_PI * (i % count) / count;
        return tagPOINT{static_cast<int>(radius * std::cos(angle)), static_cast<int>(radius * std::sin(angle))};
    };
    std::vector<Polycurve> pieces;
    for (int i = 0; i < count; ++i) {
        const tagPOINT s = corner(i), e = corner(i + 1);
        const double scale = (i % 2 ? halfWidth : -halfWidth) / std::hypot(e.x - s.x, e.y - s.y);
        const int ox = static_cast<int>((e.y - s.y) * scale), oy = static_cast<int>((s.x - e.x) * scale);
        pieces.push_back(
            PolygonPath({{s.x + ox, s.y + oy}, {e.x + ox, e.y + oy}, {e.x - ox, e.y - oy}, {s.x - ox, s.y - oy}}));
        pieces.push_back(CirclePath(e, halfWidth));
    }
    return pieces;
}

TEST(Weld, PiecesOfAStrokeMakeOneBandUnderBothFillRules) {
    // In the second case each piece overlaps dozens of others.
    for (const double halfWidth : {2000.0, 70000.0}) {
        const Polycurve band = WeldPaths(StrokePieces(60, 100000, halfWidth), kClipUnion).path;
        const double area = 4 * M_PI * 100000 * halfWidth;
        EXPECT_TRUE(HasOnlyClosedRings(band));
        EXPECT_EQ(CRV_NumSubpaths(band.types()), 2);
        EXPECT_NEAR(CoveredArea(band, pftEvenOdd), area, area * 0.003);
        EXPECT_NEAR(CoveredArea(band, pftNonZero), area, area * 0.003);
    }
}

TEST(Weld, AHeapOfPiecesIsUnitedWithoutMeetingAllTheirCrossings) {
    std::mt19937 random(3);
    std::vector<Polycurve> heap;
    for (int i = 0; i < 600; ++i)
        heap.push_back(BlobPath(random, {i, -i}, 100000, 5, false));
    Paths expected;
    for (const Polycurve& piece : heap)
        expected = OracleOp(expected, ToPolygons(piece), ctUnion);
    const Polycurve united = WeldPaths(heap, kClipUnion).path;
    EXPECT_LT(AreaBetween(ToPolygons(united), expected), 3 * united.GetLength());
}

TEST(Boolean, OpenSubpathsAreCutAsLines) {
    const Polycurve square = BoxPath(0, 0, 100, 100);
    const Polycurve line = PolylinePath({{-50, 50}, {150, 50}});
    const Polycurve inside = PolylinePath({{0, 50}, {100, 50}});
    const Polycurve outside = JoinedPaths({PolylinePath({{-50, 50}, {0, 50}}), PolylinePath({{100, 50}, {150, 50}})});
    EXPECT_EQ(Combined(line, square, kClipIntersection), inside);
    EXPECT_EQ(Combined(square, line, kClipIntersection), inside);
    EXPECT_EQ(Combined(line, square, kClipDifference), outside);
    EXPECT_EQ(Combined(square, line, kClipReverseDifference), outside);
    EXPECT_EQ(Combined(line, square, kClipUnion), JoinedPaths({outside, square}));
    EXPECT_EQ(Combined(square, line, kClipUnion), JoinedPaths({outside, square}));
    EXPECT_EQ(Combined(line, {}, kClipDifference), line);
    EXPECT_EQ(Combined(PolylinePath({{-50, 0}, {50, 0}}), square, kClipIntersection), PolylinePath({{0, 0}, {50, 0}}));

    int bounds[4];
    EXPECT_EQ(Combined(line, square, kClipSplitThree, bounds), JoinedPaths({inside, outside}));
    EXPECT_EQ(std::vector(bounds, bounds + 4), (std::vector{0, 2, 6, 6}));

    const Polycurve cup = PolylinePath({{0, 100}, {0, 0}, {100, 0}, {100, 100}});
    EXPECT_EQ(Combined(line, cup, kClipUnion), JoinedPaths({line, cup}));
    EXPECT_TRUE(Combined(line, cup, kClipIntersection).empty());
    EXPECT_EQ(Combined(line, cup, kClipIntersection, nullptr, 1), inside);
}

TEST(Boolean, ARunOfALineKeepsTheFlagsOfTheLinesOwnEnds) {
    // A line whose own nodes carry no joint mark: the nodes where it is cut get one, its own ends keep theirs.
    Polycurve line;
    line.PushBack({-50, 50}, 0x00);
    line.PushBack({20, 50}, 0x40);
    line.PushBack({200, 50}, 0x50);
    const Polycurve square = BoxPath(0, 0, 100, 100);
    const struct {
        uint32_t op;
        std::vector<NODETYPE> types;
    } cases[] = {
        {kClipIntersection, {0x04, 0x44, 0x44}},
        {kClipDifference, {0x00, 0x44, 0x04, 0x50}},
        {kClipUnion, {0x00, 0x44, 0x04, 0x50, 0x0C, 0x44, 0x44, 0x44, 0x48}},
    };
    for (const auto& [op, types] : cases) {
        const Polycurve result = Combined(line, square, op);
        EXPECT_EQ(std::vector(result.types().begin(), result.types().end()), types) << op;
    }
}

// Pair by pair of subpaths, each of the first operand with each of the second: a subpath that meets nothing of the
// other comes at its first pair, before the rings that start on that pair's subpaths, and a line at its first pair
// with an area.
TEST(Boolean, ResultsComePairByPairOfSubpaths) {
    const Polycurve s = BoxPath(0, 0, 100, 100);
    const Polycurve t = BoxPath(50, -10, 200, 110);
    const Polycurve far = BoxPath(-100, -100, -90, -90);
    const Polycurve line = PolylinePath({{120, -50}, {120, 150}});
    const std::vector<tagPOINT> farRing{{-100, -100}, {-90, -100}, {-90, -90}, {-100, -90}, {-100, -100}};
    const std::vector<tagPOINT> unionFromT{{50, -10}, {200, -10}, {200, 110}, {50, 110}, {50, 100},
                                           {0, 100},  {0, 0},     {50, 0},    {50, -10}};
    const std::vector<tagPOINT> unionFromS{{0, 0},    {50, 0},   {50, -10}, {200, -10}, {200, 110},
                                           {50, 110}, {50, 100}, {0, 100},  {0, 0}};
    const std::vector<tagPOINT> overlap{{50, 0}, {100, 0}, {100, 100}, {50, 100}, {50, 0}};
    const struct {
        const char* name;
        Polycurve a;
        Polycurve b;
        uint32_t op;
        std::vector<std::vector<tagPOINT>> subpaths;
    } cases[] = {
        {"an untouched ring of the first, then a ring that starts on the second",
         JoinedPaths({far, s}),
         t,
         kClipUnion,
         {farRing, unionFromT}},
        {"an untouched ring of the second before the rings of the first",
         s,
         JoinedPaths({far, t}),
         kClipUnion,
         {farRing, unionFromS}},
        {"a hole that the intersection keeps",
         s,
         JoinedPaths({BoxPath(20, 20, 40, 40), t}),
         kClipIntersection,
         {{{20, 20}, {40, 20}, {40, 40}, {20, 40}, {20, 20}}, overlap}},
        {"a ring that starts on the second, once the first is used up",
         JoinedPaths({far, s}),
         t,
         kClipIntersection,
         {{{50, 100}, {50, 0}, {100, 0}, {100, 100}, {50, 100}}}},
        {"a hole of the second before the next ring of the first",
         JoinedPaths({s, BoxPath(300, 0, 400, 100)}),
         JoinedPaths({t, BoxPath(320, 20, 340, 40)}),
         kClipDifference,
         {{{0, 0}, {50, 0}, {50, 100}, {0, 100}, {0, 0}},
          {{320, 20}, {340, 20}, {340, 40}, {320, 40}, {320, 20}},
          {{300, 0}, {400, 0}, {400, 100}, {300, 100}, {300, 0}}}},
        {"a hole of the first before the rings of the second",
         JoinedPaths({BoxPath(150, 20, 180, 40), s}),
         t,
         kClipReverseDifference,
         {{{150, 20}, {180, 20}, {180, 40}, {150, 40}, {150, 20}},
          {{50, -10}, {200, -10}, {200, 110}, {50, 110}, {50, 100}, {100, 100}, {100, 0}, {50, 0}, {50, -10}}}},
        {"a line of the first before its next area",
         JoinedPaths({line, s}),
         t,
         kClipIntersection,
         {{{120, -10}, {120, 110}}, overlap}},
        {"a line of the first before the area of the second",
         line,
         s,
         kClipUnion,
         {{{120, -50}, {120, 150}}, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}}},
        {"a line of the second before the area of the first",
         t,
         line,
         kClipUnion,
         {{{120, -50}, {120, -10}},
          {{120, 110}, {120, 150}},
          {{50, -10}, {200, -10}, {200, 110}, {50, 110}, {50, -10}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubpathPoints(WeldPaths({c.a, c.b}, c.op).path), c.subpaths) << c.name;
}

TEST(Boolean, FuzzyModeClosesAGapOfLessThanAUnit) {
    // The lower side of the second shape runs 0.6 and 0.8 units above the upper side of the first.
    const Polycurve lower = PolygonPath({{0, 0}, {0, -500}, {1000, -500}, {1000, 10}});
    const Polycurve upper = PolygonPath({{240, 3}, {720, 8}, {720, 500}, {240, 500}});
    EXPECT_EQ(CRV_NumSubpaths(Combined(lower, upper, kClipUnion).types()), 1);
    EXPECT_EQ(CLP6SetFuzzyIntersectionMode(kFuzzyIntersectionOff), kFuzzyIntersectionOn);
    EXPECT_EQ(CRV_NumSubpaths(Combined(lower, upper, kClipUnion).types()), 2);
    CLP6SetFuzzyIntersectionMode(kFuzzyIntersectionOn);
}

TEST(Boolean, HostileNodesGiveAValidPathOrAFailure) {
    constexpr int kExtremes[] = {INT32_MIN, kClipBandMin, -1, 0, 1, 40, kClipBandMax, INT32_MAX};
    std::mt19937 random(4);
    std::set<int> answers;
    for (int round = 0; round < 400; ++round) {
        const auto coordinate = [&] { return round % 2 ? kExtremes[random() % 8] : static_cast<int>(random() % 60); };
        std::vector<Polycurve> objects(1 + random() % 3);
        for (Polycurve& object : objects) {
            for (size_t i = 0, count = random() % 10; i < count; ++i) {
                const auto type = static_cast<NODETYPE>(random() & (i == 0 ? 0x3F : random() % 4 ? 0xF7 : 0xFF));
                object.PushBack({coordinate(), coordinate()}, i + 1 == count && round % 3 ? 0x48 : type);
            }
        }
        const uint32_t op = random() % 10;
        const Welded welded = WeldPaths(objects, op);
        answers.insert(welded.answer);
        // A cut by lines succeeds even when the difference before it leaves nothing.
        const bool mayCutAway =
            (op == kClipDifference || (op >= kClipFirstTrim && op <= kClipLastTrim)) && objects.size() > 1;
        if (!welded.path.empty() || !mayCutAway) {
            ASSERT_EQ(welded.status, welded.path.empty() ? 0u : 1u) << round;
        }
        ASSERT_TRUE(VekCrv::IsValidCurve(welded.path.types())) << round;
    }
    EXPECT_EQ(answers, (std::set{0, 1}));
}

}  // namespace
