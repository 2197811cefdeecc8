// Taking the colours of a mesh's nodes from an image: where each node looks, what a mask and spot plates change, and
// what a node outside the image gets.
#include "mesh/mesh_test.h"
#include "support/images.h"
#include "support/platform/rasters.h"
#include "vekplatform/color/device_n.h"

namespace mesh_test {
namespace {

const CLR_COLORSPEC kOutside = CLR_COLORSPEC::MakeRGB(1, 2, 3);

/// Pixel (x, y) of a 5 by 5 picture is RGB 50x, 40y, 9.
Picture Squares() {
    return DrawPicture(5, 5, [](int x, int y) { return Rgba{uint8_t(50 * x), uint8_t(40 * y), 9}; });
}

CLR_COLORSPEC SquareAt(int x, int y) {
    return CLR_COLORSPEC::MakeRGB(50 * x, 40 * y, 9);
}

std::vector<CLR_COLORSPEC> Sampled(UDIIMG* image, tagSIZE size, const std::vector<tagPOINT>& positions = {}) {
    WMeshColors colors;
    EXPECT_TRUE(colors.Create(size));
    EXPECT_TRUE(colors.SampleBitmap(image, positions.empty() ? nullptr : positions.data(), kOutside, DefaultContext()));
    return {colors.Colors().begin(), colors.Colors().end()};
}

TEST(MeshSampling, EachNodeTakesThePixelAtItsPositionOrTheCallersColourOffTheImage) {
    const udi::ImagePtr image = ImageOf(Squares());
    EXPECT_EQ(Sampled(image.get(), {3, 2}, {{0, 0}, {3, 1}, {4, 4}, {2, 3}, {5, 0}, {-1, 2}}),
              (std::vector{SquareAt(0, 0), SquareAt(3, 1), SquareAt(4, 4), SquareAt(2, 3), kOutside, kOutside}));
    // Without positions the nodes spread over the image from corner to corner.
    EXPECT_EQ(Sampled(image.get(), {3, 3}),
              (std::vector{SquareAt(0, 0), SquareAt(2, 0), SquareAt(4, 0), SquareAt(0, 2), SquareAt(2, 2),
                           SquareAt(4, 2), SquareAt(0, 4), SquareAt(2, 4), SquareAt(4, 4)}));

    WMeshColors colors;
    EXPECT_FALSE(colors.SampleBitmap(image.get(), nullptr, kOutside, DefaultContext()));
    ASSERT_TRUE(colors.Create({2, 2}));
    EXPECT_FALSE(colors.SampleBitmap(nullptr, nullptr, kOutside, DefaultContext()));
}

TEST(MeshSampling, AnImageInCmykGivesCmykColours) {
    const udi::ImagePtr image = ImageOf(Squares(), kRasterCMYK);
    for (const CLR_COLORSPEC& color : Sampled(image.get(), {2, 2}))
        EXPECT_EQ(color.GetType(), ClrColorType::Cmyk255);
    for (const CLR_COLORSPEC& color : Sampled(ImageOf(Squares()).get(), {2, 2}))
        EXPECT_EQ(color.GetType(), ClrColorType::Rgb);
}

TEST(MeshSampling, ANodeJustOutsideTheMaskLooksAtTheNearestVisiblePixel) {
    // Visible: the pixels (3, 2), (1, 3), (2, 3), (4, 0) and (4, 1).
    const Picture shown = DrawPicture(5, 5, [](int x, int y) {
        const bool visible = (x == 3 && y == 2) || (y == 3 && (x == 1 || x == 2)) || (x == 4 && y < 2);
        return visible ? Rgba{255, 255, 255} : Rgba{0, 0, 0};
    });
    const udi::ImagePtr image = ImageOf(RasterOf(Squares()), RasterOf(shown));
    const struct {
        tagPOINT at;
        CLR_COLORSPEC sample;
    } cases[] = {
        {{3, 2}, SquareAt(3, 2)},  // visible itself
        {{2, 2}, SquareAt(3, 2)},  // the right neighbour comes before those below
        {{2, 4}, SquareAt(2, 3)},  // above
        {{0, 4}, SquareAt(1, 3)},  // above and to the right
        {{3, 1}, SquareAt(4, 0)},  // above and to the right comes before the right
        {{0, 0}, SquareAt(0, 0)},  // nothing near: the node stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sampled(image.get(), {1, 1}, {c.at}).at(0), c.sample) << c.at.x << ", " << c.at.y;
}

TEST(MeshSampling, SpotPlatesGiveTheirInkAtTheDensityOfThePixel) {
    const CLR_COLORSPEC gold = CLR_COLORSPEC::MakePANTONE(1, 100);
    const CLR_COLORSPEC orange = CLR_COLORSPEC::MakeRGB(200, 100, 50);
    // The spot plate rises from 0 at the left to 255 at the right, over 5 pixels.
    const udi::ImagePtr image = SpotImageOf(DrawPicture(5, 5, [&](int, int) { return Rgba{200, 100, 50}; }), {gold});
    const std::vector<CLR_COLORSPEC> nodes = Sampled(image.get(), {3, 1}, {{0, 0}, {2, 0}, {4, 0}});

    // No spot ink: only the process colour.
    EXPECT_EQ(nodes[0], orange);
    // Both inks: a colour of the two.
    for (const auto& [node, density] : {std::pair{1, 50}, std::pair{2, 100}}) {
        ASSERT_TRUE(nodes[node].IsDeviceN()) << node;
        const WClrColorDeviceN& inks = *nodes[node].GetDeviceN();
        EXPECT_EQ(inks.GetProcessColor(), orange) << node;
        const int spot = inks.GetColorSpace().GetSpotColorPlateIndex(gold);
        ASSERT_GE(spot, 0) << node;
        EXPECT_EQ(inks.GetComponent(spot), density) << node;
    }

    // Spot ink alone on white paper.
    const udi::ImagePtr onPaper = SpotImageOf(DrawPicture(5, 5,
                                                          [](int, int) {
                                                              return Rgba{255, 255, 255};
                                                          }),
                                              {gold}, kRasterCMYK);
    const std::vector<CLR_COLORSPEC> spots = Sampled(onPaper.get(), {2, 1}, {{0, 0}, {3, 0}});
    EXPECT_EQ(spots[0], CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0));
    EXPECT_EQ(spots[1], CLR_COLORSPEC::MakePANTONE(1, 75));
}

}  // namespace
}  // namespace mesh_test
