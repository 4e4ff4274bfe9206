#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "net/TFastServerDetector.h"
#include "session/webtabs/TWebPageNavigationManager.h"
#include "sim/SimChatServer.h"
#include "support/WaitLimit.h"
#include "ui/NullWindowServices.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/util/NewWindowCatcher.h"
#include "ui/util/WebOnlyPage.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/TWebPageFrame.h"

namespace Kestrum::Velquin {
namespace {

bool PumpFor(const std::function<bool()>& done, int timeoutMs = Kestrum::Test::WaitLimitMs(10000)) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

class FakeFrameHost : public Test::NullWindowServices {
public:
    void PlaceWebProgress() override { ++placed; }
    void SetWebProgress(int percent, bool visible) override {
        shown.push_back(visible ? percent : -1);
    }
    bool IsChatPageActive() const override { return chatActive; }
    int placed = 0;
    std::vector<int> shown;  // -1 hidden
    bool chatActive = false;
};

TEST(WebPageFrame, ProgressPositions) {
    struct Case {
        int progress, maximum, position;
    };
    const Case cases[] = {{0, 0, -1},  {5, 0, -1},      {5, -3, -1},
                          {0, 100, 0}, {33, 100, 33},   {1, 3, 33},
                          {2, 3, 66},  {100, 100, 100}, {2000000000, 2000000000, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(TWebPageFrame::ProgressPosition(c.progress, c.maximum), c.position)
            << c.progress << "/" << c.maximum;
    }
}

// The navigations a server's page may make: web addresses anywhere, the engine's own
// documents in sub-frames only, and no other scheme in any frame.
TEST(WebPageFrame, ServerPagesFollowWebAddressesAndTheEnginesOwnFramesOnly) {
    struct Case {
        const char* url;
        bool mainFrame, subFrame;
    };
    const Case cases[] = {
        {"https://a.example/p?q=1", true, true},
        {"HTTP://127.0.0.1:8080/", true, true},
        {"data:text/html,%3Cb%3Ex%3C%2Fb%3E", false, true},
        {"blob:http://127.0.0.1:8080/0b1e6a5c-6d2e-4c57-9d0e-3f1c2b7a8e90", false, true},
        {"blob:null/0b1e6a5c-6d2e-4c57-9d0e-3f1c2b7a8e90", false, true},
        {"about:blank", false, true},
        {"about:blank#top", false, true},
        {"about:srcdoc", false, true},
        {"about:version", false, false},
        {"mailto:someone@example.com", false, false},
        {"tel:+8612345678", false, false},
        {"file:///etc/passwd", false, false},
        {"qrc:/velquin/page.html", false, false},
        {"velquinx://open?item=7", false, false},
        {"javascript:alert(1)", false, false},
        {"database:data", false, false},
        {"http://", false, false},
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(MayNavigate(url, true), c.mainFrame) << c.url << " in the main frame";
        EXPECT_EQ(MayNavigate(url, false), c.subFrame) << c.url << " in a sub-frame";
    }
}

class WebPageFrameSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        ASSERT_TRUE(server_.Start());
        TFastServerDetector::GetInstance().SetFastUrl(server_.BaseUrl());
        LMUpMessage2Base::SetSessionIdSource([this] { return session_; });
        TWebPageNavigationManager::GetInstance().Reset();
    }
    void TearDown() override {
        LMUpMessage2Base::SetSessionIdSource(nullptr);
        TWebPageNavigationManager::GetInstance().Reset();
        server_.Stop();
    }
    size_t PageRequests(int cmd) const { return server_.RequestsFor(cmd).size(); }

