// Fountains and bitmap fills against their formulas.
#include <numbers>

#include "raster_test.h"
#include "vekplatform/raster/bitmap_fill.h"
#include "vekplatform/raster/fountain.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/rasterizer.h"

namespace raster_test {
namespace {

using TamMath::Vector2d;
using Type = ClrFountainFillType;

// Draws fountains and bitmap fills and compares each result with a picture computed pixel by pixel
// from a formula, or with bytes worked out by hand. AnalyticRamp supplies the share of a
// fountain's last colour and TileColor the pixel of a tile, while Chunk renders part of a bitmap
// fill into a colour raster and a coverage raster and joins them. Rectangles are written left,
// top, right, bottom, with y growing upwards and both edges included. Stops builds the two-colour
// ramps, with positions in percent.
CLR_FOUNTCOLOR_ARRAY Stops(const CLR_COLORSPEC& first, const CLR_COLORSPEC& last) {
    CLR_FOUNTCOLOR_ARRAY stops;
    stops.Append(first, 0);
    stops.Append(last, 100);
    return stops;
}

const CLR_FOUNTCOLOR_ARRAY kBlackToWhite = Stops(CLR_COLORSPEC::MakeGRAY(0), CLR_COLORSPEC::MakeGRAY(255));

// The share of the last colour at `point`.
double AnalyticRamp(Type type, uint32_t spread, const RIPFountainVector& vector, Vector2d point) {
    // vector[0] is the origin of the fountain, and the other two points are the ends of its axes.
    const Vector2d first = vector[1] - vector[0];
    const Vector2d second = vector[2] - vector[0];
    const Vector2d offset = point - vector[0];
    // Cramer's rule gives the point's coordinates along the two axes, which therefore need not be
    // perpendicular or equally long: vector[1] lands on (1, 0) and vector[2] on (0, 1).
    const double x = Cross(offset, second) / Cross(first, second);
    const double y = Cross(first, offset) / Cross(first, second);
    // A conical ramp takes a whole turn when it pads and half a turn otherwise, so that it can
    // repeat or come back within the circle. A spread of 3 is expected to pad just as 0 does.
    const bool pads = spread == 0 || spread == 3;

    // This is the rectangular value, kept when none of the branches below applies. The linear ramp
    // has vector[0] at its middle instead: with the origin at 3.75 and the first axis ending at
    // 7.5, it runs from x = 0 to x = 7.5.
    double t = std::max(std::abs(x), std::abs(y));
    if (type == Type::Linear)
        t = 0.5 + 0.5 * Dot(offset, first) / Dot(first, first);
    else if (type == Type::Radial)
        t = std::hypot(x, y);
    else if (type == Type::Conical)
        t = (std::atan2(-y, -x) / std::numbers::pi + 1) * (pads ? 0.5 : 1);

    // The distance to the nearest even number folds the ramp back at each odd one: 1.25 becomes
    // |1.25 - 2| = 0.75.
    if (spread == kFountainReflect)
        t = std::abs(t - 2 * std::round(t / 2));
    // Reflected values already lie between 0 and 1, so clamping changes only padded ones. Turning
    // the ramp over has to come after this, because radial and rectangular fountains have their
    // last colour at the centre.
    t = spread == kFountainRepeat ? t - std::floor(t) : std::clamp(t, 0.0, 1.0);
    return type == Type::Radial || type == Type::Rectangular ? 1 - t : t;
}

TEST(RasterFountain, EveryKindAndSpreadFollowsItsRamp) {
    // The axes differ in length, about 26 and 20, and are not quite at right angles, so a fill
    // that took them for a circle or a square would miss the expected picture.
    const RIPFountainVector vector{{{41.3, 30.2}, {66, 39}, {35, 49}}};
    const auto stops = Stops(CLR_COLORSPEC::MakeRGB(255, 0, 30), CLR_COLORSPEC::MakeRGB(0, 200, 30));
    for (const Type type : {Type::Linear, Type::Radial, Type::Conical, Type::Rectangular}) {
        for (const uint32_t spread : {0, 1, 2, 3}) {
            const RasterPtr image = BlankRaster(spread % 2 ? kRasterRGBA : kRasterBGR, 91, 60);
            // The rectangle runs to x = 200 on an image 91 wide, so the fill has to clip it. Zero
            // steps ask for a continuous ramp.
            ASSERT_TRUE(RIPVectorFountainFill(nullptr, type, stops, 0, image.get(), {2, 57, 200, 3}, vector, spread));
            const Picture expected = DrawPicture(91, 60, [&](int x, int y) {
                // Pixels are sampled at their centres, hence the added halves.
                const double t = AnalyticRamp(type, spread, vector, {x + 0.5, y + 0.5});
                const Rgba color{vek::Round<uint8_t>(255 * (1 - t)), vek::Round<uint8_t>(200 * t), 30};
                return x >= 2 && y >= 3 && y <= 57 ? color : Rgba{255, 255, 255};
            });
            // The first wedge is centred on the axis, so the seam lies half a step before it.
            EXPECT_TRUE(PicturesMatch(PictureOf(image.get()), expected,
                                      {.levels = 3, .outliers = type == Type::Conical ? 0.005 : 0}))
                << static_cast<int>(type) << " " << spread;
        }
    }
}

TEST(RasterFountain, StepsAreFlatAndSmoothingShadesOnlyTheirEdges) {
    const auto draw = [](uint32_t flags) {
        const RasterPtr plate = BlankRaster(kRasterInk, 10, 2);
        // The direct fill must pay no heed to the operation and opacity of the state; the
        // rasterizer test further down expects the opposite of its own state.
        const _RS ignored{.rop = kRopOverprint, .opacity = 10};
        // The ramp covers x = 0 to 7.5 and two steps split it at 3.75. The second axis has no
        // length, which a linear fountain must accept.
        const RIPFountainVector vector{{{3.75, 0}, {7.5, 0}, {3.75, 0}}};
        EXPECT_TRUE(RIPVectorFountainFill(&ignored, Type::Linear, kBlackToWhite, 2, plate.get(), {0, 1, 9, 0}, vector,
                                          kFountainRepeat | flags));
        const Bytes rows = StoredBytes(plate.get());
        EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + 10, rows.begin() + 10));
        return Bytes(rows.begin(), rows.begin() + 10);
    };
    // Flat steps go by the pixel centre: 3.5 is still black, 4.5 is white, and 7.5 already starts
    // the next repetition.
    EXPECT_EQ(draw(0), (Bytes{0, 0, 0, 0, 255, 255, 255, 0, 0, 0}));
    // Smoothing goes by the covered share: a quarter of pixel 3 lies beyond 3.75, giving 64, and
    // half of pixel 7 lies before 7.5, giving 128.
    EXPECT_EQ(draw(kFountainSmooth), (Bytes{0, 0, 0, 64, 255, 255, 255, 128, 0, 0}));
}

