// The colours of a mesh's nodes: what a new mesh has, what editing the selection does, and the whole-mesh operations.
#include <gmock/gmock.h>

#include <algorithm>

#include "mesh/mesh_test.h"
#include "support/platform/host.h"
#include "support/platform/rasters.h"
#include "vekgfx/image.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/curve/shapes.h"

namespace mesh_test {
namespace {

const CLR_COLORSPEC kRed = CLR_COLORSPEC::MakeRGB(255, 0, 0);
const CLR_COLORSPEC kBlue = CLR_COLORSPEC::MakeRGB(0, 0, 255);
const CLR_COLORSPEC kWhite = CLR_COLORSPEC::MakeRGB(255, 255, 255);
constexpr ClrColorType kRgb = ClrColorType::Rgb;
constexpr ClrColorType kCmyk = ClrColorType::Cmyk255;
// The rectangle is left, top, right, bottom, with y running upward: the contour spans 0 to 90000
// both ways. The image test below relies on this size, since doubling it must fill a rectangle of
// 180000.
const VekCrv::RectanglePath kSquare = VekCrv::BuildRectangle({0, 90000, 90000, 0});

/// A grid of 3 by 2 cells, so of 4 by 3 nodes.
WCoonsPatchMesh Grid(const ColorSystem::ColorContext& context = DefaultContext()) {
    // `Create` refuses a null matrix, so even a mesh that stays in its own coordinates has to hand
    // over an identity.
    const MATRIX identity;
    WCoonsPatchMesh mesh(context);
    EXPECT_TRUE(mesh.Create({3, 2, kLinear}, static_cast<int>(kSquare.size()), kSquare.points.data(), &identity,
                            kSquare.types.data(), nullptr, nullptr));
    return mesh;
}

/// White, or ink of white only where the colour carries an opacity.
bool IsWhite(const CLR_COLORSPEC& color) {
    // A DeviceN colour never compares equal to plain RGB or CMYK white, so its process part is
    // judged instead. Tests that make nodes transparent need this helper rather than a comparison
    // with `kWhite`.
    return IsColorWhite(color.IsDeviceN() ? color.GetDeviceN()->GetProcessColor() : color);
}

// The colours come row by row, so with the 4 columns of `Grid` a node sits at row * 4 + column:
// {2, 1} is entry 6 and {3, 2} is entry 11. The indices written out in the tests below depend on
// this order.
std::vector<CLR_COLORSPEC> AllColors(const WColoredMesh& mesh) {
    std::vector<CLR_COLORSPEC> colors;
    mesh.GetAllNodesColors(colors);
    return colors;
}

// Walks the nodes in the same order as `AllColors`, so an index means the same node in both lists.
// `emplace_back` adds a zero and returns a reference to it, which `GetOpacity` then fills in.
std::vector<int> AllOpacities(const WColoredMesh& mesh) {
    std::vector<int> opacities;
    for (int row = 0; row < mesh.GetColors().Size().cy; ++row) {
        for (int column = 0; column < mesh.GetColors().Size().cx; ++column)
            EXPECT_TRUE(mesh.GetOpacity({column, row}, opacities.emplace_back()));
    }
    return opacities;
}

/// Selects `at` on its horizontal curve, which is where the mesh's colour operations look.
void Select(WMesh& mesh, WMeshCoord at) {
    // The `true` asks for the node as a point of the horizontal curve. The ASSERTs leave only this
    // helper when they fail, and the calling test goes on without the selection.
    MESH_CURVE_POINT node;
    ASSERT_TRUE(mesh.GetGridPoint(at, true, &node));
    ASSERT_TRUE(mesh.SetNodeEnable(node, 1));
}

TEST(ColoredMesh, ANewMeshIsWhiteAndOpaqueOrTransparentAsThePreferenceSays) {
    for (const bool transparent : {false, true}) {
        // The preference has to be set before `Grid` runs, because a mesh takes its starting
        // opacity when it is created. The scope ends with the loop pass, so the CMYK mesh further
        // down is made without the override.
        const ScopedPreference start(u"Mesh Fill tool/StartAsTransparent", transparent ? u"1" : u"0");
        const WCoonsPatchMesh mesh = Grid();
        EXPECT_EQ(mesh.GetColors().Size(), (tagSIZE{4, 3}));
        EXPECT_TRUE(std::ranges::all_of(AllColors(mesh), IsWhite));
        EXPECT_EQ(AllOpacities(mesh), std::vector(12, transparent ? 0 : 255));
        EXPECT_EQ(mesh.GetInterpolationColorModel(), kRgb);
    }
    // Where colours are mixed as CMYK, white is paper.
    const WCoonsPatchMesh inCmyk = Grid(BlendingInCmyk());
    EXPECT_EQ(AllColors(inCmyk), std::vector(12, CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0)));
}

// Every call spoils one thing and keeps the rest valid: first the matrix is null, then an image
// comes without its rectangle, then the grid has 0 columns. A mesh object is not reused after a
// refusal.
TEST(ColoredMesh, CreationNeedsAMatrixAndARectangleForItsImage) {
    const MATRIX identity;
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(GradientPicture(8, 8)).get()));
    WCoonsPatchMesh withoutMatrix(DefaultContext());
    EXPECT_FALSE(withoutMatrix.Create({3, 2, kLinear}, static_cast<int>(kSquare.size()), kSquare.points.data(), nullptr,
                                      kSquare.types.data(), nullptr, nullptr));
    WCoonsPatchMesh withoutRectangle(DefaultContext());
    EXPECT_FALSE(withoutRectangle.Create({3, 2, kLinear}, static_cast<int>(kSquare.size()), kSquare.points.data(),
                                         &identity, kSquare.types.data(), nullptr, image.get()));
    WCoonsPatchMesh withoutCells(DefaultContext());
    EXPECT_FALSE(withoutCells.Create({0, 2, kLinear}, static_cast<int>(kSquare.size()), kSquare.points.data(),
                                     &identity, kSquare.types.data(), nullptr, nullptr));
}

