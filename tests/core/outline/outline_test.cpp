// Outlines and their parts in memory: order, measures, dash fitting and the editing of width nodes.
#include "vekgfx/core/outline.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Lengths = std::vector<int32_t>;

// Black outlines made here differ in width alone, so comparing two of them tests just the field
// that a case changes afterwards.
TOV_OUTLINE Solid(int32_t width) {
    return {CLR_COLORSPEC::MakeRGB(0, 0, 0), width};
}

// The cast needs an outline that holds a wideline with at least one entry. The reference points
// into that outline, so a change made through it takes effect there at once.
TOV_VARO_WIDELINE_ENTRY& ThreadOf(TOV_OUTLINE& outline) {
    return static_cast<TOV_VARO_WIDELINE&>(*outline.wideline).entries[0];
}

// Node i lies at x = 10 * i with position 0.25 * i and side widths i and -i, so node 3 is at (30,
// 0), position 0.75, widths 3 and -3. The first width thus names the node, which Selection relies
// on.
TOV_VARIABLEATTRIB NodesInARow(int count) {
    TOV_VARIABLEATTRIB widths;
    for (int i = 0; i < count; ++i)
        widths.AddNode({i * 10, 0}, i * 0.25, false, i, -i);
    return widths;
}

/// The selected nodes in the order of their selection, each known by its first width.
std::vector<double> Selection(TOV_VARIABLEATTRIB widths) {
    std::vector<double> nodes;
    // The parameter is a copy, so the caller's selection survives. Each pass reads the first
    // selected node and deselects it, which brings the next one to the front; -1 ends the loop.
    for (int first; (first = widths.GetFirstSelected()) >= 0; widths.SetEnabled(first, false))
        nodes.push_back(widths.GetVariableNodes()[first].side1Width);
    return nodes;
}

}  // namespace

TEST(Outline, EveryFieldInUseTakesPartInTheOrder) {
    // The base needs a thread with a cyclical line, the dot-dash type and one width node, because
    // the changes below reach into those parts.
    TOV_VARO_WIDELINE band;
    band.SetNumberOfWidelineEntry(1);
    band.entries[0].SetCyclical(true);
    band.entries[0].cyclical->profile = {1, 2};
    TOV_OUTLINE base = Solid(1);
    base.SetToWideline(band);
    base.ModifyType(kOutlineDotDash, true);
    base.variableWidth = NodesInARow(1);

    // Each function makes one field rank higher than in the base. For nibAngle that is -1, whose
    // bytes are all 0xFF.
    const std::function<void(TOV_OUTLINE&)> raises[] = {
        [](auto& o) { o.SetBehindFill(true); },
        [](auto& o) { o.cap = LineCap::Round; },
        [](auto& o) { o.join = LineJoin::Bevel; },
        [](auto& o) { o.strokePosition = StrokePosition::Inside; },
        [](auto& o) { o.width = 2; },
        [](auto& o) { o.stretch = 101; },
        [](auto& o) { o.nibAngle = -1; },
        [](auto& o) { o.penMatrix.dy = 1; },
        [](auto& o) { o.arrowMatrix.dx = 1; },
        [](auto& o) { o.color = CLR_COLORSPEC::MakeRGB(1, 1, 1); },
        [](auto& o) { o.screen.overprint = 1; },
        [](auto& o) { o.dashes.lengths[9] = 1; },
        [](auto& o) { o.dashUnit = 1; },
        [](auto& o) { o.startArrowhead = vek::HandleFromValue(1); },
        [](auto& o) { o.endArrowhead = vek::HandleFromValue(1); },
        [](auto& o) { ++o.miterAngle; },
        [](auto& o) { o.dashAdjust = TOV_DASH_ADJUST::Stretch; },
        [](auto& o) { ThreadOf(o).joinCode = 1; },
        [](auto& o) { ThreadOf(o).SetStyle(true); },
        [](auto& o) { ThreadOf(o).cyclical->profile[1] = 3; },
        [](auto& o) { ThreadOf(o).cyclical->SetFigures(true); },
        [](auto& o) { o.startArrowPlacement.SetVertical(true); },
        [](auto& o) { o.endArrowPlacement.SetRotation(1); },
        [](auto& o) { o.variableWidth.GetVariableNodes()[0].side2Width = 1; },
        [](auto& o) { o.variableWidth.SetScaleWidth(true); },
    };
    for (const auto& raise : raises) {
        // The functions have no names, so a failure reports the index of the one at work.
        SCOPED_TRACE(&raise - raises);
        // A fresh copy keeps the changes from adding up. It must own its wideline: if that were
        // shared, a change through ThreadOf would reach the base too and the two would still
        // compare equal.
        TOV_OUTLINE changed = base;
        ASSERT_TRUE(changed == base);
        raise(changed);
        EXPECT_GT(changed.CompareTo(base, false), 0);
        EXPECT_LT(base.CompareTo(changed, true), 0);
    }
    // The order is not numeric: 256 comes before 1, as it does when little-endian bytes are
    // compared from the low end, 00 01 against 01 00. The number of nodes follows the same rule.
    EXPECT_LT(Solid(256).CompareTo(Solid(1), false), 0);
    EXPECT_TRUE(NodesInARow(256) < NodesInARow(1));
}