    Sim::SimChatServer server_;
    std::string session_ = "SIMWEB7";
};

TEST_F(WebPageFrameSimTest, TabLoadsGoesBackAndForthAndFollowsTheSessionRule) {
    FakeFrameHost host;
    TWebPageFrame frame(&host);
    frame.SetPageType(1);  // chat history
    frame.resize(600, 400);
    frame.show();
    QWebEngineView* view = frame.Browser();
    auto title = [&] { return view->page()->title(); };

    frame.NavigateIfNeeded();
    EXPECT_EQ(host.placed, 1);
    ASSERT_TRUE(PumpFor([&] { return title() == "page 405"; })) << title().toStdString();
    auto requests = server_.RequestsFor(405);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/OperatorManagerServer;jsessionid=SIMWEB7");
    EXPECT_EQ(requests[0].Param("jsessionid"), "SIMWEB7");
    EXPECT_FALSE(frame.BackButton()->isEnabled());
    EXPECT_FALSE(frame.ForwardButton()->isEnabled());
    EXPECT_TRUE(PumpFor([&] { return !host.shown.empty() && host.shown.back() == -1; }));

    // The page's own link: back becomes possible.
    // A real click (a script's click would leave a history entry the back step skips).
    // On a loaded machine the first click can land before the page is laid out where the
    // script measured it: measure and click again until the link is followed.
    auto clickNext = [&] {
        QVariantList rect;
        bool got = false;
        view->page()->runJavaScript(
            "(function(){var r=document.getElementById('next').getBoundingClientRect();"
            "return [r.left+r.width/2,r.top+r.height/2];})()",
            [&](const QVariant& v) {
                rect = v.toList();
                got = true;
            });
        if (!PumpFor([&] { return got; }) || rect.size() != 2) return false;
        QTest::mouseClick(
            view->focusProxy(), Qt::LeftButton, {},
            QPoint(static_cast<int>(rect[0].toDouble()), static_cast<int>(rect[1].toDouble())));
        return PumpFor([&] { return title() == "page 405 sub"; }, Kestrum::Test::WaitLimitMs(3000));
    };
    bool followed = false;
    for (int attempt = 0; attempt < 5 && !followed; ++attempt)
        followed = clickNext() || title() == "page 405 sub";
    ASSERT_TRUE(followed) << title().toStdString();
    ASSERT_TRUE(PumpFor([&] { return frame.BackButton()->isEnabled(); }));
    EXPECT_FALSE(frame.ForwardButton()->isEnabled());
    frame.BackButton()->click();
    ASSERT_TRUE(PumpFor([&] { return title() == "page 405"; }))
        << title().toStdString() << " " << view->url().toString().toStdString();
    ASSERT_TRUE(PumpFor([&] { return frame.ForwardButton()->isEnabled(); }));
    EXPECT_FALSE(frame.BackButton()->isEnabled());

    // Showing the tab again in the same session loads nothing; the home button does, and
    // a new session does.
    const size_t before = PageRequests(405);
    frame.NavigateIfNeeded();
    PumpFor([] { return false; }, 200);
    EXPECT_EQ(PageRequests(405), before);
    frame.HomeButton()->click();
    ASSERT_TRUE(PumpFor([&] { return PageRequests(405) == before + 1; }));
    session_ = "SIMWEB8";
    frame.NavigateIfNeeded();
    ASSERT_TRUE(PumpFor([&] { return PageRequests(405) == before + 2; }));
    EXPECT_EQ(server_.RequestsFor(405).back().path, "/OperatorManagerServer;jsessionid=SIMWEB8");
}

// Before there is a session, showing the tab loads nothing; "主页" loads the page all the
// same, with the session ID empty; the first session then loads it on the next showing.
TEST_F(WebPageFrameSimTest, WithoutASessionOnlyTheHomeButtonLoadsThePage) {
    session_.clear();
    FakeFrameHost host;
    TWebPageFrame frame(&host);
    frame.SetPageType(1);  // chat history
    frame.show();
    frame.NavigateIfNeeded();
    PumpFor([] { return false; }, 200);
    EXPECT_EQ(PageRequests(405), 0u);
    frame.HomeButton()->click();
    ASSERT_TRUE(PumpFor([&] { return PageRequests(405) == 1; }));
    EXPECT_EQ(server_.RequestsFor(405).back().path, "/OperatorManagerServer;jsessionid=");
    session_ = "SIMWEB9";
    frame.NavigateIfNeeded();
    ASSERT_TRUE(PumpFor([&] { return PageRequests(405) == 2; }));
}

TEST_F(WebPageFrameSimTest, NoProgressWhileAChatPageIsInFront) {
    FakeFrameHost host;
    host.chatActive = true;
    TWebPageFrame frame(&host);
    frame.SetPageType(9);  // notices: every visit
    frame.show();
    frame.NavigateIfNeeded();
    ASSERT_TRUE(PumpFor([&] { return frame.Browser()->page()->title() == "page 364"; }));
    frame.NavigateIfNeeded();
    ASSERT_TRUE(PumpFor([&] { return PageRequests(364) == 2; }));
    for (int shown : host.shown) EXPECT_EQ(shown, -1);
    // A page type outside 0 to 14 opens nothing.
    frame.SetPageType(15);
    frame.Navigate(1);
    PumpFor([] { return false; }, 200);
    EXPECT_EQ(PageRequests(364), 2u);
}

// A page that asks for 150 new windows on "mailto:" and 150 on a scheme made up here, which
// never come to a navigation, then one on a web address. The web engine makes a page for
// each window it is asked for: none may stay behind, and the web address reaches the
// desktop's browser once.
class NewWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        ASSERT_TRUE(server_.Start());
        server_.ServeFile("/after.html", "text/html; charset=utf-8",
                          "<!DOCTYPE html><html><head><title>after</title></head></html>");
        server_.ServeFile(
            "/windows.html", "text/html; charset=utf-8",
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>windows</title></head>"
            "<body><script>"
            "for (var i = 0; i < 150; ++i) {"
            "  window.open('mailto:someone' + i + '@example.com');"
            "  window.open('velquinx://open?item=' + i);"
            "}"
            "window.open('" + AfterAddress() + "');"
            "document.title = 'opened';"
            "</script></body></html>");
        WebPageOpener::SetOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override { WebPageOpener::SetOpener(nullptr); }
    std::string AfterAddress() const { return server_.BaseUrl() + "/after.html"; }
    std::string WindowsAddress() const { return server_.BaseUrl() + "/windows.html"; }