TEST(ColoredMesh, EachNodeTakesTheColourOfTheImageUnderIt) {
    // The image covers the contour, which the matrix doubles; pixel (x, y) is RGB 50x, 40y, 9.
    const udi::ImagePtr image(UDIIMGCreateFromRIMAGE(RasterOf(DrawPicture(5, 5, [](int x, int y) {
                                                         // The largest values are 50 * 4 = 200 and 40 * 4 =
                                                         // 160, so nothing wraps in a byte, and all 25 pixels
                                                         // differ. A node that read a neighbouring pixel
                                                         // would therefore show up.
                                                         return Rgba{uint8_t(50 * x), uint8_t(40 * y), 9};
                                                     })).get()));
    // The mesh keeps its contour undoubled and applies the matrix only to find the place in the
    // image, which is why the loop below transforms `GridPoint` itself before it looks up the
    // pixel.
    const MATRIX doubling = TamMath::ConstructScaleMatrix(2, 2);
    const tagRECT rect{0, 180000, 180000, 0};
    WCoonsPatchMesh mesh(DefaultContext());
    ASSERT_TRUE(mesh.Create({3, 2, kLinear}, static_cast<int>(kSquare.size()), kSquare.points.data(), &doubling,
                            kSquare.types.data(), &rect, image.get()));
    ASSERT_EQ(mesh.GetColors().Size(), (tagSIZE{4, 3}));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The pixel is the node's place in the rectangle, scaled to the image and cut to a whole pixel.
            const tagPOINT at = doubling.TransformPoint(GridPoint(mesh, {column, row}));
            // The + 1 keeps the far edge inside the image: at 180000 the result is 900000 /
            // 180001, cut to 4, the last pixel, where dividing by 180000 would give 5. A node at
            // 120000 gives 3, so its red is 150.
            const int x = static_cast<int>(int64_t{at.x - rect.left} * 5 / (rect.right - rect.left + 1));
            // Measured from `bottom`, so picture row 0 lies along the lower edge of the rectangle.
            const int y = static_cast<int>(int64_t{at.y - rect.bottom} * 5 / (rect.top - rect.bottom + 1));
            CLR_COLORSPEC color;
            ASSERT_TRUE(mesh.GetColor({column, row}, &color));
            EXPECT_EQ(color, CLR_COLORSPEC::MakeRGB(50 * x, 40 * y, 9)) << column << ", " << row;
        }
    }
    EXPECT_EQ(AllOpacities(mesh), std::vector(12, 255));
}

