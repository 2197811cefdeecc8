// The layer, wireframe and silhouette ports.
#include "backend/rip/rip_test.h"
#include "backend/rip/shadow_glue.h"
#include "support/fills.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/image/levels.h"
#include "vekplatform/raster/blit.h"
#include "vekplatform/raster/merge_mode.h"
#include "vekplatform/raster/rect.h"

namespace rip_test {
namespace {

// Drives the ports with one shared set of drawing calls and checks what they leave behind. The
// layer and wireframe tests give RasterPort a port type, draw through its back end, then read its
// pixels or its layer lists. The silhouette tests use a fixture that owns a CShadowRIPGlue and the
// bitmap it works on. Layer images and names are read from the port's parameters, so drawing comes
// first and the checks after it.
void BeginLayer(IUDI& port, const char16_t* name) {
    EXPECT_EQ(Send<UDIMSG_BEGINLAYER>(port, UDIBeginLayerStruct{name}), UDIRC_OK);
}

void EndLayer(IUDI& port) {
    EXPECT_EQ(Send<UDIMSG_ENDLAYER>(port), UDIRC_OK);
}

// Covers the cases the layer lists must tell apart: art outside any layer, a nested layer, an
// empty one and an unnamed one. It runs once on a plain port for reference and once for each layer
// port, so both see identical drawing.
void DrawLayers(IUDI& port) {
    Fill(port, Circle(12, 36, 9.5), kGreen);
    BeginLayer(port, u"shapes");
    Fill(port, Circle(6, 20, 14.2), kRed);
    // The nested layer is expected to get no entry of its own; its circle has to turn up in the
    // image of "shapes".
    BeginLayer(port, u"inner");
    Fill(port, Circle(30, 12, 9), MakeFill(MakeFountain(ClrFountainFillType::Linear)));
    EndLayer(port);
    EndLayer(port);

    // Nothing is drawn in this layer, so it must not appear among the names.
    BeginLayer(port, u"empty");
    EndLayer(port);

    BeginLayer(port, u"picture");
    const udi::ImagePtr image = HandleOf(RasterOf(LetterPicture(12, 12)));
    EXPECT_EQ((PlacedImage{image.get(), Inside(20, 24, 28, 32), TamMath::ConstructScaleMatrix(2, 2)}.SendTo(port)),
              UDIRC_OK);
    EndLayer(port);

    // A null name is expected in the list as an empty string.
    BeginLayer(port, nullptr);
    const tagPOINT rule[] = {Grid::At(2, 30), Grid::At(44, 30)};
    const CLR_COLORSPEC blue = Spec(kBlue);
    port.PolyLine(rule, 2, &blue);
    EndLayer(port);
}

// Pasting the layer images in list order, each into its own rectangle with its alpha, must rebuild
// what the plain port drew, to within 2 levels.
TEST(LayerPort, ImagesAddUpToThePicture) {
    RasterPort reference(48, 48);
    DrawLayers(reference.BackEnd());
    for (const auto& [transparency, format] :
         {std::pair{false, kRipTypeRgb}, {true, kRipTypeRgb}, {false, kRipTypeBgra}}) {
        const auto setup = [&](auto& p) {
            p.keepBackground = true;
            p.rasterizeWithTransparency = transparency;
            p.ripPortType = format;
        };
        RasterPort port(48, 48, setup, UDIPORT_RIPLAYER);
        DrawLayers(port.BackEnd());
        const R_IMG_ENUM type = RIPGetImageType(port.Finish());

        const UDI_LAYER_RIP& layers = port.Params();
        // The first empty name stands for the circle drawn before any layer began, the last for
        // the layer begun with a null name.
        ASSERT_EQ(*layers.layerNames, (std::vector<std::u16string>{u"", u"shapes", u"picture", u""}));
        // The size checks are assertions because front() and at(i) below rely on four entries.
        ASSERT_EQ(layers.layerImages->size(), 4u);
        ASSERT_EQ(layers.layerRects->size(), 4u);
        EXPECT_EQ(layers.layerRects->front(), vek::RRectAt(0, 0, 48, 48));
        EXPECT_FALSE(RIPIsRRectEmpty(layers.layerRects->front()));
        const vek::RasterPtr page = BlankRaster(kRasterBGR, 48, 48);
        for (size_t i = 0; i < 4; ++i) {
            const _RIMAGE* image = layers.layerImages->at(i);
            EXPECT_EQ(RIPGetImageType(image), type);
            const tagRECT whole = vek::RasterRect(image);
            RIPStretchBlitInContext(nullptr, page.get(), layers.layerRects->at(i), image, whole, kRopUseSourceAlpha);
        }
        EXPECT_TRUE(PicturesMatch(PictureOf(page.get()), reference.Pixels(), {.levels = 2}));
    }
}

TEST(LayerPort, LostLayerIsReportedAndLeavesNoName) {
    RasterPort port(8, 8, {}, UDIPORT_RIPLAYER);
    IUDI& rip = port.BackEnd();
    // Ending a layer when none was begun fails.
    EXPECT_EQ(Send<UDIMSG_ENDLAYER>(rip), UDIRC_FAILED);
    BeginLayer(rip, u"vast");
    Fill(rip, Grid::Box(0, 0, 1e6, 1e6), kRed);
    EXPECT_EQ(Send<UDIMSG_ENDLAYER>(rip), UDIRC_FAILED);
    // A good layer after the two failures shows that they don't block the port; only this one ends
    // up in the lists.
    BeginLayer(rip, u"small");
    Fill(rip, Grid::Box(0, 0, 4, 4), kRed);
    EndLayer(rip);
    // One that has not ended yet has neither.
    BeginLayer(rip, u"open");
    Fill(rip, Grid::Box(0, 0, 4, 4), kRed);
    EXPECT_EQ(*port.Params().layerNames, std::vector<std::u16string>{u"small"});
    EXPECT_EQ(port.Params().layerImages->size(), 1u);
}

TEST(WireframePort, LeavesInteriorsUntouched) {
    RasterPort port(48, 16, {}, UDIPORT_RIPWIREFRAME);
    IUDI& rip = port.BackEnd();
    const TOV_FILL fill(Spec(kGreen));
    TOV_OUTLINE outline(Spec(kRed), Grid::Length(4));
    DrawShape(&rip, Grid::Box(2, 2, 10, 12), &fill);
    DrawShape(&rip, Grid::Box(14, 2, 22, 12), &fill, &outline);
    // An outline is accepted as built but refused once it is dot-dash. Filled text is refused only
    // while wireframe is on.
    EXPECT_TRUE(CanDraw(rip, outline));
    outline.ModifyType(kOutlineDotDash, true);
    EXPECT_FALSE(CanDraw(rip, outline));
    EXPECT_FALSE(CanDraw(rip, kEffectFilledText));

    Send<UDIMSG_SETWIREFRAME>(rip, 0);
    DrawShape(&rip, Grid::Box(26, 2, 34, 12), &fill);
    // Even with wireframe off, PolyFill leaves its inside alone: red is expected at x = 38, white
    // at x = 40.
    rip.PolyFill(Grid::Box(38.5, 2, 46, 12).points.data(), 5, &outline.color);
    EXPECT_TRUE(CanDraw(rip, kEffectFilledText));

    const Picture picture = port.Pixels();
    const Rgba edges[] = {kBlack, kRed, kGreen, kRed};
    // The boxes sit 12 pixels apart, so edges are read at x = 2, 14, 26, 38 and insides at 4, 16,
    // 28, 40. Only the third, drawn with wireframe off, is filled.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(picture.At(2 + 12 * i, 7), edges[i]) << i;
        EXPECT_EQ(picture.At(4 + 12 * i, 7), i == 2 ? kGreen : kWhite) << i;
    }
}

TEST(WireframePort, FadesImagesAndLeavesTheCallersRecords) {
    RasterPort port(32, 16, {}, UDIPORT_RIPWIREFRAME);
    const udi::ImagePtr color = HandleOf(RasterOf(Picture(8, 8, kBlue)));
    const udi::ImagePtr gray = HandleOf(RasterOf(Picture(8, 8, kBlack), kRasterGray));
    const udi::ImagePtr mono = HandleOf(RasterOf(Picture(8, 8, kBlack), kRasterMono));
    // A setting other than the usual one, so the check at the end can tell whether drawing changed
    // the caller's image.
    gray->maskRop = kRopScreen;
    const TOV_OUTLINE outline(Spec(kRed), 1);
    PlacedImage images[] = {
        {color.get(), Inside(0, 0, 8, 8)},
        {gray.get(), Inside(8, 0, 16, 8)},
        {mono.get(), Inside(16, 0, 24, 8), {}, {}, kImageKindOneBit, DISPATTRIB(nullptr, &outline)}};
    for (PlacedImage& image : images)
        EXPECT_EQ(image.SendTo(port.BackEnd()), UDIRC_OK);

    const Picture picture = port.Pixels();
    EXPECT_EQ(picture.At(4, 4).red, picture.At(4, 4).blue);
    // A grey g at half opacity over white shows as (g + 255) / 2, so 130 to 190 admits a g from 5
    // to 125. Black gives 128, as the grey image shows.
    EXPECT_NEAR(picture.At(4, 4).red, 160, 30);
    EXPECT_EQ(picture.At(12, 4), (Rgba{128, 128, 128}));
    // The one-bit image is not faded, and it comes out black despite its red outline.
    EXPECT_EQ(picture.At(20, 4), kBlack);
    EXPECT_EQ(gray->opacity, 255);
    EXPECT_EQ(gray->maskRop, kRopScreen);
    EXPECT_EQ(images[2].bundle.GetPrimaryOutline(), &outline);
}

// A preview is made from the level nearest to a quarter of the device's width, or an eighth for an image whose
// larger side has 4001 pixels or more. Each level is painted a grey of its own, which shows at half opacity.
TEST(WireframePort, PreviewsComeFromTheLevelOfAQuarterOrAnEighthOfTheDevice) {
    const struct {
        int32_t baseWidth;
        int32_t baseHeight;
        int32_t deviceWidth;
        int32_t levelWidth;
    } cases[] = {{400, 300, 200, 50}, {4001, 40, 800, 100}, {4000, 40, 800, 200}, {300, 4001, 800, 100}};
    constexpr int32_t kLevelWidths[] = {50, 100, 200};
    // Levels 0, 1 and 2 get 20, 100 and 180, which show as 137, 177 and 217, far enough apart for
    // a tolerance of 2.
    const auto grayOf = [](size_t level) { return static_cast<uint8_t>(20 + 80 * level); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.baseWidth) + " x " + std::to_string(c.baseHeight));
        RasterPort port(c.deviceWidth, 8, {}, UDIPORT_RIPWIREFRAME);
        const udi::ImagePtr image = HandleOf(BlankRaster(kRasterBGR, c.baseWidth, c.baseHeight));
        // The base image is white, so a preview taken from it would show 255 and match no level.
        RIPMemsetData(UDIIMGGetBaseImage(image.get()), 255);
        for (size_t i = 0; i < std::size(kLevelWidths); ++i) {
            // Integer division can reach zero: 40 * 50 / 4001 is 0, hence the minimum of 1.
            const int32_t height = std::max(1, c.baseHeight * kLevelWidths[i] / c.baseWidth);
            UDIIMG_LEVEL* level = UDIIMGBuildLevel(image.get(), kLevelWidths[i], height, true);
            ASSERT_TRUE(level);
            RIPMemsetData(level->image(), grayOf(i));
        }
        PlacedImage placed{image.get(), Inside(0, 0, c.deviceWidth, 8)};
        ASSERT_EQ(placed.SendTo(port.BackEnd()), UDIRC_OK);
        // The position of a width in kLevelWidths is also the number its grey was made from.
        const size_t expected = std::ranges::find(kLevelWidths, c.levelWidth) - std::begin(kLevelWidths);
        EXPECT_NEAR(port.Pixels().At(c.deviceWidth / 2, 4).red, (grayOf(expected) + 255) / 2, 2);
    }
}

