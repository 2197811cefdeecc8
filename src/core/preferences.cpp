// The life of the engine's preference objects.
#include "core/preferences.h"

#include "vekgfx/core/preferences.h"

namespace VekGfx {

Preferences& GetPreferences() {
    static Preferences preferences;
    return preferences;
}

namespace {

// The manager is to know every preference before the engine first reads one.
[[maybe_unused]] const Preferences& kRegisteredAtLoad = GetPreferences();

}  // namespace
}  // namespace VekGfx

int UDIGetRasterDPI() {
    return static_cast<int>(VekGfx::GetPreferences().rasterizationDpi.GetValue());
}

void UDISetRasterDPI(int dpi) {
    VekGfx::GetPreferences().rasterizationDpi.SetValue(static_cast<unsigned int>(dpi));
}
