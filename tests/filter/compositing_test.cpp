// The bitmap-compositing filter: groups under group lenses, transparencies and images that the port below cannot
// draw, composed in raster and checked against the blend that they stand for.
#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <tuple>

#include "filter/compositing/bitmap_filter.h"
#include "filter/compositing/raster_fill.h"
#include "include/core/SkCanvas.h"
#include "include/core/SkSurface.h"
#include "port/send.h"
#include "support/failing_allocation.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/path_oracle.h"
#include "support/platform/colors.h"
#include "support/platform/picture_match.h"
#include "support/platform/rasters.h"
#include "support/raster_port.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/fill/hatch.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/create.h"
#include "vekgfx/port.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/math/matrix.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/merge_mode.h"

namespace {

using namespace support;
using namespace VekGfx;

constexpr int kSize = 48;
const Rgba kWhite{255, 255, 255};
// Pure red at half strength over white: red stays 255, while green and blue come to 255 / 2,
// rounded to 128.
const Rgba kHalfRed{255, 128, 128};
const CLR_COLORSPEC kRedSpec = CLR_COLORSPEC::MakeRGB(255, 0, 0);
const CLR_COLORSPEC kWhiteSpec = CLR_COLORSPEC::MakeRGB(255, 255, 255);

/// A uniform transparency of `percent`.
TOV_LENS Transparency(double percent, const TOV_FILL* fill) {
    TOV_LENS lens;
    lens.kind = LensKind::Bitmap;
    lens.bitmap.fill = const_cast<TOV_FILL*>(fill);
    lens.bitmap.startPercent = percent;
    lens.bitmap.endPercent = percent;
    lens.bitmap.target = LensTarget::FillAndOutline;
    return lens;
}

/// Answers the request for the picture of an area with another reference to `image`, which covers `extent`.
std::function<int64_t(void*, void*)> AnswerAreaImage(const udi::ImagePtr& image, const tagRECT& extent) {
    return [&image, extent](void* a, void*) {
        auto& asked = *static_cast<udi::AreaImageRequest*>(a);
        asked.image = UDIIMGDuplicateHandle(image.get());
        if (asked.extent)
            *asked.extent = extent;
        return int64_t{1};
    };
}

/// Either back end, with its chain, drawn on white.
struct Surface {
    std::function<Picture()> pixels;
    IUDI* port = nullptr;
};

// Runs one set of tests over the Skia port and over the raster port, with the same calls and the
// same expected colours. One of the two port holders is filled, and m_port points into it. A white
// square over the whole area is drawn first, so that transparency has a known background to mix
// with.
class OnBothBackEnds : public testing::TestWithParam<UDIPORT_TYPE> {
protected:
    OnBothBackEnds() {
        m_groupProperties.bbox = &m_groupBox;
        if (GetParam() == UDIPORT_SKIA) {
            m_skia = std::make_unique<SkiaPort>(kSize, kSize);
            m_port = m_skia->get();
        } else {
            m_raster = std::make_unique<RasterPort>(kSize, kSize);
            m_port = m_raster->get();
        }
        DrawShape(m_port, PixelGrid::Box(0, 0, kSize, kSize), &m_white);
    }

    Picture Pixels() { return m_skia ? m_skia->Pixels() : m_raster->Pixels(); }

    /// Opens a group over the box of the two squares below and gives it `lens`.
    void BeginGroupWithLens(const UDIGROUPLENS& lens) {
        ASSERT_EQ(UDIBeginGroup(m_port, &m_groupProperties), UDIRC_OK);
        ASSERT_EQ(UDIBeginGroupLens(m_port, &lens), UDIRC_OK);
    }

    /// Two opaque red squares that overlap, in a group whose lens makes it `percent` transparent.
    void DrawGroup(double percent, int nesting = 1) {
        const UDIGROUPLENS groupLens{Transparency(percent, &m_lensFill)};
        for (int level = 0; level < nesting; ++level)
            ASSERT_NO_FATAL_FAILURE(BeginGroupWithLens(groupLens));
        DrawShape(m_port, PixelGrid::Box(8, 8, 32, 32), &m_red);
        DrawShape(m_port, PixelGrid::Box(16, 16, 40, 40), &m_red);
        for (int level = 0; level < nesting; ++level)
            ASSERT_EQ(UDIEndGroup(m_port), UDIRC_OK);
    }

    TOV_FILL m_white{kWhiteSpec};
    TOV_FILL m_red{kRedSpec};
    TOV_FILL m_lensFill{kWhiteSpec};
    // The group's box encloses both squares drawn by DrawGroup. Its lower right and upper left
    // corners stay empty, and the tests probe such a corner to see that a group leaves its
    // untouched pixels alone.
    tagRECT m_groupBox = PixelGrid::Rect(8, 8, 40, 40);
    OBJECT_PROP m_groupProperties;
    std::unique_ptr<SkiaPort> m_skia;
    std::unique_ptr<RasterPort> m_raster;
    IUDI* m_port = nullptr;
};

// The group is mixed in once, as a finished picture. If each square were faded by itself, the
// overlap at (24, 24) would come out as (255, 64, 64), but it has to look like the rest.
TEST_P(OnBothBackEnds, HalfTransparentGroupBlendsOnceWhereItsShapesOverlap) {
    DrawGroup(50);
    const Picture picture = Pixels();
    EXPECT_LE(ColorDistance(picture.At(12, 12), kHalfRed), 3) << picture.At(12, 12);
    EXPECT_LE(ColorDistance(picture.At(24, 24), kHalfRed), 3) << picture.At(24, 24);  // the overlap
    EXPECT_LE(ColorDistance(picture.At(36, 36), kHalfRed), 3) << picture.At(36, 36);
    EXPECT_LE(ColorDistance(picture.At(36, 12), kWhite), 3) << picture.At(36, 12);  // inside the group, not drawn
    EXPECT_LE(ColorDistance(picture.At(4, 4), kWhite), 3) << picture.At(4, 4);
}

TEST_P(OnBothBackEnds, NestedGroupLensesMultiply) {
    DrawGroup(50, 2);
    const Picture picture = Pixels();
    // Half of a half leaves a quarter of the red: green and blue fall from 255 by about 64 to 191.
    const Rgba quarterRed{255, 191, 191};
    EXPECT_LE(ColorDistance(picture.At(24, 24), quarterRed), 4) << picture.At(24, 24);
    EXPECT_LE(ColorDistance(picture.At(36, 12), kWhite), 3) << picture.At(36, 12);
}

// A second lens in the same group closes off what was drawn under the first. The second square is
// then laid over that result: where they overlap, green and blue go from 255 to 128 and then to
// 64. One end of group is enough for both lenses.
TEST_P(OnBothBackEnds, SecondGroupLensOnAGroupDrawsTheFirstOnesResultFirst) {
    const UDIGROUPLENS groupLens{Transparency(50, &m_lensFill)};
    ASSERT_NO_FATAL_FAILURE(BeginGroupWithLens(groupLens));
    DrawShape(m_port, PixelGrid::Box(8, 8, 32, 32), &m_red);
    ASSERT_EQ(UDIBeginGroupLens(m_port, &groupLens), UDIRC_OK);
    DrawShape(m_port, PixelGrid::Box(16, 16, 40, 40), &m_red);
    ASSERT_EQ(UDIEndGroup(m_port), UDIRC_OK);
    const Picture picture = Pixels();
    const Rgba threeQuartersRed{255, 64, 64};
    EXPECT_LE(ColorDistance(picture.At(12, 12), kHalfRed), 3) << picture.At(12, 12);
    EXPECT_LE(ColorDistance(picture.At(24, 24), threeQuartersRed), 4) << picture.At(24, 24);
    EXPECT_LE(ColorDistance(picture.At(36, 36), kHalfRed), 3) << picture.At(36, 36);
}

// The lens has no fill to tell how the transparency is spread, so its percentage has to hold
// evenly. The empty corner at (36, 36) makes sure that nothing but the square is affected.
TEST_P(OnBothBackEnds, GroupLensWithoutAFillFadesAsAUniformOne) {
    ASSERT_NO_FATAL_FAILURE(BeginGroupWithLens(UDIGROUPLENS{Transparency(50, nullptr)}));
    DrawShape(m_port, PixelGrid::Box(8, 8, 32, 32), &m_red);
    ASSERT_EQ(UDIEndGroup(m_port), UDIRC_OK);
    const Picture picture = Pixels();
    EXPECT_LE(ColorDistance(picture.At(20, 20), kHalfRed), 3) << picture.At(20, 20);
    EXPECT_LE(ColorDistance(picture.At(36, 36), kWhite), 3) << picture.At(36, 36);
}

/// A half transparent group on a blue canvas. A group that starts with an object bracket is drawn over its background
/// from the start; any other is drawn alone until it needs the background.
Picture GroupOnBlue(bool overBackgroundFromTheStart, const std::function<void(IUDI*)>& content,
                    const SkiaPort::Setup& setup = {}, const TOV_LENS* lens = nullptr) {
    SkiaPort canvas(kSize, kSize, setup);
    const TOV_FILL blue(CLR_COLORSPEC::MakeRGB(40, 90, 200));
    DrawShape(canvas, PixelGrid::Box(0, 0, kSize, kSize), &blue);
    tagRECT box = PixelGrid::Rect(4, 4, 44, 44);
    OBJECT_PROP properties;
    properties.bbox = &box;
    const TOV_FILL white(kWhiteSpec);
    const UDIGROUPLENS groupLens{lens ? *lens : Transparency(50, &white)};
    EXPECT_EQ(UDIBeginGroup(canvas, &properties), UDIRC_OK);
    EXPECT_EQ(UDIBeginGroupLens(canvas, &groupLens), UDIRC_OK);
    // An empty object bracket, opened and closed before the content, is enough to make the filter
    // start the group over its background. It draws nothing itself, so the two pictures differ in
    // the way they were made and not in what they hold.
    if (overBackgroundFromTheStart) {
        EXPECT_EQ(UDIBeginObject(canvas, nullptr), UDIRC_OK);
        EXPECT_EQ(UDIEndObject(canvas), UDIRC_OK);
    }
    content(canvas);
    EXPECT_EQ(UDIEndGroup(canvas), UDIRC_OK);
    return canvas.Pixels();
}

// The two ways must agree to within 2 levels, also along the curved edge and under the shape with
// a transparency of its own. The probe at (12, 12) then fixes the colour itself: red over (40, 90,
// 200) at one half gives (148, 45, 100).
TEST(GroupDrawnAlone, GivesThePictureOfTheGroupDrawnOverItsBackground) {
    const TOV_FILL red(kRedSpec);
    const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 160, 0));
    const TOV_LENS faded = Transparency(40, &red);
    const auto content = [&](IUDI* port) {
        // Curved edges, a shape of its own transparency and overlaps.
        DrawShape(port, VekCrv::BuildCircle(PixelGrid::At(18, 18), PixelGrid::Length(12.3)), &red);
        DrawShape(port, PixelGrid::Box(20.5, 20.5, 40.5, 40.5), &green, nullptr, &faded);
    };
    const Picture alone = GroupOnBlue(false, content);
    EXPECT_TRUE(PicturesMatch(alone, GroupOnBlue(true, content), {.levels = 2}));
    const Rgba halfRedOnBlue{148, 45, 100};
    EXPECT_LE(ColorDistance(alone.At(12, 12), halfRedOnBlue), 3) << alone.At(12, 12);
}

TEST(GroupDrawnAlone, GroupsInTurnLandAsSkiasOwnLayersDo) {
    // Groups of one size take over the canvas of the one before, at their own place, as it would be new; a group of
    // another size takes a canvas of its own. Each must come out as a layer of Skia's own at the same opacity.
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    struct Box {
        int left, bottom, right, top;
    };
    // The first two groups are 20 pixels square. The third is 30 by 24. The last two are 20 square
    // again, and the final one draws nothing, so anything left over from an earlier group's canvas
    // would show up there.
    const struct {
        Box group;
        std::vector<Box> squares;
    } groups[] = {
        {{2, 2, 22, 22}, {{2, 2, 12, 12}, {14, 14, 22, 22}}},
        {{30, 4, 50, 24}, {{34, 6, 40, 12}}},
        {{10, 20, 40, 44}, {{10, 20, 40, 24}, {36, 20, 40, 44}}},
        {{40, 26, 60, 46}, {{42, 28, 58, 30}, {40, 40, 44, 46}}},
        {{4, 26, 24, 46}, {}},
    };
    const TOV_FILL white(kWhiteSpec);
    const UDIGROUPLENS groupLens{Transparency(50, &white)};
    constexpr uint8_t kHalfAlpha = 128;  // What is left of 255 at 50 per cent.
    const Rgba colors[] = {{255, 0, 0}, {0, 0, 255}};

    // In Skia's native order the canvas takes the pictures as Skia's own layers do.
    SkiaPort port(kWidth, kHeight, [](UDI_SKIA_PARAM& params) {
        params.colorType = kN32_SkColorType == kRGBA_8888_SkColorType ? UDI_SKIA_PARAM::ColorType::Rgba
                                                                      : UDI_SKIA_PARAM::ColorType::Bgra;
    });
    DrawShape(port, PixelGrid::Box(0, 0, kWidth, kHeight), &white);
    // The measure is drawn side by side with the port: for each group Skia opens a layer of its
    // own, takes the same squares, and restores where the port ends its group.
    const sk_sp<SkSurface> expected = SkSurfaces::Raster(SkImageInfo::MakeN32Premul(kWidth, kHeight));
    SkCanvas& canvas = *expected->getCanvas();
    canvas.clear(SK_ColorWHITE);
    for (const auto& [group, squares] : groups) {
        tagRECT box = PixelGrid::Rect(group.left, group.bottom, group.right, group.top);
        OBJECT_PROP properties;
        properties.bbox = &box;
        ASSERT_EQ(UDIBeginGroup(port, &properties), UDIRC_OK);
        ASSERT_EQ(UDIBeginGroupLens(port, &groupLens), UDIRC_OK);
        SkPaint layer;
        layer.setAlpha(kHalfAlpha);
        // Row 0 of both pictures is the bottom of the page.
        const SkRect bounds = SkRect::MakeLTRB(group.left, group.bottom, group.right, group.top);
        canvas.saveLayer(&bounds, &layer);
        for (size_t i = 0; i < squares.size(); ++i) {
            const auto [left, bottom, right, top] = squares[i];
            // Squares in a group alternate between red and blue. Where two of them overlap, the
            // later one has to win before the layer is faded.
            const Rgba color = colors[i % 2];
            const TOV_FILL fill(CLR_COLORSPEC::MakeRGB(color.red, color.green, color.blue));
            ASSERT_EQ(DrawShape(port, PixelGrid::Box(left, bottom, right, top), &fill), UDIRC_OK);
            canvas.drawRect(SkRect::MakeLTRB(left, bottom, right, top),
                            SkPaint(SkColor4f::FromColor(SkColorSetRGB(color.red, color.green, color.blue))));
        }
        canvas.restore();
        ASSERT_EQ(UDIEndGroup(port), UDIRC_OK);
    }
    // With the channel order matched above, nothing is allowed for rounding: every pixel has to be
    // equal to that of Skia's own layers.
    EXPECT_TRUE(PicturesMatch(port.Pixels(), PixelsOf(*expected), {.levels = 0}));
}