TEST(Outline, FieldsThatDoNotShowAreNoDifference) {
    // The outline stays solid, so dash lengths and a wideline that its type does not call for are
    // left out of the comparison, as are the identifier and the screen frequency.
    TOV_OUTLINE other = Solid(1);
    other.identifier = TamUtils::Guid::Generate();
    other.dashes = {2, 0, {1, 1}};
    other.wideline.reset(GfxCreateTOV_VARO_WIDELINE());
    other.screen.frequency = 200;
    EXPECT_TRUE(other == Solid(1));

    // A palette identifier makes colours unequal for ==, while CompareTo with true as its second
    // argument passes over it.
    other.color.SetPaletteGuid(other.identifier);
    EXPECT_FALSE(other == Solid(1));
    EXPECT_EQ(other.CompareTo(Solid(1), true), 0);
}

TEST(Outline, MiterRatioAndAngleAreInverses) {
    TOV_OUTLINE outline;
    // Angles are in millionths of a degree, and the ratio is 1 / sin(angle / 2): 45 degrees gives
    // 1 / sin(22.5) = 2.6131, and a ratio of 2 gives 60 degrees.
    outline.SetMiterLimit(45'000'000);
    // The inverse sine has no answer for a ratio below 1 or for NaN, so both calls must leave the
    // 45 degrees in place.
    for (const double refused : {0.5, std::nan("")})
        outline.SetMiterLimitRatio(refused);
    EXPECT_NEAR(outline.GetMiterLimitRatio(), 2.6131, 1e-4);
    for (const auto& [ratio, angle] : {std::pair{1.0, 180'000'000}, {2.0, 60'000'000}}) {
        outline.SetMiterLimitRatio(ratio);
        EXPECT_EQ(outline.GetMiterLimit(), angle);
    }
    // At angle 0 the formula would divide by zero; the getter answers 2.0 instead.
    outline.miterAngle = 0;
    EXPECT_EQ(outline.GetMiterLimitRatio(), 2.0);
}

TEST(Wideline, AddsAThreadToTheSmallerExtentOfThePen) {
    TOV_VARO_WIDELINE band;
    band.threadWidth = 500;
    TOV_OUTLINE outline = Solid(1000);
    outline.penMatrix = TamMath::ConstructScaleMatrix(2, 5);
    outline.SetBehindFill(true);
    // Without a wideline the larger extent of the pen counts: 1000 * 5.
    EXPECT_EQ(outline.GetWidth(true), 5000);

    outline.SetToWideline(band);
    // The argument is the wideline that the outline itself owns, so it must still be readable
    // while it is being replaced.
    outline.SetToWideline(*outline.wideline);
    EXPECT_EQ(outline.type, kOutlineWideline | kOutlineBehindFill);
    // With a wideline the smaller extent counts, 1000 * 2, and the thread adds 1000. A thread
    // takes its width from the outline, so for width 0 it is 0 as well.
    EXPECT_EQ(outline.GetWidth(true), 2000 + 1000);
    EXPECT_EQ(band.GetThreadWidth(Solid(0)), 0);
}

