// Fills, hairlines and hatches, judged by their geometry.
#include "vekplatform/raster/rasterizer.h"

#include <memory>
#include <numbers>
#include <numeric>
#include <optional>
#include <vector>

#include "raster_test.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/paint.h"
#include "vekplatform/raster/shapes.h"

namespace raster_test {
namespace {

using VekCrv::BuildCircle;
using VekCrv::BuildRectangle;

// Draws figures whose area or pixels plain geometry predicts, then measures the image. Most tests
// build a Sheet, draw through its rasterizer, often at a hundred units to the pixel, and read back
// a sum of coverage, single pixels or a text sketch, with row 0 at the bottom. Path joins several
// figures into the one view that a fill takes. The RasterShapes tests hand an _RS state to the RIP
// calls instead, mostly on one-bit images.
constexpr int kUnits = 100;  // in a pixel
constexpr double kPi = std::numbers::pi;
const _RS kSmooth{.logExtent = {kUnits, kUnits}, .smoothingLevel = 2};

// A coverage image with a rasterizer on it.
struct Sheet {
    // Members are built in the order of their declaration and destroyed in reverse, so the image
    // must stay ahead of the rasterizer made on it.
    RasterPtr image;
    CRasterizerContext rasterizer;

    Sheet(int width, int height, const _RS& state = kSmooth)
        : image(BlankRaster(kRasterCoverage, width, height)), rasterizer(*image, state) {}

    int At(int x, int y) const { return *RIPGetImageDataPtr(image.get(), x, y); }
    double Area() const {
        const Bytes bytes = StoredBytes(image.get());
        return std::accumulate(bytes.begin(), bytes.end(), 0.0) / 255;
    }
};

// The image as text, top row first: '#' is full, '.' empty and '+' anything between.
std::string Sketch(const _RIMAGE* image) {
    const Picture picture = PictureOf(image);
    std::string text;
    for (int y = picture.height - 1; y >= 0; --y, text += ' ') {
        for (int x = 0; x < picture.width; ++x)
            text += picture.At(x, y).green == 255 ? '#' : picture.At(x, y).green == 0 ? '.' : '+';
    }
    text.pop_back();
    return text;
}

// Owns the joined arrays and converts to a view of them, so it must outlive that view. A temporary
// passed straight to PolyFill lasts until the call returns.
struct Path {
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;

