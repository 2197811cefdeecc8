// The trees of visuals that a bundle builds for its simple attributes.
#include "vekgfx/core/attribute_bundle.h"

#include <gtest/gtest.h>

#include "support/fills.h"
#include "vekgfx/core/visual/fill_visual.h"
#include "vekgfx/core/visual/lens_visual.h"

using namespace support;

namespace {

/// F is a fill, O an outline, L a lens and T a fill's transparency. A star marks what is not simple-renderable.
std::string Shape(const TOV_VISUAL::List& visuals) {
    std::string text;
    for (const TOV_VISUAL* visual : visuals) {
        if (!visual) {
            text += '-';
            continue;
        }
        // The lens test comes first and prints its children in brackets. The star is added after
        // the closing bracket, so in L(T(F))* it belongs to the outer lens and not to the
        // transparency inside.
        if (const auto* lens = dynamic_cast<const TOV_VISUAL_LENS*>(visual))
            text += (lens->IsFillKind() ? "T(" : "L(") + Shape(*lens->GetChildren()) + ")";
        else
            text += dynamic_cast<const TOV_VISUAL_FILL*>(visual) ? 'F' : 'O';
        text += visual->IsSimpleRenderable() ? "" : "*";
    }
    return text;
}

TOV_OUTLINE Outline(bool behindFill) {
    TOV_OUTLINE outline({}, 100);
    outline.SetBehindFill(behindFill);
    return outline;
}

TOV_LENS BitmapLens(LensTarget target) {
    return {.kind = LensKind::Bitmap, .bitmap = {.target = target}};
}

}  // namespace

TEST(Bundle, BuildsItsVisualsInDrawingOrder) {
    const TOV_OUTLINE outlines[] = {{}, Outline(false), Outline(true)};
    // 254 is one step below opaque, and already enough to have the fill wrapped in T. Index 0 of
    // both arrays is an empty attribute that adds no letter.
    const TOV_FILL fills[] = {{}, MakeFadingFill(255), MakeFadingFill(254)};
    using Trees = std::array<std::array<std::string, 3>, 3>;  // By fill, then by outline.
    const Trees plain{{{"", "O", "O"}, {"F", "FO", "OF"}, {"T(F)", "T(F)O", "OT(F)"}}};
    // Only a lens that covers a transparent fill gets a star. A lens is there even when it has
    // nothing to cover, as L().
    const Trees covered{{{"L()", "L(O)", "L(O)"}, {"L(F)", "L(FO)", "L(OF)"}, {"L(T(F))*", "L(T(F)O)*", "L(OT(F))*"}}};
    const std::pair<TOV_LENS, Trees> cases[] = {
        {{}, plain},
        {{.kind = LensKind::Glass}, covered},
        {BitmapLens(LensTarget::FillAndOutline), covered},
        {BitmapLens(LensTarget::Fill),
         {{{"L()", "OL()", "OL()"}, {"L(F)", "L(F)O", "OL(F)"}, {"L(T(F))*", "L(T(F))*O", "OL(T(F))*"}}}},
        {BitmapLens(LensTarget::Outline),
         {{{"L()", "L(O)", "L(O)"}, {"FL()", "FL(O)", "L(O)F"}, {"T(F)L()", "T(F)L(O)", "L(O)T(F)"}}}},
    };
    for (const auto& [lens, trees] : cases) {
        for (size_t fill = 0; fill < 3; ++fill) {
            for (size_t outline = 0; outline < 3; ++outline) {
                const std::string& tree = trees[fill][outline];
                // Unless it is forced, the bundle builds visuals only for a tree with a lens or a
                // transparency in it, and a bracket marks both. "FO" therefore comes back empty
                // from the first call and in full from the forced one.
                const bool needsVisuals = tree.find('(') != std::string::npos;
                const DISPATTRIB bundle(&fills[fill], &outlines[outline], &lens);
                EXPECT_EQ(Shape(bundle.VisualElements(false)), needsVisuals ? tree : "");
                EXPECT_EQ(Shape(bundle.VisualElements(true)), tree);
            }
        }
    }
}

TEST(Bundle, RebuildsOnlyAfterAChangeAndKeepsTheHoldersVisualsFirst) {
    const TOV_FILL fill = MakeFadingFill(255);
    const TOV_OUTLINE outline = Outline(true);
    const TOV_VISUAL_FILL own(false, false);
    const TOV_VISUAL_FILL generatedElsewhere;
    DISPATTRIB bundle(&fill, nullptr);
    // The rebuild keeps the holder's own visual and the null entry in their order and puts the
    // newly generated one behind them.
    bundle.CurrentVisuals() = {&generatedElsewhere, &own, nullptr};
    EXPECT_EQ(Shape(bundle.VisualElements()), "F*-F");

    bundle.SetPrimaryOutline(&outline);
    // Neither the primary outline nor setting the same fill again counts as a change, so the
    // outline does not show yet. Taking the fill away does count, and that rebuild picks up the
    // outline as well.
    bundle.SetSimpleFill(&fill);
    EXPECT_EQ(Shape(bundle.VisualElements()), "F*-F");
    bundle.SetSimpleFill(nullptr);
    EXPECT_EQ(Shape(bundle.VisualElements()), "F*-O");

    bundle.LeaveSimpleForm();
    bundle.SetSimpleOutline(nullptr);
    // Outside the simple form a null outline does not clear the primary one, while a real fill
    // still becomes the primary fill. Even a forced call then leaves the visuals alone: no F
    // appears.
    bundle.SetSimpleFill(&fill);
    EXPECT_EQ(bundle.GetPrimaryOutline(), &outline);
    EXPECT_EQ(bundle.GetPrimaryFill(), &fill);
    EXPECT_EQ(Shape(bundle.VisualElements(true)), "F*-O");

    bundle.Clear();
    EXPECT_EQ(Shape(bundle.VisualElements(true)), "");
    EXPECT_TRUE(bundle.IsSimple());
}

TEST(Bundle, RebuildingACopyLeavesTheOriginalAlone) {
    const TOV_FILL fill = MakeFadingFill(0);
    const DISPATTRIB original(&fill, nullptr);
    const TOV_VISUAL::List built = original.VisualElements();
    DISPATTRIB copy = original;
    EXPECT_EQ(copy.VisualElements(), built);
    // The copy starts with the same visual pointers as the original. Its forced rebuild must make
    // new ones without destroying the old, which the last line still reads through the original's
    // list.
    EXPECT_NE(copy.VisualElements(true), built);
    EXPECT_EQ(Shape(built), "T(F)");
}