// A merge mode that reads the background cannot work on a group drawn on an empty canvas. The
// group begins alone with the red square, and the multiplying shape forces it over to the
// background, without losing the red that was already drawn.
TEST(GroupDrawnAlone, TurnsToTheBackgroundWhenAShapeMergesWithIt) {
    const TOV_FILL red(kRedSpec);
    const TOV_FILL yellow(CLR_COLORSPEC::MakeRGB(255, 255, 0));
    TOV_LENS multiply = Transparency(0, &yellow);
    multiply.bitmap.mergeMode = kRopMultiply;
    const auto content = [&](IUDI* port) {
        DrawShape(port, PixelGrid::Box(8, 8, 24, 24), &red);
        DrawShape(port, PixelGrid::Box(16, 16, 40, 40), &yellow, nullptr, &multiply);
    };
    // The red square drawn alone lies under the yellow one, which multiplies with it and with the blue.
    const Picture turned = GroupOnBlue(false, content);
    EXPECT_TRUE(PicturesMatch(turned, GroupOnBlue(true, content), {.levels = 2}));
    const Rgba halfRedOnBlue{148, 45, 100};
    // Yellow times the blue (40, 90, 200) keeps red and green and takes blue to 0, which gives
    // (40, 90, 0). At one half over the blue itself, that becomes (40, 90, 100).
    const Rgba blueMultipliedHalfway{40, 90, 100};
    EXPECT_LE(ColorDistance(turned.At(12, 12), halfRedOnBlue), 3) << turned.At(12, 12);
    EXPECT_LE(ColorDistance(turned.At(20, 20), halfRedOnBlue), 3) << turned.At(20, 20);  // yellow times red is red
    EXPECT_LE(ColorDistance(turned.At(32, 32), blueMultipliedHalfway), 3) << turned.At(32, 32);
}

// Painting the pattern sends messages that do not belong to the group, in the middle of one of its
// shapes. The group must take them in its stride, with a plain tile and also with a tile that
// opens a lens group of its own. The red square drawn after the pattern shows that the group still
// receives shapes.
TEST(GroupDrawnAlone, KeepsAShapeWhoseDrawingSendsMessagesOfItsOwn) {
    // A pattern's tile is drawn on a port of its own, which the chain is told of from the top while the shape is drawn.
    // A group of the tile's own stays on the tile's port.
    using DrawTile = int (*)(IUDI*, HMEM);
    // Both tiles have to be plain function pointers for the fill, so they capture nothing and make
    // their colours inside.
    const DrawTile plainTile = [](IUDI* port, HMEM) {
        const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 160, 0));
        return DrawShape(port, PixelGrid::Box(0, 0, 8, 8), &green) == UDIRC_OK ? 1 : 0;
    };
    const DrawTile groupedTile = [](IUDI* port, HMEM) {
        tagRECT box = PixelGrid::Rect(0, 0, 8, 8);
        OBJECT_PROP properties;
        properties.bbox = &box;
        const TOV_FILL white(kWhiteSpec);
        const UDIGROUPLENS opaque{Transparency(0, &white)};
        const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 160, 0));
        const bool drawn = UDIBeginGroup(port, &properties) == UDIRC_OK &&
                           UDIBeginGroupLens(port, &opaque) == UDIRC_OK &&
                           DrawShape(port, PixelGrid::Box(0, 0, 8, 8), &green) == UDIRC_OK;
        // The end is sent before the result is looked at, so the tile's group is closed even if
        // its lens or its shape has failed. The tile counts as drawn when both went well.
        return UDIEndGroup(port) == UDIRC_OK && drawn ? 1 : 0;
    };
    for (const DrawTile draw : {plainTile, groupedTile}) {
        SCOPED_TRACE(draw == plainTile ? "plain tile" : "tile with a group lens");
        TOV_FILL pattern = MakeFill(TovFillType::Vector);
        *pattern.GetTOVTiling() = {PixelGrid::Length(8), PixelGrid::Length(8), 0, 0, 0, 0};
        pattern.GetPicture()->mappingRect = PixelGrid::Rect(0, 0, 8, 8);
        pattern.GetPicture()->draw = draw;
        const TOV_FILL red(kRedSpec);
        const auto content = [&](IUDI* port) {
            DrawShape(port, PixelGrid::Box(8, 8, 24, 24), &red);
            DrawShape(port, PixelGrid::Box(16, 16, 40, 40), &pattern);
            DrawShape(port, PixelGrid::Box(32, 8, 40, 16), &red);
        };
        // The canvas draws the tiles itself.
        const auto tiles = [](UDI_SKIA_PARAM& params) { params.extendedRendering = true; };
        const Picture alone = GroupOnBlue(false, content, tiles);
        EXPECT_TRUE(PicturesMatch(alone, GroupOnBlue(true, content, tiles), {.levels = 2}));
        // Green (0, 160, 0) at one half over (40, 90, 200) gives (20, 125, 100).
        const Rgba halfGreenOnBlue{20, 125, 100};
        EXPECT_LE(ColorDistance(alone.At(30, 30), halfGreenOnBlue), 3) << alone.At(30, 30);
        const Rgba halfRedOnBlue{148, 45, 100};
        EXPECT_LE(ColorDistance(alone.At(36, 12), halfRedOnBlue), 3) << alone.At(36, 12);
    }
}

// The background of a group is what lay below it when it began, not what lies there later. In the
// middle of the group, after the red square, accumulated green is brought down to the canvas. The
// yellow square that follows must still multiply with the blue, while the finished group is laid
// on the green.
TEST(GroupDrawnAlone, MergesWithTheBackgroundThatLayBelowItWhenItBegan) {
    // Green pixels accumulated for a lens wait over the right half of the canvas; the end of a page brings them down.
    const udi::ImagePtr accumulated = ImageOf(RasterOf(Picture(kSize, kSize, {0, 160, 0})));
    // One byte of coverage for each pixel: columns 0 to 23 of each row are 0 and columns 24 to 47
    // are 255, so the silhouette marks the right half.
    std::vector<uint8_t> rightHalf(size_t{kSize} * kSize, 0);
    for (size_t row = 0; row < size_t{kSize}; ++row)
        std::fill_n(rightHalf.begin() + static_cast<std::ptrdiff_t>((row * kSize) + (kSize / 2)), kSize / 2, 255);
    const udi::ImagePtr silhouette = ImageOf(RasterFromBytes(kRasterCoverage, kSize, kSize, rightHalf));
    RecordingBackEnd accumulation;
    RecordingBackEnd shadow;
    accumulation.script.requests[kReqAreaImage] = AnswerAreaImage(accumulated, PixelGrid::Rect(0, 0, kSize, kSize));
    shadow.script.requests[kReqAreaImage] = AnswerAreaImage(silhouette, PixelGrid::Rect(0, 0, kSize, kSize));

    const TOV_FILL red(kRedSpec);
    const TOV_FILL yellow(CLR_COLORSPEC::MakeRGB(255, 255, 0));
    TOV_LENS multiply = Transparency(0, &yellow);
    multiply.bitmap.mergeMode = kRopMultiply;
    const auto content = [&](IUDI* port) {
        auto* filter = dynamic_cast<CBitmapFilter*>(port->GetFilter(UDIPORT_BITMAPFILTER));
        ASSERT_TRUE(filter);
        auto shadowParams = std::make_unique<UDI_RIP_PORT_PARAM>();
        shadowParams->Reset();
        shadowParams->mappingRect = PixelGrid::Rect(0, 0, kSize, kSize);
        const tagRECT covered[] = {PixelGrid::Rect(24, 0, kSize, kSize)};
        // The accumulated picture and its silhouette come from two back ends that live on the
        // stack of the test. They answer the requests for areas, and the flag says that their
        // pixels are to be brought down.
        filter->SetShadowRaster(&accumulation, nullptr, &shadow, std::move(shadowParams), true, covered);
        DrawShape(port, PixelGrid::Box(8, 8, 24, 24), &red);
        EXPECT_EQ(UDIEndPage(port), UDIRC_OK);
        DrawShape(port, PixelGrid::Box(16, 16, 40, 40), &yellow, nullptr, &multiply);
        // The filter holds pointers to back ends and data that end with the test, so they are
        // taken away again before the content is finished.
        filter->SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {});
    };
    const Picture alone = GroupOnBlue(false, content);
    EXPECT_TRUE(PicturesMatch(alone, GroupOnBlue(true, content), {.levels = 2}));
    // The green lies below the group, where the group draws nothing too. The yellow square multiplied the blue, and
    // lies half transparent on the green.
    const Rgba green{0, 160, 0};
    EXPECT_LE(ColorDistance(alone.At(28, 6), green), 2) << alone.At(28, 6);
    // Yellow times blue is (40, 90, 0), and one half of that over the green (0, 160, 0) gives (20,
    // 125, 0). Had the square multiplied with the green instead, its red would be 0.
    const Rgba blueMultipliedOnGreen{20, 125, 0};
    EXPECT_LE(ColorDistance(alone.At(36, 20), blueMultipliedOnGreen), 3) << alone.At(36, 20);
}

// Both ways of drawing the group are run through the route where the lens is composed in raster,
// and the result is also held against the canvas that draws the lens itself. That last comparison
// allows one level more than the first.
TEST(GroupDrawnAlone, KeepsItsTransparencyUnderALensComposedHere) {
    // The canvas refuses fountain transparencies at a limited resolution, so the filter composes the group's
    // picture with the lens in raster.
    const TOV_FILL red(kRedSpec);
    const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 160, 0));
    const TOV_LENS faded = Transparency(40, &red);
    const auto content = [&](IUDI* port) {
        DrawShape(port, VekCrv::BuildCircle(PixelGrid::At(18, 18), PixelGrid::Length(12.3)), &red);
        DrawShape(port, PixelGrid::Box(20.5, 20.5, 40.5, 40.5), &green, nullptr, &faded);
    };
    const TOV_FILL fountain = MakeFill(MakeFountain(ClrFountainFillType::Linear));
    // The transparency runs from 0 to 100 per cent along the fountain, so the lens has every
    // strength somewhere in the group.
    TOV_LENS lens = Transparency(0, &fountain);
    lens.bitmap.endPercent = 100;
    const auto limited = [](UDI_SKIA_PARAM& params) { params.limitEffectResolution = true; };
    const Picture alone = GroupOnBlue(false, content, limited, &lens);
    const Picture over = GroupOnBlue(true, content, limited, &lens);
    EXPECT_TRUE(PicturesMatch(alone, over, {.levels = 2}));
    // The soft edges stay as soft as where the canvas draws the lens itself.
    EXPECT_TRUE(PicturesMatch(over, GroupOnBlue(true, content, {}, &lens), {.levels = 3}));
    const Rgba blue{40, 90, 200};
    // These points lie inside the group's box from 4 to 44 but outside the circle and the green
    // square. The blue must be left as it was there, even though the lens covers them.
    for (const auto& [x, y] : {std::pair{6, 40}, std::pair{40, 6}, std::pair{20, 42}})
        EXPECT_LE(ColorDistance(alone.At(x, y), blue), 2) << x << ", " << y << ": " << alone.At(x, y);
}

/// A transparency laid over a red square on white, by the canvas port itself and by the filter above a raster port.
Picture SquareUnder(IUDI* port, const TOV_LENS& lens, const std::function<Picture()>& pixels) {
    const TOV_FILL white(kWhiteSpec);
    const TOV_FILL red(kRedSpec);
    DrawShape(port, PixelGrid::Box(0, 0, kSize, kSize), &white);
    EXPECT_EQ(DrawShape(port, PixelGrid::Box(8, 8, 40, 40), &red, nullptr, &lens), UDIRC_OK);
    return pixels();
}

/// Red lines, two pixels apart, on no background.
TOV_FILL MakeHatch() {
    TOV_FILL fill;
    fill.SetType(TovFillType::Hatch);
    TOV_HATCHLINE line;
    // The spacing counts from one line to the next. Three pixels less the line's own width of one
    // leaves the gap of two.
    line.spacing = 3 * PixelGrid::kPixel;
    line.angle = 0;
    line.outline = TOV_OUTLINE(kRedSpec, PixelGrid::kPixel);
    fill.GetHatch().lines.push_back(line);
    return fill;
}

// Runs from black at the start to white at the end, in a straight line. As a lens fill it spreads
// the transparency over the shape, and as an ordinary fill it gives a ramp whose levels can be
// checked.
TOV_FILL GreyRamp() {
    TOV_FOUNTAINFILL fountain;
    fountain.SetType(ClrFountainFillType::Linear);
    fountain.GetColors().Append(CLR_COLORSPEC::MakeRGB(0, 0, 0), 0);
    fountain.GetColors().Append(CLR_COLORSPEC::MakeRGB(255, 255, 255), CLR_FOUNTCOLOR::kEndPosition);
    TOV_FILL fill;
    fill.SetType(TovFillType::Fountain);
    fill.GetFountain() = fountain;
    return fill;
}

// The canvas draws the lens itself and its picture is the measure; the raster port leaves the lens
// to the filter. The two may differ by 6 levels and by one pixel in position.
TEST(Transparency, CompositedByTheFilterMatchesTheCanvasPort) {
    const TOV_FILL uniform(kWhiteSpec);
    const TOV_FILL ramp = GreyRamp();
    const struct {
        const char* name;
        TOV_LENS lens;
    } cases[] = {
        {"uniform", Transparency(50, &uniform)},
        {"fountain",
         [&] {
             TOV_LENS lens = Transparency(0, &ramp);
             lens.bitmap.endPercent = 100;
             return lens;
         }()},
    };
    for (const auto& [name, lens] : cases) {
        SCOPED_TRACE(name);
        SkiaPort canvas(kSize, kSize);
        RasterPort raster(kSize, kSize);
        const Picture expected = SquareUnder(canvas, lens, [&] { return canvas.Pixels(); });
        const Picture actual = SquareUnder(raster, lens, [&] { return raster.Pixels(); });
        EXPECT_TRUE(PicturesMatch(actual, expected, {.levels = 6, .radius = 1}));
        // If both ports ignored the lens, their pictures would still match. This last check rules
        // that out by asking that the middle of the square is not pure red.
        EXPECT_NE(actual.At(24, 24), (Rgba{255, 0, 0})) << "no transparency was applied";
    }
}

