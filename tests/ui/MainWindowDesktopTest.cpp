// The main window on a real X display with a tray host, driven from outside as the operator
// would drive it: xdotool clicks the tray icon and presses keys while another program has
// the focus, and the X server's idle time follows the pointer and the keyboard. Run under
// Xvfb with the xcb platform, trayer, xdotool and xwininfo; elsewhere these tests skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "net/SRAgentController.h"
#include "notices/BalloonWindows.h"
#include "notices/Balloon_S.h"
#include "notices/HistoryMsgList.h"
#include "notices/SoundPlayer.h"
#include "session/VisitorListFixture.h"
#include "support/RecordingNotices.h"
#include "support/WaitLimit.h"
#include "ui/main/TMainForm.h"
#include "ui/main/shell/IdleSource.h"
#include "ui/main/shell/MainTray.h"
#include "ui/widgets/ChatView.h"

namespace Kestrum::Velquin {
namespace {

namespace T = Kestrum::Test;

// The limit of every wait here; it only guards a hang.
constexpr int kWaitMs = T::WaitLimitMs(10000);
// The X server counts whole milliseconds on a clock of its own.
constexpr int kClockSlackMs = 5;

// Runs a helper program to its end; its standard output, or empty when it failed.
std::optional<QString> RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        process.waitForFinished(T::WaitLimitMs(30000));
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

bool Xdotool(const QStringList& args) {
    return RunTool(QStringLiteral("xdotool"), args).has_value();
}

// The first window xdotool finds for a search, or empty.
QString FindWindow(const QStringList& search) {
    const auto out = RunTool(QStringLiteral("xdotool"), QStringList{"search"} + search);
    return out ? out->section(QLatin1Char('\n'), 0, 0) : QString();
}

// The window that has the keyboard focus, or empty.
QString FocusedWindow() {
    return RunTool(QStringLiteral("xdotool"), {"getwindowfocus"}).value_or(QString());
}

// Where xwininfo places a window on the screen; empty while it is not viewable.
std::optional<QRect> ScreenRect(const QString& window) {
    const auto out = RunTool(QStringLiteral("xwininfo"), {"-id", window});
    if (!out || !out->contains(QLatin1String("IsViewable"))) return std::nullopt;
    auto field = [&](const char* name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(*out).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

// Whether `window` sits anywhere below `host` in the X window tree.
bool InsideOf(const QString& host, WId window) {
    const auto tree = RunTool(QStringLiteral("xwininfo"), {"-tree", "-id", host});
    if (!tree) return false;
    const QString id = QStringLiteral("0x") + QString::number(window, 16);
    return tree->contains(QRegularExpression(QStringLiteral("^\\s*") + id + QStringLiteral("\\s"),
                                             QRegularExpression::MultilineOption));
}

// A channel without threads; records the poll rates it is given.
class RateChannel : public AgentChannel {
public:
    bool PostCommand(std::unique_ptr<LMUpMessage>) override { return true; }
    std::string GetBaseUrl() const override { return "http://a.example"; }
    void SetBaseUrl(std::string) override {}
    std::string GetSessionId() const override { return "S"; }
    void SetSessionId(std::string) override {}
    void Activate() override {}
    void Deactivate() override {}
    void Stop() override {}
    void SetPollRate(float rate) override { rates.push_back(rate); }
    std::vector<float> rates;
};

struct CaptureChat : NullChatWorkspacePane {
    int captures = 0;
    void ToolButton_CaptureClick() override { ++captures; }
};

class MainWindowDesktop : public Velquin::Test::VisitorListFixture {
protected:
    void SetUp() override {
        T::LoginTestApp();
        VisitorListFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        for (const char* tool : {"xdotool", "xwininfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << "no " << tool;
        agent_->SetCompanyId("corp");
        me_->LoginID = "me";
        auto channel = std::make_unique<RateChannel>();
        channel_ = channel.get();
        AgentChannel* added = agent_->AddChannel(std::move(channel));
        agent_->SetController("http://a.example", added);
        agent_->SetMainController(added);
    }
    void TearDown() override {
        form_.reset();
        if (other_) {
            other_->kill();
            other_->waitForFinished(T::WaitLimitMs(30000));
        }
        if (host_) {
            host_->terminate();
            host_->waitForFinished(kWaitMs);
        }
        VisitorListFixture::TearDown();
    }

    // Starts trayer unless a tray is there already; the tray host's window, or empty.
    QString TrayHost() {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
            if (trayer.isEmpty()) return {};
            host_ = std::make_unique<QProcess>();
            host_->start(trayer, {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                  "--width", "120", "--height", "24", "--SetDockType", "true"});
            if (!T::PumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kWaitMs))
                return {};
        }
        return FindWindow({"--onlyvisible", "--class", "trayer"});
    }

    TMainForm& Make() {
        TMainForm::Parts parts;
        parts.chat = &chat_;
        parts.balloonWindows = &balloons_;
        parts.sound = &sound_;
        form_ = std::make_unique<TMainForm>(agent_.get(), parts);
        QCoreApplication::processEvents();
        return *form_;
    }

    // Starts another program with a window of its own; its X window, or empty.
    QString OtherProgram() {
        const QString title =
            QStringLiteral("velquin-other-%1").arg(QCoreApplication::applicationPid());
        other_ = std::make_unique<QProcess>();
        other_->start(QStringLiteral("xmessage"),
                      {"-title", title, "-geometry", "+600+300", "another program"});
        if (!other_->waitForStarted(kWaitMs)) return {};
        QString window;
        T::PumpUntil(
            [&] {
                window = FindWindow({"--onlyvisible", "--name", "^" + title + "$"});
                return !window.isEmpty();
            },
            kWaitMs);
        return window;
    }

    CaptureChat chat_;
    // Balloons stay off the screen: a notice window must not take the focus in these tests.
    Kestrum::Test::RecordingBalloonWindows balloons_;
    Kestrum::Test::RecordingSoundPlayer sound_;
    RateChannel* channel_ = nullptr;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<QProcess> host_;
    std::unique_ptr<QProcess> other_;
};

// The icon's own window as Qt made it (the tray host embeds it).
QWidget* TrayIconWindow() {
    for (QWidget* w : QApplication::allWidgets())
        if (QByteArray(w->metaObject()->className()) == "QSystemTrayIconSys") return w;
    return nullptr;
}

TEST_F(MainWindowDesktop, DoubleClickOnTheTrayIconBringsBackTheClosedWindow) {
    const QString host = TrayHost();
    if (host.isEmpty()) GTEST_SKIP() << "no trayer window";
    TMainForm& form = Make();
    ASSERT_TRUE(form.Tray()->Icon()->isVisible());

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, T::WaitLimitMs(5000)));
    EXPECT_FALSE(form.close());  // refused: the window hides to the tray
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(channel_->rates, (std::vector<float>{0.5f}));

    // The icon is docked in the tray host's window and shown there.
    QWidget* icon = TrayIconWindow();
    ASSERT_NE(icon, nullptr);
    std::optional<QRect> place;
    ASSERT_TRUE(T::PumpUntil(
        [&] {
            if (!InsideOf(host, icon->winId())) return false;
            place = ScreenRect(QStringLiteral("0x") + QString::number(icon->winId(), 16));
            const auto panel = ScreenRect(host);
            return place && panel && !place->isEmpty() && panel->contains(place->center());
        },
        kWaitMs))
        << "the tray icon did not dock in the tray host";

    // Two clicks count as one double click however late the loaded machine runs the second.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(5000);
    const QPoint at = place->center();
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                         "click", "--repeat", "2", "--delay", "100", "1"}));
    const bool shown = T::PumpUntil([&] { return form.isVisible(); }, kWaitMs);
    hints->setMouseDoubleClickInterval(interval);
    ASSERT_TRUE(shown) << "a double click on the tray icon did not show the window";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, T::WaitLimitMs(5000)));
    EXPECT_FALSE(form.isMinimized());
    EXPECT_EQ(channel_->rates, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(MainWindowDesktop, AClickOnTheWindowsTrayIconOpensTheUnhandledList) {
    const QString host = TrayHost();
    if (host.isEmpty()) GTEST_SKIP() << "no trayer window";
    // The window with the desktop's own notice windows.
    TMainForm::Parts parts;
    parts.chat = &chat_;
    parts.sound = &sound_;
    form_ = std::make_unique<TMainForm>(agent_.get(), parts);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form_->Tray()->Icon()->isVisible());
    form_->Balloon().SaveMsg("访客 A", "您好", 11, "v1");  // kept, nothing shown yet
    ASSERT_FALSE(form_->Balloon().IsHaveWndShow());

    QWidget* icon = TrayIconWindow();
    ASSERT_NE(icon, nullptr);
    QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    EXPECT_TRUE(T::PumpUntil([&] { return form_->Balloon().IsHaveWndShow(); }, kWaitMs))
        << "a click on the tray icon did not open the unhandled list";
}

