/*
 * Tests the fountain fill's own settings: angle, padding, centre offset, flags, stops and blend
 * modes, and the comparison and format checks built on them. Angle and padding have no plain
 * fields to inspect here; the tests show them living together in the matrix, so changing one must
 * preserve the other. Several tests apply a small edit to a copy of a base fountain through Edited
 * and check how the result compares or whether it still counts as legacy.
 */
#include "vekgfx/core/fill/fountain.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fills.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/math/angle.h"

using support::MakeFountain;
using TamMath::Bounds;
using TamMath::DRAWANGLE::kDegree;
using Type = ClrFountainFillType;
using Edit = std::function<void(TOV_FOUNTAINFILL&)>;

namespace {

// It is 800 wide and 200 high, so code that forgets the box's proportions gives visibly different
// results.
constexpr Bounds kWideBox{100, 450, 900, 250};

std::vector<int> PositionsOf(const TOV_FOUNTAINFILL& fountain) {
    std::vector<int> positions;
    for (const CLR_FOUNTCOLOR& stop : fountain.GetColors())
        positions.push_back(stop.position);
    return positions;
}

// The fountain is taken by value, so the base that a caller passes stays unchanged from one edit
// to the next.
TOV_FOUNTAINFILL Edited(TOV_FOUNTAINFILL fountain, const Edit& edit) {
    edit(fountain);
    return fountain;
}

}  // namespace

TEST(Fountain, AngleAndPaddingReadBackAsSet) {
    for (const Type type : {Type::Linear, Type::Radial, Type::Rectangular}) {
        for (const int degrees : {0, 30, 90, 135, 250}) {
            TOV_FOUNTAINFILL fountain = MakeFountain(type);
            fountain.SetCenterOffsetX(degrees / 10);
            // A first angle that must vanish: if SetAngle turned the fountain further instead of
            // setting it, the reading would be off by 17 degrees.
            fountain.SetAngle(17 * kDegree);
            fountain.SetAngle(degrees * kDegree);
            // The range runs past both limits: -5 must read back as 0 and 60 as 49. Padding isn't
            // reset between steps, so rounding that built up in the matrix would show here.
            for (int16_t padding = -5; padding <= 60; ++padding) {
                fountain.SetPadding(padding);
                ASSERT_EQ(fountain.GetPadding(), std::clamp<int>(padding, 0, 49)) << degrees;
                // The comparison is exact, so rescaling for the padding may not shift the angle
                // even by a rounding error that survives the getter.
                ASSERT_EQ(fountain.GetAngle(), degrees * kDegree);
            }
        }
    }
}

TEST(Fountain, PaddingIsTheShareOfTheBoxOutsideTheRamp) {
    for (const Type type : {Type::Linear, Type::Radial}) {
        TOV_FOUNTAINFILL fountain = MakeFountain(type);
        fountain.SetPadding(10);
        // Padding is taken off at both ends: 10 percent twice leaves 0.8. The limit of 49 still
        // leaves 0.02, so the matrix doesn't collapse and lose its angle.
        EXPECT_TRUE(TamMath::IsEqual(fountain.GetMatrix(), {0.8, 0, 0, 0, 0.8, 0}, 1e-12));
        // Along the diagonal the unit square measures the root of two.
        fountain.RotateBy(45 * kDegree);
        // Setting the padding fits the ramp to the present angle: cosine and sine of 45 degrees
        // are about 0.707, and times 1.414 they give the ones in the matrix.
        fountain.SetPadding(0);
        EXPECT_TRUE(TamMath::IsEqual(fountain.GetMatrix(), {1, -1, 0, 1, 1, 0}, 1e-12));
    }
}