// The port puts its bitmap in m_params.workingImage, where Row can read it while drawing goes on.
// m_params is declared before m_port because the port is built from it.
class SilhouettePort : public testing::Test {
protected:
    ~SilhouettePort() override { Finish(); }

    // Destroys the port before taking over the bitmap. The pointer is cleared, so a second call,
    // such as the destructor's, returns null and frees nothing twice.
    vek::RasterPtr Finish() {
        m_port.reset();
        return vek::RasterPtr(std::exchange(m_params.workingImage, nullptr));
    }

    /// The middle row, with '#' for a set bit.
    std::string Row() const {
        const Picture picture = PictureOf(m_params.workingImage);
        std::string row;
        for (int x = 0; x < picture.width; ++x)
            row += picture.At(x, 4) == kWhite ? '#' : '.';
        return row;
    }

    // Marks the image's area instead of drawing it; SendTo is the ordinary drawing.
    UDI_RC Mark(PlacedImage& placed) {
        return m_port->DrawRasterSilhouette(placed.image, &placed.rect, &placed.matrix, nullptr);
    }

    UDI_LAYER_RIP m_params = RasterPort::DefaultParams(16, 8);
    std::unique_ptr<CShadowRIPGlue> m_port = std::make_unique<CShadowRIPGlue>(m_params);
};

