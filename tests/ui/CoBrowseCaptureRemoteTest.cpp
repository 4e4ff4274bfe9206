// Co-browsing, screen capture and remote assistance in the main window over a session on
// the simulated chat server: the co-browse start and end and the aid page's request, one
// browser per visitor, the capture key and the capture sent, the remote-help buttons and
// the visitor's answers.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SimSessionFixture.h"
#include "knowledge/CannedUrl.h"
#include "platform/Dialogs.h"
#include "platform/RemoteHelpLauncher.h"
#include "protocol/up/HalvexRemoteHelpForOperator.h"
#include "protocol/up/RemoteStep.h"
#include "session/BusinessAgent.h"
#include "sim/ScenarioTwoVisitors.h"
#include "sim/SimCoBrowse.h"
#include "support/JpegDecode.h"
#include "support/WaitLimit.h"
#include "ui/capture/CaptureOverlay.h"
#include "ui/capture/CaptureTipStrip.h"
#include "ui/capture/ScreenCaptureController.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/cobrowse/CoBrowse.h"
#include "ui/cobrowse/SelectUrlDialog.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/main/TMainForm.h"
#include "ui/main/shell/MainTray.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/ChatView.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// How the server answers the pick of one of the two asking visitors.
const char* kPickAnswers = R"SCRIPT(
on 308
  +200 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID
end
)SCRIPT";

std::string Script() {
    return std::string(Sim::TwoAskingVisitorsScript()) + kPickAnswers;
}

class ChatHelpersRoad : public Kestrum::Velquin::Test::SimSessionFixture {
protected:
    void SetUp() override {
        SimSessionFixture::SetUp();
        if (HasFatalFailure()) return;
        dialogs_ = new Platform::RecordingDialogs;
        Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs_));
        auto launcher = std::make_unique<Platform::RecordingRemoteHelpLauncher>();
        launcher_ = launcher.get();
        Platform::SetRemoteHelpLauncher(std::move(launcher));
    }
    void TearDown() override {
        SimSessionFixture::TearDown();
        Platform::SetRemoteHelpLauncher(nullptr);
        Platform::SetDialogs(nullptr);
    }
    // Starts co-browsing with v1 and shows its browser, once the page there is titled
    // `title`; `view` is that browser.
    void ShowCoBrowsedPage(const std::string& title, QWebEngineView*& view) {
        StartCoBrowse("http://shop.example/");
        ASSERT_TRUE(PumpUntil([&] { return v1_->CoBrowsing; }));
        CoBrowse* cb = pane_->CoBrowsing();
        view = cb->FindHelpBrowser("v1");
        ASSERT_NE(view, nullptr);
        cb->Pages()->setCurrentIndex(1);
        ASSERT_TRUE(PumpUntil([&] { return view->page()->title().toStdString() == title; },
                              Kestrum::Test::WaitLimitMs(30000)))
            << view->page()->title().toStdString();
    }
    // Clicks the middle of `view` until its page's title is no longer `before`: a click that
    // comes before the page is drawn goes nowhere.
    static bool ClickUntilTitleLeaves(QWebEngineView* view, const std::string& before) {
        const auto clicked = [&] {
            if (view->focusProxy())
                QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, view->rect().center());
            return PumpUntil([&] { return view->page()->title().toStdString() != before; },
                             Kestrum::Test::WaitLimitMs(1000));
        };
        return PumpUntil(clicked, Kestrum::Test::WaitLimitMs(20000));
    }
    // The window over the server's visitors v1 and v2, both chatting with me.
    void OpenWindowWithTwoChats() {
        Sim::ScenarioOptions options;
        options.me = "op1";
        std::string error;
        ASSERT_TRUE(sim_.PlayScenario(Script(), options, &error)) << error;
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        form_ = new TMainForm(agent_.get(), parts);
        form_->show();
        pane_ = form_->ChatPane();
        ASSERT_NE(pane_, nullptr);
        for (const char* id : {"v1", "v2"}) {
            ASSERT_TRUE(PumpUntil([&] {
                Visitor* v = agent_->FindVisitor(id);
                return v && v->GetState() == 1;
            })) << id;
            agent_->ActionPickVisitor(agent_->FindVisitor(id));
            ASSERT_TRUE(PumpUntil([&] { return agent_->FindVisitor(id)->GetState() == 2; })) << id;
            // The chat's tab opens at the list's next pass.
            ASSERT_TRUE(PumpUntil([&] { return pane_->Tabs().Find(id) >= 0; })) << id;
        }
        v1_ = agent_->FindVisitor("v1");
        v2_ = agent_->FindVisitor("v2");
        Show(v1_);
        // The record pane asks for v1's contact card, whose name ("张三", the simulated
        // record server's first card) then names the visitor; the captions below are made
        // after that.
        ASSERT_TRUE(PumpUntil([&] { return v1_->GetShowName() == "张三"; }))
            << v1_->GetShowName();
    }
    // The co-browse tab's caption for a visitor: its shown name (a contact card's name once
    // the record server gave it one).
    static QString CoBrowseCaption(const Visitor* visitor) {
        return QString::fromStdString("协同浏览[" + visitor->GetShowName() + "]");
    }
    // Looks at `visitor` as a click on its chat tab does, so the tabs keep it current.
    void Show(Visitor* visitor) {
        pane_->ActivateVisitorChatTab(*visitor);
        ASSERT_EQ(agent_->GetCurVisitor(), visitor);
    }
    // Starts co-browsing `address` for the current visitor through the panel.
    void StartCoBrowse(const QString& address) {
        CoBrowse* cb = pane_->CoBrowsing();
        // While a co-browse runs the button ends it; the panel left open starts again.
        if (agent_->GetCurVisitor()->CoBrowsing)
            cb->Panel()->show();
        else if (cb->Panel()->isHidden())
            cb->ActionHelpBrowseExecute();
        ASSERT_FALSE(cb->Panel()->isHidden());
        cb->Combo()->setEditText(address);
        ASSERT_TRUE(cb->BeginButton()->isEnabled());
        cb->BeginButton()->click();
        EXPECT_TRUE(cb->Panel()->isHidden());
    }

    Platform::RecordingDialogs* dialogs_ = nullptr;
    Platform::RecordingRemoteHelpLauncher* launcher_ = nullptr;
    ChatWorkspace* pane_ = nullptr;
    Visitor* v1_ = nullptr;
    Visitor* v2_ = nullptr;
};