/// A smooth picture with a soft mask that has a hole in its middle.
udi::ImagePtr MaskedGradient(int side) {
    std::vector<uint8_t> coverage(static_cast<size_t>(side) * side, 255);
    for (int y = side / 3; y < 2 * side / 3; ++y)
        for (int x = side / 3; x < 2 * side / 3; ++x)
            coverage[static_cast<size_t>(y) * side + x] = 0;
    return ImageOf(RasterOf(GradientPicture(side, side)), RasterFromBytes(kRasterCoverage, side, side, coverage));
}

// The rectangles and the matrix are taken by value, so the message can point at them until the
// call returns and the caller's own are out of reach. An empty clip sends a plain image, and any
// other clip sends the image together with its curve.
UDI_RC DrawPlacedImage(IUDI* port, UDIIMG* image, tagRECT imageRect, MATRIX matrix, tagRECT cropRect,
                       const TOV_LENS* lens = nullptr, vek::PathView clip = {}) {
    DISPATTRIB bundle(nullptr, nullptr, lens);
    const UDI_IMAGE picture(&bundle, {image, kImageKindOrdinary, &imageRect, &matrix, &cropRect}, nullptr);
    return clip.empty() ? Send(*port, picture) : Send(*port, UDI_POLYCURVEIMAGE(picture, clip));
}

// The port below can clip no images, mask none and turn none, so the filter has to cut the picture
// into upright blocks that together look like the real thing. A raster port with nothing refused
// gives the picture to compare with, and the filter in between looks at each block.
TEST(CompositedImages, TurnedMaskedClippedImageArrivesAsUprightUnmaskedBlocks) {
    const udi::ImagePtr image = MaskedGradient(16);
    const tagRECT whole = PixelGrid::Rect(12, 12, 36, 36);
    const MATRIX turned = TamMath::ConstructRotationMatrix(std::numbers::pi / 6);
    const VekCrv::Polycurve diamond =
        PolygonPath({PixelGrid::At(18, 14), PixelGrid::At(30, 26), PixelGrid::At(18, 40), PixelGrid::At(6, 26)});

    RasterPort reference(kSize, kSize);
    ASSERT_EQ(DrawPlacedImage(reference, image.get(), whole, turned, whole, nullptr, diamond), UDIRC_OK);

    RasterPort emulated(kSize, kSize);
    auto* plain = new RecordingFilter(UDIPORT_GENERIC);
    plain->script.Refuse({kEffectClippedImage, kEffectMaskedImage, kEffectSkewedImage, kEffectSoftMask});
    int blocks = 0;
    // The checks sit where the messages pass. An image with a curve must not get through at all,
    // and each plain one must have neither a mask nor a matrix that turns, skews or mirrors it.
    plain->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        ASSERT_NE(id, UDIMSG_POLYCURVEIMAGE);
        if (id != UDIMSG_IMAGE)
            return;
        const auto& block = *static_cast<const UDI_IMAGE*>(payload);
        ++blocks;
        EXPECT_EQ(UDIIMGGetMask(block.image), nullptr);
        EXPECT_FALSE(block.matrix && block.matrix->IsSkewedOrRotatedOrMirrored(1e-9));
    };
    ASSERT_EQ(UDIInsertFilter(emulated, plain), 1);
    ASSERT_EQ(DrawPlacedImage(emulated, image.get(), whole, turned, whole, nullptr, diamond), UDIRC_OK);

    // A single block would mean that the mask, the turn and the curve had been ignored. The
    // picture may still differ in 6 per cent of its pixels, since blocks follow slanted edges in
    // steps.
    EXPECT_GT(blocks, 1);
    EXPECT_TRUE(PicturesMatch(emulated.Pixels(), reference.Pixels(), {.levels = 24, .radius = 1, .outliers = 0.06}));
    EXPECT_EQ(emulated.Pixels().At(18, 27), kWhite) << "the hole of the mask shows";
}

// Both lenses are fully opaque, so the picture must land where it does without a lens. What is at
// stake is the placement: the crop is a quarter of the picture, and the two axes are scaled by
// different factors.
TEST(CompositedImages, ScaledCropLandsInPlaceUnderABitmapLens) {
    const udi::ImagePtr image = ImageOf(RasterOf(GradientPicture(16, 16)));
    const tagRECT whole = PixelGrid::Rect(8, 8, 24, 24);
    const tagRECT crop = PixelGrid::Rect(12, 12, 20, 20);
    const MATRIX scaled = TamMath::ConstructScaleMatrix(2.5, 2);
    const TOV_FILL uniform(kWhiteSpec);
    TOV_FILL ramp = GreyRamp();

    RasterPort plain(kSize, kSize);
    ASSERT_EQ(DrawPlacedImage(plain, image.get(), whole, scaled, crop), UDIRC_OK);
    for (const TOV_LENS& lens : {Transparency(0, &uniform), Transparency(0, &ramp)}) {
        RasterPort lensed(kSize, kSize);
        ASSERT_EQ(DrawPlacedImage(lensed, image.get(), whole, scaled, crop, &lens), UDIRC_OK);
        EXPECT_TRUE(PicturesMatch(lensed.Pixels(), plain.Pixels(), {.levels = 8, .radius = 1, .outliers = 0.03}));
    }
}

TEST(CompositedImages, AnImageUnderABitmapLensKeepsItsCurveAndItsEdges) {
    // An L-shaped curve over the picture: what it cuts away stays white, and the picture's last column and top row,
    // inside the curve, are drawn as without the lens, which is opaque, also where the picture ends inside a pixel.
    const udi::ImagePtr image = ImageOf(RasterOf(GradientPicture(16, 16)));
    const tagRECT whole = PixelGrid::Rect(8, 8, 39.75, 39.75);
    // The curve leaves out the lower left quarter from 8 to 24. The point (14, 14) lies in that
    // quarter and has to stay white.
    const VekCrv::Polycurve shape = PolygonPath({PixelGrid::At(24, 8), PixelGrid::At(40, 8), PixelGrid::At(40, 40),
                                                 PixelGrid::At(8, 40), PixelGrid::At(8, 24), PixelGrid::At(24, 24)});
    const TOV_FILL uniform(kWhiteSpec);
    const TOV_FILL ramp = GreyRamp();
    RasterPort plain(kSize, kSize);
    ASSERT_EQ(DrawPlacedImage(plain, image.get(), whole, MATRIX(), whole, nullptr, shape), UDIRC_OK);
    const Picture expected = plain.Pixels();
    for (const TOV_LENS& lens : {Transparency(0, &uniform), Transparency(0, &ramp)}) {
        SCOPED_TRACE(lens.bitmap.fill->GetType() == TovFillType::Uniform ? "uniform" : "fountain");
        RasterPort lensed(kSize, kSize);
        ASSERT_EQ(DrawPlacedImage(lensed, image.get(), whole, MATRIX(), whole, &lens, shape), UDIRC_OK);
        const Picture pixels = lensed.Pixels();
        EXPECT_TRUE(PicturesMatch(pixels, expected, {.levels = 8, .radius = 1, .outliers = 0.02}));
        EXPECT_EQ(pixels.At(14, 14), kWhite) << "cut away by the curve";
        for (const auto& [x, y] : {std::pair{39, 20}, std::pair{20, 39}, std::pair{39, 39}}) {
            // The edge pixels must carry colour in the picture without a lens to begin with.
            // Otherwise the next comparison would be white against white and a lost edge would
            // pass.
            EXPECT_NE(expected.At(x, y), kWhite);
            EXPECT_LE(ColorDistance(pixels.At(x, y), expected.At(x, y)), 8) << x << ", " << y;
        }
    }
}

TEST(CompositedImages, AnImageUnderABitmapLensIsConvertedOnceThroughItsOwnConverter) {
    // The picture is composed in its own colour space, and the composed image takes over its converter, so its
    // colours are converted once, as without the lens.
    const TOV_FILL ramp = GreyRamp();
    const TOV_LENS lens = Transparency(0, &ramp);
    const tagRECT whole = PixelGrid::Rect(8, 8, 40, 40);
    // The converter goes from a wide gamut to the default colours, so running an image through it
    // twice, or not at all, shifts its colours, and the comparison with the plain drawing is there
    // to notice that.
    const auto converter = std::make_shared<ColorSystem::ColorConverter>(WideGamutContext(), DefaultContext());
    for (const R_IMG_ENUM type : {kRasterBGR, kRasterCMYK}) {
        for (const bool converts : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << (converts ? " with a converter" : ""));
            const udi::ImagePtr image = ImageOf(GradientPicture(16, 16), type);
            if (converts)
                image->colorConverter = converter;
            RasterPort plain(kSize, kSize), lensed(kSize, kSize);
            ASSERT_EQ(DrawPlacedImage(plain, image.get(), whole, MATRIX(), whole), UDIRC_OK);
            ASSERT_EQ(DrawPlacedImage(lensed, image.get(), whole, MATRIX(), whole, &lens), UDIRC_OK);
            EXPECT_TRUE(PicturesMatch(lensed.Pixels(), plain.Pixels(), {.levels = 6, .radius = 1, .outliers = 0.02}));
            // The image handed in must end up with the converter it came with, or with none,
            // whatever the composed image was given.
            EXPECT_EQ(image->colorConverter, converts ? converter : nullptr);
        }
    }
}

TEST(CompositedImages, MaskUnderABitmapLensIsLaidOnTheDevicePixels) {
    // The lens is opaque throughout, so the image must come out as it does without one: its mask, and for a turned
    // picture also its outline, decide which pixels it covers.
    const udi::ImagePtr masked = MaskedGradient(16);
    const udi::ImagePtr plain = ImageOf(RasterOf(GradientPicture(16, 16)));
    const tagRECT whole = PixelGrid::Rect(12, 12, 36, 36);
    const MATRIX turned = TamMath::ConstructRotationMatrix(std::numbers::pi / 6);
    const TOV_FILL ramp = GreyRamp();
    const TOV_LENS lens = Transparency(0, &ramp);
    const struct {
        const char* name;
        UDIIMG* image;
        MATRIX matrix;
        // A pixel that lies in the mask's hole. The turn starts from the picture's lower left
        // corner at (12, 12): the centre of pixel (17, 28) is 5.5 and 16.5 away from it, and
        // turning that back by 30 degrees gives about (25, 23.5), inside the hole from 19.5 to 27.
        std::optional<std::pair<int, int>> hole;
    } cases[] = {
        {"masked", masked.get(), MATRIX(), std::pair{24, 24}},
        {"masked and turned", masked.get(), turned, std::pair{17, 28}},
        {"turned", plain.get(), turned, std::nullopt},
    };
    for (const auto& [name, image, matrix, hole] : cases) {
        SCOPED_TRACE(name);
        RasterPort expected(kSize, kSize), lensed(kSize, kSize);
        ASSERT_EQ(DrawPlacedImage(expected, image, whole, matrix, whole), UDIRC_OK);
        ASSERT_EQ(DrawPlacedImage(lensed, image, whole, matrix, whole, &lens), UDIRC_OK);
        const Picture pixels = lensed.Pixels();
        EXPECT_TRUE(PicturesMatch(pixels, expected.Pixels(), {.levels = 8, .radius = 1, .outliers = 0.02}));
        EXPECT_EQ(pixels.At(40, 24), kWhite) << "outside the picture";
        // The upright picture covers this point. The lower edge of the turned one climbs at 30
        // degrees from (12, 12) and has reached a height of about 22.7 above column 30, so the row
        // 14 lies well below it.
        EXPECT_EQ(pixels.At(30, 14), matrix.IsSkewedOrRotated() ? kWhite : expected.Pixels().At(30, 14))
            << "below the turned picture's lower edge";
        if (hole) {
            EXPECT_EQ(pixels.At(hole->first, hole->second), kWhite) << "the hole of the mask";
        }
    }
}

TEST(CompositedImages, ImageCutByTheClipBoxStaysInPlace) {
    // The corner of each crop lies beyond the raster, so the filter sends on only the part of the crop that shows.
    const udi::ImagePtr image = ImageOf(RasterOf(GradientPicture(16, 16)));
    const tagRECT whole = PixelGrid::Rect(-8, 8, 8, 24);
    // The second case is mirrored and moved by 64 pixels. Counted from the picture's corner at -8,
    // it begins at 56 and runs back by twice its width of 16 to 24, so the raster's right edge at
    // 48 cuts through it.
    const struct {
        const char* name;
        MATRIX matrix;
    } cases[] = {
        {"scaled", TamMath::ConstructScaleMatrix(2, 1.5)},
        {"mirrored onto the right edge", MATRIX{-2, 0, double(PixelGrid::Length(64)), 0, 1.5, 0}},
        {"turned", TamMath::ConstructRotationMatrix(std::numbers::pi / 6) * TamMath::ConstructScaleMatrix(2, 2)},
    };
    for (const auto& [name, matrix] : cases) {
        SCOPED_TRACE(name);
        // The second port is drawn on at its back end, past the filter, and so shows the picture
        // without any cutting. A corner that the filter has moved by mistake would shift the whole
        // image against it.
        RasterPort filtered(kSize, kSize), direct(kSize, kSize);
        ASSERT_EQ(DrawPlacedImage(filtered, image.get(), whole, matrix, whole), UDIRC_OK);
        ASSERT_EQ(DrawPlacedImage(&direct.BackEnd(), image.get(), whole, matrix, whole), UDIRC_OK);
        EXPECT_TRUE(PicturesMatch(filtered.Pixels(), direct.Pixels(), {.levels = 8, .radius = 1, .outliers = 0.01}));
    }
}

/// The filter over a back end that records what reaches it and claims everything but group lenses and
/// transparencies.
class OverRecording : public testing::Test {
protected:
    OverRecording() {
        m_backEnd->script.Refuse({kEffectGroupLens, kEffectBitmapLens});
        m_port.reset(UDICreatePort(m_backEnd, {}));
        // Whatever the building of the chain has sent is cleared away, as the tests count messages
        // from here on.
        m_backEnd->log->Clear();
    }

    size_t Count(UDIMSG_TYPE id) const { return m_backEnd->log->Only(id).size(); }

    RecordingBackEnd* m_backEnd = new RecordingBackEnd;
    udi::PortPtr m_port;
};

// A filter that has been in the chain from the start knows that no group is open. It fails a stray
// end and sends nothing down.
TEST_F(OverRecording, EndOfAGroupThatNeverBeganDependsOnWhenTheFilterCame) {
    ASSERT_NE(m_port->GetFilter(UDIPORT_BITMAPFILTER), nullptr);
    EXPECT_EQ(UDIEndGroup(m_port.get()), UDIRC_FAILED);
    EXPECT_EQ(Count(UDIMSG_ENDGROUP), 0u);

    // One that comes in the middle of the stream lets the end of a group that it never saw go down.
    RecordingBackEnd* later = new RecordingBackEnd;
    const udi::PortPtr port(UDICreatePort(later, {}));
    ASSERT_EQ(UDIInsertFilter(port.get(), new CBitmapFilter), 1);
    later->log->Clear();
    EXPECT_EQ(UDIEndGroup(port.get()), UDIRC_OK);
    EXPECT_EQ(later->log->Only(UDIMSG_ENDGROUP).size(), 1u);
}