// Counts the native windows a widget's window lost (Qt destroys and re-creates a window
// when its composition changes; in between the window shows black).
struct SurfaceLosses : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            ++count;
        return false;
    }
};

// A chat line that arrived while the window was in the tray shows after the restore in the
// window that was restored: the chat display's first web view does not make Qt re-create
// the window (a black window until it is painted again).
TEST_F(MainWindowDesktop, RestoreFromTheTrayWithANewChatPageKeepsItsWindow) {
    TMainForm::Parts parts;
    parts.balloonWindows = &balloons_;
    parts.sound = &sound_;
    parts.trayAvailable = [] { return true; };
    form_ = std::make_unique<TMainForm>(agent_.get(), parts);
    TMainForm& form = *form_;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, T::WaitLimitMs(5000)));
    const WId shown = form.winId();
    EXPECT_FALSE(form.close());  // to the tray
    ASSERT_FALSE(form.isVisible());
    auto* display = form.findChild<ChatView*>(QStringLiteral("CppWebBrowser_Display"));
    ASSERT_NE(display, nullptr);
    display->SetBody("<p>您好</p>");
    QCoreApplication::processEvents();

    SurfaceLosses losses;
    form.installEventFilter(&losses);
    form.ShowFromTray();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, T::WaitLimitMs(5000)));
    // The page draws through a GL widget of the web engine's own, made once its renderer
    // runs (a QQuickWidget in the view).
    auto drawn = [&] {
        for (QWidget* w : display->findChildren<QWidget*>())
            if (w->inherits("QQuickWidget")) return true;
        return false;
    };
    ASSERT_TRUE(T::PumpUntil(drawn, kWaitMs)) << "the chat page was not shown";
    QTest::qWait(300);
    EXPECT_EQ(losses.count, 0) << "the window was re-created after the restore";
    EXPECT_EQ(form.winId(), shown);
    form.removeEventFilter(&losses);
}

