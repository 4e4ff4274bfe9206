// The main window offscreen over a session object with fake channels and recording panes:
// creation order, the message map, connection display and relogin captions, forced close,
// close to the tray, rights and function switches, counters, shortcuts, balloon clicks.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "config/FilterConfig.h"
#include "config/FontConfig.h"
#include "config/GeneralConfig.h"
#include "config/HotKeyConfig.h"
#include "config/InputFontStyle.h"
#include "net/SRAgentController.h"
#include "notices/BalloonWindows.h"
#include "notices/Balloon_S.h"
#include "notices/HistoryMsgList.h"
#include "notices/SoundPlayer.h"
#include "protocol/down/FunctionControl.h"
#include "protocol/down/LoginReceipt.h"
#include "protocol/down/OperatorStatusInfoGroup.h"
#include "protocol/down/WaitForAcceptInfo.h"
#include "protocol/down/ZarnikWhiteUrlMsg.h"
#include "protocol/up/ConnectionStatus.h"
#include "protocol/up/LMUpMessage.h"
#include "protocol/up/SendNetSpeed.h"
#include "session/VisitorListFixture.h"
#include "support/LogText.h"
#include "support/RecordingNotices.h"
#include "support/WaitLimit.h"
#include "ui/ItemViewClicks.h"
#include "ui/LoginTestSupport.h"
#include "ui/main/InputFontControl.h"
#include "ui/main/TMainForm.h"
#include "ui/main/ToolBarIcons.h"
#include "ui/main/balloon/TBallonWnd_History_Form.h"
#include "ui/main/operatorchat/OperatorChatPage.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/shell/MainTray.h"
#include "ui/main/shell/PluginLinks.h"
#include "ui/main/shell/QuitFlow.h"
#include "ui/main/shell/ShellPictures.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/FaceTextEdit.h"

using namespace Kestrum::Velquin;
namespace Platform = Kestrum::Platform;
using Kestrum::Velquin::Test::VisitorListFixture;

namespace {

// A channel without threads; records into a shared log.
class LogChannel : public AgentChannel {
public:
    LogChannel(std::string url, std::vector<std::string>& log) : url_(std::move(url)), log_(log) {}
    bool PostCommand(std::unique_ptr<LMUpMessage> command) override {
        log_.push_back("post " + std::to_string(command->GetCode()));
        return true;
    }
    std::string GetBaseUrl() const override { return url_; }
    void SetBaseUrl(std::string url) override { url_ = std::move(url); }
    std::string GetSessionId() const override { return "S"; }
    void SetSessionId(std::string) override {}
    void Activate() override { log_.push_back("activate"); }
    void Deactivate() override {}
    void Stop() override { log_.push_back("stop"); }
    void SetPollRate(float rate) override { log_.push_back("rate " + std::to_string(rate)); }

private:
    std::string url_;
    std::vector<std::string>& log_;
};

struct RecordingChat : NullChatWorkspacePane {
    std::vector<std::string> calls;
    void ActivateVisitorChatTab(Visitor& v) override { calls.push_back("activate " + v.ID); }
    void ResponseTransferChating(Visitor* v) override {
        calls.push_back("answer transfer " + (v ? v->ID : std::string("(remembered)")));
    }
    void SwitchToNextVisitor() override { calls.push_back("next visitor"); }
    void MenuItem_EndChatingClick() override { calls.push_back("end chat"); }
    void ST_CloseClick() override { calls.push_back("end chat, close mark hidden"); }
    void ToolButton_CaptureClick() override { calls.push_back("capture"); }
};

// Counts the times the window brings the SMS page to the front.
struct CountingSms : NullSmsChatPane {
    int selected = 0;
    void OnPageSelected() override { ++selected; }
};

// Binds the library's change itself, as every pane does.
struct RecordingKnowledge : NullKnowledgePane {
    std::vector<std::string>* log = nullptr;
    int noRight = 0;
    Kestrum::Util::EventBinding events;
    void Bind(SessionEvents& e) override {
        events.Reset();  // the fixture's pane serves each window the test makes
        events.Bind(e.FAQChanged, [this](FAQ*) { log->push_back("faq"); });
    }
    void ShowNoLibraryRight() override { ++noRight; }
    void ShowFirstPage() override { log->push_back("first page"); }
};

class MainFormTest : public VisitorListFixture {
protected:
    void SetUp() override {
        VisitorListFixture::SetUp();
        agent_->SetCompanyId("corp");
        me_->LoginID = "me";
        channel_ = agent_->AddChannel(std::make_unique<LogChannel>("http://a.example", log_));
        agent_->SetController("http://a.example", channel_);
        agent_->SetMainController(channel_);
    }
    void TearDown() override {
        form_.reset();
        VisitorListFixture::TearDown();
    }
    // `realChat`: the window builds its own chat pane instead of the recording one.
    TMainForm& Make(bool tray = false, bool realChat = false) {
        TMainForm::Parts parts;
        if (!realChat) parts.chat = &chat_;
        parts.knowledge = &knowledge_;
        parts.balloonWindows = &balloons_;
        parts.sound = &sound_;
        parts.trayAvailable = [tray] { return tray; };
        knowledge_.log = &log_;
        form_ = std::make_unique<TMainForm>(agent_.get(), parts);
        QCoreApplication::processEvents();
        return *form_;
    }
    void Deliver(Platform::Message message) { form_->HandleMessage(message); }
    void Switches(const std::string& codes) {
        FunctionControl m;
        m.screenCapture = codes.find("5_2") != std::string::npos;
        m.sendFile = codes.find("5_3") != std::string::npos;
        m.helpBrowse = codes.find("5_4") != std::string::npos;
        m.emoticons = codes.find("5_10") != std::string::npos;
        m.invitation = codes.find("11_1") != std::string::npos;
        m.sideBarItems3And4 = codes.find("11_8") != std::string::npos;
        m.hideSideBarItems7And8 = codes.find("13_2") != std::string::npos;
        agent_->Events().FunctionControl.Raise(&m);
    }
    // What rights and switches leave of a set of controls: shown, or "disabled".
    std::map<std::string, std::string> Controls() {
        std::map<std::string, std::string> out;
        for (int item : {3, 4, 7, 8, 9, 10, 17})
            out["nav " + std::to_string(item)] =
                form_->NavigationItemShown(item) ? "shown" : "hidden";
        for (const char* name :
             {"ToolButtonEndChating", "ToolButton_Monitor", "ToolButton_CloseOperator",
              "ToolButton_Capture", "MenuItem_InvitedChating2", "MenuItem_PickVisitor2",
              "MenuItem_MyStateHide", "ToolButtonInvitedChating"})
            out[name] = form_->ControlShown(name) ? "shown" : "hidden";
        out["ToolButton_MyState2"] = form_->ControlEnabled("ToolButton_MyState2") ? "on" : "off";
        return out;
    }