TEST(Fountain, ConicalAndCollapsedFountainsIgnorePadding) {
    TOV_FOUNTAINFILL conical = MakeFountain(Type::Conical);
    conical.SetPadding(20);
    EXPECT_EQ(conical.GetMatrix(), MATRIX());
    // For another type a scale of 0.5 would read as 25 percent padding; a conical fountain reports
    // 0 whatever its scale.
    conical.SetMatrix(TamMath::ConstructScaleMatrix(0.5, 0.5));
    EXPECT_EQ(conical.GetPadding(), 0);

    const MATRIX collapsed = TamMath::ConstructScaleMatrix(0, 0);
    for (const Type type : {Type::Linear, Type::Radial}) {
        TOV_FOUNTAINFILL fountain = MakeFountain(type);
        fountain.SetMatrix(collapsed);
        // A zero matrix has no direction left to scale along, so the setter has to leave it as it
        // is instead of dividing by its length.
        fountain.SetPadding(20);
        EXPECT_EQ(fountain.GetMatrix(), collapsed);
    }
}

TEST(Fountain, CenterOffsetIsTheOriginInPercentUnlessLinear) {
    TOV_FOUNTAINFILL fountain;
    fountain.SetCenterOffsetX(25);
    // A linear fountain ignores the percent setter.
    EXPECT_EQ(fountain.GetOrigin().x, 0.0);
    fountain.SetOrigin({-0.125, 0.5});
    // SetOrigin still stores the value for a linear fountain, but the percent getter hides it. The
    // stored origin shows once the type changes below.
    EXPECT_EQ(fountain.GetCenterOffsetY(), 0);

    fountain.SetType(Type::Radial);
    // The origin -0.125 is -12.5 percent, and this half must go to -13, not -12.
    EXPECT_EQ(fountain.GetCenterOffsetX(), -13);
    fountain.SetCenterOffsetY(25);
    EXPECT_EQ(fountain.GetOrigin().y, 0.25);
}

TEST(Fountain, ParametersRestoreThePlacementInABoxThatIsNotSquare) {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Radial);
    fountain.SetMatrix(TamMath::ConstructScaleMatrix(0.5, 3));
    EXPECT_DOUBLE_EQ(fountain.GetParameters(kWideBox).xScale, 0.5);
    EXPECT_DOUBLE_EQ(fountain.GetParameters(kWideBox).yScale, 3.0);

    fountain.SetOrigin({0.1, -0.2});
    // A turn within the unit square becomes a turn with a skew in a box four times as wide as
    // high, so both calls need the same box. The second matrix adds mirroring through its negative
    // scale and an angle beyond half a turn.
    for (const MATRIX& matrix : {TamMath::ConstructScaledRotationMatrix(0.7, 1.9, 0.6),
                                 TamMath::ConstructScaledRotationMatrix(2, -0.4, 4.0)}) {
        fountain.SetMatrix(matrix);
        TOV_FOUNTAINFILL restored;
        ASSERT_TRUE(restored.SetParameters(fountain.GetParameters(kWideBox), kWideBox));
        EXPECT_TRUE(TamMath::IsEqual(restored.GetMatrix(), matrix, 1e-12));
        EXPECT_EQ(restored.GetOrigin(), fountain.GetOrigin());
    }
}

TEST(Fountain, FlatBoundsGiveScaleOneAndRefuseParameters) {
    constexpr Bounds kFlat{0, 5, 200, 5};
    TOV_FOUNTAINFILL fountain;
    fountain.SetMatrix(TamMath::ConstructScaleMatrix(0.5, 3));
    EXPECT_DOUBLE_EQ(fountain.GetParameters(kFlat).xScale, 0.5);
    // The box has no height to measure against, so the scale falls back to 1 although the matrix
    // says 3. The width of 200 is still usable and keeps 0.5.
    EXPECT_DOUBLE_EQ(fountain.GetParameters(kFlat).yScale, 1.0);

    const TOV_FOUNTAINFILL before = fountain;
    EXPECT_FALSE(fountain.SetParameters({.originX = 1}, kFlat));
    // Here the box is fine, but a skew of a quarter turn lays one axis onto the other, so the
    // placement can't be formed.
    EXPECT_FALSE(fountain.SetParameters({.skew = TamMath::kHalfPi, .originX = 1}, kWideBox));
    // A refusal must happen before anything is stored; otherwise originX would already have
    // changed.
    EXPECT_TRUE(fountain == before);
}

