// Shapes, pens, brushes, paths and regions, pixel by pixel.
#include "vekplatform/dc/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

#include "support/platform/device.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/region.h"

namespace {

using support::PixelDevice;
using Rows = std::vector<std::string>;
using Points = std::vector<tagPOINT>;

// In the strings that rows() returns, these two appear as r and b, black as #, white as a dot, and
// gray as ?.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white device with a black brush and no outline. With the null pen a rectangle still fills
// every column up to, but not including, its right edge, so the expected rows can be read straight
// from the coordinates.
PixelDevice Filling(int width, int height) {
    PixelDevice device(width, height);
    device.Use(GetStockPen(NULL_PEN));
    device.Use(GetStockBrush(BLACK_BRUSH));
    return device;
}

// The range goes 5 beyond either side of a 30-pixel device, so shapes are also cut at its edges.
// The generator is taken by reference: successive calls give different points, while the fixed
// seeds of the callers make each run repeat the same shapes.
Points RandomPoints(std::mt19937& random, int count) {
    std::uniform_int_distribution coordinate(-5, 35);
    Points points(count);
    std::ranges::generate(points, [&] { return tagPOINT{coordinate(random), coordinate(random)}; });
    return points;
}

TEST(DcDrawing, RectanglesAndLinesLeaveOutTheirEnds) {
    PixelDevice device(9, 5);
    device.Use(CreateSolidBrush(kRed));
    // The corners are given in reverse and must be put in order first. Columns and rows 0 to 3 are
    // covered, and 4 is left out.
    Rectangle(device.handle(), 4, 4, 0, 0);
    // The line ends at 5, 3 without drawing it, so row 3 has ink in columns 6 to 8 but not in
    // column 5.
    Polyline(device.handle(), Points{{5, 0}, {8, 3}, {5, 3}});
    Rectangle(device.handle(), 8, 0, 9, 1);
    // The distance between these ends does not fit in 32 bits, yet the whole of row 4 must be
    // drawn.
    MoveToEx(device.handle(), INT32_MAX, 4);
    LineTo(device.handle(), INT32_MIN, 4);
    EXPECT_EQ(device.rows(), (Rows{"####.#..#", "#rr#..#..", "#rr#...#.", "####..###", "#########"}));
}

// R2_NOT inverts what is there, so a pixel that the outline visits twice turns white again and
// shows as a dot. Rectangles one or two pixels across are where opposite sides of an outline meet
// or coincide.
TEST(DcDrawing, AThinPenInvertsEachPixelOfANarrowRectangleOnce) {
    PixelDevice device(5, 3);
    device.Use(GetStockBrush(NULL_BRUSH));
    SetROP2(device.handle(), R2_NOT);
    for (const tagRECT rect : {tagRECT{0, 0, 1, 3}, {2, 0, 5, 1}, {2, 1, 5, 3}})
        EXPECT_TRUE(Rectangle(device.handle(), rect.left, rect.top, rect.right, rect.bottom));
    EXPECT_EQ(device.rows(), (Rows{"#.###", "#.###", "#.###"}));
}

TEST(DcDrawing, FillModesDifferWhereOutlinesOverlap) {
    // Two outlines, over columns 0 to 2 and 2 to 4, running the same way round. Column 2 lies
    // inside both: crossing counts make it even and leave it out under ALTERNATE, while its
    // winding number of 2 fills it under WINDING.
    const Points squares{{0, 0}, {3, 0}, {3, 1}, {0, 1}, {2, 0}, {5, 0}, {5, 1}, {2, 1}};
    for (const auto& [mode, row] : {std::pair{ALTERNATE, "##.##."}, {WINDING, "#####."}}) {
        PixelDevice device = Filling(6, 1);
        SetPolyFillMode(device.handle(), mode);
        // The counts add up to 9 but there are only 8 points, so the call has to be refused.
        EXPECT_FALSE(PolyPolygon(device.handle(), squares, std::array{4, 5}));
        EXPECT_TRUE(PolyPolygon(device.handle(), squares, std::array{4, 4}));
        EXPECT_EQ(device.rows(), Rows{row});
    }
}

// The rim runs round the square in order, with extra points along its sides, and each triangle
// joins the hub to two neighbouring rim points. As R2_NOT inverts, a gap along a shared edge stays
// white and a pixel covered twice returns to white; either breaks the all-black picture. The
// second and third hubs make some very slender triangles.
TEST(DcDrawing, TrianglesThatShareEdgesCoverEachPixelOnce) {
    const Points rim{{0, 0}, {13, 0}, {30, 0}, {30, 17}, {30, 30}, {7, 30}, {0, 30}, {0, 11}};
    for (const tagPOINT hub : {tagPOINT{15, 15}, {3, 22}, {28, 1}}) {
        PixelDevice device = Filling(30, 30);
        SetROP2(device.handle(), R2_NOT);
        for (size_t i = 0; i < rim.size(); ++i)
            Polygon(device.handle(), Points{hub, rim[i], rim[(i + 1) % rim.size()]});
        EXPECT_EQ(device.rows(), Rows(30, std::string(30, '#')));
    }
}

TEST(DcDrawing, ExclusiveOrTwiceRestoresEveryBit) {
    std::mt19937 random(1);
    PixelDevice device(30, 30);
    device.Use(CreateSolidBrush(0x2468AC));
    Ellipse(device.handle(), 2, 2, 28, 25);
    // Taken after the ellipse is drawn, so the exclusive or has to restore a picture of several
    // colours and not just a blank one.
    const auto before = device.picture().pixels;
    SetROP2(device.handle(), R2_XORPEN);
    for (const int width : {0, 5}) {
        device.Use(CreatePen(PS_SOLID, width, 0x13579B));
        const Points points = RandomPoints(random, 9);
        Polygon(device.handle(), points);
        // Without this check, a polygon that drew nothing at all would pass the comparison below.
        EXPECT_NE(device.picture().pixels, before);
        Polygon(device.handle(), points);
        EXPECT_EQ(device.picture().pixels, before);
    }
}

TEST(DcDrawing, EllipsesKeepToTheirEquation) {
    PixelDevice device = Filling(60, 41);
    Ellipse(device.handle(), 0, 0, 60, 41);
    const Rows rows = device.rows();
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 60; ++x) {
            // The distance of the pixel's centre from the middle, scaled so that the ellipse lies
            // at 1. Pixels within 0.025 of it, about 0.75 of a pixel at the sides and 0.5 at the
            // top and bottom, may fall either way. Pixel 0, 20 has a radius of about 0.983 and is
            // therefore not judged.
            const double radius = std::hypot((x + 0.5 - 30) / 30, (y + 0.5 - 20.5) / 20.5);
            EXPECT_TRUE(std::abs(radius - 1) < 0.025 || (rows[y][x] == '#') == (radius < 1)) << x << ", " << y;
        }
    }
}

