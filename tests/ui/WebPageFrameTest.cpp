#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "net/TFastServerDetector.h"
#include "session/webtabs/TWebPageNavigationManager.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"
#include "ui/NullWindowServices.h"
#include "ui/knowledge/KnowledgeBasePanel.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/util/NewWindowCatcher.h"
#include "ui/util/OperatorInput.h"
#include "ui/util/PageDialogs.h"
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

// The simulated server with pages of the test's own, the desktop's browser recorded.
class PageServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        ASSERT_TRUE(server_.Start());
        server_.ServeFile("/after.html", "text/html; charset=utf-8",
                          "<!DOCTYPE html><html><head><title>after</title></head></html>");
        WebPageOpener::SetOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override { WebPageOpener::SetOpener(nullptr); }
    std::string Address(const std::string& path) const { return server_.BaseUrl() + path; }
    void Serve(const std::string& path, const std::string& html) {
        server_.ServeFile(path, "text/html; charset=utf-8", html);
    }

    Sim::SimChatServer server_;
    std::vector<std::string> opened_;
};

// The head of a test page: `title`, and a click anywhere in its upper half counted in its
// title ("clicked 1", ...) so that a test can see the page takes clicks where they land.
std::string PageHead(const std::string& title) {
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
           "</title></head><body style='margin:0'>"
           "<div style='position:fixed;left:0;top:0;width:100%;height:50%'"
           " onclick='document.title=\"clicked \"+(++window.clicks)'></div>"
           "<script>window.clicks=0;</script>";
}

// A click at the middle of the upper (`upper`) or lower half of `view`.
void ClickHalf(QWebEngineView* view, bool upper) {
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {},
                      QPoint(view->width() / 2, upper ? view->height() / 4 : view->height() * 3 / 4));
}

// Clicks the upper half of the page in `view` (PageHead) until it has counted a click: a
// click that comes before the page is drawn goes nowhere.
bool ClickUntilSeen(QWebEngineView* view) {
    const QString before = view->page()->title();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < Kestrum::Test::WaitLimitMs(20000)) {
        if (view->focusProxy()) ClickHalf(view, true);
        if (PumpFor(
                [&] {
                    const QString title = view->page()->title();
                    return title != before && title.startsWith(QLatin1String("clicked"));
                },
                Kestrum::Test::WaitLimitMs(1000)))
            return true;
    }
    return false;
}

// A page that opens 30 windows from a script (on a web address, "mailto:" and a scheme
// made up here) starts nothing; the operator's clicks on a link with a target, on a web
// address, "mailto:" and the made-up scheme, make a window each, and none of those pages
// stays behind; the web address reaches the desktop's browser once.
class NewWindowsTest : public PageServerTest {
protected:
    void SetUp() override {
        PageServerTest::SetUp();
        Serve("/windows.html",
              PageHead("windows") +
                  "<a id='link' target='_blank' href='" + AfterAddress() +
                  "' style='position:fixed;left:0;top:50%;width:100%;height:50%'>link</a>"
                  "<script>setTimeout(function() {"
                  "  for (var i = 0; i < 10; ++i) {"
                  "    window.open('" + AfterAddress() + "?scripted=' + i);"
                  "    window.open('mailto:someone' + i + '@example.com');"
                  "    window.open('velquinx://open?item=' + i);"
                  "  }"
                  "  document.title = 'opened';"
                  "}, 0);</script></body></html>");
    }
    std::string AfterAddress() const { return Address("/after.html"); }
    std::string WindowsAddress() const { return Address("/windows.html"); }

    // Counts what is made below the object it watches (the pages made for new windows).
    class ChildCount : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ChildAdded) ++count;
            return false;
        }
        int count = 0;
    };

    // Loads the page in `view`, lets its script open its windows, clicks its link on each
    // address; then the pages below `holder` (its own one aside) must all go within the
    // catchers' lifetime, and the browser gets the web address once.
    void ExpectClicksOnlyOpen(QWebEngineView* view, QWidget* holder) {
        ChildCount made;
        view->page()->installEventFilter(&made);
        ASSERT_TRUE(PumpFor([&] { return view->page()->title() == "opened"; },
                            Kestrum::Test::WaitLimitMs(30000)))
            << view->page()->title().toStdString();
        ASSERT_TRUE(ClickUntilSeen(view)) << view->page()->title().toStdString();
        const QStringList links = {QString::fromStdString(AfterAddress()),
                                   QStringLiteral("mailto:someone@example.com"),
                                   QStringLiteral("velquinx://open?item=link")};
        for (int i = 0; i < links.size(); ++i) {
            bool set = false;
            view->page()->runJavaScript(
                QStringLiteral("document.getElementById('link').href = '%1'; 1").arg(links[i]),
                [&](const QVariant&) { set = true; });
            ASSERT_TRUE(PumpFor([&] { return set; }));
            ClickHalf(view, false);
            ASSERT_TRUE(PumpFor([&] { return made.count > i; })) << links[i].toStdString();
        }
        const auto pages = [&] { return holder->findChildren<QWebEnginePage*>().size(); };
        PumpFor([&] { return pages() == 1 && !opened_.empty(); },
                NewWindowCatcher::kLifetimeMs + Kestrum::Test::WaitLimitMs(10000));
        EXPECT_EQ(made.count, 3);  // the clicks' windows, none of the script's
        EXPECT_EQ(pages(), 1);
        EXPECT_EQ(opened_, std::vector<std::string>{AfterAddress()});
        view->page()->removeEventFilter(&made);
    }
};

TEST_F(NewWindowsTest, AWebTabsPageOpensWindowsOnClicksOnly) {
    FakeFrameHost host;
    TWebPageFrame frame(&host);
    frame.resize(400, 300);
    frame.show();
    frame.Browser()->load(QUrl(QString::fromStdString(WindowsAddress())));
    ExpectClicksOnlyOpen(frame.Browser(), &frame);
}

TEST_F(NewWindowsTest, TheAdvertisementsPageOpensWindowsOnClicksOnly) {
    Velquin::Test::NullWindowServices services;
    AdPanel panel(services);
    panel.resize(AdPanel::kWidth, 300);
    ASSERT_TRUE(panel.ShowAdvertisement(WindowsAddress()));
    ExpectClicksOnlyOpen(panel.View(), &panel);
}

TEST_F(NewWindowsTest, TheKnowledgeBasesPageOpensWindowsOnClicksOnly) {
    QWidget window;
    KnowledgeBasePanel panel(&window);
    window.resize(400, 300);
    panel.resize(400, 300);
    window.show();
    panel.show();
    panel.Browser()->load(QUrl(QString::fromStdString(WindowsAddress())));
    ExpectClicksOnlyOpen(panel.Browser(), &panel);
}

// A page that leaves for another address by its own script, ten times a second, by
// `location.href` and by clicking its own link (the web engine calls both a clicked link),
// and whose key handler opens a window on every key: the advertisement's script starts no
// browser, nor does a key typed into a web tab, while the operator's own click or Enter
// starts it once.
class OperatorPressTest : public PageServerTest {
protected:
    void SetUp() override {
        PageServerTest::SetUp();
        Serve("/wander.html",
              PageHead("wander") + "<a id='link' href='" + Address("/after.html?clicked") +
                  "' style='position:fixed;left:0;top:50%;width:100%;height:50%'>link</a>"
                  "<script>var ticks = 0;"
                  "setInterval(function() {"
                  "  ++ticks;"
                  "  if (ticks % 2) location.href = '" + Address("/after.html?scripted=") +
                  "' + ticks;"
                  "  else document.getElementById('link').click();"
                  "}, 100);"
                  "document.addEventListener('keydown', function() {"
                  "  window.open('" + Address("/after.html?key") + "');"
                  "  document.title = 'key';"
                  "});</script></body></html>");
    }
    std::string WanderAddress() const { return Address("/wander.html"); }
    // The ticks the page's script has run.
    static int Ticks(QWebEngineView* view) {
        int ticks = -1;
        view->page()->runJavaScript(QStringLiteral("ticks"),
                                    [&](const QVariant& value) { ticks = value.toInt(); });
        PumpFor([&] { return ticks >= 0; });
        return ticks;
    }
};

