// Counted start-up and shutdown, with roll-back.
#include "core/life_cycle.h"

#include <span>

#include "vekplatform/host/environment.h"
#include "vekplatform/host/preference.h"

namespace VekGfx {
namespace {

// Starts and stops groups of services by count, so nested users share one start-up. Only the first
// start and the last stop of each kind reach the services; calls in between change a counter. A
// group that fails part-way is stopped again, and so are the groups started before it in the same
// call. The ports sit on top of the engine and hold one engine start between them.
void StopInReverse(std::span<const Service> services) {
    for (auto service = services.rbegin(); service != services.rend(); ++service)
        service->stop();
}

bool StartAllOrNone(std::span<const Service> services) {
    for (size_t started = 0; started < services.size(); ++started) {
        if (!services[started].start()) {
            // If the service at index 2 fails, those at 1 and 0 are stopped, in that order; the
            // failed one is not.
            StopInReverse(services.first(started));
            return false;
        }
    }
    return true;
}

/// Its default is known only once the installation is, so this preference does not live with the others.
bool ReadHairlinePreference() {
    using namespace FeatureManagement;
    // Before WBoxID is initialized the default is true, and the feature set is not consulted.
    const bool byDefault = !WBoxID::IsInitialized() || FeatureSet().IsEnabled(Features::RenderHairlineAsHairline.name);
    return CAppPrefObject<bool>(u"Rendering", u"HairlineAsHairline", byDefault).GetValue();
}

}  // namespace

bool LifeCycle::StartEngine(bool wantFonts) {
    if (m_engineCount == 0) {
        if (!StartAllOrNone(m_services.graphics))
            return false;
        // `wantFonts` counts only on the first start; a nested call that asks for fonts later does
        // not start them.
        if (wantFonts && !StartAllOrNone(m_services.fonts)) {
            StopInReverse(m_services.graphics);
            return false;
        }
        m_fontsAllowed = wantFonts;
        m_hairlineAsHairline = ReadHairlinePreference();
    }
    ++m_engineCount;
    return true;
}

void LifeCycle::StopEngine() {
    // An extra stop is ignored, so the count never goes below zero.
    if (m_engineCount == 0)
        return;
    if (--m_engineCount > 0)
        return;
    // Fonts were started after the graphics services, so they are stopped before them.
    if (m_fontsAllowed) {
        for (const Service& service : m_services.fonts)
            service.stop();
    }
    m_fontsAllowed = false;
    StopInReverse(m_services.graphics);
}

bool LifeCycle::StartPorts(bool wantFonts) {
    if (m_portCount == 0) {
        if (!StartAllOrNone(m_services.ports))
            return false;
        // Runs once for all port starts. The engine may already be running for another user, in
        // which case this just adds to its count.
        if (!StartEngine(wantFonts)) {
            StopInReverse(m_services.ports);
            return false;
        }
    }
    ++m_portCount;
    return true;
}

void LifeCycle::StopPorts() {
    if (m_portCount == 0)
        return;
    if (--m_portCount > 0)
        return;
    // Reverses the start order. The engine itself keeps running if others still hold it.
    StopEngine();
    StopInReverse(m_services.ports);
}

}  // namespace VekGfx