TEST(DcPens, CapsAndJoinsShapeWideLines) {
    struct Case {
        uint32_t style;
        bool pastEnd, endCorner, joinMiddle, joinCorner;
    };
    for (const Case c : {Case{PS_ENDCAP_FLAT | PS_JOIN_BEVEL, false, false, false, false},
                         {PS_ENDCAP_ROUND | PS_JOIN_ROUND, true, false, true, false},
                         {PS_ENDCAP_SQUARE | PS_JOIN_MITER, true, true, true, true}}) {
        PixelDevice device(60, 50);
        device.Use(ExtCreatePen(PS_GEOMETRIC | c.style, 21, {}));
        Polyline(device.handle(), Points{{15, 15}, {45, 15}, {45, 45}});
        const auto drawn = [&](int x, int y) { return GetPixel(device.handle(), x, y) == 0; };
        // A width of 21 is the centre line and 10 pixels on either side, so a line along row 15
        // covers rows 5 to 25.
        EXPECT_TRUE(drawn(25, 5) && drawn(25, 25) && !drawn(25, 4) && !drawn(25, 26));
        // These points tell the shapes apart by their distance from an end or joint, against a
        // half width of 10.5. The point 6, 15 is 9 beyond the end, within a round or square cap.
        // At 6, 6 it is 9 away both ways, about 12.7, which only a square cap reaches. At the
        // joint, 51, 9 is about 8.5 away, inside a round join but beyond the bevel's cut; 54, 6 is
        // again about 12.7 away, so only the mitre covers it.
        EXPECT_EQ(drawn(6, 15), c.pastEnd);
        EXPECT_EQ(drawn(6, 6), c.endCorner);
        EXPECT_EQ(drawn(51, 9), c.joinMiddle);
        EXPECT_EQ(drawn(54, 6), c.joinCorner);
    }
}