TEST_F(OperatorPressTest, TheAdvertisementsScriptStartsNoBrowserAndAClickStartsItOnce) {
    Velquin::Test::NullWindowServices services;
    AdPanel panel(services);
    panel.resize(AdPanel::kWidth, 300);
    ASSERT_TRUE(panel.ShowAdvertisement(WanderAddress()));
    QWebEngineView* view = panel.View();
    ASSERT_TRUE(PumpFor([&] { return Ticks(view) >= 30; }, Kestrum::Test::WaitLimitMs(30000)))
        << Ticks(view);
    EXPECT_EQ(opened_, std::vector<std::string>{});
    EXPECT_EQ(view->page()->title(), "wander");

    // The operator clicks the link: the browser starts once for the click (with the link's
    // address, or with the address the script asked for within the press's time), however
    // often the script asks after it. A click that lands before the page is laid out goes
    // nowhere, and the test clicks again.
    ASSERT_TRUE(PumpFor([&] { return view->focusProxy() != nullptr; }));
    size_t clicks = 0;
    while (opened_.empty() && clicks < 5) {
        ClickHalf(view, false);
        ++clicks;
        PumpFor([&] { return !opened_.empty(); }, Kestrum::Test::WaitLimitMs(5000));
    }
    ASSERT_FALSE(opened_.empty()) << Ticks(view);
    const int ticks = Ticks(view);
    PumpFor([&] { return Ticks(view) >= ticks + 2 * OperatorInput::kRecentMs / 100; },
            Kestrum::Test::WaitLimitMs(30000));
    EXPECT_LE(opened_.size(), clicks);
    for (const std::string& address : opened_)
        EXPECT_EQ(address.rfind(Address("/after.html?"), 0), 0u) << address;
}

// In a web tab, and in one held by a dialog (the keys of the console's own boxes count, those
// typed into a page there do not). A key typed into the page after a click leaves the click
// its press: the window the page opens a moment after the click opens (in a dialog, a key
// that counted as one of the dialog's own took the click's place, and the window was lost).
TEST_F(OperatorPressTest, AKeyTypedIntoAWebTabOpensNoWindowAndEnterOpensOne) {
    // The web tab follows the page's own navigations: it stays still for the test.
    Serve("/keys.html", PageHead("keys") +
                            "<script>window.keysOpen = true;"
                            "document.addEventListener('keydown', function(e) {"
                            "  if (!window.keysOpen) return;"
                            "  window.open('" + Address("/after.html?") +
                            "' + e.key); document.title = 'key ' + e.key;"
                            "});"
                            "document.addEventListener('click', function() {"
                            "  if (window.keysOpen) return;"
                            "  setTimeout(function() {"
                            "    window.open('" + Address("/after.html?click") + "');"
                            "  }, 500);"
                            "});</script></body></html>");
    for (const bool inDialog : {false, true}) {
        opened_.clear();
        QDialog dialog;
        FakeFrameHost host;
        TWebPageFrame frame(&host, inDialog ? &dialog : nullptr);
        frame.resize(400, 300);
        dialog.resize(400, 300);
        frame.show();
        if (inDialog) dialog.show();
        QWebEngineView* view = frame.Browser();
        view->load(QUrl(QString::fromStdString(Address("/keys.html"))));
        ASSERT_TRUE(PumpFor([&] { return view->page()->title() == "keys"; })) << inDialog;
        // A click gives the page the keyboard; it is a press of its own, taken by nothing.
        ASSERT_TRUE(ClickUntilSeen(view)) << inDialog;
        PumpFor([] { return false; }, OperatorInput::kRecentMs + 200);
        view->focusProxy()->setFocus();
        QTest::keyClick(view->focusProxy(), Qt::Key_A);
        ASSERT_TRUE(PumpFor([&] { return view->page()->title() == "key a"; }))
            << view->page()->title().toStdString() << " " << inDialog;
        QTest::keyClick(view->focusProxy(), Qt::Key_Return);
        ASSERT_TRUE(PumpFor([&] { return view->page()->title() == "key Enter"; }))
            << view->page()->title().toStdString() << " " << inDialog;
        PumpFor([&] { return !opened_.empty(); });
        PumpFor([] { return false; }, 500);  // and no more
        EXPECT_EQ(opened_, std::vector<std::string>{Address("/after.html?Enter")}) << inDialog;

        // A click whose window comes a moment later, and a key typed meanwhile.
        opened_.clear();
        PumpFor([] { return false; }, OperatorInput::kRecentMs + 200);
        bool quiet = false;
        view->page()->runJavaScript(QStringLiteral("window.keysOpen = false; 1"),
                                    [&](const QVariant&) { quiet = true; });
        ASSERT_TRUE(PumpFor([&] { return quiet; })) << inDialog;
        ASSERT_TRUE(ClickUntilSeen(view)) << inDialog;
        QTest::keyClick(view->focusProxy(), Qt::Key_B);
        PumpFor([&] { return !opened_.empty(); });
        PumpFor([] { return false; }, 500);
        EXPECT_EQ(opened_, std::vector<std::string>{Address("/after.html?click")}) << inDialog;
    }
}