TEST(RasterFountain, ReflectedWedgesTurnBackWithoutRepeating) {
    const RasterPtr image = BlankRaster(kRasterGray, 21, 21);
    // Four steps have the levels 0, 85, 170 and 255. Reflected round the circle they make 2 * (4 -
    // 1) = 6 wedges of 60 degrees, since neither the first nor the last level is doubled at its
    // turning point.
    ASSERT_TRUE(RIPVectorFountainFill(nullptr, Type::Conical, kBlackToWhite, 4, image.get(), {0, 20, 20, 0},
                                      {{{10.5, 10.5}, {20.5, 10.5}, {10.5, 20.5}}}, kFountainReflect));
    Bytes wedges;
    // One pixel near the middle of each wedge, counted from the first axis towards the second. The
    // first lies about 7 degrees before the axis, which still belongs to wedge 0 because that
    // wedge is centred on it.
    for (const tagPOINT p : {tagPOINT{18, 9}, {14, 17}, {6, 17}, {2, 10}, {6, 3}, {14, 3}})
        wedges.push_back(*RIPGetImageDataPtr(image.get(), p.x, p.y));
    EXPECT_EQ(wedges, (Bytes{0, 85, 170, 255, 170, 85}));
}

TEST(RasterFountain, RasterizerPaintsPathsWithTheStatesOperation) {
    const RasterPtr image = ByteRow(kRasterInk, Bytes(8, 9));
    const _RS overprinting{.rop = kRopOverprint};
    // The steps are two pixels wide, from x = 0 to 8. The fountain's own rectangle ends at x = 6,
    // so pixel 7 stays 9 however far the painted path reaches.
    const vek::RasterizerPtr rasterizer = RIPGetFFRasterizer(&overprinting, Type::Linear, kBlackToWhite, 4, image.get(),
                                                             {0, 0, 6, 0}, {{{4, 0}, {8, 0}, {4, 0}}}, 0);
    ASSERT_TRUE(rasterizer && rasterizer->RectFill({1, 1, 20, 0}));
    // Pixel 0 lies outside the painted rectangle. Pixel 1 is inside, but its step has no ink, and
    // overprinting nothing keeps the 9 beneath.
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{9, 9, 85, 85, 170, 170, 255, 9}));
}