    std::vector<std::string> log_;
    AgentChannel* channel_ = nullptr;
    RecordingChat chat_;
    RecordingKnowledge knowledge_;
    Kestrum::Test::RecordingBalloonWindows balloons_;
    Kestrum::Test::RecordingSoundPlayer sound_;
    CountingSms sms_;
    std::unique_ptr<QStyle> style_;
    std::unique_ptr<TMainForm> form_;
};

TEST_F(MainFormTest, CreationBindsHandlersAndReadsCachesBeforeTheChannelsStart) {
    {
        const std::filesystem::path path = agent_->GetCachePath(0);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream cache(path, std::ios::binary);
        cache << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><content><msg tp='816' tm='1' "
                 "ver='20231219'><faq id='1' ft='a' oid='o'>x</faq></msg></content>";
    }
    Make();
    ASSERT_GE(log_.size(), 2u) << testing::PrintToString(log_);
    EXPECT_EQ(log_[0], "faq");
    EXPECT_EQ(log_[1], "activate");
    // The visitor-information address is asked for after the channels started.
    EXPECT_NE(std::find(log_.begin() + 2, log_.end(), "post 345"), log_.end())
        << testing::PrintToString(log_);
    // The one report the window posts itself shows the network as good.
    EXPECT_EQ(form_->NetStateText(), QString::fromUtf8("网络情况:非常好"));
    EXPECT_EQ(form_->StatusPanelText(6), QString::fromUtf8("商家登录名:corp"));
    EXPECT_EQ(form_->StatusPanelText(7), QString::fromUtf8("客服ID:me"));
    EXPECT_EQ(form_->StatusPanelText(8), QString::fromUtf8("角色:客服"));
    // 24 items, the hidden ones hidden; the chat page in front.
    EXPECT_EQ(form_->InspectorBar1()->count(), TMainForm::kNavigationItems);
    for (int item : {2, 14, 15, 16, 18, 19, 20, 23}) EXPECT_FALSE(form_->NavigationItemShown(item));
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
    // No web view exists before its page is shown.
    for (int type = 0; type < 15; ++type) EXPECT_EQ(form_->WebFrame(type), nullptr);
}

TEST_F(MainFormTest, NetworkLevelsFromTheReachabilityResults) {
    Make();
    const std::pair<int, const char*> rows[] = {
        {299, "网络情况:非常好"}, {300, "网络情况:较好"}, {799, "网络情况:较好"},
        {800, "网络情况:差"},     {-1, "网络情况:断开"},  {0, "网络情况:非常好"},
    };
    for (const auto& [ms, text] : rows) {
        Deliver(Platform::Message(Platform::Msg::kNetSpeed, std::make_unique<SendNetSpeed>(ms)));
        EXPECT_EQ(form_->NetStateText(), QString::fromUtf8(text)) << ms;
    }
}

TEST_F(MainFormTest, ConnectionStatusReachesEveryControllerInUrlOrder) {
    // Two real controllers; B already failed once, so its next countdown is attempt 2.
    std::vector<std::pair<int, int>> countdowns;
    auto* b =
        agent_->AddController(std::make_unique<SRAgentController>("S", "http://127.0.0.1:9/b"));
    agent_->SetController("http://127.0.0.1:9/b", b);
    auto* a =
        agent_->AddController(std::make_unique<SRAgentController>("S", "http://127.0.0.1:9/a"));
    agent_->SetController("http://127.0.0.1:9/a", a);
    Make();
    b->OnConnectionStatus(ConnectionStatus(ConnectionStatus::kBad));
    agent_->Events().ReLoginTimes.Set(
        [&](int delay, int attempt) { countdowns.emplace_back(delay, attempt); });
    Deliver(Platform::Message(Platform::Msg::kConnectionStatus,
                              std::make_unique<ConnectionStatus>(ConnectionStatus::kBad)));
    EXPECT_EQ(countdowns, (std::vector<std::pair<int, int>>{{1000, 1}, {4000, 2}}));
    EXPECT_EQ(a->GetReloginCount(), 1);
    EXPECT_EQ(b->GetReloginCount(), 2);
    EXPECT_TRUE(form_->ConnectionBannerShown());
    EXPECT_TRUE(form_->ConnectionLost());
    a->Stop();
    b->Stop();
}

struct ReloginRow {
    int delay;
    int attempt;
    const char* caption;
    int timer;  // interval, or 0 when the timer does not run
};

TEST_F(MainFormTest, ReloginCountdownCaptionsAndTimer) {
    Make();
    const ReloginRow rows[] = {
        {1000, 1, " 1秒后将进行第 1 次重新登录,请稍候...", 0},
        {59000, 2, " 59秒后将进行第 2 次重新登录,请稍候...", 58000},
        {60000, 3, " 1分钟后将进行第 3 次重新登录,请稍候...", 59000},
        {61000, 4, " 1分钟后将进行第 4 次重新登录,请稍候...", 60000},
    };
    for (const ReloginRow& row : rows) {
        agent_->Events().ReLoginTimes.Raise(row.delay, row.attempt);
        EXPECT_EQ(form_->ConnectionBannerText(), QString::fromUtf8(row.caption)) << row.delay;
        EXPECT_EQ(form_->ReLoginTimerActive(), row.timer > 0) << row.delay;
        if (row.timer > 0) {
            EXPECT_EQ(form_->ReLoginTimerInterval(), row.timer);
        }
    }
}

// Edition 6 shows no offline banner and no countdown; the countdown timer still runs.
class MainFormEdition6Test : public MainFormTest {
protected:
    std::string ConfigText() const override { return "[General]\r\nCurProgameVer=VER_LUMBREX\r\n"; }
};

TEST_F(MainFormEdition6Test, NoBannerButTheCountdownTimerRuns) {
    Make();
    agent_->Events().ConnectionChanged.Raise(0);
    EXPECT_FALSE(form_->ConnectionBannerShown());
    agent_->Events().ReLoginTimes.Raise(4000, 2);
    EXPECT_FALSE(form_->ConnectionBannerShown());
    EXPECT_TRUE(form_->ReLoginTimerActive());
    EXPECT_EQ(form_->ReLoginTimerInterval(), 3000);
}

TEST_F(MainFormTest, LostAndRestoredConnection) {
    Make();
    agent_->Events().ConnectionChanged.Raise(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form_->ConnectionBannerShown());
    EXPECT_EQ(form_->NetStateText(), QString::fromUtf8("网络情况:断开"));
    EXPECT_FALSE(form_->ControlEnabled("ToolButtonEndChating"));
    EXPECT_FALSE(form_->ControlEnabled("MenuItem_MyPassword"));
    agent_->Events().ConnectionChanged.Raise(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->ConnectionBannerShown());
    EXPECT_FALSE(form_->ConnectionLost());
    EXPECT_TRUE(form_->ControlEnabled("ToolButtonEndChating"));
    EXPECT_EQ(form_->NetStateText(), QString::fromUtf8("网络情况:非常好"));
    EXPECT_EQ(balloons_.system,
              (std::vector<std::string>{"无法连接到服务器,请检查您的网络连接是否正常。",
                                        "与服务器的连接已恢复,您可以继续收发消息了。"}));
}

TEST_F(MainFormTest, RestoredConnectionKeepsWhatTheRightsForbid) {
    me_->Permissions = PermissionFlags();
    Make();
    agent_->Events().ConnectionChanged.Raise(0);
    agent_->Events().ConnectionChanged.Raise(1);
    EXPECT_FALSE(form_->ControlEnabled("ToolButton_MyState2"));
    EXPECT_FALSE(form_->ControlEnabled("MenuItem_MyState3"));
}

// Offline the operator chat takes no line: its input, addressee box and send button are
// disabled, while "我的状态" stays usable. Back online the input, the box and the font button
// come back, and the send button only with something to send.
TEST_F(MainFormTest, TheOperatorChatFollowsTheConnectionAndMyStatusStaysUsable) {
    Make();
    OperatorChatPage* chat = form_->OperatorChat();
    ASSERT_NE(chat, nullptr);
    for (const char* typed : {"", "hi"}) {
        SCOPED_TRACE(typed);
        chat->Input()->setPlainText(QString::fromUtf8(typed));
        agent_->Events().ConnectionChanged.Raise(0);
        EXPECT_FALSE(chat->Input()->isEnabled());
        EXPECT_FALSE(chat->AddresseeCombo()->isEnabled());
        EXPECT_FALSE(chat->SendButton()->isEnabled());
        EXPECT_TRUE(form_->ControlEnabled("N18"));
        agent_->Events().ConnectionChanged.Raise(1);
        EXPECT_TRUE(chat->Input()->isEnabled());
        EXPECT_TRUE(chat->AddresseeCombo()->isEnabled());
        EXPECT_TRUE(chat->FontButton()->isEnabled());
        EXPECT_EQ(chat->SendButton()->isEnabled(), *typed != '\0');
    }
}

// The own status shows for 0 to 4 only: another number leaves the status bar, the tray and
// the tool button as they were. Long IDs stand whole in the status bar and the tray hint.
TEST_F(MainFormTest, AnUnknownOwnStatusLeavesTheDisplayAndLongIdsStandWhole) {
    const std::string company = "公司" + std::string(60, 'c');
    const std::string login = "客服" + std::string(60, 'l');
    agent_->SetCompanyId(company);
    me_->LoginID = login;
    Make();
    me_->Status = Operator::kStatusBusy;
    agent_->Events().MyStatusChanged.Raise();
    EXPECT_EQ(form_->StatusPanelText(6).toStdString(), "商家登录名:" + company);
    EXPECT_EQ(form_->StatusPanelText(7).toStdString(), "客服ID:" + login);
    const QString hint = form_->Tray()->Hint();
    EXPECT_EQ(hint.toStdString(), "欢迎使用Tarvo在线沟通平台\r\n公司ID:" + company +
                                      "\r\n客服ID:" + login + "\r\n状态:忙碌");
    const QIcon button = form_->Action("ToolButton_MyState2")->icon();
    for (int status : {7, -1}) {
        SCOPED_TRACE(status);
        me_->Status = status;
        agent_->Events().MyStatusChanged.Raise();
        EXPECT_EQ(form_->StatusPanelText(9), QString::fromUtf8("忙碌"));
        EXPECT_EQ(form_->Tray()->StatusIcon(), Operator::kStatusBusy);
        EXPECT_EQ(form_->Tray()->Hint(), hint);
        EXPECT_EQ(form_->Action("ToolButton_MyState2")->icon().cacheKey(), button.cacheKey());
    }
}

// The tool button "我的状态" shows the own status with the tray's picture of it, from the
// window's start on (the tool bar's pictures are set before), and a screen reader hears the
// status in the button's description. Each status reaches it from the session's own change.
TEST_F(MainFormTest, TheMyStatusButtonShowsTheStatusPictureOfTheTray) {
    Make();
    QAction* button = form_->Action("ToolButton_MyState2");
    ASSERT_NE(button, nullptr);
    auto* widget = qobject_cast<QToolButton*>(form_->ToolBar4()->widgetForAction(button));
    ASSERT_NE(widget, nullptr);
    const auto picture = [](const QIcon& icon) {
        return icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto heard = [widget](QAccessible::Text text) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
        return read ? read->text(text).toStdString() : std::string();
    };
    struct Row {
        std::optional<int> set;  // none: as the window starts
        int shown;
        const char* text;
    } rows[] = {
        {std::nullopt, Operator::kStatusOffline, "离线"},
        {Operator::kStatusOnline, 1, "联机"},
        {Operator::kStatusBusy, 2, "忙碌"},
        {Operator::kStatusAway, 3, "离开"},
        {Operator::kStatusHidden, 4, "隐身"},
        {Operator::kStatusOffline, 0, "离线"},
    };
    std::vector<QImage> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        if (row.set) agent_->SetOperatorStatus(me_, *row.set);
        QCoreApplication::processEvents();
        ASSERT_EQ(form_->Tray()->StatusIcon(), row.shown);
        const QImage shown = picture(button->icon());
        EXPECT_TRUE(shown == picture(ShellPictures::TrayStatus(row.shown)))
            << "the button does not show the status picture";
        EXPECT_TRUE(shown == picture(form_->Tray()->Icon()->icon()))
            << "the button does not show the tray's picture";
        EXPECT_TRUE(picture(widget->icon()) == shown) << "the tool bar's button lags its action";
        EXPECT_EQ(heard(QAccessible::Name), "我的状态");
        EXPECT_EQ(heard(QAccessible::Description), std::string("我的状态: ") + row.text);
        if (row.set) seen.push_back(shown);
    }
    // Every status has a picture of its own.
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_FALSE(seen[i] == seen[j]) << "rows " << i + 1 << " and " << j + 1;
}