    Path(std::initializer_list<vek::PathView> parts) {
        for (const vek::PathView& part : parts) {
            points.insert(points.end(), part.points.begin(), part.points.end());
            types.insert(types.end(), part.types.begin(), part.types.end());
        }
    }
    operator vek::PathView() const { return {points, types}; }
};

TEST(Rasterizer, FillsHaveTheirAreaByBothRulesInEveryType) {
    // The small circle lies wholly within the large one: the centres are 2.8 pixels apart, the
    // radii 28 and 15. Even-odd filling leaves a hole, pi * (784 - 225) or about 1756 pixels;
    // winding covers it too, about 2463.
    const Path rings{BuildCircle({3050, 3020}, 2800), BuildCircle({3300, 2900}, 1500)};
    for (const R_IMG_ENUM type :
         {kRasterBGR, kRasterCMYK, kRasterGray, kRasterLab, kRasterRGBA, kRasterInk, kRasterBGRA, kRasterCoverage}) {
        for (const bool winding : {false, true}) {
            const RasterPtr image = BlankRaster(type, 61, 62);
            ASSERT_TRUE(CRasterizerContext::IsSupportedImageType(image.get()));
            RIPClearImage(nullptr, image.get(), CLR_COLORSPEC::MakeRGB(255, 255, 255));
            const vek::RasterizerPtr rasterizer(CreateRC(image.get(), &kSmooth));
            rasterizer->SetColor(CLR_COLORSPEC::MakeRGB(200, 0, 40));
            rasterizer->SetWinding(winding);
            ASSERT_TRUE(rasterizer->PolyFill(rings));

            const int channel = type == kRasterCMYK ? 1 : 0;
            const auto at = [&](int x, int y) -> double { return RIPGetImageDataPtr(image.get(), x, y)[channel]; };
            // Pixel (0, 0) lies outside both circles and (8, 30) in the large one alone, so they
            // give the values of empty and full. Scaling by them turns what a type stores into
            // coverage from 0 to 1.
            double area = 0;
            for (int i = 0; i < 61 * 62; ++i)
                area += (at(i % 61, i / 61) - at(0, 0)) / (at(8, 30) - at(0, 0));
            const double expected = kPi * (28 * 28 - (winding ? 0 : 15 * 15));
            EXPECT_NEAR(area, expected, expected / 100) << type << " " << winding;
        }
    }
}

TEST(Rasterizer, ThinRulesKeepTheirWeight) {
    Sheet sheet(60, 4);
    sheet.rasterizer.RectFill({500, 140, 5500, 150});
    EXPECT_NEAR(sheet.Area(), 5, 0.25);
}

TEST(Rasterizer, HonoursClipMaskAlphaOpacityAndOperation) {
    const RasterPtr image = ByteRow(kRasterGray, Bytes(8, 200));
    const RasterPtr alpha = ByteRow(kRasterCoverage, {255, 255, 255, 0, 51, 255, 255, 255});
    const RasterPtr bits = RasterFromBytes(kRasterMono, 8, 1, {0b11011111});
    CRasterizerContext rasterizer(*image, {.rop = kRopSubtract, .opacity = 128});
    rasterizer.SetColor(CLR_COLORSPEC::MakeGRAY(100));
    const tagRECT clip{1, 0, 6, 0};
    RIPSetClipRect(image.get(), &clip);
    const vek::ScopedRasterTransparency hard(image.get(), bits.get());
    RIPSetAlpha(image.get(), alpha.get());

    ASSERT_TRUE(rasterizer.RectFill({-5, 5, 6, -5}));
    // Full alpha takes 100 * 128 / 255 = 50 off 200, and an alpha of 51, a fifth, takes 10. Pixel
    // 0 is outside the clip, the clear mask bit spares pixel 2 and the zero alpha pixel 3. Pixel 6
    // is within the clip, but the rectangle ends at its left edge.
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{200, 150, 200, 200, 190, 150, 200, 200}));
}

TEST(Rasterizer, LargeShapesJoinAcrossBandsAndLeaveNothingBehind) {
    constexpr int kWidth = 4200;
    constexpr int kHeight = 150;
    Sheet sheet(kWidth, kHeight);
    // A parallelogram 200 pixels wide in each row. Its sides run 4000 pixels sideways over 150
    // rows, 26.7 a row, so an eighth of a pixel in y moves an end by 3.3 pixels, just within the
    // tolerance.
    const tagPOINT sliver[] = {{0, 0}, {20000, 0}, {kWidth * kUnits, kHeight * kUnits}, {400000, kHeight * kUnits}};
    ASSERT_TRUE(sheet.rasterizer.Polygon(sliver));
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row = RIPGetImageDataPtr(sheet.image.get(), 0, y);
        ASSERT_NEAR(std::accumulate(row, row + kWidth, 0) / 255.0, 200, 3.5) << y;  // an eighth of a pixel in y
    }

    // A frame has every pixel of the scratch memory read.
    Sheet next(kWidth, kHeight);
    // The inner rectangle leaves a column one pixel wide at either side, 2 * 150 = 300 pixels.
    // Coverage left over from the sliver would add to that.
    next.rasterizer.PolyFill(Path{BuildRectangle({0, kHeight * kUnits, kWidth * kUnits, 0}),
                                  BuildRectangle({kUnits, kHeight * kUnits, (kWidth - 1) * kUnits, 0})});
    EXPECT_DOUBLE_EQ(next.Area(), 2 * kHeight);
}

