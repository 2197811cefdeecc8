// The nesting and the order of start-up and shutdown, apart from the libraries that they act on.
#pragma once

#include <functional>
#include <vector>

namespace VekGfx {

/// A library that must be started before use. It counts its own nesting.
struct Service {
    std::function<bool()> start;
    std::function<void()> stop;
};

/// Each list is started in order, and stopped in reverse when a start-up fails.
struct EngineServices {
    std::vector<Service> ports;     ///< The references that the port interface holds for itself.
    std::vector<Service> graphics;  ///< Always needed.
    std::vector<Service> fonts;     ///< Started last, when asked for. A shutdown stops these in the order given.
};

class LifeCycle {
public:
    explicit LifeCycle(EngineServices services) : m_services(std::move(services)) {}

    /// A start-up that fails leaves everything as it was. A shutdown without a start-up does nothing.
    bool StartEngine(bool wantFonts);
    void StopEngine();
    bool StartPorts(bool wantFonts);
    void StopPorts();

    bool IsStarted() const { return m_engineCount > 0; }
    bool AreFontsAllowed() const { return m_fontsAllowed; }
    bool DrawsHairlineAsHairline() const { return m_hairlineAsHairline; }

private:
    EngineServices m_services;
    int m_engineCount = 0;
    int m_portCount = 0;
    bool m_fontsAllowed = false;
    bool m_hairlineAsHairline = true;
};

}  // namespace VekGfx