// Names from the server stand whole in the combos that list them, with the line as its
// tooltip: the addressee and filter lists of operators and the navigation line of a
// visitor asking to chat. A long operator name leaves the filter panel its width.
TEST_F(MainFormTest, LongNamesFromTheServerStandWholeInTheCombos) {
    Make();
    agent_->Active = true;
    const std::string colleague = std::string(100, 'o') + "李";
    const std::string visitor = std::string(100, 'v') + "王";
    const int panelWidth =
        form_->VisitorList()->cbb_op_name->parentWidget()->minimumSizeHint().width();
    auto status = std::make_unique<OperatorStatusInfoGroup>();
    OperatorInfo online;
    online.oid = "o9";
    online.ona = colleague;
    online.otp = 4;
    online.sta = Operator::kStatusOnline;
    status->items.push_back(online);
    agent_->LMDownMessageHandler(std::move(status));
    auto asking = std::make_unique<WaitForAcceptInfo>();
    asking->vid = "w1";
    asking->vtp = 2;
    asking->vna = visitor;
    agent_->LMDownMessageHandler(std::move(asking));
    form_->VisitorList()->OnBatchUpdateGridDataImpl();
    QApplication::processEvents();

    auto tip = [](const QComboBox* box, int line) {
        return QTextDocumentFragment::fromHtml(box->itemData(line, Qt::ToolTipRole).toString())
            .toPlainText()
            .toStdString();
    };
    for (QComboBox* box :
         {form_->OperatorChat()->AddresseeCombo(), form_->VisitorList()->cbb_op_name}) {
        const int line = box->findData(QStringLiteral("o9"));
        ASSERT_GT(line, 0);
        EXPECT_EQ(box->itemText(line).toStdString(), colleague);
        EXPECT_EQ(tip(box, line), colleague);
    }
    QComboBox* waiting = form_->VisitorList()->ComboBox_WaitFor;
    ASSERT_EQ(waiting->count(), 2);
    EXPECT_EQ(waiting->itemText(1).toStdString(), "访客 " + visitor + " 请求对话");
    EXPECT_EQ(tip(waiting, 1), "访客 " + visitor + " 请求对话");
    EXPECT_EQ(form_->VisitorList()->cbb_op_name->parentWidget()->minimumSizeHint().width(),
              panelWidth);
}

