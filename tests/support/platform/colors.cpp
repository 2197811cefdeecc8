/*
 * Supplies colours, colour contexts and an independent colour conversion for tests.
 * `ReferenceTransform` takes ICC profiles out of two contexts and hands them straight to lcms2.
 * The context functions each return a changed copy of the application's default context, which
 * itself stays as it was. The spot inks are registered with the shared palette manager and remain
 * there for later callers.
 */
#include "support/platform/colors.h"

#include <lcms2.h>

#include <ostream>
#include <stdexcept>

#include "vekplatform/color/color_profile.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"

using namespace ColorSystem;

// Stands outside `support` because GoogleTest finds it by argument-dependent lookup, in the
// namespace of `CLR_COLORSPEC`.
void PrintTo(const CLR_COLORSPEC& color, std::ostream* out) {
    *out << "type " << static_cast<int>(color.GetType()) << " palette " << color.GetPaletteType() << " (";
    // The braces turn each byte into an int; otherwise the stream would print it as a character.
    for (int i = 0; i < GetColorValueSize(color.GetType()); ++i)
        *out << (i ? " " : "") << int{color.GetValue()[i]};
    if (const WClrColorDeviceN* inks = color.GetDeviceN()) {
        // Components are read by position, in the order of the colour space's plates.
        int index = 0;
        for (const DeviceN_Plate& plate : inks->GetColorSpace().GetColorPlates())
            *out << " plate " << static_cast<int>(plate.type) << ": " << inks->GetComponent(index++);
    }
    *out << ")";
}

namespace support {
namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

Profile OpenProfile(const ColorContext& context, ColorModel model) {
    // Lab takes no profile from the context; lcms2 makes one, with D50 as its white point when
    // given null.
    if (model == ColorModel::Lab)
        return {cmsCreateLab4Profile(nullptr), cmsCloseProfile};
    const std::span<const uint8_t> icc = context.GetColorProfile(model)->GetIccData();
    if (icc.empty())
        throw std::runtime_error("the profile has no ICC data; is Ghostscript installed?");
    return {cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())), cmsCloseProfile};
}

cmsUInt32Number FormatOf(ColorModel model) {
    // Indexed by the value of `ColorModel`, so the entries must keep the order of that enum, and a
    // new model needs one here.
    constexpr cmsUInt32Number kFormats[] = {TYPE_BGR_8, TYPE_CMYK_8, TYPE_GRAY_8, TYPE_Lab_8};
    return kFormats[static_cast<int>(model)];
}

std::vector<uint8_t> MakeWideGamutProfile() {
    const cmsCIExyY white{0.3127, 0.3290, 1};
    const cmsCIExyYTRIPLE primaries{{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}};
    const std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> gamma(cmsBuildGamma(nullptr, 1.8),
                                                                           cmsFreeToneCurve);
    cmsToneCurve* const curves[] = {gamma.get(), gamma.get(), gamma.get()};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);

    cmsUInt32Number size = 0;
    // The first call has no buffer and only reports the size; the second fills the buffer.
    cmsSaveProfileToMem(profile.get(), nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
    return bytes;
}

ColorContext DefaultContextWith(const ColorProfile& profile) {
    ColorContext context = DefaultContext();
    context.SetColorProfile(profile);
    return context;
}

}  // namespace

ReferenceTransform::ReferenceTransform(const ColorContext& source, ColorModel from, const ColorContext& destination,
                                       ColorModel to)
    : m_sourceSize(T_CHANNELS(FormatOf(from))), m_destinationSize(T_CHANNELS(FormatOf(to))) {
    // The profiles are temporaries that close at the end of this statement, which lcms2 allows
    // once the transform exists. The deleter is given here because a `shared_ptr<void>` cannot
    // know how to free it. Copies of this object share the transform.
    m_transform.reset(
        cmsCreateTransform(OpenProfile(source, from).get(), FormatOf(from), OpenProfile(destination, to).get(),
                           FormatOf(to), static_cast<cmsUInt32Number>(destination.GetRenderingIntent()), 0),
        cmsDeleteTransform);
}

// `count` is in pixels, not bytes, and the destination needs room for that many pixels of the
// target model.
void ReferenceTransform::Apply(const uint8_t* source, uint8_t* destination, size_t count) const {
    cmsDoTransform(m_transform.get(), source, destination, static_cast<cmsUInt32Number>(count));
}

std::vector<uint8_t> ReferenceTransform::Apply(std::span<const uint8_t> pixels) const {
    // Only whole pixels are converted: 10 bytes of BGR are 3 pixels, and the last byte is ignored.
    const size_t count = pixels.size() / m_sourceSize;
    std::vector<uint8_t> converted(count * m_destinationSize);
    Apply(pixels.data(), converted.data(), count);
    return converted;
}

const ColorContext& DefaultContext() {
    return ColorContext::GetApplicationDefaultColorContext();
}

ColorContext WideGamutContext() {
    // Being static, the profile is built and registered on the first call only; later calls reuse
    // it.
    static const ColorProfilePtr profile =
        ColorProfileManager().AddColorProfile(u"Test Wide RGB", MakeWideGamutProfile());
    return DefaultContextWith(*profile);
}

ColorContext PlainCmykContext() {
    return DefaultContextWith(*ColorProfileManager().GetColorProfile(kPlainCmykProfileName));
}

ColorContext BlendingInCmyk(ColorContext context) {
    context.SetBlendingColorModel(ColorModel::Cmyk);
    return context;
}

CLR_COLORSPEC NamedInk(std::u16string_view name, const CLR_COLORSPEC& base, int density) {
    // `value()` throws when the manager returns no colour. The density is set afterwards, on the
    // local `ink`.
    CLR_COLORSPEC ink = WClrPaletteMgr::Instance()->FindOrAddSpotColor(name, base).value();
    ink.SetDensity(density);
    return ink;
}

void InstallTestSpotPalette() {
    WClrPaletteMgr& manager = *WClrPaletteMgr::Instance();
    manager.AddPaletteColor(kSpotPalette, {kSpotOrangeId, u"Test Orange", CLR_COLORSPEC::MakeCMYK(0, 50, 100, 0)});
    manager.AddPaletteColor(kSpotPalette, {kSpotVioletId, u"Test Violet", CLR_COLORSPEC::MakeRGB(120, 40, 200)});
}

}  // namespace support
