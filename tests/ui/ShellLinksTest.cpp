// The plug-in list's links (read off the GUI thread, with the customer's home page as the
// fallback), the advertisement panel and the capture key off X11.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "LoginTestSupport.h"
#include "platform/WorkerThread.h"
#include "support/WaitLimit.h"
#include "ui/NullWindowServices.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/main/shell/CaptureHotKey.h"
#include "ui/main/shell/PluginLinks.h"

namespace Kestrum::Velquin {

// gtest finds this overload by argument-dependent lookup, so it sits outside the anonymous
// namespace; a failed expectation then prints a PluginLinkSet as {home | contact | help} instead
// of raw bytes.
void PrintTo(const PluginLinkSet& l, std::ostream* os) {
    *os << "{" << l.home << " | " << l.contact << " | " << l.help << "}";
}

namespace {

namespace T = Kestrum::Test;
// The fallback page given to every PluginLinks here; whenever the list cannot be used, the tests
// expect it in all three fields.
constexpr const char* kHome = "http://www.customer.example/";

// Wraps entries in three levels under the document element. The "whitespace between nodes" case
// below uses other element names and still parses, so only the depth matters to the parser, not
// these names.
std::string List(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><toolButtons><buttons>" + entries +
           "</buttons></toolButtons></root>";
}
std::string Entry(const std::string& fields) {
    return "<button>" + fields + "</button>";
}

// Each case pairs a document with its expected result. Note that nullopt (the list is unusable) is
// a different result from an empty PluginLinkSet (the list is fine but names no links).
TEST(PluginList, ParsedByStructure) {
    struct Case {
        const char* name;
        std::string xml;
        std::optional<PluginLinkSet> links;
    };
    const std::string a =
        Entry("<name>首页</name><enable>true</enable><url>http://a/</url><desc>d</desc>");
    const std::string b = Entry("<url>https://b/</url><enable>0</enable>");
    const std::string c = Entry("<url>http://c/</url>");
    // The first usable entries fill home, contact and help in that order, and any entry after the
    // third is ignored. Entry b has enable 0 and still becomes the contact link, so enable is only
    // checked for being a Boolean. The last case shows that a non-Boolean value rejects the whole
    // list.
    const std::vector<Case> cases = {
        {"three and more", List(a + b + c + Entry("<url>http://d/</url>")),
         PluginLinkSet{"http://a/", "https://b/", "http://c/"}},
        {"two entries: no help link", List(a + b), PluginLinkSet{"http://a/", "https://b/", ""}},
        {"entries without url", List(Entry("<name>x</name>") + Entry("")), PluginLinkSet{}},
        {"no entries", List(""), PluginLinkSet{}},
        {"whitespace between nodes",
         "<root>\n <a>\n  <list>\n   " + c + "\n  </list>\n </a>\n</root>",
         PluginLinkSet{"http://c/", "", ""}},
        {"a level missing", "<root><toolButtons/></root>", std::nullopt},
        {"document element only", "<root/>", std::nullopt},
        {"not well-formed", List(a).substr(0, 60), std::nullopt},
        {"not XML", "<html><body>404", std::nullopt},
        {"empty", "", std::nullopt},
        {"enable that is no Boolean", List(Entry("<enable>maybe</enable><url>http://a/</url>")),
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePluginList(c.xml), c.links) << c.name;
}

class ShellLinks : public T::LoginFixture {
protected:
    // Loads with a fetcher that answers `body` and waits for the links.
    PluginLinkSet LoadWith(std::optional<std::string> body,
                           const std::string& server = "http://s.example") {
        // Builds a fresh PluginLinks for each call, so no state from an earlier load carries over.
        PluginLinks links(kHome);
        std::vector<std::string> asked;
        std::thread::id fetchThread;
        // The fetcher records the address it was asked for and the thread it ran on, so the checks
        // below can confirm that the read happened off the GUI thread.
        links.SetFetcher([&](const std::string& url, Platform::StopSignal&) {
            asked.push_back(url);
            fetchThread = std::this_thread::get_id();
            return body;
        });
        links.Load(server);
        // Pumps events until the load finishes, because the result is delivered back to this
        // thread.
        EXPECT_TRUE(T::PumpUntil([&] { return links.Loaded(); }));
        // If the fetcher was never called, the server address was refused before any fetch, as
        // happens with the file: server in the last expectation below.
        if (!asked.empty()) {
            EXPECT_EQ(asked, std::vector<std::string>{server + "/plugins/toolButtons.xml"});
            EXPECT_NE(fetchThread, std::this_thread::get_id());
        }
        return links.Links();
    }
};

// An empty but valid list gives empty links, not the home page. The fallback is used only when
// there is no body, the body is malformed, the body reaches kMaxBytes, or the server address is
// not a web address.
TEST_F(ShellLinks, LinksFromTheListOrTheHomePage) {
    const PluginLinkSet home{kHome, kHome, kHome};
    EXPECT_EQ(LoadWith(List(Entry("<url>http://a/</url>") + Entry("<url>http://b/</url>"))),
              (PluginLinkSet{"http://a/", "http://b/", ""}));
    EXPECT_EQ(LoadWith(List(Entry("<name>x</name>"))), PluginLinkSet{});
    EXPECT_EQ(LoadWith(std::nullopt), home);  // unreachable, too slow
    EXPECT_EQ(LoadWith("<root"), home);       // malformed
    EXPECT_EQ(
        LoadWith(List(Entry("<url>http://a/</url>")) + std::string(PluginLinks::kMaxBytes, ' ')),
        home);  // larger than any list
    EXPECT_EQ(LoadWith(List(Entry("<url>http://a/</url>")), "file:///etc"), home);
}

// The fetcher spins until it is released or asked to stop. Until then, Links() already answers
// with the home page in every field, and opening the home page works.
TEST_F(ShellLinks, HomePageUntilTheListArrives) {
    PluginLinks links(kHome);
    std::atomic<bool> release{false};
    links.SetFetcher(
        [&](const std::string&, Platform::StopSignal& stop) -> std::optional<std::string> {
            while (!release && !stop.Requested()) QThread::msleep(2);
            return List(Entry("<url>http://a/</url>"));
        });
    links.Load("http://s.example");
    EXPECT_EQ(links.Links(), (PluginLinkSet{kHome, kHome, kHome}));
    EXPECT_TRUE(links.OpenHomePage());
    EXPECT_EQ(opened_, std::vector<std::string>{kHome});
    release = true;
    ASSERT_TRUE(T::PumpUntil([&] { return links.Loaded(); }));
    EXPECT_EQ(links.Links().home, "http://a/");
}

// Uses a real HTTP exchange with a local server. A closed loopback port makes the read fail, and
// the links then fall back to the home page.
TEST_F(ShellLinks, ReadOverHttpAndUnreachable) {
    T::TinyHttpServer server(
        T::TinyHttpServer::Ok(List(Entry("<url>https://x/</url>")), "text/xml"));
    PluginLinks links(kHome);
    links.Load(server.BaseUrl());
    ASSERT_TRUE(T::PumpUntil([&] { return links.Loaded(); }, T::WaitLimitMs(10000)));
    EXPECT_EQ(links.Links(), (PluginLinkSet{"https://x/", "", ""}));
    ASSERT_FALSE(server.RequestLines().empty());
    EXPECT_NE(server.RequestLines()[0].find("GET /plugins/toolButtons.xml"), std::string::npos);

    PluginLinks closed(kHome);
    closed.Load("http://127.0.0.1:" + std::to_string(T::ClosedLoopbackPort()));
    ASSERT_TRUE(T::PumpUntil([&] { return closed.Loaded(); }, T::WaitLimitMs(10000)));
    EXPECT_EQ(closed.Links(), (PluginLinkSet{kHome, kHome, kHome}));
}

// The file: home link is refused and the empty help link is refused, and each refusal raises the
// same notice box, which gives two boxes. Only the https contact link reaches opened_.
TEST_F(ShellLinks, OnlyWebAddressesOpen) {
    PluginLinks links(kHome);
    links.SetFetcher([](const std::string&, Platform::StopSignal&) {
        return std::optional<std::string>(
            List(Entry("<url>file:///etc/passwd</url>") + Entry("<url>https://c/</url>")));
    });
    links.Load("http://s.example");
    ASSERT_TRUE(T::PumpUntil([&] { return links.Loaded(); }));
    EXPECT_FALSE(links.OpenHomePage());  // file: is refused
    EXPECT_TRUE(links.OpenContact());
    EXPECT_FALSE(links.OpenHelp());  // empty
    EXPECT_EQ(opened_, std::vector<std::string>{"https://c/"});
    ASSERT_EQ(dialogs_->asked.size(), 2u);
    EXPECT_EQ(dialogs_->asked[0].text, "无法打开指定的页面！");
    EXPECT_EQ(dialogs_->asked[0].caption, "Tarvo在线客服平台通知");
    // The logo opens the customer's page and never shows a box.
    openResult_ = false;
    EXPECT_FALSE(links.OpenLogo());
    EXPECT_EQ(dialogs_->asked.size(), 2u);
    EXPECT_EQ(opened_.back(), kHome);
}

// stopped is already true when the scope ends, so the destructor signals the stop and waits for
// the fetch to return. The processEvents call then drains anything the finished read queued.
TEST_F(ShellLinks, DestroyedWhileReadingEndsTheRead) {
    std::atomic<bool> stopped{false};
    {
        PluginLinks links(kHome);
        links.SetFetcher(
            [&](const std::string&, Platform::StopSignal& stop) -> std::optional<std::string> {
                while (!stop.Requested()) QThread::msleep(2);
                stopped = true;
                return std::nullopt;
            });
        links.Load("http://s.example");
    }
    EXPECT_TRUE(stopped);
    QCoreApplication::processEvents();
}

// Records the host calls the panel makes, in order, as plain strings.
class RecordingAdHost : public Test::NullWindowServices {
public:
    void NotifyEvent(int kind, const std::string& text, const std::string&,
                     const std::string&) override {
        calls.push_back(std::to_string(kind) + " " + text);
    }
    void SetNavigationBarShown(bool shown) override {
        calls.push_back(shown ? "nav shown" : "nav hidden");
    }
    std::vector<std::string> calls;
};

TEST_F(ShellLinks, AdvertisementPanelShowsWebAddressesOnly) {
    RecordingAdHost host;
    AdPanel panel(host);
    std::vector<QUrl> loaded;
    panel.SetLoader([&](const QUrl& url) { loaded.push_back(url); });
    // None of these is a usable web address, so the panel stays hidden and makes no host call.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "", "http://"}) {
        EXPECT_FALSE(panel.ShowAdvertisement(bad)) << bad;
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(panel.isHidden());

    EXPECT_TRUE(panel.ShowAdvertisement("https://ads.example/a?x=1"));
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(loaded, std::vector<QUrl>{QUrl("https://ads.example/a?x=1")});
    EXPECT_EQ(panel.Header()->text(), QString::fromUtf8("收到一条新广告"));
    EXPECT_EQ(panel.CloseButton()->text(), QString::fromUtf8("关闭"));
    panel.CloseButton()->click();
    EXPECT_TRUE(panel.isHidden());
    // Showing an advertisement raises one notice and hides the navigation bar; clicking close
    // shows the bar again.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"13 您收到了一条广告", "nav hidden", "nav shown"}));
}

// Without an X11 grab the key falls back to a window shortcut, which fires only on Ctrl+Alt+D
// while the window is active.
TEST_F(ShellLinks, CaptureKeyIsAnApplicationShortcutOffX11) {
    QWidget window;
    CaptureHotKey key(&window);
    ASSERT_EQ(key.GetMode(), CaptureHotKey::Mode::Shortcut);
    QSignalSpy triggered(&key, &CaptureHotKey::triggered);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, T::WaitLimitMs(5000)));
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(triggered.count(), 1);
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
}

}  // namespace
}  // namespace Kestrum::Velquin
