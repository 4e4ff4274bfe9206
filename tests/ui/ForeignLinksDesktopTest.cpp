// Links of another scheme than http(s) on the console's web pages, clicked on a real X
// display (run under Xvfb with the xcb platform, where Qt's opener starts the desktop's
// programs; elsewhere these tests skip): a "mailto:" link and a link of a scheme made up
// here start no program, the page's web link still goes where it went, and the frames the
// web engine makes itself ("data:" and "blob:") load on the same page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "session/BusinessAgent.h"
#include "session/Visitor.h"
#include "sim/SimChatServer.h"
#include "sim/SimCoBrowse.h"
#include "support/WaitLimit.h"
#include "ui/NullWindowServices.h"
#include "ui/cobrowse/CoBrowse.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/main/shell/AdPanel.h"
#include "ui/util/WebPageOpener.h"
#include "ui/widgets/TWebPageFrame.h"

namespace Kestrum::Velquin {
namespace {

// Runs the event loop until `done`; the limit only guards a hang.
bool PumpFor(const std::function<bool()>& done, int limitMs = Kestrum::Test::WaitLimitMs(30000)) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The value of `script` in the view's page, or an invalid value when none came.
QVariant Evaluate(QWebEngineView* view, const QString& script) {
    QVariant result;
    bool got = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        got = true;
    });
    PumpFor([&] { return got; });
    return result;
}

// The paths of the pictures the links page's frames ask the server for, one each.
constexpr char kDataFramePicture[] = "/frames/data.svg";
constexpr char kBlobFramePicture[] = "/frames/blob.svg";
constexpr char kPicture[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
    "<rect width='8' height='8' fill='teal'/></svg>";

// A page of three links, each a block of its own, that notes every click it gets, and two
// frames below them that the web engine makes itself: a "data:" document and a "blob:" one
// made by the page's script. Each frame's document shows a picture of its own from `base`.
// The web link leads to `after`.
QString LinksPage(const std::string& after, const std::string& base) {
    const auto picture = [&](const char* path) {
        return QStringLiteral("<img src='%1%2'>")
            .arg(QString::fromStdString(base), QLatin1String(path));
    };
    const QString dataFrame =
        QString::fromLatin1(QUrl::toPercentEncoding(picture(kDataFramePicture)));
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset='utf-8'><title>links</title></head>"
               "<body style='margin:0'>"
               "<a id='mail' href='mailto:someone@example.com' "
               "style='display:block;height:80px'>mail</a>"
               "<a id='made' href='velquinx://open?item=7' "
               "style='display:block;height:80px'>made up</a>"
               "<a id='web' href='%1' style='display:block;height:80px'>web</a>"
               "<iframe id='data' style='height:40px' src='data:text/html,%2'></iframe>"
               "<script>var clicked = [];"
               "document.querySelectorAll('a').forEach(function (a) {"
               "  a.addEventListener('click', function () { clicked.push(a.id); });"
               "});"
               "var frame = document.createElement('iframe');"
               "frame.style.height = '40px';"
               "frame.src = URL.createObjectURL(new Blob([\"%3\"], {type: 'text/html'}));"
               "document.body.appendChild(frame);</script></body></html>")
        .arg(QString::fromStdString(after), dataFrame, picture(kBlobFramePicture));
}

constexpr char kAfterPage[] =
    "<!DOCTYPE html><html><head><title>after</title></head><body>after</body></html>";

