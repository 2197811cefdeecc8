// The parts of a context's state that shape drawing beyond the selected objects: the miter limit, the brush
// origin, the meta region, the layout, text spacing and stretch modes; and flood fills and path rewriting.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "support/platform/device.h"
#include "support/platform/fonts.h"
#include "vekplatform/dc/bitmap.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/region.h"

namespace {

using support::PixelDevice;
using Rows = std::vector<std::string>;
using Points = std::vector<tagPOINT>;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

PixelDevice Filling(int width, int height, COLORREF color = vek::kBlackColorRef) {
    PixelDevice device(width, height);
    device.Use(GetStockPen(NULL_PEN));
    device.Use(CreateSolidBrush(color));
    return device;
}

TEST(DcState, AMitreLongerThanTheLimitIsBevelled) {
    struct Case {
        float limit;
        bool tipDrawn;
    };
    // The join of two lines meeting at about 11 degrees is some ten widths long.
    for (const Case c : {Case{20, true}, {9, false}, {1, false}}) {
        PixelDevice device(120, 40);
        device.Use(ExtCreatePen(PS_GEOMETRIC | PS_JOIN_MITER | PS_ENDCAP_FLAT, 4, {}));
        float previous = 0;
        EXPECT_TRUE(SetMiterLimit(device.handle(), c.limit, &previous));
        EXPECT_EQ(previous, 10);
        Polyline(device.handle(), Points{{10, 10}, {80, 17}, {10, 24}});
        // The tip of the mitre lies about 20 pixels beyond the joint.
        EXPECT_EQ(GetPixel(device.handle(), 90, 17) == 0, c.tipDrawn) << c.limit;
        EXPECT_EQ(GetPixel(device.handle(), 79, 17), 0u);
    }
    PixelDevice device(4, 4);
    EXPECT_FALSE(SetMiterLimit(device.handle(), 0.5f));
    EXPECT_FALSE(SetMiterLimit(device.handle(), std::numeric_limits<float>::quiet_NaN()));
}

TEST(DcState, HatchesAndPatternsStartAtTheBrushOrigin) {
    // One set pixel in each 8 by 8 tile, at its top left.
    std::array<uint8_t, 32> bits{};
    bits.fill(0xFF);
    bits[0] = 0x7F;
    const vek::OwnedGdi<HBITMAP> tile(CreateBitmap(8, 8, 1, bits));
    struct Case {
        tagPOINT origin;
        int firstColumn;
    };
    for (const Case c : {Case{{0, 0}, 0}, {{3, 0}, 3}, {{-3, 0}, 5}, {{11, 0}, 3}, {{INT32_MIN, 0}, 0}}) {
        PixelDevice device(16, 1);
        device.Use(GetStockPen(NULL_PEN));
        device.Use(CreatePatternBrush(tile.get()));
        EXPECT_TRUE(SetBrushOrgEx(device.handle(), c.origin.x, c.origin.y));
        Rectangle(device.handle(), 0, 0, 16, 1);
        std::string expected(16, '.');
        expected[static_cast<size_t>(c.firstColumn)] = expected[static_cast<size_t>(c.firstColumn) + 8] = '#';
        EXPECT_EQ(device.rows()[0], expected) << c.origin.x;
    }
}

TEST(DcState, LaterClipsStayInsideTheMetaRegion) {
    PixelDevice device = Filling(10, 1);
    const HDC dc = device.handle();
    const auto select = [&](int32_t left, int32_t right) {
        SelectClipRgn(dc, vek::OwnedGdi<HRGN>(CreateRectRgn(left, 0, right, 1)).get());
    };
    const int before = SaveDC(dc);
    select(2, 8);
    EXPECT_EQ(SetMetaRgn(dc), SIMPLEREGION);
    select(0, 5);
    Rectangle(dc, 0, 0, 10, 1);
    EXPECT_EQ(device.rows()[0], "..###.....");
    // Without a clip, the meta region is what is left.
    const int level = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, GetStockBrush(GRAY_BRUSH));
    Rectangle(dc, 0, 0, 10, 1);
    EXPECT_EQ(device.rows()[0], "..??????..");
    // A restore brings back the state without a meta region.
    RestoreDC(dc, level);
    RestoreDC(dc, before);
    SelectObject(dc, GetStockBrush(WHITE_BRUSH));
    SelectClipRgn(dc, nullptr);
    Rectangle(dc, 0, 0, 10, 1);
    EXPECT_EQ(device.rows()[0], "..........");
}