// The composed image is made to fail with a particular code. That code has to come back from the
// end of the group, and the group below, which was opened before the failure, must be closed all
// the same.
TEST_F(OverRecording, FailedCompositionStillEndsTheGroupBelow) {
    // The back end keeps no picture, so the group is composed over white and reaches it as one image.
    m_backEnd->script.requests[kReqRasterPortParams] = [](void* a, void* b) {
        auto& params = *static_cast<UDI_RIP_PORT_PARAM*>(a);
        params.Reset();
        params.SetImageDimensions(32, 32);
        params.mappingRect = *static_cast<const tagRECT*>(b);
        return int64_t{1};
    };
    // The request is answered with an extent and without an image. That is how this back end says
    // that it has no picture of its background to give.
    m_backEnd->script.requests[kReqAreaImage] = [](void* a, void*) {
        auto& request = *static_cast<udi::AreaImageRequest*>(a);
        if (request.extent)
            *request.extent = *request.area;
        return int64_t{1};
    };
    m_backEnd->script.Fail(UDIMSG_IMAGE, UDIRC_NOMEMORY);
    tagRECT box = PixelGrid::Rect(0, 0, 32, 32);
    OBJECT_PROP properties;
    properties.bbox = &box;
    const TOV_FILL white(kWhiteSpec);
    const UDIGROUPLENS groupLens{Transparency(50, &white)};
    ASSERT_EQ(UDIBeginGroup(m_port.get(), &properties), UDIRC_OK);
    ASSERT_EQ(UDIBeginGroupLens(m_port.get(), &groupLens), UDIRC_OK);
    const TOV_FILL red(kRedSpec);
    DrawShape(m_port.get(), PixelGrid::Box(4, 4, 20, 20), &red);
    // While the group is being composed, its shapes must not reach the back end. It is to receive
    // the finished image and nothing of the content.
    EXPECT_EQ(Count(UDIMSG_POLYCURVE), 0u) << "the group's content goes to the sub-ports";
    EXPECT_EQ(UDIEndGroup(m_port.get()), UDIRC_NOMEMORY);
    EXPECT_EQ(Count(UDIMSG_IMAGE), 1u);
    EXPECT_EQ(Count(UDIMSG_BEGINGROUP), 1u);
    EXPECT_EQ(Count(UDIMSG_ENDGROUP), 1u);
}

TEST(GroupLensTiles, ATiledLensFillIsScaledToThePartOfTheGroupThatIsShown) {
    // The back end draws bitmap lenses but not group lenses. Of any area it shows only the left half.
    auto* backEnd = new RecordingBackEnd;
    backEnd->script.Refuse({kEffectGroupLens});
    backEnd->script.requests[kReqRasterPortParams] = [](void* a, void* b) {
        auto& params = *static_cast<UDI_RIP_PORT_PARAM*>(a);
        // Of an area 32 pixels wide the answer covers the left 16, at full height. The picture of
        // the group is cut down to that part, and the lens fill has to follow.
        const tagRECT& asked = *static_cast<const tagRECT*>(b);
        params.Reset();
        params.SetImageDimensions(16, 32);
        params.mappingRect = {asked.left, asked.top, asked.left + (asked.right - asked.left) / 2, asked.bottom};
        return int64_t{1};
    };
    backEnd->script.requests[kReqAreaImage] = [](void* a, void*) {
        auto& request = *static_cast<udi::AreaImageRequest*>(a);
        *request.extent = *request.area;
        return int64_t{1};
    };
    std::vector<std::pair<int32_t, int32_t>> tiles;
    // Each step asks for what the next one needs: an image, a bundle on it, a lens in the bundle,
    // a fill in the lens, and tiles in the fill. If one is missing nothing is recorded, and the
    // comparison at the end fails on the empty list.
    backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        const UDI_IMAGE* image = id == UDIMSG_IMAGE ? static_cast<const UDI_IMAGE*>(payload) : nullptr;
        const TOV_LENS* lens = image && image->attrib ? image->attrib->GetPrimaryLens() : nullptr;
        if (const TOV_TILING* tiling = lens && lens->bitmap.fill ? lens->bitmap.fill->GetTOVTiling() : nullptr)
            tiles.emplace_back(tiling->width, tiling->height);
    };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));

    TOV_FILL pattern = MakeFill(TovFillType::Vector);
    *pattern.GetTOVTiling() = {PixelGrid::Length(8), PixelGrid::Length(8), 0, 0, 0, 0};
    const UDIGROUPLENS groupLens{Transparency(50, &pattern)};
    tagRECT box = PixelGrid::Rect(0, 0, 32, 32);
    OBJECT_PROP properties;
    properties.bbox = &box;
    ASSERT_EQ(UDIBeginGroup(port.get(), &properties), UDIRC_OK);
    ASSERT_EQ(UDIBeginGroupLens(port.get(), &groupLens), UDIRC_OK);
    const TOV_FILL red(kRedSpec);
    DrawShape(port.get(), PixelGrid::Box(4, 4, 20, 20), &red);
    EXPECT_EQ(UDIEndGroup(port.get()), UDIRC_OK);
    // Half of the width is shown, so a tile of 8 pixels becomes 8 * 16 / 32 = 4 pixels wide. The
    // height is shown in full and stays at 8. Exactly one image with tiles may arrive.
    EXPECT_EQ(tiles, (std::vector<std::pair<int32_t, int32_t>>{{PixelGrid::Length(4), PixelGrid::Length(8)}}));
    EXPECT_EQ(pattern.GetTOVTiling()->width, PixelGrid::Length(8)) << "the caller's fill keeps its tiles";
}

TEST_F(OverRecording, GroupLensOutsideTheClipLeavesTheContentAlone) {
    // The clip runs from 40 to 48 and the group from 0 to 32, so nothing of the group can show.
    // The lens is then accepted without being composed, and the content goes straight down as
    // shapes.
    m_backEnd->script.AnswerWith(UDIREQ_GETCLIPBOX, PixelGrid::Rect(40, 40, 48, 48));
    tagRECT box = PixelGrid::Rect(0, 0, 32, 32);
    OBJECT_PROP properties;
    properties.bbox = &box;
    const TOV_FILL red(kRedSpec);
    const UDIGROUPLENS groupLens{Transparency(50, &red)};
    // Asked for before a group has begun, the lens is turned down with a return code of its own.
    // The same call succeeds two lines further on, once the group is open.
    EXPECT_EQ(UDIBeginGroupLens(m_port.get(), &groupLens), 101) << "no group is open";
    ASSERT_EQ(UDIBeginGroup(m_port.get(), &properties), UDIRC_OK);
    EXPECT_EQ(UDIBeginGroupLens(m_port.get(), &groupLens), UDIRC_OK);
    DrawShape(m_port.get(), PixelGrid::Box(4, 4, 20, 20), &red);
    EXPECT_EQ(UDIEndGroup(m_port.get()), UDIRC_OK);
    EXPECT_EQ(Count(UDIMSG_POLYCURVE), 1u);
    EXPECT_EQ(Count(UDIMSG_IMAGE), 0u);
}

// Shapes and images are drawn under a uniform and a fountain lens, and afterwards the lens, the
// bundle and the image are compared with what they were. The filter needs altered versions of all
// three and must make them apart from the caller's.
TEST_F(OverRecording, TransparentObjectsLeaveTheCallersRecordsAsTheyWere) {
    const TOV_FILL red(kRedSpec);
    const TOV_FILL ramp = GreyRamp();
    const udi::ImagePtr image = ImageOf(RasterOf(GradientPicture(8, 8)));
    // Unusual values for the opacity and the merge mode, so that an overwritten field would be
    // seen.
    image->opacity = 200;
    image->maskRop = 3;
    for (const TOV_FILL* lensFill : {&red, &ramp}) {
        const TOV_LENS lens = Transparency(40, lensFill);
        const TOV_LENS lensBefore = lens;
        DISPATTRIB bundle(&red, nullptr, &lens);
        const tagRECT whole = PixelGrid::Rect(2, 2, 10, 10);
        EXPECT_EQ(DrawShape(m_port.get(), PixelGrid::Box(2, 2, 10, 10), bundle), UDIRC_OK);
        EXPECT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, MATRIX(), whole, &lens), UDIRC_OK);
        EXPECT_EQ(bundle.GetPrimaryLens(), &lens);
        EXPECT_EQ(lens.bitmap.fill, lensBefore.bitmap.fill);
        EXPECT_EQ(lens.bitmap.startPercent, lensBefore.bitmap.startPercent);
        // One reference, the test's own, may be left. A higher count would mean that the filter
        // had kept or lost a handle to the caller's image.
        EXPECT_EQ(UDIIMGGetRefCount(image.get()), 1);
        EXPECT_EQ(image->opacity, 200);
        EXPECT_EQ(image->maskRop, 3u);
    }
    // Each object reached the back end as an image in place of the shape.
    EXPECT_EQ(Count(UDIMSG_POLYCURVE), 0u);
    // Two lens fills times two objects, a shape and an image, make four images.
    EXPECT_EQ(Count(UDIMSG_IMAGE), 4u);
}

// In each of the three rounds a different one of three transparent objects fails. Exactly that
// object reports the error, and the other two are drawn as if nothing had happened, inside groups
// that all open and close.
TEST_F(OverRecording, BracketsStayBalancedWhenTheBackEndFailsAnImage) {
    const TOV_FILL red(kRedSpec);
    const TOV_LENS lens = Transparency(50, &red);
    for (int failing = 0; failing < 3; ++failing) {
        m_backEnd->log->Clear();
        // The failure of the round before is removed first. If it stayed, a second object would
        // fail in the later rounds.
        m_backEnd->script.results.clear();
        m_backEnd->script.FailAt(UDIMSG_IMAGE, UDIRC_FAILED, failing);
        for (int object = 0; object < 3; ++object) {
            ASSERT_EQ(UDIBeginGroup(m_port.get(), nullptr), UDIRC_OK);
            const UDI_RC drawn = DrawShape(m_port.get(), PixelGrid::Box(2, 2, 10, 10), &red, nullptr, &lens);
            EXPECT_EQ(drawn, object == failing ? UDIRC_FAILED : UDIRC_OK);
            ASSERT_EQ(UDIEndGroup(m_port.get()), UDIRC_OK);
        }
        EXPECT_EQ(Count(UDIMSG_BEGINGROUP), 3u);
        EXPECT_EQ(Count(UDIMSG_ENDGROUP), 3u);
    }
}

TEST_F(OverRecording, SilhouettePortDeniesClipsAndCoveredRectanglesMerge) {
    auto& filter = dynamic_cast<CBitmapFilter&>(*m_port->GetFilter(UDIPORT_BITMAPFILTER));
    // The back end refuses both lenses, so these answers are the filter's own. The clip question
    // is handed on to the child, as long as no silhouette is set.
    EXPECT_EQ(filter.CanDoEffect(kEffectBitmapLens, nullptr), 1);
    EXPECT_EQ(filter.CanDoEffect(kEffectGroupLens, nullptr), 1);
    EXPECT_EQ(filter.CanDoEffect(kEffectClipRegion, nullptr), 1) << "the child's answer";
    const tagRECT shadow[] = {PixelGrid::Rect(0, 0, 16, 16)};
    RecordingBackEnd silhouette;
    // A silhouette alone is set here, with neither an accumulation raster nor the flag to draw
    // one. That is enough for the filter to turn down the clip effects, as the next loop shows,
    // while draft shapes are still accepted.
    filter.SetShadowRaster(nullptr, nullptr, &silhouette, std::make_unique<UDI_RIP_PORT_PARAM>(), false, shadow);
    for (const UDIEFFECT effect : {kEffectClipRegion, kEffectClipStack, kEffectReplayedClip})
        EXPECT_EQ(filter.CanDoEffect(effect, nullptr), 0) << effect;
    EXPECT_EQ(filter.CanDoEffect(kEffectDraftShapes, nullptr), 1);
    EXPECT_FALSE(filter.IsInShadowRects(PixelGrid::Rect(2, 2, 4, 4))) << "no accumulation raster";
    filter.SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {});
    // Once the silhouette has been taken away the answer comes from the child again.
    EXPECT_EQ(filter.CanDoEffect(kEffectClipRegion, nullptr), 1);

    std::vector<tagRECT> covered;
    CBitmapFilter::AddCoveredRect(covered, PixelGrid::Rect(0, 0, 0, 8), m_port.get());
    CBitmapFilter::AddCoveredRect(covered, PixelGrid::Rect(0, 0, 8, 8), m_port.get());
    CBitmapFilter::AddCoveredRect(covered, PixelGrid::Rect(2, 2, 6, 6), m_port.get());
    CBitmapFilter::AddCoveredRect(covered, PixelGrid::Rect(0, 0, 12, 12), m_port.get());
    // Two rectangles are left after four calls. One of the four has no width, and another lies
    // wholly inside the one added before it.
    EXPECT_EQ(covered.size(), 2u);
}

/// A shadow pass over `filter` while it lives: green pixels accumulated over a square of 16 pixels, whose silhouette
/// covers all of it.
class ShadowPass {
public:
    // The scripts refer to the two image members and the filter gets the addresses of the two back
    // ends, so the object has to stay where it was built. The members are ready by then, although
    // they are declared further down, because the body runs after their initialisation.
    explicit ShadowPass(CBitmapFilter& filter) : m_filter(filter) {
        accumulation.script.requests[kReqAreaImage] = AnswerAreaImage(m_accumulated, m_area);
        silhouette.script.requests[kReqAreaImage] = AnswerAreaImage(m_coverage, m_area);
        auto params = std::make_unique<UDI_RIP_PORT_PARAM>();
        params->Reset();
        params->mappingRect = m_area;
        const tagRECT shadow[] = {m_area};
        filter.SetShadowRaster(&accumulation, nullptr, &silhouette, std::move(params), true, shadow);
    }
    // A copy would have back ends of its own that the filter does not know, and its destructor
    // would end the pass of the first object.
    ShadowPass(const ShadowPass&) = delete;
    ~ShadowPass() { m_filter.SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {}); }

    RecordingBackEnd accumulation;
    RecordingBackEnd silhouette;

private:
    CBitmapFilter& m_filter;
    const tagRECT m_area = PixelGrid::Rect(0, 0, 16, 16);
    const udi::ImagePtr m_accumulated = ImageOf(RasterOf(Picture(16, 16, {0, 160, 0})));
    const udi::ImagePtr m_coverage = ImageOf(RasterFromBytes(kRasterCoverage, 16, 16, std::vector<uint8_t>(256, 255)));
};