TEST_F(SilhouettePort, ImagesSetBitsAndLaterDrawingClearsThem) {
    const udi::ImagePtr image = HandleOf(RasterOf(Picture(4, 4, kBlack)));
    // The matrix scales from the rectangle's corner: a width of 6 from x = 2 becomes 12 and covers
    // x = 2 to 13.
    PlacedImage placed{image.get(), Inside(2, 2, 8, 5), TamMath::ConstructScaleMatrix(2, 2)};
    EXPECT_EQ(placed.SendTo(*m_port), UDIRC_OK);
    EXPECT_EQ(Row(), "................");
    EXPECT_EQ(Mark(placed), UDIRC_OK);
    EXPECT_EQ(Row(), "..############..");

    // White still clears, at x = 3 and 4, while the empty fill after it clears nothing.
    Fill(*m_port, Grid::Box(3, 0, 5, 8), kWhite);
    Fill(*m_port, Grid::Box(0, 0, 16, 8), TOV_FILL());
    PushClip(*m_port, Grid::Box(7, 0, 11, 8));
    // The clips intersect, so the fountain fill clears only x = 7 and 8. Popping this one leaves 7
    // to 10 for the image to clear.
    PushClip(*m_port, Grid::Box(0, 0, 9, 8));
    Fill(*m_port, Grid::Box(0, 0, 16, 8), MakeFill(MakeFountain(ClrFountainFillType::Radial)));
    EXPECT_EQ(Row(), "..#..##..#####..");
    PopClip(*m_port);
    EXPECT_EQ(placed.SendTo(*m_port), UDIRC_OK);
    EXPECT_EQ(Row(), "..#..##....###..");
    EXPECT_EQ(RIPGetImageType(Finish().get()), kRasterMono);
}