TEST(RasterFountain, DegenerateGeometryIsFlatAndBadInputFails) {
    const RasterPtr image = ByteRow(kRasterGray, {9, 9});
    const auto fill = [&](Type type, const CLR_FOUNTCOLOR_ARRAY& stops, const RIPFountainVector& vector) {
        return RIPVectorFountainFill(nullptr, type, stops, 8, image.get(), {0, 0, 1, 0}, vector, kFountainReflect);
    };
    const RIPFountainVector sound{{{0, 0}, {1, 0}, {0, 1}}};
    EXPECT_FALSE(fill(Type{5}, kBlackToWhite, sound));
    EXPECT_FALSE(fill(Type::Radial, {}, sound));
    EXPECT_FALSE(fill(Type::Radial, Stops({}, {}), sound));
    EXPECT_FALSE(fill(Type::Radial, kBlackToWhite, {{{NAN, 0}, {1, 0}, {0, 1}}}));
    // None of the refused calls may have touched a pixel.
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{9, 9}));

    // With all three points in one place there is no direction or radius to measure along. The
    // linear fill then takes its last colour throughout and the radial one its first.
    EXPECT_TRUE(fill(Type::Linear, kBlackToWhite, {}));
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{255, 255}));
    EXPECT_TRUE(fill(Type::Radial, kBlackToWhite, {}));
    EXPECT_EQ(StoredBytes(image.get()), (Bytes{0, 0}));
    // These points are finite, but their differences overflow a double. The call has to succeed;
    // its colours are left open.
    EXPECT_TRUE(fill(Type::Conical, kBlackToWhite, {{{1e308, -1e308}, {1e308, 0}, {-1e308, 1e-300}}}));
}

// The pixel of `tile` that the tile-space point shows.
Rgba TileColor(const Picture& tile, uint32_t flags, double shift, Vector2d point) {
    // From here on places are counted in tiles: the whole part is the tile's number and the
    // fraction the position inside it.
    double x = point.x / tile.width;
    double y = point.y / tile.height;
    // Row n moves by n times the shift, so with 0.3 the row numbered 2 is 0.6 of a tile along.
    // This comes before mirroring, which depends on the number of the tile finally hit.
    if (flags & kBitmapFillShiftRows)
        x -= std::floor(y) * shift;
    if (flags & kBitmapFillShiftColumns)
        y -= std::floor(x) * shift;
    // Rounding down keeps this right left of the origin. For the place -0.25 and size 7 the
    // fraction is 0.75 and the index 5; tile -1 is odd, so mirroring gives 7 - 1 - 5 = 1.
    const auto within = [](double place, bool mirrors, int size) {
        const int index = static_cast<int>((place - std::floor(place)) * size);
        return mirrors && std::fmod(std::floor(place), 2) != 0 ? size - 1 - index : index;
    };
    return tile.At(within(x, flags & kBitmapFillMirrorX, tile.width),
                   within(y, flags & kBitmapFillMirrorY, tile.height));
}