TEST_F(OverRecording, FlushUnderAShapeAsWideAsTheRangeOfCoordinatesClearsItsSilhouette) {
    struct Cleared {
        int32_t centerX, centerY, width, height;
    };
    std::vector<Cleared> cleared;
    {
        // The pass lives in a block of its own, so the filter is back to normal before the results
        // are checked. The list of cleared rectangles is declared outside it and remains.
        ShadowPass pass(dynamic_cast<CBitmapFilter&>(*m_port->GetFilter(UDIPORT_BITMAPFILTER)));
        pass.silhouette.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id != UDIMSG_RECTANGLE)
                return;
            const auto& r = *static_cast<const UDI_RECTANGLE*>(payload);
            cleared.push_back({r.centerX, r.centerY, r.width, r.height});
        };
        // The box of the shape is wider and higher than 32 bits can say.
        constexpr int32_t kFar = std::numeric_limits<int32_t>::max() - 16;
        const TOV_FILL red(kRedSpec);
        EXPECT_EQ(DrawShape(m_port.get(), VekCrv::BuildRectangle({-kFar, kFar, kFar, -kFar}), &red), UDIRC_OK);
    }

    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].centerX, 0);
    EXPECT_EQ(cleared[0].centerY, 0);
    // The size has to stop at the largest value and not wrap round to something negative, and the
    // centre has to be 0, which a sum of the two edges gives only if nothing has overflowed on the
    // way.
    EXPECT_EQ(cleared[0].width, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(cleared[0].height, std::numeric_limits<int32_t>::max());
}

// Accumulated pixels go to the device before any shape that lies over them, a transparent one that the device draws
// itself included, and before a shape that lies wholly behind a transparency that hides it, nothing is drawn.
TEST(ShadowFlush, PrecedesEveryShapeThatGoesDown) {
    RecordingBackEnd* backEnd = new RecordingBackEnd;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    auto* filter = new CBitmapFilter;
    ASSERT_EQ(UDIInsertFilter(port.get(), filter), 1);
    const ShadowPass pass(*filter);

    const TOV_FILL red(kRedSpec);
    const TOV_FILL none;
    const TOV_LENS faded = Transparency(40, &red);
    const std::vector<UDIMSG_TYPE> flushedFirst{UDIMSG_IMAGE, UDIMSG_POLYCURVE};
    struct Case {
        const TOV_FILL* fill;
        const TOV_LENS* lens;
        std::vector<UDIMSG_TYPE> received;
    };
    // The third case has nothing to fill and no lens, and still goes down after a flush. The
    // fourth has the lens as well, so nothing of it can be seen, and neither an image nor a shape
    // may be sent.
    for (const Case& c : {Case{&red, nullptr, flushedFirst}, Case{&red, &faded, flushedFirst},
                          Case{&none, nullptr, flushedFirst}, Case{&none, &faded, {}}}) {
        SCOPED_TRACE(testing::Message() << (c.fill == &red ? "filled" : "empty") << (c.lens ? ", faded" : ""));
        backEnd->log->Clear();
        EXPECT_EQ(DrawShape(port.get(), PixelGrid::Box(2, 2, 10, 10), DISPATTRIB(c.fill, nullptr, c.lens)), UDIRC_OK);
        EXPECT_EQ(backEnd->log->Ids(), c.received);
    }
}

TEST_F(OverRecording, FlushAsksForAMarginRoundTheShapeAndClearsOnlyTheShape) {
    const udi::ImagePtr accumulated = ImageOf(RasterOf(Picture(16, 16, {0, 160, 0})));
    const udi::ImagePtr coverage = ImageOf(RasterFromBytes(kRasterCoverage, 16, 16, std::vector<uint8_t>(256, 255)));
    const tagRECT whole = PixelGrid::Rect(0, 0, 16, 16);
    RecordingBackEnd accumulation;
    RecordingBackEnd silhouette;
    std::vector<tagRECT> asked;
    // Makes an answer for one of the two back ends. The inner function keeps a bare pointer to the
    // image and refers to the list and the rectangle of the test, all of which outlive the calls.
    // Each request notes the area that it asked for.
    const auto answer = [&](const udi::ImagePtr& image) {
        return [&, image = image.get()](void* a, void*) {
            auto& request = *static_cast<udi::AreaImageRequest*>(a);
            asked.push_back(*request.area);
            request.image = UDIIMGDuplicateHandle(image);
            *request.extent = whole;
            return int64_t{1};
        };
    };
    accumulation.script.requests[kReqAreaImage] = answer(accumulated);
    silhouette.script.requests[kReqAreaImage] = answer(coverage);
    std::vector<tagRECT> cleared;
    silhouette.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_RECTANGLE)
            return;
        // The rectangle arrives as a centre and a size, and is turned back into edges here so that
        // it can be compared with the box of the shape.
        const auto& r = *static_cast<const UDI_RECTANGLE*>(payload);
        cleared.push_back(
            {r.centerX - r.width / 2, r.centerY + r.height / 2, r.centerX + r.width / 2, r.centerY - r.height / 2});
    };
    auto& filter = dynamic_cast<CBitmapFilter&>(*m_port->GetFilter(UDIPORT_BITMAPFILTER));
    const tagRECT shadow[] = {whole};
    const TOV_FILL red(kRedSpec);
    const tagRECT box = PixelGrid::Rect(4, 4, 8, 8);
    // The box that must be asked for, 2540 units wider than the shape on each of its four sides.
    // The silhouette is cleared without that margin, as the pixels round the shape have not been
    // covered.
    const tagRECT wide{box.left - 2540, box.top + 2540, box.right + 2540, box.bottom - 2540};
    for (const bool drawsAccumulated : {true, false}) {
        SCOPED_TRACE(drawsAccumulated);
        asked.clear();
        cleared.clear();
        auto shadowParams = std::make_unique<UDI_RIP_PORT_PARAM>();
        shadowParams->Reset();
        shadowParams->mappingRect = whole;
        // The flag is what the two rounds differ in. Both ask the two rasters for the same area,
        // but the silhouette is cleared only when the accumulated pixels have gone to the device.
        // Clearing it otherwise would lose track of pixels that are still waiting.
        filter.SetShadowRaster(&accumulation, nullptr, &silhouette, std::move(shadowParams), drawsAccumulated, shadow);
        EXPECT_EQ(DrawShape(m_port.get(), VekCrv::BuildRectangle(box), &red), UDIRC_OK);
        filter.SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {});
        EXPECT_EQ(asked, (std::vector<tagRECT>{wide, wide})) << "the accumulation raster, then the silhouette";
        // Without the accumulated pixels on the device, the silhouette keeps what it marks.
        EXPECT_EQ(cleared, drawsAccumulated ? std::vector<tagRECT>{box} : std::vector<tagRECT>{});
    }
}

TEST(AccumulatedCanvas, CopiesTheCanvasUnderTheShadowRectanglesWhereTheyLie) {
    // What the canvas answers, each time anew: 16 pixels square over the extent, of four bytes with an alpha.
    const tagRECT extent = PixelGrid::Rect(0, 0, 16, 16);
    auto* backEnd = new RecordingBackEnd(UDIPORT_SKIA);
    backEnd->script.Refuse({kEffectGroupLens, kEffectBitmapLens});
    backEnd->script.requests[kReqAreaImage] = [&](void* a, void*) {
        auto& asked = *static_cast<udi::AreaImageRequest*>(a);
        // Each answer makes a new image and releases it from its handle, so that ownership goes to
        // the filter that asked. An alpha of 200 gives the copy something that has to arrive as a
        // mask.
        asked.image = ImageOf(RasterFromBytes(kRasterRGBA, 16, 16, std::vector<uint8_t>(16 * 16 * 4, 200))).release();
        *asked.extent = extent;
        return int64_t{1};
    };
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    auto& filter = dynamic_cast<CBitmapFilter&>(*port->GetFilter(UDIPORT_BITMAPFILTER));
    struct Drawn {
        tagRECT imageRect, cropRect;
        int32_t width;
        bool masked;
    };
    std::vector<Drawn> drawn;
    RecordingBackEnd accumulation(UDIPORT_RIP);
    accumulation.script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_IMAGE)
            return;
        const auto& image = *static_cast<const UDI_IMAGE*>(payload);
        // The rectangles and sizes are copied out at once, as the payload is guaranteed to be
        // there no longer than the message.
        drawn.push_back({*image.imageRect, *image.cropRect, RIPGetWidth(UDIIMGGetBaseImage(image.image)),
                         UDIIMGGetMask(image.image) != nullptr});
    };

    // The first area takes 192 of the 256 pixels, and the whole picture is sent with a crop. The
    // second takes 16, and a piece of 4 by 4 is cut out, whose image rectangle is then the crop
    // itself. Without the alpha even the small area goes with the whole picture, 16 pixels wide
    // and with no mask.
    const struct {
        const char* name;
        tagRECT shadow;
        bool alphaAllowed;
        Drawn expected;
    } cases[] = {
        // A copy cut to the area pays off only when the whole is much larger; the whole keeps its own place.
        {"most of it, whole", PixelGrid::Rect(0, 0, 16, 12), true, {extent, PixelGrid::Rect(0, 0, 16, 12), 16, true}},
        {"a little, cut out",
         PixelGrid::Rect(4, 4, 8, 8),
         true,
         {PixelGrid::Rect(4, 4, 8, 8), PixelGrid::Rect(4, 4, 8, 8), 4, true}},
        {"without the alpha", PixelGrid::Rect(4, 4, 8, 8), false, {extent, PixelGrid::Rect(4, 4, 8, 8), 16, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drawn.clear();
        backEnd->script.Answer(kReqHasTransparency, c.alphaAllowed);
        const tagRECT shadow[] = {c.shadow};
        filter.SetShadowRaster(&accumulation, nullptr, nullptr, nullptr, false, shadow);
        EXPECT_TRUE(filter.DrawAccumulatedRaster());
        filter.SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {});
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].imageRect, c.expected.imageRect);
        EXPECT_EQ(drawn[0].cropRect, c.expected.cropRect);
        EXPECT_EQ(drawn[0].width, c.expected.width);
        EXPECT_EQ(drawn[0].masked, c.expected.masked);
    }
    // Shadow rectangles beside the canvas's extent copy nothing.
    drawn.clear();
    // The canvas ends at 16 and this rectangle starts at 20. That is no error: the copy reports
    // success and draws nothing.
    const tagRECT beside[] = {PixelGrid::Rect(20, 0, 24, 4)};
    filter.SetShadowRaster(&accumulation, nullptr, nullptr, nullptr, false, beside);
    EXPECT_TRUE(filter.DrawAccumulatedRaster());
    filter.SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {});
    EXPECT_TRUE(drawn.empty());
}

TEST_F(OverRecording, AShapeUnderABitmapLensWithoutAFillIsUniformlyTransparent) {
    // A lens without a fill of its own is a uniform one, for shapes as for images: the shape does not vanish.
    std::vector<uint8_t> opacities;
    // A uniform transparency arrives as the opacity of the image, so that is what is noted down.
    // Half transparent gives 128 of 255.
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE)
            opacities.push_back(static_cast<const UDI_IMAGE*>(payload)->image->opacity);
    };
    const TOV_FILL red(kRedSpec);
    const TOV_LENS lens = Transparency(50, nullptr);
    EXPECT_EQ(DrawShape(m_port.get(), PixelGrid::Box(2, 2, 10, 10), &red, nullptr, &lens), UDIRC_OK);
    EXPECT_EQ(opacities, std::vector<uint8_t>{128});
}

// When the port honours overprinting, the image that stands in for a transparent shape has to be
// set between switching it on and off again. The switch follows the fill's colour and not the
// lens, whose white fill says nothing about it.
TEST_F(OverRecording, ATransparentShapeOverprintsAsItsFillsColourSays) {
    m_backEnd->script.Answer(kReqHonorsOverprint, 1);
    TOV_FILL uniform(kRedSpec);
    uniform.GetUniform().screen.overprint = 1;
    TOV_FILL twoColour = MakeMonoBitmapFill(TovFillType::MonoBitmap, 8, 8, [](int x, int) { return x < 4; },
                                            {PixelGrid::Length(4), PixelGrid::Length(4)});
    twoColour.GetMonoBitmap().foreground = CLR_COLORSPEC::MakeRGB(0, 0, 255);
    twoColour.GetMonoBitmap().background = kWhiteSpec;
    twoColour.GetMonoBitmap().screen.overprint = 1;
    const TOV_FILL white(kWhiteSpec);
    const TOV_LENS lens = Transparency(50, &white);
    // Only a uniform, fountain or hatch fill names an overprint of its colour; a two-colour bitmap has two colours.
    for (const auto& [fill, overprints] : {std::pair{&uniform, true}, std::pair{&twoColour, false}}) {
        SCOPED_TRACE(overprints);
        m_backEnd->log->Clear();
        EXPECT_EQ(DrawShape(m_port.get(), PixelGrid::Box(2, 2, 10, 10), fill, nullptr, &lens), UDIRC_OK);
        EXPECT_EQ(Count(UDIMSG_IMAGE), 1u);
        // The values of the switch messages in order. The pair 1 and 0 also shows that the port is
        // not left overprinting for the next object.
        std::vector<intptr_t> switched;
        for (const RecordedMessage& message : m_backEnd->log->Only(kMsgSetOverprint))
            switched.push_back(message.value);
        EXPECT_EQ(switched, overprints ? (std::vector<intptr_t>{1, 0}) : std::vector<intptr_t>());
    }
}

// Under the same opaque lens an upright image fills its rectangle and needs no clip. A turned one
// sits slantwise in its composed picture, so a clip along the edge goes round it, and is taken off
// again afterwards.
TEST_F(OverRecording, ATurnedImageUnderABitmapLensIsCutAlongItsEdge) {
    const udi::ImagePtr image = ImageOf(RasterOf(GradientPicture(16, 16)));
    const tagRECT whole = PixelGrid::Rect(12, 12, 36, 36);
    const TOV_FILL ramp = GreyRamp();
    const TOV_LENS lens = Transparency(0, &ramp);
    for (const bool turned : {false, true}) {
        m_backEnd->log->Clear();
        const MATRIX matrix = turned ? TamMath::ConstructRotationMatrix(std::numbers::pi / 6) : MATRIX();
        EXPECT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, matrix, whole, &lens), UDIRC_OK);
        EXPECT_EQ(Count(UDIMSG_IMAGE), 1u) << turned;
        EXPECT_EQ(Count(UDIMSG_ADDCLIPPINGREGION), turned ? 1u : 0u);
        EXPECT_EQ(Count(UDIMSG_REMOVELASTCLIPPINGREGION), Count(UDIMSG_ADDCLIPPINGREGION));
    }
}