TEST(DcPens, GapsOfDashesFollowTheBackgroundMode) {
    PixelDevice device(10, 2);
    // Dots and gaps are three pixels each. The first line is drawn in the default opaque mode, so
    // its gaps take the background colour; the second leaves them untouched.
    device.Use(CreatePen(PS_DOT, 0, kRed));
    SetBkColor(device.handle(), kBlue);
    Polyline(device.handle(), Points{{0, 0}, {10, 0}});
    SetBkMode(device.handle(), TRANSPARENT);
    Polyline(device.handle(), Points{{0, 1}, {10, 1}});
    EXPECT_EQ(device.rows(), (Rows{"rrrbbbrrrb", "rrr...rrr."}));
}

// Only the results of the calls are checked, not the pixels. The spans exceed 32 bits, and
// INT32_MIN, used as a width and as a height, has no positive counterpart in 32 bits.
TEST(DcPens, ExtremeCoordinatesAreHarmless) {
    PixelDevice device(8, 8);
    for (const int32_t width : {0, 3, INT32_MAX, INT32_MIN}) {
        device.Use(ExtCreatePen(PS_GEOMETRIC | PS_DASH, width, {}));
        EXPECT_TRUE(Ellipse(device.handle(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
        EXPECT_TRUE(Polygon(device.handle(), Points{{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {4, 4}}));
    }
    EXPECT_TRUE(StretchBlt(device.handle(), -9, INT32_MAX, INT32_MAX, INT32_MIN, device.handle(), INT32_MIN, 0,
                           INT32_MAX, INT32_MAX, SRCINVERT));
}

TEST(DcPens, AWidePenDrawsTheSameNearWhatIsSeenOfALongFigure) {
    // A long figure, stroked on a bitmap that holds all of it, and again where only a small part is seen: through a
    // clip of a corner, the middle of a side and a turn, and on a small bitmap. Only what lies near the part that is
    // seen is dashed and outlined, so the dashes must go on from where they would have been, and nothing that is
    // drawn about the cuts may show.
    const Points figure{{12, 8}, {1212, 8}, {612, 808}, {12, 8}, {30, 32}, {30, 900}, {1230, 900}};
    const auto draw = [&](HDC dc, bool closed) {
        BeginPath(dc);
        MoveToEx(dc, figure[0].x, figure[0].y);
        for (size_t i = 1; i < figure.size(); ++i)
            LineTo(dc, figure[i].x, figure[i].y);
        if (closed)
            CloseFigure(dc);
        EndPath(dc);
        StrokePath(dc);
    };
    constexpr tagSIZE kPart{48, 40};
    struct Case {
        uint32_t style;
        int32_t width;
    };
    for (const Case c : {Case{PS_ALTERNATE, 3},
                         {PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4},
                         {PS_DASHDOT | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 5},
                         {PS_SOLID | PS_JOIN_MITER, 7}}) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.style << (closed ? " closed" : " open"));
            // Strokes the figure on a new device of the given size. When a corner is given, only a
            // part of kPart's size from there is left visible; the region is deleted before
            // drawing, so the clip must not depend on its handle.
            const auto stroked = [&](tagSIZE size, std::optional<tagPOINT> seen) {
                auto device = std::make_unique<PixelDevice>(size.cx, size.cy);
                device->Use(ExtCreatePen(PS_GEOMETRIC | c.style, c.width, {}));
                if (seen) {
                    const HRGN clip = CreateRectRgn(seen->x, seen->y, seen->x + kPart.cx, seen->y + kPart.cy);
                    SelectClipRgn(device->handle(), clip);
                    DeleteObject(clip);
                }
                draw(device->handle(), closed);
                return device;
            };
            const auto whole = stroked({1300, 1000}, std::nullopt);
            // Coordinates are the same on both devices, as the figure is never shifted. The count
            // of inked pixels keeps two blank parts from passing as equal.
            const auto expectSame = [&](const PixelDevice& part, tagPOINT corner) {
                int differ = 0, inked = 0;
                for (int y = corner.y; y < corner.y + kPart.cy; ++y) {
                    for (int x = corner.x; x < corner.x + kPart.cx; ++x) {
                        const COLORREF pixel = GetPixel(part.handle(), x, y);
                        differ += pixel != GetPixel(whole->handle(), x, y);
                        inked += pixel == 0;
                    }
                }
                EXPECT_EQ(differ, 0);
                EXPECT_GT(inked, 0);
            };
            expectSame(*stroked(kPart, std::nullopt), {0, 0});
            // In turn, the parts hold the figure's start, the middle of its top side, the sharp
            // turn at 612, 808 and the last point at 1230, 900, which becomes a join when the
            // figure is closed.
            for (const tagPOINT corner : {tagPOINT{0, 0}, {700, 0}, {590, 780}, {1200, 880}}) {
                SCOPED_TRACE(testing::Message() << corner.x << ", " << corner.y);
                expectSame(*stroked({1300, 1000}, corner), corner);
            }
        }
    }
}

TEST(DcBrushes, HatchesAndPatternsTakeTheContextsColours) {
    PixelDevice device = Filling(10, 4);
    const HDC dc = device.handle();
    // The bitmap is freed at the end of this statement, so the brush must keep the pattern by
    // itself.
    device.Use(CreatePatternBrush(vek::OwnedGdi<HBITMAP>(LoadBitmapW(2)).get()));
    SetTextColor(dc, kRed);
    SetBkColor(dc, kBlue);
    Rectangle(dc, 1, 0, 10, 1);
    device.Use(CreateHatchBrush(HS_DIAGCROSS, 0));
    Rectangle(dc, 0, 1, 10, 2);
    SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, 0, 2, 10, 3);
    device.Use(CreatePatternBrush(vek::OwnedGdi<HBITMAP>(LoadBitmapW(4)).get()));
    Rectangle(dc, 0, 3, 10, 4);
    // The first rectangle starts at column 1 but the pattern does not shift with it. Hatch lines
    // keep the brush's black and only their gaps take the blue background, which the transparent
    // mode then leaves out.
    EXPECT_EQ(device.rows(), (Rows{".rrrbbbbrr", "b#bbbb#bb#", "..#..#....", "?......b?."}));
}

