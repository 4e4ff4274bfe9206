// The status bar's panels and network indicator, the own status shown in the menus, tool
// button, tray and status bar, the tray hint, and the automatic away over a fake idle source.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <limits>

#include "LoginTestSupport.h"
#include "ShellTestSupport.h"
#include "session/BusinessAgent.h"
#include "support/WaitLimit.h"
#include "ui/NullWindowServices.h"
#include "ui/main/shell/ApplicationActivation.h"
#include "ui/main/shell/AutoAway.h"
#include "ui/main/shell/KeepSessionProbe.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/shell/MainTray.h"
#include "ui/main/shell/OwnStatusDisplay.h"
#include "ui/main/shell/StatusMenus.h"

namespace Kestrum::Velquin {

// gtest finds this overload through the argument's namespace, so a failed comparison of two
// NetLevelView values prints level, panel text and image number.
void PrintTo(const NetLevelView& v, std::ostream* os) {
    *os << "{" << v.level << " " << v.panelText.toStdString() << " image " << v.image << "}";
}

namespace {

namespace T = Kestrum::Test;
// Decodes the UTF-8 literal, so expected Chinese captions compare as text with what the widgets
// hold.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Wires menus, tray, automatic away and own-status display to one fake session and one status bar,
// so a test assigns session.status and calls display->Refresh() to see every place react together.
class ShellStatus : public T::LoginFixture {
protected:
    // The tray takes the menus by reference and the display takes pointers to the bar, menus, tray
    // and away, so those must exist first. AutoAway reads the fixture's idle member through the
    // fake source, so tests steer idle time by assigning idle.
    void SetUp() override {
        LoginFixture::SetUp();
        menus = std::make_unique<StatusMenus>();
        tray = std::make_unique<MainTray>(session, *menus);
        away = std::make_unique<AutoAway>(session, std::make_unique<T::FakeIdleSource>(&idle));
        display =
            std::make_unique<OwnStatusDisplay>(session, &bar, menus.get(), tray.get(), away.get());
    }
    // Resets in reverse order of creation, so the display, which holds raw pointers to the others,
    // is gone before they are.
    void TearDown() override {
        display.reset();
        away.reset();
        tray.reset();
        menus.reset();
        LoginFixture::TearDown();
    }
    // Items 1 to 4 of one menu place, as status numbers that are checked; for example a non-admin
    // who is hidden gives an empty list.
    std::vector<int> Checked(StatusMenus::Place place) const {
        std::vector<int> checked;
        for (int s = 1; s <= 4; ++s)
            if (menus->Item(place, s)->isChecked()) checked.push_back(s);
        return checked;
    }