TEST(ColoredMesh, MixesInRgbUnlessToldCmyk) {
    WCoonsPatchMesh mesh = Grid();
    const struct {
        ClrColorType asked, kept;
    } cases[] = {
        {kCmyk, kCmyk}, {kRgb, kRgb}, {ClrColorType::Gray, kRgb}, {kCmyk, kCmyk}, {ClrColorType::Invalid, kRgb}};
    // The cases share one mesh and their order matters: `Invalid` comes right after CMYK, so it
    // shows that a type the mesh can't mix in switches it to RGB, and doesn't just leave the model
    // as it was.
    for (const auto& c : cases) {
        mesh.SetInterpolationColorModel(c.asked);
        EXPECT_EQ(mesh.GetInterpolationColorModel(), c.kept) << int(c.asked);
        EXPECT_EQ(mesh.GetColors().BlendsCMYK(), c.kept == kCmyk) << int(c.asked);
    }
    // A new colour sets the mesh back to RGB.
    ASSERT_TRUE(mesh.SetColor({1, 1}, kRed, false));
    EXPECT_EQ(mesh.GetInterpolationColorModel(), kRgb);
    EXPECT_EQ(mesh.GetRenderColorType(), kRgb);
    EXPECT_EQ(mesh.GetNativeRenderColorType(), kRgb);
    // One CMYK node is enough to make the native type CMYK, although the other eleven are still
    // RGB.
    ASSERT_TRUE(mesh.SetColor({2, 1}, CLR_COLORSPEC::MakeCMYK(0, 50, 0, 0), false));
    EXPECT_EQ(mesh.GetNativeRenderColorType(), kCmyk);
    // The spot colour overwrites the CMYK node, so the CMYK answer that follows is owed to the
    // spot alone. The render type stays RGB, because it doesn't follow the colours as the native
    // type does.
    ASSERT_TRUE(mesh.SetColor({2, 1}, CLR_COLORSPEC::MakePANTONE(3, 100), false));
    EXPECT_EQ(mesh.GetNativeRenderColorType(), kCmyk);
    EXPECT_EQ(mesh.GetRenderColorType(), kRgb);
}

// The last argument of `SetColor` chooses between mixing and replacing. A dab of red on white
// leaves green and blue at 0.9 * 255 + 0.1 * 0 = 229.5, and the tolerance of 0.5 accepts rounding
// either way, to 229 or 230.
TEST(ColoredMesh, ADabMixesATenthOfTheColourIn) {
    WCoonsPatchMesh mesh = Grid();
    ASSERT_TRUE(mesh.SetColor({1, 1}, kRed, true));
    CLR_COLORSPEC dabbed;
    ASSERT_TRUE(mesh.GetColor({1, 1}, &dabbed));
    ASSERT_EQ(dabbed.GetType(), ClrColorType::Rgb);
    EXPECT_EQ(dabbed.GetRed(), 255);
    EXPECT_NEAR(dabbed.GetGreen(), 229.5, 0.5);
    EXPECT_NEAR(dabbed.GetBlue(), 229.5, 0.5);

    ASSERT_TRUE(mesh.SetColor({1, 1}, kRed, false));
    ASSERT_TRUE(mesh.GetColor({1, 1}, &dabbed));
    EXPECT_EQ(dabbed, kRed);
    // Columns run from 0 to 3 and rows from 0 to 2, so these are one step outside on either side.
    // Both ways of setting a colour must refuse them.
    EXPECT_FALSE(mesh.SetColor({4, 0}, kRed, true));
    EXPECT_FALSE(mesh.SetColor({0, -1}, kRed, false));
}