// The pixels that lie under an image are fetched from the accumulated picture and sent in the
// image's place. The four cases ask for the whole raster, for a piece of it, and for a piece with
// the image's mask laid on its pixels, each by answering yes to a different request.
TEST_F(OverRecording, AccumulatedPixelsUnderAnImageAreCutOutForAPortThatAsksForThem) {
    // The accumulation raster: 16 pixels square, red on the left half and blue on the right.
    Picture halves(16, 16, {255, 0, 0});
    // The left half stays red and the right half turns blue, so the colour of a received pixel
    // tells from which column of the raster it came.
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            halves.At(x, y) = {0, 0, 255};
    const udi::ImagePtr accumulated = ImageOf(RasterOf(halves));
    m_backEnd->script.Refuse({kEffectGroupLens, kEffectBitmapLens, kEffectSoftMask});
    m_backEnd->script.requests[kReqAreaImage] = [&](void* a, void*) {
        auto& asked = *static_cast<udi::AreaImageRequest*>(a);
        asked.image = UDIIMGDuplicateHandle(accumulated.get());
        if (asked.extent)
            *asked.extent = PixelGrid::Rect(0, 0, 16, 16);
        return int64_t{1};
    };
    struct Received {
        Picture picture;
        tagRECT placed{};  ///< The image rectangle through the matrix.
        uint32_t kind = 0;
    };
    std::vector<Received> received;
    // Plain images and images with a curve are both read through their image part, since one case
    // draws with a curve. The picture is copied, as it is looked at after the drawing has
    // returned.
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_IMAGE && id != UDIMSG_POLYCURVEIMAGE)
            return;
        const auto& image = *static_cast<const UDI_IMAGE*>(payload);
        received.push_back(
            {PictureOf(image.image), TamMath::GetTransformedBBox(*image.imageRect, *image.matrix), image.kind});
    };
    auto& filter = dynamic_cast<CBitmapFilter&>(*m_port->GetFilter(UDIPORT_BITMAPFILTER));
    RecordingBackEnd accumulation;
    const tagRECT shadow[] = {PixelGrid::Rect(0, 0, 16, 16)};
    filter.SetShadowRaster(&accumulation, nullptr, nullptr, nullptr, false, shadow);

    // A half-transparent picture over the middle, with a mask that has a hole in its middle.
    udi::ImagePtr image = MaskedGradient(16);
    image->opacity = 128;
    const tagRECT whole = PixelGrid::Rect(4, 4, 12, 12);
    const tagRECT rightHalf = PixelGrid::Rect(8, 4, 12, 12);
    const VekCrv::RectanglePath curve = PixelGrid::Box(4, 4, 12, 12);
    struct Alpha {
        int x, y;
        uint8_t alpha;
    };
    // Each case names the expected size and a few alphas. In the last one the crop starts at 8, so
    // its column 0 covers 8 to 9 and lies in the hole, while column 2 covers 10 to 11 and does
    // not. Row 1 covers 5 to 6, below the hole.
    const struct {
        const char* name;
        std::optional<UDI_REQUEST_TYPE> asked;
        bool withCurve;
        tagRECT crop;
        int width, height;
        std::vector<Alpha> alphas;
    } cases[] = {
        {"whole raster", std::nullopt, false, whole, 16, 16, {}},
        {"cut out", kReqWantsExtractedPixels, false, whole, 8, 8, {}},
        {"cut out, with the mask on its pixels", kReqTakesOneBitMasks, true, whole, 8, 8, {{4, 4, 0}}},
        // The hole of the mask lies between 6.5 and 9 on both axes.
        {"the right half cut out with the mask, for a port that limits effects",
         kReqLimitsEffectResolution,
         false,
         rightHalf,
         4,
         8,
         {{0, 4, 0}, {2, 4, 255}, {0, 1, 255}}},
    };
    for (const auto& [name, asked, withCurve, crop, width, height, alphas] : cases) {
        SCOPED_TRACE(name);
        // All three requests are answered in each round, with 1 for the one under test and 0 for
        // the others. In the first case, which names none, all get 0.
        for (const UDI_REQUEST_TYPE id : {kReqWantsExtractedPixels, kReqTakesOneBitMasks, kReqLimitsEffectResolution})
            m_backEnd->script.Answer(id, asked == id ? 1 : 0);
        received.clear();
        EXPECT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, MATRIX(), crop, nullptr,
                                  withCurve ? vek::PathView(curve) : vek::PathView()),
                  UDIRC_OK);
        ASSERT_EQ(received.size(), 1u);
        const Received& got = received.front();
        ASSERT_EQ(got.picture.width, width);
        ASSERT_EQ(got.picture.height, height);
        EXPECT_EQ(got.kind, kImageKindOrdinary);
        if (!asked)
            continue;
        // The piece must be put back over the crop it was taken from. One unit of rounding is
        // allowed, which is far less than a pixel.
        EXPECT_NEAR(got.placed.left, crop.left, 1);
        EXPECT_NEAR(got.placed.right, crop.right, 1);
        EXPECT_NEAR(got.placed.bottom, crop.bottom, 1);
        for (const int column : {0, width - 1}) {
            // A column is red when its left edge lies left of 8 on the page. For the whole picture
            // that makes the first column red and the last blue, and for the right half both are
            // blue.
            const bool left = crop.left + PixelGrid::Length(column) < PixelGrid::Length(8);
            EXPECT_EQ(got.picture.At(column, 1), left ? (Rgba{255, 0, 0}) : (Rgba{0, 0, 255})) << column;
        }
        for (const Alpha& expected : alphas)
            EXPECT_EQ(got.picture.At(expected.x, expected.y).alpha, expected.alpha) << expected.x << ", " << expected.y;
    }
    filter.SetShadowRaster(nullptr, nullptr, nullptr, nullptr, false, {});
}

// An image that is black on white can go down with its one bit a pixel, and black counts as black
// in RGB and in CMYK. With blue as the ink the filter has to colour the picture, and it then
// arrives as an ordinary image.
TEST_F(OverRecording, OneBitImagesAreColouredOnlyWhenTheyAreNotBlackOnWhite) {
    m_backEnd->script.Answer(kReqWantsColoredMonoImages, 1);
    std::vector<uint32_t> kinds;
    Picture last;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_IMAGE)
            return;
        kinds.push_back(static_cast<const UDI_IMAGE*>(payload)->kind);
        last = PictureOf(static_cast<const UDI_IMAGE*>(payload)->image);
    };
    const udi::ImagePtr image = ImageOf(RasterFromBytes(kRasterMono, 8, 8, std::vector<uint8_t>(8, 0xF0)));
    const TOV_FILL white(kWhiteSpec);
    const tagRECT whole = PixelGrid::Rect(0, 0, 8, 8);
    const struct {
        CLR_COLORSPEC ink;
        uint32_t kind;
    } cases[] = {
        {CLR_COLORSPEC::MakeRGB(0, 0, 0), kImageKindOneBit},
        {CLR_COLORSPEC::MakeCMYK(0, 0, 0, 100), kImageKindOneBit},
        {CLR_COLORSPEC::MakeRGB(0, 0, 255), kImageKindOrdinary},
    };
    for (const auto& [ink, kind] : cases) {
        // The ink of a one-bit image is taken from the outline's colour, and the paper from the
        // fill, which is why the cases vary the outline.
        const TOV_OUTLINE outline(ink, 0);
        DISPATTRIB bundle(&white, &outline);
        MATRIX identity;
        tagRECT imageRect = whole;
        tagRECT cropRect = whole;
        ASSERT_EQ(UDIDrawImage(m_port.get(), &bundle, image.get(), kImageKindOneBit, &imageRect, &identity, &cropRect,
                               nullptr, 0, nullptr),
                  UDIRC_OK);
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.back(), kind);
    }
    // The set bits are paper, in the fill's colour, and the others ink.
    EXPECT_EQ(last.At(1, 4), kWhite);
    EXPECT_EQ(last.At(6, 4), (Rgba{0, 0, 255}));

    // What the clip hides is not sent at all.
    kinds.clear();
    // The clip from 40 to 48 does not touch the image from 0 to 8.
    m_backEnd->script.AnswerWith(UDIREQ_GETCLIPBOX, PixelGrid::Rect(40, 40, 48, 48));
    EXPECT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, MATRIX(), whole), UDIRC_OK);
    EXPECT_TRUE(kinds.empty());
}

// A curve along pixel boundaries keeps exactly the pixels inside it, whatever the image's resolution.
TEST_F(OverRecording, ACurveClipBecomesAMaskOfThePixelsInsideIt) {
    m_backEnd->script.Refuse({kEffectClippedImage});
    std::vector<std::string> masks;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_IMAGE)
            return;
        const UDIIMG* sent = static_cast<const UDI_IMAGE*>(payload)->image;
        const Picture picture = PictureOf(UDIIMGGetBaseImage(sent), UDIIMGGetMask(sent));
        std::string rows;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x)
                rows += picture.At(x, y).alpha > 128 ? '#' : '.';
            rows += '/';
        }
        masks.push_back(rows);
    };
    const tagRECT whole = PixelGrid::Rect(0, 0, 8, 8);
    // In the first case an image pixel is as large as a page pixel, and the clip keeps columns 2
    // to 5 and rows 3 to 6. In the second an image pixel is two page pixels wide, so the clip from
    // 2 to 6 and 4 to 8 keeps columns 1 and 2 and rows 2 and 3.
    const struct {
        int side;
        VekCrv::RectanglePath clip;
        const char* mask;  // bottom row first
    } cases[] = {
        {8, PixelGrid::Box(2, 3, 6, 7), "......../......../......../..####../..####../..####../..####../......../"},
        {4, PixelGrid::Box(2, 4, 6, 8), "..../..../.##./.##./"},
    };
    for (const auto& c : cases) {
        masks.clear();
        const udi::ImagePtr image = ImageOf(RasterOf(GradientPicture(c.side, c.side)));
        ASSERT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, MATRIX(), whole, nullptr, c.clip), UDIRC_OK);
        EXPECT_THAT(masks, testing::ElementsAre(c.mask)) << c.side;
    }
}

TEST_F(OverRecording, MaskedImageArrivesAsOverlappingUnmaskedBlocks) {
    m_backEnd->script.Refuse({kEffectMaskedImage});
    std::vector<tagRECT> blocks;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_IMAGE)
            return;
        const auto& block = *static_cast<const UDI_IMAGE*>(payload);
        EXPECT_EQ(UDIIMGGetMask(block.image), nullptr);
        // Every block is a picture cut by the filter, whatever the image came with.
        EXPECT_EQ(block.fileId, 1u);
        blocks.push_back(*block.imageRect);
    };
    // Two bands, two and four columns wide, with a gap between them.
    const std::vector<uint8_t> bands(8, 0b1100'1111);
    const udi::ImagePtr image = ImageOf(RasterOf(GradientPicture(8, 8)), RasterFromBytes(kRasterMono, 8, 8, bands));
    const tagRECT whole = PixelGrid::Rect(0, 0, 8, 8);
    ASSERT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, MATRIX(), whole), UDIRC_OK);
    constexpr int32_t kOverlap = 100;
    // Each block reaches 100 units past the pixels that it covers, on all sides, so that no seam
    // opens between neighbours. The image is square with its corner at 0, so this value is also
    // the right edge of the second block.
    const int32_t top = PixelGrid::Length(8) + kOverlap;
    EXPECT_THAT(blocks,
                testing::UnorderedElementsAre(tagRECT{-kOverlap, top, PixelGrid::Length(2) + kOverlap, -kOverlap},
                                              tagRECT{PixelGrid::Length(4) - kOverlap, top, top, -kOverlap}));
}

TEST_F(OverRecording, MaskedBlocksOfAnImageAsWideAsTheRangeOfCoordinates) {
    m_backEnd->script.Refuse({kEffectMaskedImage});
    std::vector<tagRECT> blocks;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE)
            blocks.push_back(*static_cast<const UDI_IMAGE*>(payload)->imageRect);
    };
    const udi::ImagePtr image =
        ImageOf(RasterOf(GradientPicture(8, 8)), RasterFromBytes(kRasterMono, 8, 8, std::vector<uint8_t>(8, 0xFF)));
    // The crop lies at the far end of the image, more than 2^31 units from its left edge.
    tagRECT whole{INT32_MIN, PixelGrid::Length(8), PixelGrid::Length(8), 0};
    tagRECT crop = PixelGrid::Rect(0, 0, 8, 8);
    auto& filter = dynamic_cast<CBitmapFilter&>(*m_port->GetFilter(UDIPORT_BITMAPFILTER));
    EXPECT_EQ(filter.DrawMaskedImageAsRects(nullptr, image.get(), kImageKindOrdinary, &whole, nullptr, &crop),
              UDIRC_OK);
    ASSERT_EQ(blocks.size(), 1u) << "the last column of the mask";
    // The block is cut to the crop, which begins at 0, and then reaches 100 units further like any
    // other. A wrapped distance would put it somewhere else or lose it.
    EXPECT_EQ(blocks.front().left, -100);
}

// No image at all and an image object without a raster are treated alike: the drawing fails and
// nothing is sent. The cast lets the null pointer stand in one list with the other.
TEST_F(OverRecording, AnImageWithoutPixelsFails) {
    const udi::ImagePtr empty(new UDIIMG);
    const tagRECT whole = PixelGrid::Rect(0, 0, 8, 8);
    for (UDIIMG* image : {static_cast<UDIIMG*>(nullptr), empty.get()}) {
        EXPECT_EQ(DrawPlacedImage(m_port.get(), image, whole, MATRIX(), whole), UDIRC_FAILED);
        EXPECT_EQ(Count(UDIMSG_IMAGE), 0u);
    }
}

TEST_F(OverRecording, AnUprightCopyCoversItsVisibleBoxInWholePixels) {
    // Four pixels of 1000 units, mirrored: the upright copy has pixels of 500 units from the visible box's left edge,
    // as many as cover it, and its mask, the footprint of the frame, has one bit a pixel.
    m_backEnd->script.Refuse({kEffectGroupLens, kEffectBitmapLens, kEffectSkewedImage});
    // With clips failing below, the frame of the picture cannot be left to a clip, so it has to
    // come along as the mask that is checked at the end.
    m_backEnd->script.Fail(UDIMSG_ADDCLIPPINGREGION);
    tagSIZE arrived{};
    R_IMG_ENUM maskType = kRasterNone;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        if (id == UDIMSG_IMAGE || id == UDIMSG_POLYCURVEIMAGE) {
            UDIIMG* image = static_cast<const UDI_IMAGE*>(payload)->image;
            const _RIMAGE* raster = UDIIMGGetBaseImage(image);
            arrived = {RIPGetWidth(raster), RIPGetHeight(raster)};
            maskType = RIPGetImageType(UDIIMGGetMask(image));
        }
    };
    const udi::ImagePtr image = ImageOf(Picture(4, 4, kWhite));
    tagRECT whole{0, 3999, 3999, 0};
    const MATRIX mirrored = TamMath::ConstructScaleMatrix(-1, 1);
    // Mirrored, the picture runs from -3999 to 0. The first strip is 600 units wide and the third
    // 999, and both need 2 pixels of 500. The full width of 3999 needs 8, as does the height in
    // each case.
    const struct {
        int32_t left, right;
        tagSIZE size;
    } cases[] = {
        {-3999 + 450, -3999 + 1050, {2, 8}},
        {-3999, 0, {8, 8}},
        {-3999 + 1000, -3999 + 1999, {2, 8}},
    };
    for (const auto& [left, right, size] : cases) {
        SCOPED_TRACE(testing::Message() << left << ".." << right);
        const VekCrv::Polycurve strip = PolygonPath({{left, 0}, {right, 0}, {right, 3999}, {left, 3999}});
        arrived = {};
        maskType = kRasterNone;
        ASSERT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, mirrored, whole, nullptr, strip), UDIRC_OK);
        EXPECT_EQ(arrived.cx, size.cx);
        EXPECT_EQ(arrived.cy, size.cy);
        EXPECT_EQ(maskType, kRasterMono);
    }
}