// Every program Qt's opener may start for a link, first on the search path: each writes its
// name and arguments to the record. Qt's opener keeps the program it found for the rest of
// the process, so the programs stay in one folder for the whole suite.
class ForeignLinksDesktop : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        if (!folder_) return;
        qputenv("PATH", oldPath_);
        if (!oldBrowser_.isNull()) qputenv("BROWSER", oldBrowser_);
        if (!oldDefaultBrowser_.isNull()) qputenv("DEFAULT_BROWSER", oldDefaultBrowser_);
        folder_.reset();
    }
    static void PlacePrograms() {
        oldPath_ = qgetenv("PATH");
        oldBrowser_ = qgetenv("BROWSER");
        oldDefaultBrowser_ = qgetenv("DEFAULT_BROWSER");
        folder_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder_->isValid());
        for (const char* name : {"xdg-open", "kde-open5", "kfmclient", "gnome-open",
                                 "google-chrome", "firefox", "mozilla", "opera"}) {
            QFile program(folder_->filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\necho \"" + QByteArray(name) + " $*\" >> '" +
                          QFile::encodeName(RecordPath()) + "'\n");
            program.close();
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(folder_->path()) + ":" + oldPath_);
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    static QString RecordPath() { return folder_->filePath(QStringLiteral("record")); }

    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (platform "
                         << QGuiApplication::platformName().toStdString() << ")";
        if (!folder_) {
            ASSERT_NO_FATAL_FAILURE(PlacePrograms());
        }
        QFile::remove(RecordPath());

        // The harness sees what Qt's opener starts, for a mail address and any other.
        ASSERT_TRUE(QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:check@example.com"))));
        ASSERT_TRUE(QDesktopServices::openUrl(QUrl(QStringLiteral("velquinx://check"))));
        ASSERT_TRUE(PumpFor([&] {
            return Record().contains("xdg-open mailto:check@example.com") &&
                   Record().contains("xdg-open velquinx://check");
        })) << Record().toStdString();
        ASSERT_TRUE(QFile::remove(RecordPath()));

        ASSERT_TRUE(server_.Start());
        server_.ServeFile("/after.html", "text/html; charset=utf-8", kAfterPage);
        for (const char* path : {kDataFramePicture, kBlobFramePicture})
            server_.ServeFile(path, "image/svg+xml", kPicture);
    }
    void TearDown() override { WebPageOpener::SetOpener(nullptr); }
    static QByteArray Record() {
        QFile file(RecordPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::string AfterAddress() const { return server_.BaseUrl() + "/after.html"; }

    // Clicks the link `id` with the mouse until the page saw the click (on a loaded machine
    // the first click can land before the page is laid out where the script measured it).
    static bool Click(QWebEngineView* view, const QString& id, const std::function<bool()>& seen) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QVariantList centre =
                Evaluate(view,
                         QStringLiteral("(function () {"
                                        "  var r = document.getElementById('%1')"
                                        "              .getBoundingClientRect();"
                                        "  return [r.left + r.width / 2, r.top + r.height / 2];"
                                        "})()")
                             .arg(id))
                    .toList();
            if (centre.size() == 2)
                QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {},
                                  QPoint(static_cast<int>(centre[0].toDouble()),
                                         static_cast<int>(centre[1].toDouble())));
            if (PumpFor(seen, Kestrum::Test::WaitLimitMs(3000))) return true;
        }
        return false;
    }

    // Whether the server was asked for `path`.
    bool Asked(const std::string& path) const {
        for (const Sim::RecordedRequest& request : server_.Requests())
            if (request.path == path) return true;
        return false;
    }

    // On the links page shown in `view`: waits until both frames asked for their pictures,
    // then clicks the mail link and the made-up scheme's, then the web link until
    // `webLinkWent`. Qt's opener starts a program apart from the page, so the record is read
    // only once a stretch has passed since the first two clicks, whenever the web link went.
    void ClickTheLinks(QWebEngineView* view, const std::function<bool()>& webLinkWent) {
        ASSERT_TRUE(PumpFor([&] { return view->page()->title() == "links"; }))
            << view->page()->title().toStdString();
        EXPECT_TRUE(PumpFor([&] { return Asked(kDataFramePicture) && Asked(kBlobFramePicture); }))
            << "data: frame " << Asked(kDataFramePicture) << ", blob: frame "
            << Asked(kBlobFramePicture);
        for (const QString& id : {QStringLiteral("mail"), QStringLiteral("made")}) {
            ASSERT_TRUE(Click(view, id, [&] {
                return Evaluate(view, "clicked.indexOf('" + id + "') >= 0").toBool();
            })) << id.toStdString();
        }
        QElapsedTimer sinceClicked;
        sinceClicked.start();
        ASSERT_TRUE(Click(view, QStringLiteral("web"), webLinkWent))
            << view->page()->title().toStdString();
        // A start shows in the record within this stretch: the harness's own in SetUp take a
        // small part of it.
        const int stretchMs = Kestrum::Test::WaitLimitMs(1500);
        PumpFor([&] { return !Record().isEmpty(); },
                std::max<int>(0, stretchMs - static_cast<int>(sinceClicked.elapsed())));
        EXPECT_EQ(Record().toStdString(), "");
    }

    static inline std::unique_ptr<QTemporaryDir> folder_;
    static inline QByteArray oldPath_, oldBrowser_, oldDefaultBrowser_;
    Sim::SimChatServer server_;
};

