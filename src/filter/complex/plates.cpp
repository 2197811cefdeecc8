// Splitting colours and fills into their plates.
#include "filter/complex/plates.h"

#include <utility>

#include "vekplatform/color/convert.h"
#include "vekplatform/color/device_n.h"

namespace VekGfx::complex {
namespace {

/// The spot plates of `space`, and the first of the others, which stands for them all.
std::vector<int> DrawnPlates(const WClrColorSpaceDeviceN& space) {
    // Indices come out in plate order. For spot, process, process, soft mask, spot the result is
    // 0, 1, 4.
    std::vector<int> plates;
    bool hasProcess = false;
    for (int i = 0; i < space.GetNumPlates(); ++i) {
        const DeviceN_Plate_Type type = space.GetColorPlates()[i].type;
        // Opacity is no ink: as a process drawing it would add white.
        if (type == DeviceN_Plate_Type::SoftMask)
            continue;
        // The exchange runs only for a plate that is not a spot, so a spot ahead of the process
        // plates does not use up their one place.
        if (type == DeviceN_Plate_Type::Spot || !std::exchange(hasProcess, true))
            plates.push_back(i);
    }
    return plates;
}

CLR_COLORSPEC ColorOnPlate(const WClrColorDeviceN& color, int index) {
    // A copy, because ApplyDensity changes the colour in place and the plate belongs to the colour
    // space.
    DeviceN_Plate plate = color.GetColorSpace().GetColorPlates()[index];
    // Any process plate yields the whole process colour, which is why DrawnPlates lists just one
    // of them.
    if (plate.type != DeviceN_Plate_Type::Spot)
        return color.GetProcessColor();
    WClrConvert::ApplyDensity(plate.color, color.GetComponent(index));
    return plate.color;
}

// A colour that is not DeviceN stands for itself. A DeviceN colour with nothing but soft masks
// gives an empty list, and so no drawing.
std::vector<CLR_COLORSPEC> InksOf(const CLR_COLORSPEC& color) {
    const WClrColorDeviceN* inks = color.GetDeviceN();
    if (!inks)
        return {color};
    std::vector<CLR_COLORSPEC> colors;
    for (const int plate : DrawnPlates(inks->GetColorSpace()))
        colors.push_back(ColorOnPlate(*inks, plate));
    return colors;
}

// Only ever sets the flag: the first drawing keeps whatever overprint its screen came with.
void OverprintIf(bool later, CLR_SCREENSPEC& screen) {
    if (later)
        screen.overprint = 1;
}

std::vector<TOV_FILL> SplitUniform(const CLR_COLORSPEC& color, CLR_SCREENSPEC screen) {
    std::vector<TOV_FILL> fills;
    for (const CLR_COLORSPEC& ink : InksOf(color)) {
        // Asked before the fill is added, so the first ink finds the list empty. The other
        // splitters ask afterwards and compare with 1.
        OverprintIf(!fills.empty(), screen);
        fills.emplace_back(ink, screen);
    }
    return fills;
}

std::vector<TOV_FILL> SplitFountain(const TOV_FILL& fill, const ColorSystem::ColorContext& context) {
    const TOV_FOUNTAINFILL& fountain = fill.GetFountain();
    // All stops share one space, filled before any stop is expressed in it. A plate index then
    // means the same plate at every stop.
    WClrColorSpaceDeviceN space(DeviceN_Process_Layout::Separate);
    for (int i = 0; i < fountain.GetNumColors(); ++i)
        space.AddColorPlate(fountain.GetColor(i).color, context);
    std::vector<WClrColorDeviceN> stops(fountain.GetNumColors(), WClrColorDeviceN(space));
    for (int i = 0; i < fountain.GetNumColors(); ++i)
        stops[i].SetColorComponent(fountain.GetColor(i).color, context);

    std::vector<TOV_FILL> fills;
    for (const int plate : DrawnPlates(space)) {
        // The reference lasts for this pass only, since the next emplace_back may move the fills.
        TOV_FOUNTAINFILL& part = fills.emplace_back(fill).GetFountain();
        for (int i = 0; i < part.GetNumColors(); ++i)
            part.GetColor(i).color = ColorOnPlate(stops[i], plate);
        OverprintIf(fills.size() > 1, part.GetScreenSpec());
    }
    return fills;
}

std::vector<TOV_FILL> SplitTwoColors(const TOV_FILL& fill) {
    std::vector<TOV_FILL> fills;
    for (const auto side : {&TOV_MONOBMPFILL::foreground, &TOV_MONOBMPFILL::background}) {
        for (const CLR_COLORSPEC& ink : InksOf(fill.GetMonoBitmap().*side)) {
            TOV_MONOBMPFILL& part = fills.emplace_back(fill).GetMonoBitmap();
            // Both sides are emptied before one gets its ink, so the other side lays down none. A
            // foreground of three inks and a background of one give four fills, the last three
            // overprinting.
            part.foreground = part.background = CLR_COLORSPEC::MakeCMYK(0, 0, 0, 0);
            part.*side = ink;
            OverprintIf(fills.size() > 1, part.screen);
        }
    }
    return fills;
}

std::vector<TOV_FILL> SplitHatch(const TOV_FILL& fill) {
    const TOV_HATCHFILL& hatch = fill.GetHatch();
    std::vector<TOV_FILL> fills;
    if (!hatch.background.IsInvalid())
        fills = SplitUniform(hatch.background, hatch.screen);
    TOV_FILL single = fill;
    // Without this the background, already drawn above, would be painted again with each line.
    single.GetHatch().background = CLR_COLORSPEC::MakeINVALID();
    for (const TOV_HATCHLINE& line : hatch.lines) {
        // `single` is a copy, so replacing its lines does not disturb the loop over the
        // original's. A background of two inks and two lines of two inks each give 2 + 4 = 6
        // fills.
        single.GetHatch().lines = {line};
        for (const TOV_OUTLINE& pen : SplitIntoPlates(line.outline))
            fills.emplace_back(single).GetHatch().lines.front().outline = pen;
    }
    return fills;
}

}  // namespace

std::vector<TOV_OUTLINE> SplitIntoPlates(const TOV_OUTLINE& outline) {
    std::vector<TOV_OUTLINE> outlines;
    for (const CLR_COLORSPEC& ink : InksOf(outline.color)) {
        TOV_OUTLINE& part = outlines.emplace_back(outline);
        part.color = ink;
        OverprintIf(outlines.size() > 1, part.screen);
    }
    return outlines;
}

std::vector<TOV_FILL> SplitIntoPlates(const TOV_FILL& fill, const ColorSystem::ColorContext& context) {
    switch (fill.GetType()) {
        case TovFillType::Uniform: return SplitUniform(fill.GetUniform().color, fill.GetUniform().screen);
        // Only a fountain needs the context, to bring its stops into a shared colour space.
        case TovFillType::Fountain: return SplitFountain(fill, context);
        case TovFillType::MonoBitmap:
        case TovFillType::MonoBitmapFixed: return SplitTwoColors(fill);
        case TovFillType::Hatch: return SplitHatch(fill);
        default: return {};
    }
}

}  // namespace VekGfx::complex