// The rule under test is that a clip once set is taken away again on every path out, including
// those where memory runs out. A run may fail, but it must not leave the clip in place or claim
// success for an image that was not drawn.
TEST_F(OverRecording, ATurnedImageTakesItsFrameClipAwayWhateverFails) {
    // The port can neither turn images nor take paletted ones: the picture is resampled upright inside a clip of its
    // frame and then converted. Each run lets one more allocation succeed before one fails, wherever that falls.
    m_backEnd->script.Refuse({kEffectGroupLens, kEffectBitmapLens, kEffectSkewedImage});
    // The question without a type is answered with yes, and a paletted picture with no, which
    // forces the conversion that follows the resampling.
    m_backEnd->script.effects[kEffectImageType] = [](const void* type) {
        return !type || *static_cast<const uint32_t*>(type) != kRasterPaletted;
    };
    int pushed = 0, popped = 0, drawn = 0;
    R_IMG_ENUM drawnType = kRasterNone;
    m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
        pushed += id == UDIMSG_ADDCLIPPINGREGION;
        popped += id == UDIMSG_REMOVELASTCLIPPINGREGION;
        if (id == UDIMSG_IMAGE) {
            ++drawn;
            drawnType = UDIIMGGetImageType(static_cast<const UDI_IMAGE*>(payload)->image);
        }
    };
    // Recording the end of the clip must not be what fails.
    m_backEnd->log->messages.reserve(64);

    std::vector<uint8_t> indices(64);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i * 4);
    const udi::ImagePtr image = ImageOf(RasterFromBytes(kRasterPaletted, 8, 8, indices));
    DISPATTRIB bundle;
    tagRECT imageRect = PixelGrid::Rect(8, 8, 24, 24);
    tagRECT cropRect = imageRect;
    MATRIX turned = TamMath::ConstructRotationMatrix(std::numbers::pi / 6);
    int failedRuns = 0;
    // Each round allows one allocation more than the one before, so the failure moves step by step
    // through the whole drawing. The first round in which nothing fails ends the loop. The upper
    // limit is there to end it if that never happens.
    for (int allowed = 0; allowed < 20000; ++allowed) {
        SCOPED_TRACE(testing::Message() << "allocation " << allowed);
        m_backEnd->log->Clear();
        pushed = popped = drawn = 0;
        UDI_RC result = UDIRC_OK;
        bool failed = false;
        {
            // The failing allocations are limited to this block. The result is read before the
            // block ends, and the checks after it can allocate as they like.
            const support::FailingAllocation failing(allowed);
            result = UDIDrawImage(m_port.get(), &bundle, image.get(), kImageKindOrdinary, &imageRect, &turned,
                                  &cropRect, nullptr, 0, nullptr);
            failed = failing.Failed();
        }
        EXPECT_EQ(popped, pushed);
        if (!failed) {
            EXPECT_EQ(result, UDIRC_OK);
            EXPECT_EQ(pushed, 1);
            EXPECT_EQ(drawn, 1);
            EXPECT_EQ(drawnType, kRasterBGR);
            break;
        }
        ++failedRuns;
        // The clip was set but no image followed. That is a lost picture, and the caller has to
        // learn of it through the return code.
        if (pushed == 1 && drawn == 0) {
            EXPECT_NE(result, UDIRC_OK) << "the image was lost";
        }
    }
    // Makes sure that some rounds did fail. If the first had gone through, the clip would never
    // have been tested under a failure.
    EXPECT_GT(failedRuns, 0);
}

// The cases show how the word is read: 0 covers the fill, 1 the outline, 2 both, and 3 neither.
// Beyond those, 4 still covers the fill like other even words, and 5 acts like 1, with the fill
// going down plain and the outline composed.
TEST_F(OverRecording, TheTargetWordOfABitmapLensSaysWhatIsComposited) {
    // What the lens covers arrives as one composed image (I); what it leaves out as a shape without the lens (S), or,
    // for a fill that the child refuses, as an opaque image of its own. The parts keep their order.
    const TOV_FILL red(kRedSpec);
    const TOV_FILL noFill;
    const TOV_OUTLINE ink(kRedSpec, PixelGrid::kPixel);
    TOV_OUTLINE behind = ink;
    behind.SetBehindFill(true);
    const TOV_OUTLINE noOutline;
    struct Case {
        const char* name;
        uint32_t target;
        bool lensBelow;
        bool fillRefused;
        const TOV_FILL* fill;
        const TOV_OUTLINE* outline;
        std::string arrives;
        bool whole = false;  ///< The shape goes down as it came, with its lens.
    };
    const Case cases[] = {
        {"nothing to draw", 2, false, false, &noFill, &noOutline, ""},
        {"fill under a lens drawn below", 0, true, false, &red, nullptr, "S", true},
        {"outline", 1, false, false, nullptr, &ink, "I"},
        {"fill and outline", 2, false, false, &red, &ink, "I"},
        {"a word that selects neither", 3, false, false, &red, &ink, "S", true},
        {"an even word beyond the names", 4, false, false, &red, nullptr, "I"},
        {"an odd word beyond the names", 5, false, false, &red, &ink, "SI"},
        {"an outline beside a lens on the fill", 0, false, false, &red, &ink, "IS"},
        {"an outline behind a fill under the lens", 0, false, false, &red, &behind, "SI"},
        {"a fill beside a lens on the outline", 1, false, false, &red, &ink, "SI"},
        {"a fill under a lens on no outline", 1, false, false, &red, nullptr, "S"},
        {"an outline under a lens on no fill", 0, false, false, nullptr, &ink, "S"},
        {"a refused fill beside a lens drawn below", 1, true, true, &red, &ink, "II"},
        {"a refused fill beside a lens on the outline", 1, false, true, &red, nullptr, "I"},
        {"a refused fill under a word that selects neither", 3, true, true, &red, &ink, "IS"},
    };
    auto& filter = dynamic_cast<CBitmapFilter&>(*m_port->GetFilter(UDIPORT_BITMAPFILTER));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two answers look at the case of this round by reference and are set anew in each
        // round, so neither is asked after its case has gone.
        m_backEnd->script.effects[kEffectBitmapLens] = [&](const void*) { return c.lensBelow; };
        m_backEnd->script.effects[UDIEFFECT_FILL] = [&](const void*) { return !c.fillRefused; };
        m_backEnd->log->Clear();
        TOV_LENS lens = Transparency(50, &red);
        lens.bitmap.target = static_cast<LensTarget>(c.target);
        // The shape is handed straight to this filter and not to the top of the chain, so no
        // filter above it can take the shape apart first.
        EXPECT_EQ(DrawShape(&filter, PixelGrid::Box(2, 2, 10, 10), c.fill, c.outline, &lens), UDIRC_OK);
        std::string arrived;
        for (const RecordedMessage& message : m_backEnd->log->messages) {
            if (message.id == UDIMSG_IMAGE) {
                arrived += 'I';
            } else if (message.id == UDIMSG_POLYCURVE) {
                arrived += 'S';
                // A part arrives without the lens, and without what the lens covers.
                EXPECT_EQ(message.lens.has_value(), c.whole);
                // A shape that arrives with both a fill and an outline is right only where it was
                // passed on whole and had both from the start. In all other cases one of the two
                // must have been split off.
                EXPECT_EQ(message.fill && message.outline, c.whole && c.fill && c.outline);
            }
        }
        EXPECT_EQ(arrived, c.arrives);
    }
}

// The picture is composed in CMYK or grey, as it came, and the converter goes along with it. The
// same converter object has to arrive, since the colours of the composed picture have not been
// converted yet.
TEST_F(OverRecording, AnImageComposedUnderABitmapLensKeepsItsColourSpaceAndConverter) {
    const TOV_FILL ramp = GreyRamp();
    const TOV_LENS lens = Transparency(0, &ramp);
    const tagRECT whole = PixelGrid::Rect(2, 2, 10, 10);
    const auto converter = std::make_shared<ColorSystem::ColorConverter>(WideGamutContext(), DefaultContext());
    for (const R_IMG_ENUM type : {kRasterCMYK, kRasterGray}) {
        SCOPED_TRACE(type);
        const udi::ImagePtr image = ImageOf(GradientPicture(8, 8), type);
        image->colorConverter = converter;
        std::vector<std::pair<R_IMG_ENUM, std::shared_ptr<ColorSystem::ColorConverter>>> arrived;
        m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (id == UDIMSG_IMAGE) {
                const UDIIMG* sent = static_cast<const UDI_IMAGE*>(payload)->image;
                arrived.emplace_back(RIPGetImageType(UDIIMGGetBaseImage(sent)), sent->colorConverter);
            }
        };
        ASSERT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, MATRIX(), whole, &lens), UDIRC_OK);
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].first, type);
        EXPECT_EQ(arrived[0].second, converter);
        EXPECT_EQ(image->colorConverter, converter);
    }
}

TEST_F(OverRecording, SpotInksUnderABitmapLensAreComposedInTheProcessInksOfTheChild) {
    // A child that keeps spot inks gets them on their plates, beside process plates of its own kind.
    const TOV_FILL spot(CLR_COLORSPEC::MakePANTONE(101, 100));
    const TOV_LENS lens = Transparency(50, &spot);
    m_backEnd->script.Accept({kEffectSpotInks});
    for (const auto& [reported, family] : {std::pair{kRipTypeCmyk, DeviceN_Process_Type::Cmyk},
                                           std::pair{kRipTypeSixInk, DeviceN_Process_Type::SixInk}}) {
        SCOPED_TRACE(reported);
        // The child says of what kind it is, and the process plates beside the spot ink have to be
        // of that kind: CMYK plates for one report and plates of six inks for the other.
        m_backEnd->script.Answer(UDIREQ_RIPPORTTYPE, reported);
        std::vector<DeviceN_Process_Type> arrived;
        m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            // An image without plates is noted as None and not left out, so a picture that lost
            // its spot ink fails the comparison with a readable value.
            if (const UDIIMG* sent = id == UDIMSG_IMAGE ? static_cast<const UDI_IMAGE*>(payload)->image : nullptr)
                arrived.push_back(sent->deviceN ? sent->deviceN->GetProcessType() : DeviceN_Process_Type::None);
        };
        ASSERT_EQ(DrawShape(m_port.get(), PixelGrid::Box(2, 2, 10, 10), &spot, nullptr, &lens), UDIRC_OK);
        EXPECT_THAT(arrived, testing::ElementsAre(family));
    }

    // A spot-ink picture keeps the process family of its own plates.
    const TOV_FILL ramp = GreyRamp();
    const TOV_LENS fading = Transparency(0, &ramp);
    const tagRECT whole = PixelGrid::Rect(2, 2, 10, 10);
    // Here the child reports one kind and the picture has another, so that a family taken from the
    // child would be noticed. An RGB picture on a CMYK child stays RGB, and a CMYK one on a child
    // of six inks stays CMYK.
    for (const auto& [process, reported, family] :
         {std::tuple{kRasterBGR, kRipTypeCmyk, DeviceN_Process_Type::Rgb},
          std::tuple{kRasterCMYK, kRipTypeSixInk, DeviceN_Process_Type::Cmyk}}) {
        SCOPED_TRACE(process);
        m_backEnd->script.Answer(UDIREQ_RIPPORTTYPE, reported);
        const udi::ImagePtr image = SpotImageOf(GradientPicture(8, 8), {spot.GetUniform().color}, process);
        std::vector<DeviceN_Process_Type> arrived;
        m_backEnd->script.onMessage = [&](UDIMSG_TYPE id, void* payload) {
            if (const UDIIMG* sent = id == UDIMSG_IMAGE ? static_cast<const UDI_IMAGE*>(payload)->image : nullptr)
                arrived.push_back(sent->deviceN ? sent->deviceN->GetProcessType() : DeviceN_Process_Type::None);
        };
        ASSERT_EQ(DrawPlacedImage(m_port.get(), image.get(), whole, MATRIX(), whole, &fading), UDIRC_OK);
        EXPECT_THAT(arrived, testing::ElementsAre(family));
    }
}

TEST(Transparency, TheClipRoundTheImageTakesInTheStrokeOnlyWherePortsDrawPaths) {
    // A square with a stroke four pixels wide, under a lens, on back ends that cannot draw the lens. Ports that draw
    // paths get a clip that reaches to the stroke's outer edge; others get none, as the square's own path would cut
    // the stroke in half. A fill alone is cut to its path everywhere.
    const TOV_FILL red(kRedSpec);
    const TOV_FILL lensFill(kWhiteSpec);
    const TOV_OUTLINE outline(kRedSpec, 4 * PixelGrid::kPixel);
    const TOV_LENS lens = Transparency(50, &lensFill);
    const tagRECT square = PixelGrid::Rect(12, 12, 36, 36);
    for (const UDIPORT_TYPE type : {UDIPORT_GENERIC, UDIPORT_SKIA, UDIPORT_EMF}) {
        for (const bool outlined : {false, true}) {
            SCOPED_TRACE(testing::Message() << type << " " << outlined);
            auto* backEnd = new RecordingBackEnd(type);
            backEnd->script.Refuse({kEffectBitmapLens, kEffectGroupLens, kEffectSoftMask});
            backEnd->script.AnswerWith(UDIREQ_GETCOLORCONTEXT, &DefaultContext());
            const udi::PortPtr port(UDICreatePort(backEnd, udi::PortColorContext(DefaultContext())));
            // The log is shared, so the test holds on to it apart from the back end that writes
            // it.
            const std::shared_ptr<PortLog> log = backEnd->log;
            ASSERT_EQ(DrawShape(port.get(), VekCrv::BuildRectangle(square), &red, outlined ? &outline : nullptr, &lens),
                      UDIRC_OK);
            // The composed picture may come as a plain image or as one with a curve. Which of them
            // is left open, but there must be exactly one.
            ASSERT_EQ(log->Only(UDIMSG_IMAGE).size() + log->Only(UDIMSG_POLYCURVEIMAGE).size(), 1u);
            const std::vector<RecordedMessage> clips = log->Only(UDIMSG_ADDCLIPPINGREGION);
            EXPECT_EQ(clips.size(), log->Only(UDIMSG_REMOVELASTCLIPPINGREGION).size());
            if (outlined && type == UDIPORT_EMF) {
                EXPECT_TRUE(clips.empty());
                continue;
            }
            ASSERT_EQ(clips.size(), 1u);
            const tagRECT clipBox = VekCrv::GetLooseBBox(clips[0].Path().points);
            // The stroke is four pixels wide and centred on the path, so two of them lie outside
            // the square. The clip of an outlined square has to reach that much further on each
            // side, and that of a plain fill not at all.
            const int32_t reach = outlined ? 2 * PixelGrid::kPixel : 0;
            EXPECT_NEAR(clipBox.left, square.left - reach, PixelGrid::kPixel / 4);
            EXPECT_NEAR(clipBox.right, square.right + reach, PixelGrid::kPixel / 4);
            EXPECT_NEAR(clipBox.top, square.top + reach, PixelGrid::kPixel / 4);
            EXPECT_NEAR(clipBox.bottom, square.bottom - reach, PixelGrid::kPixel / 4);
        }
    }
}

