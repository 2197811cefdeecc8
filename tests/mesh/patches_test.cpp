// The colours of a mesh, and how its cells become patches.
#include <algorithm>

#include "mesh/color_curve.h"
#include "mesh/mesh_test.h"
#include "support/images.h"

namespace mesh_test {
namespace {

TEST(MeshPatches, ThoseOfOneCellShareTheirEdgesExactly) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 90000, 60000), {1, 1});
    // The segments are bent before the nodes go in. Afterwards node 3 would be the inserted node,
    // and the move would bend only the first part of the edge.
    mesh.MoveCurveSegment({1, 0, 3}, 3000, -9000, 0.4, 0);
    mesh.MoveCurveSegment({0, 1, 3}, 8000, 1000, 0.6, 0);
    mesh.InsertNodeOnCurve({1, 0, 3}, 0.3);
    mesh.InsertNodeOnCurve({0, 1, 3}, 0.7);
    const auto form = RenderFormOf(mesh);
    ASSERT_EQ(form->GetNumPatches(), 4);
    // A whole patch lists 12 points and a continued one 8, as it takes an edge from the patch
    // before it. Two rows of 12 + 8 give 40.
    ASSERT_EQ(form->GetNumPts(), 40);

    // Each row is a whole patch and a continued one. The seam is listed from left to right for both.
    const std::span<const tagPOINT> points = form->GetPts();
    // Points 0 to 11 are the lower row's whole patch and 12 to 19 its continued one; the upper row
    // starts at 20 and 32 in the same way. The seam is two cubics with a common middle point,
    // hence seven entries. The lower row lists its top edge backwards, from 0 through 11 and 10 to
    // 9, and goes on from 19 down to 17.
    const int lowerRowTop[] = {0, 11, 10, 9, 19, 18, 17};
    const int upperRowBottom[] = {23, 24, 25, 26, 32, 33, 34};
    for (size_t i = 0; i < std::size(lowerRowTop); ++i)
        EXPECT_EQ(points[lowerRowTop[i]], points[upperRowBottom[i]]) << i;
    for (int patch = 0; patch < 4; ++patch) {
        EXPECT_EQ(form->GetFlags()[patch].kind, patch % 2 ? PatchKind::Continued : PatchKind::Whole);
        // The first patch of each row starts at 0 and the second at the node inserted at 0.3.
        // Likewise patches 2 and 3 start at the 0.7 of the other inserted node.
        EXPECT_NEAR(form->GetUvs()[patch].startU, patch % 2 * 0.3, 1e-9);
        EXPECT_NEAR(form->GetUvs()[patch].startV, patch / 2 * 0.7, 1e-9);
    }
}

TEST(MeshColors, SmoothEdgesStayBetweenTheirNodes) {
    // A fixed seed makes the engine give the same numbers on each run.
    std::mt19937 random(3);
    WMeshColors colors;
    colors.Create({6, 6});
    for (int node = 0; node < 36; ++node)
        colors.SetColorAndOpacity({node % 6, node / 6}, CLR_COLORSPEC::MakeRGB(random(), random(), random()));
    // Six nodes each way make five cells each way, so the 25 cells are numbered row by row.
    for (int cell = 0; cell < 25; ++cell) {
        const PatchColors patch = colors.SetupPatch({cell % 5, cell / 5}, true);
        ASSERT_EQ(patch.size(), 3u);
        // Shows that the smooth flag has an effect; straight edges would pass the range check
        // below as well.
        EXPECT_NE(patch, colors.SetupPatch({cell % 5, cell / 5}, false));
        for (const PatchChannel& values : patch) {
            for (int i = 0; i < 12; ++i) {
                // The twelve values run round the patch with the corners at 0, 3, 6 and 9. For
                // value 10 the corners are 9 and, by the remainder, 0. Each value must lie between
                // the corners of its own edge, ends included.
                const auto [low, high] = std::minmax(values[i / 3 * 3], values[(i / 3 * 3 + 3) % 12]);
                EXPECT_TRUE(low <= values[i] && values[i] <= high) << cell << ' ' << i;
            }
        }
    }
}