TEST(Fountain, FlagSettersKeepTheOtherBits) {
    TOV_FOUNTAINFILL fountain;
    fountain.SetFlags(0xFFFF);
    fountain.SetAnisotropic(false);
    fountain.SetSpreadMethod(TovFountainFillSpreadMethod::Reflect);
    // Bit 0 holds the anisotropic flag and bits 1 and 2 the spread method. Clearing bit 0 gives
    // 0xFFFE, and writing 1 for Reflect into the two bits gives 0xFFFA.
    EXPECT_EQ(fountain.GetFlags(), 0xFFFA);
    fountain.SetFlags(0);
    // Six is 110 in binary and doesn't fit two bits. Its low bits 10 are kept, which is 2 or
    // Repeat, stored one place higher as 4; the excess bit must not spill into the neighbours.
    fountain.SetSpreadMethod(TovFountainFillSpreadMethod{6});
    EXPECT_EQ(fountain.GetFlags(), 0x4);
    EXPECT_EQ(fountain.GetSpreadMethod(), TovFountainFillSpreadMethod::Repeat);
}

TEST(Fountain, LegacyBlendModesOtherThanCustomKeepOnlyTheEnds) {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Linear, {0, 20, 40, 60, 100});
    fountain.SetBlendMode(ClrBlendMode::FallingHue);
    // With inner stops the answer is Custom, whatever blend mode the stops carry.
    EXPECT_EQ(fountain.GetLegacyBlendMode(), TovFountainFillBlendMode::Custom);
    fountain.SetLegacyBlendMode(TovFountainFillBlendMode::Custom);
    EXPECT_EQ(fountain.GetNumColors(), 5);
    // Choosing Custom keeps all five stops but resets their blending from FallingHue to Direct.
    EXPECT_EQ(fountain.GetColor(2).blendMode, ClrBlendMode::Direct);

    fountain.SetLegacyBlendMode(TovFountainFillBlendMode::RisingHue);
    EXPECT_EQ(PositionsOf(fountain), (std::vector{0, 100}));
    EXPECT_EQ(fountain.GetLastColor().blendMode, ClrBlendMode::RisingHue);
    EXPECT_EQ(fountain.GetLegacyBlendMode(), TovFountainFillBlendMode::RisingHue);
}

TEST(Fountain, FilteringKeepsTheFirstOfNeighboursAtOnePosition) {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Linear, {0, 0, 50, 50, 50, 100, 50});
    // Index 2 is the first of the three stops at 50. The mark shows which of them survives, since
    // they are otherwise alike in position.
    fountain.GetColor(2).opacity = 7;
    fountain.FilterDuplicates();
    // The last 50 stays because a stop at 100 stands between it and the others; only direct
    // neighbours are merged.
    EXPECT_EQ(PositionsOf(fountain), (std::vector{0, 50, 100, 50}));
    EXPECT_EQ(fountain.GetColor(1).opacity, 7);
}

TEST(Fountain, OpacityBecomesGrayAndGrayBecomesOpacity) {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Radial);
    fountain.GetFirstColor().opacity = 0;
    fountain.SetBlendMode(ClrBlendMode::RisingHue);
    // The overprint setting is there to be dropped: the grey fountain derived from the opacities
    // must start with 0.
    fountain.GetScreenSpec().overprint = 1;

    const TOV_FOUNTAINFILL grays = fountain.CreateFountainFillFromOpacity();
    EXPECT_EQ(grays.GetFirstColor(), (CLR_FOUNTCOLOR{CLR_COLORSPEC::MakeGRAY(0), 0}));
    EXPECT_EQ(grays.GetLastColor(), (CLR_FOUNTCOLOR{CLR_COLORSPEC::MakeGRAY(255), 100}));
    EXPECT_EQ(grays.GetScreenSpec().overprint, 0u);

    const TOV_FOUNTAINFILL veil =
        grays.CreateFountainFillAsTransparency(ColorSystem::ColorContext::GetApplicationDefaultColorContext(), nullptr);
    // The way back turns grey into opacity over black, so grey 0 becomes fully transparent and
    // grey 255 must equal a plain black stop.
    EXPECT_EQ(veil.GetFirstColor().opacity, 0);
    EXPECT_EQ(veil.GetLastColor(), (CLR_FOUNTCOLOR{CLR_COLORSPEC::MakeRGB(0, 0, 0), 100}));
}

