// A scene played from a display list into the Skia port draws the pixels that sending it directly draws.
#include <gtest/gtest.h>

#include "skia_match.h"
#include "support/fills.h"
#include "support/images.h"
#include "support/meshes.h"
#include "support/platform/picture_match.h"
#include "support/skia_port.h"
#include "support/strokes.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/image/stream.h"
#include "vekgfx/port/region.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/memory/block.h"

namespace {

using namespace tagged_test;
using support::PixelGrid;

void SendScene(IUDI& port) {
    TOV_FILL red(CLR_COLORSPEC::MakeRGB(220, 40, 30));
    TOV_OUTLINE behind(CLR_COLORSPEC::MakeRGB(20, 30, 160), PixelGrid::Length(6));
    behind.SetBehindFill(true);
    DISPATTRIB framed(&red, &behind);
    tagRECT box = PixelGrid::Rect(8, 8, 56, 40);
    UDI_RECTANGLE rectangle(&framed, &box, &box);
    rectangle.centerX = PixelGrid::Length(32), rectangle.centerY = PixelGrid::Length(24);
    rectangle.width = PixelGrid::Length(48), rectangle.height = PixelGrid::Length(32);
    rectangle.cornerRadius = PixelGrid::Length(6);
    port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);

    // A translucent fountain, clipped to the left half.
    const TOV_FILL fading = support::MakeFadingFill(60);
    DISPATTRIB translucent(&fading, nullptr);
    UDIRGN half = UDIRGN::OfRect(PixelGrid::Rect(0, 0, 40, 64));
    UDI_CLIPPINGREGION clip;
    clip.region = &half;
    port.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip);
    tagRECT ellipseBox = PixelGrid::Rect(20, 20, 60, 60);
    UDI_ELLIPSE ellipse;
    ellipse.attrib = &translucent, ellipse.bbox = ellipse.bbox2 = &ellipseBox;
    ellipse.centerX = ellipse.centerY = PixelGrid::Length(40);
    ellipse.width = ellipse.height = PixelGrid::Length(40);
    port.ObjectConductor(UDIMSG_ELLIPSE, &ellipse);
    port.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr);
}

// White only in the top left corner of the tile, so that a tile turned over or mirrored draws otherwise.
bool TopLeftCorner(int x, int y) {
    return x < 6 && y < 4;
}

// A two-colour tile, once as the fill of a rectangle and once as the fill of an attribute node's tree.
void SendTwoColourTiles(IUDI& port) {
    TOV_FILL tiles = support::MakeMonoBitmapFill(TovFillType::MonoBitmap, 16, 12, TopLeftCorner,
                                                 {PixelGrid::Length(16), PixelGrid::Length(12), 0, 0, 0, 0});
    tiles.GetMonoBitmap().foreground = CLR_COLORSPEC::MakeRGB(10, 120, 10);
    tiles.GetMonoBitmap().background = CLR_COLORSPEC::MakeRGB(230, 230, 20);
    const TOV_OUTLINE none;
    DISPATTRIB bundle(&tiles, &none);
    for (const int left : {4, 36}) {
        tagRECT box = PixelGrid::Rect(left, 6, left + 24, 58);
        UDI_RECTANGLE rectangle(&bundle, &box, &box);
        rectangle.centerX = PixelGrid::Length(left + 12), rectangle.centerY = PixelGrid::Length(32);
        rectangle.width = PixelGrid::Length(24), rectangle.height = PixelGrid::Length(52);
        port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
    }
}

