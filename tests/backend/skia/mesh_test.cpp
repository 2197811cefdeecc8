// Meshes on the Skia port: trimmed to their contour, outlined and faded.
#include "backend/skia/mesh_patches.h"
#include "backend/skia/skia_glue.h"
#include "backend/skia/skia_test.h"
#include "vekgfx/core/payload/images.h"

namespace skia_test {
namespace {

constexpr Rgba kYellow{255, 255, 0};
constexpr Rgba kGray{90, 90, 90};

/// One straight patch over all 64 x 64 pixels, with a colour at each corner, seen through `contour`.
void DrawSquareMesh(const SkiaPort& port, vek::PathView contour, DISPATTRIB* bundle) {
    // Each edge runs from one corner to the next, and the last one back to the first, so the
    // colours below must stay in the same order.
    const TamMath::Vector2d corners[] = {{0, 64}, {0, 0}, {64, 0}, {64, 64}};
    const Rgba cornerColors[] = {kRed, kGreen, kBlue, kYellow};
    std::vector<tagPOINT> points;
    std::vector<CLR_COLORSPEC> colors;
    // An edge adds its start corner and the points at one and two thirds; its end comes from the
    // next edge. For i = 4 the point is a third of the way from (0, 0) to (64, 0), coloured (0,
    // 170, 85).
    for (int i = 0; i < 12; ++i) {
        const int from = i / 3, to = (from + 1) % 4, thirds = i % 3;
        const TamMath::Vector2d p = TamMath::Lerp(corners[from], corners[to], thirds / 3.0);
        const auto mix = [&](uint8_t Rgba::*channel) {
            return static_cast<uint8_t>(
                (cornerColors[from].*channel * (3 - thirds) + cornerColors[to].*channel * thirds) / 3);
        };
        points.push_back(SkiaPort::At(p.x, p.y));
        colors.push_back(CLR_COLORSPEC::MakeRGB(mix(&Rgba::red), mix(&Rgba::green), mix(&Rgba::blue)));
    }
    const PatchProperties patch[1];
    tagRECT box = VekCrv::GetTightBBox(contour);
    const UDI_MESHOBJECTDATA mesh(bundle, nullptr, nullptr, contour.size(), contour.points.data(), contour.types.data(),
                                  &box);
    static_cast<CSkiaGlue&>(port.BackEnd()).DrawMesh(mesh, {points, patch, colors});
}

TEST(SkiaMesh, ShowsItsCornerColoursAndNothingOutsideItsContour) {
    VekCrv::Polycurve frame(SkiaPort::Box(0, 0, 64, 64));
    frame.CreateRectangleSubpath(SkiaPort::Rect(20, 20, 40, 40));
    for (const SkiaPort::Setup& canvas : {SkiaPort::Setup(), SkiaPort::Setup(Opaque)}) {
        const SkiaPort port(70, 70, canvas);
        FillAll(port, kGray);
        DrawSquareMesh(port, frame, nullptr);
        const Picture picture = port.Pixels();
        // The centre of a corner pixel lies half a pixel inside both edges, so it is about 4
        // levels off the colour of the corner.
        EXPECT_TRUE(IsNear(picture.At(0, 63), kRed, 8));
        EXPECT_TRUE(IsNear(picture.At(0, 0), kGreen, 8));
        EXPECT_TRUE(IsNear(picture.At(63, 0), kBlue, 8));
        EXPECT_TRUE(IsNear(picture.At(63, 63), kYellow, 8));
        // The inner rectangle is a hole in the contour, and column 64 is the first one to the
        // right of the mesh, so both show the exact background.
        EXPECT_EQ(picture.At(30, 30), kGray);
        EXPECT_EQ(picture.At(64, 30), kGray);
    }
}

TEST(SkiaMesh, OutlineLiesInFrontOrBehindAndFadesWithIt) {
    const auto drawn = [](bool behind, const TOV_LENS* lens) {
        const SkiaPort port(64, 64);
        TOV_OUTLINE pen = Pen(kBlack, 8);
        pen.SetBehindFill(behind);
        DISPATTRIB bundle(nullptr, &pen, lens);
        DrawSquareMesh(port, SkiaPort::Box(10, 10, 54, 54), &bundle);
        return port.Pixels();
    };
    // A box of its own lays the transparency out, but the outline still reaches beyond the mesh's box.
    TOV_LENS boxed = Fade(50);
    boxed.bitmap.hasBox = 1;
    boxed.bitmap.box = SkiaPort::Rect(10, 10, 54, 54);
    for (const bool behind : {false, true}) {
        const Picture solid = drawn(behind, nullptr);
        EXPECT_EQ(solid.At(7, 32), kBlack);
        // The pen reaches 4 pixels to each side of the edge at 10, over columns 6 to 13. The mesh
        // hides the inner half when the outline is behind.
        EXPECT_EQ(solid.At(12, 32) == kBlack, !behind);

        // Mesh and outline must fade as one: faded one by one, their overlap would keep about
        // three quarters of its strength instead of half.
        Picture halved = solid;
        for (Rgba& pixel : halved.pixels)
            pixel.alpha /= 2;
        for (const TOV_LENS& lens : {Fade(50), boxed})
            EXPECT_TRUE(PicturesMatch(drawn(behind, &lens).Flattened(), halved.Flattened(), {.levels = 2}));
    }
}

}  // namespace
}  // namespace skia_test