// A click on a navigation item runs it once, also where the desktop runs items on a single
// click; so does a double click, and Enter on an item runs nothing.
TEST_F(MainFormTest, ANavigationItemRunsOncePerClick) {
    TMainForm::Parts parts;
    parts.chat = &chat_;
    parts.knowledge = &knowledge_;
    parts.balloonWindows = &balloons_;
    parts.sound = &sound_;
    parts.sms = &sms_;
    parts.trayAvailable = [] { return false; };
    knowledge_.log = &log_;
    form_ = std::make_unique<TMainForm>(agent_.get(), parts);
    Switches("11_8");
    form_->show();
    QListWidget* bar = form_->InspectorBar1();
    ASSERT_TRUE(form_->NavigationItemShown(3));
    const QModelIndex smsItem = bar->model()->index(3, 0);
    style_ = std::make_unique<Kestrum::Test::SingleClickActivationStyle>();
    bar->setStyle(style_.get());
    Kestrum::Test::ClickEntry(bar, smsItem);
    EXPECT_EQ(sms_.selected, 1);
    bar->setStyle(nullptr);
    form_->InspectorBar1ItemClick(0);
    Kestrum::Test::DoubleClickEntry(bar, smsItem);
    EXPECT_EQ(sms_.selected, 2);
    form_->InspectorBar1ItemClick(0);
    bar->setCurrentRow(3);
    bar->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(bar, key);
    EXPECT_EQ(sms_.selected, 2);
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
}

TEST_F(MainFormTest, EveryForcedCloseReasonEndsTheWindowAlike) {
    for (int reason : {0, 1, 2, 3, 4, 7}) {
        log_.clear();
        Make();
        form_->show();
        agent_->Events().ForceClose.Raise(reason, "text");
        EXPECT_FALSE(form_->isVisible()) << reason;
        EXPECT_FALSE(form_->CloseHidesToTray()) << reason;
        EXPECT_TRUE(form_->ForceCloseTimerActive()) << reason;
        EXPECT_NE(std::find(log_.begin(), log_.end(), "stop"), log_.end()) << reason;
        form_.reset();
    }
}

TEST_F(MainFormTest, CloseHidesToTheTrayAndSaysSoOncePerProcess) {
    MainTray::ResetFirstClose();
    Make(true);
    form_->show();
    log_.clear();
    form_->close();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(log_, (std::vector<std::string>{"rate " + std::to_string(0.5f)}));
    form_->ShowFromTray();
    EXPECT_TRUE(form_->isVisible());
    form_->close();
    const std::string notice = "Tarvo在线客服平台仍在运行，您可以继续收发消息！";
    EXPECT_EQ(std::count(balloons_.system.begin(), balloons_.system.end(), notice), 1);
}

TEST_F(MainFormTest, WithoutATrayClosingMinimises) {
    Make(false);
    form_->show();
    form_->close();
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(form_->isMinimized());
}

TEST_F(MainFormTest, RightsAndSwitchesOnOneControlShowItOnlyWithBoth) {
    using Map = std::map<std::string, std::string>;
    // An administrator before any switch: the rights show the admin items; the empty
    // switches hide SMS, orders, invitations and capture.
    me_->Role = Operator::kRoleAdministrator;
    Make();
    EXPECT_EQ(Controls(), (Map{{"nav 3", "hidden"},
                               {"nav 4", "hidden"},
                               {"nav 7", "shown"},
                               {"nav 8", "shown"},
                               {"nav 9", "shown"},
                               {"nav 10", "shown"},
                               {"nav 17", "hidden"},
                               {"ToolButtonEndChating", "shown"},
                               {"ToolButton_Monitor", "shown"},
                               {"ToolButton_CloseOperator", "shown"},
                               {"ToolButton_Capture", "hidden"},
                               {"MenuItem_InvitedChating2", "hidden"},
                               {"MenuItem_PickVisitor2", "shown"},
                               {"MenuItem_MyStateHide", "shown"},
                               {"ToolButtonInvitedChating", "hidden"},
                               {"ToolButton_MyState2", "on"}}));
    // 13_2 hides items 7 and 8 for administrators too; other switches show their controls.
    Switches("13_2,11_8,5_2,11_1");
    auto after = Controls();
    EXPECT_EQ(after["nav 7"], "hidden");
    EXPECT_EQ(after["nav 8"], "hidden");
    EXPECT_EQ(after["nav 3"], "shown");
    EXPECT_EQ(after["ToolButton_Capture"], "shown");
    EXPECT_EQ(after["MenuItem_InvitedChating2"], "shown");
    EXPECT_EQ(after["ToolButtonInvitedChating"], "hidden");
}

