// Changes to the host's settings and preferences that last for one test.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vekplatform/host/preference.h"
#include "vekplatform/host/screening.h"
#include "vekplatform/host/settings.h"
#include "vekplatform/raster/image.h"

namespace support {

/// `const ScopedHostSettings settings({.farEastWindow = true});`
class ScopedHostSettings {
public:
    explicit ScopedHostSettings(vek::HostSettings settings) { vek::SetHostSettings(std::move(settings)); }
    ScopedHostSettings(const ScopedHostSettings&) = delete;
    ScopedHostSettings& operator=(const ScopedHostSettings&) = delete;
    ~ScopedHostSettings() { vek::SetHostSettings(std::move(m_saved)); }

private:
    vek::HostSettings m_saved = vek::GetHostSettings();
};

/// `const ScopedPreference dpi(u"Rendering/RasterizationDPI", u"72");`
class ScopedPreference {
public:
    ScopedPreference(std::u16string name, std::optional<std::u16string> text)
        : m_name(std::move(name)), m_saved(Store().GetText(m_name)) {
        Store().SetText(m_name, std::move(text));
    }
    ScopedPreference(const ScopedPreference&) = delete;
    ScopedPreference& operator=(const ScopedPreference&) = delete;
    ~ScopedPreference() { Store().SetText(m_name, std::move(m_saved)); }

private:
    static TamPref::Store& Store() { return CAppPrefManager::GetInstance().GetStore(); }

    std::u16string m_name;
    std::optional<std::u16string> m_saved;
};

/// A screening service that refuses every image for as long as it lives, and notes what it was shown. It judges
/// only where the host's installation identity is set up (`ScopedHostSettings({.identityInitialized = true})`).
struct RefusingService : Siv::WSIVManager {
    RefusingService() { SetInstance(this); }
    RefusingService(const RefusingService&) = delete;
    RefusingService& operator=(const RefusingService&) = delete;
    ~RefusingService() override { SetInstance(nullptr); }

    bool IsImageAllowed(const _RIMAGE& raster) override {
        judged.push_back(RIPGetImageType(&raster));
        return false;
    }
    void NoteScreenedComposite(const _RIMAGE& original, uint32_t) override { originals.push_back(&original); }

    std::vector<R_IMG_ENUM> judged;
    std::vector<const _RIMAGE*> originals;
};

}  // namespace support