TEST(Wideline, FiguresFollowTheNumberOfStyles) {
    TOV_VARO_CYCLICAL_LINE line;
    line.SetNumberOfStyles(1);
    EXPECT_TRUE(line.figures.empty());
    // There is one profile value per style but two figures, and the figures grow only once there
    // are some. Going to two styles keeps 7 and 8 and pads with zeros.
    line.figures = {7, 8};
    line.SetNumberOfStyles(2);
    EXPECT_EQ(line.profile, (Lengths{0, 0}));
    EXPECT_EQ(line.figures, (Lengths{7, 8, 0, 0}));
}

TEST(ArrowPlacement, SizesAreStoredForHalfAnInch) {
    TOV_ARROWATTRIB placement;
    placement.SetDisplayLength(20000, 40000);
    EXPECT_EQ(placement.GetLength(), 63500);
    // At width 1 the result is 0.5, rounded to 1. A width of 0 cannot scale anything and returns
    // the stored size.
    EXPECT_EQ(placement.GetDisplayLength(1), 1);
    EXPECT_EQ(placement.GetDisplayLength(0), 63500);
    // Halves round away from zero, -1.5 to -2, and a result beyond 32 bits stops at INT32_MAX.
    EXPECT_EQ(TOV_ARROWATTRIB::AdjustSizeForOutline(-63500, 3, true), -2);
    EXPECT_EQ(TOV_ARROWATTRIB::AdjustSizeForOutline(INT32_MAX, 1, false), INT32_MAX);
}

// A full turn of -360 degrees equals no rotation and stays neutral. Another length or a vertical
// flip is not neutral yet still shortens the line; a slight rotation, a horizontal flip or a
// sideways offset does not.
TEST(ArrowPlacement, ShortensTheLineWhileItCoversTheEnd) {
    const struct {
        void (*change)(TOV_ARROWATTRIB&);
        bool neutral;
        bool shortens;
    } cases[] = {
        {[](auto& p) { p.SetRotation(-360'000'000); }, true, true}, {[](auto& p) { p.SetLength(5000); }, false, true},
        {[](auto& p) { p.SetVertical(true); }, false, true},        {[](auto& p) { p.SetRotation(1); }, false, false},
        {[](auto& p) { p.SetHorizontal(true); }, false, false},     {[](auto& p) { p.SetYOffset(0.1); }, false, false},
    };
    for (const auto& [change, neutral, shortens] : cases) {
        TOV_ARROWATTRIB placement;
        change(placement);
        EXPECT_EQ(placement.IsDefault(), neutral);
        EXPECT_EQ(placement.ShouldShortenLine(), shortens);
    }
}