TEST_F(ChatHelpersRoad, CoBrowsingStartsOpensTheAidPageWithTheCookieAndEndsWithTheSameId) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    Sim::SimCoBrowse server(sim_);
    server.Serve("cb_42-x");
    CoBrowse* cb = pane_->CoBrowsing();
    // A blank address cannot start.
    cb->ActionHelpBrowseExecute();
    cb->Combo()->setEditText("   ");
    EXPECT_FALSE(cb->BeginButton()->isEnabled());

    StartCoBrowse("  http://shop.example/item-7  ");
    ASSERT_TRUE(sim_.WaitForCmd(550, 1, Kestrum::Test::WaitLimitMs(10000)));
    const Sim::RecordedRequest start = sim_.RequestsFor(550)[0];
    EXPECT_EQ(start.Param("visitorID"), "v1");
    EXPECT_EQ(start.Param("url"), "http://shop.example/item-7");
    ASSERT_TRUE(PumpUntil([&] { return v1_->CoBrowsing; }));
    EXPECT_EQ(v1_->Details().CoBrowseId, "cb_42-x");
    EXPECT_EQ(form_->Action("ToolButton_HelpBrowse")->text(), "关闭协同");
    ASSERT_EQ(cb->BrowserCount(), 1u);
    EXPECT_TRUE(cb->Pages()->isTabVisible(1));
    EXPECT_EQ(cb->Pages()->tabText(1), CoBrowseCaption(v1_));

    // The browser asks for the aid page: the ID in the query, the session as the cookie only.
    ASSERT_TRUE(PumpUntil([&] { return !server.AidPageRequests().empty(); },
                          Kestrum::Test::WaitLimitMs(30000)));
    const Sim::RecordedRequest aid = server.AidPageRequests()[0];
    EXPECT_EQ(aid.Param("cid"), "cb_42-x");
    EXPECT_EQ(aid.path, Sim::SimCoBrowse::kAidPagePath);
    EXPECT_EQ(aid.query.find("jsessionid"), std::string::npos) << aid.query;
    EXPECT_NE(aid.Header("Cookie").find("JSESSIONID=" + controller_->GetSessionId()),
              std::string::npos)
        << aid.Header("Cookie");

    // Ending asks first, then sends the ID the start returned.
    dialogs_->answer = Platform::Box::kIdNo;
    cb->ActionHelpBrowseExecute();
    EXPECT_EQ(sim_.CountCmd(555), 0u);
    dialogs_->answer = Platform::Box::kIdYes;
    cb->ActionHelpBrowseExecute();
    ASSERT_TRUE(sim_.WaitForCmd(555, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(sim_.RequestsFor(555)[0].Param("cid"), "cb_42-x");
    ASSERT_TRUE(PumpUntil([&] { return !v1_->CoBrowsing; }));
    EXPECT_EQ(cb->BrowserCount(), 0u);
    EXPECT_FALSE(cb->Pages()->isTabVisible(1));
    EXPECT_EQ(form_->Action("ToolButton_HelpBrowse")->text(), "协同浏览");

    // A reply that is no plain token starts nothing and opens no page.
    server.Serve("x/../../other?a=1");
    const size_t aidRequests = server.AidPageRequests().size();
    StartCoBrowse("http://shop.example/");
    ASSERT_TRUE(PumpUntil([&] { return !dialogs_->asked.empty(); }));
    EXPECT_EQ(dialogs_->asked.back().text, "协同浏览失败!");
    EXPECT_FALSE(v1_->CoBrowsing);
    EXPECT_EQ(cb->BrowserCount(), 0u);
    QTest::qWait(300);
    EXPECT_EQ(server.AidPageRequests().size(), aidRequests);
}

TEST_F(ChatHelpersRoad, EachVisitorKeepsItsOwnBrowserAndOnlyTheOneLookedAtShows) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    Sim::SimCoBrowse server(sim_);
    server.Serve("one");
    StartCoBrowse("http://a.example/");
    ASSERT_TRUE(PumpUntil([&] { return v1_->CoBrowsing; }));
    Show(v2_);
    server.Serve("two");
    StartCoBrowse("http://b.example/");
    ASSERT_TRUE(PumpUntil([&] { return v2_->CoBrowsing; }));
    CoBrowse* cb = pane_->CoBrowsing();
    ASSERT_EQ(cb->BrowserCount(), 2u);

    auto browserOf = [&](const std::string& id) {
        QWebEngineView* view = cb->FindHelpBrowser(id);
        EXPECT_NE(view, nullptr) << id;
        return view;
    };
    QWebEngineView* second = browserOf("v2");
    QWebEngineView* first = browserOf("v1");
    ASSERT_NE(first, second);
    // Switching visitors and resizing show only the visitor's own page; the other browser
    // lives on, hidden, with its page.
    Show(v1_);
    EXPECT_EQ(cb->FindHelpBrowser("v1"), first);
    cb->Browsers()->resize(640, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(cb->Browsers()->currentWidget(), first);
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(cb->Pages()->tabText(1), CoBrowseCaption(v1_));
    // Both pages were asked for, each with its own ID.
    ASSERT_TRUE(PumpUntil([&] { return server.AidPageRequests().size() >= 2; },
                          Kestrum::Test::WaitLimitMs(30000)));
    std::set<std::string> ids;
    for (const auto& request : server.AidPageRequests()) ids.insert(request.Param("cid"));
    EXPECT_EQ(ids, (std::set<std::string>{"one", "two"}));
    EXPECT_TRUE(second->page()->requestedUrl().query().contains("cid=two"))
        << second->page()->requestedUrl().toString().toStdString();
    EXPECT_TRUE(first->page()->requestedUrl().query().contains("cid=one"));
    Show(v2_);
    EXPECT_EQ(cb->Browsers()->currentWidget(), second);
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(cb->Pages()->tabText(1), CoBrowseCaption(v2_));

    // Starting again for a visitor already co-browsing asks first, then sends a new start
    // and keeps the one browser.
    dialogs_->answer = Platform::Box::kIdYes;
    const size_t starts = sim_.CountCmd(550);
    server.Serve("two-b");
    StartCoBrowse("http://b.example/again");
    ASSERT_TRUE(sim_.WaitForCmd(550, starts + 1, Kestrum::Test::WaitLimitMs(10000)));
    ASSERT_TRUE(PumpUntil([&] { return v2_->Details().CoBrowseId == "two-b"; }));
    EXPECT_EQ(cb->BrowserCount(), 2u);
    EXPECT_EQ(cb->FindHelpBrowser("v2"), second);
    EXPECT_EQ(dialogs_->shown.back().text,
              "已给该访客发送过协同浏览请求,是否需要再次发送协同浏览请求?");

    // A participant of a multi-party chat (state 18) cannot co-browse.
    agent_->SetVisitorState(v2_, 18);
    agent_->Events().CurVisitorStateChanged.Raise();
    EXPECT_FALSE(form_->ControlEnabled("ToolButton_HelpBrowse"));
    cb->ActionHelpBrowseExecute();
    EXPECT_TRUE(cb->Panel()->isHidden());
    // The tab follows the chat pane's state rule: a co-browsing visitor shows it in a chat of
    // mine or one I started, not in one I only joined; the browser lives on meanwhile.
    EXPECT_FALSE(cb->Pages()->isTabVisible(1));
    EXPECT_EQ(cb->FindHelpBrowser("v2"), second);
    agent_->SetVisitorState(v2_, 19);
    agent_->Events().CurVisitorStateChanged.Raise();
    EXPECT_TRUE(cb->Pages()->isTabVisible(1));
    // Out of the multi-party chat the button can be used again.
    EXPECT_TRUE(form_->ControlEnabled("ToolButton_HelpBrowse"));
}

// A co-browsed page that wants to stay, and that had the operator's click (after which the
// engine asks before leaving it), is left without a word for the console's next load of
// that browser: the page of a new start for the same visitor. The page's own questions stay
// silent and answered "cancel", also one with the engine's leave text.
TEST_F(ChatHelpersRoad, TheConsolesNextLoadLeavesACoBrowsedPageThatWantsToStay) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    Sim::SimCoBrowse server(sim_);
    const auto serveStayingPage = [&] {
        sim_.ServeFile(
            Sim::SimCoBrowse::kAidPagePath, "text/html; charset=utf-8",
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>loading</title></head>"
            "<body style='margin:0'><div style='position:fixed;left:0;top:0;right:0;bottom:0'"
            " onclick='document.title = \"clicked \" + confirm(\"确定删除这条记录吗?\") + \" \" +"
            " confirm(\"Are you sure you want to leave this page? Changes that you made may"
            " not be saved.\")'></div><script>"
            "window.onbeforeunload = function(e) { e.preventDefault(); e.returnValue = 'stay';"
            "  return 'stay'; };"
            "document.title = 'cid ' + new URLSearchParams(location.search).get('cid');"
            "</script></body></html>");
    };
    server.Serve("one");
    serveStayingPage();
    QWebEngineView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowCoBrowsedPage("cid one", view));
    CoBrowse* cb = pane_->CoBrowsing();
    const auto title = [&] { return view->page()->title().toStdString(); };
    ASSERT_TRUE(ClickUntilTitleLeaves(view, "cid one")) << title();
    EXPECT_EQ(title(), "clicked false false");

    dialogs_->answer = Platform::Box::kIdYes;  // "send the request again?"
    server.Serve("two");
    serveStayingPage();
    StartCoBrowse("http://shop.example/again");
    ASSERT_TRUE(PumpUntil([&] { return v1_->Details().CoBrowseId == "two"; }));
    EXPECT_EQ(cb->FindHelpBrowser("v1"), view);
    EXPECT_TRUE(PumpUntil([&] { return title() == "cid two"; }, Kestrum::Test::WaitLimitMs(15000)))
        << title();
}