// A handle leans by a sixth of the change across its node, never past a neighbour, and not at all at a peak.
TEST(MeshColors, SmoothHandlesLeanByTheSlopeWithoutPassingANeighbour) {
    // The node's value is b, between its neighbours a and c. For 0, 50, 100 a sixth of the whole
    // change is 50/3. For 0, 10, 100 that would be the same, but the step from a is only 10, which
    // is the limit; for 0, 95, 100 the limit is the step of 5 to c. A level side or a turn gives
    // 0.
    const struct {
        double a, b, c, tangent;
    } cases[] = {{0, 50, 100, 50.0 / 3}, {100, 50, 0, -50.0 / 3}, {0, 10, 100, 10}, {0, 95, 100, 5},
                 {0, 100, 100, 0},       {0, 100, 50, 0},         {50, 0, 100, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VekGfx::mesh::MonotoneColorTangent(c.a, c.b, c.c), c.tangent)
            << c.a << ' ' << c.b << ' ' << c.c;
}

TEST(MeshColors, RecolouringAndNewLinesKeepOpacity) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 9000, 9000), {1, 1, kLinear});
    const CLR_COLORSPEC blue = CLR_COLORSPEC::MakeRGB(0, 0, 200);
    // Set before the colour, so that a SetColor that reset the opacity would be caught.
    mesh.SetOpacity({0, 0}, 55);
    mesh.SetColor({0, 0}, blue, false);
    // The callback changes nothing, yet the colours pass through the same path as a real effect,
    // and the opacity has to survive that too.
    mesh.ApplyFXToAllColors([](CLR_COLORSPEC*, void*) {}, nullptr);
    int index = -1, opacity = 0;
    ASSERT_TRUE(mesh.InsertIntersectionCurve(&index, false, 0.5, true));
    mesh.GetOpacity({1, 0}, opacity);
    // The new column lies half way between opacities 55 and 255, hence 155.
    EXPECT_NEAR(opacity, 155, 1);

    CLR_COLORSPEC color;
    // With the opacity back at 255 the node must equal blue exactly, so neither the effect nor the
    // new line altered the colour itself.
    mesh.SetOpacity({0, 0}, 255);
    mesh.GetColor({0, 0}, &color);
    EXPECT_EQ(color, blue);
}

TEST(MeshColors, ANewBorderLineCopiesTheBorderAndAnInnerOneBlendsItsNeighbours) {
    const CLR_COLORSPEC black = CLR_COLORSPEC::MakeRGB(0, 0, 0);
    const CLR_COLORSPEC tan = CLR_COLORSPEC::MakeRGB(200, 100, 50);
    const CLR_COLORSPEC grey = CLR_COLORSPEC::MakeRGB(7, 7, 7);
    using Colors = std::vector<CLR_COLORSPEC>;
    // Two columns by two rows: grey and tan in the first row, black and grey in the second.
    const Colors before{grey, tan, black, grey};
    const struct {
        const char* name;
        // One member is the place of the new line and the other is -1. For a row, 0 puts it before
        // the first and 2 after the last of the two.
        WMeshCoord at;
        bool row;
        double ratio;
        Colors after;
    } cases[] = {
        {"a first row", {-1, 0}, true, 0.5, {grey, tan, grey, tan, black, grey}},
        {"a last row", {-1, 2}, true, 0.5, {grey, tan, black, grey, black, grey}},
        // Half way, truncated: 3.5, and 103.5, 53.5, 28.5.
        {"an inner row",
         {-1, 1},
         true,
         0.5,
         {grey, tan, CLR_COLORSPEC::MakeRGB(3, 3, 3), CLR_COLORSPEC::MakeRGB(103, 53, 28), black, grey}},
        // A quarter of the way, truncated: 55.25, 30.25, 17.75, and 1.75.
        {"an inner column",
         {1, -1},
         false,
         0.25,
         {grey, CLR_COLORSPEC::MakeRGB(55, 30, 17), tan, black, CLR_COLORSPEC::MakeRGB(1, 1, 1), grey}},
        {"a first column", {0, -1}, false, 0.25, {grey, grey, tan, black, black, grey}},
    };
    for (const auto& c : cases) {
        WMeshColors colors;
        ASSERT_TRUE(colors.Create({2, 2}));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(colors.SetColorAndOpacity({i % 2, i / 2}, before[i]));
        // The ratio goes to the argument for the line's own direction and the other gets 0. On a
        // border there is no second neighbour to blend with, so the ratio has no influence: the
        // first column is a plain copy in spite of its 0.25.
        ASSERT_TRUE(
            colors.InsertColors(c.at, c.row, !c.row, c.row ? 0 : c.ratio, c.row ? c.ratio : 0, false, DefaultContext()))
            << c.name;
        EXPECT_EQ(colors.Size(), c.row ? (tagSIZE{2, 3}) : (tagSIZE{3, 2})) << c.name;
        EXPECT_EQ(Colors(colors.Colors().begin(), colors.Colors().end()), c.after) << c.name;
    }
}