    T::FakeShellSession session;
    MainStatusBar bar;
    std::unique_ptr<StatusMenus> menus;
    std::unique_ptr<MainTray> tray;
    // Milliseconds of idle time the fake source reports; nullopt stands for an unknown idle time.
    std::optional<int64_t> idle = 0;
    std::unique_ptr<AutoAway> away;
    std::unique_ptr<OwnStatusDisplay> display;
};

TEST_F(ShellStatus, PanelsStartAsDesigned) {
    EXPECT_EQ(bar.PanelText(0), U("就绪"));
    // Entry i is panel i's starting width, and the loop reads kPanelCount entries. Panel 4 starts
    // at zero width and only gets 140 once traffic is shown.
    const std::vector<int> widths = {150, 29, 120, 140, 0, 140, 160, 140, 100, 50, 50};
    for (int i = 0; i < MainStatusBar::kPanelCount; ++i) {
        EXPECT_EQ(bar.PanelWidth(i), widths[static_cast<size_t>(i)]) << i;
        // Every panel carries a name a screen reader reads.
        QWidget* w = i == 1 ? static_cast<QWidget*>(bar.NetStateButton()) : bar.Panel(i);
        EXPECT_FALSE(w->accessibleName().isEmpty()) << i;
    }
    // The login ID carries markup: panel 6 must show it literally in PlainText format. The true
    // flag yields the administrator role on panel 8.
    bar.SetIdentity("c<b>1</b>", "op", true);
    EXPECT_EQ(bar.PanelText(6), U("商家登录名:c<b>1</b>"));
    EXPECT_EQ(bar.Panel(6)->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar.PanelText(8), U("角色:管理员"));
    bar.SetOnlineOperatorCount(7);
    EXPECT_EQ(bar.PanelText(10), U("在线客服数：7"));
    // A screen reader hears the value a panel shows, with its caption as description.
    struct Read {
        int panel;
        const char* name;
        const char* description;
    } reads[] = {
        {0, "就绪", "状态"},         {6, "商家登录名:c<b>1</b>", "商家登录名"},
        {8, "角色:管理员", "角色"},  {10, "在线客服数：7", "在线客服数"},
        {9, "我的状态", "我的状态"},  // nothing shown yet: the caption
    };
    for (const Read& r : reads) {
        EXPECT_EQ(bar.Panel(r.panel)->accessibleName(), U(r.name)) << r.panel;
        EXPECT_EQ(bar.Panel(r.panel)->accessibleDescription(), U(r.description)) << r.panel;
    }
    // Once a status is set, panel 9's accessible name moves from the caption to the status text.
    bar.SetOwnStatus(2);
    EXPECT_EQ(bar.Panel(9)->accessibleName(), U("忙碌"));
}

TEST_F(ShellStatus, NetworkLevelsShowOncePerChange) {
    // Levels from -1 (disconnected) to 2 (poor), each with the tip icon its balloon must carry.
    const std::vector<std::pair<int, NetLevelView::TipIcon>> rows = {
        {-1, NetLevelView::TipIcon::Error},
        {0, NetLevelView::TipIcon::Information},
        {1, NetLevelView::TipIcon::Information},
        {2, NetLevelView::TipIcon::Warning},
    };
    for (const auto& [level, icon] : rows) {
        SCOPED_TRACE(level);
        // ShowNetLevel returns true only when the level differs from the last one shown.
        EXPECT_TRUE(bar.ShowNetLevel(level));
        EXPECT_FALSE(bar.ShowNetLevel(level));  // the same level again: nothing changes
        ASSERT_TRUE(bar.NetTip());
        EXPECT_EQ(*bar.NetTip(), NetLevelFor(level));
        EXPECT_EQ(bar.NetTip()->tipIcon, icon);
        EXPECT_EQ(bar.PanelText(2), NetLevelFor(level).panelText);
        EXPECT_EQ(bar.NetStateButton()->accessibleName(), NetLevelFor(level).panelText);
        EXPECT_EQ(bar.NetStateButton()->accessibleDescription(), NetLevelFor(level).tipText);
    }
    // After the loop the last level, 2, stays on panel 2.
    EXPECT_EQ(bar.PanelText(2), U("网络情况:差"));
    EXPECT_EQ(NetLevelFor(0).panelText, U("网络情况:非常好"));
    EXPECT_EQ(NetLevelFor(-1).panelText, U("网络情况:断开"));

    // The first report of a fresh bar always shows, also level 0.
    MainStatusBar fresh;
    EXPECT_TRUE(fresh.ShowNetLevel(0));
    // A click keeps the button pressed.
    fresh.NetStateButton()->click();
    EXPECT_TRUE(fresh.NetStateButton()->isChecked());
}

TEST_F(ShellStatus, LossInTheLoggedOutEditionAsksAndThenExits) {
    QSignalSpy exit(&bar, &MainStatusBar::exitRequested);
    // The true flag selects the logged-out behaviour; a first report of level 0 sets a tip and
    // asks nothing.
    bar.ShowNetLevel(0, true);
    EXPECT_TRUE(dialogs_->asked.empty());
    // The loss updates the panel but leaves the level-0 tip in place, and it asks instead of
    // showing a tip.
    bar.ShowNetLevel(-1, true);
    EXPECT_EQ(bar.PanelText(2), U("网络情况:断开"));
    EXPECT_EQ(bar.NetTip(), NetLevelFor(0));  // no tip for the loss
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(dialogs_->asked[0].text, "与服务器断开链接,程序即将退出,请重新登录！");
    // Nothing exits until the box is answered; only the OK answer raises exitRequested.
    EXPECT_EQ(exit.count(), 0);
    dialogs_->AnswerNext(Platform::Box::kIdOk);
    EXPECT_EQ(exit.count(), 1);
}

TEST_F(ShellStatus, TrafficCountersOnlyWhileSwitchedOn) {
    // While switched off, a report leaves panel 3 empty and zero wide.
    bar.SetTrafficShown(false);
    bar.ShowFlowCapacity(100, 10, 3);
    EXPECT_EQ(bar.PanelText(3), QString());
    EXPECT_EQ(bar.PanelWidth(3), 0);
    bar.SetTrafficShown(true);
    // A total beyond 32-bit range must appear in full, so the count travels as a 64-bit value.
    bar.ShowFlowCapacity(123456789012, 10, 3);
    EXPECT_EQ(bar.PanelText(3), U("网站总访问量: 123456789012"));
    EXPECT_EQ(bar.PanelText(4), U("今日访问量: 10"));
    EXPECT_EQ(bar.PanelText(5), U("当前访问量: 3"));
    EXPECT_EQ(bar.PanelWidth(4), 140);
    // Every switch message empties the three panels, whichever way it sets them.
    for (bool shown : {true, false}) {
        bar.ShowFlowCapacity(1, 2, 3);
        bar.SetTrafficShown(shown);
        for (int panel : {3, 4, 5}) EXPECT_EQ(bar.PanelText(panel), QString()) << panel;
        // Switching back on lets the next report fill the panels before the following switch
        // empties them.
        bar.SetTrafficShown(true);
    }
}

TEST_F(ShellStatus, AccountNoticeBySwitch) {
    using A = AccountNotice::Action;
    // Switch "0" shows the text after a leading space, "1" hides with a single space, and any
    // other value gives the default notice.
    EXPECT_EQ(AccountNoticeFor("0", "<b>试用版</b>"),
              (AccountNotice{A::Show, U(" <b>试用版</b>")}));
    EXPECT_EQ(AccountNoticeFor("1", "x"), (AccountNotice{A::Hide, U(" ")}));
    EXPECT_EQ(AccountNoticeFor("2", "x"), AccountNotice{});
}

TEST_F(ShellStatus, OwnStatusShownForEachStatusAndRole) {
    struct Row {
        int status;
        bool admin;
        const char* panel;
        int image;
        std::vector<int> checked;
        bool hiddenEnabled;
    };
    // For a non-admin, hidden checks no item and disables item 4; administrators may pick hidden,
    // so it is checked and enabled.
    const std::vector<Row> rows = {
        {1, false, "联机", 11, {1}, false}, {1, true, "联机", 11, {1}, true},
        {2, false, "忙碌", 12, {2}, false}, {2, true, "忙碌", 12, {2}, true},
        {3, false, "离开", 13, {3}, false}, {3, true, "离开", 13, {3}, true},
        {4, false, "隐身", 14, {}, false},  {4, true, "隐身", 14, {4}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + (row.admin ? " admin" : ""));
        session.status = row.status;
        session.admin = row.admin;
        display->Refresh();
        EXPECT_EQ(bar.PanelText(9), U(row.panel));
        EXPECT_EQ(display->ToolButtonImage(), row.image);
        EXPECT_EQ(tray->StatusIcon(), row.status);
        for (int place = 0; place < StatusMenus::kPlaces; ++place) {
            EXPECT_EQ(Checked(StatusMenus::Place(place)), row.checked);
            EXPECT_EQ(menus->Item(StatusMenus::Place(place), 4)->isEnabled(), row.hiddenEnabled);
        }
        // The IDs come from the fake session's defaults, "corp" and "me", and the status word from
        // the panel text.
        EXPECT_EQ(
            tray->Hint(),
            U("欢迎使用Tarvo在线沟通平台\r\n公司ID:corp\r\n客服ID:me\r\n状态:") + U(row.panel));
    }
    // Offline: the panel and pictures follow, the menus stay as they were.
    for (bool admin : {false, true}) {
        session.status = 0;
        session.admin = admin;
        display->Refresh();
        EXPECT_EQ(bar.PanelText(9), U("离线"));
        EXPECT_EQ(display->ToolButtonImage(), 10);
        EXPECT_EQ(tray->StatusIcon(), 0);
        // The menus keep the last confirmed choice. The loop above ended on hidden as admin, so
        // the tray still checks 4.
        EXPECT_EQ(Checked(StatusMenus::Tray), std::vector<int>{4});
    }
}

TEST_F(ShellStatus, MenuChoiceWaitsForTheServer) {
    QSignalSpy chosen(menus.get(), &StatusMenus::statusChosen);
    // Triggering emits the choice, but checks move only after the server confirms and Refresh
    // runs.
    menus->Item(StatusMenus::Tray, 2)->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 2);
    EXPECT_EQ(Checked(StatusMenus::Tray), std::vector<int>{1});  // still the confirmed one
    // Main-menu captions have no accelerator, while drop-down captions carry an & accelerator.
    EXPECT_EQ(menus->Item(StatusMenus::MainMenu, 1)->text(), U("联机"));
    EXPECT_EQ(menus->Item(StatusMenus::DropDown, 3)->text(), U("离开(&A)"));
}

TEST_F(ShellStatus, NoChatRightWarningOnceOnAway) {
    display->SetNoChatRightWarning(true);
    session.status = 3;
    // Two refreshes while away give one box: the warning is spent once shown and must be armed
    // again.
    display->Refresh();
    display->Refresh();
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(dialogs_->asked[0].text, OwnStatusDisplay::kNoChatRight);
    // An administrator is never told.
    session.admin = true;
    display->SetNoChatRightWarning(true);
    display->Refresh();
    EXPECT_EQ(dialogs_->asked.size(), 1u);
}

TEST_F(ShellStatus, TrayHintIsPlainTextAndMenuAsDesigned) {
    tray->SetHint("<b>corp</b>", "me&you", U("联机"));
    EXPECT_EQ(tray->Hint(),
              U("欢迎使用Tarvo在线沟通平台\r\n公司ID:<b>corp</b>\r\n客服ID:me&you\r\n状态:联机"));
    const QString tip = tray->Icon()->toolTip();
    // The tooltip escapes markup, so IDs from the server are never rendered as rich text.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;corp&lt;/b&gt;"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
    tray->SetHint("corp", "me", U("联机"));
    // Hint() keeps \r\n line ends, but the tooltip must contain no \r.
    EXPECT_FALSE(tray->Icon()->toolTip().contains(QLatin1Char('\r')));
    // An ID with a line break or a direction override stays on its line and in its place.
    tray->SetHint("co\nrp", "me\xE2\x80\xAE" "gnp", U("联机"));
    EXPECT_EQ(tray->Hint(),
              U("欢迎使用Tarvo在线沟通平台\r\n公司ID:co rp\r\n客服ID:me\xEF\xBF\xBD" "gnp\r\n状态:联机"));

    QStringList captions;
    // Separators are recorded as "-" so the expected list shows the menu's exact layout.
    for (QAction* a : tray->Menu()->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{U("有新任务时在托盘区提醒"), "-", U("Tarvo在线主页"), "-",
                                     U("我的状态"), "-", U("显示主窗口(&M)"), U("退出(&Q)")}));
    EXPECT_TRUE(tray->FlashItem()->isChecked());
}