TEST(DcState, ARightToLeftLayoutMirrorsPixelsAndBitmapsUnlessTheyArePreserved) {
    // Red then blue, from the left.
    const std::array<uint8_t, 8> bits{0, 0, 255, 255, 0, 0, 0, 0};
    const vek::OwnedGdi<HBITMAP> bitmap(CreateBitmap(2, 1, 24, bits));
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(nullptr));
    SelectObject(memory.get(), bitmap.get());
    struct Case {
        uint32_t layout;
        std::string row;
    };
    for (const Case& c : {Case{0, "#rb..###..."},
                          {LAYOUT_RTL, "...###..br#"},
                          {LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED, "...###..rb#"}}) {
        PixelDevice device = Filling(11, 1);
        const HDC dc = device.handle();
        EXPECT_EQ(SetLayout(dc, c.layout), 0u);
        EXPECT_EQ(GetLayout(dc), c.layout);
        SetPixel(dc, 0, 0, vek::kBlackColorRef);
        Rectangle(dc, 5, 0, 8, 1);
        BitBlt(dc, 1, 0, 2, 1, memory.get(), 0, 0, SRCCOPY);
        EXPECT_EQ(device.rows()[0], c.row) << c.layout;
    }
    PixelDevice device(2, 2);
    EXPECT_EQ(SetLayout(device.handle(), 0x40), GDI_ERROR);
}

TEST(DcState, AMirroredLayoutFollowsTheBitmapSelectedSinceASave) {
    const std::vector<uint8_t> black(24);
    const vek::OwnedGdi<HBITMAP> narrow(CreateBitmap(4, 1, 24, black));
    const vek::OwnedGdi<HBITMAP> wide(CreateBitmap(8, 1, 24, black));
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(nullptr));
    const HDC dc = memory.get();
    const HGDIOBJ original = SelectObject(dc, narrow.get());
    SetLayout(dc, LAYOUT_RTL);
    const int level = SaveDC(dc);
    SelectObject(dc, wide.get());
    RestoreDC(dc, level);
    ASSERT_EQ(GetLayout(dc), uint32_t{LAYOUT_RTL});
    SetPixel(dc, 0, 0, kRed);
    SetLayout(dc, 0);
    EXPECT_EQ(GetPixel(dc, 7, 0), kRed);
    EXPECT_EQ(GetPixel(dc, 3, 0), vek::kBlackColorRef);
    SelectObject(dc, original);
}

TEST(DcState, ColourMatchingIsKeptAndAnswered) {
    PixelDevice device(2, 2);
    const HDC dc = device.handle();
    EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_OFF);
    EXPECT_EQ(SetICMMode(dc, ICM_ON), ICM_OFF);
    EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_ON);
    EXPECT_EQ(SetICMMode(dc, 7), 0);
    const int level = SaveDC(dc);
    SetICMMode(dc, ICM_OFF);
    RestoreDC(dc, level);
    EXPECT_EQ(SetICMMode(dc, ICM_QUERY), ICM_ON);
}

/// The leftmost column with ink of each run of inked columns.
std::vector<int> InkStarts(const PixelDevice& device) {
    std::vector<int> starts;
    const Rows rows = device.rows();
    bool before = false;
    for (size_t x = 0; x < rows[0].size(); ++x) {
        const bool ink = std::ranges::any_of(rows, [&](const std::string& row) { return row[x] != '.'; });
        if (ink && !before)
            starts.push_back(static_cast<int>(x));
        before = ink;
    }
    return starts;
}