// The co-browsed page opens no window for its script (a window opened as it loads), but a
// link with a target that the operator clicks goes to the desktop's browser, once.
TEST_F(ChatHelpersRoad, ACoBrowsedPagesLinkWithATargetOpensInTheBrowserOnTheOperatorsClick) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    std::vector<std::string> opened;
    WebPageOpener::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    struct OpenerReset {
        ~OpenerReset() { WebPageOpener::SetOpener(nullptr); }
    } openerReset;
    Sim::SimCoBrowse server(sim_);
    const std::string link = sim_.BaseUrl() + "/shop/item.html";
    server.Serve("one");
    sim_.ServeFile(Sim::SimCoBrowse::kAidPagePath, "text/html; charset=utf-8",
                   "<!DOCTYPE html><html><head><meta charset='utf-8'><title>shop</title></head>"
                   "<body style='margin:0'><a target='_blank' href='" + link +
                       "' onclick='document.title = \"clicked\"'"
                       " style='position:fixed;left:0;top:0;right:0;bottom:0'>item</a><script>"
                       "window.open('" + link + "?scripted');"
                       "</script></body></html>");
    QWebEngineView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowCoBrowsedPage("shop", view));
    ASSERT_TRUE(ClickUntilTitleLeaves(view, "shop")) << view->page()->title().toStdString();
    EXPECT_EQ(view->page()->title().toStdString(), "clicked");
    PumpUntil([&] { return !opened.empty(); }, Kestrum::Test::WaitLimitMs(10000));
    PumpUntil([] { return false; }, 1000);  // and no more
    EXPECT_EQ(opened, std::vector<std::string>{link});
}