// An invalid node takes its first valid neighbour (before, after, above, below) and mixes in each further one by
// an equal share; the nodes that no pass reaches, and every node of a grid with none valid, take the fallback.
TEST(MeshColors, InvalidNodesTakeTheirNeighboursOrTheFallback) {
    const CLR_COLORSPEC red = CLR_COLORSPEC::MakeRGB(255, 0, 0);
    const auto grey = [](int level) { return CLR_COLORSPEC::MakeRGB(level, level, level); };
    const CLR_COLORSPEC tan = CLR_COLORSPEC::MakeRGB(240, 120, 60);
    WMeshColors colors;
    ASSERT_TRUE(colors.Create({3, 2}));
    ASSERT_TRUE(colors.SetColorAndOpacity({0, 0}, grey(0)));
    ASSERT_TRUE(colors.SetColorAndOpacity({2, 0}, grey(90)));
    ASSERT_TRUE(colors.SetColorAndOpacity({1, 1}, tan));
    // The mixing for red in the first row's middle: start with 0, take half of 90 to get 45, then
    // a third of 240 to get 30 + 80 = 110. The red fallback must not show up, since each invalid
    // node here has a valid neighbour.
    ASSERT_TRUE(colors.ReplaceInvalidColors(&red, DefaultContext()));
    // The first row's middle has three neighbours, a third each. In the second row the first node takes the one after
    // it and the one above; the last the one before it and the one above.
    EXPECT_EQ(std::vector(colors.Colors().begin(), colors.Colors().end()),
              (std::vector{grey(0), CLR_COLORSPEC::MakeRGB(110, 70, 50), grey(90), CLR_COLORSPEC::MakeRGB(120, 60, 30),
                           tan, CLR_COLORSPEC::MakeRGB(165, 105, 75)}));

    WMeshColors unset;
    ASSERT_TRUE(unset.Create({2, 2}));
    ASSERT_TRUE(unset.ReplaceInvalidColors(&red, DefaultContext()));
    EXPECT_EQ(std::ranges::count(unset.Colors(), red), 4);
    // Reuses the object that was just filled with red. Create has to drop the old colours, or the
    // node would count as valid and stay red instead of taking the fallback.
    ASSERT_TRUE(unset.Create({1, 1}));
    ASSERT_TRUE(unset.ReplaceInvalidColors(nullptr, DefaultContext()));
    // Without a fallback from the caller, the nodes become CMYK with no ink.
    EXPECT_EQ(unset.Colors()[0], CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0));
    // No grid was ever created, so there is nothing to fill, and the answer is false.
    EXPECT_FALSE(WMeshColors().ReplaceInvalidColors(&red, DefaultContext()));
}

TEST(MeshColors, AreSampledFromAnImageAndRefuseImpossibleSizes) {
    // Red depends on the column alone: 0, 50, 100, 150, 200. Three nodes spread from edge to edge
    // meet columns 0, 2 and 4, which gives the 100 per node expected below.
    const auto image = ImageOf(DrawPicture(5, 5, [](int x, int) { return Rgba{static_cast<uint8_t>(50 * x), 7, 9}; }));
    const CLR_COLORSPEC white = CLR_COLORSPEC::MakeRGB(255, 255, 255);
    WMeshColors colors;
    EXPECT_FALSE(colors.Create({-1, 2}));
    // The number of nodes would not fit in 32 bits, so the size must be refused before anything is
    // allocated for it.
    EXPECT_FALSE(colors.Create({INT32_MAX, INT32_MAX}));
    ASSERT_TRUE(colors.Create({3, 1}));
    ASSERT_TRUE(colors.SampleBitmap(image.get(), nullptr, white, DefaultContext()));
    // The grid has a single row, so there is no row 1 to remove.
    EXPECT_FALSE(colors.RemoveColors({0, 1}, true, false));
    // With three columns, 3 would add one after the last; 4 is past that. The loop below then
    // shows that neither refusal touched the colours.
    EXPECT_FALSE(colors.InsertColors({4, -1}, false, true, 0.5, 0, false, DefaultContext()));
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(colors.Colors()[column], CLR_COLORSPEC::MakeRGB(100 * column, 7, 9));
}

TEST(MeshApproximation, CopesWithAnyAccuracy) {
    WCoonsPatchMesh mesh = MeshOver(BoxPath(0, 0, 9000, 9000), {2, 1});
    mesh.SetInterpolationAccuracy(INT32_MAX);
    // The refusal must leave the mesh usable, as the same one is converted next.
    EXPECT_FALSE(mesh.ConvertToLinearApproximation());
    mesh.SetInterpolationAccuracy(-5);
    EXPECT_TRUE(mesh.ConvertToLinearApproximation());
    // A negative accuracy is accepted and adds no lines: the grid keeps its two by one cells.
    EXPECT_EQ(mesh.GetGridSize(), (tagSIZE{2, 1}));
    ExpectWholeGrid(mesh);
}