TEST(DcState, CharacterExtraAndJustificationSpaceTextWithoutAdvances) {
    support::UseFixedFonts();
    LOGFONTW font;
    font.lfHeight = -16;
    std::ranges::copy(support::kSansFont, font.lfFaceName.begin());
    const auto starts = [&](int32_t extra, int32_t breakExtra, int32_t breaks, bool advances) {
        PixelDevice device(120, 24);
        device.Use(CreateFontIndirectW(font));
        SetBkMode(device.handle(), TRANSPARENT);
        EXPECT_EQ(SetTextCharacterExtra(device.handle(), extra), 0);
        EXPECT_TRUE(SetTextJustification(device.handle(), breakExtra, breaks));
        const std::array<int32_t, 5> given{12, 12, 12, 12, 12};
        ExtTextOutW(device.handle(), 2, 2, u"I I I",
                    advances ? std::span<const int32_t>(given) : std::span<const int32_t>{});
        return InkStarts(device);
    };
    const std::vector<int> plain = starts(0, 0, 0, false);
    ASSERT_EQ(plain.size(), 3u);
    // Two characters, a space and an I, lie between one I and the next.
    const std::vector<int> extra = starts(5, 0, 0, false);
    EXPECT_EQ(extra, (std::vector{plain[0], plain[1] + 10, plain[2] + 20}));
    const std::vector<int> justified = starts(0, 20, 2, false);
    EXPECT_EQ(justified, (std::vector{plain[0], plain[1] + 10, plain[2] + 20}));
    // Only the first break takes a share when there is one.
    EXPECT_EQ(starts(0, 7, 1, false), (std::vector{plain[0], plain[1] + 7, plain[2] + 7}));
    // Given advances are kept as they are.
    EXPECT_EQ(starts(5, 20, 2, true), starts(0, 0, 0, true));
    PixelDevice device(2, 2);
    EXPECT_FALSE(SetTextJustification(device.handle(), 4, -1));
}

TEST(DcState, HalfToneAveragesWhatAShrinkingBlitMerges) {
    // Black and white columns, two by two.
    const std::array<uint8_t, 12> bits{0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255};
    const vek::OwnedGdi<HBITMAP> bitmap(CreateBitmap(2, 2, 24, bits));
    const vek::OwnedGdi<HDC> memory(CreateCompatibleDC(nullptr));
    SelectObject(memory.get(), bitmap.get());
    struct Case {
        int mode;
        COLORREF color;
    };
    for (const Case c : {Case{HALFTONE, RGB(128, 128, 128)}, {BLACKONWHITE, 0}, {WHITEONBLACK, vek::kWhiteColorRef}}) {
        PixelDevice device(1, 1);
        SetStretchBltMode(device.handle(), c.mode);
        StretchBlt(device.handle(), 0, 0, 1, 1, memory.get(), 0, 0, 2, 2, SRCCOPY);
        EXPECT_EQ(GetPixel(device.handle(), 0, 0), c.color) << c.mode;
    }
}

TEST(DcFloodFill, FillsUpToABorderOrOverASurface) {
    struct Case {
        const char* name;
        tagPOINT start;
        COLORREF color;
        uint32_t type;
        bool succeeds;
        Rows rows;
    };
    const Rows frame{"........", ".####...", ".#..#...", ".####...", "........"};
    const Case cases[] = {
        {"inside the border",
         {2, 2},
         0,
         FLOODFILLBORDER,
         true,
         {"........", ".####...", ".#rr#...", ".####...", "........"}},
        {"outside the border",
         {6, 2},
         0,
         FLOODFILLBORDER,
         true,
         {"rrrrrrrr", "r####rrr", "r#..#rrr", "r####rrr", "rrrrrrrr"}},
        {"on the border", {1, 1}, 0, FLOODFILLBORDER, false, frame},
        {"over the frame",
         {1, 1},
         0,
         FLOODFILLSURFACE,
         true,
         {"........", ".rrrr...", ".r..r...", ".rrrr...", "........"}},
        {"over white inside",
         {3, 2},
         vek::kWhiteColorRef,
         FLOODFILLSURFACE,
         true,
         {"........", ".####...", ".#rr#...", ".####...", "........"}},
        {"off the surface", {3, 2}, 0, FLOODFILLSURFACE, false, frame},
        {"outside the pixels", {8, 2}, 0, FLOODFILLBORDER, false, frame},
        {"of an unknown kind", {3, 2}, 0, 2, false, frame},
    };
    for (const Case& c : cases) {
        PixelDevice device(8, 5);
        const HDC dc = device.handle();
        device.Use(CreateSolidBrush(vek::kWhiteColorRef));
        Rectangle(dc, 1, 1, 5, 4);
        device.Use(CreateSolidBrush(kRed));
        EXPECT_EQ(ExtFloodFill(dc, c.start.x, c.start.y, c.color, c.type), c.succeeds) << c.name;
        EXPECT_EQ(device.rows(), c.rows) << c.name;
    }
}

