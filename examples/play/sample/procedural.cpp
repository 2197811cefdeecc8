// Fills that no back end draws by itself. A filter takes them apart into plain shapes.
#include <algorithm>

#include "sample/panels.h"
#include "vekgfx/fill/user_functions.h"

namespace play::sample {
namespace {

TOV_FILL Hatch(Rgb background, Rgb ink, double spacing, std::initializer_list<double> angles) {
    TOV_FILL fill;
    fill.SetType(TovFillType::Hatch);
    fill.GetHatch().background = Color(background);
    for (const double angle : angles)
        fill.GetHatch().lines.push_back(
            {.spacing = Length(spacing), .angle = Degrees(angle), .outline = Pen(ink, 0.9)});
    return fill;
}

/// A procedure of the engine's own file with its default parameters; no fill when it is not there.
TOV_FILL Procedure(const char16_t* key) {
    TOV_FILL fill;
    TOV_PSFILL& procedure = fill.GetPostScript();
    procedure.functionId = UFNGetIDFromString(key);
    uint16_t defaults[kUserFunctionMaxParameters]{};
    procedure.parameterCount = static_cast<int16_t>(UFNGetParms(procedure.functionId, defaults, nullptr));
    std::ranges::copy(defaults, procedure.parameters.begin());
    fill.SetType(procedure.functionId != 0 ? TovFillType::PostScript : TovFillType::None);
    return fill;
}

}  // namespace

void DrawHatches(const Sheet& sheet) {
    sheet.Draw(sheet.Circle({56, 70}, 42), {Hatch(kPaper, kOcean, 6, {45}), Pen(kInk, 1)});
    sheet.Draw(sheet.Star({146, 68}, 5, 48, 26), {Hatch(kGold, kPlum, 8, {0, 60, 120}), Pen(kInk, 1)});
}

void DrawProcedures(const Sheet& sheet) {
    sheet.Draw(sheet.Rectangle({14, 20}, {94, 120}), {Procedure(u"F/Bricks"), Pen(kInk, 1)});
    sheet.Draw(sheet.Circle({146, 70}, 42), {Procedure(u"F/Scales"), Pen(kInk, 1)});
}

}  // namespace play::sample
