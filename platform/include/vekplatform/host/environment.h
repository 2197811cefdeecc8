// What the engine may ask about the installation and its user. The host gives the answers through settings.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vekplatform/export.h"
#include "vekplatform/text/language.h"

// Folders, each the host's setting or else the default given here. Each ends in a separator, so that a file name can
// be appended; a folder that cannot be found is "./", never the root. Any thread may ask.

/// By default the folder of this library.
VEKPLATFORM_API std::u16string INIGetProgramsDir();
/// By default ../share/vekgfx from the folder of this library.
VEKPLATFORM_API std::u16string INIGetDataDir();
/// By default the data folder.
VEKPLATFORM_API std::u16string INIGetLangRelCustomDir();
/// By default custom/ in the data folder.
VEKPLATFORM_API std::u16string GetUserProfileCustomDir();

// The user interface, as the host's settings give it; each answers the setting's default until the host sets one.

VEKPLATFORM_API CGlbLang IGLB_UILanguage();
VEKPLATFORM_API CGlbLang PexGetKeyboardLanguage();
VEKPLATFORM_API uint8_t PexGetCharSet();
VEKPLATFORM_API bool PexIsRTLWindow();
VEKPLATFORM_API bool PexIsFarEastWindow();
VEKPLATFORM_API bool PexIsUserLocaleJapanese();

namespace TamUtl {

/// The virtual key of Alt.
inline constexpr int32_t kAltKey = 18;

class VEKPLATFORM_API KeyContext {
public:
    /// Whether the host's settings list `virtualKey` among the keys held down.
    bool IsKeyDown(int32_t virtualKey) const;
};

inline KeyContext GetKeyContext() {
    return {};
}

}  // namespace TamUtl

namespace WBoxID {

/// Whether the installation has an identity. Feature flags and screening are consulted only then.
VEKPLATFORM_API bool IsInitialized();

}  // namespace WBoxID

namespace FeatureManagement {

struct Feature {
    std::string_view name;
};

namespace Features {
inline constexpr Feature RenderHairlineAsHairline{"RenderHairlineAsHairline"};
}

class VEKPLATFORM_API FeatureSet {
public:
    /// Whether the host's settings list the feature of this name as enabled.
    bool IsEnabled(std::string_view name) const;
};

}  // namespace FeatureManagement