// A button the switches rule out leaves the screen rather than staying there disabled: the
// chat pane's buttons beside its input and the operator chat's emoticon button.
TEST_F(MainFormTest, ButtonsTheSwitchesRuleOutAreHiddenOnScreen) {
    Make(false, true);
    form_->show();
    const std::pair<const char*, const char*> rows[] = {
        {"ToolButton_Capture_Button", "5_2"},    {"ToolButton_File_Button", "5_3"},
        {"ToolButton_HelpBrowse_Button", "5_4"}, {"ToolButton_AddFace", "5_10"},
        {"ToolButton_OpFace", "5_10"},
    };
    for (const auto& [name, code] : rows) {
        auto* button = form_->findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isHidden()) << name << " without " << code;
    }
    Switches("5_2,5_3,5_4,5_10");
    for (const auto& [name, code] : rows)
        EXPECT_FALSE(form_->findChild<QToolButton*>(name)->isHidden()) << name << " with " << code;
    Switches("");
    for (const auto& [name, code] : rows)
        EXPECT_TRUE(form_->findChild<QToolButton*>(name)->isHidden())
            << name << " without " << code;
}

TEST_F(MainFormTest, OperatorWithoutPermissionsSeesNoChatControls) {
    me_->Role = Operator::kRoleOperator;
    me_->Permissions = PermissionFlags();
    Make();
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(Controls(), (Map{{"nav 3", "hidden"},
                               {"nav 4", "hidden"},
                               {"nav 7", "hidden"},
                               {"nav 8", "hidden"},
                               {"nav 9", "hidden"},
                               {"nav 10", "hidden"},
                               {"nav 17", "hidden"},
                               {"ToolButtonEndChating", "hidden"},
                               {"ToolButton_Monitor", "hidden"},
                               {"ToolButton_CloseOperator", "hidden"},
                               {"ToolButton_Capture", "hidden"},
                               {"MenuItem_InvitedChating2", "hidden"},
                               {"MenuItem_PickVisitor2", "hidden"},
                               {"MenuItem_MyStateHide", "hidden"},
                               {"ToolButtonInvitedChating", "hidden"},
                               {"ToolButton_MyState2", "off"}}));
    EXPECT_TRUE(form_->NoChatRightWarning());
    EXPECT_EQ(knowledge_.noRight, 1);
}

TEST_F(MainFormTest, RightsFollowAChangeOfTheOwnPermissions) {
    me_->Role = Operator::kRoleOperator;
    me_->Permissions = PermissionFlags();
    Make();
    Switches("11_8");
    ASSERT_FALSE(form_->ControlShown("ToolButtonEndChating"));
    // A new login receipt (after a relogin, say) grants chats and company settings.
    auto receipt = std::make_unique<LoginReceipt>();
    receipt->oid = "me";
    receipt->ptp = Operator::kRoleOperator;
    receipt->sta = 1;
    receipt->permissions.SetFromCodes("1_1,3_1");
    Deliver(Platform::Message(Platform::Msg::kDownMessage,
                              std::unique_ptr<LMDownMessage>(std::move(receipt))));
    EXPECT_TRUE(form_->ControlShown("ToolButtonEndChating"));
    EXPECT_TRUE(form_->ControlEnabled("ToolButton_MyState2"));
    EXPECT_TRUE(form_->NavigationItemShown(7));
    EXPECT_FALSE(form_->NoChatRightWarning());
    // The switches of the last message still hold.
    EXPECT_TRUE(form_->NavigationItemShown(3));
}

// Every time the window shows, the knowledge pane is back on its first page.
TEST_F(MainFormTest, ShowingTheWindowBringsTheKnowledgePaneBackToItsFirstPage) {
    Make();
    for (int round = 0; round < 2; ++round) {
        log_.clear();
        form_->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "first page"), 1) << round;
        form_->hide();
    }
}

// The server's list of allowed links reaches the reply check and the log.
TEST_F(MainFormTest, TheAllowedLinkListIsKeptAndLogged) {
    Make();
    const size_t logBefore = Kestrum::Test::LogText().size();
    auto list = std::make_unique<ZarnikWhiteUrlMsg>();
    list->urlContent = "http://a.example,http://b.example";
    Deliver(Platform::Message(Platform::Msg::kDownMessage,
                              std::unique_ptr<LMDownMessage>(std::move(list))));
    EXPECT_EQ(agent_->GetServerSettings().allowedUrls, "http://a.example,http://b.example");
    const std::string log = Kestrum::Test::LogText().substr(logBefore);
    EXPECT_NE(log.find("  [error]  urlcontent:   http://a.example,http://b.example"),
              std::string::npos)
        << log;
}

TEST_F(MainFormTest, InvitationSwitchTwiceAddsTheRecentPageColumnOnce) {
    Make();
    Switches("11_1");
    Switches("11_1");
    const ColumnLayout layout =
        ParseColumnLayout(AppConfig::GeneralConfig::Instance().GetMinFormGridColTitle());
    EXPECT_EQ(std::count_if(layout.begin(), layout.end(),
                            [](const ColumnLayoutEntry& e) { return e.Name == "最近访问页面"; }),
              1);
    EXPECT_TRUE(form_->Privilege());
    EXPECT_EQ(form_->TrafficPanelWidth(), 140);
    Switches("");
    const ColumnLayout without =
        ParseColumnLayout(AppConfig::GeneralConfig::Instance().GetMinFormGridColTitle());
    EXPECT_EQ(std::count_if(without.begin(), without.end(),
                            [](const ColumnLayoutEntry& e) { return e.Name == "最近访问页面"; }),
              0);
    EXPECT_FALSE(form_->Privilege());
    EXPECT_EQ(form_->TrafficPanelWidth(), 0);
}

TEST_F(MainFormTest, CountersInTheItemCaptions) {
    Make();
    const std::tuple<int, std::string, const char*> rows[] = {
        {6, "0", "访客留言"},       {6, "3", "访客留言(3)"}, {22, "5", "消息中心(5)"},
        {22, "0", "消息中心"},      {22, "-2", "消息中心"},  {22, "7", "消息中心(7)"},
        {22, "abc", "消息中心(7)"},  // no number: the caption stays
    };
    for (const auto& [item, count, caption] : rows) {
        if (item == 6)
            agent_->Events().UnReplyLeavewords.Raise(count);
        else
            agent_->Events().MessageCenterCount.Raise(count);
        EXPECT_EQ(form_->NavigationCaption(item), QString::fromUtf8(caption)) << count;
    }
    agent_->Events().OpNotify.Raise(2);
    EXPECT_EQ(form_->NavigationCaption(2), QString::fromUtf8("客服通知(2)"));
    agent_->Events().OpNotify.Raise(0);
    EXPECT_EQ(form_->NavigationCaption(2), QString::fromUtf8("客服通知"));
}

