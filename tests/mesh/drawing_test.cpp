// The render form of a mesh, and the pixels that come of it.
#include "include/core/SkCanvas.h"
#include "include/core/SkSurface.h"

#include "mesh/mesh_test.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"

namespace mesh_test {
namespace {

// The page is 96 pixels square. A pixel's centre lies half a step in, so x = 47 stands for (47 +
// 0.5) / 96, about 0.495 of the width.
constexpr int kSide = 96;
const VekCrv::RectanglePath kPage = SkiaPort::Box(0, 0, kSide, kSide);

// Draws the mesh's render form on a port of its own and reads the pixels back while that port
// still exists. The status is checked with EXPECT because ASSERT needs a function that returns
// void; a failed draw therefore still yields a picture.
Picture Drawn(const WCoonsPatchMesh& mesh) {
    const SkiaPort port(kSide, kSide);
    DISPATTRIB bundle;
    tagRECT box = SkiaPort::Rect(0, 0, kSide, kSide);
    EXPECT_EQ(UDIDrawMeshObject(port.get(), &bundle, RenderFormOf(mesh).get(), &mesh, kPage.size(), kPage.points.data(),
                                kPage.types.data(), &box),
              UDIRC_OK);
    return port.Pixels();
}

TEST(MeshRenderForm, PatchesTileTheUnitSquareAndAreFoundAgain) {
    WCoonsPatchMesh mesh = MeshOver(CirclePath({}, 80000), {3, 2});
    // Nodes added to a curve between its crossings make the render form cut the cells beside them,
    // so the 3 x 2 grid gives more than six patches.
    ASSERT_TRUE(mesh.InsertNodeOnCurve({1, 1, 3}, 0.4));
    ASSERT_TRUE(mesh.InsertNodeOnCurve({0, 1, 3}, 0.7));
    const auto form = RenderFormOf(mesh);
    EXPECT_GT(form->GetNumPatches(), 6);

    int points = 0;
    // The flags hold one closing End entry beyond the patches, so only the first GetNumPatches()
    // are counted. A whole patch brings 12 points, a piece of a cut cell 8.
    for (const PatchProperties& patch : form->GetFlags().first(form->GetNumPatches()))
        points += patch.kind == PatchKind::Whole ? 12 : 8;
    EXPECT_EQ(form->GetNumPts(), points);
    EXPECT_EQ(form->GetNumClrs(), points);
    EXPECT_EQ(form->GetFlags().back().kind, PatchKind::End);
    // Absolute values keep a patch that runs backwards from cancelling another. A gap would lower
    // the sum below 1 and an overlap would raise it.
    double area = 0;
    for (const WCoonsMesh::PatchUV& uv : form->GetUvs())
        area += std::abs((uv.endU - uv.startU) * (uv.endV - uv.startV));
    EXPECT_NEAR(area, 1, 1e-6);

    WMeshCoord cell;
    TamMath::Vector2d uv;
    // A hit on a grid node must report the positions of the two lines that cross there, here about
    // 2/3 and 1/2.
    ASSERT_TRUE(mesh.HitTestMesh(GridPoint(mesh, {2, 1}), {10, 10}, cell, uv, form.get()));
    EXPECT_NEAR(uv.x, mesh.GetCurves(false)[2].GetCurveValue(), 0.01);
    EXPECT_NEAR(uv.y, mesh.GetCurves(true)[1].GetCurveValue(), 0.01);
    EXPECT_FALSE(mesh.HitTestMesh({200000, 0}, {10, 10}, cell, uv, nullptr));

    // With the free nodes turned into grid lines no cell needs cutting, so there is exactly one
    // patch per cell.
    ASSERT_TRUE(mesh.SplitAtFreeNodes());
    EXPECT_EQ(RenderFormOf(mesh)->GetNumPatches(), mesh.GetGridSize().cx * mesh.GetGridSize().cy);
}

TEST(MeshPixels, LinearColoursAreBlendedBilinearlyAcrossSeams) {
    WCoonsPatchMesh mesh = MeshOver(kPage, {1, 1, kLinear});
    // Colours are chosen by where a node lies, not by its coordinate, so the test does not depend
    // on which corner of the page the fit takes as (0, 0). Red grows with x, green with y, blue
    // with their product: pixel (47, 47) expects 126, 126, 62.
    for (const WMeshCoord corner : {WMeshCoord{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        const tagPOINT p = GridPoint(mesh, corner);
        mesh.SetColor(
            corner, CLR_COLORSPEC::MakeRGB(p.x > 9 ? 255 : 0, p.y > 9 ? 255 : 0, p.x > 9 && p.y > 9 ? 255 : 0), false);
    }
    const Picture expected = DrawPicture(kSide, kSide, [](int x, int y) {
        const double u = (x + 0.5) / kSide, v = (y + 0.5) / kSide;
        return Rgba{static_cast<uint8_t>(255 * u), static_cast<uint8_t>(255 * v), static_cast<uint8_t>(255 * u * v)};
    });
    EXPECT_EQ(ComparePictures(Drawn(mesh), expected, {.levels = 4}, "mesh_bilinear"), "");
    // New nodes must take the blended colour of their place, so a finer grid still gives the same
    // picture.
    ASSERT_TRUE(mesh.ResizeMesh({3, 4}, 0, 0));
    EXPECT_EQ(ComparePictures(Drawn(mesh), expected, {.levels = 6}, "mesh_resized"), "");
}

TEST(MeshPixels, ACurvedCellAgreesWithThePatchOfSkia) {
    WCoonsPatchMesh mesh = MeshOver(SkiaPort::Box(16, 16, 80, 80), {1, 1, kLinear});
    PaintMotley(mesh);
    mesh.MoveCurveSegment({1, 0, 3}, 0, SkiaPort::Length(12), 0.4, 0);
    mesh.MoveCurveSegment({0, 1, 3}, SkiaPort::Length(10), 0, 0.6, 0);

    // One uncut cell gives exactly the 12 points that Skia's patch takes; a second patch would
    // overrun this array. The corner colours below are written out in the order of those points
    // and must agree with what PaintMotley gives the four nodes.
    SkPoint controls[12];
    std::ranges::transform(RenderFormOf(mesh)->GetPts(), controls,
                           [](tagPOINT p) { return SkPoint::Make(p.x, p.y) * (1.0f / SkiaPort::kPixel); });
    const SkColor corners[] = {SkColorSetRGB(0, 110, 70), SkColorSetRGB(0, 0, 0), SkColorSetRGB(90, 0, 70),
                               SkColorSetRGB(90, 110, 140)};
    const auto surface = SkSurfaces::Raster(SkImageInfo::MakeN32Premul(kSide, kSide));
    surface->getCanvas()->drawPatch(controls, corners, nullptr, SkBlendMode::kDst, SkPaint());

    // Skia cuts the outline coarsely, so that only what both cover is compared.
    const Picture ours = Drawn(mesh), theirs = PixelsOf(*surface);
    const auto covers = [&](int x, int y) { return ours.At(x, y).alpha == 255 && theirs.At(x, y).alpha == 255; };
    const auto shared = [&](const Picture& picture) {
        return DrawPicture(kSide, kSide, [&](int x, int y) {
            return covers(x, y) ? picture.At(x, y) : Rgba{0, 0, 0, 0};
        });
    };
    // Without this bound a tiny overlap would let the comparison below pass with next to nothing
    // compared.
    EXPECT_GT(CoveredArea(shared(ours)), 0.95 * CoveredArea(theirs));
    EXPECT_EQ(ComparePictures(shared(ours), shared(theirs), {.levels = 4}, "mesh_curved"), "");
}

TEST(MeshPixels, TheLinearApproximationLooksLikeTheSmoothMesh) {
    WCoonsPatchMesh mesh = MeshOver(kPage, {2, 2});
    PaintMotley(mesh);
    const Picture smooth = Drawn(mesh);
    // Each of the two columns becomes nine, hence 18. A mesh that is already linear is refused a
    // second time.
    ASSERT_TRUE(mesh.ConvertToLinearApproximation());
    EXPECT_EQ(mesh.GetGridSize().cx, 18);
    EXPECT_EQ(ComparePictures(Drawn(mesh), smooth, {.levels = 6}, "mesh_approximated"), "");
    EXPECT_FALSE(mesh.ConvertToLinearApproximation());
}

TEST(MeshPixels, OpacityRampsBetweenNodesAndCanBeTakenBack) {
    WCoonsPatchMesh mesh = MeshOver(kPage, {1, 1, kLinear});
    const CLR_COLORSPEC red = CLR_COLORSPEC::MakeRGB(255, 0, 0);
    mesh.SetAllColors(red);
    for (const WMeshCoord corner : {WMeshCoord{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        mesh.SetOpacity(corner, GridPoint(mesh, corner).x > 9 ? 255 : 0);
    const Picture picture = Drawn(mesh);
    // At x = 8 the alpha expected is 255 * 8.5 / 96, about 22.6.
    for (const int x : {8, 48, 88})
        EXPECT_NEAR(picture.At(x, 40).alpha, 255 * (x + 0.5) / kSide, 4);

    CLR_COLORSPEC color;
    // Lowering the opacity and raising it to full again must give back the very same colour, with
    // no trace of the step between.
    mesh.SetOpacity({0, 0}, 128);
    mesh.SetOpacity({0, 0}, 255);
    mesh.GetColor({0, 0}, &color);
    EXPECT_EQ(color, red);
}

TEST(MeshPixels, ASpotColourGetsAPlateThatPeaksAtItsNode) {
    WCoonsPatchMesh mesh = MeshOver(kPage, {2, 2, kLinear});
    mesh.SetAllColors(CLR_COLORSPEC::MakeCMYK255(40, 0, 0, 0));
    mesh.SetColor({1, 1}, NamedInk(u"Rust", CLR_COLORSPEC::MakeRGB(180, 70, 20)), false);
    const auto form = RenderFormOf(mesh);
    ASSERT_TRUE(form->IsDeviceN());
    ASSERT_EQ(form->GetNumPlates(), 2);

    DeviceN_Plate_Type type{};
    CLR_COLORSPEC ink;
    std::vector<CLR_COLORSPEC> amounts;
    ASSERT_TRUE(form->GetPlateDetails(1, type, ink, &amounts, &DefaultContext()));
    ASSERT_EQ(amounts.size(), form->GetPts().size());
    // Comparing the two truths checks both ways: each point at the inked node has the full value,
    // and no other point has it.
    for (size_t i = 0; i < amounts.size(); ++i)
        EXPECT_EQ(amounts[i] == CLR_COLORSPEC::MakeGRAY(255), form->GetPts()[i] == GridPoint(mesh, {1, 1})) << i;
}

}  // namespace
}  // namespace mesh_test
