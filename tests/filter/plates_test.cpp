// Colours and fills in several inks, taken apart for a back end that draws one ink at a time: one drawing for each spot
// ink and one for all process inks, every drawing after the first overprinting.
#include <gtest/gtest.h>

#include <algorithm>

#include "filter/complex/plates.h"
#include "support/fills.h"
#include "support/platform/colors.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/color/device_n.h"

namespace {

using VekGfx::complex::SplitIntoPlates;

const CLR_COLORSPEC kProcess = CLR_COLORSPEC::MakeCMYK(10, 20, 30, 0);
const CLR_COLORSPEC kGold = CLR_COLORSPEC::MakePANTONE(1, 100);
const CLR_COLORSPEC kJade = CLR_COLORSPEC::MakePANTONE(2, 100);
const CLR_COLORSPEC kPaper = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0);
const CLR_COLORSPEC kNoProcessInk = CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0);

CLR_COLORSPEC Spot(uint16_t id, uint16_t density) {
    return CLR_COLORSPEC::MakePANTONE(id, density);
}

/// The process colour, gold at 40 % and jade at 70 %, in a space whose plates are the process channels and the
/// spots, and, with `opacity`, a soft mask.
WClrColorDeviceN Inks(bool opacity = false) {
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate);
    for (const CLR_COLORSPEC& ink : {kProcess, kGold, kJade})
        space.AddColorPlate(ink, support::DefaultContext());
    if (opacity)
        space.AddColorPlate(DeviceN_Plate_Type::SoftMask);
    WClrColorDeviceN inks(space);
    for (const CLR_COLORSPEC& ink : {kProcess, Spot(1, 40), Spot(2, 70)})
        EXPECT_TRUE(inks.SetColorComponent(ink, support::DefaultContext()));
    inks.SetOpacity(128);
    return inks;
}

CLR_COLORSPEC InksColor(bool opacity = false) {
    return CLR_COLORSPEC::MakeDEVICEN(Inks(opacity));
}

/// What each plate of `fills` draws, and whether it overprints.
struct Plate {
    std::vector<CLR_COLORSPEC> colors;
    uint32_t overprint = 0;

    friend bool operator==(const Plate&, const Plate&) = default;
};

std::ostream& operator<<(std::ostream& out, const Plate& plate) {
    for (const CLR_COLORSPEC& color : plate.colors)
        out << testing::PrintToString(color) << ' ';
    return out << (plate.overprint ? "overprinting" : "knocking out");
}

std::vector<Plate> PlatesOf(const std::vector<TOV_FILL>& fills) {
    std::vector<Plate> plates;
    for (const TOV_FILL& fill : fills) {
        Plate& plate = plates.emplace_back();
        switch (fill.GetType()) {
            case TovFillType::Uniform: plate = {{fill.GetUniform().color}, fill.GetUniform().screen.overprint}; break;
            case TovFillType::Fountain:
                for (int i = 0; i < fill.GetFountain().GetNumColors(); ++i)
                    plate.colors.push_back(fill.GetFountain().GetColor(i).color);
                plate.overprint = fill.GetFountain().GetScreenSpec().overprint;
                break;
            case TovFillType::MonoBitmap:
            case TovFillType::MonoBitmapFixed:
                plate = {{fill.GetMonoBitmap().foreground, fill.GetMonoBitmap().background},
                         fill.GetMonoBitmap().screen.overprint};
                break;
            case TovFillType::Hatch:
                if (!fill.GetHatch().background.IsInvalid())
                    plate.colors.push_back(fill.GetHatch().background);
                for (const TOV_HATCHLINE& line : fill.GetHatch().lines) {
                    plate.colors.push_back(line.outline.color);
                    plate.overprint |= line.outline.screen.overprint;
                }
                break;
            default: ADD_FAILURE() << "a fill of type " << int(fill.GetType());
        }
    }
    return plates;
}

TEST(Plates, AnOutlineIsDrawnForTheProcessInksThenForEachSpot) {
    const CLR_COLORSPEC process = Inks().GetProcessColor();
    const std::vector<Plate> expected{{{process}, 0}, {{Spot(1, 40)}, 1}, {{Spot(2, 70)}, 1}};
    for (const bool opacity : {false, true}) {
        TOV_OUTLINE outline(InksColor(opacity), 300);
        outline.dashes = {.count = 2, .lengths = {2, 1}};
        std::vector<Plate> plates;
        for (const TOV_OUTLINE& part : SplitIntoPlates(outline)) {
            plates.push_back({{part.color}, part.screen.overprint});
            EXPECT_EQ(part.width, 300);
            EXPECT_TRUE(std::ranges::equal(part.dashes.Lengths(), outline.dashes.Lengths()));
        }
        // Opacity is no ink of its own.
        EXPECT_EQ(plates, expected) << (opacity ? "with" : "without") << " a soft mask";
    }

    const TOV_OUTLINE plain(kProcess, 300);
    const std::vector<TOV_OUTLINE> once = SplitIntoPlates(plain);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].color, kProcess);
    EXPECT_EQ(once[0].screen.overprint, 0u);
}

