// The host's settings, and the queries that answer from them.
#include "vekplatform/host/environment.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "memory/lasting.h"
#include "vekplatform/host/settings.h"
#include "vekplatform/math/units.h"
#include "vekplatform/text/encoding.h"

namespace {

namespace fs = std::filesystem;
using vek::HostSettings;

// Answers queries about folders, languages, window traits and features from one settings record
// behind a mutex. Most go through `Setting`, which copies a single field under the lock; folders
// add a default and a closing slash in `Folder`. `SetHostSettings` replaces the record as a whole
// and refreshes the atomic flag that `UNITIsMetric` reads instead.
struct SharedSettings {
    std::mutex mutex;
    HostSettings settings;
};

/// A copy of one setting that needs no lock, since every new outline asks for it.
std::atomic<bool> metricUnits = true;

SharedSettings& Shared() {
    static vek::Lasting<SharedSettings> shared;
    return *shared;
}

template <class T>
T Setting(T HostSettings::*field) {
    const std::lock_guard lock(Shared().mutex);
    return Shared().settings.*field;
}

/// The folder of the library, or of the program, that this code is linked into.
fs::path ModuleFolder() {
    Dl_info info;
    link_map* module = nullptr;
    dladdr1(reinterpret_cast<void*>(&ModuleFolder), &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP);
    // The loader leaves the name of the main program empty, and then the path comes from `/proc`.
    const bool isLibrary = module && module->l_name[0] != '\0';
    std::error_code ignored;
    // On failure `canonical` gives an empty path instead of throwing, and `Folder` copes with
    // that.
    return fs::canonical(isLibrary ? module->l_name : "/proc/self/exe", ignored).parent_path();
}

std::u16string ToWide(const fs::path& path) {
    return TamUtils::DataEncoding::Utf8Decode(path.native());
}

std::u16string Folder(std::u16string HostSettings::*field, std::u16string (*defaultFolder)()) {
    // The lock is free again before `defaultFolder` runs. That matters because some defaults call
    // `INIGetDataDir`, which takes the same mutex.
    std::u16string folder = Setting(field);
    if (folder.empty())
        folder = defaultFolder();
    // A folder that could not be found must not turn into the root.
    if (folder.empty())
        folder += u'.';
    // Callers may append a name directly, as `GetUserProfileCustomDir` does.
    if (folder.back() != u'/')
        folder += u'/';
    return folder;
}

}  // namespace

HostSettings vek::GetHostSettings() {
    const std::lock_guard lock(Shared().mutex);
    return Shared().settings;
}

void vek::SetHostSettings(HostSettings settings) {
    const std::lock_guard lock(Shared().mutex);
    // Set under the lock, so that two concurrent calls cannot leave the flag and the record with
    // different values.
    metricUnits = settings.metricUnits;
    // The old settings end up in the parameter, which is destroyed after the lock is released.
    std::swap(Shared().settings, settings);
}

std::u16string INIGetProgramsDir() {
    return Folder(&HostSettings::programsFolder, [] { return ToWide(ModuleFolder()); });
}

std::u16string INIGetDataDir() {
    // A library in `/opt/app/lib` gives `/opt/app/share/vekgfx/`.
    return Folder(&HostSettings::dataFolder, [] { return ToWide(ModuleFolder().parent_path() / "share/vekgfx"); });
}

std::u16string INIGetLangRelCustomDir() {
    return Folder(&HostSettings::languageCustomFolder, INIGetDataDir);
}

std::u16string GetUserProfileCustomDir() {
    // Follows the host's data folder: with that at `/d`, the default is `/d/custom/`.
    return Folder(&HostSettings::userCustomFolder, [] { return INIGetDataDir() + u"custom"; });
}

CGlbLang IGLB_UILanguage() {
    return Setting(&HostSettings::uiLanguage);
}

CGlbLang PexGetKeyboardLanguage() {
    return Setting(&HostSettings::keyboardLanguage);
}

uint8_t PexGetCharSet() {
    return Setting(&HostSettings::charSet);
}

bool PexIsRTLWindow() {
    return Setting(&HostSettings::rightToLeftWindow);
}

bool PexIsFarEastWindow() {
    return Setting(&HostSettings::farEastWindow);
}

bool PexIsUserLocaleJapanese() {
    return Setting(&HostSettings::japaneseLocale);
}

bool UNITIsMetric() {
    // Relaxed is enough, as no other data is read on the strength of this flag.
    return metricUnits.load(std::memory_order_relaxed);
}

bool WBoxID::IsInitialized() {
    return Setting(&HostSettings::identityInitialized);
}

bool TamUtl::KeyContext::IsKeyDown(int32_t virtualKey) const {
    return std::ranges::count(Setting(&HostSettings::heldKeys), virtualKey) != 0;
}

bool FeatureManagement::FeatureSet::IsEnabled(std::string_view name) const {
    return std::ranges::count(Setting(&HostSettings::enabledFeatures), name) != 0;
}
