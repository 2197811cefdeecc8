/*
 * Opens, builds and inspects ICC profiles with lcms2 and joins two of them into a transform.
 * Profile handles are held by a closing smart pointer, so an early return leaks none. Failure is
 * reported by value: a null handle turns into empty bytes, an empty optional or a transform that
 * tests false. No state is shared between calls.
 */
#include "color/icc.h"

#include <lcms2.h>

#include <algorithm>
#include <limits>

namespace vek::color {
namespace {

using ColorSystem::ColorModel;
using ColorSystem::RenderingIntent;

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile OpenProfile(std::span<const uint8_t> iccData) {
    // lcms2 takes a 32-bit size, so a longer span would be cut short by the cast below.
    if (iccData.empty() || iccData.size() > std::numeric_limits<cmsUInt32Number>::max())
        return nullptr;
    return Profile(cmsOpenProfileFromMem(iccData.data(), static_cast<cmsUInt32Number>(iccData.size())));
}

// Lab uses the built-in version 4 profile, where a null white point means D50; `iccData` is
// ignored for it.
Profile OpenSpace(const IccSpace& space) {
    return space.model == ColorModel::Lab ? Profile(cmsCreateLab4Profile(nullptr)) : OpenProfile(space.iccData);
}

std::vector<uint8_t> BytesOf(const Profile& profile) {
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only asks for the size; the second one fills the bytes.
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
        return {};
    return bytes;
}

cmsUInt32Number PixelFormat(ColorModel model) {
    switch (model) {
        case ColorModel::Cmyk: return TYPE_CMYK_8;
        case ColorModel::Grayscale: return TYPE_GRAY_8;
        case ColorModel::Lab: return TYPE_Lab_8;
        // RGB pixels are packed blue first. The formulas in link.cpp index their bytes in the same
        // order, so the two must change together.
        default: return TYPE_BGR_8;
    }
}

cmsUInt32Number IccIntent(RenderingIntent intent) {
    switch (intent) {
        case RenderingIntent::Perceptual: return INTENT_PERCEPTUAL;
        case RenderingIntent::Saturation: return INTENT_SATURATION;
        case RenderingIntent::AbsoluteColorimetric: return INTENT_ABSOLUTE_COLORIMETRIC;
        default: return INTENT_RELATIVE_COLORIMETRIC;
    }
}

// A profile may hold tables for one direction only, such as a scanner's. It would open well but
// fail later as the other end of a transform.
bool ConvertsBothWays(const Profile& profile) {
    return std::ranges::all_of(
        std::initializer_list<cmsUInt32Number>{LCMS_USED_AS_INPUT, LCMS_USED_AS_OUTPUT},
        [&](cmsUInt32Number direction) { return cmsIsIntentSupported(profile.get(), INTENT_PERCEPTUAL, direction); });
}

}  // namespace

std::vector<uint8_t> MakeSrgbProfile() {
    return BytesOf(Profile(cmsCreate_sRGBProfile()));
}

std::vector<uint8_t> MakeSrgbGrayProfile() {
    const Profile srgb(cmsCreate_sRGBProfile());
    // The curve belongs to `srgb`, which must therefore stay open until the grey profile has been
    // built from it. sRGB has the same curve for all three channels, so green serves for grey.
    const void* curve = srgb ? cmsReadTag(srgb.get(), cmsSigGreenTRCTag) : nullptr;
    if (!curve)
        return {};
    return BytesOf(Profile(cmsCreateGrayProfile(cmsD50_xyY(), static_cast<const cmsToneCurve*>(curve))));
}

std::optional<ColorModel> InspectProfile(std::span<const uint8_t> iccData) {
    const Profile profile = OpenProfile(iccData);
    if (!profile || !ConvertsBothWays(profile))
        return std::nullopt;
    switch (cmsGetColorSpace(profile.get())) {
        case cmsSigRgbData: return ColorModel::Rgb;
        case cmsSigCmykData: return ColorModel::Cmyk;
        case cmsSigGrayData: return ColorModel::Grayscale;
        default: return std::nullopt;
    }
}

IccTransform::IccTransform(const IccSpace& from, const IccSpace& to, RenderingIntent intent, bool oneAtATime) {
    const Profile source = OpenSpace(from);
    const Profile destination = OpenSpace(to);
    // If either end fails to open, or lcms2 cannot join them, m_transform stays null and the
    // object tests false. The profiles close when the constructor returns, since a finished
    // transform no longer needs them.
    if (source && destination) {
        m_transform.reset(cmsCreateTransform(source.get(), PixelFormat(from.model), destination.get(),
                                             PixelFormat(to.model), IccIntent(intent),
                                             oneAtATime ? cmsFLAGS_NOCACHE : 0));
    }
}

void IccTransform::Deleter::operator()(void* transform) const {
    cmsDeleteTransform(transform);
}

}  // namespace vek::color
