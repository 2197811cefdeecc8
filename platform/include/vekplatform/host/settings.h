// Everything that a host can tell the platform layer about the installation and its user.
// The engine reads these through the queries of environment.h; nothing is taken from the process's locale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/text/language.h"

namespace vek {

struct HostSettings {
    // An empty folder stands for its default. The separator at the end may be left out.
    std::u16string programsFolder;        ///< By default the folder of this library.
    std::u16string dataFolder;            ///< By default "../share/vekgfx" from there.
    std::u16string languageCustomFolder;  ///< By default the data folder.
    std::u16string userCustomFolder;      ///< By default "custom" in the data folder.

    CGlbLang uiLanguage = kLanguageEnglish;
    CGlbLang keyboardLanguage = kLanguageEnglish;  ///< Of the text that the user types.
    uint8_t charSet = 0;
    bool rightToLeftWindow = false;
    bool farEastWindow = false;
    bool japaneseLocale = false;
    bool metricUnits = true;

    bool identityInitialized = false;  ///< Turns the feature flags and the screening of images on.
    std::vector<std::string> enabledFeatures;
    bool interprocessAvailable = true;
    std::vector<int32_t> heldKeys;  ///< The virtual keys that are down.
};

/// The settings in force, and their replacement. Both are thread-safe.
VEKPLATFORM_API HostSettings GetHostSettings();
VEKPLATFORM_API void SetHostSettings(HostSettings settings);

}  // namespace vek