TEST(Dashes, RunsAreCutIntoTheHandComputedPieces) {
    using enum TOV_DASH_ADJUST;
    // With a dash unit of 0 the lengths count in outline widths, here a dash of 2000 and a gap of
    // 1000. Other units are raised to at least 762, so 500 gives 1524 and 762.
    const TOV_DOTDASHSPEC twoOne{2, 0, {2, 1}};
    // Stretching fits whole periods, with half a dash at either end: 10000 / 3000 rounds to 3
    // periods, or 9000, so lengths grow by 10/9 to 2222 and 1111. For 8000 the half dash would
    // shrink to 889, below the least end of 1000; the ends stay at 1000 and the inner 7000 is
    // squeezed into 6000, giving 1714 and 857.
    const struct {
        const char* name;
        TOV_DOTDASHSPEC pattern;
        uint32_t dashUnit;
        TOV_DASH_ADJUST adjust;
        int32_t run;
        // Where the ends are held, the last piece is what remains of the run plus one: 8000 - 1000
        // - 3 * 857 - 2 * 1714 + 1 = 1002. With even scaling a later dash comes back whole, as the
        // 3000 in "squeezed".
        Lengths pieces;
    } cases[] = {
        {"plain", twoOne, 0, None, 10000, {2000, 1000, 2000}},
        {"least unit", twoOne, 500, None, 10000, {1524, 762}},
        {"stretched", twoOne, 0, Stretch, 10000, {1111, 1111, 2222, 1111, 2222, 1111}},
        {"squeezed to the least ends", twoOne, 0, Stretch, 8000, {1000, 857, 1714, 857, 1714, 857, 1002}},
        {"squeezed", {2, 0, {6, 2}}, 0, Stretch, 4000, {1500, 1000, 3000}},
        {"least ends in dash units", twoOne, 800, Stretch, 1700, {800, 100, 801}},
        {"fixed ends", twoOne, 0, FixedEnds, 10000, {1000, 1143, 2286, 1143, 2286, 1143, 1000}},
        {"run shorter than a dash", twoOne, 0, FixedEnds, 600, {300, 100, 201}},
        {"no run", twoOne, 0, FixedEnds, 0, {2000, 1000}},
        {"one piece", {1, 0, {3}}, 0, FixedEnds, 5000, {1500, 3000}},
        {"dot", {2, 0, {0, 3}}, 0, None, 5000, {0, 3000}},
        {"only dots", {2, 0, {0, 0}}, 0, Stretch, 5000, {0, 0}},
        {"negative length", {3, 0, {4, 0xFFFFFFFF, 1}}, 0, None, 5000, {4000, 4000, 4000}},
        {"too long for 32 bits", {1, 0, {1 << 30}}, 1024, None, 5000, {INT32_MAX, INT32_MAX}},
    };
    for (const auto& test : cases) {
        TOV_OUTLINE outline = Solid(1000);
        outline.dashUnit = test.dashUnit;
        TOV_ENH_DOTDASHSPEC dashes(test.pattern, test.dashUnit, test.adjust);
        // The second round uses the same object, so it passes only if asking for the first piece
        // resets what the previous run left behind.
        for (int run = 0; run < 2; ++run) {
            Lengths pieces;
            for (int i = 0; i < std::ssize(test.pieces); ++i) {
                const int index = i % dashes.GetSegmentCount();
                // The third piece of a run can differ from the first although both have index 0,
                // so the object remembers how far it has come. Pieces must be asked for in order,
                // with the flag set for the first alone.
                pieces.push_back(dashes.GetSegmentLength(index, i == 0, false, false, test.run, 0, &outline));
            }
            EXPECT_EQ(pieces, test.pieces) << test.name;
        }
    }
}

TEST(Dashes, QueriesReadAtMostTenLengths) {
    const TOV_OUTLINE outline = Solid(1000);
    // The count says 14 but there are ten lengths, so reading must stop at the tenth. In the dot
    // count a zero length counts as 1, which makes 22 rather than 21.
    const TOV_DOTDASHSPEC pattern{14, 0, {9, 1, 0, 4, 1, 2, 1, 1, 1, 1}};
    EXPECT_EQ(TOVDotDashDotCount(pattern), 22u);
    EXPECT_TRUE(TOVDotDashWithZeroDot(pattern));
    EXPECT_FALSE(TOVDotDashWithZeroDot({2, 0, {9, 1}}));
    // Gaps stand at the odd indices, here 1, 4, 2, 1 and 1. The longest is 4 outline widths; the 9
    // is a dash and does not count.
    EXPECT_EQ(TOV_ENH_DOTDASHSPEC(pattern, 0, TOV_DASH_ADJUST::None).GetMaxDashDotWhiteLength(0, 0, &outline), 4000);
    EXPECT_EQ(TOV_ENH_DOTDASHSPEC().GetMaxDashDotWhiteLength(0, 0, &outline), 1000);
}