TEST(ColoredMesh, TheSelectedNodesTakeAColourAndAnOpacity) {
    WCoonsPatchMesh mesh = Grid();
    // The starting values are ones the call must not leave behind: with nothing selected it
    // returns false, yet still writes -1 and false.
    int opacity = 7;
    bool mixed = true;
    EXPECT_FALSE(mesh.GetEnabledNodesOpacity(opacity, mixed));
    EXPECT_EQ(opacity, -1);
    EXPECT_FALSE(mixed);

    Select(mesh, {1, 0});
    Select(mesh, {3, 2});
    mesh.SetEnabledNodesColor(kRed, false);
    // Starts with a blue entry to show that the call appends to the list and doesn't clear it.
    // That is also why the list is emptied by hand before it is used again below.
    std::vector<CLR_COLORSPEC> colors{kBlue};
    mesh.GetEnabledNodesColors(colors);
    EXPECT_EQ(colors, (std::vector{kBlue, kRed, kRed}));
    std::vector<CLR_COLORSPEC> expected(12, kWhite);
    // Entry 1 is node {1, 0}, and entry 11 is {3, 2}, from 2 * 4 + 3.
    expected[1] = expected[11] = kRed;
    EXPECT_EQ(AllColors(mesh), expected);

    mesh.SetEnabledNodesOpacity(100);
    ASSERT_TRUE(mesh.GetEnabledNodesOpacity(opacity, mixed));
    EXPECT_EQ(opacity, 100);
    EXPECT_FALSE(mixed);
    // Now the selection holds 100 and 200. The reported 200 is both the larger value and the one
    // of the later node, so a caller should rely on `mixed` before treating it as the opacity of
    // all.
    ASSERT_TRUE(mesh.SetOpacity({3, 2}, 200));
    ASSERT_TRUE(mesh.GetEnabledNodesOpacity(opacity, mixed));
    EXPECT_EQ(opacity, 200);
    EXPECT_TRUE(mixed);
    EXPECT_EQ(AllOpacities(mesh)[0], 255);

    // No colour at all erases them: white, and transparent.
    mesh.SetEnabledNodesColor(CLR_COLORSPEC::MakeINVALID(), false);
    colors.clear();
    mesh.GetEnabledNodesColors(colors);
    ASSERT_EQ(colors.size(), 2u);
    for (const CLR_COLORSPEC& color : colors)
        EXPECT_TRUE(IsWhite(color));
    ASSERT_TRUE(mesh.GetEnabledNodesOpacity(opacity, mixed));
    EXPECT_EQ(opacity, 0);
    EXPECT_FALSE(mixed);
    CLR_COLORSPEC untouched;
    ASSERT_TRUE(mesh.GetColor({2, 0}, &untouched));
    EXPECT_EQ(untouched, kWhite);
}

// One node carries an opacity before it is erased and the other is still plain white. Both must
// end up as DeviceN white with opacity 0, since it is the DeviceN form that holds the opacity.
TEST(ColoredMesh, ErasingNodesThatCarryAnOpacityKeepsThemInkColours) {
    WCoonsPatchMesh mesh = Grid();
    ASSERT_TRUE(mesh.SetColor({0, 0}, kRed, false));
    ASSERT_TRUE(mesh.SetOpacity({0, 0}, 100));
    Select(mesh, {0, 0});
    Select(mesh, {2, 1});
    mesh.SetEnabledNodesColor(CLR_COLORSPEC::MakeINVALID(), false);
    for (const WMeshCoord at : {WMeshCoord{0, 0}, WMeshCoord{2, 1}}) {
        CLR_COLORSPEC color;
        int opacity = -1;
        ASSERT_TRUE(mesh.GetColor(at, &color));
        ASSERT_TRUE(mesh.GetOpacity(at, opacity));
        EXPECT_TRUE(color.IsDeviceN()) << at.column;
        EXPECT_TRUE(IsWhite(color)) << at.column;
        EXPECT_EQ(opacity, 0) << at.column;
    }
}

TEST(ColoredMesh, FindsReplacesAndConvertsColoursOverTheWholeMesh) {
    WCoonsPatchMesh mesh = Grid();
    ASSERT_TRUE(mesh.SetColor({0, 0}, kRed, false));
    ASSERT_TRUE(mesh.SetColor({2, 1}, kRed, false));
    ASSERT_TRUE(mesh.SetColor({3, 2}, CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0), false));
    EXPECT_TRUE(mesh.HasColor(kRed));
    EXPECT_FALSE(mesh.HasColor(kBlue));

    // Colours match by value and not by look: the CMYK red in the last node is neither found as
    // `kRed` nor replaced, so exactly two nodes turn blue.
    mesh.ReplaceColor(kRed, kBlue);
    EXPECT_FALSE(mesh.HasColor(kRed));
    std::vector<CLR_COLORSPEC> colors = AllColors(mesh);
    EXPECT_EQ(std::ranges::count(colors, kBlue), 2);
    EXPECT_EQ(colors[0], kBlue);
    EXPECT_EQ(colors[6], kBlue);

    // Only RGB colours are converted, the CMYK one stays.
    mesh.ReplaceModel(ClrColorType::Rgb, kNoPalette, ClrColorType::Cmyk255, DefaultContext());
    colors = AllColors(mesh);
    EXPECT_TRUE(colors[11].IsCMYK());
    EXPECT_EQ(colors[11], CLR_COLORSPEC::MakeCMYK(0, 100, 100, 0));
    // Entries 0 to 10 are the RGB nodes, two blue and nine white. Entry 11 was CMYK already and is
    // checked apart.
    for (int node = 0; node < 11; ++node)
        EXPECT_EQ(colors[node].GetType(), ClrColorType::Cmyk255) << node;
    // Any type, into RGB.
    mesh.ReplaceModel(ClrColorType::Invalid, kNoPalette, ClrColorType::Rgb, DefaultContext());
    for (const CLR_COLORSPEC& color : AllColors(mesh))
        EXPECT_EQ(color.GetType(), ClrColorType::Rgb);
    // Node 1 was never painted, so its white has gone from RGB to CMYK and back, and must still be
    // white.
    EXPECT_TRUE(IsWhite(AllColors(mesh)[1]));
}