TEST_F(MainFormTest, NavigationItemsSelectTheirPages) {
    // An administrator, who has the filter button (the view menu's filter entry is hidden).
    me_->Role = Operator::kRoleAdministrator;
    Make();
    form_->InspectorBar1ItemClick(14);  // a picture holder: nothing
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
    form_->InspectorBar1ItemClick(1);
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kOperatorChatPage);
    EXPECT_EQ(form_->ControlTip(), QString::fromUtf8(" 客服对话"));
    EXPECT_FALSE(form_->Action("ToolButton_Filter")->isEnabled());
    form_->InspectorBar1ItemClick(0);
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
    EXPECT_TRUE(form_->Action("ToolButton_Filter")->isEnabled());
    EXPECT_FALSE(form_->Action("MenuItem_FilterQueue")->isVisible());
    form_->Panel_DisMenuClick();
    EXPECT_TRUE(form_->PanelControl()->isHidden());
    form_->Panel_DisMenuClick();
    EXPECT_FALSE(form_->PanelControl()->isHidden());
}

TEST_F(MainFormTest, ShortcutsOfTheWindow) {
    Make();
    form_->show();
    QWidget* target = form_->VisitorList()->View();
    QTest::keyClick(target, Qt::Key_A, Qt::AltModifier);  // [HotKey] ChatKey 65, ChatShift 18
    QTest::keyClick(target, Qt::Key_A);
    QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
    form_->OnHotKey(0x44);
    form_->OnHotKey(0x45);
    EXPECT_EQ(chat_.calls,
              (std::vector<std::string>{"next visitor", "end chat, close mark hidden", "capture"}));

    // The same keys in another window of the program, a dialog over the main window.
    chat_.calls.clear();
    QDialog dialog(form_.get());
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(chat_.calls,
              (std::vector<std::string>{"next visitor", "end chat, close mark hidden"}));
}

TEST_F(MainFormTest, OptionsDialogThenTheSendKeyMenuFollowsTheSettings) {
    // The send-key menu is the chat pane's, registered by it in the window's controls.
    Make(false, true);
    const bool ctrlEnter = AppConfig::HotKeyConfig::Instance().GetFastSendStyle();
    ASSERT_EQ(form_->Action("MenuItem_Key_CtrlEnter1")->isChecked(), ctrlEnter);
    AppConfig::HotKeyConfig::Instance().SetFastSendStyle(!ctrlEnter);
    bool shown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("Kestrum::Velquin::TOptionForm") && w->isVisible()) {
                shown = true;
                w->close();
            }
        }
    });
    closer.start(10);
    form_->Action("MenuItem_ToolOption")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(form_->Action("MenuItem_Key_CtrlEnter1")->isChecked(), !ctrlEnter);
    EXPECT_EQ(form_->Action("MenuItem_Key_Enter1")->isChecked(), ctrlEnter);
}

TEST_F(MainFormTest, ChangePasswordOpensItsDialog) {
    Make();
    bool shown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("Kestrum::Velquin::TChangePasswordForm") && w->isVisible()) {
                shown = true;
                w->close();
            }
        }
    });
    closer.start(10);
    form_->Action("MenuItem_MyPassword")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(agent_->Events().ChangePasswordDone.IsSet())
        << "the dialog's listener goes with it";
}

struct BalloonRow {
    uint8_t kind;
    std::string id;
    int page;
    std::vector<std::string> calls;
    bool viewChatWithMe;
};

TEST_F(MainFormTest, BalloonClicksByKind) {
    AddVisitor("v1", 5);
    Make();
    const BalloonRow rows[] = {
        {0, "v1", TMainForm::kChatPage, {"answer transfer v1"}, false},
        {0, "gone", TMainForm::kChatPage, {}, false},
        {1, "", TMainForm::kChatPage, {}, false},
        {2, "NEWSHIJIAN", TMainForm::kChatPage, {}, false},
        {2, "v1", TMainForm::kChatPage, {"activate v1"}, true},
        {3, "op", TMainForm::kOperatorChatPage, {}, false},
        {9, "v1", TMainForm::kSmsPage, {}, false},
    };
    for (const BalloonRow& row : rows) {
        AppConfig::FilterConfig::Instance().SetViewChatWithMe(false);
        form_->SelectPhoneChatTab();
        chat_.calls.clear();
        Balloon::HistoryMsgItem item;
        item.kind = row.kind;
        item.id = row.id;
        Deliver(Platform::Message(Platform::Msg::kBalloonClick,
                                  std::make_unique<Balloon::HistoryMsgItem>(item)));
        EXPECT_EQ(form_->CurrentPage(), row.page) << int(row.kind) << " " << row.id;
        EXPECT_EQ(chat_.calls, row.calls) << int(row.kind) << " " << row.id;
        EXPECT_EQ(AppConfig::FilterConfig::Instance().GetViewChatWithMe(), row.viewChatWithMe)
            << int(row.kind) << " " << row.id;
        EXPECT_TRUE(form_->isVisible());
    }
}

// The road back from the tray: the operator left the window maximised on the operator
// chat and closed it; a visitor asks for a chat; the tray's list of unhandled notices offers
// "未处理的对话请求", and its click brings the window back maximised on the visitor page.
// The tray's own "显示主窗口(&M)" keeps the window maximised too.
TEST_F(MainFormTest, TheUnhandledListBringsTheWindowBackWholeOnTheItemsPage) {
    TMainForm::Parts parts;  // the real notice windows
    parts.sound = &sound_;
    parts.trayAvailable = [] { return true; };
    form_ = std::make_unique<TMainForm>(agent_.get(), parts);
    form_->show();
    ASSERT_TRUE(form_->windowState() & Qt::WindowMaximized);
    form_->SelectChatWithOperatorTab();
    EXPECT_FALSE(form_->close());
    ASSERT_FALSE(form_->isVisible()) << "closed to the tray";

    AddVisitor("w", 1);
    ASSERT_TRUE(
        Kestrum::Test::PumpUntil([&] { return form_->Balloon().List().WaitingCount() == 1; },
                                 Kestrum::Test::WaitLimitMs(4000)));
    form_->Balloon().ShowHistoryWnd();
    TBallonWnd_History_Form* list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<TBallonWnd_History_Form*>(w); h && h->isVisible()) list = h;
    ASSERT_NE(list, nullptr) << "the unhandled list did not open";
    list->RowClick(0);
    ASSERT_TRUE(Kestrum::Test::PumpUntil([&] { return form_->isVisible(); },
                                         Kestrum::Test::WaitLimitMs(4000)));
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
    EXPECT_TRUE(form_->windowState() & Qt::WindowMaximized) << "restored at its normal size";

    EXPECT_FALSE(form_->close());
    form_->Tray()->ShowMainWindow();
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(form_->windowState() & Qt::WindowMaximized) << "restored at its normal size";
}