TEST(VariableWidth, SelectionKeepsItsOrderAndItsNodes) {
    using Nodes = std::vector<double>;
    TOV_VARIABLEATTRIB widths = NodesInARow(5);
    // With nothing selected there is no first place to take, so this call selects nothing.
    widths.SetNodeAsFirstSelected(2);
    EXPECT_FALSE(widths.AnyEnabled());
    // Selecting 4 again does not move it, and 9 is out of range and ignored, which leaves 4, 1.
    for (const size_t node : {4, 1, 4, 9})
        widths.SetEnabled(node, true);
    // Node 2 takes the first place and the former first, 4, goes to the end.
    widths.SetNodeAsFirstSelected(2);
    EXPECT_EQ(Selection(widths), (Nodes{2, 1, 4}));

    // Inserting at 2 shifts the nodes behind it, and the selection must shift along to keep naming
    // the same nodes. Index 7 lies beyond the end of six nodes and is refused, so width 8 never
    // shows up below.
    widths.AddNodeAt(2, {}, 0.3, false, 7, 7);
    widths.AddNodeAt(7, {}, 0.3, false, 8, 8);
    EXPECT_EQ(Selection(widths), (Nodes{2, 1, 4}));
    widths.RemoveNode(1);
    EXPECT_EQ(Selection(widths), (Nodes{2, 4}));

    widths.DeleteEnabled();
    EXPECT_EQ(widths.GetFirstSelected(), -1);
    widths.EnableAllNodes();
    EXPECT_EQ(Selection(widths), (Nodes{0, 7, 3}));
}

TEST(VariableWidth, NodesArePickedByPlaceAndEditedTogether) {
    TOV_VARIABLEATTRIB widths = NodesInARow(5);
    // Nodes 2 and 3 both lie in the box; the lower index wins.
    EXPECT_EQ(widths.GetUserNodeInRect({15, 5, 35, -5}), 2);
    EXPECT_EQ(widths.GetUserNodeInRect({15, 9, 35, 5}), -1);
    // At y = 0 the triangle spans x from 37.5 to 42.5, so it holds node 4 alone.
    const tagPOINT triangle[] = {{35, -5}, {45, -5}, {40, 5}};
    widths.EnableNodesInPolygon(triangle, 3);
    EXPECT_TRUE(widths.OneEnabled());
    // The corners may come in either order. Nodes 1 and 2 join behind node 4, which stays first.
    widths.EnableNodesInRect({25, -5}, {5, 5});
    widths.SetEnabledSide2Width(6);
    // Scaling reaches unselected nodes too: node 3 goes from -3 to -6, while node 2 goes from the
    // 6 just set to 12.
    widths.Scale(2);
    EXPECT_EQ(Selection(widths), (std::vector<double>{8, 2, 4}));
    EXPECT_EQ(widths.GetSide2Width(2), 12);
    EXPECT_EQ(widths.GetSide2Width(3), -6);
}

TEST(VariableWidth, LimitsKeepANodeOffItsNeighbours) {
    const TOV_VARIABLEATTRIB widths = NodesInARow(3);
    double low = 0;
    double high = 0;
    // A node keeps 0.001 away from its neighbours: node 1, between 0 and 0.5, may range from 0.001
    // to 0.499. Where there is no neighbour the limit is 0 or 1.
    for (const auto& [node, least, most] : {std::tuple{0, 0.0, 0.249}, {1, 0.001, 0.499}, {2, 0.251, 1.0}}) {
        ASSERT_TRUE(widths.GetLimitsForNode(node, &low, &high));
        EXPECT_DOUBLE_EQ(low, least);
        EXPECT_DOUBLE_EQ(high, most);
    }
    EXPECT_FALSE(widths.GetLimitsForNode(-1, &low, &high));
    EXPECT_FALSE(widths.GetLimitsForNode(3, &low, &high));
    EXPECT_FALSE(widths.GetLimitsForNode(0, &low, nullptr));
}