TEST_F(ShellStatus, TrayShowsCloseNoticeOnceAndSetsPollRates) {
    // The first-close notice is remembered beyond one tray object, so it is cleared here to make
    // this test independent of earlier ones.
    MainTray::ResetFirstClose();
    std::vector<QString> balloons;
    tray->SetSystemBalloon([&](const QString& text) { balloons.push_back(text); });
    // Only the first close returns true and shows the balloon; the second close is silent.
    EXPECT_TRUE(tray->ClosedToTray());
    EXPECT_FALSE(tray->ClosedToTray());
    EXPECT_EQ(balloons, std::vector<QString>{U(MainTray::kStillRunning)});
    QSignalSpy shown(tray.get(), &MainTray::showWindowRequested);
    tray->ShowWindowItem()->trigger();
    EXPECT_EQ(shown.count(), 1);
    // Each of the two closes lowers the poll rate to 0.5, and showing the window restores 1.0, in
    // this order.
    EXPECT_EQ(session.calls, (std::vector<std::string>{"SetPollRate(0.5)", "SetPollRate(0.5)",
                                                       "SetPollRate(1.0)"}));
}

TEST_F(ShellStatus, TrayCyclesWhileTheClockAsks) {
    ClockRepaint toCycling;
    toCycling.traySwap = ClockRepaint::TraySwap::ToCycling;
    tray->SetStatusIcon(2);
    tray->Apply(toCycling);
    EXPECT_EQ(tray->IconSet(), TrayIconSet::Cycling);
    // Waits, with a guard against hanging, for the cycling animation's own timer to advance to
    // frame 1.
    ASSERT_TRUE(T::PumpUntil([&] { return tray->CycleFrame() == 1; }, T::WaitLimitMs(3000)));
    ClockRepaint toStill;
    toStill.traySwap = ClockRepaint::TraySwap::ToStill;
    // The swap back to still carries the status icon to show, so the tray ends on 3 rather than on
    // 2, which was set before cycling.
    toStill.trayStatusIcon = 3;
    tray->Apply(toStill);
    EXPECT_EQ(tray->IconSet(), TrayIconSet::Still);
    EXPECT_EQ(tray->StatusIcon(), 3);
}

