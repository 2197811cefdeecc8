// What the Skia port and its wireframe form answer, and what the wireframe form draws.
#include "backend/skia/skia_test.h"
#include "include/core/SkSurface.h"
#include "port/brackets.h"
#include "port/queries.h"
#include "support/fills.h"
#include "support/recording_port.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/color/color_converter.h"

namespace skia_test {
namespace {

using namespace VekGfx;

void Extended(UDI_SKIA_PARAM& params) {
    params.extendedRendering = true;
}

void Wireframe(UDI_SKIA_PARAM& params) {
    params.wireframe = true;
}

// Takes the tile size in pixels of the test port and stores it in logical units, so a case can be
// stated in the pixels that the drawing limit depends on. A zero side is stored as it is.
TOV_FILL VectorPattern(double widthPixels, double heightPixels) {
    TOV_FILL fill = MakeFill(TovFillType::Vector);
    *fill.GetTOVTiling() = {SkiaPort::Length(widthPixels), SkiaPort::Length(heightPixels)};
    return fill;
}

TEST(SkiaRequests, DescribeTheMappingAndTheClip) {
    // No expectation below mentions noFlip, so both settings have to give the same mapping, clip
    // box and visibility.
    for (const bool noFlip : {false, true}) {
        // The source rectangle measures 100 by 50 pixels, exactly the canvas size, so the scale
        // stays one to one and only the origin moves, to (10, 20). An answer that ignored the
        // origin would still have the right extents.
        const SkiaPort port(100, 50,
                            [&](auto& p) { p.noFlip = noFlip, p.sourceRect = SkiaPort::Rect(10, 20, 110, 70); });
        const UDX_MAP_MODE mode = AskMappingMode(*port).value();
        EXPECT_EQ(mode.logicalOrigin, SkiaPort::At(10, 20));
        EXPECT_EQ(mode.logicalExtent, (tagSIZE{SkiaPort::Length(100), SkiaPort::Length(50)}));
        EXPECT_EQ(mode.deviceExtent, (tagSIZE{100, 50}));

        // The clip has to stay in scope for the questions below. The port answers with the region
        // grown by one pixel on each side, so 30..40 by 30..60 becomes 29..41 by 29..61.
        const ScopedClip clip(*port, UDIRGN::OfRect(SkiaPort::Rect(30, 30, 40, 60)));
        EXPECT_EQ(AskClipBox(*port), SkiaPort::Rect(29, 29, 41, 61)) << "with a pixel for soft edges";
        // The first rectangle reaches only a corner of the clip, which is enough to count as
        // visible. The second begins at x = 45, beyond the grown right edge at 41.
        EXPECT_TRUE(AskRectVisible(*port, SkiaPort::Rect(0, 0, 31, 31)));
        EXPECT_FALSE(AskRectVisible(*port, SkiaPort::Rect(45, 30, 60, 60)));
    }
}

TEST(SkiaRequests, DescribeARasterPortOverTheCanvasOrAPartOfIt) {
    const tagRECT source = SkiaPort::Rect(10, 20, 110, 70);
    const SkiaPort port(100, 50,
                        [&](auto& p) { p.colorType = UDI_SKIA_PARAM::ColorType::Rgba, p.sourceRect = source; });
    // Asks for the raster parameters of one area, where null stands for the whole port. Request
    // takes its arguments as mutable pointers, hence the cast. A failed request is reported but
    // the parameters are still returned, so the checks after it would then run on default values.
    const auto described = [&](const tagRECT* area) {
        UDI_RIP_PORT_PARAM params;
        EXPECT_EQ(port.BackEnd().Request(kReqRasterPortParams, &params, const_cast<tagRECT*>(area)), 1);
        return params;
    };
    // Without an area the answer is the port's own size in pixels, mapped to its source rectangle,
    // with the raster type and compositing space that go with its Rgba colour type.
    const UDI_RIP_PORT_PARAM whole = described(nullptr);
    EXPECT_EQ(whole.width, 100u);
    EXPECT_EQ(whole.height, 50u);
    EXPECT_EQ(whole.mappingRect, source);
    EXPECT_EQ(whole.ripPortType, kRipTypeRgba);
    EXPECT_EQ(whole.compositingSpace, ClrColorType::Rgba);

    // A part gets a raster of its own pixels at this port's pixel size, so that what is drawn into it needs no
    // resampling. It covers the part with up to two pixels to spare at the right and the top, and a
    // half for rounding.
    const tagRECT wanted = SkiaPort::Rect(30.25, 25.5, 60.75, 40.5);
    // The wanted part is 30.5 by 15 pixels and starts off the pixel grid, at 30.25 and 25.5, so
    // its edges cannot simply be handed back as a raster of whole pixels.
    const UDI_RIP_PORT_PARAM part = described(&wanted);
    const tagRECT& mapped = part.mappingRect;
    // Two and a half pixels in logical units, allowed on each of the four sides. The mapped width
    // may thus lie between 30.5 and 35.5 pixels, which leaves 31 to 35 whole ones. Each check also
    // demands that the mapped edge lies on or outside the wanted one, since a raster that cut into
    // the part would lose drawing.
    constexpr int32_t kSpare = 2 * SkiaPort::kPixel + SkiaPort::kPixel / 2;
    EXPECT_TRUE(mapped.left <= wanted.left && mapped.left >= wanted.left - kSpare) << mapped.left;
    EXPECT_TRUE(mapped.right >= wanted.right && mapped.right <= wanted.right + kSpare) << mapped.right;
    EXPECT_TRUE(mapped.bottom <= wanted.bottom && mapped.bottom >= wanted.bottom - kSpare) << mapped.bottom;
    EXPECT_TRUE(mapped.top >= wanted.top && mapped.top <= wanted.top + kSpare) << mapped.top;
    // Exact equality, with no tolerance: one raster pixel has to span exactly one pixel of the
    // port, or the result would be resampled when it is put back. The product is formed in 64 bits
    // so that it cannot overflow.
    EXPECT_EQ(int64_t{part.width} * SkiaPort::kPixel, mapped.right - mapped.left);
    EXPECT_EQ(int64_t{part.height} * SkiaPort::kPixel, mapped.top - mapped.bottom);

    // This area has a height of 10 pixels but no width. The answer is still a usable raster of 2
    // by 2 pixels, not a failure or a size of zero.
    const tagRECT empty = SkiaPort::Rect(30, 30, 30, 40);
    const UDI_RIP_PORT_PARAM none = described(&empty);
    EXPECT_EQ(none.width, 2u);
    EXPECT_EQ(none.height, 2u);
}

TEST(SkiaRequests, WithoutTheirArgumentAnswerNothing) {
    const SkiaPort port(4, 4);
    // Each of these requests gets null for both arguments and has to return 0 without writing
    // through them. The number is printed on failure because the loop would otherwise not show
    // which request answered.
    for (const int id : {10, 26, 27, 30, 31, 32, 35, 37, 38, 39, 45, 46})
        EXPECT_EQ(port.BackEnd().Request(UDI_REQUEST_TYPE(id), nullptr, nullptr), 0) << id;
}

TEST(SkiaRequests, NameThePixelFormat) {
    const SkiaPort bgra(4, 4);
    // This port differs from the first in two settings, the colour type and the alpha type. Only
    // the port set to opaque denies having transparency.
    const SkiaPort rgba(4, 4, [](auto& p) { p.colorType = UDI_SKIA_PARAM::ColorType::Rgba, Opaque(p); });
    // The answers are compared with literal numbers, so a renumbered enumerator shows up here even
    // if port and caller change together.
    EXPECT_EQ(AskNumber(bgra.BackEnd(), UDIREQ_RIPPORTTYPE), 14);
    EXPECT_EQ(AskNumber(rgba.BackEnd(), UDIREQ_RIPPORTTYPE), 13);
    EXPECT_EQ(AskCompositingSpace(bgra.BackEnd()), 30);
    EXPECT_EQ(AskCompositingSpace(rgba.BackEnd()), 29);
    EXPECT_TRUE(AskFlag(bgra.BackEnd(), kReqHasTransparency));
    EXPECT_FALSE(AskFlag(rgba.BackEnd(), kReqHasTransparency));
}

// The area is 254,000 by 50,800 units, and 100 dpi turns it into 100 by 20 pixels, so 254,000
// units make an inch. Without the limit the port gives 635 by 127, which is 400 units to a pixel.
// The limit only ever lowers that: 900 dpi would give 900 by 180 and is ignored, as is 0. At 1 dpi
// the height would be a fifth of a pixel, and each side is kept at 1 or more.
TEST(SkiaRequests, DeviceSizeObeysTheEffectResolution) {
    const struct {
        bool limit;
        uint32_t dpi;
        tagSIZE size;
    } cases[] = {{false, 100, {635, 127}},
                 {true, 100, {100, 20}},
                 {true, 0, {635, 127}},
                 {true, 1, {1, 1}},
                 {true, 900, {635, 127}}};
    for (const auto& c : cases) {
        const SkiaPort port(4, 4, [&](auto& p) { p.effectResolution = c.dpi; });
        // The resolution in the parameters has no effect by itself. It counts once this message
        // turns the limit on, which is why the first case keeps the full size despite its 100 dpi.
        Send<kMsgLimitEffectResolution>(port.BackEnd(), c.limit);
        EXPECT_EQ(AskDeviceSize(port.BackEnd(), {0, 50'800, 254'000, 0}), c.size) << c.dpi;
    }
}

TEST(SkiaRequests, ProofSettingsBringAConverter) {
    const SkiaPort port(4, 4);
    std::shared_ptr<ColorSystem::ColorConverter> converter;
    // A port without proof settings answers 0 and not a converter that changes nothing, so callers
    // have to check the result before using the pointer.
    EXPECT_EQ(port.BackEnd().Request(UDIREQ_GETCOLORCONVERTER, &converter, nullptr), 0);
    const ColorSystem::ProofColorSettings proof(ColorSystem::ColorContext::GetApplicationDefaultColorContext());
    UDISetProofColorSettings(port, &proof);
    ASSERT_EQ(port.BackEnd().Request(UDIREQ_GETCOLORCONVERTER, &converter, nullptr), 1);
    // The converter has to end in the port's own colour context, because its output is meant to be
    // drawn there.
    EXPECT_EQ(converter->GetDestinationColorContext(), *AskColorContext(port.BackEnd()));
}

TEST(SkiaRequests, ReadBackGivesTheDrawnPixelsAndTheirRectangle) {
    const sk_sp<SkSurface> surface = SkSurfaces::Raster(SkImageInfo::MakeN32Premul(12, 8));
    // Copying the sk_sp leaves the test holding a reference too, so the same surface can serve
    // again after the loop. The other target is an empty setup, which leaves the port on its
    // default canvas.
    const SkiaPort::Setup onSurface = [&](auto& p) { p.canvas = surface->getCanvas(), p.surface = surface; };
    for (const SkiaPort::Setup& target : {SkiaPort::Setup(), onSurface}) {
        const SkiaPort port(12, 8, target);
        Fill(port, SkiaPort::Box(1, 1, 5, 3), kRed);
        tagRECT extent{};
        // The request carries pointers both ways: the port fills in the rectangle behind extent
        // and leaves a raw image in request.image. The ImagePtr takes that image over at once, so
        // it is released even if a later check fails.
        udi::AreaImageRequest request{.extent = &extent};
        ASSERT_TRUE(AskAreaImage(port.BackEnd(), request));
        const udi::ImagePtr image(request.image);
        // No area was asked for, so the rectangle has to be the whole source rectangle of the
        // port.
        EXPECT_EQ(extent, port.Params().sourceRect);
        EXPECT_TRUE(PicturesMatch(PictureOf(UDIIMGGetBaseImage(image.get())), port.Pixels()));
    }

    // With a canvas but no surface beside it there is nothing to read the pixels from, so the
    // request has to fail. The temporary port lives until the end of the statement, long enough
    // for the call.
    udi::AreaImageRequest request;
    EXPECT_FALSE(AskAreaImage(SkiaPort(12, 8, [&](auto& p) { p.canvas = surface->getCanvas(); }).BackEnd(), request));
}

TEST(SkiaParams, HoldTheSurfaceThatTheCallerLetGoOf) {
    sk_sp<SkSurface> surface = SkSurfaces::Raster(SkImageInfo::MakeN32Premul(12, 8));
    // A plain pointer that adds no reference. It stays valid because the port takes over the only
    // one, and it lets the test watch the count from outside.
    SkSurface* const handed = surface.get();
    const SkiaPort port(12, 8, [&](auto& p) {
        // The canvas has to be fetched before the surface is moved away, since surface is null
        // afterwards. The canvas belongs to the surface, so it lives only as long as the port's
        // parameters hold on to that.
        p.canvas = surface->getCanvas();
        p.surface = std::move(surface);
    });
    EXPECT_TRUE(handed->unique());
    {
        // A copy of the parameters adds a reference of its own, while a move passes the reference
        // on and leaves null behind. When this block ends all the extra references are gone, and
        // the surface must be back to one owner.
        const UDI_SKIA_PARAM copy = port.Params();
        EXPECT_EQ(copy.surface.get(), handed);
        EXPECT_FALSE(handed->unique());
        UDI_SKIA_PARAM moved = UDI_SKIA_PARAM(copy);
        const UDI_SKIA_PARAM taker = std::move(moved);
        EXPECT_EQ(moved.surface, nullptr);
        EXPECT_EQ(taker.surface.get(), handed);
    }
    EXPECT_TRUE(handed->unique());

    // The port is now the sole owner, so drawing and reading back both depend on the reference it
    // kept. The pixels are compared with the surface itself to show that the port draws there and
    // not into a copy.
    Fill(port, SkiaPort::Box(1, 1, 5, 3), kRed);
    tagRECT extent{};
    udi::AreaImageRequest request{.extent = &extent};
    ASSERT_TRUE(AskAreaImage(port.BackEnd(), request));
    const udi::ImagePtr image(request.image);
    EXPECT_TRUE(PicturesMatch(PictureOf(UDIIMGGetBaseImage(image.get())), PixelsOf(*handed)));
    EXPECT_EQ(PixelsOf(*handed).At(2, 2), kRed);
}

TEST(SkiaCapabilities, DependOnTheFillAndOnExtendedRendering) {
    // The three answers are CanDraw on a plain port, CanDraw on an extended one, and the same fill
    // used as a transparency on the extended one. The large vector tiles sit on either side of the
    // size limit: 3999 by 3000 pixels, or 11,997,000, is accepted and 4000 by 3000, exactly
    // 12,000,000, is refused. A tile without width is refused as well.
    const struct {
        TOV_FILL fill;
        bool plain, extended, asTransparency;
    } cases[] = {
        {Solid(kRed), true, true, true},
        {MakeFill(MakeFountain(ClrFountainFillType::Rectangular)), false, true, true},
        {MakeFill(MakeFountain(ClrFountainFillType{5})), false, false, true},
        {MakeFill(TovFillType::ColorBitmap), true, true, true},
        {MakeFill(TovFillType::MonoBitmap), false, true, true},
        {VectorPattern(3999, 3000), false, true, true},
        {VectorPattern(4000, 3000), false, false, false},
        {VectorPattern(0, 10), false, false, false},
        {MakeFill(TovFillType::PostScript), false, false, false},
        {MakeFill(TovFillType::Hatch), false, false, false},
    };
    const SkiaPort plain(4, 4);
    const SkiaPort extended(4, 4, Extended);
    for (const auto& c : cases) {
        const TOV_LENS lens = Transparency(c.fill, 0, 100);
        // The pointer difference is the index of the case, which is the only thing that tells the
        // cases apart in a failure.
        EXPECT_EQ(CanDraw(plain.BackEnd(), c.fill), c.plain) << &c - cases;
        EXPECT_EQ(CanDraw(extended.BackEnd(), c.fill), c.extended) << &c - cases;
        EXPECT_EQ(CanDrawBitmapLens(extended.BackEnd(), &lens), c.asTransparency) << &c - cases;
    }
}

TEST(SkiaCapabilities, ShrinkUnderFisheyesLensTrackingAndALimitedResolution) {
    const SkiaPort port(4, 4, Extended);
    IUDI& backEnd = port.BackEnd();
    const TOV_LENS fountain = Transparency(MakeFill(MakeFountain(ClrFountainFillType::Linear)), 0, 100);
    // Asks all five questions afresh on each call, so the same list can be compared before and
    // after the port's state changes.
    const auto answers = [&] {
        return std::array{CanDraw(backEnd, MakeFill(TovFillType::Texture)), CanDraw(backEnd, UDIEFFECT_GLOBALTRANSFO),
                          CanDrawBitmapLens(backEnd, &fountain), CanMerge(backEnd, 9),
                          CanDraw(backEnd, kEffectSimpleMesh)};
    };
    EXPECT_EQ(answers(), (std::array{true, true, true, true, true}));
    // The three conditions are applied together and checked once. The test shows that no
    // capability survives all of them, not which condition takes away which one.
    UDIInsertFilter(port, new RecordingFilter(UDIPORT_FISHEYE));
    UDIInsertFilter(port, new RecordingFilter(UDIPORT_LENSGUAGE));
    Send<kMsgLimitEffectResolution>(backEnd, 1);
    EXPECT_EQ(answers(), (std::array{false, false, false, false, false}));
}

// The box has sides of 24 pixels, so a line one pixel wide covers 96 pixels, where the pen of 6
// pixels would cover about 576. Equal dashes and gaps halve that to 48. The corners lie on half
// pixels so that the line fills whole pixels and does not spread over two rows.
TEST(SkiaWireframe, DrawsOnlyAThinLineInTheOutlinesColour) {
    const TOV_FILL fill = Solid(kRed);
    const TOV_OUTLINE blue = Pen(kBlue, 6);
    TOV_OUTLINE dashed = Pen(kBlue, 2);
    dashed.type = kOutlineDotDash;
    dashed.dashes = {.count = 2, .lengths = {2, 2}};
    const struct {
        const TOV_OUTLINE* outline;
        Rgba color;
        double area;
    } cases[] = {{&blue, kBlue, 96}, {nullptr, kBlack, 96}, {&dashed, kBlue, 48}};
    for (const auto& c : cases) {
        const SkiaPort port(32, 32, Wireframe);
        // The red fill is handed over on purpose: the middle of the box has to stay untouched.
        // Without an outline the line is black.
        DrawShape(port, SkiaPort::Box(3.5, 3.5, 27.5, 27.5), &fill, c.outline);
        const Picture picture = port.Pixels();
        EXPECT_TRUE(IsNear(picture.At(5, 3), c.color, 4));
        EXPECT_EQ(picture.At(16, 16), kNothing);
        EXPECT_NEAR(CoveredArea(picture), c.area, 3);
    }
}

TEST(SkiaWireframe, SwitchedOffItFillsAgainButMeshesStayOutlines) {
    const SkiaPort port(32, 32, Wireframe);
    IUDI& backEnd = port.BackEnd();
    // With the wireframe on, a hatch fill is accepted because the fill is not drawn anyway. Once
    // it is off the same question gets the port's ordinary answer, which is no.
    EXPECT_TRUE(CanDraw(backEnd, MakeFill(TovFillType::Hatch)));
    EXPECT_FALSE(CanDraw(backEnd, kEffectFilledText));
    EXPECT_FALSE(AskFlag(backEnd, kReqIsAntiAliased));

    Send<UDIMSG_SETWIREFRAME>(backEnd, 0);
    EXPECT_FALSE(CanDraw(backEnd, MakeFill(TovFillType::Hatch)));
    EXPECT_TRUE(AskFlag(backEnd, kReqIsAntiAliased));
    // Red all over proves that fills work again, and gives the mesh a ground to show up on. The
    // middle must then still be red while the contour is black, so the mesh was outlined and not
    // filled.
    FillAll(port, kRed);
    const auto contour = SkiaPort::Box(3.5, 3.5, 27.5, 27.5);
    Send(backEnd,
         UDI_MESHOBJECTDATA(nullptr, nullptr, nullptr, 5, contour.points.data(), contour.types.data(), nullptr));
    EXPECT_EQ(port.Pixels().At(16, 16), kRed);
    EXPECT_TRUE(IsNear(port.Pixels().At(16, 3), kBlack, 4));
}

// A mesh's contour is a solid line in the wire's own colour, whatever outline the shape before it had.
TEST(SkiaWireframe, AMeshIsOutlinedAloneOfTheShapeBeforeIt) {
    const TOV_FILL fill = Solid(kRed);
    TOV_OUTLINE dashed = Pen(kBlue, 2);
    dashed.type = kOutlineDotDash;
    dashed.dashes = {.count = 2, .lengths = {2, 2}};
    // Meshes are outlined in both states, so the line has to be the same black one whether the
    // wireframe is on or off.
    for (const bool active : {true, false}) {
        const SkiaPort port(64, 32, Wireframe);
        if (!active)
            Send<UDIMSG_SETWIREFRAME>(port.BackEnd(), 0);
        // The dashed blue shape is drawn first and well to the right, from 35.5 on, so its own
        // pixels cannot touch the mesh's. Only pen settings left over from it could make the mesh
        // blue or broken.
        DrawShape(port, SkiaPort::Box(35.5, 3.5, 59.5, 27.5), &fill, &dashed);
        const auto contour = SkiaPort::Box(3.5, 3.5, 27.5, 27.5);
        Send(port.BackEnd(),
             UDI_MESHOBJECTDATA(nullptr, nullptr, nullptr, 5, contour.points.data(), contour.types.data(), nullptr));
        const Picture picture = port.Pixels();
        // The whole edge between the corners is checked, since a single sample could fall on a
        // dash and miss the gaps.
        for (int x = 4; x < 27; ++x)
            EXPECT_TRUE(IsNear(picture.At(x, 3), kBlack, 4)) << active << " " << x;
    }
}

}  // namespace
}  // namespace skia_test