Picture Chunk(const RIPBitmapFill* fill, const tagRECT& rect, R_IMG_ENUM type = kRasterBGR) {
    const RasterPtr colors = BlankRaster(type, vek::RRectWidth(rect), vek::RRectHeight(rect));
    const RasterPtr alphas = BlankRaster(kRasterCoverage, vek::RRectWidth(rect), vek::RRectHeight(rect));
    // The last argument places the rectangle's left bottom corner on pixel (0, 0) of both rasters.
    EXPECT_TRUE(RIPDrawBitmapFillChunk(nullptr, colors.get(), alphas.get(), rect, fill, {rect.left, rect.bottom}));
    return PictureOf(colors.get(), alphas.get());
}

// Both edges count, so this is 61 pixels wide and 41 high. It spans zero both ways, which brings
// in tiles with negative numbers.
constexpr tagRECT kDevice{-31, 24, 29, -16};
constexpr MATRIX kTurned{1.31, -0.77, 3.1234, 0.59, 1.13, -7.4321};

TEST(BitmapFill, TilesShiftAndMirror) {
    const Picture picture = GradientPicture(7, 5);
    const RasterPtr tile = RasterOf(picture);
    // The second matrix shrinks a tile to about half a pixel, so neighbouring pixels skip whole
    // tiles.
    for (const MATRIX& matrix : {kTurned, MATRIX{-0.0713, 0.01117, 0.3, 0.0231, 0.0597, 0.2}}) {
        MATRIX inverse = matrix;
        inverse.Invert();
        for (const uint32_t flags : {0, 1, 2, 4, 8, 12, 1 | 4, 1 | 8, 2 | 4, 2 | 8, 1 | 12 | 512}) {
            const vek::BitmapFillPtr fill(RIPBitmapFillInit(nullptr, tile.get(), kDevice, matrix, flags, 30));
            const Picture expected = DrawPicture(61, 41, [&](int x, int y) {
                // Device pixel -31 + x has its centre at x - 30.5, and the inverse matrix takes
                // that centre back into the tile. The shift of 30 percent becomes 0.3 here.
                return TileColor(picture, flags, 0.3, inverse.TransformPoint(Vector2d{x - 30.5, y - 15.5}));
            });
            EXPECT_TRUE(PicturesMatch(Chunk(fill.get(), kDevice), expected, {.outliers = 0.001})) << flags;
        }
    }
}