// What the operator does in a view's own box, file chooser or menu, by mouse or by key: only
// what chooses there is a press, and a press in the view the window belongs to, never in the
// window itself. A button of the box clicked, by the mouse, Enter or Space; files chosen in
// the chooser (its open button, a double click or Enter on a file);
// an item of the menu triggered (a click, Enter, its letter, in a submenu too). What only
// moves, selects, opens a folder or a submenu, types or closes is none.
TEST(OperatorInput, AnActInABoxChooserOrMenuIsAPressOnlyWhenItChooses) {
    Kestrum::Test::LoginTestApp();
    OperatorInput::Watch();
    QWidget view;

    // A page's box: its text, a field, the stop's check box, "确定" and "取消".
    QDialog box(&view);
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QPlainTextEdit(QStringLiteral("确定打开这个链接吗?"), &box);
    text->setReadOnly(true);
    auto* field = new QLineEdit(&box);
    auto* toggle = new QCheckBox(QStringLiteral("禁止"), &box);
    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    // A field whose Enter answers the box, with completions in a popup window of their own
    // (the chooser's name field is one).
    auto* completed = new QLineEdit(&box);
    auto* completer = new QCompleter(QStringList{QStringLiteral("open link")}, completed);
    completed->setCompleter(completer);
    QObject::connect(completed, &QLineEdit::returnPressed, ok, &QPushButton::click);
    for (QWidget* w : std::initializer_list<QWidget*>{text, field, completed, toggle, buttons})
        layout->addWidget(w);

    // A file chooser on a folder with a file and a folder in it.
    Kestrum::Test::TempProgramFolder folder;
    folder.Write("file.txt", "x");
    ASSERT_TRUE(QDir(QString::fromStdString(folder.Path())).mkdir(QStringLiteral("sub")));
    QFileDialog chooser(&view);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    auto* list = chooser.findChild<QListView*>(QStringLiteral("listView"));
    auto* places = chooser.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* open = chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(list && places && name && open);
    const auto tool = [&](const char* objectName) {
        return chooser.findChild<QToolButton*>(QString::fromLatin1(objectName));
    };
    const auto entry = [&](const QString& entryName) {
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex index = list->model()->index(row, 0, root);
            if (index.data().toString() == entryName) return index;
        }
        return QModelIndex();
    };
    const auto at = [&](const QString& entryName) {
        const QModelIndex index = entry(entryName);
        list->scrollTo(index);
        return list->visualRect(index).center();
    };

    // A menu with an item of a letter, a disabled item and a submenu.
    QMenu menu(&view);
    menu.addAction(QStringLiteral("&Open"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Paste"))->setEnabled(false);
    QMenu* more = menu.addMenu(QStringLiteral("More"));
    QAction* deep = more->addAction(QStringLiteral("Deep"));
    const auto item = [&](QAction* action) { return menu.actionGeometry(action).center(); };

    enum Window { kBox, kChooser, kMenu };
    struct Case {
        const char* what;
        Window window;
        std::function<void()> act;
        bool press;
    };
    const auto key = [](QWidget* to, Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        return [to, k, modifiers] { QTest::keyClick(to, k, modifiers); };
    };
    const auto click = [](QWidget* to, std::function<QPoint()> where = {}) {
        return [to, where] {
            QTest::mouseClick(to, Qt::LeftButton, {}, where ? where() : to->rect().center());
        };
    };
    const auto current = [&](const QString& entryName, Qt::Key k) {
        return [&, entryName, k] {
            list->setCurrentIndex(entry(entryName));
            QTest::keyClick(list, k);
        };
    };
    const auto inMenu = [&](QAction* active, Qt::Key k) {
        return [&, active, k] {
            menu.setActiveAction(active);
            QTest::keyClick(&menu, k);
        };
    };
    const Case cases[] = {
        {"确定 clicked", kBox, click(ok), true},
        {"取消 clicked", kBox, click(cancel), true},
        {"Space on 确定", kBox, key(ok, Qt::Key_Space), true},
        {"Enter in the field", kBox, key(field, Qt::Key_Return), true},
        {"a completion chosen with Enter", kBox,
         [&] {
             completed->clear();
             QTest::keyClicks(completed, QStringLiteral("op"));
             ASSERT_TRUE(PumpFor([&] { return completer->popup()->isVisible(); }));
             QTest::keyClick(completer->popup(), Qt::Key_Down);
             QTest::keyClick(completer->popup(), Qt::Key_Return);
         },
         true},
        {"Ctrl+Enter in the field, which the box ignores", kBox,
         key(field, Qt::Key_Return, Qt::ControlModifier), false},
        {"the text clicked", kBox, click(text->viewport()), false},
        {"the check box clicked", kBox, click(toggle), false},
        {"Space on the check box", kBox, key(toggle, Qt::Key_Space), false},
        {"a letter typed into the field", kBox, key(field, Qt::Key_A), false},
        {"Tab", kBox, key(field, Qt::Key_Tab), false},
        {"Escape", kBox, key(ok, Qt::Key_Escape), false},
        {"a file clicked", kChooser, click(list->viewport(), [&] { return at("file.txt"); }),
         false},
        {"a place clicked", kChooser,
         click(places->viewport(),
               [&] { return places->visualRect(places->model()->index(0, 0)).center(); }),
         false},
        {"the detail view's button clicked", kChooser, click(tool("detailModeButton")), false},
        {"Space on the list view's button", kChooser, key(tool("listModeButton"), Qt::Key_Space),
         false},
        {"Space on the parent folder's button", kChooser,
         key(tool("toParentButton"), Qt::Key_Space), false},
        {"Enter on a folder", kChooser, current("sub", Qt::Key_Return), false},
        {"a letter typed into the name", kChooser, key(name, Qt::Key_F), false},
        {"Escape in the chooser", kChooser, key(list, Qt::Key_Escape), false},
        {"a file double-clicked", kChooser,
         [&] {
             // As the display delivers it: a click, then the double click.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at("file.txt"));
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at("file.txt"));
         },
         true},
        {"Enter on a file", kChooser, current("file.txt", Qt::Key_Return), true},
        {"a file chosen and the open button clicked", kChooser,
         [&] {
             list->setCurrentIndex(entry("file.txt"));
             QTest::mouseClick(open->buttons().constFirst(), Qt::LeftButton);
         },
         true},
        {"an item clicked", kMenu, click(&menu, [&] { return item(copy); }), true},
        {"a disabled item clicked", kMenu,
         click(&menu, [&] { return item(menu.actions()[3]); }), false},
        {"a submenu's item clicked", kMenu, click(&menu, [&] { return item(more->menuAction()); }),
         false},
        {"an item of a submenu clicked", kMenu,
         [&] {
             menu.setActiveAction(more->menuAction());
             QTest::keyClick(&menu, Qt::Key_Right);
             ASSERT_TRUE(PumpFor([&] { return more->isVisible(); }));
             QTest::mouseClick(more, Qt::LeftButton, {}, more->actionGeometry(deep).center());
         },
         true},
        {"Enter on an item", kMenu, inMenu(copy, Qt::Key_Return), true},
        {"an item's letter", kMenu, inMenu(nullptr, Qt::Key_O), true},
        {"Enter on no item", kMenu, inMenu(nullptr, Qt::Key_Return), false},
        {"Enter on a submenu's item", kMenu, inMenu(more->menuAction(), Qt::Key_Return), false},
        {"a letter of no item", kMenu, inMenu(copy, Qt::Key_X), false},
        {"an arrow", kMenu, inMenu(copy, Qt::Key_Down), false},
        {"Escape in the menu", kMenu, inMenu(copy, Qt::Key_Escape), false},
    };
    for (const Case& c : cases) {
        OperatorInput::TakePress(&view);  // none left over
        QWidget* window = nullptr;
        switch (c.window) {
            case kBox:
                box.show();
                window = &box;
                break;
            case kChooser:
                chooser.setDirectory(QString::fromStdString(folder.Path()));
                name->clear();
                chooser.show();
                ASSERT_TRUE(PumpFor([&] { return entry("file.txt").isValid(); })) << c.what;
                window = &chooser;
                break;
            case kMenu:
                menu.popup(QPoint(0, 0));
                window = &menu;
                break;
        }
        c.act();
        const bool pressed = OperatorInput::TakePress(&view);
        window->hide();
        more->hide();
        EXPECT_EQ(pressed, c.press) << c.what;
        EXPECT_FALSE(OperatorInput::TakePress(window)) << c.what << ": in its own window";
    }
}

// The first visible window of type T that `wanted` takes, now; null when none shows.
template <typename T>
T* VisibleWindow(const std::function<bool(T&)>& wanted = {}) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<T*>(w);
        if (window && window->isVisible() && (!wanted || wanted(*window))) return window;
    }
    return nullptr;
}

// The same, once one shows; null when none shows within the wait.
template <typename T>
T* ShownWindow(const std::function<bool(T&)>& wanted = {}) {
    T* found = nullptr;
    PumpFor([&] { return (found = VisibleWindow<T>(wanted)) != nullptr; });
    return found;
}

// The page box shown now, if any.
QDialog* PageBoxNow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(w);
        if (box && box->isVisible() && box->windowTitle().startsWith(QStringLiteral("网页消息")))
            return box;
    }
    return nullptr;
}

QPushButton* BoxButton(QDialog& box, const QString& text) {
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// The operator opens a link through one of the view's own windows, or by touch: the link asks
// its page's confirmation first, which the operator answers by clicking "确定", with Enter
// or with Space on the button (the link opens once) or by clicking "取消" (nothing opens);
// the view's menu on the link, its "open in new window" clicked or chosen with Enter (once);
// a tap on the link, the confirmation then answered (once). In a web tab the link has a
// target (a new window), in the advertisement none (the ad's own link).
class OperatorOwnWindowsTest : public PageServerTest {
protected:
    std::string Link() const { return Address("/after.html?link"); }
    void ServeLink(bool target) {
        Serve("/link.html",
              PageHead("link") + "<a href='" + Link() + "'" + (target ? " target='_blank'" : "") +
                  " onclick=\"return confirm('确定打开这个链接吗?')\""
                  " style='position:fixed;left:0;top:50%;width:100%;height:50%'>link</a>"
                  "</body></html>");
    }
    std::string LinkPage() const { return Address("/link.html"); }
    static QPoint LowerHalf(QWebEngineView* view) {
        return QPoint(view->width() / 2, view->height() * 3 / 4);
    }
    // What the browser got since `before` starts, once `starts` came or the wait ran out
    // (for none, a while past a press's time).
    std::vector<std::string> StartsAfter(size_t before, size_t starts) {
        if (starts > 0)
            PumpFor([&] { return opened_.size() >= before + starts; });
        else
            PumpFor([] { return false; }, OperatorInput::kRecentMs + 500);
        return {opened_.begin() + static_cast<std::ptrdiff_t>(before), opened_.end()};
    }

    // Answers the page's next box by `answer`: the box runs a loop of its own until it is
    // answered, so the answer comes from a timer within that loop. True once it is answered.
    static bool Answered(const std::function<void(QDialog&)>& answer) {
        bool answered = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            QDialog* box = PageBoxNow();
            if (!box || answered) return;
            answered = true;
            EXPECT_EQ(box->accessibleDescription(), QStringLiteral("确定打开这个链接吗?"));
            answer(*box);
        });
        look.start(10);
        return PumpFor([&] { return answered && !PageBoxNow(); });
    }

    void ExpectEveryOwnWayOpensOnce(QWebEngineView* view) {
        ASSERT_TRUE(PumpFor([&] { return view->page()->title() == "link"; }))
            << view->page()->title().toStdString();
        ASSERT_TRUE(ClickUntilSeen(view));
        const std::vector<std::string> once = {Link()}, none;

        struct Answer {
            const char* how;
            std::function<void(QDialog&)> answer;
            const std::vector<std::string>& starts;
        };
        const Answer answers[] = {
            {"确定 clicked",
             [](QDialog& box) {
                 QTest::mouseClick(BoxButton(box, QStringLiteral("确定")), Qt::LeftButton);
             },
             once},
            {"取消 clicked",
             [](QDialog& box) {
                 QTest::mouseClick(BoxButton(box, QStringLiteral("取消")), Qt::LeftButton);
             },
             none},
            {"Enter", [](QDialog& box) { QTest::keyClick(box.focusWidget(), Qt::Key_Return); },
             once},
            {"Space on 确定",
             [](QDialog& box) {
                 QTest::keyClick(BoxButton(box, QStringLiteral("确定")), Qt::Key_Space);
             },
             once},
        };
        for (const Answer& a : answers) {
            const size_t before = opened_.size();
            ClickHalf(view, false);
            ASSERT_TRUE(Answered(a.answer)) << a.how;
            EXPECT_EQ(StartsAfter(before, a.starts.size()), a.starts) << "box answered: " << a.how;
        }

        // The view's menu on the link: its "open link in new window", clicked, or reached with
        // the arrows (which choose nothing) and chosen with Enter; the item is chosen once the
        // right click that opened the menu is too old to count.
        QAction* const newWindow = view->page()->action(QWebEnginePage::OpenLinkInNewWindow);
        for (const Qt::Key key : {Qt::Key_unknown, Qt::Key_Return}) {
            const size_t before = opened_.size();
            QTest::mouseClick(view->focusProxy(), Qt::RightButton, {}, LowerHalf(view));
            QMenu* menu =
                ShownWindow<QMenu>([&](QMenu& m) { return m.actions().contains(newWindow); });
            ASSERT_NE(menu, nullptr) << "menu " << key;
            PumpFor([] { return false; }, OperatorInput::kRecentMs + 500);
            if (key == Qt::Key_unknown) {
                QTest::mouseClick(menu, Qt::LeftButton, {},
                                  menu->actionGeometry(newWindow).center());
            } else {
                for (int down = 0; down < 20 && menu->activeAction() != newWindow; ++down)
                    QTest::keyClick(menu, Qt::Key_Down);
                ASSERT_EQ(menu->activeAction(), newWindow) << "menu " << key;
                QTest::keyClick(menu, key);
            }
            EXPECT_EQ(StartsAfter(before, 1), once) << "menu, key " << key;
        }

        // A tap asks the confirmation too; answered, the link opens once.
        const size_t before = opened_.size();
        // Qt keeps a touch screen for the process, registered and never deleted.
        static QPointingDevice* const screen = QTest::createTouchDevice();
        QTest::touchEvent(view->focusProxy(), screen).press(0, LowerHalf(view), view->focusProxy());
        QTest::touchEvent(view->focusProxy(), screen)
            .release(0, LowerHalf(view), view->focusProxy());
        ASSERT_TRUE(Answered([](QDialog& box) {
            QTest::mouseClick(BoxButton(box, QStringLiteral("确定")), Qt::LeftButton);
        })) << "tap";
        EXPECT_EQ(StartsAfter(before, 1), once) << "tap";

        // The view's menu on the page offers no "View page source": the engine would open the
        // source in a new window, which sends the page's address to the browser instead.
        QAction* const reload = view->page()->action(QWebEnginePage::Reload);
        QAction* const source = view->page()->action(QWebEnginePage::ViewSource);
        QTest::mouseClick(view->focusProxy(), Qt::RightButton, {},
                          QPoint(view->width() / 2, view->height() / 4));
        QMenu* menu = ShownWindow<QMenu>([&](QMenu& m) { return m.actions().contains(reload); });
        ASSERT_NE(menu, nullptr) << "the page's menu";
        EXPECT_FALSE(menu->actions().contains(source) && source->isVisible());
        menu->hide();
    }
};