TEST(Plates, EachKindOfFillGetsOneDrawingAPlate) {
    const CLR_COLORSPEC process = Inks().GetProcessColor();

    TOV_FILL uniform(InksColor());

    // A stop of each spot ink and one of a process colour: each plate draws all stops, in its own ink at each stop's
    // share of it.
    TOV_FOUNTAINFILL ramp = support::MakeFountain(ClrFountainFillType::Linear, {0, 50, 100});
    ramp.GetColor(0).color = kGold;
    ramp.GetColor(1).color = kProcess;
    ramp.GetColor(2).color = Spot(2, 60);
    const TOV_FILL fountain = support::MakeFill(ramp);

    // Each colour is drawn alone, on paper where the other was.
    TOV_FILL twoColors = support::MakeFill(TovFillType::MonoBitmap);
    twoColors.GetMonoBitmap().foreground = InksColor();
    twoColors.GetMonoBitmap().background = kJade;

    // The background, then each line in each of its inks.
    TOV_FILL hatch = support::MakeFill(TovFillType::Hatch);
    hatch.GetHatch().background = InksColor();
    hatch.GetHatch().SetHatchArraySize(2);
    hatch.GetHatch().lines[0].outline = TOV_OUTLINE(InksColor(), 100);
    hatch.GetHatch().lines[1].outline = TOV_OUTLINE(kGold, 100);
    hatch.GetHatch().lines[1].spacing = 5000;
    TOV_FILL bareHatch = hatch;
    bareHatch.GetHatch().background = CLR_COLORSPEC::MakeINVALID();

    const CLR_COLORSPEC processOfCmyk = [] {
        CLR_COLORSPEC color = kProcess;
        EXPECT_TRUE(WClrConvert::ConvertColorSpec(color, ClrColorType::Cmyk255, support::DefaultContext()));
        return color;
    }();
    const struct {
        const char* name;
        const TOV_FILL& fill;
        std::vector<Plate> plates;
    } cases[] = {
        {"uniform", uniform, {{{process}, 0}, {{Spot(1, 40)}, 1}, {{Spot(2, 70)}, 1}}},
        {"fountain",
         fountain,
         {{{kNoProcessInk, processOfCmyk, kNoProcessInk}, 0},
          {{Spot(1, 100), Spot(1, 0), Spot(1, 0)}, 1},
          {{Spot(2, 0), Spot(2, 0), Spot(2, 60)}, 1}}},
        {"two-colour bitmap",
         twoColors,
         {{{process, kPaper}, 0}, {{Spot(1, 40), kPaper}, 1}, {{Spot(2, 70), kPaper}, 1}, {{kPaper, kJade}, 1}}},
        {"hatch",
         hatch,
         {{{process}, 0},
          {{Spot(1, 40)}, 1},
          {{Spot(2, 70)}, 1},
          {{process}, 0},
          {{Spot(1, 40)}, 1},
          {{Spot(2, 70)}, 1},
          {{kGold}, 0}}},
        {"hatch without a background",
         bareHatch,
         {{{process}, 0}, {{Spot(1, 40)}, 1}, {{Spot(2, 70)}, 1}, {{kGold}, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlatesOf(SplitIntoPlates(c.fill, support::DefaultContext())), c.plates) << c.name;

    // A hatch's background is drawn as a plain fill, then each line alone with its geometry.
    const std::vector<TOV_FILL> parts = SplitIntoPlates(hatch, support::DefaultContext());
    ASSERT_EQ(parts.size(), 7u);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i < 3) {
            EXPECT_EQ(parts[i].GetType(), TovFillType::Uniform);
            continue;
        }
        ASSERT_EQ(parts[i].GetType(), TovFillType::Hatch);
        EXPECT_TRUE(parts[i].GetHatch().background.IsInvalid());
        ASSERT_EQ(parts[i].GetHatch().lines.size(), 1u);
        EXPECT_EQ(parts[i].GetHatch().lines[0].spacing, i < 6 ? 0 : 5000);
    }
    EXPECT_TRUE(SplitIntoPlates(support::MakeFill(TovFillType::Texture), support::DefaultContext()).empty());
}

}  // namespace