    // Counts what is made below the object it watches (the pages made for new windows).
    class ChildCount : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ChildAdded) ++count;
            return false;
        }
        int count = 0;
    };

    // Loads the page in `view`; then the pages below `holder` (its own one aside) must all
    // go within the catchers' lifetime, and the browser gets the web address once.
    void ExpectNoPageLeft(QWebEngineView* view, QWidget* holder) {
        ChildCount made;
        view->page()->installEventFilter(&made);
        ASSERT_TRUE(PumpFor([&] { return view->page()->title() == "opened"; },
                            Kestrum::Test::WaitLimitMs(30000)))
            << view->page()->title().toStdString();
        const auto pages = [&] { return holder->findChildren<QWebEnginePage*>().size(); };
        PumpFor([&] { return pages() == 1 && !opened_.empty(); },
                NewWindowCatcher::kLifetimeMs + Kestrum::Test::WaitLimitMs(10000));
        EXPECT_GE(made.count, 301);  // every window asked for was made
        EXPECT_EQ(pages(), 1);
        EXPECT_EQ(opened_, std::vector<std::string>{AfterAddress()});
        view->page()->removeEventFilter(&made);
    }

    Sim::SimChatServer server_;
    std::vector<std::string> opened_;
};

TEST_F(NewWindowsTest, AWebTabsPageLeavesNoHiddenPage) {
    FakeFrameHost host;
    TWebPageFrame frame(&host);
    frame.resize(400, 300);
    frame.show();
    frame.Browser()->load(QUrl(QString::fromStdString(WindowsAddress())));
    ExpectNoPageLeft(frame.Browser(), &frame);
}

TEST_F(NewWindowsTest, TheAdvertisementsPageLeavesNoHiddenPage) {
    Velquin::Test::NullWindowServices services;
    AdPanel panel(services);
    panel.resize(AdPanel::kWidth, 300);
    ASSERT_TRUE(panel.ShowAdvertisement(WindowsAddress()));
    ExpectNoPageLeft(panel.View(), &panel);
}

}  // namespace
}  // namespace Kestrum::Velquin