TEST(BitmapFill, SmoothSamplesMixAcrossTileEdgesAndChunksJoin) {
    const Picture picture = GradientPicture(7, 5);
    const RasterPtr tile = RasterOf(picture);
    MATRIX inverse = kTurned;
    inverse.Invert();
    constexpr uint32_t kFlags = kBitmapFillShiftRows | kBitmapFillMirrorY | kBitmapFillSmooth;
    // The shift is 3/7 of a tile, exactly three of its seven pixels. Pixel centres of neighbouring
    // rows of tiles therefore stay on one grid, which the four-corner sum below relies on.
    const vek::BitmapFillPtr fill(RIPBitmapFillInit(nullptr, tile.get(), kDevice, kTurned, kFlags, 300.0 / 7));
    const Picture whole = Chunk(fill.get(), kDevice);

    const Picture expected = DrawPicture(61, 41, [&](int x, int y) {
        const Vector2d p = inverse.TransformPoint(Vector2d{x - 30.5, y - 15.5});
        double sums[3] = {};
        for (const Vector2d corner : {Vector2d{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
            // The four nearest pixel centres are weighted by closeness. For p.x = 6.8 they are at
            // 6.5 and 7.5 with weights 0.7 and 0.3, and 7.5 already belongs to the next tile.
            const Vector2d texel = Vector2d{std::floor(p.x - 0.5) + 0.5, std::floor(p.y - 0.5) + 0.5} + corner;
            const double weight = (1 - std::abs(texel.x - p.x)) * (1 - std::abs(texel.y - p.y));
            const Rgba color = TileColor(picture, kFlags, 3.0 / 7, texel);
            sums[0] += weight * color.red;
            sums[1] += weight * color.green;
            sums[2] += weight * color.blue;
        }
        return Rgba{vek::Round<uint8_t>(sums[0]), vek::Round<uint8_t>(sums[1]), vek::Round<uint8_t>(sums[2])};
    });
    EXPECT_TRUE(PicturesMatch(whole, expected, {.levels = 2}));
    // A chunk drawn on its own must show what the whole shows there: -4 + 31 = 27 columns and 3 +
    // 16 = 19 rows in.
    EXPECT_TRUE(PicturesMatch(Chunk(fill.get(), {-4, 24, 17, 3}),
                              DrawPicture(22, 22, [&](int x, int y) { return whole.At(x + 27, y + 19); })));
}

TEST(BitmapFill, KeepsTheTileAndItsAlphaWhichHidesColours) {
    RasterPtr tile = RasterFromBytes(kRasterBGR, 2, 1, {0, 0, 255, 0, 255, 0});
    RasterPtr alpha = ByteRow(kRasterCoverage, {200, 0});
    RIPSetAlpha(tile.get(), alpha.get());
    const vek::BitmapFillPtr fill(
        RIPBitmapFillInit(nullptr, tile.get(), {0, 0, 3, 0}, {.m11 = 2}, kBitmapFillSmooth, 0));
    // The fill has to keep the pixels and the alpha alive by itself, as both are released before
    // it draws.
    tile.reset();
    alpha.reset();
    // Doubled in width, the pixel centres fall on 0.25, 0.75, 1.25 and 1.75 of the tile. The red
    // pixel weighs 3/4 or 1/4 there, giving an alpha of 150 or 50, and the green one with alpha 0
    // must not tint the result.
    EXPECT_EQ(Chunk(fill.get(), {0, 0, 3, 0}).pixels,
              (std::vector<Rgba>{{255, 0, 0, 150}, {255, 0, 0, 150}, {255, 0, 0, 50}, {255, 0, 0, 50}}));
}

TEST(BitmapFill, OneBitAndPalettedTilesKeepTheirColours) {
    for (const R_IMG_ENUM type : {kRasterMono, kRasterPaletted}) {
        RasterPtr tile = RasterOf(LetterPicture(11, 9), type);
        // The expectation is read back from the converted tile, so changes made by the conversion
        // itself do not count.
        const Picture picture = PictureOf(tile.get());
        const vek::BitmapFillPtr fill(RIPBitmapFillInit(nullptr, tile.get(), kDevice, {}, kBitmapFillSmooth, 0));
        tile.reset();
        // Without scaling, the samples hit pixel centres exactly, so smoothing must leave the
        // letter sharp.
        EXPECT_TRUE(PicturesMatch(Chunk(fill.get(), {0, 19, 29, 0}, type == kRasterMono ? type : kRasterBGR),
                                  DrawPicture(30, 20, [&](int x, int y) { return picture.At(x % 11, y % 9); })));
    }
}

TEST(BitmapFill, BadInputFailsAndExtremeInputStaysInside) {
    const RasterPtr tile = RasterOf(GradientPicture(3, 3));
    EXPECT_EQ(RIPBitmapFillInit(nullptr, nullptr, kDevice, {}, 0, 0), nullptr);
    EXPECT_EQ(RIPBitmapFillInit(nullptr, tile.get(), kDevice, {.m11 = 0}, 0, 0), nullptr);
    EXPECT_EQ(RIPBitmapFillInit(nullptr, tile.get(), kDevice, {.dx = NAN}, 0, 0), nullptr);

    // Four by four pixels at the very end of the integer range, where right + 1 or top + 1 would
    // overflow.
    constexpr tagRECT kCorner{INT32_MAX - 3, INT32_MAX, INT32_MAX, INT32_MAX - 3};
    // The scales 1e-300 and 1e290 are extreme but can still be inverted, unlike the zero above, so
    // a fill must come back and cover its last pixel.
    const vek::BitmapFillPtr fill(
        RIPBitmapFillInit(nullptr, tile.get(), kCorner, {1e-300, 0, 1, 0, 1e290, -1e300}, 1 | 12 | 16, -1e300));
    EXPECT_EQ(Chunk(fill.get(), kCorner).At(3, 3).alpha, 255);
    EXPECT_FALSE(RIPDrawBitmapFillChunk(nullptr, tile.get(), nullptr, kCorner, fill.get(), {0, 0}));
}

}  // namespace
}  // namespace raster_test