TEST_F(ShellStatus, AutoAwayGoesAwayAndBackToTheStatusBefore) {
    session.status = 2;  // busy
    // The limit is five minutes from autoMinutes; an idle time equal to it is not enough, only one
    // millisecond more starts the away.
    idle = 5 * 60000;    // exactly the limit: not yet
    away->Tick();
    EXPECT_TRUE(session.calls.empty());
    idle = 5 * 60000 + 1;
    away->Tick();
    EXPECT_EQ(session.calls, std::vector<std::string>{"SetStatus(3)"});
    // The request stays pending until the server's status arrives through the display.
    EXPECT_TRUE(away->AwayPending());

    session.status = 3;  // the server confirms
    // The display passes the confirmed status on to AutoAway, which now counts the away as active.
    display->Refresh();
    EXPECT_TRUE(away->Active());
    away->Tick();  // still idle: nothing more
    EXPECT_EQ(session.calls.size(), 1u);

    // Input again: the status from before the away, 2, is asked for on each tick until the server
    // confirms it.
    idle = 100;  // the operator is back: asked every tick until confirmed
    away->Tick();
    away->Tick();
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"SetStatus(3)", "SetStatus(2)", "SetStatus(2)"}));
    EXPECT_TRUE(away->ReturnPending());
    session.status = 2;
    display->Refresh();
    // Once status 2 is confirmed, all three flags are clear and further ticks ask nothing.
    EXPECT_FALSE(away->Active() || away->ReturnPending() || away->AwayPending());
    away->Tick();
    EXPECT_EQ(session.calls.size(), 3u);
}

