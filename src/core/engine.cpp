// The exported start-up and shutdown calls, and the libraries that they bring up.
#include "vekgfx/core/engine.h"

#include "core/engine.h"
#include "core/life_cycle.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/host/interprocess.h"
#include "vekplatform/raster/library.h"

namespace VekGfx {
namespace {

EngineServices PlatformServices() {
    const Service raster{RIPInitialize, RIPShutdown};
    const Service deviceLayer{CgiInitialize, CgiShutdown};
    const Service fontManager{CFMInitFontManager, CFMShutdownFontManager};
    const Service interprocess{CPSInitialize, CPSShutdown};
    return {.ports = {deviceLayer}, .graphics = {raster, deviceLayer}, .fonts = {fontManager, interprocess}};
}

LifeCycle& Engine() {
    static LifeCycle engine(PlatformServices());
    return engine;
}

// Made at load, so that it outlasts a host's static object that shuts the engine down in its destructor.
[[maybe_unused]] const LifeCycle& kMadeAtLoad = Engine();

}  // namespace

bool DrawsHairlineAsHairline() {
    return Engine().DrawsHairlineAsHairline();
}

}  // namespace VekGfx

int TOVInitializeGraphicsEngine(int wantFonts) {
    return VekGfx::Engine().StartEngine(wantFonts != 0);
}

int TOVShutDownGraphicsEngine() {
    VekGfx::Engine().StopEngine();
    return 1;
}

int TOVInitialized() {
    return VekGfx::Engine().IsStarted();
}

int TOVAreFontsAllowed() {
    return VekGfx::Engine().AreFontsAllowed();
}

int UDIInitialize(int wantFonts) {
    return VekGfx::Engine().StartPorts(wantFonts != 0);
}

int UDIShutdown() {
    VekGfx::Engine().StopPorts();
    return 1;
}