TEST(DcFloodFill, KeepsToTheClipAndReachesRoundCorners) {
    PixelDevice device(7, 5);
    const HDC dc = device.handle();
    // A wall with a gap at the bottom: the fill has to go round it.
    device.Use(GetStockPen(NULL_PEN));
    device.Use(GetStockBrush(BLACK_BRUSH));
    Rectangle(dc, 3, 0, 4, 4);
    device.Use(CreateSolidBrush(kBlue));
    EXPECT_TRUE(FloodFill(dc, 0, 0, vek::kBlackColorRef));
    EXPECT_EQ(device.rows(), (Rows{"bbb#bbb", "bbb#bbb", "bbb#bbb", "bbb#bbb", "bbbbbbb"}));

    PixelDevice clipped(7, 5);
    clipped.Use(GetStockPen(NULL_PEN));
    clipped.Use(GetStockBrush(BLACK_BRUSH));
    Rectangle(clipped.handle(), 3, 0, 4, 4);
    clipped.Use(CreateSolidBrush(kBlue));
    SelectClipRgn(clipped.handle(), vek::OwnedGdi<HRGN>(CreateRectRgn(0, 0, 7, 4)).get());
    EXPECT_TRUE(FloodFill(clipped.handle(), 0, 0, vek::kBlackColorRef));
    EXPECT_EQ(clipped.rows(), (Rows{"bbb#...", "bbb#...", "bbb#...", "bbb#...", "......."}));
    // Nor does it start outside.
    EXPECT_FALSE(FloodFill(clipped.handle(), 0, 4, vek::kBlackColorRef));
}

TEST(DcPaths, CloseFigureClosesAPolylineInAPath) {
    PixelDevice device(6, 5);
    const HDC dc = device.handle();
    BeginPath(dc);
    Polyline(dc, Points{{0, 0}, {4, 0}, {4, 4}});
    EXPECT_TRUE(CloseFigure(dc));
    EndPath(dc);
    StrokePath(dc);
    // The closing line runs back from the last point to the first.
    EXPECT_EQ(device.rows(), (Rows{"#####.", ".#..#.", "..#.#.", "...##.", "....#."}));
}

/// The number of pixels that differ between two devices of the same size.
int Differences(const PixelDevice& first, const PixelDevice& second) {
    const Rows a = first.rows();
    const Rows b = second.rows();
    int count = 0;
    for (size_t y = 0; y < a.size(); ++y)
        for (size_t x = 0; x < a[y].size(); ++x)
            count += a[y][x] != b[y][x];
    return count;
}

void CurvedPath(HDC dc) {
    MoveToEx(dc, 4, 30);
    PolyBezierTo(dc, Points{{10, 0}, {30, 0}, {36, 30}});
    LineTo(dc, 20, 36);
}