TEST_F(OperatorOwnWindowsTest, AWebTabOpensALinkOnEveryOwnWayOfTheOperator) {
    ServeLink(true);
    FakeFrameHost host;
    TWebPageFrame frame(&host);
    frame.resize(400, 300);
    frame.show();
    frame.Browser()->load(QUrl(QString::fromStdString(LinkPage())));
    ExpectEveryOwnWayOpensOnce(frame.Browser());
}

TEST_F(OperatorOwnWindowsTest, TheAdvertisementOpensALinkOnEveryOwnWayOfTheOperator) {
    ServeLink(false);
    Velquin::Test::NullWindowServices services;
    AdPanel panel(services);
    panel.resize(AdPanel::kWidth, 300);
    ASSERT_TRUE(panel.ShowAdvertisement(LinkPage()));
    ExpectEveryOwnWayOpensOnce(panel.View());
}

// Runs `steps` in turn from a timer, one each `everyMs` at most, so that they run inside
// whatever loop a box, a chooser or a menu runs, as an operator's keys at that pace would; a
// step that returns false runs again at the next tick. True once the last has run.
bool Stepped(const std::vector<std::function<bool()>>& steps, int everyMs) {
    size_t next = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (next < steps.size() && steps[next]()) ++next;
    });
    tick.start(everyMs);
    return PumpFor([&] { return next == steps.size(); }, Kestrum::Test::WaitLimitMs(60000));
}

// The advertisement's page asks for another address every 300 ms by itself and holds a file
// input. The operator opens the view's menu, moves through it with the arrows and closes it
// with Escape; clicks the input, types a name into the file chooser and closes it with
// Escape; and clicks the input, then clicks the chooser's file list, its places, its detail
// and list view buttons, choosing nothing, and closes it with Escape; each act as slowly as
// the page asks: the browser starts at most once for each (for the right click, for the
// click on the input), never for an act in the menu or the chooser that chooses nothing.
TEST_F(OperatorOwnWindowsTest, TheAdvertisementStartsNoBrowserForActsThatChooseNothing) {
    Serve("/timer.html",
          PageHead("timer") +
              "<input type='file' style='position:fixed;left:0;top:50%;width:100%;height:50%'>"
              "<script>setInterval(function() { location.href = '" + Address("/after.html?") +
              "' + Math.random(); }, 300);</script></body></html>");
    Velquin::Test::NullWindowServices services;
    AdPanel panel(services);
    panel.resize(AdPanel::kWidth, 300);
    ASSERT_TRUE(panel.ShowAdvertisement(Address("/timer.html")));
    QWebEngineView* view = panel.View();
    ASSERT_TRUE(PumpFor([&] { return view->page()->title() == "timer"; }));
    ASSERT_TRUE(ClickUntilSeen(view));

    // Each case: the window its click opens, what the operator does in it, the last act
    // closing it. The click is made again when no window came of it within 3 s (the page was
    // not yet drawn there).
    using Act = std::function<void(QWidget& window)>;
    const auto key = [](Qt::Key k) -> Act {
        return [k](QWidget& window) {
            QWidget* to = window.focusWidget();
            QTest::keyClick(to ? to : &window, k);
        };
    };
    const auto keys = [&](std::initializer_list<Qt::Key> ks) {
        std::vector<Act> acts;
        for (const Qt::Key k : ks) acts.push_back(key(k));
        return acts;
    };
    // A click on the middle of the chooser's child named `name` (its viewport for a view).
    const auto clickOn = [](const char* name) -> Act {
        return [name](QWidget& window) {
            auto* child = window.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(child, nullptr) << name;
            auto* area = qobject_cast<QAbstractScrollArea*>(child);
            QWidget* to = area ? area->viewport() : child;
            QTest::mouseClick(to, Qt::LeftButton, {}, QPoint(to->width() / 2, 8));
        };
    };
    struct Case {
        const char* what;
        Qt::MouseButton button;
        std::function<QWidget*()> shown;
        std::vector<Act> acts;
    };
    const auto shownMenu = []() -> QWidget* { return VisibleWindow<QMenu>(); };
    const auto shownChooser = []() -> QWidget* { return VisibleWindow<QFileDialog>(); };
    const Case cases[] = {
        {"menu, keys", Qt::RightButton, shownMenu,
         keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape})},
        {"chooser, keys", Qt::LeftButton, shownChooser,
         keys({Qt::Key_N, Qt::Key_O, Qt::Key_T, Qt::Key_E, Qt::Key_S, Qt::Key_T, Qt::Key_X,
               Qt::Key_T, Qt::Key_Escape})},
        {"chooser, clicks", Qt::LeftButton, shownChooser,
         {clickOn("listView"), clickOn("sidebar"), clickOn("detailModeButton"),
          clickOn("listModeButton"), key(Qt::Key_Escape)}},
    };
    constexpr int kTickMs = 400;  // an operator's acts, slower than the page's asking
    for (const Case& c : cases) {
        PumpFor([] { return false; }, OperatorInput::kRecentMs + 500);  // the last press gone
        const size_t before = opened_.size();
        int clicks = 0, waited = 0;
        QPointer<QWidget> window;
        std::vector<std::function<bool()>> steps = {[&] {
            window = c.shown();
            if (window) return true;
            if (clicks == 0 || ++waited * kTickMs >= 3000) {
                QTest::mouseClick(view->focusProxy(), c.button, {}, LowerHalf(view));
                ++clicks;
                waited = 0;
            }
            return false;
        }};
        for (const Act& act : c.acts) {
            steps.push_back([&] {
                if (window) act(*window);
                return true;
            });
        }
        ASSERT_TRUE(Stepped(steps, kTickMs)) << c.what;
        ASSERT_TRUE(PumpFor([&] { return !c.shown(); })) << c.what << ": still shown";
        PumpFor([] { return false; }, OperatorInput::kRecentMs + 500);
        EXPECT_LE(opened_.size() - before, static_cast<size_t>(clicks))
            << c.what << ": " << clicks << " clicks";
    }
}

