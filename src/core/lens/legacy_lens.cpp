// Conversions between a lens and its two older layouts.
#include "vekgfx/core/legacy_lens.h"

#include <algorithm>

#include "core/legacy_color.h"
#include "vekgfx/core/ptr_remapper.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/color/tint.h"

namespace {

// Translates lenses from two older layouts into the current one, and back into the older of the
// two. Reading copies the part that the kind selects and fills in what the old layout lacks.
// Writing version 5 can keep glass and magnify lenses, and turns other live kinds into a
// substitute glass.
constexpr int16_t kStandInGlassRate = 500;

// Relies on the order of TintKind: every mode up to Monotone is accepted, and Subtract is the one
// accepted beyond it.
bool FitsVersion5(TintKind mode) {
    return mode <= TintKind::Monotone || mode == TintKind::Subtract;
}

TOV_LENS_5::Glass ToVersion5(const GLASS_LENS& glass) {
    CLR_COLORSPEC_125X color;
    glass.color.SaveIn12(color, ColorSystem::ColorContext());
    return {glass.mode, glass.rate, color.ToBytes()};
}

GLASS_LENS StandInGlass() {
    GLASS_LENS glass{.mode = TintKind::Overlay, .rate = kStandInGlassRate};
    glass.color.SetCMYKBlack();
    return glass;
}

}  // namespace

// The lens is updated field by field, so for other kinds the parts of the lens keep what they held
// before.
void CNVTOV_Lens5ToXX(const TOV_LENS_5* legacy, TOV_LENS* lens) {
    lens->kind = legacy->kind;
    lens->object = vek::HandleFromValue(legacy->object);
    if (lens->kind == LensKind::Glass) {
        const TOV_LENS_5::Glass glass = legacy->glass;
        lens->glass.mode = glass.mode;
        lens->glass.rate = glass.rate;
        // Version 5 colours need the black-and-white correction; the version 6 conversion below
        // takes its colours without it.
        lens->glass.color = VekGfx::WidenLegacyColor(CLR_COLORSPEC_125X::FromBytes(glass.color));
    } else if (lens->kind == LensKind::Magnify) {
        lens->magnify.magnification = legacy->magnification;
    }
    // Version 5 supplies none of these three values, so they get fixed ones instead of leftovers.
    lens->hostFlags = 0;
    lens->viewpoint = {};
    lens->paintBackground = 1;
}

void CNVTOV_Lens6ToXX(const TOV_LENS_6* legacy, TOV_LENS* lens) {
    const auto colorOf = [](const CLR_COLORSPEC_125X::Bytes& bytes) {
        return CLR_COLORSPEC(CLR_COLORSPEC_125X::FromBytes(bytes));
    };
    lens->kind = legacy->kind;
    lens->object = vek::HandleFromValue(legacy->object);
    if (lens->kind == LensKind::Glass) {
        const TOV_LENS_6::Glass& glass = legacy->glass;
        lens->glass = {glass.mode, glass.rate, colorOf(glass.color), colorOf(glass.secondColor)};
    } else if (lens->kind == LensKind::Magnify) {
        lens->magnify.magnification = legacy->magnification;
    } else if (lens->kind == LensKind::Fisheye) {
        lens->fisheye.rate = legacy->fisheyeRate;
    } else if (lens->kind == LensKind::Wireframe) {
        const TOV_LENS_6::Wireframe& wires = legacy->wireframe;
        lens->wireframe = {wires.outlineMode, colorOf(wires.outlineColor), wires.fillMode, colorOf(wires.fillColor)};
    }
    lens->hostFlags = legacy->hostFlags;
    lens->viewpoint = legacy->viewpoint;
    // Set to 1 here as well, since it is not taken from the version 6 record.
    lens->paintBackground = 1;
}

void CNVTOV_LensXXTo5(const TOV_LENS* lens, TOV_LENS_5* legacy, udi::PtrRemapper& remapper) {
    *legacy = {};
    legacy->kind = lens->kind;
    legacy->object = remapper.RemapPtr(lens->object, std::nullopt, udi::MappedPtr::PtrType::Resource);
    if (lens->kind == LensKind::Magnify) {
        // A magnification below kActualSize is raised to it.
        legacy->magnification = std::max(lens->magnify.magnification, MAGNIFY_LENS::kActualSize);
    } else if (!lens->IsNone()) {
        // A fisheye lens, or glass whose mode does not fit, is stored as the black overlay from
        // StandInGlass. A lens for which IsNone holds never gets here and keeps its own kind.
        const bool fits = lens->kind == LensKind::Glass && FitsVersion5(lens->glass.mode);
        legacy->kind = LensKind::Glass;
        legacy->glass = ToVersion5(fits ? lens->glass : StandInGlass());
    }
}