// The address panel belongs to the visitor it was opened for: another visitor's chat, or
// the same visitor's next state, finds it closed unless that visitor co-browses in a chat
// of mine.
TEST_F(ChatHelpersRoad, TheAddressPanelClosesWhenTheVisitorLookedAtDoesNotCoBrowse) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    CoBrowse* cb = pane_->CoBrowsing();
    cb->ActionHelpBrowseExecute();
    ASSERT_FALSE(cb->Panel()->isHidden());
    cb->Combo()->setEditText("http://for-v1.example/");
    Show(v2_);
    EXPECT_TRUE(cb->Panel()->isHidden());
    EXPECT_TRUE(form_->ControlEnabled("ToolButton_HelpBrowse"));
    cb->ActionHelpBrowseExecute();
    ASSERT_FALSE(cb->Panel()->isHidden());
    agent_->Events().CurVisitorStateChanged.Raise();
    EXPECT_TRUE(cb->Panel()->isHidden());
}

TEST_F(ChatHelpersRoad, TheCannedLinkPickerOffersTheLinksAndTheDropDownTheVisitedPages) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    auto library = std::make_unique<CannedUrl>();
    auto* root = library->AddRootFolder();
    auto* link = CannedUrl::AddEntry(*root);
    link->na = "首页";
    link->url = "http://shop.example/";
    CannedUrl::AddFolder(*root, "空文件夹");
    agent_->CannedUrlLibrary = std::move(library);
    SelectUrlDialog dialog(agent_->CannedUrlLibrary.get());
    QTreeWidget* tree = dialog.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "the root folder has no node of its own";
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "首页");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "空文件夹");
    emit tree->itemClicked(tree->topLevelItem(1), 0);
    EXPECT_EQ(dialog.UrlField()->text(), "http://") << "a folder changes nothing";
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(dialog.UrlField()->text(), "http://shop.example/");

    CoBrowse* cb = pane_->CoBrowsing();
    cb->chooseCannedUrl = [] { return std::string("http://shop.example/"); };
    cb->ActionHelpBrowseExecute();
    cb->Button_GetSelectHelpBrowseURLClick();
    EXPECT_EQ(cb->Combo()->currentText(), "http://shop.example/");
    v1_->TracingList = {{"http://a.example/1", "A", "", 1, 0},
                        {"http://a.example/2", "B", "", 1, 0}};
    cb->ComboBox_HelpBrowseDropDown();
    ASSERT_EQ(cb->Combo()->count(), 2);
    EXPECT_EQ(cb->Combo()->itemText(1), "http://a.example/2");
    EXPECT_EQ(cb->Combo()->currentText(), "http://shop.example/") << "the typed text stays";
}