TEST_F(SilhouettePort, SoftMaskCountsWhereItShowsAnythingWithinTheLastLensClip) {
    const udi::ImagePtr image =
        HandleOf(RasterOf(Picture(4, 1, kRed)), RasterFromBytes(kRasterCoverage, 4, 1, {255, 0, 1, 90}));
    PlacedImage placed{image.get(), Inside(0, 0, 16, 8)};
    const TOV_FILL fill(Spec(kRed));
    const TOV_LENS lens{.kind = LensKind::Bitmap};
    PushClip(*m_port, Grid::Box(2, 0, 14, 8));
    DrawShape(m_port.get(), Grid::Box(0, 0, 16, 8), &fill, nullptr, &lens);
    // The clip is gone before Mark runs, yet the lens drawn under it still limits the marks to x =
    // 2 to 13.
    PopClip(*m_port);
    EXPECT_EQ(Mark(placed), UDIRC_OK);
    EXPECT_EQ(Row(), "..##....######..");
    // Here ordinary drawing of the masked image leaves the bits set, unlike the unmasked image in
    // the test before.
    EXPECT_EQ(placed.SendTo(*m_port), UDIRC_OK);
    EXPECT_EQ(Row(), "..##....######..");
    placed.image = nullptr;
    EXPECT_EQ(Mark(placed), UDIRC_FAILED);
}

TEST_F(SilhouettePort, CallersImageOnlyGivesTheSize) {
    // Frees the fixture's own bitmap before workingImage is overwritten, which would otherwise
    // leak it.
    Finish();
    const vek::RasterPtr callers = RasterOf(Picture(5, 3, kRed));
    m_params.createDestinationImage = false;
    m_params.workingImage = callers.get();
    m_port = std::make_unique<CShadowRIPGlue>(m_params);
    // The port works on a new, blank bitmap of 5 by 3, so Finish frees that one while callers
    // keeps its own, still red.
    EXPECT_TRUE(PicturesMatch(PictureOf(Finish().get()), Picture(5, 3, kBlack)));
    EXPECT_EQ(PictureOf(callers.get()).At(0, 0), kRed);
}

}  // namespace
}  // namespace rip_test
