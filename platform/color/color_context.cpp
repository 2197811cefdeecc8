/*
 * Builds the shared colour contexts and combines contexts slot by slot, with one profile slot for
 * each colour model. The shared ones are static objects filled from the profile table on first
 * use, so callers get a reference to the same object each time. A context holds plain pointers and
 * does not own its profiles; the table keeps the built-in ones alive.
 */
#include "vekplatform/color/color_context.h"

#include <initializer_list>

#include "vekplatform/color/color_profile.h"
#include "vekplatform/color/color_settings.h"

namespace ColorSystem {
namespace {

// Each name must already be in the profile table, because the result of the lookup is dereferenced
// at once.
ColorContext ContextOf(std::initializer_list<std::u16string_view> profileNames) {
    ColorContext context;
    for (const std::u16string_view name : profileNames)
        context.SetColorProfile(*ColorProfileManager().GetColorProfile(name));
    return context;
}

}  // namespace

const ColorContext& ColorContext::GetApplicationDefaultColorContext() {
    static const ColorContext context = ContextOf({kSrgbProfileName, kDefaultCmykProfileName, kGrayProfileName});
    return context;
}

const ColorContext& ColorContext::GetActiveColorContext() {
    return GetApplicationDefaultColorContext();
}

const ColorContext& ColorContext::GetDisplayColorContext(int /*monitor*/) {
    static const ColorContext context = ContextOf({kSrgbProfileName});
    return context;
}

std::vector<ColorProfilePtr> ColorContext::GetColorProfiles() const {
    std::vector<ColorProfilePtr> profiles;
    for (const ColorProfile* profile : m_profiles) {
        if (profile)
            profiles.push_back(profile->shared_from_this());
    }
    return profiles;
}

// The address is kept, so the profile has to outlive this context and its copies. A second profile
// of the same model replaces the first.
void ColorContext::SetColorProfile(const ColorProfile& profile) {
    m_profiles[static_cast<size_t>(profile.GetColorModel())] = &profile;
}

// The profiles of `other` win and the present ones only fill its gaps: RGB A and CMYK B merged
// with RGB C give C and B. An invalid `other` changes nothing.
ColorContext& ColorContext::Merge(const ColorContext& other) {
    if (other.IsValid())
        *this = ColorContext(other).Join(*this);
    return *this;
}

// The reverse of Merge: present profiles win. An invalid context takes over `other` whole, with
// its settings and not just its profiles.
ColorContext& ColorContext::Join(const ColorContext& other) {
    if (!IsValid() && other.IsValid())
        return *this = other;
    for (size_t slot = 0; slot < m_profiles.size(); ++slot) {
        if (!m_profiles[slot])
            m_profiles[slot] = other.m_profiles[slot];
    }
    return *this;
}

ColorSettings& ColorSettings::GetApplicationColorSettings() {
    static ColorSettings settings;
    return settings;
}

}  // namespace ColorSystem