// The operator at the console while a page shows its boxes: answers each page box as it
// shows ("确定", with "禁止此页再显示对话框" ticked when it is offered and `tickStop`), and each
// file chooser by `choose`.
class BoxAnswerer : public QObject {
public:
    struct Box {
        QString text;  // as the box gives it to a screen reader
        bool offeredStop = false;
    };

    BoxAnswerer() {
        connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Look);
        timer_.start(10);
    }

    std::vector<Box> boxes;
    bool tickStop = true;
    std::function<void(QDialog&)> onBox;  // sees each box before it is answered
    std::function<void(QFileDialog&)> choose;

private:
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* chooser = qobject_cast<QFileDialog*>(w)) {
                if (choose) choose(*chooser);
                else chooser->reject();
                continue;
            }
            auto* box = qobject_cast<QDialog*>(w);
            if (!box || !box->windowTitle().startsWith(QStringLiteral("网页消息"))) continue;
            auto* stop = box->findChild<QCheckBox*>();
            boxes.push_back({box->accessibleDescription(), stop != nullptr});
            if (onBox) onBox(*box);
            if (stop && tickStop) stop->setChecked(true);
            box->accept();
        }
    }

    QTimer timer_;
};

class PageBoxesTest : public PageServerTest {
protected:
    void SetUp() override {
        PageServerTest::SetUp();
        operator_ = std::make_unique<BoxAnswerer>();
        view_ = std::make_unique<QWebEngineView>();
        view_->resize(400, 300);
    }
    void TearDown() override {
        view_.reset();
        operator_.reset();
        PageServerTest::TearDown();
    }
    // Shows `page` (a WebOnlyPage of the server pages' profile when null) loading `path`.
    void Show(const std::string& path, QWebEnginePage* page = nullptr) {
        view_->setPage(page ? page : new WebOnlyPage(TWebPageFrame::ServerProfile(), view_.get()));
        view_->show();
        view_->load(QUrl(QString::fromStdString(Address(path))));
    }
    QString Title() const { return view_->page()->title(); }
    const std::vector<BoxAnswerer::Box>& Boxes() const { return operator_->boxes; }

    std::unique_ptr<BoxAnswerer> operator_;
    std::unique_ptr<QWebEngineView> view_;
};

// Every box of the page comes from a frame of a new origin: another host, "data:" documents,
// sandboxed frames (each of an origin of its own). The second box offers the stop; once it
// is ticked, no box shows again, also after the page reloads itself.
TEST_F(PageBoxesTest, TheStopComesWithThePagesSecondBoxWhateverItsOriginAndHoldsOverAReload) {
    const std::string post = "parent.postMessage(\"next\", \"*\");";
    Serve("/frame.html", "<!DOCTYPE html><html><body><script>alert(\"other host\");" + post +
                             "</script></body></html>");
    std::string otherHost = Address("/frame.html");
    otherHost.replace(otherHost.find("127.0.0.1"), 9, "localhost");
    std::string frames = "['" + otherHost + "'";
    for (int i = 0; i < 3; ++i) {
        // "<\/script>": the end tag would end the page's own script.
        frames += ", 'data:text/html,<script>alert(\"data " + std::to_string(i) + "\");" + post +
                  "<\\/script>'";
        frames += ", {srcdoc: '<script>alert(\"sandboxed " + std::to_string(i) + "\");" + post +
                  "<\\/script>'}";
    }
    frames += "]";
    Serve("/boxes.html",
          "<!DOCTYPE html><html><head><title>boxes</title></head><body><script>"
          "var frames = " + frames + ", next = 0;"
          "function addFrame() {"
          "  if (next == frames.length) {"
          "    if (location.hash == '#again') { document.title = 'done again'; return; }"
          "    location.hash = '#again'; location.reload(); return;"
          "  }"
          "  var frame = document.createElement('iframe'), source = frames[next++];"
          "  if (source.srcdoc) {"
          "    frame.sandbox = 'allow-scripts allow-modals'; frame.srcdoc = source.srcdoc;"
          "  } else frame.src = source;"
          "  document.body.appendChild(frame);"
          "}"
          "window.addEventListener('message', addFrame);"
          "alert('main');"
          "addFrame();"
          "</script></body></html>");
    Show("/boxes.html");
    ASSERT_TRUE(PumpFor([&] { return Title() == "done again"; }, Kestrum::Test::WaitLimitMs(30000)))
        << Title().toStdString() << ", boxes shown: " << Boxes().size();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, QStringLiteral("main"));
    EXPECT_FALSE(Boxes()[0].offeredStop);
    EXPECT_EQ(Boxes()[1].text, QStringLiteral("other host"));
    EXPECT_TRUE(Boxes()[1].offeredStop);
}

// A web tab's session while it lives: the server of its pages, a session ID for them.
struct WebTabSession {
    explicit WebTabSession(const std::string& server) {
        TFastServerDetector::GetInstance().SetFastUrl(server);
        LMUpMessage2Base::SetSessionIdSource([] { return std::string("SIMWEB7"); });
        TWebPageNavigationManager::GetInstance().Reset();
    }
    ~WebTabSession() {
        LMUpMessage2Base::SetSessionIdSource(nullptr);
        TWebPageNavigationManager::GetInstance().Reset();
    }
    WebTabSession(const WebTabSession&) = delete;
    WebTabSession& operator=(const WebTabSession&) = delete;
};

// The engine's own text of "leave this page?", as a page may ask it too.
const char kEngineLeaveText[] =
    "Are you sure you want to leave this page? Changes that you made may not be saved.";

// A web tab's page whose boxes are stopped stays stopped over its own reload: its
// confirmations, also one with the engine's leave text, are answered "cancel" unseen. The
// operator's "刷新" ends the stop: the page's boxes and confirmations show again.
TEST_F(PageBoxesTest, AWebTabsStopHoldsOverThePagesOwnReloadAndEndsOnTheOperatorsRefresh) {
    Serve("/confirm.html",
          std::string("<!DOCTYPE html><html><head><meta charset='utf-8'><title>loading</title>"
                      "</head><body><script>"
                      "var load = Number(sessionStorage.getItem('load') || 0) + 1;"
                      "sessionStorage.setItem('load', load);"
                      "alert('one ' + load); alert('two ' + load);"
                      "var removed = confirm('确定删除这条记录吗?');"
                      "var left = confirm('") + kEngineLeaveText + "');"
                      "document.title = 'load ' + load + ': ' + removed + ' ' + left;"
                      "if (load == 1) location.reload();"
                      "</script></body></html>");
    FakeFrameHost host;
    TWebPageFrame frame(&host);
    frame.resize(400, 300);
    frame.show();
    const auto title = [&] { return frame.Browser()->page()->title().toStdString(); };
    frame.Browser()->load(QUrl(QString::fromStdString(Address("/confirm.html"))));
    ASSERT_TRUE(PumpFor([&] { return title() == "load 2: false false"; })) << title();
    ASSERT_EQ(Boxes().size(), 2u);
    ASSERT_TRUE(Boxes()[1].offeredStop);

    operator_->tickStop = false;
    frame.RefreshButton()->click();
    ASSERT_TRUE(PumpFor([&] { return title() == "load 3: true true"; })) << title();
    std::vector<QString> texts;
    for (const BoxAnswerer::Box& box : Boxes()) texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<QString>{"one 1", "two 1", "one 3", "two 3",
                                           QStringLiteral("确定删除这条记录吗?"),
                                           PageDialogs::LeavePageText()}));
}

