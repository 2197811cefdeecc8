// Coons patches against the blend of their edges, written out here.
#include "vekplatform/raster/coons_patch.h"

#include "include/core/SkBitmap.h"
#include "include/core/SkCanvas.h"
#include "raster_test.h"
#include "support/platform/colors.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/device_n.h"

namespace raster_test {
namespace {

using TamMath::Vector2d;
using Plate = DeviceN_Plate_Type;

constexpr int kUnits = 100;  // in a pixel
// Points divided by kUnits are pixels, which is the mapping that OverCurved repeats to find where
// to look.
const _RS kState{.logExtent = {kUnits, kUnits}};

// The twelve values run round the border: p[0] is at s = 0, t = 1, p[3] at (0, 0), p[6] at (1, 0)
// and p[9] at (1, 1). The same formula serves points and colour levels.
template <typename T>
T Coons(const std::array<T, 12>& p, double s, double t) {
    // A Bézier cubic with the four values as control points: it passes through a and d and is only
    // drawn towards b and c.
    const auto cubic = [&](double u, int a, int b, int c, int d) {
        const double v = 1 - u;
        return p[a] * (v * v * v) + p[b] * (3 * v * v * u) + p[c] * (3 * v * u * u) + p[d] * (u * u * u);
    };
    // Each pair of opposite edges is blended linearly and the two blends are added. That counts
    // the corners twice, so their bilinear blend is subtracted. At s = t = 0 this gives p[3] +
    // p[3] - p[3].
    return cubic(s, 3, 4, 5, 6) * (1 - t) + cubic(s, 0, 11, 10, 9) * t + cubic(t, 3, 2, 1, 0) * (1 - s) +
           cubic(t, 6, 7, 8, 9) * s - ((p[3] * (1 - s) + p[6] * s) * (1 - t) + (p[0] * (1 - s) + p[9] * s) * t);
}

// All coordinates lie between 200 and 9900 units, so the edges stay inside an image of 100 by 100
// pixels.
const std::array<Vector2d, 12> kCurved{{{1000, 8000},
                                        {200, 6000},
                                        {2000, 3000},
                                        {800, 1000},
                                        {3000, 200},
                                        {6000, 2500},
                                        {9000, 1200},
                                        {8000, 3500},
                                        {9900, 6000},
                                        {8800, 8600},
                                        {6000, 7000},
                                        {3500, 9900}}};
const std::array<double, 12> kLevels{30, 200, 90, 10, 0, 120, 250, 180, 60, 140, 220, 50};

// Three lists read in step: a whole patch takes twelve points and twelve colours, a continued one
// eight of each.
struct Mesh {
    std::vector<tagPOINT> points;
    std::vector<PatchProperties> patches;
    std::vector<CLR_COLORSPEC> colors;

    // With `continued`, the first four points are those of the patch before.
    void Add(const std::array<Vector2d, 12>& border, const std::function<CLR_COLORSPEC(int)>& colorAt,
             bool continued = false) {
        patches.push_back({continued ? PatchKind::Continued : PatchKind::Whole});
        // `colorAt` gets the place in the border, not in the list, so a continued patch asks for 4
        // to 11.
        for (int i = continued ? 4 : 0; i < 12; ++i) {
            points.push_back(TamMath::ToPoint(border[i]));
            colors.push_back(colorAt(i));
        }
    }