// A desktop of two screens, the second left of the primary: each screen one colour.
QImage TwoScreens(QRect& geometry) {
    geometry = QRect(-400, 0, 1040, 480);
    QImage picture(geometry.size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 400, 300), QColor(200, 20, 20));    // the left screen
    painter.fillRect(QRect(0, 300, 400, 180), Qt::black);            // below it: nothing
    painter.fillRect(QRect(400, 0, 640, 480), QColor(20, 20, 200));  // the primary
    return picture;
}

TEST_F(ChatHelpersRoad, TheCaptureKeyFreezesTheDesktopAndTheSelectionGoesToTheVisitor) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    std::filesystem::create_directories(folder_->File("Files/Capture"));
    ScreenCaptureController* capture = pane_->Capture();
    capture->grabDesktop = TwoScreens;
    capture->hideDelayMs = 10;
    ASSERT_TRUE(capture->HideMainWindowItem()->isChecked());

    // Ctrl+Alt+D reaches the capture: the window leaves, the frozen desktop shows.
    form_->activateWindow();
    QTest::keyClick(form_.data(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    CaptureOverlay* overlay = capture->Overlay();
    ASSERT_TRUE(PumpUntil([&] { return overlay->isVisible(); }, Kestrum::Test::WaitLimitMs(5000)));
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(overlay->geometry(), QRect(-400, 0, 1040, 480));
    EXPECT_TRUE(capture->Strip()->isVisible());
    EXPECT_FALSE(capture->Strip()->SendButton()->isVisibleTo(capture->Strip()));

    // A click without moving selects nothing; a drag from bottom-right to top-left does.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(overlay->SelectionRect().isEmpty());
    EXPECT_FALSE(capture->Strip()->SendButton()->isVisibleTo(capture->Strip()));
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(500, 200));
    QTest::mouseMove(overlay, QPoint(350, 150));
    QTest::mouseMove(overlay, QPoint(300, 100));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(overlay->SelectionRect(), QRect(300, 100, 200, 100));
    EXPECT_TRUE(capture->Strip()->SendButton()->isVisibleTo(capture->Strip()));

    capture->Strip()->SendButton()->click();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(form_->isVisible()) << "the window comes back";
    ASSERT_TRUE(sim_.WaitForCmd(331, 1, Kestrum::Test::WaitLimitMs(10000)))
        << "the picture was pushed";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_->File("Files/Capture")))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find(".JPEG"), std::string::npos);
    // The picture is the selection: the left screen's red, then the primary's blue.
    const Kestrum::Test::DecodedJpeg look = Kestrum::Test::DecodeJpeg(files[0]);
    ASSERT_EQ(look.width, 200);
    ASSERT_EQ(look.height, 100);
    EXPECT_FALSE(look.progressive);
    EXPECT_GT(look.At(40, 50, 0), 150);
    EXPECT_GT(look.At(160, 50, 2), 150);

    // A second capture within the same second keeps the first picture.
    capture->ToolButton_CaptureClick();
    ASSERT_TRUE(PumpUntil([&] { return overlay->isVisible(); }, Kestrum::Test::WaitLimitMs(5000)));
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(overlay, QPoint(60, 40));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(60, 40));
    // A double click inside the selection sends it.
    QTest::mouseDClick(overlay, Qt::LeftButton, {}, QPoint(30, 20));
    ASSERT_TRUE(sim_.WaitForCmd(331, 2, Kestrum::Test::WaitLimitMs(10000)));
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder_->File("Files/Capture")))
        ++count;
    EXPECT_EQ(count, 2u);
}

