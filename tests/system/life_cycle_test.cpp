// The shared library: start-up and shutdown with the real services behind it, and what it exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "vekgfx/core/engine.h"
#include "vekgfx/gpu.h"
#include "vekplatform/host/interprocess.h"
#include "vekplatform/host/preference.h"
#include "vekplatform/host/settings.h"
#include "vekplatform/raster/library.h"

namespace {

// Checks state that belongs to the whole process: registered preferences, loaded libraries and the
// running engine. What a test leaves open or running is therefore visible to the ones after it,
// and the life cycle test ends with everything shut down.
TEST(SharedLibrary, RegistersItsPreferencesWhenLoaded) {
    EXPECT_NO_THROW(CAppPrefManager::GetInstance().GetStore().Read(u"Rendering/WMFObjectLimit"));
}

TEST(SharedLibrary, OpensTheVulkanLoaderOnlyWhenAsked) {
    // RTLD_NOLOAD yields a handle only for a library that is already in the process, so the probe
    // itself cannot load the Vulkan loader.
    const auto loaderIsOpen = [] { return dlopen("libvulkan.so.1", RTLD_LAZY | RTLD_NOLOAD) != nullptr; };
    EXPECT_FALSE(loaderIsOpen());
    VulkanRenderer::IsVulkanSupported("");
    EXPECT_TRUE(loaderIsOpen());
}

TEST(SharedLibrary, NestsRollsBackAndSurvivesAnUnpairedShutdown) {
    vek::SetHostSettings({.interprocessAvailable = false});
    EXPECT_EQ(UDIInitialize(1), 0);
    // A false answer means there was nothing left to stop, so the failed start has undone its own
    // steps.
    EXPECT_FALSE(RIPShutdown()) << "the raster library was left running";
    EXPECT_EQ(UDIShutdown(), 1);
    EXPECT_EQ(TOVShutDownGraphicsEngine(), 1);

    vek::SetHostSettings({});
    EXPECT_EQ(UDIInitialize(1), 1);
    EXPECT_EQ(TOVInitializeGraphicsEngine(0), 1);
    UDIShutdown();
    // Two starts need two shutdowns: after the first, everything still runs.
    EXPECT_TRUE(TOVInitialized() && TOVAreFontsAllowed() && CPSIsRunning());
    TOVShutDownGraphicsEngine();
    EXPECT_FALSE(TOVInitialized() || TOVAreFontsAllowed() || CPSIsRunning() || RIPShutdown());
}

TEST(SharedLibrary, ExportsTheArrowheadPlacementGetters) {
    void* library = dlopen("libVekGfx.so.1", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (const char* name : {"_ZNK15TOV_ARROWATTRIB9GetLengthEv", "_ZNK15TOV_ARROWATTRIB8GetWidthEv",
                             "_ZNK15TOV_ARROWATTRIB11GetVerticalEv"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

}  // namespace