// An image whose stored form is larger than a mebibyte, placed over the port through a matrix and cropped, and a
// poly-curve image clipped by a triangle.
void SendLargeImage(IUDI& port) {
    static const udi::ImagePtr picture = support::ImageOf(support::DrawPicture(640, 600, [](int x, int y) {
        return support::Rgba{static_cast<uint8_t>(x * 255 / 640), static_cast<uint8_t>(y * 255 / 600),
                             static_cast<uint8_t>((x / 80 + y / 75) % 2 * 200)};
    }));
    ASSERT_GT(UDIIMGApproximateStreamSize(picture.get()), 0x100000u);
    DISPATTRIB bundle;
    tagRECT placed = PixelGrid::Rect(0, 0, 48, 45);
    tagRECT cropped = PixelGrid::Rect(4, 4, 44, 40);
    MATRIX shift{1, 0, 0, 1, static_cast<double>(PixelGrid::Length(8)), 0};
    UDI_IMAGE image(&bundle,
                    {.image = picture.get(),
                     .kind = kImageKindOrdinary,
                     .imageRect = &placed,
                     .matrix = &shift,
                     .cropRect = &cropped},
                    &placed);
    port.ObjectConductor(UDIMSG_IMAGE, &image);
    const std::vector<tagPOINT> corners{PixelGrid::At(0, 64), PixelGrid::At(30, 34), PixelGrid::At(0, 34),
                                        PixelGrid::At(0, 64)};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x48};
    tagRECT lower = PixelGrid::Rect(0, 30, 32, 64);
    UDI_POLYCURVEIMAGE clipped(
        UDI_IMAGE(&bundle, {.image = picture.get(), .kind = kImageKindOrdinary, .imageRect = &lower}, &lower));
    clipped.count = 4, clipped.points = corners.data(), clipped.nodeTypes = types.data();
    port.ObjectConductor(UDIMSG_POLYCURVEIMAGE, &clipped);
}

// A mesh fill of motley nodes with a bent curve, inside a contour smaller than its grid.
void SendMesh(IUDI& port) {
    WCoonsPatchMesh mesh = support::MeshOver(PixelGrid::Box(6, 6, 58, 58), {2, 2});
    support::PaintMotley(mesh);
    mesh.MoveCurveSegment({1, 0, 3}, 0, PixelGrid::Length(8), 0.4, 0);
    const VekCrv::RectanglePath contour = PixelGrid::Box(10, 10, 54, 54);
    DISPATTRIB bundle;
    tagRECT box = PixelGrid::Rect(0, 0, 64, 64);
    EXPECT_EQ(UDIDrawMeshObject(&port, &bundle, support::RenderFormOf(mesh).get(), &mesh, contour.size(),
                                contour.points.data(), contour.types.data(), &box),
              UDIRC_OK);
}

// Two thick open lines with an arrowhead at each end.
void SendArrowheads(IUDI& port) {
    static const vek::OwnedBlock start = support::LopsidedArrowhead();
    constexpr int32_t w = TOV_ARROWATTRIB::kReferenceWidth;
    static const vek::OwnedBlock end =
        support::MakeArrowhead(support::PolygonPath({{0, 0}, {-3 * w, 2 * w}, {-3 * w, -2 * w}}), w);
    TOV_OUTLINE pen(CLR_COLORSPEC::MakeRGB(20, 30, 160), PixelGrid::Length(4));
    pen.startArrowhead = start.get();
    pen.endArrowhead = end.get();
    DISPATTRIB bundle(nullptr, &pen);
    const std::vector<tagPOINT> points{PixelGrid::At(12, 12), PixelGrid::At(40, 30), PixelGrid::At(52, 52),
                                       PixelGrid::At(6, 56), PixelGrid::At(30, 44)};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x0C, 0x44};
    tagRECT box = PixelGrid::Rect(0, 0, 64, 64);
    UDI_POLYCURVE lines(&bundle, 5, points.data(), types.data(), &box);
    port.ObjectConductor(UDIMSG_POLYCURVE, &lines);
}

// The picture of a vector pattern, whose drawing also sends a message that the file does not carry: in the file that
// releases the resources written before it, among them those of the shape being drawn.
int DrawTileAndRelease(IUDI* port, HMEM) {
    const auto fill = [&](const tagRECT& box, const CLR_COLORSPEC& color) {
        TOV_FILL paint(color);
        DISPATTRIB bundle(&paint, nullptr);
        tagRECT shape = box;
        UDI_RECTANGLE rectangle(&bundle, &shape, &shape);
        rectangle.centerX = (box.left + box.right) / 2, rectangle.centerY = (box.top + box.bottom) / 2;
        rectangle.width = box.right - box.left, rectangle.height = box.top - box.bottom;
        port->ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
    };
    fill(PixelGrid::Rect(0, 0, 8, 4), CLR_COLORSPEC::MakeRGB(220, 40, 30));
    port->ObjectConductor(static_cast<UDIMSG_TYPE>(47), nullptr);
    fill(PixelGrid::Rect(0, 0, 3, 1), CLR_COLORSPEC::MakeRGB(20, 30, 160));
    return 1;
}