// A page that wants to stay, once its boxes are stopped, is left without a box when the
// operator or the console navigates its tab: "刷新", after which the page's boxes show
// again, and "主页". Asked to leave, it makes up a history step within itself (a history
// event of its own making), which changes nothing.
TEST_F(PageBoxesTest, AStoppedPageThatWantsToStayIsLeftOnTheOperatorsAndTheConsolesNavigations) {
    Serve("/stay.html",
          PageHead("loading") +
              "<script>"
              "window.onbeforeunload = function(e) {"
              "  dispatchEvent(new PopStateEvent('popstate'));"
              "  e.preventDefault(); e.returnValue = 'stay';"
              "  return 'stay'; };"
              "alert('first'); alert('second');"
              "var entry = performance.getEntriesByType('navigation')[0];"
              "document.title = entry && entry.type == 'reload' ? 'reloaded' : 'stay';"
              "</script></body></html>");
    // The tab's home: the page of its type on the server, with a session.
    const WebTabSession session(server_.BaseUrl());
    server_.ServeWebPageOf(404, "<!DOCTYPE html><html><head><title>home</title></head></html>");
    FakeFrameHost host;
    TWebPageFrame frame(&host);
    frame.SetPageType(0);  // its home is the command 404
    frame.resize(400, 300);
    frame.show();
    QWebEngineView* view = frame.Browser();
    const auto title = [&] { return view->page()->title(); };
    view->load(QUrl(QString::fromStdString(Address("/stay.html"))));
    ASSERT_TRUE(PumpFor([&] { return title() == "stay"; })) << title().toStdString();
    ASSERT_EQ(Boxes().size(), 2u);
    ASSERT_TRUE(Boxes()[1].offeredStop);
    // The engine asks before leaving only a page the operator has clicked in.
    ASSERT_TRUE(ClickUntilSeen(view));
    frame.RefreshButton()->click();
    ASSERT_TRUE(PumpFor([&] { return title() == "reloaded"; })) << title().toStdString();
    ASSERT_EQ(Boxes().size(), 4u);
    ASSERT_TRUE(ClickUntilSeen(view));
    frame.HomeButton()->click();
    ASSERT_TRUE(PumpFor([&] { return title() == "home"; })) << title().toStdString();
    std::vector<QString> texts;
    for (const BoxAnswerer::Box& box : Boxes()) texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<QString>{"first", "second", "first", "second"}));
}

// The mouse's back and forward buttons are the operator's "后退" and "前进". Page A and
// page B each count their loads and show a box at once and then every 300 ms; the stop is
// ticked on each page's second box. A's link to B, followed by the operator's click, is the
// page's own navigation: B comes stopped. B wants to stay, and the operator has clicked in
// it: the mouse's back button leaves it all the same, and A comes with its own boxes; its
// forward button brings B with B's.
TEST_F(PageBoxesTest, TheMousesBackAndForwardButtonsStepAsTheConsolesButtonsDo) {
    const auto page = [&](const std::string& name, const std::string& link, bool stay) {
        return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>loading</title></head>"
               "<body style='margin:0'>"
               "<div style='position:fixed;left:0;top:0;width:100%;height:50%'"
               " onclick='document.title=\"" + name + " clicked\"'></div>" +
               (link.empty() ? std::string()
                             : "<a href='" + link + "' style='position:fixed;left:0;top:50%;"
                                                    "width:100%;height:50%'>next</a>") +
               "<script>var load = Number(sessionStorage.getItem('" + name + "') || 0) + 1;"
               "sessionStorage.setItem('" + name + "', load);"
               "document.title = '" + name + " ' + load;" +
               (stay ? "window.onbeforeunload = function(e) {"
                       "  e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };"
                     : "") +
               "alert('" + name + " parse ' + load);"
               "setInterval(function() { alert('" + name + " timer ' + load); }, 300);"
               "</script></body></html>";
    };
    Serve("/a.html", page("A", Address("/b.html"), false));
    Serve("/b.html", page("B", "", true));
    FakeFrameHost host;
    TWebPageFrame frame(&host);
    frame.resize(400, 300);
    frame.show();
    QWebEngineView* view = frame.Browser();
    const auto title = [&] { return view->page()->title(); };
    // Clicks the upper (`upper`) or lower half of the page until its title is `wanted`.
    const auto clickUntil = [&](bool upper, const QString& wanted) {
        for (int i = 0; i < 20 && title() != wanted; ++i) {
            ClickHalf(view, upper);
            PumpFor([&] { return title() == wanted; }, Kestrum::Test::WaitLimitMs(1000));
        }
        return title() == wanted;
    };
    const auto mouseButton = [&](Qt::MouseButton button) {
        QTest::mouseClick(view->focusProxy(), button, {}, QPoint(view->width() / 2, 10));
    };
    view->load(QUrl(QString::fromStdString(Address("/a.html"))));
    ASSERT_TRUE(PumpFor([&] { return Boxes().size() >= 2; })) << title().toStdString();
    ASSERT_TRUE(clickUntil(false, "B 1")) << title().toStdString();
    ASSERT_TRUE(clickUntil(true, "B clicked")) << title().toStdString();
    PumpFor([] { return false; }, 600);  // B's boxes, if any were to show
    ASSERT_EQ(Boxes().size(), 2u);

    mouseButton(Qt::BackButton);
    ASSERT_TRUE(PumpFor([&] { return title() == "A 2"; })) << title().toStdString();
    PumpFor([&] { return Boxes().size() >= 4; });
    mouseButton(Qt::ForwardButton);
    ASSERT_TRUE(PumpFor([&] { return title() == "B 2"; })) << title().toStdString();
    PumpFor([&] { return Boxes().size() >= 6; });
    PumpFor([] { return false; }, 600);
    std::vector<std::pair<std::string, bool>> shown;
    for (const BoxAnswerer::Box& box : Boxes())
        shown.emplace_back(box.text.toStdString(), box.offeredStop);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"A parse 1", false}, {"A timer 1", true}, {"A parse 2", false},
        {"A timer 2", true},  {"B parse 2", false}, {"B timer 2", true}};
    EXPECT_EQ(shown, expected);
}

// A web tab's home page that counts its loads, shows a box at once and then every 300 ms
// ("parse N", "timer N"); the operator presses "刷新" while the server takes 3 s to answer.
// The page can make a document in its own place (makeDocument(): a "javascript:" address
// whose text shows the boxes "made" and "made timer"), also 1 s after it is asked to leave
// (window.makeOnLeave), and a click in its upper half pushes an entry onto its history
// ("#pushed"). It shows a picture ("/held.png", which the server may hold), and its lower
// half is a frame whose link a click follows ("?next").
class LeavingPageBoxesTest : public PageBoxesTest {
protected:
    void SetUp() override {
        PageBoxesTest::SetUp();
        session_ = std::make_unique<WebTabSession>(server_.BaseUrl());
        server_.Files().Put("/held.png", std::string("\x89PNG\r\n\x1a\n", 8), "image/png");
        Serve("/frame.html",
              "<!DOCTYPE html><html><body style='margin:0'>"
              "<a href='/frame.html?next' style='display:block;height:100vh'>next</a>"
              "</body></html>");
        server_.ServeWebPageOf(
            404,
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>loading</title>"
            "</head><body style='height:300px'><img src='/held.png'>"
            "<iframe src='/frame.html' style='position:fixed;left:0;top:50%;width:100%;"
            "height:50%;border:0'></iframe><script>"
            "var load = Number(sessionStorage.getItem('load') || 0) + 1;"
            "sessionStorage.setItem('load', load);"
            "document.title = 'load ' + load;"
            "function makeDocument() {"
            "  var made = '<title>made</title><script>alert(\"made\");'"
            "    + 'setInterval(function() { alert(\"made timer\"); }, 300);<\\/script>';"
            "  location.href = 'javascript:' + encodeURIComponent(JSON.stringify(made));"
            "}"
            "window.addEventListener('beforeunload', function() {"
            "  if (window.makeOnLeave) setTimeout(makeDocument, 1000);"
            "});"
            "document.addEventListener('click', function() {"
            "  history.pushState({}, '', '#pushed'); document.title = 'pushed ' + load;"
            "});"
            "alert('parse ' + load);"
            "setInterval(function() { alert('timer ' + load); }, 300);"
            "</script></body></html>");
        NewTab();
    }
    // A new tab; it shows nothing yet.
    void NewTab() {
        frame_ = std::make_unique<TWebPageFrame>(&host_);
        frame_->SetPageType(0);  // its home is the command 404
        frame_->resize(400, 300);
        frame_->show();
    }
    // Runs `script` in the page, as its own script would.
    void RunInPage(const QString& script) { Evaluate(script); }
    // What `script` gives, run in the page as its own script would.
    QVariant Evaluate(const QString& script) {
        QVariant value;
        bool ran = false;
        frame_->Browser()->page()->runJavaScript(script, [&](const QVariant& v) {
            value = v;
            ran = true;
        });
        PumpFor([&] { return ran; });
        return value;
    }
    void TearDown() override {
        frame_.reset();
        session_.reset();
        PageBoxesTest::TearDown();
    }
    QString TabTitle() const { return frame_->Browser()->page()->title(); }
    // The boxes shown from the `from`th on: their texts, and whether each offered the stop.
    std::vector<std::pair<std::string, bool>> BoxesFrom(size_t from) const {
        std::vector<std::pair<std::string, bool>> shown;
        for (size_t i = from; i < Boxes().size(); ++i)
            shown.emplace_back(Boxes()[i].text.toStdString(), Boxes()[i].offeredStop);
        return shown;
    }
    // "刷新", answered `delayMs` late; true once the page that replaces the shown one has come.
    bool RefreshSlowly(int delayMs = 3000) {
        server_.SetWebPageDelayMs(delayMs);
        frame_->RefreshButton()->click();
        return PumpFor([&] { return TabTitle() == "load 2"; }, Kestrum::Test::WaitLimitMs(20000));
    }

