// The notice windows on a real X display with a tray host (run under Xvfb with the xcb
// platform; elsewhere these tests skip).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>

#include "GlDriver.h"
#include "LoginTestSupport.h"
#include "XDisplayHelpers.h"
#include "notices/Balloon_S.h"
#include "support/WaitLimit.h"
#include "ui/main/balloon/QtBalloonWindows.h"

namespace Kestrum::Velquin {
namespace {

namespace T = Kestrum::Test;

// Needs the xcb platform and a system tray. With no tray it starts trayer as a dock panel and
// waits for the tray to appear, skipping when either is missing; TearDown ends that process.
class BalloonDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        T::LoginTestApp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (platform "
                         << QGuiApplication::platformName().toStdString() << ")";
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
            if (trayer.isEmpty()) GTEST_SKIP() << "no tray host";
            host_ = std::make_unique<QProcess>();
            // A 120 by 24 pixel panel on the bottom edge, aligned right, docked as a panel.
            host_->start(trayer, {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                  "--width", "120", "--height", "24", "--SetDockType", "true"});
            // PumpUntil processes events until the tray reports itself available or the scaled 5
            // seconds pass.
            if (!T::PumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                              T::WaitLimitMs(5000)))
                GTEST_SKIP() << "the tray host did not come up";
        }
    }
    void TearDown() override {
        if (host_) {
            host_->terminate();
            // Waits at most the scaled 2 seconds for the host to exit.
            host_->waitForFinished(T::WaitLimitMs(2000));
        }
        // The leak check of this program judges the console's memory, not the GL driver's.
        EXPECT_EQ(T::LoadedGlDriver(), "");
    }
    std::unique_ptr<QProcess> host_;
};

TEST_F(BalloonDesktop, BalloonAtTheTrayKeepsTheFocusAndATrayClickOpensTheList) {
    QPixmap picture(22, 22);
    picture.fill(QColor(47, 111, 183));
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();
    // The icon has no usable rectangle until it is docked, and the placement checks below need
    // one.
    ASSERT_TRUE(
        T::PumpUntil([&] { return tray.geometry().isValid() && !tray.geometry().isEmpty(); },
                     T::WaitLimitMs(5000)))
        << "the tray reports no geometry";
    // The host docks the icon and then moves into its place.
    T::PumpUntil([&] { return tray.geometry().topLeft() != QPoint(0, 0); }, T::WaitLimitMs(3000));

    QtBalloonWindows windows;
    Balloon::Balloon_S balloon(windows, [](std::string_view) {});
    // Ties the tray to the balloon so that a click on the icon opens the history window.
    windows.AttachTray(tray, balloon);

    QWidget other;
    auto* edit = new QLineEdit(&other);
    other.resize(300, 80);
    other.move(100, 100);
    other.show();
    // Another window holds the focus, with text typed into it, so the checks below can see whether
    // the balloons take the activation or the focus.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, T::WaitLimitMs(5000)));
    edit->setFocus();
    QTest::keyClicks(edit, "ab");

    // A visitor message (type 11) and a visit (type 3) are shown; the request window is then
    // checked.
    balloon.ShowBalloonWnd(11, "访客 A", "您好", "v1");
    balloon.ShowBalloonWnd(3, "访客进入网站", "", "");
    TBalloonWnd_Dialog_Form& request = windows.Request();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&request, T::WaitLimitMs(5000)));
    // 200 ms more, so that a late activation of the balloon would show in the checks.
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeWindow(), &other);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "c");
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    // At the tray's corner: the right edge of the screen, on the panel's side.
    EXPECT_EQ(request.pos(), PlaceBalloon(windows.Environment().Input(), request.size()));
    const QRect tray_ = tray.geometry();
    // The balloon's bottom lies within 40 pixels of the icon's top, yet the two rectangles do not
    // overlap.
    EXPECT_LE(std::abs(request.geometry().bottom() - tray_.top()), 40);
    EXPECT_FALSE(request.geometry().intersects(tray_)) << "a click on the icon lands on it";

    // A click on the tray icon opens the unhandled window beside it.
    QWidget* icon = nullptr;
    // Finds the icon's widget by Qt's internal class name; if several match, the last one wins.
    for (QWidget* w : QApplication::allWidgets())
        if (QByteArray(w->metaObject()->className()) == "QSystemTrayIconSys") icon = w;
    ASSERT_NE(icon, nullptr);
    // Left click at the icon's centre; the history then lists visitor A first and the focus stays
    // in the edit.
    QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    ASSERT_TRUE(T::PumpUntil([&] { return windows.History().isVisible(); }, T::WaitLimitMs(3000)));
    EXPECT_EQ(windows.History().RowText(0), QString::fromUtf8("访客 A"));
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

}  // namespace
}  // namespace Kestrum::Velquin