TEST(DcPaths, AFlattenedOrWidenedPathFillsAsTheOriginalDraws) {
    const auto draw = [](bool flatten, bool widen) {
        PixelDevice device(40, 40);
        const HDC dc = device.handle();
        device.Use(ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, {BS_SOLID, 0, 0}));
        device.Use(GetStockBrush(BLACK_BRUSH));
        BeginPath(dc);
        CurvedPath(dc);
        CloseFigure(dc);
        if (flatten) {
            EXPECT_TRUE(FlattenPath(dc));
        }
        EndPath(dc);
        if (widen) {
            EXPECT_TRUE(WidenPath(dc));
            SelectObject(dc, GetStockPen(NULL_PEN));
            SetPolyFillMode(dc, WINDING);
            FillPath(dc);
        } else {
            (flatten ? FillPath : StrokePath)(dc);
        }
        return device;
    };
    PixelDevice filled(40, 40);
    filled.Use(GetStockPen(NULL_PEN));
    filled.Use(GetStockBrush(BLACK_BRUSH));
    BeginPath(filled.handle());
    CurvedPath(filled.handle());
    EndPath(filled.handle());
    FillPath(filled.handle());
    // Flattening to whole pixels moves the edge of the fill by a pixel here and there, widening the edge of the
    // stroke.
    EXPECT_LE(Differences(draw(true, false), filled), 10);
    EXPECT_LE(Differences(draw(false, true), draw(false, false)), 30);

    // The stroke covers some hundreds of pixels, which an empty widening would have left out.
    EXPECT_GE(Differences(draw(false, true), PixelDevice(40, 40)), 200);

    PixelDevice device(4, 4);
    EXPECT_FALSE(WidenPath(device.handle()));
    EXPECT_FALSE(FlattenPath(device.handle()));
    BeginPath(device.handle());
    EndPath(device.handle());
    EXPECT_FALSE(WidenPath(device.handle()));
}

TEST(DcPaths, OnlyAPenWithAWidthOfItsOwnWidensAPath) {
    struct Case {
        const char* name;
        HPEN pen;
        bool widens;
    };
    const LOGBRUSH black{BS_SOLID, 0, 0};
    for (const Case& c : {Case{"stock", GetStockPen(BLACK_PEN), false},
                          {"one pixel", CreatePen(PS_SOLID, 1, 0), false},
                          {"cosmetic", ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, black), false},
                          {"wide", CreatePen(PS_SOLID, 3, 0), true},
                          {"geometric", ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, black), true}}) {
        SCOPED_TRACE(c.name);
        PixelDevice device(20, 20);
        const HDC dc = device.handle();
        device.Use(c.pen);
        device.Use(GetStockBrush(BLACK_BRUSH));
        BeginPath(dc);
        Rectangle(dc, 4, 4, 16, 16);
        EndPath(dc);
        EXPECT_EQ(WidenPath(dc), c.widens);
        FillPath(dc);
        // The middle of the rectangle is filled only when the path is still the rectangle.
        EXPECT_EQ(device.rows()[10][10], c.widens ? '.' : '#');
    }
}

/// Back and forth between the left and right of a 20-pixel square, `times` times, from the middle of its left edge.
Points Zigzag(int times) {
    Points points{{0, 10}};
    for (int i = 0; i < times; ++i)
        points.push_back(i % 2 ? tagPOINT{2, 4 + i % 13} : tagPOINT{18, 4 + i % 11});
    return points;
}

TEST(DcPaths, AWidenedPathFillsWhatItsPenStrokes) {
    // A geometric pen of one pixel strokes as a thin line, in dashes of three-pixel units; one of three pixels in
    // dashes of its width. Widened and filled, each covers the pixels that its stroke does.
    constexpr uint32_t kFlat = PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL;
    for (const uint32_t style : {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT}) {
        for (const int32_t width : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", width " << width);
            const auto draw = [&](bool widen) {
                PixelDevice device(80, 20);
                const HDC dc = device.handle();
                device.Use(ExtCreatePen(kFlat | style, width, {BS_SOLID, 0, 0}));
                device.Use(GetStockBrush(BLACK_BRUSH));
                SetPolyFillMode(dc, WINDING);
                BeginPath(dc);
                MoveToEx(dc, 2, 10);
                LineTo(dc, 78, 10);
                EndPath(dc);
                EXPECT_TRUE(widen ? WidenPath(dc) && FillPath(dc) : StrokePath(dc));
                return device;
            };
            const PixelDevice stroked = draw(false);
            EXPECT_GE(Differences(stroked, PixelDevice(80, 20)), 20);
            EXPECT_EQ(draw(true).rows(), stroked.rows());
        }
    }
}