// A fresh installation (or one whose folder was removed) has no "Files/Capture": the
// capture makes it and goes out.
TEST_F(ChatHelpersRoad, ACaptureMakesItsMissingFolder) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    std::filesystem::remove_all(folder_->File("Files"));
    ScreenCaptureController* capture = pane_->Capture();
    capture->grabDesktop = TwoScreens;
    capture->HideMainWindowItem()->setChecked(false);
    capture->ToolButton_CaptureClick();
    ASSERT_TRUE(capture->Overlay()->isVisible());
    capture->SendCapture(QRect(0, 0, 40, 40));
    EXPECT_TRUE(dialogs_->shown.empty()) << "no box: the folder is made";
    ASSERT_TRUE(sim_.WaitForCmd(331, 1, Kestrum::Test::WaitLimitMs(10000)))
        << "the picture was pushed";
    ASSERT_TRUE(std::filesystem::is_directory(folder_->File("Files/Capture")));
    EXPECT_FALSE(std::filesystem::is_empty(folder_->File("Files/Capture")));
}

// The capture sent shows in the visitor's chat: its line names the file written, and the
// chat page shows that file.
TEST_F(ChatHelpersRoad, ASentCaptureShowsInTheVisitorsChat) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    std::filesystem::create_directories(folder_->File("Files/Capture"));
    ScreenCaptureController* capture = pane_->Capture();
    capture->grabDesktop = TwoScreens;
    capture->HideMainWindowItem()->setChecked(false);
    capture->ToolButton_CaptureClick();
    ASSERT_TRUE(capture->Overlay()->isVisible());
    capture->SendCapture(QRect(10, 10, 60, 40));
    ASSERT_TRUE(sim_.WaitForCmd(331, 1, Kestrum::Test::WaitLimitMs(10000)))
        << "the picture was pushed";
    std::string file;
    for (const auto& entry : std::filesystem::directory_iterator(folder_->File("Files/Capture")))
        file = entry.path().string();
    ASSERT_FALSE(file.empty());
    // The stored line keeps the file's full path.
    ASSERT_NE(v1_->CurChat, nullptr);
    bool named = false;
    for (const auto& item : v1_->CurChat->Items)
        named = named || item.Text.find("<img src='" + file + "'") != std::string::npos;
    EXPECT_TRUE(named) << file;

    ChatView* display = pane_->Display();
    ASSERT_NE(display, nullptr);
    const QString script =
        "(function(){var s=Array.from(document.images).filter(i=>i.getAttribute('src')==" +
        QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromStdString(file)})
                              .toJson(QJsonDocument::Compact)) +
        "[0]);return s.length?s[s.length-1].naturalWidth:-1;})()";
    int width = -2;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (!display->HasWebView()) return false;
            bool done = false;
            display->WebView()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                                      [&](const QVariant& v) {
                                                          width = v.toInt();
                                                          done = true;
                                                      });
            PumpUntil([&] { return done; }, Kestrum::Test::WaitLimitMs(5000));
            return width == 60;
        },
        Kestrum::Test::WaitLimitMs(15000)))
        << "naturalWidth " << width;
}