TEST_F(ForeignLinksDesktop, AWebTabLoadsTheEnginesFramesAndStartsNoProgramForAForeignLink) {
    server_.ServeFile("/links.html", "text/html; charset=utf-8",
                      LinksPage(AfterAddress(), server_.BaseUrl()).toStdString());
    Velquin::Test::NullWindowServices host;
    TWebPageFrame frame(&host);
    frame.resize(600, 400);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QWebEngineView* view = frame.Browser();
    view->load(QUrl(QString::fromStdString(server_.BaseUrl() + "/links.html")));
    ClickTheLinks(view, [&] { return view->page()->title() == "after"; });
    EXPECT_EQ(view->url().toString().toStdString(), AfterAddress());
}

TEST_F(ForeignLinksDesktop, TheCoBrowsePageLoadsTheEnginesFramesAndStartsNoProgramForAForeignLink) {
    server_.ServeFile(Sim::SimCoBrowse::kAidPagePath, "text/html; charset=utf-8",
                      LinksPage(AfterAddress(), server_.BaseUrl()).toStdString());
    BusinessAgent agent;
    Velquin::Test::NullWindowServices services;
    ControlRegistry controls;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* display = new QWidget(&window);
    auto* input = new QWidget(&window);
    layout->addWidget(display, 1);
    layout->addWidget(input);
    CoBrowse coBrowse(agent, services, controls);
    coBrowse.Attach(display, input);
    Visitor* visitor = agent.AddVisitor("v1");
    visitor->ServerUrl = server_.BaseUrl();
    agent.SetCurVisitor(visitor);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The server accepted: the visitor's browser opens the co-browse page.
    coBrowse.OnHelpBrowseChanged("cb1", true, "v1");
    QWebEngineView* view = coBrowse.FindHelpBrowser("v1");
    ASSERT_NE(view, nullptr);
    coBrowse.Pages()->setCurrentWidget(coBrowse.Browsers());
    ClickTheLinks(view, [&] { return view->page()->title() == "after"; });
    EXPECT_EQ(view->url().toString().toStdString(), AfterAddress());
}

TEST_F(ForeignLinksDesktop, TheAdvertisementPanelLoadsTheEnginesFramesAndSendsOnlyItsWebLinkOut) {
    server_.ServeFile("/links.html", "text/html; charset=utf-8",
                      LinksPage(AfterAddress(), server_.BaseUrl()).toStdString());
    std::vector<std::string> opened;
    WebPageOpener::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Velquin::Test::NullWindowServices services;
    AdPanel panel(services);
    panel.resize(AdPanel::kWidth, 500);
    ASSERT_TRUE(panel.ShowAdvertisement(server_.BaseUrl() + "/links.html"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // A clicked web link leaves the panel for the desktop's browser; the page stays.
    ClickTheLinks(panel.View(), [&] { return !opened.empty(); });
    EXPECT_EQ(opened, std::vector<std::string>{AfterAddress()});
    EXPECT_EQ(panel.View()->page()->title(), "links");
}

}  // namespace
}  // namespace Kestrum::Velquin
