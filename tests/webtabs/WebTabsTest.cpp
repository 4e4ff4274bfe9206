/*
 * Tests the web-tab commands and the navigation manager through a fake browser. Each LMUW command
 * reads process-wide state (fast server URL, session ID source, clock, edition code), builds one
 * address and hands it to a WebNavigator. TWebPageNavigationManager is a singleton that decides,
 * per operation and per browser, whether a call loads again. The fixture sets all that shared
 * state before each test and clears it after, so one test's settings and records do not reach the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/TFastServerDetector.h"
#include "session/SessionClock.h"
#include "session/webtabs/TWebPageNavigationManager.h"
#include "session/webtabs/WebTabCommands.h"
#include "support/LogText.h"
#include "util/SharedState.h"

namespace Kestrum::Velquin {
namespace {

// Fixed time: NowMs and LocalOffsetSeconds return the public fields unchanged and TickMs is 0, so
// the tm value in an address is the same on every run.
class StillClock : public SessionClock {
public:
    int64_t NowMs() const override { return now; }
    int64_t TickMs() const override { return 0; }
    int64_t LocalOffsetSeconds(int64_t) const override { return offset; }
    int64_t now = 1'700'000'000'400;  // rounds down to ...000
    // Added to the rounded seconds: 1'700'000'000 + 28'800 = 1'700'028'800, the tm value in kOp
    // and kMgr.
    int64_t offset = 28800;
};

// Keeps each address passed to Navigate, in order, instead of opening it, so a test can count
// loads and compare their exact text.
class RecordingBrowser : public WebNavigator {
public:
    void Navigate(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

class WebTabsTest : public ::testing::Test {
protected:
    // The manager Reset comes last and clears visits recorded by earlier tests, which would
    // otherwise stop first visits from loading.
    void SetUp() override {
        clock_ = std::make_shared<StillClock>();
        LMUWebsite::SetClock(clock_);
        SetSession("ABC123");
        TFastServerDetector::GetInstance().SetFastUrl("http://chat.example.com");
        SetEditionCode(0);
        TWebPageNavigationManager::GetInstance().Reset();
    }
    // The session source lambda captures this, so it is cleared before the fixture goes away. The
    // clock and edition code return to what SetUp leaves.
    void TearDown() override {
        LMUWebsite::SetClock(nullptr);
        LMUpMessage2Base::SetSessionIdSource(nullptr);
        SetEditionCode(0);
        TWebPageNavigationManager::GetInstance().Reset();
    }
    // The lambda reads session_ each time it is called, so a command sees whichever ID was set
    // last.
    void SetSession(std::string id) {
        session_ = std::move(id);
        LMUpMessage2Base::SetSessionIdSource([this] { return session_; });
    }

    std::shared_ptr<StillClock> clock_;
    std::string session_;
};

// local seconds = round(1'700'000'000'400 ms) + 8 h
constexpr const char* kOp =
    "http://chat.example.com/OperatorServer;jsessionid=ABC123?jsessionid=ABC123&tm=1700028800";
// The session ID stands twice, as a ";jsessionid=" path parameter and as a query parameter, before
// tm.
constexpr const char* kMgr =
    "http://chat.example.com/OperatorManagerServer;jsessionid=ABC123?jsessionid=ABC123&tm="
    "1700028800";

// GetCode need not match the cmd value: LMUW340Account sends cmd=343 and LMUW414SmsRecord sends
// cmd=3005. An empty argument drops the parameters after it; for example an empty IP leaves
// "&cmd=351&ip=" without "&action=add".
TEST_F(WebTabsTest, EveryCommandBuildsItsAddress) {
    // unique_ptr makes Case move-only, so the loop binds each case by reference.
    struct Case {
        std::unique_ptr<LMUWebsite> command;
        std::string url;
        int32_t code;
    };
    std::string op = kOp, mgr = kMgr;
    Case cases[] = {
        {std::make_unique<LMUW404Leaveword>(), mgr + "&cmd=404", 404},
        {std::make_unique<LMUW405ChatHistory>(), mgr + "&cmd=405", 405},
        {std::make_unique<LMUW403CompanyConfiguration>(), mgr + "&cmd=403", 403},
        {std::make_unique<LMUW408WebScriptConfiguration>(), mgr + "&cmd=408", 408},
        {std::make_unique<LMUW413StyleConfiguration>(), mgr + "&cmd=413", 413},
        {std::make_unique<LMUW409OperatorManagement>(), mgr + "&cmd=409", 409},
        {std::make_unique<LMUW329MyInfoManagement>(), op + "&cmd=329", 329},
        {std::make_unique<LMUW340Account>(), op + "&cmd=343", 340},
        {std::make_unique<LMUW341DataAnalyze>(), op + "&cmd=341", 341},
        {std::make_unique<LMUW364NotefyTab>(), op + "&cmd=364", 364},
        {std::make_unique<LMUW3005OrderManage>(),
         op + "&cmd=3005&page=plugins/orderplugin/orderQuery.jsp", 3005},
        {std::make_unique<LMUW3015MerchantPlatoform>(), op + "&cmd=3015&action=2", 3015},
        {std::make_unique<LMUW3015MessageCenter>(), op + "&cmd=3015&action=1", 3015},
        {std::make_unique<LMUW3016CenterPlatform>(), op + "&cmd=3016", 3016},
        {std::make_unique<LMUW414SmsRecord>(), op + "&cmd=3005&page=sms/smsList.jsp", 414},
        {std::make_unique<LMUW355MonitorInfo>(), op + "&cmd=355", 355},
        {std::make_unique<LMUW3014FaqLore>(), op + "&cmd=3014", 3014},
        {std::make_unique<LMUW351ServerPreventIP>("10.0.0.7"),
         op + "&cmd=351&ip=10.0.0.7&action=add", 351},
        {std::make_unique<LMUW351ServerPreventIP>(""), op + "&cmd=351&ip=", 351},
        {std::make_unique<LMUW354ServerPreventLogin>("u1", "张三"),
         op + "&cmd=354&userID=u1&name=%E5%BC%A0%E4%B8%89", 354},
        {std::make_unique<LMUW354ServerPreventLogin>("", "张三"), op + "&cmd=354&userID=", 354},
        {std::make_unique<LMUW354ServerPreventLogin>("u1", ""), op + "&cmd=354&userID=", 354},
        {std::make_unique<LMUW3005CommonPageLoginAgent>("&page=a.jsp"), op + "&cmd=3005&page=a.jsp",
         3005},
        {std::make_unique<LMUW3005smsHistoryList>("138 0013 8000"),
         op + "&cmd=3005&page=sms/smsHistoryList.jsp&phone=138%200013%208000", 3005},
        {std::make_unique<LMUW3005smsHistoryList>("电话1"),
         op + "&cmd=3005&page=sms/smsHistoryList.jsp&phone=%E7%94%B5%E8%AF%9D1", 3005},
        {std::make_unique<LMUW3015ProductDetail>("item/p.jsp", "s9", "u7"),
         op + "&cmd=3015&action=3&page=item/p.jsp&shopid=s9&userId=u7", 3015},
        {std::make_unique<LMUW314Invlited>(),
         "http://chat.example.com/chatClient/invite/selector.jsp", 314},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command->ClassName());
        RecordingBrowser browser;
        c.command->Send(browser);
        EXPECT_EQ(browser.urls, std::vector<std::string>{c.url});
        EXPECT_EQ(c.command->GetCode(), c.code);
    }
}

TEST_F(WebTabsTest, HostileValuesAddOrChangeNoKey) {
    std::string op = kOp;
    struct Case {
        std::unique_ptr<LMUWebsite> command;
        std::string url;
    };
    Case cases[] = {
        {std::make_unique<LMUW351ServerPreventIP>("1.2.3.4&action=del#x"),
         op + "&cmd=351&ip=1.2.3.4%26action%3Ddel%23x&action=add"},
        {std::make_unique<LMUW354ServerPreventLogin>("u=1&cmd=1", "a b%&c"),
         op + "&cmd=354&userID=u%3D1%26cmd%3D1&name=a%20b%25%26c"},
        {std::make_unique<LMUW3005smsHistoryList>("1&phone=2"),
         op + "&cmd=3005&page=sms/smsHistoryList.jsp&phone=1%26phone%3D2"},
        {std::make_unique<LMUW3015ProductDetail>("p.jsp&userId=9", "商店 1", "#u"),
         op + "&cmd=3015&action=3&page=p.jsp%26userId%3D9&shopid=%E5%95%86%E5%BA%97%201&userId=%"
              "23u"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command->ClassName());
        RecordingBrowser browser;
        c.command->Send(browser);
        EXPECT_EQ(browser.urls, std::vector<std::string>{c.url});
    }
}

TEST_F(WebTabsTest, EditionFiveUsesHttps) {
    SetEditionCode(5);
    RecordingBrowser browser;
    LMUW341DataAnalyze().Send(browser);
    ASSERT_EQ(browser.urls.size(), 1u);
    // rfind from position 0 can match only at the start, so this is a prefix check. Edition 5
    // keeps the host of the http fast URL but switches the scheme to https.
    EXPECT_EQ(browser.urls[0].rfind("https://chat.example.com/OperatorServer;jsessionid=", 0), 0u)
        << browser.urls[0];
}

// An empty or non-web server address must give no navigation and exactly one log line naming the
// command and "nothing opened". Only the server varies; the session stays ABC123.
TEST_F(WebTabsTest, NoWebAddressNavigatesNothingAndLogsOnce) {
    struct Case {
        const char* server;
        const char* session;
    };
    const Case cases[] = {
        {"", "ABC123"}, {"file:///etc", "ABC123"}, {"javascript:alert(1)", "ABC123"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " / " + c.session);
        TFastServerDetector::GetInstance().SetFastUrl(c.server);
        SetSession(c.session);
        RecordingBrowser browser;
        size_t before = Kestrum::Test::LogText().size();
        LMUW405ChatHistory().Send(browser);
        EXPECT_TRUE(browser.urls.empty());
        // Only the text appended after 'before' is scanned, so earlier log lines do not count.
        std::string added = Kestrum::Test::LogText().substr(before);
        // Other test processes write to the same log meanwhile: count this refusal's lines.
        size_t lines = 0;
        std::istringstream in(added);
        for (std::string line; std::getline(in, line);)
            if (line.find("LMUW405ChatHistory.Send") != std::string::npos &&
                line.find("nothing opened") != std::string::npos)
                ++lines;
        EXPECT_EQ(lines, 1u) << added;
    }
    // The invitation page needs a server but no session.
    TFastServerDetector::GetInstance().SetFastUrl("http://chat.example.com");
    RecordingBrowser browser;
    LMUW314Invlited().Send(browser);
    EXPECT_EQ(browser.urls.size(), 1u);
}

// The address carries the real session ID, but the log line for the same send keeps the command
// name and query tail while leaving the ID out.
TEST_F(WebTabsTest, LogLinesMaskTheSessionId) {
    SetSession("SECRETSESSION42");
    RecordingBrowser browser;
    size_t before = Kestrum::Test::LogText().size();
    LMUW3016CenterPlatform().Send(browser);
    ASSERT_EQ(browser.urls.size(), 1u);
    EXPECT_NE(browser.urls[0].find("SECRETSESSION42"), std::string::npos);
    std::string added = Kestrum::Test::LogText().substr(before);
    EXPECT_NE(added.find("LMUW3016CenterPlatform.Send"), std::string::npos) << added;
    EXPECT_NE(added.find("&cmd=3016"), std::string::npos) << added;
    EXPECT_EQ(added.find("SECRETSESSION42"), std::string::npos) << added;
}

// One step of the session rule: which operation, which browser, what force, whether it
// loaded.
TEST_F(WebTabsTest, SessionRule) {
    // Force 0 loads only on a browser's first visit with a session, force 1 always loads, and
    // force 2 loads nothing. Because the next force-0 step with S2 still loads, a force-2 step
    // does not record S2. Going back to S1 in browser a loads, since a last remembered S2.
    auto& manager = TWebPageNavigationManager::GetInstance();
    RecordingBrowser a, b;
    struct Step {
        const char* what;
        RecordingBrowser* browser;
        const char* session;
        uint8_t force;
        bool loads;
    };
    const Step steps[] = {
        {"first visit", &a, "S1", 0, true},
        {"again", &a, "S1", 0, false},
        {"again", &a, "S1", 0, false},
        {"home button", &a, "S1", 1, true},
        {"after home", &a, "S1", 0, false},
        {"force 2", &a, "S2", 2, false},
        {"new session", &a, "S2", 0, true},
        {"a fresh browser", &b, "S2", 0, true},
        {"that browser again", &b, "S2", 0, false},
        {"old session again", &a, "S1", 0, true},
    };
    size_t expectA = 0, expectB = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        SetSession(s.session);
        manager.NavigateChatHistory(*s.browser, s.force);
        // Only the step's browser gains a load; checking both counters after each step catches a
        // load in the wrong one.
        if (s.loads) ++(s.browser == &a ? expectA : expectB);
        EXPECT_EQ(a.urls.size(), expectA);
        EXPECT_EQ(b.urls.size(), expectB);
    }
    // Operations remember apart: the data page still loads in browser a.
    manager.NavigateDataAnalyze(a, 0);
    // Browser a has opened chat history many times, yet its first data page visit loads, because
    // visits are recorded per operation.
    EXPECT_EQ(a.urls.size(), expectA + 1);
    // No session yet: an unforced first visit loads nothing, "主页" loads the page with the
    // session ID empty in both places.
    SetSession("");
    RecordingBrowser c;
    manager.NavigateLeaveword(c, 0);
    EXPECT_TRUE(c.urls.empty());
    manager.NavigateLeaveword(c, 1);
    ASSERT_EQ(c.urls.size(), 1u);
    EXPECT_NE(c.urls[0].find("Server;jsessionid=?jsessionid=&tm="), std::string::npos) << c.urls[0];
    // A forgotten browser loads again.
    SetSession("S9");
    manager.NavigateLeaveword(c, 0);
    manager.Forget(c);
    manager.NavigateLeaveword(c, 0);
    // Three loads: force 1 with no session, the first S9 visit, and the visit after Forget cleared
    // c's record.
    EXPECT_EQ(c.urls.size(), 3u);
}

// Types 0 to 14 map in order to the tails below, and only types 9 and 10 load on both force-0
// calls. Types 15 and -1 return false and load nothing even with force 1.
TEST_F(WebTabsTest, TabTypesAndAlwaysLoadedTabs) {
    auto& manager = TWebPageNavigationManager::GetInstance();
    const char* tails[] = {"&cmd=404",
                           "&cmd=405",
                           "&cmd=403",
                           "&cmd=408",
                           "&cmd=413",
                           "&cmd=409",
                           "&cmd=329",
                           "&cmd=343",
                           "&cmd=341",
                           "&cmd=364",
                           "&cmd=3005&page=plugins/orderplugin/orderQuery.jsp",
                           "&cmd=3015&action=2",
                           "&cmd=3015&action=1",
                           "&cmd=3016",
                           "&cmd=3005&page=sms/smsList.jsp"};
    for (int type = 0; type < 15; ++type) {
        SCOPED_TRACE(type);
        RecordingBrowser browser;
        EXPECT_TRUE(manager.NavigateTab(type, browser, 0));
        EXPECT_TRUE(manager.NavigateTab(type, browser, 0));
        bool always = type == 9 || type == 10;
        ASSERT_EQ(browser.urls.size(), always ? 2u : 1u);
        const std::string& url = browser.urls[0];
        // Compares only the end of the address, since its start holds the server, session and tm.
        EXPECT_EQ(url.substr(url.size() - std::string(tails[type]).size()), tails[type]);
    }
    RecordingBrowser browser;
    EXPECT_FALSE(manager.NavigateTab(15, browser, 1));
    EXPECT_FALSE(manager.NavigateTab(-1, browser, 1));
    EXPECT_TRUE(browser.urls.empty());
}

// The IP and login blocking pages load on every call whatever the force, which gives four loads.
// The SMS history then loads with force 1 but not with force 0 in the same session, even for
// another phone. Product detail, monitor info and the first FAQ visit add three more, for eight.
TEST_F(WebTabsTest, BlockingPagesAlwaysLoad) {
    auto& manager = TWebPageNavigationManager::GetInstance();
    RecordingBrowser browser;
    manager.NavigateServerPreventIP(browser, 0, "1.1.1.1");
    manager.NavigateServerPreventIP(browser, 0, "1.1.1.1");
    manager.NavigateServerPreventLogin(browser, 0, "u", "n");
    manager.NavigateServerPreventLogin(browser, 2, "u", "n");
    EXPECT_EQ(browser.urls.size(), 4u);
    manager.NavigateSmsHistoryList(browser, "1", 1);
    manager.NavigateSmsHistoryList(browser, "2", 0);  // same session: stays
    manager.NavigateProductDetail(browser, "p", "s", "u", 1);
    manager.NavigateMonitorInfo(browser, 1);
    manager.NavigateFaqLore(browser, 0);
    EXPECT_EQ(browser.urls.size(), 8u);
}

}  // namespace
}  // namespace Kestrum::Velquin
