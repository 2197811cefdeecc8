// Meshes as images.
#include "vekgfx/image.h"
#include "filter/mesh_image.h"
#include "mesh/mesh_test.h"
#include "mesh/render/rasterizer.h"
#include "support/platform/picture.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekplatform/raster/image.h"

namespace mesh_test {
namespace {

// The tests below share this square of 64 by 64 pixels. Calls that pass a rectangle of 10 to 74
// and a size of 64 by 64 therefore map one image pixel to one pixel of the contour.
const VekCrv::RectanglePath kContour = SkiaPort::Box(10, 10, 74, 74);

// The rectangle goes in as the contour's bounds and comes back as the area that the image covers,
// which can be larger. It is set afresh on each call, so growth from an earlier call does not add
// up. A failed expectation here does not stop the test, so callers assert the pointer before they
// use it.
udi::ImagePtr ImageFor(IUDI& port, const WCoonsPatchMesh& mesh, tagRECT& rect) {
    UDIIMG* image = nullptr;
    rect = SkiaPort::Rect(10, 10, 74, 74);
    EXPECT_EQ(RasterizeCoonsMeshForPort(CMeshDrawing(nullptr, nullptr, &mesh, kContour, nullptr), port, &image, &rect),
              UDIRC_OK);
    return udi::ImagePtr(image);
}

TEST(MeshImage, OpacityBecomesAMaskThatEndsAtTheContour) {
    WCoonsPatchMesh mesh = MeshOver(kContour, {1, 1, kLinear});
    mesh.SetAllColors(CLR_COLORSPEC::MakeRGB(200, 30, 10));
    for (const WMeshCoord corner : {WMeshCoord{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        mesh.SetOpacity(corner, GridPoint(mesh, corner).x > SkiaPort::Length(40) ? 255 : 0);

    const SkiaPort port(96, 96);
    tagRECT rect{};
    const udi::ImagePtr image = ImageFor(*port, mesh, rect);
    ASSERT_TRUE(image && UDIIMGGetMask(image.get()));
    const Picture picture = PictureOf(UDIIMGGetBaseImage(image.get()), UDIIMGGetMask(image.get()));
    EXPECT_LT(rect.left, SkiaPort::Length(9));
    EXPECT_NEAR(picture.width, 70, 3);
    // Half way between opacity 0 and 255 is about 128.
    EXPECT_LE(ColorDistance(picture.At(picture.width / 2, 30), {200, 30, 10, 128}), 6);
    // With a margin of 2 pixels on each side the width is 68, and column 61 lies 59 pixels into
    // the contour: 59/64 of 255 is about 235.
    EXPECT_GT(picture.At(picture.width - 7, 30).alpha, 230);
    // The last column is in the margin. Opacity rises towards this side, so a mask that ran past
    // the contour would show here at its strongest.
    EXPECT_EQ(picture.At(picture.width - 1, 30).alpha, 0);
}

TEST(MeshImage, ASpotInkKeepsItsPlateOnlyForAPortThatTakesThem) {
    WCoonsPatchMesh mesh = MeshOver(kContour, {2, 2, kLinear});
    mesh.SetAllColors(CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0));
    // Two cells each way give three nodes each way, so {1, 1} is the centre and the one node with
    // the spot ink.
    mesh.SetColor({1, 1}, NamedInk(u"Rust", CLR_COLORSPEC::MakeRGB(180, 70, 20)), false);

    RecordingBackEnd port;
    port.script.Answer(kReqRasterPortParams, 0).Answer(UDIREQ_GETMAPPINGMODE, 0);
    // Gives the size in pixels of the area asked about. The height is top less bottom, so the top
    // is the larger value. The rectangle from 8 to 76 gives 68 by 68.
    port.script.requests[UDIREQ_BITMAPDEVSIZE] = [](void* size, void* area) {
        const auto& r = *static_cast<const tagRECT*>(area);
        *static_cast<tagSIZE*>(size) = {(r.right - r.left) / SkiaPort::kPixel, (r.top - r.bottom) / SkiaPort::kPixel};
        return 1;
    };
    tagRECT rect{};
    const udi::ImagePtr spots = ImageFor(port, mesh, rect);
    ASSERT_TRUE(spots && spots->deviceN);
    EXPECT_EQ(spots->deviceN->GetNumPlates(), 2);
    // The image reaches two pixels beyond the contour on each side.
    EXPECT_EQ(rect, SkiaPort::Rect(8, 8, 76, 76));

    port.script.Refuse({kEffectSpotInks});
    const udi::ImagePtr flat = ImageFor(port, mesh, rect);
    ASSERT_TRUE(flat && !flat->deviceN);
    const Picture picture = PictureOf(UDIIMGGetBaseImage(flat.get()));
    EXPECT_LE(ColorDistance(picture.At(34, 34), {180, 70, 20}), 30);
    EXPECT_GT(picture.At(4, 4).blue, 240);

    // An empty size leaves nothing to draw into, which must be reported as a failure.
    port.script.AnswerWith(UDIREQ_BITMAPDEVSIZE, tagSIZE{});
    UDIIMG* none = nullptr;
    EXPECT_EQ(RasterizeCoonsMeshForPort(CMeshDrawing(nullptr, nullptr, &mesh, kContour, nullptr), port, &none, &rect),
              UDIRC_FAILED);
}

TEST(MeshImage, AMappingThatCannotBeSetGivesNoImage) {
    const WCoonsPatchMesh mesh = MeshOver(kContour, {1, 1, kLinear});
    MeshRasterSettings settings{.rect = SkiaPort::Rect(10, 10, 74, 74), .size = {64, 64}};
    UDIIMG* image = nullptr;
    const CMeshDrawing drawing(nullptr, nullptr, &mesh, kContour, nullptr);
    ASSERT_EQ(RasterizeCoonsMesh(drawing, &image, settings), UDIRC_OK);
    // The temporary owner frees the image at the end of this statement, but the variable keeps the
    // old address. The null check at the end thus shows that the failing call cleared it.
    EXPECT_TRUE(udi::ImagePtr(image));

    settings.mapping = UDX_MAP_MODE{{0, 0}, {0, 64}, {0, 0}, {64, 64}};
    EXPECT_EQ(RasterizeCoonsMesh(drawing, &image, settings), UDIRC_NOMEMORY);
    EXPECT_EQ(image, nullptr);
}

// The contour's mask follows the port's fill mode: 1 is even-odd, so a square inside another is a hole, and 2 is
// non-zero, so it is not.
TEST(MeshImage, TheMaskFillsTheContourByThePortsFillMode) {
    const WCoonsPatchMesh mesh = MeshOver(kContour, {1, 1, kLinear});
    const VekCrv::RectanglePath inner = SkiaPort::Box(30, 30, 54, 54);
    std::vector<tagPOINT> points(kContour.points.begin(), kContour.points.end());
    std::vector<NODETYPE> types(kContour.types.begin(), kContour.types.end());
    // Both squares come from the same helper and run the same way round, so the winding number
    // inside the inner one is 2: even, hence a hole for one mode, and not zero, hence filled for
    // the other.
    points.insert(points.end(), inner.points.begin(), inner.points.end());
    types.insert(types.end(), inner.types.begin(), inner.types.end());
    const CMeshDrawing drawing(nullptr, nullptr, &mesh, vek::PathView(points, types), nullptr);

    for (const auto& [mode, centre] : {std::pair{kFillModeAlternate, 0}, {kFillModeWinding, 255}}) {
        const MeshRasterSettings settings{.rect = SkiaPort::Rect(10, 10, 74, 74),
                                          .size = {64, 64},
                                          .makeMask = true,
                                          .keepGrayMask = true,
                                          .fillMode = mode};
        UDIIMG* made = nullptr;
        ASSERT_EQ(RasterizeCoonsMesh(drawing, &made, settings), UDIRC_OK);
        const udi::ImagePtr image(made);
        ASSERT_TRUE(image && UDIIMGGetMask(image.get()));
        const Picture mask = PictureOf(UDIIMGGetMask(image.get()));
        // Pixel 32 is 42 on the port, inside both squares. Pixel 10 is 20, inside the outer one
        // alone, and is filled in either mode.
        EXPECT_EQ(mask.At(32, 32).green, centre) << "fill mode " << mode;
        EXPECT_EQ(mask.At(10, 10).green, 255) << "fill mode " << mode;
    }
}

}  // namespace
}  // namespace mesh_test