TEST(DcPaths, AVastPathWidensAsItsPenDrawsNearTheDeviceOrIsRefused) {
    struct Case {
        const char* name;
        uint32_t style;
        int32_t width;
        int32_t length;  ///< Of a line across the middle; 0 for the zigzag.
        int zigzags;
        uint32_t drawnAs;  ///< The pen style that the widened fill matches; PS_NULL when widening is refused.
    };
    // A dash pattern repeats every 8 pen widths, dots every 2: 1,600,000 pixels of a two-pixel dashed pen would be
    // 100,000 dashes, a billion pixels over fifty million. Dots 4,000 pixels wide along 400 million pixels are 50,000,
    // each with two round ends of some hundred points. Near the device these are a few; 80,000 turns of a dashed pen
    // within it are some 90,000 dashes, which widen solid, and 200,000 round turns make an outline of millions of
    // points, which is refused.
    constexpr uint32_t kFlat = PS_ENDCAP_FLAT | PS_JOIN_BEVEL;
    for (const Case& c : {Case{"short dashed", PS_DASH | kFlat, 2, 40, 0, PS_DASH},
                          {"dashed by the hundred thousand", PS_DASH | kFlat, 2, 1'600'000, 0, PS_DASH},
                          {"long dashed", PS_DASH | kFlat, 2, 1 << 30, 0, PS_DASH},
                          {"long dotted", PS_DOT | kFlat, 2, 1 << 30, 0, PS_DOT},
                          {"long solid", PS_SOLID | kFlat, 2, 1 << 30, 0, PS_SOLID},
                          {"few wide round dots", PS_DOT | PS_ENDCAP_ROUND, 4000, 40'000, 0, PS_DOT},
                          {"countless wide round dots", PS_DOT | PS_ENDCAP_ROUND, 4000, 400'000'000, 0, PS_DOT},
                          {"dashes turning countless times", PS_DASH | kFlat, 2, 0, 80'000, PS_SOLID},
                          {"a wide pen turning countless times", PS_SOLID | PS_JOIN_ROUND, 5, 0, 200'000, PS_NULL}}) {
        SCOPED_TRACE(c.name);
        const auto draw = [&](uint32_t style, int32_t length, bool widen) {
            PixelDevice device(20, 20);
            const HDC dc = device.handle();
            device.Use(ExtCreatePen(PS_GEOMETRIC | (c.style & ~PS_STYLE_MASK) | style, c.width, {BS_SOLID, 0, 0}));
            device.Use(GetStockBrush(BLACK_BRUSH));
            SetPolyFillMode(dc, WINDING);
            BeginPath(dc);
            if (c.zigzags) {
                Polyline(dc, Zigzag(c.zigzags));
            } else {
                MoveToEx(dc, 0, 10);
                LineTo(dc, length, 10);
            }
            EndPath(dc);
            if (!widen) {
                EXPECT_TRUE(StrokePath(dc));
            } else if (c.drawnAs == PS_NULL) {
                // Refused, the path is kept, and the pen strokes it.
                EXPECT_FALSE(WidenPath(dc));
                EXPECT_TRUE(StrokePath(dc));
            } else {
                EXPECT_TRUE(WidenPath(dc));
                EXPECT_TRUE(FillPath(dc));
            }
            return device;
        };
        // The same as widening a path that ends just beyond the device, or one drawn by the pen it matches.
        const PixelDevice widened = draw(c.style & PS_STYLE_MASK, c.length, true);
        const PixelDevice expected = c.drawnAs == PS_NULL ? draw(c.style & PS_STYLE_MASK, c.length, false)
                                                          : draw(c.drawnAs, std::min(c.length, 40), true);
        EXPECT_GE(Differences(widened, PixelDevice(20, 20)), 16);
        EXPECT_EQ(widened.rows(), expected.rows());
    }
}

}  // namespace