TEST(Rasterizer, EdgesStayExactAtAnyMagnification) {
    // The circle's rightmost point lies at x = 20, and it is 2 * 10^12 pixels wide.
    Sheet curve(40, 10, {.logOrigin = {1'000'000'000, 0}, .devOrigin = {20, 5}, .devExtent = {1000, 1000}});
    ASSERT_TRUE(curve.rasterizer.PolyFill(BuildCircle({0, 0}, 1e9)));
    EXPECT_DOUBLE_EQ(curve.Area(), 200);

    Sheet diagonal(40, 40, {.devExtent = {1000, 1000}, .smoothingLevel = 2});
    // The triangle below the line y = x, with corners at the limits of 32-bit coordinates. At 1000
    // pixels a unit they land about 2 * 10^12 pixels away, and the edge must still halve the
    // sheet's 1600 pixels.
    const tagPOINT half[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MIN}};
    ASSERT_TRUE(diagonal.rasterizer.Polygon(half));
    EXPECT_NEAR(diagonal.Area(), 800, 4);
    EXPECT_EQ(diagonal.At(30, 5), 255);
}

TEST(Rasterizer, ClipShapeKeepsOneSide) {
    const auto disc = BuildCircle({2000, 2000}, 1500);
    constexpr double kHalfDisc = kPi * 15 * 15 / 2;
    for (const auto& [mode, area] :
         {std::pair{kClipShapeInside, kHalfDisc}, {kClipShapeOutside, 800 - kHalfDisc}, {kClipShapeOff, 800.0}}) {
        Sheet sheet(40, 40);
        sheet.rasterizer.SetClipShape(mode, disc, false);
        // The rectangle is the right half of the sheet, 800 pixels, and its left edge runs through
        // the disc's centre. The clip leaves half the disc, 353 pixels, or the other 447.
        sheet.rasterizer.RectFill({2000, 4000, 4000, 0});
        EXPECT_NEAR(sheet.Area(), area, 3) << mode;

        // A clip shape without points sets no limit in the three modes: even kClipShapeInside then
        // lets the whole sheet be filled.
        sheet.rasterizer.SetClipShape(mode, {}, false);
        sheet.rasterizer.RectFill({0, 4000, 4000, 0});
        EXPECT_DOUBLE_EQ(sheet.Area(), 1600);
    }
}

TEST(Rasterizer, ClipShapeOutlivesTheCallersArrays) {
    const auto disc = BuildCircle({2000, 2000}, 1500);
    auto points = std::make_unique<std::vector<tagPOINT>>(disc.points.begin(), disc.points.end());
    auto types = std::make_unique<std::vector<NODETYPE>>(disc.types.begin(), disc.types.end());
    Sheet sheet(40, 40);
    sheet.rasterizer.SetClipShape(kClipShapeInside, {*points, *types}, false);
    // Frees the arrays between setting the clip and drawing. A rasterizer that kept just the view
    // would read freed memory, so it needs its own copy.
    points.reset();
    types.reset();
    sheet.rasterizer.RectFill({2000, 4000, 4000, 0});
    EXPECT_NEAR(sheet.Area(), kPi * 15 * 15 / 2, 3);
}

TEST(Rasterizer, SettingsDecideWhatBecomesOfEdgePixels) {
    using Setup = void (*)(CRasterizerContext&);
    // The rectangle spans x from 0.7 to 4.6 and y from 0.4 to 2.2. Without smoothing a pixel is
    // set when its middle is inside, so (4, 0) is drawn. Hard edges go by coverage: the 0.6 * 0.6
    // = 0.36 of (4, 0) is too little, the 0.6 of (4, 1) enough. Aligning rounds the edges to 1, 5,
    // 0 and 2.
    const std::pair<Setup, const char*> cases[] = {
        {[](CRasterizerContext&) {}, "+++++ +###+ +++++"},
        {[](CRasterizerContext& r) { r.SetAntiAliasing(false); }, "..... .#### .####"},
        {[](CRasterizerContext& r) { r.SetAAMode(kAAModeHardEdged); }, "..... .#### .###."},
        {[](CRasterizerContext& r) { r.SetAlignToPixel(true, 0); }, "..... .#### .####"},
        {[](CRasterizerContext& r) {
             // Maps (70, 40) to the position (2, 2) at ten units a pixel, with y reversed. The
             // right edge lands on 41 and y = 220 on -16, so columns 2 to 4 of the two lowest rows
             // are filled.
             r.SetMappingMode({70, 40}, {10, -10}, {2, 2}, {1, 1});
         },
         "..... ..### ..###"},
    };
    for (const auto& [setup, expected] : cases) {
        Sheet sheet(5, 3);
        setup(sheet.rasterizer);
        EXPECT_TRUE(sheet.rasterizer.RectFill({70, 220, 460, 40}));
        EXPECT_EQ(Sketch(sheet.image.get()), expected);
    }
}

TEST(Rasterizer, AligningKeepsShapesThinnerThanAPixel) {
    Sheet sheet(5, 3);
    sheet.rasterizer.SetAlignToPixel(true, 0);
    // The edges at y = 1.1 and 1.4 would both round to 1 and leave nothing. The shape keeps
    // partial coverage in row 1 instead, while its sides round to 1 and 4.
    sheet.rasterizer.RectFill({70, 110, 420, 140});
    EXPECT_EQ(Sketch(sheet.image.get()), "..... .+++. .....");
}

TEST(Rasterizer, HairlinesMeetThePixelsOfTheirPoints) {
    for (const int smoothing : {0, 2}) {
        // With one unit to the pixel, points name pixels and both ends are drawn: 1 to 5 makes
        // five pixels, and two equal points make a dot.
        Sheet sheet(7, 5, {.smoothingLevel = smoothing});
        const tagPOINT across[] = {{1, 0}, {5, 0}};
        const tagPOINT up[] = {{6, 4}, {6, 2}};
        const tagPOINT dot[] = {{1, 3}, {1, 3}};
        EXPECT_TRUE(sheet.rasterizer.PolyLine(across) && sheet.rasterizer.PolyLine(up) &&
                    sheet.rasterizer.PolyLine(dot));
        const Picture expected = DrawPicture(7, 5, [](int x, int y) {
            const bool set = (y == 0 && x >= 1 && x <= 5) || (x == 6 && y >= 2) || (x == 1 && y == 3);
            return set ? Rgba{255, 255, 255} : Rgba{0, 0, 0};
        });
        EXPECT_TRUE(PicturesMatch(PictureOf(sheet.image.get()), expected, {.levels = 5})) << smoothing;
    }
}

TEST(Rasterizer, HairlinesHaveTheirLengthCapsAndOpacity) {
    const tagPOINT points[] = {{530, 420}, {2530, 420}, {2530, 2420}, {530, 2420}};
    const auto area = [&](NODETYPE last, bool caps, double opacity) {
        const NODETYPE types[] = {vek::kOpenStartNode, vek::kLineNode, vek::kLineNode, last};
        Sheet sheet(30, 30);
        sheet.rasterizer.SetLineOpacity(opacity);
        // Moves the lower line from y = 4.2 to the middle of its row. Left there, a line one pixel
        // wide would share its coverage between rows 3 and 4 and miss the value expected at (15,
        // 4).
        sheet.rasterizer.SetAlignToPixel(true, 0.5);
        EXPECT_TRUE(sheet.rasterizer.PolyDraw({points, types, 4}, caps, caps));
        EXPECT_NEAR(sheet.At(15, 4), 255 * opacity, 2);
        EXPECT_EQ(sheet.At(15, 15), 0);
        return sheet.Area();
    };
    // Three sides of 20 pixels make 60. Caps lengthen the two open ends by half a pixel each, 1
    // together. The closed figure has no ends to cap: 80 pixels at half opacity give 40.
    EXPECT_NEAR(area(vek::kLineNode, false, 1), 60, 0.8);
    EXPECT_NEAR(area(vek::kLineNode, true, 1) - area(vek::kLineNode, false, 1), 1, 0.1);
    EXPECT_NEAR(area(vek::kClosingLineNode, true, 0.5), 40, 0.8);
}

TEST(Rasterizer, HatchCrossesAtItsReferencePointAndStaysInside) {
    Sheet sheet(11, 5, {});
    // The diagonals repeat every 8 pixels along a row. Through (-5, 10) run x + y = 5 and x - y =
    // -15, which repeats at 1 and 9, so lines cross at (3, 2). Column 10 and row 4 stay empty
    // because the rectangle ends where they begin.
    sheet.rasterizer.SetHatchBrushRefPt({-5, 10});
    ASSERT_TRUE(sheet.rasterizer.HatchRectFill({0, 4, 10, 0}));
    EXPECT_EQ(Sketch(sheet.image.get()), "........... ..#.#...... ...#....... ..#.#...... .#...#...#.");
}

TEST(Rasterizer, EmptyDrawingSucceedsAndABadColourFails) {
    Sheet sheet(4, 4);
    // Having nothing to draw counts as success, be the figure empty or off the sheet. Failure is
    // for what cannot be done: a mapping with a zero extent, or a fill with a colour that was not
    // given.
    EXPECT_TRUE(sheet.rasterizer.PolyFill({}));
    EXPECT_TRUE(sheet.rasterizer.PolyLine({}));
    EXPECT_TRUE(sheet.rasterizer.RectFill({9000, 9000, 9900, 9900}));
    EXPECT_FALSE(sheet.rasterizer.SetMappingMode({0, 0}, {0, 1}, {0, 0}, {1, 1}));
    sheet.rasterizer.SetColor({});
    EXPECT_FALSE(sheet.rasterizer.RectFill({0, 0, 400, 400}));
    EXPECT_EQ(sheet.Area(), 0);
    EXPECT_EQ(CreateRC(nullptr), nullptr);
}

TEST(RasterShapes, OneBitImagesTakeCurvesAndLinesThroughAMask) {
    const RasterPtr image = BlankRaster(kRasterMono, 43, 40);
    EXPECT_FALSE(CRasterizerContext::IsSupportedImageType(image.get()));
    _RS state = kSmooth;
    state.foreground = state.fillMode.color = CLR_COLORSPEC::MakeBW(255);
    const RasterPtr mask = BlankRaster(kRasterMono, 43, 40);
    RIPFastSolidRect(nullptr, mask.get(), {0, 39, 29, 0}, state.foreground);
    const vek::ScopedRasterTransparency masked(image.get(), mask.get());

    const auto disc = BuildCircle({2000, 2000}, 1500);
    std::vector<RIPCurveFlags> flags;
    for (const NODETYPE type : disc.types)
        flags.push_back(vek::ToRipCurveFlags(type));
    EXPECT_EQ(std::vector(flags.begin(), flags.begin() + 4), (std::vector<RIPCurveFlags>{4, 3, 3, 2}));
    EXPECT_FALSE(RIPCurve(&state, image.get(), disc.points, std::span(flags).first(5)));
    ASSERT_TRUE(RIPCurve(&state, image.get(), disc.points, flags));
    const tagPOINT line[] = {{150, 150}, {4150, 150}};
    ASSERT_TRUE(RIPPolyLine(&state, image.get(), line));

    // The mask lets through columns 0 to 29 and so cuts short the line, which would reach 41.
    // Subtracting 19.5 measures from a pixel's middle to the disc's centre at 20.
    const Picture expected = DrawPicture(43, 40, [](int x, int y) {
        const bool set = x < 30 && (std::hypot(x - 19.5, y - 19.5) < 15 || (y == 1 && x >= 1));
        return set ? Rgba{255, 255, 255} : Rgba{0, 0, 0};
    });
    EXPECT_TRUE(PicturesMatch(PictureOf(image.get()), expected, {.outliers = 0.005}));
}

TEST(RasterShapes, OneBitFillsSetTheBitsThatAnAlphaOfNearlyFullLetsThrough) {
    // Spans of pixels wholly drawn or not at all set or clear their bits directly; an alpha of 254 on every pixel
    // sends each span through the mix and the packing of its pixels, which gives the same bits. Over noise, and at
    // every bit offset.
    const Path shapes{BuildCircle({2000, 2100}, 1700)};
    const tagPOINT slanted[] = {{120, 3900}, {3300, 3700}, {1700, 130}, {120, 3900}};
    const tagPOINT upright[] = {{3130, 150}, {4277, 150}, {4277, 3913}, {3130, 3913}, {3130, 150}};
    const Bytes noise = RandomBytes(6 * 40, 3);
    const CLR_COLORSPEC nearlyFull = CLR_COLORSPEC::MakeGRAY(254);
    const RasterPtr alpha(RIPCreateImageEx(kRasterCoverage, 43, 40, 0, 0, kRasterSingleTile, &nearlyFull));
    for (const int color : {255, 0}) {
        _RS state{.logExtent = {kUnits, kUnits}};
        state.foreground = state.fillMode.color = CLR_COLORSPEC::MakeBW(color);
        const auto draw = [&](bool throughAlpha) {
            const RasterPtr image = RasterFromBytes(kRasterMono, 43, 40, noise);
            // Declared after the image, so it is undone before the image goes, and stays in force
            // for the three drawings.
            std::optional<vek::ScopedRasterTransparency> through;
            if (throughAlpha)
                through.emplace(image.get(), alpha.get());
            std::vector<RIPCurveFlags> flags;
            for (const NODETYPE type : shapes.types)
                flags.push_back(vek::ToRipCurveFlags(type));
            EXPECT_TRUE(RIPCurve(&state, image.get(), shapes.points, flags));
            EXPECT_TRUE(RIPPolygon(&state, image.get(), slanted));
            EXPECT_TRUE(RIPPolygon(&state, image.get(), upright));
            return StoredBytes(image.get());
        };
        const Bytes direct = draw(false);
        EXPECT_EQ(direct, draw(true)) << color;
        // Two drawings that both did nothing would be equal too, so the result must also differ
        // from the noise.
        EXPECT_NE(direct, StoredBytes(RasterFromBytes(kRasterMono, 43, 40, noise).get())) << color;
    }
}

TEST(RasterShapes, PatternsRepeatFromTheImagesCorner) {
    _RS state;
    state.fillMode = RIPCreateFillMode(kRipFillPattern, RasterFromBytes(kRasterMono, 3, 2, {0b11000000, 0b00100000}));
    const RasterPtr image = RasterFromBytes(kRasterBGR, 8, 4, Bytes(8 * 4 * 3, 100));
    ASSERT_TRUE(RIPRectangle(&state, image.get(), {1, 1, 7, 0}));
    const tagPOINT strip[] = {{2, 2}, {6, 2}, {6, 3}, {2, 3}};
    ASSERT_TRUE(RIPPolygon(&state, image.get(), strip));
    // Pattern row 0 is white, white, black and row 1 black, black, white. Column x takes pattern
    // column x % 3 counted from the image, not the figure: the rectangle at x = 1 starts with the
    // second pixel of the pattern, the strip at x = 2 with the third.
    EXPECT_EQ(Sketch(image.get()), "++++++++ ++.##.++ +.#..#.. +#.##.##");

    const RasterPtr plate = BlankRaster(kRasterInk, 4, 1);
    ASSERT_TRUE(RIPRectangle(&state, plate.get(), {0, 0, 3, 0}));
    EXPECT_EQ(StoredBytes(plate.get()), (Bytes{0, 0, 255, 0}));

    state.fillMode.pattern.reset();
    EXPECT_FALSE(RIPRectangle(&state, plate.get(), {0, 0, 3, 0}));
    RIPChangeFillMode(state.fillMode, kRipFillSolid, false, CLR_COLORSPEC::MakeGRAY(7));
    // Left and right are given in reverse, and the rectangle still covers pixels 1 and 2.
    ASSERT_TRUE(RIPRectangle(&state, plate.get(), {2, 0, 1, 0}));
    EXPECT_EQ(StoredBytes(plate.get()), (Bytes{0, 7, 7, 0}));
}

}  // namespace
}  // namespace raster_test
