// The table of profiles. The built-in ones are only names until a conversion needs their bytes.
#include "vekplatform/color/color_profile.h"

#include <algorithm>
#include <map>

#include "color/icc.h"
#include "memory/lasting.h"
#include "vekplatform/io/stream.h"

namespace ColorSystem {
namespace {

// Tried in this order; the first file that can be read and holds a CMYK profile is taken.
constexpr std::u16string_view kPressProfilePaths[] = {
    u"/usr/share/color/icc/ghostscript/default_cmyk.icc",
    u"/usr/share/ghostscript/iccprofiles/default_cmyk.icc",
    u"/usr/local/share/ghostscript/iccprofiles/default_cmyk.icc",
};

std::vector<uint8_t> NoIccData() {
    return {};
}

// Empty when no file fits. That result is kept like any other, so the disk is not searched again.
std::vector<uint8_t> LoadPressProfile() {
    for (const std::u16string_view path : kPressProfilePaths) {
        std::vector<uint8_t> bytes;
        const TamUtils::Stream file = TamUtils::FileStream::OpenForRead(path);
        if (file && file.ReadToEnd(bytes) && vek::color::InspectProfile(bytes) == ColorModel::Cmyk)
            return bytes;
    }
    return NoIccData();
}

}  // namespace

// Maps names to profiles. Entries are added but never removed or replaced, which is what lets a
// ColorContext keep plain pointers to them. The lock covers the map only; loaders run outside it.
class ProfileTable {
public:
    static ProfileTable& Instance() {
        static vek::Lasting<ProfileTable> table;
        return *table;
    }

    // The loaders are only stored here, so no profile is made or read from disk yet.
    ProfileTable() {
        FindOrAdd(kSrgbProfileName, ColorModel::Rgb, vek::color::MakeSrgbProfile);
        FindOrAdd(kGrayProfileName, ColorModel::Grayscale, vek::color::MakeSrgbGrayProfile);
        FindOrAdd(kDefaultCmykProfileName, ColorModel::Cmyk, LoadPressProfile);
        FindOrAdd(kPlainCmykProfileName, ColorModel::Cmyk, NoIccData);
    }

    ColorProfilePtr Find(std::u16string_view name) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_profiles.find(name);
        return found != m_profiles.end() ? found->second : nullptr;
    }

    // The first entry under a name wins: when the name is known, `model` and `loader` are dropped
    // and the existing profile comes back. Callers who care must check what they got.
    ColorProfilePtr FindOrAdd(std::u16string_view name, ColorModel model, ColorProfile::Loader loader) {
        const std::lock_guard lock(m_mutex);
        ColorProfilePtr& profile = m_profiles[std::u16string(name)];
        if (!profile)
            profile.reset(new ColorProfile(name, model, std::move(loader)));
        return profile;
    }

private:
    std::mutex m_mutex;
    std::map<std::u16string, ColorProfilePtr, std::less<>> m_profiles;
};

ColorProfile::ColorProfile(std::u16string_view name, ColorModel model, Loader loader)
    : m_name(name), m_model(model), m_loader(std::move(loader)) {}

// The loader runs once, on the first call, and other threads wait for it. The span points into the
// profile, so it is valid only while the profile lives.
std::span<const uint8_t> ColorProfile::GetIccData() const {
    std::call_once(m_loaded, [this] { m_iccData = m_loader(); });
    return m_iccData;
}

ColorProfilePtr ColorProfileManager::GetColorProfile(std::u16string_view name) const {
    return ProfileTable::Instance().Find(name);
}

ColorProfilePtr ColorProfileManager::AddColorProfile(std::u16string_view name, std::span<const uint8_t> iccData) {
    const std::optional<ColorModel> model = vek::color::InspectProfile(iccData);
    if (!model || name.empty())
        return nullptr;

    // Gives its bytes away when called, so it works a single time. The call_once in GetIccData
    // ensures that.
    auto handOver = [bytes = std::vector<uint8_t>(iccData.begin(), iccData.end())]() mutable {
        return std::move(bytes);
    };
    ColorProfilePtr profile = ProfileTable::Instance().FindOrAdd(name, *model, std::move(handOver));
    // The name may have been taken already. The same bytes then count as success, while different
    // ones give null and leave the earlier profile in place.
    return std::ranges::equal(profile->GetIccData(), iccData) ? profile : nullptr;
}

}  // namespace ColorSystem