TEST(ColoredMesh, KeepsWhatAProcessChangesUntilItFails) {
    WCoonsPatchMesh mesh = Grid();
    // The callback captures nothing and gets this through the user pointer. As the count goes up
    // by one per node, the call number is also the node's index in `AllColors`; -1 matches no call
    // and so switches that action off.
    struct Calls {
        int count = 0;
        int changeAt = -1;  ///< Turns that node red.
        int failAt = -1;
    };
    // The result tells the mesh what happened: S_OK for a changed colour, S_FALSE for one left
    // alone, and a failure code to stop the walk.
    const auto process = [](CLR_COLORSPEC& color, const ColorSystem::ColorContext&, void* user) -> HRESULT {
        Calls& calls = *static_cast<Calls*>(user);
        const int call = calls.count++;
        if (call == calls.failAt)
            return E_FAIL;
        if (call != calls.changeAt)
            return S_FALSE;
        color = CLR_COLORSPEC::MakeRGB(255, 0, 0);
        return S_OK;
    };
    Calls unchanged;
    EXPECT_EQ(mesh.ProcessAllColors(process, DefaultContext(), &unchanged), S_FALSE);
    EXPECT_EQ(unchanged.count, 12);
    EXPECT_EQ(AllColors(mesh), std::vector(12, kWhite));

    // Row by row.
    Calls changed{.changeAt = 6};
    // A single S_OK decides the overall result, even though the calls after node 6 return S_FALSE
    // again.
    EXPECT_EQ(mesh.ProcessAllColors(process, DefaultContext(), &changed), S_OK);
    EXPECT_EQ(changed.count, 12);
    std::vector<CLR_COLORSPEC> expected(12, kWhite);
    expected[6] = kRed;
    EXPECT_EQ(AllColors(mesh), expected);

    mesh.SetAllColors(kWhite);
    // Calls 0 to 5 are made and the sixth fails, hence a count of 6. Node 1 keeps its red: a
    // failure ends the walk but does not undo earlier changes, so a caller who needs all or
    // nothing must keep a copy.
    Calls failing{.changeAt = 1, .failAt = 5};
    EXPECT_EQ(mesh.ProcessAllColors(process, DefaultContext(), &failing), E_FAIL);
    EXPECT_EQ(failing.count, 6);
    expected = std::vector(12, kWhite);
    expected[1] = kRed;
    EXPECT_EQ(AllColors(mesh), expected);
}

TEST(ColoredMesh, ItsInksAreTheSpotsAndTheProcessColoursItUses) {
    WCoonsPatchMesh mesh = Grid();
    // Two strengths of the same spot, 100 and 30, must share one plate. The RGB red, like the
    // white nodes, is no spot and calls for the process plates.
    ASSERT_TRUE(mesh.SetColor({1, 1}, CLR_COLORSPEC::MakePANTONE(4, 100), false));
    ASSERT_TRUE(mesh.SetColor({2, 1}, CLR_COLORSPEC::MakePANTONE(4, 30), false));
    ASSERT_TRUE(mesh.SetColor({0, 2}, kRed, false));
    const std::unique_ptr<WClrColorSpaceDeviceN> space(mesh.CreateDeviceNColorSpaceFromColors(DefaultContext()));
    ASSERT_TRUE(space);
    std::vector<DeviceN_Plate_Type> types;
    for (const DeviceN_Plate& plate : space->GetColorPlates())
        types.push_back(plate.type);
    EXPECT_THAT(types, testing::Contains(DeviceN_Plate_Type::Spot).Times(1));
    EXPECT_TRUE(space->HasProcessPlates());
    EXPECT_EQ(space->GetSpotColorPlateIndex(CLR_COLORSPEC::MakePANTONE(4, 100)) >= 0, true);
}