TEST(Fountain, ProofingGivesInksOnlyForADeviceThatBlendsInThem) {
    ColorSystem::ColorContext context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    // This has to be built before the blending model changes on the next line; press is built
    // after it and thus differs from screen.
    const ColorSystem::ProofColorSettings screen(context);
    context.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
    const ColorSystem::ProofColorSettings press(context);
    const TOV_FOUNTAINFILL grays = MakeFountain(Type::Linear).CreateFountainFillFromOpacity();
    const auto typeThrough = [&](const ColorSystem::ProofColorSettings* proof) {
        return grays.CreateFountainFillUsingProofSettings(context, proof).GetLastColor().color.GetType();
    };
    // The context itself blends in CMYK by now, yet without proof settings the result is RGB: the
    // device in the settings decides, not the context passed along.
    EXPECT_EQ(typeThrough(nullptr), ClrColorType::Rgb);
    EXPECT_EQ(typeThrough(&screen), ClrColorType::Rgb);
    EXPECT_EQ(typeThrough(&press), ClrColorType::Cmyk255);
}

TEST(Fountain, ComparisonSeesEveryFieldButNotNoise) {
    const TOV_FOUNTAINFILL base = MakeFountain(Type::Linear);
    // Each edit touches one aspect of the fountain, and the comparison has to notice it. A new
    // field that takes part in the comparison belongs here.
    const Edit differences[] = {
        [](auto& f) { f.SetType(Type::Radial); },
        [](auto& f) { f.SetNumSteps(3); },
        [](auto& f) {
            // A shift of 1e-13 counts as a difference while 1e-15 further down is noise, so the
            // tolerance has to lie between them.
            f.SetOrigin({0, 1e-13});
        },
        [](auto& f) { f.RotateBy(1); },
        [](auto& f) { f.SetAnisotropic(true); },
        [](auto& f) { f.DeleteColor(1); },
        [](auto& f) { f.SetROP(2); },
        [](auto& f) { f.GetLastColor().opacity = 1; },
        [](auto& f) { f.GetFirstColor().midpoint = 20; },
        [](auto& f) { f.SetBlendRateAcceleration(0.5); },
        [](auto& f) { f.SetBlendRateMethod(ClrBlendRateMethod::Smooth); },
        [](auto& f) { f.GetScreenSpec().overprint = 1; },
    };
    for (const Edit& edit : differences) {
        const TOV_FOUNTAINFILL other = Edited(base, edit);
        // The product is negative only if both results are nonzero with opposite signs, so this
        // also catches an order that says "less" both ways. The pointer difference prints the
        // edit's index.
        EXPECT_LT(base.CompareTo(other) * other.CompareTo(base), 0) << &edit - differences;
    }

    // A screen frequency is ignored while the stops have no spot colour; the spot fountain below
    // shows that it then counts.
    const Edit newScreen = [](auto& f) { f.GetScreenSpec().frequency = 133; };
    // These edits must compare as equal: a tiny shift, the rounding left by a full turn, and a
    // midpoint on the last stop, which has no stop after it to blend towards.
    const Edit noise[] = {
        [](auto& f) {
            f.SetOrigin({1e-15, 0});
        },
        [](auto& f) { f.RotateBy(360 * kDegree); },
        [](auto& f) { f.GetLastColor().midpoint = 20; },
        newScreen,
    };
    for (const Edit& edit : noise)
        EXPECT_TRUE(base == Edited(base, edit)) << &edit - noise;

    const auto spot = Edited(base, [](auto& f) { f.SetColor(1, CLR_COLORSPEC::MakePANTONE(1, 100), 100); });
    EXPECT_FALSE(spot == Edited(spot, newScreen));
    const auto withSteps = [&](int16_t steps) { return Edited(base, [=](auto& f) { f.SetNumSteps(steps); }); };
    // The low bytes are 0 for 256 and 1 for 1, so 256 comes first although it is the greater
    // number.
    EXPECT_LT(withSteps(256).CompareTo(withSteps(1)), 0) << "the low byte decides first";
}

