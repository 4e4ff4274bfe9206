// The capture key and the idle time on a real X display (run under Xvfb with the xcb
// platform; elsewhere these tests skip).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWidget>

#include "GlDriver.h"
#include "LoginTestSupport.h"
#include "XDisplayHelpers.h"
#include "support/WaitLimit.h"
#include "ui/main/shell/CaptureHotKey.h"
#include "ui/main/shell/IdleSource.h"

namespace Kestrum::Velquin {
namespace {

namespace T = Kestrum::Test;

class ShellDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        T::LoginTestApp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(other.Connected());
    }
    // The leak check of this program judges the console's memory, not the GL driver's.
    void TearDown() override { EXPECT_EQ(T::LoadedGlDriver(), ""); }
    // A key press as the X server delivers it to a grabbing client.
    static bool Deliver(CaptureHotKey& key, uint8_t keyCode, uint16_t state) {
        xcb_key_press_event_t event{};
        event.response_type = XCB_KEY_PRESS;
        event.detail = keyCode;
        event.state = state;
        qintptr result = 0;
        return key.nativeEventFilter("xcb_generic_event_t", &event, &result);
    }
    T::OtherXClient other;
};

TEST_F(ShellDesktop, CaptureKeyGrabbedWithTheLockKeys) {
    QWidget window;
    const unsigned num = other.NumLockMask();
    {
        CaptureHotKey key(&window);
        ASSERT_EQ(key.GetMode(), CaptureHotKey::Mode::Grabbed);
        EXPECT_EQ(key.GrabbedModifiers().size(), num ? 4u : 2u);
        // The X server refuses the same key to another program while the console holds it.
        EXPECT_FALSE(other.GrabCtrlAltD(0));
        EXPECT_FALSE(other.GrabCtrlAltD(XCB_MOD_MASK_LOCK));
        if (num) {
            EXPECT_FALSE(other.GrabCtrlAltD(num));
        }

        QSignalSpy triggered(&key, &CaptureHotKey::triggered);
        const uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        EXPECT_TRUE(Deliver(key, key.KeyCode(), ctrlAlt));
        EXPECT_TRUE(Deliver(key, key.KeyCode(), ctrlAlt | XCB_MOD_MASK_LOCK | num));
        EXPECT_FALSE(Deliver(key, key.KeyCode(), XCB_MOD_MASK_CONTROL));
        EXPECT_FALSE(Deliver(key, key.KeyCode(), ctrlAlt | XCB_MOD_MASK_SHIFT));
        EXPECT_FALSE(Deliver(key, static_cast<uint8_t>(key.KeyCode() + 1), ctrlAlt));
        EXPECT_EQ(triggered.count(), 2);
    }
    // Released with the object.
    EXPECT_TRUE(other.GrabCtrlAltD(0));
}

TEST_F(ShellDesktop, KeyHeldByAnotherProgramLeavesTheConsoleRunning) {
    other.HoldCtrlAltD();
    QWidget window;
    CaptureHotKey key(&window);
    EXPECT_EQ(key.GetMode(), CaptureHotKey::Mode::Shortcut);
    EXPECT_TRUE(key.GrabbedModifiers().empty());
}

TEST_F(ShellDesktop, IdleTimeComesFromTheXServer) {
    ScreenSaverIdleSource idle;
    ASSERT_TRUE(idle.Works());
    other.ResetScreenSaver();
    ASSERT_TRUE(
        T::PumpUntil([&] { return idle.IdleMs().value_or(0) >= 300; }, T::WaitLimitMs(5000)));
    const int64_t before = *idle.IdleMs();
    other.ResetScreenSaver();
    EXPECT_LT(*idle.IdleMs(), before);
    DesktopIdleSource desktop;
    EXPECT_LT(*desktop.IdleMs(), before);
}

}  // namespace
}  // namespace Kestrum::Velquin