TEST_F(MainFormTest, QuitSendsTheLogoutAndClosesAfterTwoSeconds) {
    Make();
    form_->show();
    log_.clear();
    form_->Action("MenuItem_Quit")->trigger();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(form_->Quitting());
    EXPECT_EQ(log_, (std::vector<std::string>{"post 302"}));
    EXPECT_TRUE(form_->Quit()->ForceCloseRunning());
    // Its tick closes the window for good.
    form_->Quit()->ForceCloseTick();
    EXPECT_FALSE(form_->CloseHidesToTray());
    EXPECT_TRUE(form_->ForceCloseTimerActive());
}

// The window as the product composes it fits a 1280×720 screen on every page, and opening
// a page never widens it past that.
TEST_F(MainFormTest, TheWindowFitsA1280By720ScreenOnEveryPage) {
    TMainForm::Parts parts;
    parts.balloonWindows = &balloons_;
    parts.sound = &sound_;
    parts.trayAvailable = [] { return false; };
    agent_->SetCompanyId(std::string(300, 'c'));  // a long text in the status bar
    form_ = std::make_unique<TMainForm>(agent_.get(), parts);
    EXPECT_TRUE(form_->windowState() & Qt::WindowMaximized) << "it starts maximised";
    Switches("13_2,11_8,5_2,11_1");
    form_->showNormal();
    QCoreApplication::processEvents();
    const int width = form_->width();
    for (int item : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        if (!form_->NavigationItemShown(item)) continue;
        form_->InspectorBar1ItemClick(item);
        QCoreApplication::processEvents();
        const QSize least = form_->minimumSizeHint().expandedTo(form_->minimumSize());
        EXPECT_LE(least.width(), 1280) << "item " << item;
        EXPECT_LE(least.height(), 720) << "item " << item;
        EXPECT_EQ(form_->width(), width) << "item " << item << " widened the window";
    }
}

TEST_F(MainFormTest, TheTrayAndTheVisitorListReachTheBalloonComponent) {
    Make();
    // A waiting visitor: the list hands its count to the balloon component, the tray
    // signals a new task and the reminder of waiting work runs with it.
    Visitor* waiting = AddVisitor("w", 1);
    ASSERT_TRUE(Kestrum::Test::PumpUntil([&] { return form_->ReminderActive(); },
                                         Kestrum::Test::WaitLimitMs(4000)));
    EXPECT_EQ(form_->Balloon().List().WaitingCount(), 1);
    // A click on the tray icon opens the unhandled list.
    const int shownBefore = balloons_.historyShown;
    emit form_->Tray()->Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(balloons_.historyShown, shownBefore + 1);
    // Nothing waits any more: the tray goes still, the reminder stops, the list empties.
    agent_->SetVisitorState(waiting, 0);
    ASSERT_TRUE(Kestrum::Test::PumpUntil([&] { return !form_->ReminderActive(); },
                                         Kestrum::Test::WaitLimitMs(4000)));
    EXPECT_EQ(form_->Balloon().List().WaitingCount(), 0);
}

// The view menu's entries and the filter button by role: the list's sort menu, its key-list
// and column dialogs and its filter entry stay hidden for everybody; "显示队列" shows for an
// administrator only.
TEST_F(MainFormTest, ViewMenuEntriesAndTheFilterButtonByRole) {
    struct Row {
        int32_t role;
        std::map<std::string, bool> shown;
    };
    const std::map<std::string, bool> menu = {
        {"MenuItem_IsToolBar", true},
        {"MenuItem_IsStatusBar", true},
        {"MenuItem_FilterQueue", false},
        {"MainMenuItem_VisitorSort", false},
        {"N49", false},
        {"MainMenuItem_ShowGridRow", false},
    };
    Row rows[] = {{Operator::kRoleAdministrator, menu}, {Operator::kRoleOperator, menu}};
    rows[0].shown["ToolButton_Filter"] = true;
    rows[1].shown["ToolButton_Filter"] = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role);
        me_->Role = row.role;
        Make();
        for (const auto& [name, shown] : row.shown) {
            QAction* action = form_->Action(name);
            ASSERT_NE(action, nullptr) << name;
            EXPECT_EQ(action->isVisible(), shown) << name;
        }
        EXPECT_EQ(form_->Action("ToolButton_Filter")->text(), QString::fromUtf8("显示队列"));
        EXPECT_TRUE(form_->ToolBar4()->actions().contains(form_->Action("ToolButton_Filter")));
        form_.reset();
    }
    // The view menu holds the list's entries in this order, the sort menu with its actions.
    Make();
    QMenu* view = nullptr;
    for (QAction* a : form_->menuBar()->actions())
        if (a->text() == QString::fromUtf8("查看(&V)")) view = a->menu();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> names;
    for (QAction* a : view->actions())
        if (!a->isSeparator()) names.push_back(a->objectName().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"MenuItem_IsToolBar", "MenuItem_IsStatusBar",
                                               "MenuItem_FilterQueue", "MainMenuItem_VisitorSort",
                                               "N49", "MainMenuItem_ShowGridRow"}));
    QMenu* sort = form_->Action("MainMenuItem_VisitorSort")->menu();
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->title(), QString::fromUtf8("访客排序"));
    EXPECT_EQ(sort->actions().size(), 14);  // "多信息排序" and the thirteen sort actions
    for (const char* name :
         {"MainMenuItem_MultMsgSort", "ActionSortByState", "MenuItem_GridAutoSort",
          "Menu_CopyV_Name", "Menu_CopyV_IP", "Menu_CopyV_Allinfo"})
        EXPECT_NE(form_->Action(name), nullptr) << name;
    // Outside edition 2 the edition hides the login-name copy entry.
    EXPECT_FALSE(form_->Action("Menu_CopyV_LoginName")->isVisible());
}

// The logo opens the customer's home page, and only a web address.
TEST_F(MainFormTest, TheLogoOpensOnlyAWebAddress) {
    std::vector<std::string> opened;
    WebPageOpener::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Make();
    auto* logo = form_->findChild<QToolButton*>("Image1");
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->accessibleName().isEmpty());
    logo->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], form_->Links()->DefaultUrl());

    struct Row {
        const char* home;
        bool opens;
    } rows[] = {
        {"http://www.example.com/", true},     {"HTTPS://www.example.com/a?b=1", true},
        {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
        {"ftp://www.example.com/", false},     {"", false},
        {"http://www.example.com/a b", false}, {"www.example.com", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.home);
        opened.clear();
        PluginLinks links(row.home);
        EXPECT_EQ(links.OpenLogo(), row.opens);
        EXPECT_EQ(opened.size(), row.opens ? 1u : 0u);
    }
    WebPageOpener::SetOpener(nullptr);
}