    FakeFrameHost host_;
    std::unique_ptr<WebTabSession> session_;
    std::unique_ptr<TWebPageFrame> frame_;
};

// The stopped page stays stopped until the page that replaces it comes: none of its boxes
// shows while the server is slow, and the new page shows its own and offers the stop on its
// own second.
TEST_F(LeavingPageBoxesTest, AStoppedPageShowsNoBoxUntilThePageThatReplacesItComes) {
    frame_->HomeButton()->click();
    ASSERT_TRUE(PumpFor([&] { return Boxes().size() >= 2; })) << TabTitle().toStdString();
    ASSERT_TRUE(RefreshSlowly()) << TabTitle().toStdString();
    PumpFor([&] { return Boxes().size() >= 4; });
    PumpFor([] { return false; }, 600);  // two more ticks of the new page's timer, stopped
    const std::vector<std::pair<std::string, bool>> expected = {
        {"parse 1", false}, {"timer 1", true}, {"parse 2", false}, {"timer 2", true}};
    EXPECT_EQ(BoxesFrom(0), expected);
}

// A stop ticked while the new page is on its way stops the leaving page only: the new page
// comes with its boxes.
TEST_F(LeavingPageBoxesTest, AStopTickedBeforeTheNewPageComesLeavesTheNewPageItsBoxes) {
    operator_->tickStop = false;
    frame_->HomeButton()->click();
    ASSERT_TRUE(PumpFor([&] { return Boxes().size() >= 3; })) << TabTitle().toStdString();
    const size_t before = Boxes().size();
    operator_->tickStop = true;  // on the leaving page's next box
    ASSERT_TRUE(RefreshSlowly()) << TabTitle().toStdString();
    PumpFor([&] { return Boxes().size() >= before + 3; });
    PumpFor([] { return false; }, 600);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"timer 1", true}, {"parse 2", false}, {"timer 2", true}};
    EXPECT_EQ(BoxesFrom(before), expected);
}

// A document that the leaving page makes in its own place while "刷新" waits for the server
// is the page's own: it stays stopped, and the page that "刷新" brings comes all the same,
// with its own boxes and its own count towards the stop.
TEST_F(LeavingPageBoxesTest, ADocumentThePageMakesWhileTheRefreshIsOnItsWayStaysStopped) {
    frame_->HomeButton()->click();
    ASSERT_TRUE(PumpFor([&] { return Boxes().size() >= 2; })) << TabTitle().toStdString();
    RunInPage(QStringLiteral("window.makeOnLeave = true;"));
    bool made = false;
    QObject watching;
    QObject::connect(frame_->Browser()->page(), &QWebEnginePage::titleChanged, &watching,
                     [&](const QString& title) { made = made || title == "made"; });
    // The server answers well after the page has made its document.
    ASSERT_TRUE(RefreshSlowly(5000)) << TabTitle().toStdString();
    EXPECT_TRUE(made);
    PumpFor([&] { return Boxes().size() >= 4; });
    PumpFor([] { return false; }, 600);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"parse 1", false}, {"timer 1", true}, {"parse 2", false}, {"timer 2", true}};
    EXPECT_EQ(BoxesFrom(0), expected);
}

// The console's navigation that brings no document leaves nothing behind: answered "204 No
// Content", also while the page still loads (its picture held, and released or not before
// the page reloads itself), "后退" onto an entry the page pushed, "后退" that steps the page's
// frame only, and "后退" that the engine makes nowhere. The page's own next document, made in
// place or loaded by its own reload, stays stopped, and the page's own next "leave this
// page?" is answered "cancel"; the page of a later "刷新" shows its boxes and offers the stop
// from its own second.
TEST_F(LeavingPageBoxesTest, TheConsolesNavigationWithoutADocumentLeavesThePagesOwnStopped) {
    server_.ServeNoContent("/nothing");
    struct Case {
        const char* what;
        std::function<bool()> navigate;  // the console's navigation; true once it ended
        const char* own;                 // the page's own next document
        bool heldPicture = false;        // the server holds the page's picture
    };
    const auto noContentRequests = [&] {
        size_t count = 0;
        for (const auto& request : server_.Requests()) count += request.path == "/nothing";
        return count;
    };
    const auto noContent = [&] {
        bool ended = false;
        const auto connection = QObject::connect(frame_->Browser()->page(),
                                                 &QWebEnginePage::loadFinished,
                                                 [&](bool) { ended = true; });
        NavigateView(*frame_->Browser(), QUrl(QString::fromStdString(Address("/nothing"))));
        const bool done = PumpFor([&] { return ended; });
        QObject::disconnect(connection);
        return done && TabTitle() == "load 1";
    };
    // While the page still loads: no load of the console's own starts, nor ends. `release`:
    // the picture is let go once the server has had the request (the page's load then ends).
    const auto noContentWhileLoading = [&](bool release) {
        return [&, release] {
            const size_t asked = noContentRequests();
            bool ended = false;
            const auto connection = QObject::connect(frame_->Browser()->page(),
                                                     &QWebEnginePage::loadFinished,
                                                     [&](bool) { ended = true; });
            NavigateView(*frame_->Browser(), QUrl(QString::fromStdString(Address("/nothing"))));
            bool done = PumpFor([&] { return noContentRequests() > asked; });
            if (release) {
                server_.Files().ReleaseStalls();
                done = done && PumpFor([&] { return ended; });
            }
            QObject::disconnect(connection);
            return done && !ended == !release && TabTitle() == "load 1";
        };
    };
    const auto backInDocument = [&] {
        QWebEngineView* view = frame_->Browser();
        // A click gives the entry the operator's activation, without which "后退" skips it.
        for (int i = 0; i < 20 && TabTitle() != "pushed 1"; ++i) {
            ClickHalf(view, true);
            PumpFor([&] { return TabTitle() == "pushed 1"; }, Kestrum::Test::WaitLimitMs(1000));
        }
        if (!PumpFor([&] { return frame_->BackButton()->isEnabled(); })) return false;
        frame_->BackButton()->click();
        // The entry stepped back to has the title it had.
        return PumpFor([&] { return TabTitle() == "load 1"; }) &&
               !PumpFor([&] { return TabTitle() != "load 1"; }, 500);
    };
    const auto frameAt = [&] {
        return Evaluate(
                   QStringLiteral("document.querySelector('iframe').contentWindow.location.search"))
            .toString();
    };
    const auto backInFrame = [&] {
        // The operator follows the frame's link (a click there gives the entry activation).
        for (int i = 0; i < 20 && frameAt() != "?next"; ++i) {
            ClickHalf(frame_->Browser(), false);
            PumpFor([&] { return frameAt() == "?next"; }, Kestrum::Test::WaitLimitMs(1000));
        }
        if (!PumpFor([&] { return frame_->BackButton()->isEnabled(); })) return false;
        frame_->BackButton()->click();
        return PumpFor([&] { return frameAt().isEmpty(); }) && TabTitle() == "load 1";
    };
    // The page's script moves its frame on, without the operator's activation: the engine
    // offers "后退" but skips that entry, and there is none before it, so it steps nowhere.
    const auto backSkipped = [&] {
        RunInPage(QStringLiteral(
            "document.querySelector('iframe').contentWindow.location.href = '/frame.html?next'"));
        if (!PumpFor([&] { return frameAt() == "?next"; })) return false;
        if (!PumpFor([&] { return frame_->BackButton()->isEnabled(); })) return false;
        frame_->BackButton()->click();
        PumpFor([] { return false; }, 1000);  // what the step would bring
        return frameAt() == "?next" && TabTitle() == "load 1";
    };
    const Case cases[] = {
        {"204, then a made document", noContent, "makeDocument()"},
        {"204, then its own reload", noContent, "location.reload()"},
        {"204 while the page loads, then its own reload", noContentWhileLoading(false),
         "location.reload()", true},
        {"204 while the page loads, then its own reload once loaded", noContentWhileLoading(true),
         "location.reload()", true},
        {"后退 in the document, then a made document", backInDocument, "makeDocument()"},
        {"后退 in the document, then its own reload", backInDocument, "location.reload()"},
        {"后退 in the frame, then its own reload", backInFrame, "location.reload()"},
        {"后退 that the engine skips, then its own reload", backSkipped, "location.reload()"},
    };
    const QString leave =
        QStringLiteral("confirm('%1')").arg(QString::fromLatin1(kEngineLeaveText));
    for (const Case& c : cases) {
        NewTab();
        if (c.heldPicture) server_.Files().SetFault("/held.png", Sim::FileFault::Stall);
        frame_->HomeButton()->click();
        const size_t before = Boxes().size();
        ASSERT_TRUE(PumpFor([&] { return Boxes().size() >= before + 2; })) << c.what;
        ASSERT_TRUE(Boxes().back().offeredStop) << c.what;
        ASSERT_TRUE(c.navigate()) << c.what << ": " << TabTitle().toStdString();
        EXPECT_EQ(Evaluate(leave).toString().toStdString(), "false")
            << c.what << ": the page's own leave question";
        // The page's own document. The engine drops what the page asks while the console's
        // navigation is still on its way, so the page asks again until it comes (and so may
        // reload itself more than once).
        for (int i = 0; i < 10 && TabTitle() == "load 1"; ++i) {
            RunInPage(QString::fromLatin1(c.own));
            PumpFor([&] { return TabTitle() != "load 1"; }, Kestrum::Test::WaitLimitMs(1000));
        }
        const auto ownCame = [&] {
            return TabTitle() == "made" ||
                   (TabTitle().startsWith(QLatin1String("load ")) && TabTitle() != "load 1");
        };
        ASSERT_TRUE(PumpFor(ownCame)) << c.what << ": " << TabTitle().toStdString();
        PumpFor([] { return false; }, 600);  // its boxes, if any were to show
        EXPECT_EQ(BoxesFrom(before + 2), (std::vector<std::pair<std::string, bool>>{}))
            << c.what;
        server_.Files().ReleaseStalls();
        // The load count of the page that "刷新" brings.
        const std::string load =
            std::to_string(TabTitle() == "made" ? 2 : TabTitle().mid(5).toInt() + 1);
        frame_->RefreshButton()->click();
        ASSERT_TRUE(PumpFor([&] { return TabTitle().toStdString() == "load " + load; }))
            << c.what << ": " << TabTitle().toStdString();
        PumpFor([&] { return Boxes().size() >= before + 4; });
        PumpFor([] { return false; }, 600);
        const std::vector<std::pair<std::string, bool>> expected = {{"parse " + load, false},
                                                                    {"timer " + load, true}};
        EXPECT_EQ(BoxesFrom(before + 2), expected) << c.what;
    }
}