TEST_F(ShellStatus, AutoAwayLeavesOtherCasesAlone) {
    struct Case {
        const char* name;
        int32_t status;
        bool lost;
        bool enabled;
        std::optional<int64_t> idleMs;
    };
    const std::vector<Case> cases = {
        {"hidden", 4, false, true, 3'600'000},
        {"away already", 3, false, true, 3'600'000},
        {"offline", 0, false, true, 3'600'000},
        {"connection lost", 1, true, true, 3'600'000},
        {"switched off", 1, false, false, 3'600'000},
        {"idle time unknown", 1, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls are cleared per case, so an empty list means this case alone asked nothing.
        session.calls.clear();
        session.status = c.status;
        session.autoStatus = c.enabled;
        // The lost flag persists in AutoAway, so each case sets it explicitly.
        away->SetConnectionLost(c.lost);
        idle = c.idleMs;
        away->Tick();
        EXPECT_TRUE(session.calls.empty());
        EXPECT_FALSE(away->AwayPending());
    }
    // A menu choice ends an automatic away under way.
    away->SetConnectionLost(false);
    session.autoStatus = true;
    session.status = 1;
    idle = 3'600'000;
    away->Tick();
    session.status = 3;
    display->Refresh();
    ASSERT_TRUE(away->Active());
    // A manual choice ends the automatic away, so coming back from idle afterwards restores
    // nothing.
    away->OnMenuStatusChosen();
    idle = 0;
    session.calls.clear();
    away->Tick();
    EXPECT_TRUE(session.calls.empty());
}

// Below the limit the idle time is read again just past the moment it could first exceed
// it; an away under way or an idle time past the limit is checked every 5 s; while the
// connection is lost or the setting is off nothing is read at all.
TEST_F(ShellStatus, AutoAwayChecksWhenTheLimitCanFirstBePassed) {
    struct Case {
        const char* name;
        std::optional<int64_t> idleMs;
        bool watching;
        int nextMs;
    };
    const int64_t limit = 5 * 60000;
    // Below the limit the wait is limit - idle + 1000: 0 gives 301000 and 120000 gives 181000. At
    // 298000 that gap would be 3000, shorter than the regular interval, so kIntervalMs is used.
    const std::vector<Case> cases = {
        {"input just now", 0, false, 301000},
        {"two minutes idle", 120000, false, 181000},
        {"seconds before the limit", 298000, false, AutoAway::kIntervalMs},
        {"at the limit", limit, false, AutoAway::kIntervalMs},
        {"past the limit", limit + 1, false, AutoAway::kIntervalMs},
        {"idle time unknown", std::nullopt, false, AutoAway::kIntervalMs},
        {"automatic away under way", 0, true, AutoAway::kIntervalMs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutoAway::NextCheckMs(c.idleMs, limit, c.watching), c.nextMs) << c.name;
    }
    // With a limit of 2^40 ms the gap overflows int, so the wait is clamped to the largest int.
    EXPECT_EQ(AutoAway::NextCheckMs(0, int64_t{1} << 40, false), std::numeric_limits<int>::max());

    // An idle operator, the fake idle time moving with the timer: the away is asked for
    // on the second check, within 5 s after the limit passed.
    session.status = 1;
    idle = 0;
    int checks = 0;
    // Each pass adds the timer's interval to the fake idle time, as if that much time had passed.
    // The first tick waits 301000, which pushes idle past the limit, so the second tick asks; the
    // bound of 50 stops a runaway loop.
    while (session.calls.empty() && checks < 50) {
        away->Tick();
        ++checks;
        ASSERT_TRUE(away->Timer()->isActive());
        if (session.calls.empty()) *idle += away->Timer()->interval();
    }
    EXPECT_EQ(session.calls, std::vector<std::string>{"SetStatus(3)"});
    EXPECT_EQ(checks, 2);
    EXPECT_GT(*idle, limit);
    EXPECT_LE(*idle, limit + AutoAway::kIntervalMs);
    // After the request, checks return to the regular interval until the answer arrives.
    EXPECT_EQ(away->Timer()->interval(), AutoAway::kIntervalMs) << "the away awaits its answer";

    // A lost connection stops the timer and its return restarts it.
    away->SetConnectionLost(true);
    EXPECT_FALSE(away->Timer()->isActive());
    away->SetConnectionLost(false);
    EXPECT_TRUE(away->Timer()->isActive());
    session.autoStatus = false;
    // With the setting off, a tick stops the timer; only SettingsChanged starts it again, at the
    // regular interval.
    away->Tick();
    EXPECT_FALSE(away->Timer()->isActive());
    session.autoStatus = true;
    away->SettingsChanged();
    EXPECT_TRUE(away->Timer()->isActive());
    EXPECT_EQ(away->Timer()->interval(), AutoAway::kIntervalMs);
}

TEST_F(ShellStatus, KeepSessionProbePausesWhileLost) {
    KeepSessionProbe probe(session);
    // Checks every 30 s; a tick while the connection is lost sends no test, so three ticks give
    // two calls.
    EXPECT_EQ(probe.Timer()->interval(), 30000);
    probe.Tick();
    probe.SetConnectionLost(true);
    probe.Tick();
    probe.SetConnectionLost(false);
    probe.Tick();
    EXPECT_EQ(session.calls, (std::vector<std::string>{"ConnectivityTest", "ConnectivityTest"}));
}

}  // namespace
}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {
namespace {

// Records what ApplicationActivation asks of the window services; chatInFront decides whether the
// chat page counts as in front.
class RecordingActivationHost : public Test::NullWindowServices {
public:
    bool IsChatPageInFront() const override { return chatInFront; }
    void UpdateChatWithMeNavigation(Visitor* visitor) override {
        calls.push_back("navigation " + (visitor ? visitor->ID : std::string("none")));
    }
    void DelBalloonMsg(const std::string& id, int kind) override {
        calls.push_back("del " + id + " " + std::to_string(kind));
    }
    void CloseRequestBalloon() override { calls.push_back("close request"); }
    bool chatInFront = true;
    std::vector<std::string> calls;
};

TEST(ShellActivation, ComingBackMarksTheCurrentVisitorsLinesRead) {
    Kestrum::Test::LoginTestApp();
    BusinessAgent agent;
    RecordingActivationHost host;
    ApplicationActivation activation(agent, host);
    activation.OnActivated();  // nobody current
    EXPECT_TRUE(host.calls.empty());

    Visitor* v = agent.AddVisitor("v1");
    v->NewMessageCount = 3;
    agent.SetCurVisitor(v);
    // With the chat page behind, activation leaves the count alone and calls no host method.
    host.chatInFront = false;
    activation.OnActivated();
    EXPECT_EQ(v->NewMessageCount, 3);
    host.chatInFront = true;
    activation.OnActivated();
    EXPECT_EQ(v->NewMessageCount, 0);
    // In front: navigation updates for the current visitor, then its balloon is removed and the
    // request balloon closed, in this order.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"navigation v1", "del v1 11", "close request"}));
}

}  // namespace
}  // namespace Kestrum::Velquin
