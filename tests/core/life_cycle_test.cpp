#include "core/life_cycle.h"

#include <gtest/gtest.h>

#include "core/engine.h"
#include "vekgfx/core/engine.h"
#include "vekplatform/host/preference.h"
#include "vekplatform/host/settings.h"

namespace {

/// Services are letters, logged in upper case when they start and in lower case when they stop.
class LifeCycle : public testing::Test {
protected:
    VekGfx::Service Logged(char name) {
        // The letter is logged before the result is given, so a failing service appears in the log
        // too. `failing` is read at the call, so a test can change it between starts.
        return {[=, this] { return (log += name, name != failing); }, [=, this] { log += name - 'A' + 'a'; }};
    }
    std::string TakeLog() { return std::exchange(log, {}); }

    std::string log;
    char failing = 0;
    VekGfx::LifeCycle engine{{{Logged('P')}, {Logged('R'), Logged('D')}, {Logged('F'), Logged('I')}}};
};

TEST_F(LifeCycle, OnlyTheOutermostCallsAct) {
    // The inner call asks for no fonts, but the outermost one has already decided, so fonts stay
    // allowed.
    EXPECT_TRUE(engine.StartPorts(true) && engine.StartPorts(false));
    engine.StopPorts();
    EXPECT_TRUE(engine.AreFontsAllowed());
    EXPECT_EQ(TakeLog(), "PRDFI");
    engine.StopPorts();
    EXPECT_EQ(TakeLog(), "fidrp");

    // Here the engine is outermost and was started without fonts, so StartPorts only adds P and
    // its wish for fonts has no effect.
    EXPECT_TRUE(engine.StartEngine(false) && engine.StartPorts(true));
    EXPECT_FALSE(engine.AreFontsAllowed());
    engine.StopPorts();
    EXPECT_TRUE(engine.IsStarted());
    engine.StopEngine();
    EXPECT_EQ(TakeLog(), "RDPpdr");
}

TEST_F(LifeCycle, AFailedStartIsRolledBackAndCountsForNothing) {
    // The service that fails is not stopped itself; those started before it are, in reverse order.
    const std::pair<char, const char*> cases[] = {
        {'P', "P"}, {'R', "PRp"}, {'D', "PRDrp"}, {'F', "PRDFdrp"}, {'I', "PRDFIfdrp"}};
    for (const auto& [service, expected] : cases) {
        failing = service;
        EXPECT_FALSE(engine.StartPorts(true) || engine.IsStarted() || engine.AreFontsAllowed());
        // Stops after a failed start must do nothing, or the log would show extra letters.
        engine.StopPorts();
        engine.StopEngine();
        EXPECT_EQ(TakeLog(), expected);
    }
    EXPECT_TRUE(engine.StartPorts(false));
    EXPECT_EQ(TakeLog(), "PRD");
}

TEST(Engine, TakesTheHairlineRuleFromTheStoreOrTheFeatureSet) {
    const struct {
        vek::HostSettings settings;
        std::optional<std::u16string> stored;
        bool expected;
    } cases[] = {
        {{}, u"0", false},
        {{.identityInitialized = true}, {}, false},
        {{.identityInitialized = true}, u"1", true},
        {{.identityInitialized = true, .enabledFeatures = {"RenderHairlineAsHairline"}}, {}, true},
        {{}, {}, true},
    };
    EXPECT_TRUE(VekGfx::DrawsHairlineAsHairline());
    for (const auto& [settings, stored, expected] : cases) {
        // Settings and store have to be in place before the start, which reads the rule. The value
        // is checked after the shutdown, so it must outlast it.
        vek::SetHostSettings(settings);
        CAppPrefManager::GetInstance().GetStore().SetText(u"Rendering/HairlineAsHairline", stored);
        ASSERT_EQ(TOVInitializeGraphicsEngine(0), 1);
        TOVShutDownGraphicsEngine();
        EXPECT_EQ(VekGfx::DrawsHairlineAsHairline(), expected);
    }
}

}  // namespace