    // The index and the plate matter for colours with several plates; the defaults draw the
    // process colours without a DeviceN space.
    bool Draw(_RIMAGE* image, const _RS& state = kState, int index = 0, Plate plate = Plate::Process,
              const WClrColorSpaceDeviceN* space = nullptr) const {
        return RIPDrawCoonsPatchFill(&state, image, nullptr, points, patches, colors, index, plate, space);
    }
};

CLR_COLORSPEC Reddish(int i) {
    // Red and blue add up to 255 and green stays 60, so green must come out constant whatever the
    // blend does.
    return CLR_COLORSPEC::MakeRGB(static_cast<uint8_t>(kLevels[i]), 60, static_cast<uint8_t>(255 - kLevels[i]));
}

Mesh CurvedMesh() {
    Mesh mesh;
    mesh.Add(kCurved, Reddish);
    // The end mark brings no points or colours of its own.
    mesh.patches.push_back({PatchKind::End});
    return mesh;
}

// The border of the part of the curved patch between these parameters; its edges are cubics through four of its points.
std::array<Vector2d, 12> PartOfCurved(double s0, double t0, double s1, double t1) {
    // The corners follow the border's order, with the first repeated so that the fourth side can
    // close. Each side adds three points, as its last is the first of the next.
    const Vector2d corners[] = {{s0, t1}, {s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    std::array<Vector2d, 12> border;
    for (int side = 0; side < 4; ++side) {
        const auto at = [&](double u) {
            const Vector2d place = Lerp(corners[side], corners[side + 1], u / 3);
            return Coons(kCurved, place.x, place.y);
        };
        border[3 * side] = at(0);
        // Solves for the inner control points of the cubic that passes through the samples at 0,
        // 1/3, 2/3 and 1. Samples 0, 1, 2, 3 on a line give (18 - 18 + 6) / 6 = 1. With s or t
        // fixed the surface is itself a cubic, so the fit is exact before points are rounded.
        border[3 * side + 1] = (-5.0 * at(0) + 18.0 * at(1) - 9.0 * at(2) + 2.0 * at(3)) / 6;
        border[3 * side + 2] = (2.0 * at(0) - 9.0 * at(1) + 18.0 * at(2) - 5.0 * at(3)) / 6;
    }
    return border;
}

// Calls `check(s, t, pixel)` all over the curved patch, its edges included.
template <typename Check>
void OverCurved(int steps, const Check& check) {
    // One counter walks the grid: the remainder is the step in s, the quotient the step in t.
    // Twelve steps give 169 places.
    for (int i = 0; i < (steps + 1) * (steps + 1); ++i) {
        const double s = static_cast<double>(i % (steps + 1)) / steps;
        const double t = static_cast<double>(i / (steps + 1)) / steps;
        const Vector2d point = Coons(kCurved, s, t) / kUnits;
        check(s, t, tagPOINT{static_cast<int>(point.x), static_cast<int>(point.y)});
    }
}

TEST(CoonsPatch, ColoursAreCubicAlongEdgesAndBlendedInside) {
    for (const R_IMG_ENUM type : {kRasterBGR, kRasterRGBA, kRasterBGRA}) {
        // A row of 101 BGR pixels is 303 bytes, not a multiple of four.
        const RasterPtr image = BlankRaster(type, 101, 100);
        ASSERT_TRUE(CurvedMesh().Draw(image.get()));
        const Picture picture = PictureOf(image.get());
        OverCurved(12, [&](double s, double t, tagPOINT pixel) {
            // The level is computed at the exact point but read from the pixel around it, hence
            // the tolerance.
            EXPECT_NEAR(picture.At(pixel.x, pixel.y).red, Coons(kLevels, s, t), 6) << s << " " << t;
            EXPECT_EQ(picture.At(pixel.x, pixel.y).green, 60);
        });
        // Pixels outside the patch keep the blank white. This one lies just beyond the corner at
        // (8, 10), the next above the top edge.
        EXPECT_EQ(picture.At(6, 9), (Rgba{255, 255, 255}));
        EXPECT_EQ(picture.At(65, 85), (Rgba{255, 255, 255}));
    }
}

TEST(CoonsPatch, StaysExactWhenFarLargerThanTheImage) {
    const tagPOINT spot = TamMath::ToPoint(Coons(kCurved, 0.3, 0.6));
    const RasterPtr image = BlankRaster(kRasterBGR, 20, 20);
    // The point at (0.3, 0.6) becomes the origin and the scale is so large that the image shows
    // only its closest surroundings, so one colour must fill it.
    ASSERT_TRUE(CurvedMesh().Draw(image.get(), {.logOrigin = spot, .devExtent = {100000, 100000}}));
    const auto red = vek::Round<uint8_t>(Coons(kLevels, 0.3, 0.6));
    EXPECT_TRUE(PicturesMatch(PictureOf(image.get()), Picture(20, 20, {red, 60, uint8_t(255 - red)}), {.levels = 1}));
}

TEST(CoonsPatch, NeighboursLeaveNoCrackAndAreCompositedOnce) {
    const auto white = [](int) { return CLR_COLORSPEC::MakeGRAY(255); };
    Mesh mesh;
    // The lower row is split at 0.37 and the upper at 0.11 and 0.8, so corners meet the middle of
    // a neighbour's edge. Each row starts with a whole patch; the next continue from the right
    // edge of the one before.
    mesh.Add(PartOfCurved(0, 0, 0.37, 0.45), white);
    mesh.Add(PartOfCurved(0.37, 0, 1, 0.45), white, true);
    mesh.Add(PartOfCurved(0, 0.45, 0.11, 1), white);
    mesh.Add(PartOfCurved(0.11, 0.45, 0.8, 1), white, true);
    mesh.Add(PartOfCurved(0.8, 0.45, 1, 1), white, true);

    const RasterPtr image = BlankRaster(kRasterCoverage, 100, 100);
    _RS state = kState;
    // At opacity 100 a pixel painted once holds 100. Painted twice it would reach about 161, and a
    // crack would leave less than 100.
    state.opacity = 100;
    ASSERT_TRUE(mesh.Draw(image.get(), state));
    int wrong = 0;
    // Counts the misses over 40401 places, so a fault gives one message and not thousands.
    OverCurved(200, [&](double, double, tagPOINT p) { wrong += *RIPGetImageDataPtr(image.get(), p.x, p.y) != 100; });
    EXPECT_EQ(wrong, 0);
}

// Cyan with a spot ink at p6 and no opacity at p0.
struct InkedMesh : Mesh {
    WClrColorSpaceDeviceN space{DeviceN_Process_Layout::Packed, DeviceN_Process_Type::Cmyk};

    InkedMesh() {
        const CLR_COLORSPEC ink = NamedInk(u"Patch Gold", CLR_COLORSPEC::MakeCMYK(0, 20, 90, 0));
        // The plates are numbered 0 for process, 1 for the ink and 2 for the soft mask when drawn;
        // the registration plate takes no number.
        space.AddColorPlate(Plate::Process);
        space.AddColorPlate(ink, DefaultContext());
        space.AddColorPlate(Plate::Registration);
        space.AddColorPlate(Plate::SoftMask);
        Add(kCurved, [&](int i) {
            CLR_COLORSPEC color = i == 6 ? ink : CLR_COLORSPEC::MakeCMYK255(200, 0, 0, 0);
            // The conversion works in place and must come first, since the opacity is set on the
            // DeviceN value it creates.
            WClrConvert::ConvertToDeviceN(color, space, DefaultContext());
            color.GetDeviceN()->SetOpacity(i == 0 ? 0 : 255);
            return color;
        });
    }
};

TEST(CoonsPatch, DrawsOnePlateAtATime) {
    const InkedMesh mesh;
    // Levels left out are zero, so the spot case has ink at p6 alone.
    const struct {
        int index;
        Plate plate;
        R_IMG_ENUM type;
        std::array<double, 12> levels;
    } cases[] = {
        {0, Plate::Process, kRasterCMYK, {200, 200, 200, 200, 200, 200, 0, 200, 200, 200, 200, 200}},
        {1, Plate::Spot, kRasterInk, {0, 0, 0, 0, 0, 0, 255}},
        {2, Plate::SoftMask, kRasterCoverage, {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        const RasterPtr image = BlankRaster(c.type, 100, 100);
        ASSERT_TRUE(mesh.Draw(image.get(), kState, c.index, c.plate, &mesh.space));
        OverCurved(6, [&](double s, double t, tagPOINT p) {
            // The blend can leave the range: with 255 at p6 alone, s = t = 0.5 gives 255 * (0.0625
            // + 0.0625 - 0.25), about -32, which must be drawn as 0. For CMYK the byte read is
            // cyan.
            EXPECT_NEAR(*RIPGetImageDataPtr(image.get(), p.x, p.y), std::clamp(Coons(c.levels, s, t), 0.0, 255.0), 10)
                << c.index;
        });
        // The next index does not belong to a plate of this kind.
        EXPECT_FALSE(mesh.Draw(image.get(), kState, c.index + 1, c.plate, &mesh.space));
    }
}

TEST(CoonsPatch, CanvasGetsThePictureOfAnImageWithItsOpacity) {
    const InkedMesh inked;
    // Mesh(inked) copies only the three lists; the space stays in `inked`, which is used for the
    // opacity plate below.
    for (const Mesh& mesh : {CurvedMesh(), Mesh(inked)}) {
        const RasterPtr colors = BlankRaster(kRasterBGR, 100, 100);
        const RasterPtr opacity = BlankRaster(kRasterCoverage, 100, 100);
        ASSERT_TRUE(mesh.Draw(colors.get()) && mesh.Draw(opacity.get(), kState, 2, Plate::SoftMask, &inked.space));

        SkBitmap bitmap;
        bitmap.allocN32Pixels(100, 100);
        // A strong background shows where the patch is transparent; the reference is flattened
        // over the same green.
        bitmap.eraseColor(SK_ColorGREEN);
        SkCanvas canvas(bitmap);
        // The canvas counts y downwards, so the origin moves to the bottom and y is negated: 10000
        // units land on 100 - 100 = 0.
        canvas.translate(0, 100);
        canvas.scale(1.0f / kUnits, -1.0f / kUnits);
        ASSERT_TRUE(RIPDrawVertices(&canvas, {0, 10000, 10000, 0}, kUnits, mesh.points, mesh.patches, mesh.colors,
                                    DefaultContext()));
        // A new canvas has a save count of 1, so each save made while drawing must have been
        // restored.
        EXPECT_EQ(canvas.getSaveCount(), 1);
        EXPECT_TRUE(PicturesMatch(PictureOf(bitmap.pixmap()),
                                  PictureOf(colors.get(), opacity.get()).Flattened({0, 255, 0}),
                                  {.levels = 4, .outliers = 0.003}));
    }
}

TEST(CoonsPatch, HitTestFindsThePatchAndThePlaceInIt) {
    Mesh mesh;
    mesh.Add(PartOfCurved(0, 0, 0.5, 1), Reddish);
    mesh.Add(PartOfCurved(0.5, 0, 1, 1), Reddish, true);
    Vector2d position{-1, -1};
    int patch = -1;
    const auto hit = [&](Vector2d point, tagSIZE tolerance) {
        return RIPCoonsPatchHitTest(position, patch, TamMath::ToPoint(point), tolerance, mesh.points, mesh.patches);
    };

    const Vector2d besideCorner = kCurved[6] + Vector2d{300, -100};
    // The point lies 300 units to the right of the corner, too far for a width of 100 although the
    // height would allow it. A miss leaves `patch` as it was.
    EXPECT_FALSE(hit(besideCorner, {100, 400}));
    EXPECT_EQ(patch, -1);
    ASSERT_TRUE(hit(besideCorner, {320, 320}));
    EXPECT_EQ(patch, 1);
    EXPECT_LT(Distance(position, {1, 0}), 0.01);

    // The places at 0.49 and 0.51 lie on either side of the seam, with both patches within the
    // tolerance, so the right one must be chosen.
    for (const Vector2d place : {Vector2d{0.1, 0.8}, {0.49, 0.3}, {0.51, 0.3}, {0.9, 0.05}}) {
        ASSERT_TRUE(hit(Coons(kCurved, place.x, place.y), {500, 500}));
        EXPECT_EQ(patch, place.x > 0.5);
        // Each patch covers half of s, so 0.9 is found in patch 1 at 2 * 0.9 - 1 = 0.8.
        EXPECT_LT(Distance(position, {2 * place.x - patch, place.y}), 0.001);
    }
}

TEST(CoonsPatch, MalformedListsFailAndDrawNothing) {
    // In order: a point too few, a first patch with none before it, a continued patch without
    // points, an unknown kind, a colour too few and an empty colour.
    const std::function<void(Mesh&)> faults[] = {
        [](Mesh& mesh) { mesh.points.pop_back(); },
        [](Mesh& mesh) { mesh.patches[0].kind = PatchKind::Continued; },
        [](Mesh& mesh) { mesh.patches[1].kind = PatchKind::Continued; },
        [](Mesh& mesh) { mesh.patches[1].kind = PatchKind{3}; },
        [](Mesh& mesh) { mesh.colors.pop_back(); },
        [](Mesh& mesh) { mesh.colors[5] = CLR_COLORSPEC(); },
    };
    const RasterPtr image = BlankRaster(kRasterCoverage, 50, 50);
    for (const auto& fault : faults) {
        // A fresh mesh for each fault, so that each is tried alone.
        Mesh mesh = CurvedMesh();
        fault(mesh);
        EXPECT_FALSE(mesh.Draw(image.get()));
    }
    // Failure must come before the first pixel is written, even if only the last entry is bad.
    EXPECT_EQ(StoredBytes(image.get()), Bytes(50 * 50, 0));
    EXPECT_FALSE(CurvedMesh().Draw(BlankRaster(kRasterMono, 8, 8).get()));
    // A mesh without patches, even without an end mark, succeeds.
    EXPECT_TRUE(Mesh().Draw(image.get()));
}

}  // namespace
}  // namespace raster_test