TEST(ColoredMesh, RemovingALineRemovesItsColoursButNotThoseOfTheBorder) {
    const struct {
        WMeshCoord at;
        tagSIZE after;
    } cases[] = {{{1, 1}, {3, 2}}, {{0, 1}, {4, 2}}, {{1, 2}, {3, 3}}, {{3, 0}, {4, 3}}};
    for (const auto& c : cases) {
        WCoonsPatchMesh mesh = Grid();
        PaintMotley(mesh);
        const std::vector<CLR_COLORSPEC> before = AllColors(mesh);
        ASSERT_TRUE(mesh.RemoveIntersection(c.at)) << c.at.column << ", " << c.at.row;
        EXPECT_EQ(mesh.GetColors().Size(), c.after) << c.at.column << ", " << c.at.row;
        // The number of vertical curves is the number of columns, so it pairs with `cx`. Colours
        // and curves are kept separately and must shrink together.
        EXPECT_EQ(mesh.GetColors().Size(), (tagSIZE{mesh.GetVerticalGridSize(), mesh.GetHorizontalGridSize()}));
        // The corner that stays keeps its colour.
        CLR_COLORSPEC corner;
        ASSERT_TRUE(mesh.GetColor({0, 0}, &corner));
        EXPECT_EQ(corner, before[0]);
    }
}

TEST(ColoredMesh, TheNodeWhereTwoNewLinesCrossIsBlendedAlongTheNewRow) {
    // Colours that bend, so that blending along the rows or along the columns first tells apart.
    const MATRIX identity;
    WCoonsPatchMesh mesh(DefaultContext());
    ASSERT_TRUE(mesh.Create({3, 2, WMesh::InterpolationMethod::Smooth}, static_cast<int>(kSquare.size()),
                            kSquare.points.data(), &identity, kSquare.types.data(), nullptr, nullptr));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The squares make the steps uneven: along row 0 the values are 0, 25, 100 and 225.
            // With straight ramps both orders of blending would give the same colour and the test
            // would prove nothing.
            const int bend = column * column * 25 + row * row * 60;
            ASSERT_TRUE(mesh.SetColor({column, row},
                                      CLR_COLORSPEC::MakeRGB(bend % 256, (column * 80) ^ (row * 100), 255 - bend % 200),
                                      false));
        }
    }
    // A copy, taken before the insertion changes the mesh's own colours.
    const WMeshColors before = mesh.GetColors();

    WMeshCoord where;
    // The old columns lie at 0, 1/3, 2/3 and 1 and the rows at 0, 1/2 and 1. So 0.45 falls between
    // columns 1 and 2 and 0.3 between rows 0 and 1, which makes the new lines column 2 and row 1.
    ASSERT_TRUE(mesh.InsertIntersectionOnMesh(0.45, 0.3, &where));
    ASSERT_EQ(where.column, 2);
    ASSERT_EQ(where.row, 1);
    // The row goes in first, then the column through every row, the new one included.
    const auto ratio = [&](bool horizontal, int line) {
        // Gives where the new line lies between its two neighbours, from 0 to 1; here about 0.35
        // for the column and 0.6 for the row. It reads the curves after the insertion, and `line`
        // must not be the first or last, as both neighbours are read.
        const std::span<const WMeshDisplayCurve> family = mesh.GetCurves(horizontal);
        return (family[line].GetCurveValue() - family[line - 1].GetCurveValue()) /
               (family[line + 1].GetCurveValue() - family[line - 1].GetCurveValue());
    };
    const std::optional<WMeshColors> expected = before.WithColorsInserted(
        where, true, true, ratio(false, where.column), ratio(true, where.row), true, DefaultContext());
    ASSERT_TRUE(expected);
    // Must hold before the loop, which indexes both lists by the expected size: 5 by 4, so 20
    // nodes.
    ASSERT_EQ(mesh.GetColors().Size(), expected->Size());
    for (size_t i = 0; i < expected->Colors().size(); ++i)
        EXPECT_EQ(mesh.GetColors().Colors()[i], expected->Colors()[i]) << i;
}

}  // namespace
}  // namespace mesh_test