// A box with one unbroken text of 20,000 characters (its first 8,192 shown): the box holds
// it whole, as plain text, wrapped within its width, scrolls to its end, and lies on the
// screen with room for a panel and a title bar. Run on the 1366x768 screen by dialog.sizes.
TEST_F(PageBoxesTest, PageBoxDialogSizeLongUnbrokenTextShowsWholeWithinTheScreen) {
    const QString token = QStringLiteral("<b>") + QString(19997, QLatin1Char('x'));
    const QString shown = token.left(8192) + QChar(0x2026);
    Serve("/long.html", "<!DOCTYPE html><html><head><title>long</title></head><body><script>"
                        "alert('<b>' + 'x'.repeat(19997)); document.title = 'answered';"
                        "</script></body></html>");
    QString held;
    bool wrapped = false, endSeen = false;
    QRect frame, area;
    operator_->onBox = [&](QDialog& box) {
        QCoreApplication::processEvents();
        frame = box.frameGeometry();
        area = box.screen()->availableGeometry();
        auto* text = box.findChild<QPlainTextEdit*>();
        if (!text) return;
        held = text->toPlainText();
        wrapped = text->horizontalScrollBar()->maximum() == 0 &&
                  text->document()->firstBlock().layout()->lineCount() > 1;
        text->moveCursor(QTextCursor::End);
        text->ensureCursorVisible();
        endSeen = text->viewport()->rect().contains(text->cursorRect());
    };
    Show("/long.html");
    ASSERT_TRUE(PumpFor([&] { return Title() == "answered"; })) << Title().toStdString();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, shown);  // what a screen reader reads
    EXPECT_EQ(held.toStdString(), shown.toStdString());
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(endSeen);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                      << "x" << frame.height();
    constexpr int kPanel = 32, kTitleBar = 28;  // as in the dialog size tests
    EXPECT_LE(frame.height() + kTitleBar, area.height() - kPanel);
}

// The file chooser opens in the home folder, then in the folder last chosen; never in the
// process's current folder (the program's), nor in one the page names.
TEST_F(PageBoxesTest, TheFileChooserOpensAtHomeThenWhereTheOperatorLastChose) {
    class ChooserPage : public WebOnlyPage {
    public:
        using WebOnlyPage::chooseFiles;
        using WebOnlyPage::WebOnlyPage;
    };
    Kestrum::Test::TempProgramFolder program, chosen;
    chosen.Write("picked.txt", "x");
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(program.Path())));
    std::vector<QString> folders;
    QStringList named;
    operator_->choose = [&](QFileDialog& chooser) {
        folders.push_back(chooser.directory().absolutePath());
        named = chooser.selectedFiles();
        if (folders.size() == 1) {
            chooser.selectFile(QString::fromStdString(chosen.File("picked.txt")));
            static_cast<QDialog&>(chooser).accept();  // the chooser's own checks
        } else {
            chooser.reject();
        }
    };
    Serve("/chooser.html",
          PageHead("chooser") +
              "<input type='file' style='position:fixed;left:0;top:50%;width:100%;height:50%'>"
              "</body></html>");
    auto* page = new ChooserPage(TWebPageFrame::ServerProfile(), view_.get());
    Show("/chooser.html", page);
    ASSERT_TRUE(PumpFor([&] { return Title() == "chooser"; })) << Title().toStdString();
    ASSERT_TRUE(ClickUntilSeen(view_.get()));
    ClickHalf(view_.get(), false);
    ASSERT_TRUE(PumpFor([&] { return folders.size() == 1; }));
    ClickHalf(view_.get(), false);
    ASSERT_TRUE(PumpFor([&] { return folders.size() == 2; }));
    // The page's own path names a file, not the folder.
    page->chooseFiles(QWebEnginePage::FileSelectSave, {QStringLiteral("/etc/hosts")}, {});
    QDir::setCurrent(current);
    const QString chosenFolder = QDir(QString::fromStdString(chosen.Path())).absolutePath();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].toStdString(), QDir::homePath().toStdString());
    EXPECT_EQ(folders[1].toStdString(), chosenFolder.toStdString());
    EXPECT_EQ(folders[2].toStdString(), chosenFolder.toStdString());
    EXPECT_EQ(named.join(QLatin1Char(' ')).toStdString(), (chosenFolder + "/hosts").toStdString());
}

// A path the operator types or pastes into the chooser's name field leads out of the folder
// shown: the next chooser opens in the folder of the file so chosen, whether the path was
// whole or went from the folder shown.
TEST_F(PageBoxesTest, TheFileChooserRemembersTheFolderOfATypedPath) {
    class ChooserPage : public WebOnlyPage {
    public:
        using WebOnlyPage::chooseFiles;
        using WebOnlyPage::WebOnlyPage;
    };
    Kestrum::Test::TempProgramFolder other;
    other.Write("typed.txt", "x");
    ASSERT_TRUE(QDir(QString::fromStdString(other.Path())).mkdir(QStringLiteral("sub")));
    other.Write("sub/pasted.txt", "x");
    const QString otherFolder = QDir(QString::fromStdString(other.Path())).absolutePath();
    // What the operator types in each chooser, none in the last.
    const QStringList typed = {otherFolder + QStringLiteral("/typed.txt"),
                               QStringLiteral("sub/pasted.txt"), QString()};
    std::vector<QString> folders;
    QStringList chosen;
    operator_->choose = [&](QFileDialog& chooser) {
        folders.push_back(chooser.directory().absolutePath());
        const QString path = typed.value(static_cast<int>(folders.size()) - 1);
        auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A path to no file would have the chooser warn in a box of its own.
        if (path.isEmpty() || !name || !chooser.directory().exists(path)) return chooser.reject();
        name->setText(path);
        static_cast<QDialog&>(chooser).accept();  // the chooser's own checks
    };
    auto* page = new ChooserPage(TWebPageFrame::ServerProfile(), view_.get());
    view_->setPage(page);
    for (int i = 0; i < typed.size(); ++i)
        chosen += page->chooseFiles(QWebEnginePage::FileSelectOpen, {}, {});
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(chosen.join(QLatin1Char(' ')).toStdString(),
              (otherFolder + "/typed.txt " + otherFolder + "/sub/pasted.txt").toStdString());
    EXPECT_EQ(folders[1].toStdString(), otherFolder.toStdString());
    EXPECT_EQ(folders[2].toStdString(), (otherFolder + QStringLiteral("/sub")).toStdString());
}

}  // namespace
}  // namespace Kestrum::Velquin