TEST_F(MainWindowDesktop, CaptureKeyReachesTheWindowWhileAnotherProgramHasTheFocus) {
    TMainForm& form = Make();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, T::WaitLimitMs(5000)));
    const QString other = OtherProgram();
    ASSERT_FALSE(other.isEmpty()) << "the other program showed no window";
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", other}));
    ASSERT_EQ(FocusedWindow(), other);

    // Keys that are not the capture chord go to the focused program. The X server delivers
    // events in order, so once the capture chord has arrived any of these would have too.
    // The chord counts with either lock key on, or both.
    const std::vector<std::pair<const char*, QStringList>> locks = {
        {"no lock key", {}},
        {"Caps Lock", {"Caps_Lock"}},
        {"Num Lock", {"Num_Lock"}},
        {"both lock keys", {"Caps_Lock", "Num_Lock"}},
    };
    int expected = 0;
    for (const auto& [name, lockKeys] : locks) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Xdotool(
            QStringList{"key"} + lockKeys +
            QStringList{"d", "ctrl+d", "alt+d", "ctrl+alt+shift+d", "ctrl+alt+e", "ctrl+alt+d"} +
            lockKeys));
        ++expected;
        ASSERT_TRUE(T::PumpUntil([&] { return chat_.captures >= expected; }, kWaitMs))
            << "Ctrl+Alt+D did not reach the console";
        EXPECT_EQ(chat_.captures, expected);
    }

    // The console took the key, not the focus.
    EXPECT_EQ(FocusedWindow(), other);
}

TEST_F(MainWindowDesktop, IdleTimeStartsAgainOnPointerAndKeyboardInput) {
    ScreenSaverIdleSource screenSaver;
    ASSERT_TRUE(screenSaver.Works());
    DesktopIdleSource desktop;
    const std::vector<std::pair<const char*, QStringList>> inputs = {
        {"pointer move", {"mousemove", "--sync", "200", "200"}},
        {"key press", {"key", "shift"}},
        {"wheel turn", {"click", "5"}},
    };
    for (const auto& [name, args] : inputs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(T::PumpUntil([&] { return screenSaver.IdleMs().value_or(0) >= 300; }, kWaitMs))
            << "the idle time does not grow";
        // Once the X server has taken the input, the idle time is at most the time since
        // just before it, and stays so while it grows again; before, it is larger.
        QElapsedTimer sinceInput;
        sinceInput.start();
        ASSERT_TRUE(Xdotool(args));
        auto restarted = [&](IdleSource& source) {
            return T::PumpUntil(
                [&] {
                    const auto idle = source.IdleMs();
                    return idle && *idle <= sinceInput.elapsed() + kClockSlackMs;
                },
                kWaitMs);
        };
        EXPECT_TRUE(restarted(screenSaver)) << "the idle time did not start again";
        EXPECT_TRUE(restarted(desktop));
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