TEST(TransparencyMask, GreyLevelsMapOntoTheRangeOfTheLens) {
    // White in the lens fill stands for the start percentage and black for the end, and the mask
    // holds opacity. For 80 to 20, white becomes 255 * (1 - 0.8) = 51 and black 255 * (1 - 0.2) =
    // 204. For 0 to 100 the levels come out as they went in.
    const struct {
        double start, end;
        uint8_t black, white;
    } cases[] = {
        {0, 100, 0, 255},   // the grey levels are the mask
        {80, 20, 204, 51},  // turned round, then squeezed
        {50, 50, 128, 128},
        {100, 100, 0, 0},
        // A range beyond 0 to 100, as a file may hold, leaves the levels alone.
        {-10, 50, 0, 255},
        {1e300, 1e300, 0, 255},
        {std::numeric_limits<double>::quiet_NaN(), 50, 128, 255},  // as 0 to 50
    };
    for (const auto& [start, end, black, white] : cases) {
        SCOPED_TRACE(testing::Message() << start << " to " << end);
        const vek::RasterPtr raster = RasterFromBytes(kRasterGray, 2, 1, {0, 255});
        ASSERT_TRUE(MapToTransparencyMask(raster.get(), start, end));
        // The raster is changed in place: its type goes from grey to coverage, and its bytes are
        // read from the same object.
        EXPECT_EQ(RIPGetImageType(raster.get()), kRasterCoverage);
        const std::vector<uint8_t> bytes = StoredBytes(raster.get());
        EXPECT_EQ(bytes[0], black);
        EXPECT_EQ(bytes[1], white);
    }
    EXPECT_EQ(OpacityOfPercent(50), 128);
    // The result is cut to eight bits and not limited: 255 + 25 = 280 leaves 24. A value that is
    // not a number counts as 0 per cent and gives 255, and one beyond the range of integers is
    // first brought down to the largest of them.
    EXPECT_EQ(OpacityOfPercent(-10), 24);  // 280, modulo 256
    EXPECT_EQ(OpacityOfPercent(std::numeric_limits<double>::quiet_NaN()), 255);
    EXPECT_EQ(OpacityOfPercent(1e300), (255 - int64_t{INT32_MAX}) & 0xFF);
}

TEST(RasterFill, PaintsFillsIntoANewRasterOfTheNamedFormat) {
    const TOV_FILL blue(CLR_COLORSPEC::MakeRGB(0, 0, 255));
    const TOV_FILL ramp = GreyRamp();
    const tagRECT area = PixelGrid::Rect(0, 0, 8, 4);
    const ColorSystem::ColorContext context = DefaultContext();

    UDI_RIP_PORT_PARAM params;
    params.Reset();
    params.ripPortType = kRipTypeRgb;
    ASSERT_TRUE(CreateRIPPortImage(params, &blue, {8, 4}, &area, &area, false, nullptr, context, nullptr));
    // The finished raster is taken out of the parameters, and the null left in its place lets the
    // same parameters be used for the next call. The handle then frees the raster.
    vek::RasterPtr painted(std::exchange(params.workingImage, nullptr));
    EXPECT_EQ(PictureOf(painted.get()).At(5, 2), (Rgba{0, 0, 255}));
    // The flag asks for the tiled layout, as for a port that does not convert image colours itself.
    for (const auto& [tiled, layout] : {std::pair{true, kRasterTiled}, std::pair{false, kRasterSingleTile}}) {
        ASSERT_TRUE(CreateRIPPortImage(params, &blue, {8, 4}, &area, &area, tiled, nullptr, context, nullptr));
        painted.reset(std::exchange(params.workingImage, nullptr));
        EXPECT_EQ(RIPGetMemType(painted.get()), layout) << tiled;
    }

    params.ripPortType = kRipTypeGray;
    ASSERT_TRUE(CreateRIPPortImage(params, &ramp, {8, 4}, &area, &area, false, nullptr, context, nullptr));
    painted.reset(std::exchange(params.workingImage, nullptr));
    const Picture grey = PictureOf(painted.get());
    // The red channel stands for the grey level, and a rise of more than 100 levels over seven
    // pixels shows that the ramp was painted in the right direction and not as a flat tone.
    EXPECT_LT(grey.At(0, 2).red + 100, grey.At(7, 2).red) << "the ramp rises to the right";

    // Two calls that must fail: one for a format that is not painted here, and one for a box whose
    // left and right edges are both 2, so that it has no width. After them no half-made raster may
    // be left in the parameters.
    params.ripPortType = kRipTypeGray4;
    EXPECT_FALSE(CreateRIPPortImage(params, &blue, {8, 4}, &area, &area, false, nullptr, context, nullptr));
    params.ripPortType = kRipTypeRgb;
    const tagRECT flat = PixelGrid::Rect(2, 0, 2, 4);
    EXPECT_FALSE(CreateRIPPortImage(params, &ramp, {8, 4}, &area, &flat, false, nullptr, context, nullptr));
    EXPECT_EQ(params.workingImage, nullptr);
}

TEST(RasterFill, AFountainCoversTheWholeRasterPastItsFillBox) {
    TOV_FILL ramp = GreyRamp();
    CLR_FOUNTCOLOR_ARRAY& stops = ramp.GetFountain().GetColors();
    // End colours of 100 and 200 in place of black and white, so that pixels past the ends can be
    // told from pixels that were never painted or were clamped to the limits of a byte.
    stops = {};
    stops.Append(CLR_COLORSPEC::MakeRGB(100, 100, 100), 0);
    stops.Append(CLR_COLORSPEC::MakeRGB(200, 200, 200), CLR_FOUNTCOLOR::kEndPosition);
    const tagRECT device = PixelGrid::Rect(0, 0, 8, 4);
    const ColorSystem::ColorContext context = DefaultContext();
    // The raster has two pixels to a unit of the device box; the ramp runs over the fill box laid on them.
    struct Case {
        tagRECT fillBox;
        int firstRising;  ///< the first pixel inside the ramp
        int lastRising;
    };
    // The device box is 8 units wide and the raster 16 pixels. A fill box from 2 to 6 therefore
    // covers the pixels 4 to 11. The box from -4 to 12 is wider than the raster, so neither end
    // colour is reached and all pixels lie inside the ramp.
    const Case cases[] = {
        {PixelGrid::Rect(2, 0, 6, 4), 4, 11},    // inside the device box: the ends take the end colours
        {PixelGrid::Rect(2, 1, 6, 3), 4, 11},    // lower and higher too
        {PixelGrid::Rect(-4, 0, 12, 4), 0, 15},  // past it on both sides
    };
    for (const auto& [fillBox, firstRising, lastRising] : cases) {
        SCOPED_TRACE(testing::Message() << fillBox.left << " to " << fillBox.right);
        UDI_RIP_PORT_PARAM params;
        params.Reset();
        params.ripPortType = kRipTypeGray;
        ASSERT_TRUE(CreateRIPPortImage(params, &ramp, {16, 4}, &fillBox, &device, false, nullptr, context, nullptr));
        const vek::RasterPtr painted(std::exchange(params.workingImage, nullptr));
        const Picture grey = PictureOf(painted.get());
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int level = grey.At(x, y).red;
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                if (x < firstRising) {
                    EXPECT_EQ(level, 100);
                } else if (x > lastRising) {
                    EXPECT_EQ(level, 200);
                } else {
                    EXPECT_TRUE(level > 100 && level < 200) << level;
                }
                if (x > 0) {
                    // The levels may stay the same from one pixel to the next but never fall,
                    // which also catches a ramp that starts again after its end.
                    EXPECT_GE(level, grey.At(x - 1, y).red);
                }
            }
        }
    }
}

TEST(CompositedImages, HatchUnderAOneBitImageIsPaintedOnTheCanvasAsOnRaster) {
    // A one-bit image: set bits are paper, which takes the fill, and the rest takes the outline's ink.
    std::vector<uint8_t> bits(8 * 64);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = i % 2 == 0 ? 0xFF : 0x00;
    const udi::ImagePtr image = ImageOf(RasterFromBytes(kRasterMono, 64, 64, bits));
    TOV_FILL hatch = MakeHatch();
    const TOV_OUTLINE ink(CLR_COLORSPEC::MakeRGB(0, 0, 0), PixelGrid::kPixel);
    DISPATTRIB bundle(&hatch, &ink);
    const tagRECT whole = PixelGrid::Rect(8, 8, 40, 40);
    const auto draw = [&](IUDI* port) {
        MATRIX identity;
        tagRECT imageRect = whole;
        tagRECT cropRect = whole;
        return UDIDrawImage(port, &bundle, image.get(), kImageKindOneBit, &imageRect, &identity, &cropRect, nullptr, 0,
                            nullptr);
    };
    SkiaPort canvas(kSize, kSize);
    RasterPort raster(kSize, kSize, [](UDI_LAYER_RIP& params) { params.rasterizeWithTransparency = true; });
    // Straight to the canvas port, past the filters that would take the fill apart.
    ASSERT_EQ(draw(&canvas.BackEnd()), UDIRC_OK);
    ASSERT_EQ(draw(raster), UDIRC_OK);
    const Picture painted = canvas.Pixels();
    EXPECT_TRUE(
        PicturesMatch(painted.Flattened(), raster.Result().Flattened(), {.levels = 40, .radius = 1, .outliers = 0.05}));
    // Column 9 lies in the first paper stripe, which runs from 8 to 12. The lines are 3 pixels
    // apart, so about ten of them cross the 30 rows that are looked at, and more than 3 clearly
    // red pixels are enough to show the hatch.
    int hatched = 0;
    for (int y = 9; y < 39; ++y)
        hatched += painted.At(9, y).alpha > 0 && painted.At(9, y).red > 200 && painted.At(9, y).blue < 60;
    EXPECT_GT(hatched, 3) << "the hatch lines show in the paper of the image";
}

// No white is drawn first, so the canvas is transparent when the group begins. The group must
// leave its empty part at alpha 0, and the square must have half the alpha and its full red:
// fading changes the coverage and not the colour.
TEST(TransparentCanvas, GroupLensLeavesWhatItDoesNotCoverTransparent) {
    SkiaPort canvas(kSize, kSize);
    tagRECT box = PixelGrid::Rect(8, 8, 40, 40);
    OBJECT_PROP properties;
    properties.bbox = &box;
    const TOV_FILL white(kWhiteSpec);
    const TOV_FILL red(kRedSpec);
    const UDIGROUPLENS groupLens{Transparency(50, &white)};
    ASSERT_EQ(UDIBeginGroup(canvas, &properties), UDIRC_OK);
    ASSERT_EQ(UDIBeginGroupLens(canvas, &groupLens), UDIRC_OK);
    DrawShape(canvas, PixelGrid::Box(8, 8, 32, 32), &red);
    ASSERT_EQ(UDIEndGroup(canvas), UDIRC_OK);
    const Picture picture = canvas.Pixels();
    EXPECT_EQ(picture.At(36, 36).alpha, 0) << picture.At(36, 36);
    EXPECT_NEAR(picture.At(20, 20).alpha, 128, 3) << picture.At(20, 20);
    EXPECT_GE(picture.At(20, 20).red, 250) << picture.At(20, 20);
}

// Runs the fixture's tests once for each back end and gives the runs readable names.
INSTANTIATE_TEST_SUITE_P(Compositing, OnBothBackEnds, testing::Values(UDIPORT_SKIA, UDIPORT_RIP),
                         [](const auto& info) { return info.param == UDIPORT_SKIA ? "Skia" : "Raster"; });

}  // namespace

// Rectangles and ellipses have messages of their own and do not come as curves. The test sends
// them that way, under a transparency from 0 to 100 per cent, and compares the raster port with
// the canvas.
TEST(Transparency, RectanglesAndEllipsesKeepTheirFadingOnRaster) {
    const TOV_FILL ramp = GreyRamp();
    TOV_LENS lens = Transparency(0, &ramp);
    lens.bitmap.endPercent = 100;
    const TOV_FILL white(kWhiteSpec);
    const TOV_FILL red(kRedSpec);
    const tagPOINT middle = PixelGrid::At(24, 24);
    // A side of 32 pixels about the middle at 24 gives the shape the extent from 8 to 40, which is
    // also the box handed over with it.
    const int32_t side = 32 * PixelGrid::kPixel;
    const struct {
        const char* name;
        std::function<UDI_RC(IUDI*, DISPATTRIB&, tagRECT&)> draw;
    } shapes[] = {
        {"rectangle",
         [&](IUDI* port, DISPATTRIB& bundle, tagRECT& box) {
             return UDIRectangle(port, &bundle, middle.x, middle.y, side, side, 0, 0, &box, nullptr);
         }},
        {"rounded",
         [&](IUDI* port, DISPATTRIB& bundle, tagRECT& box) {
             return UDIRectangle(port, &bundle, middle.x, middle.y, side, side, 4 * PixelGrid::kPixel, 0, &box,
                                 nullptr);
         }},
        {"ellipse",
         [&](IUDI* port, DISPATTRIB& bundle, tagRECT& box) {
             return UDIEllipse(port, &bundle, middle.x, middle.y, side, side, 0, 0, 0, 0, &box, nullptr);
         }},
    };
    for (const auto& [name, draw] : shapes) {
        SCOPED_TRACE(name);
        SkiaPort canvas(kSize, kSize);
        RasterPort raster(kSize, kSize);
        DISPATTRIB bundle(&red, nullptr, &lens);
        tagRECT box = PixelGrid::Rect(8, 8, 40, 40);
        // Both ports get the same bundle and the same box, one after the other, on a white ground.
        // If the first drawing changed either of them, the pictures would differ.
        for (IUDI* port : {canvas.get(), raster.get()}) {
            DrawShape(port, PixelGrid::Box(0, 0, kSize, kSize), &white);
            ASSERT_EQ(draw(port, bundle, box), UDIRC_OK);
        }
        const Picture actual = raster.Pixels();
        EXPECT_TRUE(PicturesMatch(actual, canvas.Pixels(), {.levels = 6, .radius = 1}));
        EXPECT_NE(actual.At(24, 24), (Rgba{255, 0, 0})) << "no transparency was applied";
    }
}