TEST(MeshFromCurves, NeedsBothFamiliesAndEveryColour) {
    // First the two columns, at x = 0 and 90, then the two rows, at y = 0 and 90. The loop below
    // relies on this order: i / 2 is 0 for a column and 1 for a row, and i % 2 is the number
    // within the family.
    const tagPOINT points[4][2] = {{{0, 0}, {0, 90}}, {{90, 0}, {90, 90}}, {{0, 0}, {90, 0}}, {{0, 90}, {90, 90}}};
    const NODETYPE types[] = {vek::kNodeStart, vek::kNodeLineEnd};
    const int gridFlags[] = {1, 1};
    const double parameters[] = {0, 1};
    std::vector<WMeshCurveData> curves;
    for (int i = 0; i < 4; ++i)
        curves.push_back({points[i], types, gridFlags, parameters, 2, 1.0 * (i % 2), i / 2});
    const std::vector colors(4, CLR_COLORSPEC::MakeRGB(1, 2, 3));
    // Captures the curves by reference, so the change made to one of them further down is seen by
    // the call after it.
    const auto create = [&](tagSIZE cells, unsigned int colorCount) {
        return std::unique_ptr<WCoonsPatchMesh>(
            UDICreateMesh(cells, curves.data(), 4, colors.data(), colorCount, DefaultContext()));
    };

    const auto mesh = create({1, 1}, 4);
    ASSERT_TRUE(mesh);
    ExpectWholeGrid(*mesh);
    // One cell has four corners, so three colours are too few.
    EXPECT_FALSE(create({1, 1}, 3));
    EXPECT_FALSE(create({3, -1}, 4));
    // Turns the first row into a third column, which leaves one row where a single cell needs two.
    curves[2].horizontal = 0;
    EXPECT_FALSE(create({1, 1}, 4));
}

TEST(MeshFromCurves, AGridWhoseLinesDoNotAllCrossGivesNoPatches) {
    const tagPOINT points[4][2] = {{{0, 0}, {0, 90}}, {{90, 0}, {90, 90}}, {{0, 0}, {90, 0}}, {{0, 90}, {90, 90}}};
    const NODETYPE types[] = {vek::kNodeStart, vek::kNodeLineEnd};
    // The second column gets the shorter list and claims a crossing at its start only, while the
    // second row still claims one there.
    const int crossings[] = {1, 1}, firstOnly[] = {1, 0};
    const double parameters[] = {0, 1};
    WCoonsPatchMesh mesh(DefaultContext());
    for (int i = 0; i < 4; ++i) {
        // Each curve is accepted, as the mismatch lies between two curves and not within one.
        ASSERT_TRUE(mesh.AddCurve(points[i], types, i == 1 ? firstOnly : crossings, parameters, 2, 1.0 * (i % 2), i / 2,
                                  false));
    }
    // The size is in cells: one by one gives the four nodes coloured below. With all colours set,
    // the lacking crossing is left as the reason for getting no patches.
    ASSERT_TRUE(mesh.SetColorSize({1, 1}));
    for (const WMeshCoord at : {WMeshCoord{0, 0}, WMeshCoord{1, 0}, WMeshCoord{0, 1}, WMeshCoord{1, 1}})
        ASSERT_TRUE(mesh.SetColor(at, CLR_COLORSPEC::MakeRGB(1, 2, 3), false));
    EXPECT_FALSE(std::unique_ptr<WCoonsMesh>(mesh.CreateCoonsMesh(false)));
}

TEST(MeshFromCurves, ACurveThatMustBeRepairedIsRefused) {
    // Mending the lone control point leaves a segment of no length, which goes, and the flags and parameters would
    // no longer fit.
    const tagPOINT points[] = {{0, 0}, {0, 0}, {90, 0}};
    const NODETYPE types[] = {vek::kNodeStart, vek::kNodeControl, vek::kNodeLineEnd};
    const int crossings[] = {1, 0, 1};
    const double parameters[] = {0, 0, 1};
    WMesh mesh;
    EXPECT_FALSE(mesh.AddCurve(points, types, crossings, parameters, 3, 0, 1, false));
    // A refused curve must not stay behind in the mesh, not even in part.
    EXPECT_TRUE(mesh.GetCurves(true).empty());
    const NODETYPE line[] = {vek::kNodeStart, vek::kNodeLineEnd};
    // The same line without its control point. Skipping the first entry of each array gives the
    // points (0, 0) and (90, 0), the flags 0 and 1, and the parameters 0 and 1, which need no
    // repair.
    EXPECT_TRUE(mesh.AddCurve(points + 1, line, crossings + 1, parameters + 1, 2, 0, 1, false));
}

}  // namespace
}  // namespace mesh_test
