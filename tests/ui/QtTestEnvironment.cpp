#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "GlDriver.h"
#include "ui/frame/ControlRegistry.h"
#include "util/Event.h"

// Qt tests run offscreen, with no GL driver whatever DISPLAY says (under the sanitizers
// their leaks are checked, and a driver keeps blocks of its own: see cmake/Velquin.cmake),
// and the web engine's sandbox does not start as root; all three are set before main()
// unless the caller chose otherwise. An event bound by one live owner and taken over
// silently by another fails the test that does it, and so does a control name registered
// again while its first control lives.
namespace {
const bool kEnvironmentSet = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 0);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    Kestrum::Util::EventBinding::SetRebindReport([](const std::string& where) {
        ADD_FAILURE() << "an event bound by a live owner was bound again at " << where;
    });
    Kestrum::Velquin::ControlRegistry::SetDuplicateReport([](const std::string& name) {
        ADD_FAILURE() << "the control " << name << " was registered again while it lives";
    });
    return true;
}();

// An offscreen run ends with no GL driver loaded, whatever desktop it ran in. Checked once,
// after the last test: a GL vendor library stays loaded until the process ends, also after
// the application and its display are gone, so a driver loaded at any time is found here.
class OffscreenWithoutGl : public ::testing::Environment {
public:
    void TearDown() override {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || !std::string_view(platform).starts_with("offscreen")) return;
        EXPECT_EQ(Kestrum::Test::LoadedGlDriver(), "")
            << "an offscreen run loaded a GL driver, whose own blocks the leak check would judge";
    }
};

[[maybe_unused]] ::testing::Environment* const g_offscreenWithoutGl =
    ::testing::AddGlobalTestEnvironment(new OffscreenWithoutGl);  // gtest owns it
}  // namespace