TEST(DcBrushes, AHatchKeepsItsColoursOnOneBit) {
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(nullptr));
    const vek::OwnedGdi<HBITMAP> bitmap(CreateBitmap(8, 1, 1));
    const vek::OwnedGdi<HBRUSH> hatch(CreateHatchBrush(HS_FDIAGONAL, vek::kWhiteColorRef));
    SelectObject(memory.get(), bitmap.get());
    SelectObject(memory.get(), hatch.get());
    SelectObject(memory.get(), GetStockPen(NULL_PEN));
    // Column 0 of the top row lies on a hatch line and column 1 in a gap, so the line must come
    // out in the brush's white and the gap in this black, even with one bit a pixel.
    SetBkColor(memory.get(), vek::kBlackColorRef);
    Rectangle(memory.get(), 0, 0, 8, 1);
    EXPECT_EQ(GetPixel(memory.get(), 0, 0), vek::kWhiteColorRef);
    EXPECT_EQ(GetPixel(memory.get(), 1, 0), vek::kBlackColorRef);
}

TEST(DcPaths, APathDrawsOnceAndOnlyWhenEnded) {
    PixelDevice device(5, 4);
    const HDC dc = device.handle();
    device.Use(CreateSolidBrush(kRed));
    BeginPath(dc);
    MoveToEx(dc, 0, 0);
    // The control points all lie on row 0, so the curve is a straight line and the expected rows
    // are exact.
    PolyBezierTo(dc, Points{{1, 0}, {2, 0}, {3, 0}});
    LineTo(dc, 3, 3);
    LineTo(dc, 0, 3);
    CloseFigure(dc);
    // The path is still open, so the fill fails and draws nothing, but the path survives for the
    // calls below. Once StrokeAndFillPath has drawn it, it is used up, and StrokePath fails.
    EXPECT_FALSE(FillPath(dc));
    EXPECT_EQ(device.rows(), Rows(4, "....."));
    EndPath(dc);
    EXPECT_TRUE(StrokeAndFillPath(dc));
    EXPECT_FALSE(StrokePath(dc));
    EXPECT_EQ(device.rows(), (Rows{"####.", "#rr#.", "#rr#.", "####."}));
}

TEST(DcPaths, ClipPathsReplaceOrCutTheClip) {
    PixelDevice device = Filling(8, 1);
    const auto clip = [dc = device.handle()](int left, int right, int mode) {
        return BeginPath(dc) && Rectangle(dc, left, 0, right, 1) && EndPath(dc) && SelectClipPath(dc, mode);
    };
    // Column 0 alone is left first, then the copy replaces it with 1 to 6, the difference takes
    // out 3, and the last step cuts off 6. That leaves 1, 2, 4 and 5.
    EXPECT_TRUE(clip(0, 1, RGN_AND) && clip(1, 7, RGN_COPY) && clip(3, 4, RGN_DIFF) && clip(0, 6, RGN_AND));
    Rectangle(device.handle(), 0, 0, 8, 1);
    EXPECT_EQ(device.rows(), Rows{".##.##.."});
}