TEST(Fountain, LegacyFormatsHoldOnlyPlainFountains) {
    // Edits start from a radial fountain with stops at 0, 50 and 100, and the false rows depart
    // from it in one respect, so a failing name points at the rule concerned.
    const struct {
        const char* name;
        bool legacy;
        Edit edit;
    } cases[] = {
        {"plain", true, [](auto&) {}},
        {"skewed linear", true,
         [](auto& f) {
             // Flag 1 is the anisotropic bit. A linear fountain may be skewed this way and remain
             // legacy, unlike the radial cases at the end.
             f.SetType(Type::Linear), f.SetFlags(1), f.SetMatrix({1, 1, 0, 0, 1, 0});
         }},
        {"two stops by hue", true, [](auto& f) { f.DeleteColor(1), f.SetBlendMode(ClrBlendMode::RisingHue); }},
        {"three stops by hue", false, [](auto& f) { f.SetBlendMode(ClrBlendMode::RisingHue); }},
        {"moved midpoint", false, [](auto& f) { f.SetBlendRateValue(30); }},
        {"transparent", false, [](auto& f) { f.GetColor(1).opacity = 254; }},
        {"repeating", false, [](auto& f) { f.SetSpreadMethod(TovFountainFillSpreadMethod::Repeat); }},
        {"smooth", false, [](auto& f) { f.SetBlendRateMethod(ClrBlendRateMethod::Smooth); }},
        {"accelerated", false, [](auto& f) { f.SetBlendRateAcceleration(0.0001); }},
        {"conical", false, [](auto& f) { f.SetType(Type::Conical); }},
        {"no stops", false, [](auto& f) { f.SetNumColors(0); }},
        {"late start", false, [](auto& f) { f.DeleteColor(0); }},
        {"early end", false, [](auto& f) { f.DeleteColor(2); }},
        {"elliptic", false,
         [](auto& f) {
             // Anisotropic with axes 2 and 1 gives an ellipse, so unequal lengths are enough to
             // rule it out.
             f.SetAnisotropic(true), f.SetMatrix({2, 0, 0, 0, 1, 0});
         }},
        {"rhombic", false,
         [](auto& f) {
             // The axes (5, 0) and (3, 4) are both 5 long but not at right angles, as their dot
             // product is 15. Comparing lengths alone would take this for a circle.
             f.SetAnisotropic(true), f.SetMatrix({5, 3, 0, 0, 4, 0});
         }},
    };
    for (const auto& [name, legacy, edit] : cases) {
        const TOV_FOUNTAINFILL fountain = Edited(MakeFountain(Type::Radial, {0, 50, 100}), edit);
        EXPECT_EQ(TOVIsLegacyFountainFill(fountain, TamMath::IdentityBounds, {}), legacy) << name;
    }
}

TEST(Fountain, ACircleIsLegacyAtEveryAngleAndSize) {
    TOV_FOUNTAINFILL fountain = MakeFountain(Type::Radial);
    for (int degrees = 0; degrees < 360; degrees += 7) {
        fountain.SetAngle(degrees * kDegree);
        // Refitting the padding after the turn changes the size as well: the matrix scale is 1 at
        // 0 degrees and the root of two at 315, so the check has to tolerate rounding at many
        // sizes.
        fountain.SetPadding(0);
        EXPECT_TRUE(TOVIsLegacyFountainFill(fountain, TamMath::IdentityBounds, {})) << degrees;
        // The fountain is isotropic, so it remains a circle even in a box of 800 by 200.
        EXPECT_TRUE(TOVIsLegacyFountainFill(fountain, kWideBox, {})) << degrees;
    }
}