TEST_F(ChatHelpersRoad, ACaptureThatCannotBeWrittenOrHasNoVisitorSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    ScreenCaptureController* capture = pane_->Capture();
    capture->grabDesktop = TwoScreens;
    capture->HideMainWindowItem()->setChecked(false);
    CaptureOverlay* overlay = capture->Overlay();
    // A file where the folder should be: it cannot be made. The box, nothing pushed, the
    // window closes.
    std::filesystem::remove_all(folder_->File("Files"));
    folder_->Write("Files", "not a folder");
    capture->ToolButton_CaptureClick();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_TRUE(form_->isVisible()) << "the window stays when it is not to hide";
    capture->SendCapture(QRect(0, 0, 40, 40));
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "无法创建截屏文件！");
    // The visitor left the sending states meanwhile: dropped silently.
    std::filesystem::remove(folder_->File("Files"));
    std::filesystem::create_directories(folder_->File("Files/Capture"));
    capture->ToolButton_CaptureClick();
    agent_->SetVisitorState(v1_, 3);
    capture->SendCapture(QRect(0, 0, 40, 40));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(folder_->File("Files/Capture")));
    QTest::qWait(200);
    EXPECT_EQ(sim_.CountCmd(331), 0u);
    // Escape and the strip's cancel close the window too.
    capture->ToolButton_CaptureClick();
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_FALSE(overlay->isVisible());
    capture->ToolButton_CaptureClick();
    capture->Strip()->CancelButton()->click();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(capture->Strip()->isVisible());
}

TEST_F(ChatHelpersRoad, TheTrayIconLeavesForTheCaptureAndComesBackHoweverItEnds) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    std::filesystem::create_directories(folder_->File("Files/Capture"));
    ScreenCaptureController* capture = pane_->Capture();
    capture->hideDelayMs = 10;
    CaptureOverlay* overlay = capture->Overlay();
    QSystemTrayIcon* tray = form_->Tray()->Icon();
    ASSERT_TRUE(tray->isVisible());
    int grabs = 0;
    bool trayShownAtGrab = true;
    bool grabFails = false;
    capture->grabDesktop = [&](QRect& geometry) {
        ++grabs;
        trayShownAtGrab = tray->isVisible();
        return grabFails ? QImage() : TwoScreens(geometry);
    };
    struct End {
        const char* name;
        std::function<void()> end;  // none: the grab fails, no capture window shows
    };
    const std::vector<End> ends = {
        {"sent",
         [&] {
             QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(10, 10));
             QTest::mouseMove(overlay, QPoint(60, 40));
             QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(60, 40));
             capture->Strip()->SendButton()->click();
         }},
        {"Escape", [&] { QTest::keyClick(overlay, Qt::Key_Escape); }},
        {"the strip's cancel", [&] { capture->Strip()->CancelButton()->click(); }},
        {"the right button", [&] { QTest::mouseClick(overlay, Qt::RightButton, {}, QPoint(5, 5)); }},
        {"the grab failed", {}},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.name);
        grabFails = !e.end;
        const int before = grabs;
        capture->ToolButton_CaptureClick();
        ASSERT_TRUE(PumpUntil([&] { return grabs > before; }, Kestrum::Test::WaitLimitMs(5000)));
        EXPECT_FALSE(trayShownAtGrab) << "the icon is not in the frozen picture";
        if (e.end) {
            ASSERT_TRUE(overlay->isVisible());
            EXPECT_FALSE(tray->isVisible());
            e.end();
        }
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_TRUE(tray->isVisible());
        EXPECT_TRUE(form_->isVisible());
    }
    ASSERT_TRUE(sim_.WaitForCmd(331, 1, Kestrum::Test::WaitLimitMs(10000)))
        << "the one sent capture was pushed";
}