// A new memory context holds a bitmap of a single pixel. Cutting the clip to that would leave it
// empty; instead it must be the overlap of the two rectangles, 2 to 5 both ways, and show once a
// larger bitmap is selected.
TEST(DcPaths, ACutClipReachesBeyondTheBitmapOfTheMoment) {
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(nullptr));
    const vek::OwnedGdi<HRGN> region(CreateRectRgn(0, 0, 6, 6));
    SelectClipRgn(memory.get(), region.get());
    BeginPath(memory.get());
    Rectangle(memory.get(), 2, 2, 9, 9);
    EndPath(memory.get());
    EXPECT_TRUE(SelectClipPath(memory.get(), RGN_AND));

    const vek::OwnedGdi<HBITMAP> bitmap(CreateBitmap(8, 8, 1));
    SelectObject(memory.get(), bitmap.get());
    EXPECT_TRUE(RectVisible(memory.get(), {5, 5, 5, 5}));
    EXPECT_FALSE(RectVisible(memory.get(), {6, 6, 7, 7}));
}

TEST(DcRegions, CombiningMatchesMixingTheFills) {
    std::mt19937 random(2);
    // Each way of combining has a drawing mode with the same effect on a black first shape: black
    // adds the second, inversion keeps what only one of them covers, and white takes the second
    // away.
    for (const auto& [mode, mix] : {std::pair{RGN_OR, R2_BLACK}, {RGN_XOR, R2_NOT}, {RGN_DIFF, R2_WHITE}}) {
        for (int round = 0; round < 10; ++round) {
            const Points first = RandomPoints(random, 7);
            const Points second = RandomPoints(random, 7);
            PixelDevice mixed = Filling(30, 30);
            Polygon(mixed.handle(), first);
            SetROP2(mixed.handle(), mix);
            Polygon(mixed.handle(), second);

            PixelDevice clipped = Filling(30, 30);
            vek::OwnedGdi<HRGN> region(CreatePolygonRgn(first, ALTERNATE));
            CombineRgn(region.get(), region.get(), vek::OwnedGdi<HRGN>(CreatePolygonRgn(second, ALTERNATE)).get(),
                       mode);
            CgiSelectClipRgn(clipped.cgi(), {region.get()});
            // The region is released before drawing, so the clip has to hold without it.
            region.reset();
            Rectangle(clipped.handle(), 0, 0, 30, 30);
            EXPECT_EQ(clipped.rows(), mixed.rows());
        }
    }
}

TEST(DcRegions, MovingARegionStopsAtTheEndsOfTheCoordinates) {
    struct Case {
        tagRECT rect;
        tagPOINT by;
        int kind;
        tagRECT box;
    };
    constexpr int32_t kFar = 1 << 24;
    // A coordinate that would pass the end of the range stays at the end. In the first case the
    // left edge moves to kFar while the right stays at INT32_MAX, so the region shrinks. In the
    // second both edges end up at INT32_MAX, which leaves nothing and an all-zero box.
    for (const Case c :
         {Case{{0, 0, INT32_MAX, INT32_MAX}, {kFar, 5}, SIMPLEREGION, {kFar, 5, INT32_MAX, INT32_MAX}},
          {{INT32_MAX - 4, 0, INT32_MAX, 1}, {16, 0}, NULLREGION, {}},
          {{INT32_MIN, INT32_MIN + 2, 0, 0}, {-3, -INT32_MAX}, SIMPLEREGION, {INT32_MIN, INT32_MIN, -3, -kFar}}}) {
        const vek::OwnedGdi<HRGN> region(CreateRectRgn(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom));
        EXPECT_EQ(OffsetRgn(region.get(), c.by.x, c.by.y), c.kind);
        tagRECT box;
        EXPECT_EQ(GetRgnBox(region.get(), box), c.kind);
        EXPECT_EQ(box, c.box);
    }
}

TEST(DcRegions, AnEmptyClipHidesEverything) {
    PixelDevice device = Filling(2, 1);
    // An empty region is not the same as no clip: it hides everything. The drawing calls below
    // still report success though no pixel changes.
    EXPECT_EQ(SelectClipRgn(device.handle(), vek::OwnedGdi<HRGN>(CreateRectRgn(0, 0, 0, 0)).get()), NULLREGION);
    tagRECT box;
    EXPECT_EQ(CgiGetClipBox(device.cgi(), box), NULLREGION);
    EXPECT_TRUE(Rectangle(device.handle(), 0, 0, 2, 1) && SetPixel(device.handle(), 0, 0, kRed));
    EXPECT_EQ(device.rows(), Rows{".."});
}

}  // namespace