void SendPatternReleasedWhileDrawn(IUDI& port) {
    static int item = 0;
    TOV_FILL pattern;
    pattern.SetType(TovFillType::Vector);
    *pattern.GetTOVTiling() = {PixelGrid::Length(8), PixelGrid::Length(4), 0, 0, 0, 0};
    pattern.GetVector().mappingRect = PixelGrid::Rect(0, 0, 8, 4);
    pattern.GetVector().draw = DrawTileAndRelease;
    pattern.GetVector().data = reinterpret_cast<HMEM>(&item);
    const TOV_OUTLINE none;
    DISPATTRIB bundle(&pattern, &none);
    for (const int left : {4, 36}) {
        tagRECT box = PixelGrid::Rect(left, 8, left + 24, 56);
        UDI_RECTANGLE rectangle(&bundle, &box, &box);
        rectangle.centerX = PixelGrid::Length(left + 12), rectangle.centerY = PixelGrid::Length(32);
        rectangle.width = PixelGrid::Length(24), rectangle.height = PixelGrid::Length(48);
        port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
    }
}

// A rectangle with a tile of two squares on a ground.
void FillTile(IUDI* port, int side) {
    const auto fill = [&](CLR_COLORSPEC color, int left, int bottom, int width) {
        TOV_FILL paint(color);
        DISPATTRIB bundle(&paint, nullptr);
        tagRECT box = PixelGrid::Rect(left, bottom, left + width, bottom + width);
        UDI_RECTANGLE rectangle(&bundle, &box, &box);
        rectangle.centerX = PixelGrid::Length(left) + PixelGrid::Length(width) / 2;
        rectangle.centerY = PixelGrid::Length(bottom) + PixelGrid::Length(width) / 2;
        rectangle.width = rectangle.height = PixelGrid::Length(width);
        port->ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
    };
    fill(CLR_COLORSPEC::MakeRGB(20, 60, 140), 0, 0, side);
    fill(CLR_COLORSPEC::MakeRGB(240, 200, 40), 0, 0, side / 2);
}

void SendRectangle(IUDI& port, DISPATTRIB& bundle, int left, int bottom, int right, int top) {
    tagRECT box = PixelGrid::Rect(left, bottom, right, top);
    UDI_RECTANGLE rectangle(&bundle, &box, &box);
    rectangle.centerX = (box.left + box.right) / 2, rectangle.centerY = (box.top + box.bottom) / 2;
    rectangle.width = box.right - box.left, rectangle.height = box.top - box.bottom;
    port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
}

// A vector pattern that its own function draws, with no item to name it by, and a colour bitmap whose image its
// temporary file holds: neither has anything for the port's callbacks to draw.
void SendSelfDrawnPatterns(IUDI& port) {
    TOV_FILL drawn;
    drawn.SetType(TovFillType::Vector);
    TOV_VECTORFILL& picture = drawn.GetVector();
    picture.tiling.width = picture.tiling.height = PixelGrid::Length(16);
    picture.mappingRect = PixelGrid::Rect(0, 16, 16, 0);
    picture.draw = [](IUDI* target, HMEM) {
        FillTile(target, 16);
        return 1;
    };
    DISPATTRIB bundle(&drawn, nullptr);
    SendRectangle(port, bundle, 2, 2, 30, 62);

    static const udi::ImagePtr cloth = support::ImageOf(support::DrawPicture(8, 8, [](int x, int y) {
        return (x + y) % 8 < 4 ? support::Rgba{200, 40, 40} : support::Rgba{250, 250, 250};
    }));
    const vek::ScopedTempFile file(TMPRegisterPrivateData(cloth.get()));
    TOV_FILL woven;
    woven.SetType(TovFillType::ColorBitmap);
    woven.GetColorBitmap().tiling.width = woven.GetColorBitmap().tiling.height = PixelGrid::Length(8);
    woven.GetColorBitmap().tempFile = file.id();
    DISPATTRIB wovenBundle(&woven, nullptr);
    SendRectangle(port, wovenBundle, 34, 2, 62, 62);
    EXPECT_EQ(woven.GetColorBitmap().tempFile, file.id());
}

class TaggedSkia : public testing::TestWithParam<void (*)(IUDI&)> {};

TEST_P(TaggedSkia, PlayedSceneDrawsWhatTheDirectOneDraws) {
    ExpectPlayedLikeDirect(GetParam(), 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, TaggedSkia,
                         testing::Values(SendScene, SendTwoColourTiles, SendLargeImage, SendMesh, SendArrowheads,
                                         SendPatternReleasedWhileDrawn, SendSelfDrawnPatterns));

}  // namespace
