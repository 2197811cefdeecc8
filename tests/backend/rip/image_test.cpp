// Images on the colour raster port.
#include "backend/rip/rip_test.h"
#include "support/platform/colors.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/raster/blit.h"

namespace rip_test {
namespace {

using TamMath::Vector2d;

/// Four flat quarters, which differ under every turn and flip.
Rgba QuarterAt(double u, double v) {
    // v grows upwards, so red and green form the bottom row and blue and black the top one. A
    // value of exactly 0.5 counts as right or top.
    return v < 0.5 ? (u < 0.5 ? kRed : kGreen) : (u < 0.5 ? kBlue : kBlack);
}

Picture Quarters(int side) {
    return DrawPicture(side, side, [&](int x, int y) { return QuarterAt((x + 0.5) / side, (y + 0.5) / side); });
}

// A row of the placement table that also works out what each page pixel should show, without
// drawing through the port.
struct Placement {
    const char* name;
    std::array<int, 4> rect;  // left, bottom, right, top in pixels
    std::array<int, 4> crop;
    // Acts about the lower left corner of the crop, which therefore stays where it is on the page.
    MATRIX matrix{};
    bool masked = false;  // the mask hides the red quarter
    uint8_t opacity = 255;

    // Goes backwards from the page to the image: the centre of the pixel is taken relative to the
    // crop's corner, untransformed and moved back. For "cropped and scaled", pixel (41, 30) is
    // (3.5, 4.5) from the corner (38, 26), which the scale of 1.5 by 2 reduces to (2.33, 2.25).
    // That is the point (40.33, 28.25), or u = 0.32 and v = 0.34 in the rectangle, hence red.
    Rgba ExpectedAt(int x, int y) const {
        const Vector2d corner{1.0 * crop[0], 1.0 * crop[1]};
        const Vector2d p = matrix.GetUntransformedVector(Vector2d{x + 0.5, y + 0.5} - corner) + corner;
        const Rgba color = QuarterAt((p.x - rect[0]) / (rect[2] - rect[0]), (p.y - rect[1]) / (rect[3] - rect[1]));
        // The crop is compared with the untransformed point, because it is cut from the image
        // before the matrix applies and turns along with it.
        if (p.x < crop[0] || p.x > crop[2] || p.y < crop[1] || p.y > crop[3] || (masked && color == kRed))
            return {.alpha = 0};
        return {color.red, color.green, color.blue, opacity};
    }
};

// Draws each placement at two image sizes and under three port setups, and compares all of them
// with the one picture that the placement predicts.
TEST(RasterImages, LandWhereTheirPlacementSays) {
    constexpr std::array kRect{30, 20, 62, 44};
    constexpr std::array kCrop{38, 26, 56, 40};
    // The negative factor flips the image over the left edge of its crop. Uncropped, the 32 pixels
    // from x = 30 become 24 pixels that run from 6 to 30.
    const MATRIX mirror = TamMath::ConstructScaleMatrix(-0.75, 1.25);
    const Placement cases[] = {
        {"upright", kRect, kRect},
        {"cropped", kRect, kCrop},
        {"cropped and scaled", kRect, kCrop, TamMath::ConstructScaleMatrix(1.5, 2)},
        {"half outside", {-16, 50, 16, 78}, {-16, 50, 16, 78}},
        {"mirrored", kRect, kRect, mirror},
        {"mirrored and cropped", kRect, kCrop, mirror},
        {"turned", kRect, kRect, Turn(30)},
        {"turned and cropped", kRect, kCrop, Turn(120)},
        {"masked", kRect, kRect, {}, true},
        {"turned and masked", kRect, kRect, Turn(30), true},
        {"faint", kRect, kRect, {}, false, 128},
        {"turned and faint", kRect, kRect, Turn(90), false, 128},
    };
    // The default port, a transparent one and one without antialiasing.
    const RasterPort::Setup setups[] = {{}, RasterPort::Transparent, [](auto& p) { p.antiAliasing = false; }};
    for (const Placement& c : cases) {
        // The expectation and the result are both flattened, so that the transparent port can be
        // held against the same picture as the opaque ones.
        const Picture expected = DrawPicture(72, 64, [&](int x, int y) { return c.ExpectedAt(x, y); }).Flattened();
        // The rectangles are 32 pixels wide, so before any matrix a side of 32 maps one sample to
        // one pixel across and a side of 128 is reduced fourfold.
        for (const int side : {32, 128}) {
            // Black hides and white shows. The black part is the lower left quarter, where the
            // image is red, as ExpectedAt assumes.
            const Picture mask =
                DrawPicture(side, side, [&](int x, int y) { return x < side / 2 && y < side / 2 ? kBlack : kWhite; });
            // The small image gets a one-bit mask and the large one a coverage mask, so both kinds
            // go through every masked case.
            const udi::ImagePtr image =
                HandleOf(RasterOf(Quarters(side)),
                         c.masked ? RasterOf(mask, side == 32 ? kRasterMono : kRasterCoverage) : nullptr);
            image->opacity = c.opacity;
            // The loop must go by reference, since the trace message derives the index of the
            // setup from its address.
            for (const auto& setup : setups) {
                SCOPED_TRACE(testing::Message() << c.name << ", side " << side << ", setup " << &setup - setups);
                RasterPort port(72, 64, setup);
                // The crop is given even where it equals the rectangle, so the uncropped rows pass
                // through the same payload fields.
                PlacedImage placed{image.get(), std::apply(Inside, c.rect), c.matrix, std::apply(Inside, c.crop)};
                ASSERT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
                // The prediction has one hard colour per pixel, while a port may blend at the
                // edges and between quarters, hence the slack here.
                EXPECT_TRUE(
                    PicturesMatch(port.Result().Flattened(), expected, {.levels = 2, .radius = 1, .outliers = 0.001}));
            }
            // Drawing must leave the handle as it was: masks and opacity may not add alpha to its
            // base raster, and the port must have given back any reference it took.
            EXPECT_EQ(RIPGetAlpha(UDIIMGGetBaseImage(image.get())), nullptr);
            EXPECT_EQ(image->refCount, 1);
        }
    }
}

TEST(RasterImages, TurnedEdgesAreSoftAndKeepTheirColor) {
    const udi::ImagePtr image = HandleOf(RasterOf(Picture(40, 40, kRed)));
    // On a transparent page the coverage of an edge pixel can be read from its alpha.
    RasterPort port(48, 48, RasterPort::Transparent);
    EXPECT_EQ((PlacedImage{image.get(), Inside(24, 4, 48, 28), Turn(40)}.SendTo(port.BackEnd())), UDIRC_OK);
    const Picture picture = port.Result();
    // A turn keeps the area, and the turned square still fits on the page, so the soft edge pixels
    // must add up to the original 24 by 24 = 576.
    EXPECT_NEAR(CoveredArea(picture), 24 * 24, 3);
    // Softness may show in alpha alone. An edge mixed with white paper would raise green, and one
    // mixed with black would lower red.
    for (const Rgba& pixel : picture.pixels)
        ASSERT_TRUE(pixel.alpha == 0 || (pixel.red == 255 && pixel.green == 0)) << pixel;
}

TEST(RasterImages, UpsideDownRectangleFlipsInPlaceAndAFlatMatrixDrawsNothing) {
    // Eight samples on an eight pixel box need no resampling, so the comparison below can do
    // without a tolerance of its own.
    const udi::ImagePtr image = HandleOf(RasterOf(Quarters(8)));
    RasterPort port(24, 24);
    EXPECT_EQ((PlacedImage{image.get(), TamMath::SwapTopAndBottom(Inside(8, 12, 16, 20))}.SendTo(port.BackEnd())),
              UDIRC_OK);
    // Both rows of this matrix are the same, so it has no inverse and squeezes the box to a line.
    // The call still succeeds, and the lower left 8 by 8 pixels must stay white.
    EXPECT_EQ((PlacedImage{image.get(), Inside(0, 0, 8, 8), {1, 1, 0, 1, 1, 0}}.SendTo(port.BackEnd())), UDIRC_OK);
    EXPECT_TRUE(PicturesMatch(port.Pixels(), DrawPicture(24, 24, [](int x, int y) {
                                  const bool inside = x >= 8 && x < 16 && y >= 12 && y < 20;
                                  // v runs downwards here: y = 12 gives 7.5 / 8 = 0.94, the top of
                                  // the image, and y = 19 gives 0.06, its bottom.
                                  return inside ? QuarterAt((x - 7.5) / 8, (19.5 - y) / 8) : kWhite;
                              })));
}

TEST(RasterImages, StencilTakesItsColorsFromTheBundle) {
    // Two samples side by side: the left one takes the outline's colour and the right one the
    // fill's.
    const udi::ImagePtr image = HandleOf(RasterFromBytes(kRasterMono, 2, 1, {0x40}));
    const TOV_FILL fill(Spec(kGreen));
    const TOV_OUTLINE outline(Spec(kBlue), 1);
    for (const bool hasOutline : {true, false}) {
        RasterPort port(32, 32, [](auto& p) { p.antiAliasing = false; });
        // The box of 8 by 4 pixels doubles from its lower left corner to x from 10 to 26 and y
        // from 12 to 20, so the samples meet at x = 18.
        PlacedImage placed{image.get(), Inside(10, 12, 18, 16), TamMath::ConstructScaleMatrix(2, 2)};
        placed.kind = kImageKindOneBit;
        placed.bundle = DISPATTRIB(&fill, hasOutline ? &outline : nullptr);
        EXPECT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        EXPECT_TRUE(PicturesMatch(port.Pixels(), DrawPicture(32, 32, [&](int x, int y) {
                                      const bool inside = x >= 10 && x < 26 && y >= 12 && y < 20;
                                      // Without an outline the left half takes the fill's colour
                                      // as well.
                                      return !inside ? kWhite : x < 18 && hasOutline ? kBlue : kGreen;
                                  })));
    }
}

TEST(RasterImages, ThinLightLinesOfAReducedStencilStillShow) {
    // Three dark rows and one light, reduced fourfold: a quarter of each pixel is paper.
    std::vector<uint8_t> rows(16 * 64);
    // A row has 16 samples, so i / 16 is the row, and every fourth row is light.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = i / 16 % 4 == 3 ? 255 : 0;
    const udi::ImagePtr image = HandleOf(RasterFromBytes(kRasterGray, 16, 64, rows));
    const TOV_FILL fill(Spec(kWhite));
    const TOV_OUTLINE outline(Spec(kBlack), 1);
    // The second box turns about its corner (16, 8) and lands on x from 0 to 16 and y from 8 to
    // 24, around the pixel (8, 16).
    const struct {
        tagRECT rect;
        MATRIX matrix;
        int x, y;  // a pixel inside
    } cases[] = {{Inside(8, 8, 24, 24), {}, 16, 16}, {Inside(16, 8, 32, 24), Turn(90), 8, 16}};
    for (const auto& [rect, matrix, x, y] : cases) {
        RasterPort port(32, 32);
        PlacedImage placed{image.get(), rect, matrix};
        placed.kind = kImageKindOneBit;
        placed.bundle = DISPATTRIB(&fill, &outline);
        ASSERT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        const Rgba inside = port.Pixels().At(x, y);
        // Averaging one white row with three black ones gives 255 / 4, about 64. Picking a single
        // row would give 0 or 255, both outside the allowed 40 to 88.
        EXPECT_NEAR(inside.red, 64, 24) << inside;
    }
}

// A hatch over the picture's box, as one that follows it, keeps to the clip.
TEST(RasterImages, HatchAndPathLieOnThePicture) {
    const udi::ImagePtr image = HandleOf(RasterOf(Picture(2, 2, kRed)));
    // Both settings must give the same picture.
    for (const uint32_t followShape : {1, 0}) {
        SCOPED_TRACE(followShape);
        TOV_OVERLAYHATCH hatch{Spec(kBlue), followShape};
        DISPATTRIB bundle;
        bundle.overlayHatch = &hatch;
        // Doubled from its lower left corner, the box covers 20 to 36 in both directions, and the
        // path cuts it off at y = 34.
        tagRECT rect = Inside(20, 20, 28, 28);
        MATRIX twice = TamMath::ConstructScaleMatrix(2, 2);
        RasterPort port(48, 48, [](auto& p) { p.forDisplay = true; });
        const VekCrv::RectanglePath path = Grid::Box(0, 0, 48, 34);
        const UDI_IMAGE picture(&bundle, {image.get(), kImageKindOrdinary, &rect, &twice}, nullptr);
        EXPECT_EQ(Send(port.BackEnd(), UDI_POLYCURVEIMAGE(picture, path)), UDIRC_OK);
        // Row 47 lies outside the path, so this fill only shows if the image's clip is gone once
        // the image is drawn.
        Fill(port.BackEnd(), Grid::Box(0, 47, 48, 48), kGreen);
        EXPECT_TRUE(PicturesMatch(port.Pixels(), DrawPicture(48, 48, [](int x, int y) {
                                      if (x < 20 || x >= 36 || y < 20 || y >= 34)
                                          return y == 47 ? kGreen : kWhite;
                                      // The hatch crosses itself every 8 pixels: (20, 20) has a
                                      // difference of 0 and is blue, while (22, 20) has 2 and 42,
                                      // neither divisible by 8, and stays red.
                                      return (x - y) % 8 == 0 || (x + y) % 8 == 0 ? kBlue : kRed;
                                  })));
    }
}

TEST(RasterImages, ColorsAreTintedConvertedAndMerged) {
    // Draws one pixel and returns its bytes as the port stores them, so the order and number of
    // channels are checked too.
    const auto drawn = [](UDIIMG* image, const RasterPort::Setup& setup = {}) {
        RasterPort port(1, 1, setup);
        EXPECT_EQ((PlacedImage{image, Inside(0, 0, 1, 1)}.SendTo(port.BackEnd())), UDIRC_OK);
        return StoredBytes(port.Finish());
    };
    using Bytes = std::vector<uint8_t>;
    const udi::ImagePtr gray = HandleOf(RasterFromBytes(kRasterGray, 1, 1, {55}));
    for (const bool transparency : {false, true}) {
        const auto inCmyk = [&](auto& p) {
            p.ripPortType = kRipTypeCmyk;
            p.compositingSpace = ClrColorType::Cmyk255;
            p.rasterizeWithTransparency = transparency;
        };
        // Gray goes to black ink alone: 255 - 55 = 200, with or without transparency.
        EXPECT_EQ(drawn(gray.get(), inCmyk), (Bytes{0, 0, 0, 200}));
    }

    const Bytes pixel{40, 200, 90};
    const udi::ImagePtr image = HandleOf(RasterFromBytes(kRasterBGR, 1, 1, pixel));
    image->maskRop = kRopMultiply;
    // Multiplied by the green page, blue 40 and red 90 meet 0 and vanish, while green 200 meets
    // 255 and stays.
    EXPECT_EQ(drawn(image.get(), [](auto& p) { p.matteColor = Spec(kGreen); }), (Bytes{0, 200, 0}));

    // Multiply is still set, but the default page is white and leaves the converted colour as it
    // is.
    image->colorConverter = ColorSystem::ColorConverter::Create(DefaultContext(), nullptr, WideGamutContext());
    const auto rgb = ColorSystem::ColorModel::Rgb;
    const Bytes expected = ReferenceTransform(DefaultContext(), rgb, WideGamutContext(), rgb).Apply(pixel);
    for (size_t i = 0; i < pixel.size(); ++i)
        EXPECT_NEAR(drawn(image.get())[i], expected[i], 1);

    TINT_LIST tints;
    tints.tints.emplace_back(TNTGetNewTintFor6(Spec(kBlack), 1000, TintKind::Invert, Spec(kBlack)));
    gray->tintList = &tints;
    // Inverted, 55 becomes 200 in all three channels.
    EXPECT_EQ(drawn(gray.get()), (Bytes{200, 200, 200}));
}

TEST(RasterImages, BandsOfALargeTurnedImageMeet) {
    // A thin diagonal strip has a large box and few pixels to sample.
    constexpr int kSide = 2600;
    constexpr int kPiece = 96;
    constexpr int kCorner = (kSide - kPiece) / 2;
    const udi::ImagePtr image = HandleOf(RasterOf(GradientPicture(64, 8), kRasterGray));
    image->opacity = 200;
    // Draws the same strip on a page whose lower left pixel is (corner, corner) and returns the 96
    // by 96 pixels from kCorner on, which is 1252.
    const auto draw = [&](int side, int corner) {
        RasterPort port(side, side, [&](auto& p) {
            p.ripPortType = kRipTypeGray;
            p.compositingSpace = ClrColorType::Gray;
            p.mappingRect = Inside(corner, corner, corner + side, corner + side);
        });
        EXPECT_EQ((PlacedImage{image.get(), Inside(0, -20, 3700, 10), Turn(45)}.SendTo(port.BackEnd())), UDIRC_OK);
        const vek::RasterPtr piece = BlankRaster(kRasterGray, kPiece, kPiece);
        // The offset is 1252 on the large page and 0 on the small one, so both calls return the
        // same part of the strip.
        RIPFastBlit(piece.get(), 0, 0, kPiece, kPiece, port.Finish(), kCorner - corner, kCorner - corner);
        return PictureOf(piece.get());
    };
    const Picture unbanded = draw(kPiece, kCorner);
    // Two blank pieces would match as well, so the strip must first be shown to cross this one.
    EXPECT_GT(InkedArea(unbanded), 500);
    EXPECT_TRUE(PicturesMatch(draw(kSide, 0), unbanded, {.levels = 1}));
}

// A file may place and enlarge an image across the whole 32-bit range and clip it to a path as large.
TEST(RasterImages, PlacementsAcrossTheCoordinateRangeGiveAResult) {
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    const udi::ImagePtr image = HandleOf(RasterOf(Picture(4, 4, kRed)));
    // The sides are 2^32 - 1 units long, more than a signed 32-bit difference can hold.
    const VekCrv::RectanglePath whole = VekCrv::BuildRectangle(tagRECT{kMin, kMax, kMax, kMin});
    for (const MATRIX& placement :
         {MATRIX(), Turn(30), TamMath::ConstructScaleMatrix(1e6, 1e6), TamMath::ConstructScaleMatrix(-1, 1)}) {
        for (const bool clipped : {false, true}) {
            for (const uint8_t opacity : {uint8_t{255}, uint8_t{128}}) {
                RasterPort port(32, 32);
                image->opacity = opacity;
                tagRECT rect{kMin, kMax, kMax, kMin};
                MATRIX matrix = placement;
                DISPATTRIB bundle;
                const UDI_IMAGE picture(&bundle, {image.get(), kImageKindOrdinary, &rect, &matrix}, nullptr);
                const UDI_RC result =
                    clipped ? Send(port.BackEnd(), UDI_POLYCURVEIMAGE(picture, whole)) : Send(port.BackEnd(), picture);
                // Refusing is as good as drawing here. What counts is that the call returns, so
                // the pixels are not looked at.
                EXPECT_TRUE(result == UDIRC_OK || result == UDIRC_FAILED) << result;
            }
        }
    }
}

}  // namespace
}  // namespace rip_test