TEST(CaptureTipStripTest, TheStripDodgesToTheOtherSideAndStaysPutOverItsButtons) {
    CaptureTipStrip strip;
    strip.ShowAt(QPoint(-400, 0), 0, 640);
    EXPECT_EQ(strip.pos(), QPoint(-400, 0));
    EXPECT_FALSE(strip.SendButton()->isVisibleTo(&strip));
    // The pointer resting on the strip arms the jump; aiming at a button disarms it.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), strip.mapToGlobal(QPointF(20, 20)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&strip, &move);
    EXPECT_TRUE(strip.DodgeTimer()->isActive());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(strip.CancelButton(), &enter);
    EXPECT_FALSE(strip.DodgeTimer()->isActive());
    // Right edge of the primary screen, then back to its left edge; the side is kept for
    // the next capture.
    strip.Dodge();
    EXPECT_EQ(strip.x(), 640 - 180);
    strip.Dodge();
    EXPECT_EQ(strip.x(), 0);
    strip.Dodge();
    strip.ShowAt(QPoint(0, 0), 0, 640);
    EXPECT_EQ(strip.Side(), 1);
    strip.Dodge();
    EXPECT_EQ(strip.x(), 0) << "it jumps to the side it was not on last";
}

TEST_F(ChatHelpersRoad, RemoteHelpStartsOnlyOnTheOperatorsWordAndAMissingProgramSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenWindowWithTwoChats());
    Sim::SimCoBrowse server(sim_);
    folder_->Write("Config.ini", "[RemoteHelp]\r\nInstallDir=/opt/halvex\r\n");

    // The visitor offers remote help: an invitation with its links, nothing started. Its
    // time stamps follow the scenario's, which are the wall clock's milliseconds.
    const int64_t later = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count() +
                          60000;
    server.QueueRemoteAnswer("v1", 2, later);
    ASSERT_TRUE(PumpUntil(
        [&] { return !v1_->CurChat->Items.empty() && !v1_->CurChat->Items.back().Links.empty(); }));
    EXPECT_TRUE(launcher_->starts.empty());
    const DecisionLink accept = v1_->CurChat->Items.back().Links[0];
    ASSERT_EQ(accept.LinkKind, DecisionLink::Kind::RemoteAccept);

    // A visitor's line forging the accept anchor starts nothing.
    pane_->OnChatDisplayClick("@Pc@33Accept");
    EXPECT_TRUE(launcher_->starts.empty());
    // The program does not start: reported, the visitor not told.
    launcher_->started = false;
    pane_->OnChatDisplayClick(accept.Token);
    EXPECT_EQ(launcher_->starts.size(), 1u);
    ASSERT_FALSE(dialogs_->asked.empty());
    EXPECT_EQ(dialogs_->asked.back().text.rfind("您安装Halvex远程协助软件出错", 0), 0u);
    QTest::qWait(200);
    EXPECT_EQ(sim_.CountCmd(HalvexRemoteHelpForOperator::kCode), 0u);
    // It starts: then the answer goes.
    launcher_->started = true;
    pane_->OnChatDisplayClick(accept.Token);
    ASSERT_EQ(launcher_->starts.size(), 2u);
    EXPECT_EQ(launcher_->starts[1].program, "/opt/halvex/bin/Halvex.exe");
    ASSERT_EQ(launcher_->starts[1].arguments.size(), 1u);
    EXPECT_EQ(launcher_->starts[1].arguments[0].rfind("-login_no_reg|", 0), 0u);
    ASSERT_TRUE(
        sim_.WaitForCmd(HalvexRemoteHelpForOperator::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(sim_.RequestsFor(HalvexRemoteHelpForOperator::kCode)[0].Param("type"), "1")
        << sim_.RequestsFor(HalvexRemoteHelpForOperator::kCode)[0].query;

    // The operator's own button: started, then type 2; the visitor's answers become lines.
    form_->Action("ToolButton2")->trigger();
    ASSERT_EQ(launcher_->starts.size(), 3u);
    ASSERT_TRUE(
        sim_.WaitForCmd(HalvexRemoteHelpForOperator::kCode, 2, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(sim_.RequestsFor(HalvexRemoteHelpForOperator::kCode)[1].Param("type"), "2");
    server.QueueRemoteAnswer("v1", 1, later + 1);
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& item : v1_->CurChat->Items)
            if (item.Text == "<font size='3' color='#999999'>访客已经接受了您的远程控制请求</font>")
                return true;
        return false;
    }));
    // The remote-control step carries fresh credentials; its button, placed only after the
    // remote assistance took its click, still reaches it.
    QAction remoto("远程协助");
    form_->Controls().Register("ToolButton_Remoto", &remoto);
    remoto.trigger();
    ASSERT_TRUE(sim_.WaitForCmd(RemoteStep::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_NE(sim_.RequestsFor(RemoteStep::kCode)[0].query.find("&step21&type1&"),
              std::string::npos);
    EXPECT_FALSE(v1_->Details().RemoteHelpSum.empty());
}

}  // namespace