// The custom font with its colour goes to both chat inputs and into [Font] FontStyle, and is
// read back from there by the next window; the default font leaves the text alone.
TEST_F(MainFormTest, TheInputFontAndItsColourAreStoredAndReadBack) {
    auto& config = AppConfig::FontConfig::Instance();
    config.SetFontStyle("");
    config.SetIsDefault(false);
    Make();
    InputFontControl& font = *form_->InputFont();
    FaceTextEdit* input = form_->OperatorChat()->Input();

    // Cancel changes nothing.
    font.SetChooser([](QWidget*, const AppConfig::InputFontStyle&) { return std::nullopt; });
    font.MenuItemSetFontClick();
    EXPECT_EQ(config.GetFontStyle(), "");

    AppConfig::InputFontStyle chosen;
    chosen.name = "Noto Sans CJK SC";
    chosen.size = 72;  // beyond the dialog's range
    chosen.colour = 0x008000;
    chosen.bold = true;
    AppConfig::InputFontStyle offered;
    font.SetChooser([&](QWidget*, const AppConfig::InputFontStyle& start) {
        offered = start;
        return chosen;
    });
    // The operator chat's font button runs the same choice.
    form_->OperatorChat()->FontButton()->click();
    EXPECT_EQ(offered, AppConfig::DefaultInputFontStyle());  // nothing was stored before
    const std::string stored = "Charset=134,Color=clGreen,Name=Noto Sans CJK SC,Size=36,fsBold=1,";
    EXPECT_EQ(config.GetFontStyle(), stored);
    EXPECT_FALSE(config.GetIsDefault());
    EXPECT_TRUE(form_->Action("MenuItemSetFont")->isChecked());
    EXPECT_EQ(input->font().pointSize(), 36);
    EXPECT_TRUE(input->font().bold());
    EXPECT_EQ(input->TextColour(), QColor(0, 0x80, 0));
    EXPECT_EQ(form_->OperatorChat()->InputFont().colour, 0x008000u);  // the sent line's colour

    // The next window takes the stored font.
    form_.reset();
    Make();
    input = form_->OperatorChat()->Input();
    EXPECT_EQ(form_->InputFont()->Current().name, "Noto Sans CJK SC");
    EXPECT_EQ(input->font().pointSize(), 36);
    EXPECT_EQ(input->TextColour(), QColor(0, 0x80, 0));

    // The default font: the inputs change, the stored text stays; the next window starts with
    // the default font.
    form_->Action("MenuDefaultFont")->trigger();
    EXPECT_TRUE(config.GetIsDefault());
    EXPECT_EQ(config.GetFontStyle(), stored);
    EXPECT_EQ(input->font().pointSize(), 10);
    EXPECT_FALSE(input->TextColour().isValid());
    form_.reset();
    Make();
    EXPECT_EQ(form_->InputFont()->Current(), AppConfig::DefaultInputFontStyle());
    EXPECT_TRUE(form_->Action("MenuDefaultFont")->isChecked());

    // A stored text that cannot be read leaves the inputs as they are made.
    config.SetIsDefault(false);
    config.SetFontStyle("Name=Arial,Size=huge");
    form_.reset();
    Make();
    EXPECT_NE(form_->OperatorChat()->Input()->font().family(), QString("Arial"));
    config.SetFontStyle("");
}

// Every tool button of the picture table that the window and its panes registered has its
// picture from the icon theme, the chat pane's buttons included.
TEST_F(MainFormTest, TheToolButtonsHavePictures) {
    Make(false, true);
    int withPicture = 0;
    for (const auto& [name, theme] : ToolBarIconTable()) {
        QAction* action = form_->Action(name);
        if (!action) continue;
        EXPECT_FALSE(action->icon().isNull()) << name << " " << theme;
        ++withPicture;
    }
    EXPECT_GE(withPicture, 20);
    for (QAction* action : form_->ToolBar4()->actions()) {
        if (action->isSeparator()) continue;
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    }
}

// The font dialog keeps the colour it starts with, shows it to a screen reader, and its
// "默认颜色" goes back to the desktop's text colour.
TEST_F(MainFormTest, TheFontDialogCarriesTheColour) {
    AppConfig::InputFontStyle start;
    start.size = 12;
    start.colour = 0x123456;
    struct Row {
        bool resetColour;
        std::optional<uint32_t> colour;
        const char* shown;
    } rows[] = {{false, 0x123456u, "颜色: #123456"}, {true, std::nullopt, "颜色: 默认颜色"}};
    for (const Row& row : rows) {
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (row.resetColour) {
                for (auto* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == QString::fromUtf8("默认颜色")) b->click();
            }
            shown = dialog->findChild<QPushButton*>("Button_FontColour")->accessibleName();
            dialog->accept();
        });
        const auto chosen = InputFontControl::RunDialog(nullptr, start);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(shown, QString::fromUtf8(row.shown));
        EXPECT_EQ(chosen->colour, row.colour);
        EXPECT_EQ(chosen->size, 12);
    }
}

TEST_F(MainFormTest, PanesReachTheStatusTextAndEmptyTheVisitorDetails) {
    Make();
    MainWindowServices& services = form_->Services();
    const QString fetching = QString::fromUtf8("正在获取历史对话详细信息...");
    services.ShowStatusText(fetching.toStdString());
    EXPECT_EQ(form_->StatusPanelText(0), fetching);
    // A screen reader reads the text the panel shows.
    EXPECT_EQ(form_->StatusBar1()->Panel(0)->accessibleName(), fetching);
    // So does the online-operator count the operator tree composes.
    const QString online = QString::fromUtf8("在线客服数：7");
    services.ShowOnlineOperatorCount(online.toStdString());
    EXPECT_EQ(form_->StatusBar1()->Panel(10)->text(), online);
    EXPECT_EQ(form_->StatusBar1()->Panel(10)->accessibleName(), online);

    Visitor* v = AddVisitor("v1", 2);
    v->EditDetails().Orders["v1"] = {Visitor::OrderRow{{"DispatchNo", "D1"}}};
    auto* profile = form_->findChild<QTableWidget*>("AdvColumnGrid_Visdetails");
    auto* orders = form_->findChild<QTableWidget*>("AdvColumnGrid_LastOrders");
    ASSERT_TRUE(profile && orders);
    services.ShowVisitorDetails(v);
    services.ShowOrders(v);
    EXPECT_EQ(profile->item(3, 1)->text(), QString("v1"));
    EXPECT_EQ(orders->item(0, 1)->text(), QString("D1"));
    // The last chat tab closed: nothing of the visitor stays in the details.
    services.ShowVisitorDetails(nullptr);
    services.ShowOrders(nullptr);
    EXPECT_EQ(profile->item(3, 1)->text(), QString());
    EXPECT_EQ(orders->item(0, 1)->text(), QString());
}

}  // namespace
