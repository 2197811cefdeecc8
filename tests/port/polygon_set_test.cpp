// Polygon sets, and the visible part of a source rectangle.
#include "port/polygon_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "clip/fuzzy_mode.h"
#include "support/path_oracle.h"
#include "vekgfx/clip.h"
#include "vekplatform/math/matrix.h"

namespace {

using namespace support;

CPolygonSet SetOf(const std::vector<tagRECT>& rects) {
    CPolygonSet set(10, 1);
    for (const tagRECT& rect : rects)
        set.AddRectangle(&rect);
    return set;
}

TEST(PolygonSet, RemembersWhereEachPolygonStarts) {
    const std::vector<tagPOINT> triangle{{0, 0}, {9, 0}, {0, 9}};
    const tagRECT rect{10, 40, 30, 20};
    CPolygonSet set;
    set.AddPolygon(3, triangle.data());
    // A polygon of no points must add neither points nor a start. The triangle takes four points
    // with its closing one and the rectangle five, so the later starts are 4 and 4 + 5 = 9.
    set.AddPolygon(0, nullptr);
    set.AddRectangle(&rect);
    set.AddPolyline(PolylinePath(triangle));
    EXPECT_TRUE(std::ranges::equal(set.starts(), std::array{0, 4, 9}));
    EXPECT_EQ(set.polycurve(), JoinedPaths({PolygonPath(triangle), BoxPath(10, 20, 30, 40), PolylinePath(triangle)}));
}

TEST(PolygonSet, WeldsAtTheScaleItHad) {
    const std::vector<tagRECT> rects{{0, 100, 100, 0}, {51, 153, 151, 53}, {141, 207, 305, 143}};
    CPolygonSet set = SetOf(rects);
    ASSERT_EQ(set.Weld(kClipUnion), 1);
    EXPECT_EQ(set.count(), 1);
    EXPECT_TRUE(HasOnlyClosedRings(set.polycurve()));
    // The areas of the three rectangles less their two overlaps: the first two share x = 51 to 100
    // and y = 53 to 100, the last two a square of side 10.
    EXPECT_EQ(CoveredArea(set.polycurve()), 2 * 10000 + 164 * 64 - 49 * 47 - 10 * 10);
    // The mode does not belong to the set, so a weld has to leave it switched on for whatever runs
    // next.
    EXPECT_TRUE(VekGfx::IsFuzzyIntersectionOn());

    CPolygonSet split = SetOf({rects[0], rects[1]});
    ASSERT_EQ(split.Weld(kClipSplitThree), 1);
    // Two overlapping squares split into the part of the first alone, the part of the second alone
    // and the part they share.
    EXPECT_EQ(split.polycurve().GetSubPaths().size(), 3u);
}

TEST(PolygonSet, KeepsItsPolygonsWhenNothingWouldBeLeft) {
    EXPECT_EQ(CPolygonSet().Weld(kClipUnion), 0);
    CPolygonSet set = SetOf({{0, 10, 10, 0}, {21, 11, 31, 1}});
    const VekCrv::Polycurve before = set.polycurve();
    // The squares lie apart, so their intersection is empty. The weld then reports 0 and must not
    // have touched the points.
    EXPECT_EQ(set.Weld(kClipIntersection), 0);
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(set.polycurve(), before);
}

TEST(VisibleSourceRect, IsTheClipMappedBackAndCutToTheSource) {
    const tagRECT source{0, 1000, 1000, 0};
    const MATRIX doubled{2, 0, 100, 0, 2, 0};
    const MATRIX turned{1, -1, 0, 1, 1, 0};  // By 45 degrees.
    struct Case {
        const char* name;
        MATRIX matrix;
        std::optional<tagRECT> clip;
        std::vector<tagPOINT> points;
        std::optional<std::pair<tagRECT, tagRECT>> expected;
    };
    // Each expected pair holds the visible part in source units, then in destination units. For
    // "box", x = 500 maps back to (500 - 100) / 2 = 200, and 9000 to 4450, which is cut to 1000
    // and so ends at 2 * 1000 + 100 = 2100. Points narrow the clip by their own bounding box. In
    // "turned", the clip maps back to -400 to 300 on both axes, of which 0 to 300 lies in the
    // source.
    const Case cases[] = {
        {"no clip", doubled, {}, {}, {{source, {100, 2001, 2101, 0}}}},
        {"box", doubled, {{500, 600, 9000, -50}}, {}, {{{200, 300, 1000, 0}, {500, 600, 2100, 0}}}},
        {"box and points",
         doubled,
         {{500, 600, 9000, -50}},
         {{0, 200}, {700, 900}},
         {{{200, 300, 300, 100}, {500, 600, 700, 200}}}},
        {"turned", turned, {{-200, 400, 200, -600}}, {}, {{{0, 300, 300, 0}, {-200, 400, 200, 0}}}},
        {"beside", doubled, {{-500, 600, 0, 0}}, {}, {}},
        {"turned and beside", turned, {{600, 300, 900, 0}}, {}, {}},
        {"clips apart", doubled, {{500, 600, 900, 0}}, {{100, 0}, {200, 50}}, {}},
        {"no inverse", {1, 1, 0, 1, 1, 0}, source, {}, {}},
    };
    for (const Case& c : cases) {
        std::pair<tagRECT, tagRECT> found;
        const int visible = GetVisibleSourceRect(&source, &c.matrix, c.clip ? &*c.clip : nullptr, c.points.size(),
                                                 c.points.data(), &found.first, &found.second);
        // The two rectangles count just when the call reports something visible.
        EXPECT_EQ(visible ? std::optional(found) : std::nullopt, c.expected) << c.name;
    }
}

}  // namespace
