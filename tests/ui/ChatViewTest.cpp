#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "config/ConfigModule.h"
#include "platform/ProgramFolder.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"
#include "ui/widgets/ChatView.h"

namespace Kestrum::Velquin {
namespace {

class RecordingOpener : public LinkOpener {
public:
    void OpenLink(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

bool Pump(const std::function<bool()>& done, int timeoutMs = Kestrum::Test::WaitLimitMs(10000)) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Runs a script in the console's world and waits for its result.
QVariant RunScript(ChatView& view, const QString& script) {
    bool done = false;
    QVariant result;
    view.WebView()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                          [&](const QVariant& v) {
                                              result = v;
                                              done = true;
                                          });
    Pump([&] { return done; });
    return result;
}

// A real click at the middle of the page's element `id`.
void ClickElement(ChatView& view, const char* id) {
    const QVariantList rect =
        RunScript(view, QString("(function(){var r=document.getElementById('%1')"
                                ".getBoundingClientRect();return [r.left+r.width/2,"
                                "r.top+r.height/2];})()")
                            .arg(id))
            .toList();
    ASSERT_EQ(rect.size(), 2) << id;
    const QPoint at(static_cast<int>(rect[0].toDouble()), static_cast<int>(rect[1].toDouble()));
    QTest::mouseClick(view.WebView()->focusProxy(), Qt::LeftButton, {}, at);
    Pump([] { return false; }, 100);
}

class ChatViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        Platform::SetProgramFolder(folder_.Path());
        ChatView::SetResourceRoot(QString::fromStdString(folder_.Path()));
    }
    void TearDown() override {
        if (serverSet_) AppConfig::ConfigModule::Unload();
        ChatView::SetResourceRoot({});
        Platform::SetProgramFolder({});
    }
    // The console's chat server is at `server`, for the rest of the test.
    void UseChatServer(const std::string& server) {
        folder_.Write("Config.ini", "[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=" + server +
                                        "\r\nCurVelquinUrlIndex=0\r\n");
        AppConfig::ConfigModule::Load();
        serverSet_ = true;
    }
    Kestrum::Test::TempProgramFolder folder_;
    bool serverSet_ = false;
    // The test's own chat pictures: nothing an earlier test's servers delivered counts.
    ChatPictureSources pictures_;
};

TEST_F(ChatViewTest, OnlyWebLinksLeaveAndNothingElseIsFollowed) {
    ChatView view("OPSChatbox.html", &pictures_);
    RecordingOpener opener;
    view.SetLinkOpener(&opener);
    view.resize(400, 300);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    view.SetBody(
        "<style>a{display:block;height:30px}</style>"
        "<a id='h' href='http://example.com/a?b=1'>web</a>"
        "<a id='s' href='https://example.com/s' target='_blank'>new window</a>"
        "<a id='j' href='javascript:document.title=\"hit\"'>js</a>"
        "<a id='f' href='file:///etc/passwd'>file</a>"
        "<a id='n' href='#'>anchor</a>"
        "<a id='c' href='velquin-chat://chat/Data/Chat/OPSChatbox.html?view=999'>own</a>"
        "<script>document.title='script ran'</script>"
        "<img src='x.bmp' onerror='document.title=\"onerror ran\"'>");
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    const QUrl pageUrl = view.WebView()->url();
    // Real clicks at each link's place.
    ASSERT_NE(view.WebView()->focusProxy(), nullptr);
    for (const char* id : {"j", "f", "n", "c", "h", "s"}) {
        ClickElement(view, id);
    }
    ASSERT_TRUE(Pump([&] { return opener.urls.size() >= 2; }));
    Pump([] { return false; }, 300);  // any late navigation would show now
    EXPECT_EQ(opener.urls,
              (std::vector<std::string>{"http://example.com/a?b=1", "https://example.com/s"}));
    EXPECT_EQ(view.WebView()->url().adjusted(QUrl::RemoveFragment), pageUrl);
    EXPECT_EQ(RunScript(view, "document.title").toString(), QString());
    EXPECT_EQ(view.RenderCount(), 1);
    // No page or other file was written to the program folder (the log aside).
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path())) {
        if (entry.path().filename() != "log.log") written.push_back(entry.path().string());
    }
    EXPECT_EQ(written, std::vector<std::string>{});
}

TEST_F(ChatViewTest, ManyBodiesInOneTurnLoadOnceAndScrollToTheEnd) {
    folder_.Write("Data/Chat/.keep", "");
    ChatView view("OPSChatbox.html", &pictures_);
    view.resize(300, 200);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool) { ++loads; });
    std::string body;
    for (int i = 0; i < 50; ++i) {
        body += "<p>line " + std::to_string(i) + "</p>";
        view.SetBody(body);
    }
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    EXPECT_EQ(view.RenderCount(), 1);
    EXPECT_TRUE(view.PageBytes().contains("line 49"));
    ASSERT_TRUE(Pump([&] { return RunScript(view, "window.scrollY").toInt() > 0; }));
    EXPECT_EQ(RunScript(view, "document.body.innerText.indexOf('line 49') >= 0").toBool(), true);
}

TEST_F(ChatViewTest, PicturesComeFromTheProgramFolderOnly) {
    // A 1x1 BMP beside the page; a picture outside and a non-picture are refused.
    const unsigned char bmp[] = {0x42, 0x4D, 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0,   0, 0,  0x28,
                                 0,    0,    0,    1, 0, 0, 0, 1, 0, 0, 0,    1,   0, 24, 0,
                                 0,    0,    0,    0, 4, 0, 0, 0, 0, 0, 0,    0,   0, 0,  0,
                                 0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,    255, 0};
    folder_.Write("Data/Chat/通知.bmp",
                  std::string(reinterpret_cast<const char*>(bmp), sizeof bmp));
    folder_.Write("Data/Chat/secret.txt", "secret");
    ChatView view("OPSChatbox.html", &pictures_);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool) { ++loads; });
    view.SetBody(
        "<img id='a' src='通知.bmp'><img id='b' src='../../../etc/x.bmp'>"
        "<img id='c' src='secret.txt'>");
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    auto width = [&](const char* id) {
        return RunScript(view, QString("document.getElementById('%1').naturalWidth").arg(id))
            .toInt();
    };
    ASSERT_TRUE(Pump([&] { return width("a") == 1; }));
    EXPECT_EQ(width("b"), 0);
    EXPECT_EQ(width("c"), 0);
}

// The notice picture of the operator chat is shipped with the program.
TEST_F(ChatViewTest, TheShippedNoticePictureShows) {
    ChatView::SetResourceRoot(QString::fromUtf8(VELQUIN_DATA_DIR));
    ChatView view("OPSChatbox.html", &pictures_);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool) { ++loads; });
    view.SetBody("<img id='n' src='通知.bmp'>");
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    ASSERT_TRUE(Pump([&] {
        return RunScript(view, "document.getElementById('n').naturalWidth").toInt() == 16;
    }));
}

}  // namespace
}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {

TEST_F(ChatViewTest, DecisionLinksReachTheHandlerAndAppendsNeedNoReload) {
    ChatView view("VisitorsChatBox.html", &pictures_);
    RecordingOpener opener;
    view.SetLinkOpener(&opener);
    std::vector<std::string> tokens;
    view.SetDecisionHandler([&](const std::string& token) { tokens.push_back(token); });
    view.resize(400, 400);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    const std::string href = ChatView::DecisionHref();
    view.SetBody(
        "<style>a{display:block;height:30px}</style>"
        "<a id='real' href='" +
        href +
        "tok1'>接受</a>"
        "<a id='forged' name='@Pc@12|22Accept' href='#tok2'>接受</a>");
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    // A line appended to the loaded page: no new load, and the page served keeps it.
    view.AppendBody("<a id='late' href='" + href + "tok3'>拒绝</a><p id='tail'>新的一行</p>");
    ASSERT_TRUE(
        Pump([&] { return RunScript(view, "!!document.getElementById('tail')").toBool(); }));
    EXPECT_EQ(view.RenderCount(), 1);
    EXPECT_EQ(view.AppendCount(), 1);
    EXPECT_NE(view.PageBytes().indexOf("新的一行</p></div></body>"), -1);
    ASSERT_NE(view.WebView()->focusProxy(), nullptr);
    for (const char* id : {"forged", "real", "late"}) {
        ClickElement(view, id);
    }
    ASSERT_TRUE(Pump([&] { return tokens.size() >= 2; }));
    Pump([] { return false; }, 300);
    EXPECT_EQ(tokens, (std::vector<std::string>{"tok1", "tok3"}));
    EXPECT_TRUE(opener.urls.empty());
    EXPECT_EQ(view.RenderCount(), 1);
}

}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {

// A display is a blank widget until it has a page with a body to show: what is set while
// it is hidden is kept without a web page, and its first show loads the last body with
// what was appended to it, once. A display shown empty makes its page with its first body.
TEST_F(ChatViewTest, TheWebPageIsMadeOnlyWhenABodyIsShown) {
    QWidget window;
    window.resize(400, 500);
    auto* layout = new QVBoxLayout(&window);
    auto* filled = new ChatView("VisitorsChatBox.html", &pictures_);
    auto* empty = new ChatView("OPSChatbox.html", &pictures_);
    layout->addWidget(filled);
    layout->addWidget(empty);
    int filledLoads = 0;
    int emptyLoads = 0;
    QObject::connect(filled, &ChatView::Rendered, [&](bool ok) { filledLoads += ok ? 1 : 0; });
    QObject::connect(empty, &ChatView::Rendered, [&](bool ok) { emptyLoads += ok ? 1 : 0; });

    filled->SetBody("<p id='a'>first</p>");
    Pump([] { return false; }, 50);  // the turn's render ran
    filled->SetBody("<p id='b'>second</p>");
    filled->AppendBody("<p id='tail'>appended</p>");
    Pump([] { return false; }, 50);
    EXPECT_FALSE(filled->HasWebView());
    EXPECT_TRUE(window.findChildren<QWebEnginePage*>().isEmpty());
    EXPECT_EQ(filled->RenderCount(), 0);
    EXPECT_NE(
        filled->PageBytes().indexOf("<p id='b'>second</p><p id='tail'>appended</p></div></body>"),
        -1);

    window.show();
    ASSERT_TRUE(Pump([&] { return filledLoads == 1; }));
    EXPECT_EQ(RunScript(*filled,
                        "[!!document.getElementById('a'), "
                        "!!document.getElementById('b'), "
                        "!!document.getElementById('tail')].join()")
                  .toString(),
              "false,true,true");
    EXPECT_FALSE(empty->HasWebView()) << "shown without a body";
    empty->SetBody({});
    Pump([] { return false; }, 100);
    EXPECT_FALSE(empty->HasWebView()) << "an empty body needs no page";

    empty->SetBody("<p id='now'>now</p>");
    ASSERT_TRUE(Pump([&] { return emptyLoads == 1; }));
    EXPECT_TRUE(RunScript(*empty, "!!document.getElementById('now')").toBool());
    EXPECT_EQ(window.findChildren<QWebEnginePage*>().size(), 2);
    Pump([] { return false; }, 300);  // a second load would show now
    EXPECT_EQ(filledLoads, 1);
    EXPECT_EQ(filled->RenderCount(), 1);
    EXPECT_EQ(emptyLoads, 1);
}

}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {
namespace {

// An HTTP host on 127.0.0.1 that answers every request with a 1x1 PNG, or with a redirect
// where one is set for the path asked, or with the PNG's bytes one at a time where a drip
// is set, and keeps each request line it saw. It closes each connection after its answer,
// unless told to keep them open.
class PictureHost {
public:
    PictureHost() {
        server_.listen(QHostAddress::LocalHost);
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        pixel.save(&buffer, "PNG");
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    received_.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }
    ~PictureHost() {
        // The connections go before what their handlers use.
        for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
            socket->disconnect();
            delete socket;
        }
    }
    std::string Origin() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort());
    }

    int connections = 0;
    std::vector<std::string> requests;
    // Path asked (with its query) -> the address the answer redirects to.
    QHash<QByteArray, QByteArray> redirects;
    // Path asked -> the milliseconds between the bytes of its answer.
    QHash<QByteArray, int> drips;
    // Dripping answers whose connection the client closed before their end.
    int dripsCut = 0;
    bool keepAlive = false;

private:
    void Read(QTcpSocket* socket) {
        QByteArray& received = received_[socket];
        received += socket->readAll();
        while (received.contains("\r\n\r\n")) {
            const QByteArray line = received.left(received.indexOf("\r\n"));
            received.remove(0, received.indexOf("\r\n\r\n") + 4);
            requests.push_back(line.toStdString());
            Answer(socket, line.split(' ').value(1));
        }
    }
    void Answer(QTcpSocket* socket, const QByteArray& path) {
        const QByteArray connection = keepAlive ? "keep-alive" : "close";
        if (redirects.contains(path)) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirects.value(path) +
                          "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: " + connection +
            "\r\nContent-Length: " + QByteArray::number(png_.size()) + "\r\n\r\n";
        if (drips.contains(path)) {
            socket->write(head);
            auto* timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
                socket->write(png_.mid((*sent)++, 1));
                if (*sent == png_.size()) timer->stop();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, timer, [this, sent] {
                if (*sent < png_.size()) ++dripsCut;
            });
            timer->start(drips.value(path));
            return;
        }
        socket->write(head + png_);
        if (!keepAlive) socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray png_;
    QHash<QTcpSocket*, QByteArray> received_;
};

// A visitor's pictures from any host but the chat server are never fetched, in the page
// loaded and in lines appended to it, whatever way the line asks for them; the chat
// server's pictures (emoticons) still show.
TEST_F(ChatViewTest, PicturesFromOtherHostsThanTheChatServerAreNeverFetched) {
    PictureHost chatServer;
    PictureHost elsewhere;
    folder_.Write("Config.ini", "[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=" +
                                    chatServer.Origin() + "/chat\r\nCurVelquinUrlIndex=0\r\n");
    AppConfig::ConfigModule::Load();
    struct Unload {
        ~Unload() { AppConfig::ConfigModule::Unload(); }
    } unload;

    ChatView view("VisitorsChatBox.html", &pictures_);
    view.resize(400, 400);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    const std::string remote = elsewhere.Origin();
    view.SetBody("<img id='face' src='" + chatServer.Origin() +
                 "/chat/chatClient/emotion/images/1.png'>"
                 "<img id='bare' src='" +
                 remote +
                 "/bare.png'>"
                 "<a href='" +
                 remote + "/a'><img id='linked' src='" + remote +
                 "/linked.png'></a>"
                 "<div style=\"background:url('" +
                 remote +
                 "/bg.png')\">背景</div>"
                 "<picture><source srcset='" +
                 remote +
                 "/source.png'>"
                 "<img id='pic' src='x.bmp'></picture>");
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    auto width = [&](const char* id) {
        return RunScript(view, QString("document.getElementById('%1').naturalWidth").arg(id))
            .toInt();
    };
    ASSERT_TRUE(Pump([&] { return width("face") == 1; }));
    view.AppendBody("<img id='late' src='" + remote + "/late.png'><p id='tail'>新</p>");
    ASSERT_TRUE(
        Pump([&] { return RunScript(view, "!!document.getElementById('tail')").toBool(); }));
    Pump([] { return false; }, 500);  // a late fetch would reach the host now
    EXPECT_EQ(elsewhere.connections, 0) << testing::PrintToString(elsewhere.requests);
    EXPECT_EQ(width("bare"), 0);
    EXPECT_EQ(width("late"), 0);
    EXPECT_EQ(chatServer.requests,
              std::vector<std::string>{"GET /chat/chatClient/emotion/images/1.png HTTP/1.1"});
}

}  // namespace
}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {

// Lines appended to a loaded page sit where they would in the page loaded whole: the
// blocks the additions go into add no space, and the page stays at its end.
TEST_F(ChatViewTest, AppendedLinesShowAsInThePageLoadedWhole) {
    const std::string first = "<span style='font-weight:bold'>访客 说:</span><br>第一行<br>";
    const std::string later = "<span style='font-weight:bold'>客服 说:</span><br>第二行<br>";
    ChatView appended("VisitorsChatBox.html", &pictures_);
    ChatView whole("VisitorsChatBox.html", &pictures_);
    int loads = 0;
    for (ChatView* view : {&appended, &whole}) {
        view->resize(300, 120);
        view->show();
        QObject::connect(view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    }
    appended.SetBody(first);
    whole.SetBody(first + later + later + later);
    ASSERT_TRUE(Pump([&] { return loads == 2; }));
    for (int i = 0; i < 3; ++i) appended.AppendBody(later);
    const char* kLayout =
        "[document.body.scrollHeight, Array.from(document.querySelectorAll('span'), s =>"
        " Math.round(s.getBoundingClientRect().top + window.scrollY)).join('/'),"
        " Math.round(window.scrollY + window.innerHeight) >= document.body.scrollHeight]"
        ".join()";
    ASSERT_TRUE(Pump([&] {
        return RunScript(appended, kLayout).toString() == RunScript(whole, kLayout).toString();
    })) << RunScript(appended, kLayout).toString().toStdString()
        << " against " << RunScript(whole, kLayout).toString().toStdString();
    EXPECT_EQ(appended.RenderCount(), 1);
    EXPECT_TRUE(RunScript(whole, kLayout).toString().endsWith("true"));
}

}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {
namespace {

// A picture of `width` x `height` pixels in `format` ("PNG", "JPEG").
std::string PictureBytes(int width, int height, const char* format) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes.toStdString();
}

// A screen capture's line names the file written by its full path, and an emoticon set of
// the program's own names its pictures so: those show. A full path anywhere else, a link
// out of the folders and a file that is no picture show nothing.
TEST_F(ChatViewTest, PicturesOfTheOwnPictureFoldersShowByTheirFullPath) {
    folder_.Write("Files/Capture/2026-01-01--10-00-00.JPEG", PictureBytes(7, 5, "JPEG"));
    folder_.Write("face/qq/smile.png", PictureBytes(3, 3, "PNG"));
    folder_.Write("Data/secret.png", PictureBytes(4, 4, "PNG"));
    folder_.Write("Files/Capture/notes.txt", PictureBytes(4, 4, "PNG"));
    std::filesystem::create_symlink(folder_.File("Data/secret.png"),
                                    folder_.File("Files/Capture/out.png"));
    std::filesystem::create_symlink(folder_.File("Files/Capture/notes.txt"),
                                    folder_.File("Files/Capture/fake.png"));
    ChatView view("VisitorsChatBox.html", &pictures_);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    const struct {
        const char* id;
        const char* name;
        int width;
    } cases[] = {
        {"capture", "Files/Capture/2026-01-01--10-00-00.JPEG", 7},
        {"face", "face/qq/smile.png", 3},
        {"elsewhere", "Data/secret.png", 0},
        {"linkout", "Files/Capture/out.png", 0},
        {"text", "Files/Capture/notes.txt", 0},
        {"fake", "Files/Capture/fake.png", 0},
        {"dots", "Files/Capture/../../Data/secret.png", 0},
    };
    std::string body;
    for (const auto& c : cases)
        body += "<img id='" + std::string(c.id) + "' src='" + folder_.File(c.name) + "'>";
    view.SetBody(body);
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    auto width = [&](const char* id) {
        return RunScript(view, QString("document.getElementById('%1').naturalWidth").arg(id))
            .toInt();
    };
    ASSERT_TRUE(Pump([&] { return width("capture") == 7 && width("face") == 3; }))
        << width("capture") << " " << width("face");
    for (const auto& c : cases) EXPECT_EQ(width(c.id), c.width) << c.name;
}

// A picture a file notice delivered shows from any host, while no command address is ever
// requested: not through another scheme or port of the chat server's host, another letter
// case or encoding, nor a redirect.
TEST_F(ChatViewTest, DeliveredPicturesShowFromAnyHostButNeverFromACommandAddress) {
    Sim::SimChatServer chat;   // the chat server, logged in to over https
    Sim::SimChatServer other;  // a second server on another port of its host
    ASSERT_TRUE(chat.Start());
    ASSERT_TRUE(other.Start());
    folder_.Write("Config.ini",
                  "[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=https://127.0.0.1:" +
                      std::to_string(chat.Port()) + "\r\nCurVelquinUrlIndex=0\r\n");
    AppConfig::ConfigModule::Load();
    struct Unload {
        ~Unload() { AppConfig::ConfigModule::Unload(); }
    } unload;
    QByteArray png;
    {
        QImage picture(1, 1, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    other.Files().Put("/pic/d.png", png.toStdString(), "image/png");
    other.Files().Redirect("/pic/moved.png", chat.BaseUrl() + "/OperatorServer?cmd=302");
    const std::vector<std::string> delivered = {
        chat.BaseUrl() + "/OperatorServer?cmd=302",     // plain http to the https server
        other.BaseUrl() + "/OperatorServer?cmd=302",    // another port
        other.BaseUrl() + "/operatorserver/p.png",      // letter case
        other.BaseUrl() + "/%4FperatorServer?cmd=302",  // encoded
        other.BaseUrl() + "/pic/moved.png",             // a redirect to a command address
        "http://localhost:" + std::to_string(other.Port()) + "/pic/d.png",  // another host
    };
    std::string body;
    for (size_t i = 0; i < delivered.size(); ++i) {
        pictures_.AddDelivered(QString::fromStdString(delivered[i]));
        body += "<img id='p" + std::to_string(i) + "' src='" + delivered[i] + "'>";
    }

    ChatView view("VisitorsChatBox.html", &pictures_);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    view.SetBody(body);
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    auto width = [&](size_t i) {
        return RunScript(view, QString("document.getElementById('p%1').naturalWidth").arg(i))
            .toInt();
    };
    ASSERT_TRUE(Pump([&] { return width(delivered.size() - 1) == 1; }));
    ASSERT_TRUE(Pump([&] { return other.Files().Hits("/pic/moved.png") == 1; }));
    Pump([] { return false; }, 500);  // a late or followed fetch would arrive now
    for (const Sim::SimChatServer* server : {&chat, &other}) {
        for (const auto& request : server->Requests()) {
            const QString path = QString::fromStdString(request.path);
            EXPECT_FALSE(path.contains("Server", Qt::CaseInsensitive))
                << request.method << " " << request.path << "?" << request.query;
        }
    }
    EXPECT_EQ(other.Files().Hits("/pic/d.png"), 1u);
    for (size_t i = 0; i + 1 < delivered.size(); ++i) EXPECT_EQ(width(i), 0) << delivered[i];
}

// A visitor's picture at a chat server's command address is never requested: the server
// sees only the emoticon.
TEST_F(ChatViewTest, APictureAtTheChatServersCommandAddressIsNeverRequested) {
    PictureHost chatServer;
    folder_.Write("Config.ini", "[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=" +
                                    chatServer.Origin() + "/chat\r\nCurVelquinUrlIndex=0\r\n");
    AppConfig::ConfigModule::Load();
    struct Unload {
        ~Unload() { AppConfig::ConfigModule::Unload(); }
    } unload;

    ChatView view("VisitorsChatBox.html", &pictures_);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    const std::string server = chatServer.Origin() + "/chat";
    std::string body = "<img id='face' src='" + server + "/chatClient/emotion/images/1.png'>";
    for (const char* path :
         {"/OperatorServer?cmd=302&vid=v1", "/operatorserver?cmd=302", "/%4FperatorServer?cmd=302",
          "//OperatorServer?cmd=302", "/chatClient/emotion/images/../../OperatorServer?cmd=302",
          "/chatClient/emotion/images/..;/..;/OperatorServer?cmd=302"})
        body += "<img src='" + server + path + "'>";
    view.SetBody(body);
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    ASSERT_TRUE(Pump([&] {
        return RunScript(view, "document.getElementById('face').naturalWidth").toInt() == 1;
    }));
    view.AppendBody("<img src='" + server + "/OperatorServer?cmd=302&late=1'><p id='tail'>新</p>");
    ASSERT_TRUE(
        Pump([&] { return RunScript(view, "!!document.getElementById('tail')").toBool(); }));
    Pump([] { return false; }, 500);  // a late fetch would reach the host now
    EXPECT_EQ(chatServer.requests,
              std::vector<std::string>{"GET /chat/chatClient/emotion/images/1.png HTTP/1.1"});
}

}  // namespace
}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {
namespace {

// A chat server that answers pictures of its emoticon folder with redirects: each step is
// checked as the console's downloads check theirs. A picture moved to another host shows
// from there; a redirect to the command address (by a full address, a relative one, or
// through a second picture that redirects again) is never followed, nor a sixth step: the
// picture does not show, and the server never receives a request for its command address.
TEST_F(ChatViewTest, ARedirectOfAServerPictureIsFollowedOnlyWhereADownloadWouldBe) {
    PictureHost chatServer;
    PictureHost elsewhere;
    UseChatServer(chatServer.Origin() + "/chat");
    const QByteArray folder = "/chat/chatClient/emotion/images/";
    const QByteArray command =
        QByteArray::fromStdString(chatServer.Origin()) + "/chat/OperatorServer?cmd=302";
    chatServer.redirects.insert(folder + "full.png", command);
    chatServer.redirects.insert(folder + "relative.png", "../../../OperatorServer?cmd=302");
    chatServer.redirects.insert(folder + "twice.png", folder + "full.png");
    chatServer.redirects.insert(folder + "late.png?n=1", command + "&late=1");
    chatServer.redirects.insert(folder + "loop.png", folder + "loop.png");
    chatServer.redirects.insert(folder + "away.png",
                                QByteArray::fromStdString(elsewhere.Origin()) + "/x.png");

    ChatView view("VisitorsChatBox.html", &pictures_);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    const std::string images = chatServer.Origin() + folder.toStdString();
    std::string body = "<img id='face' src='" + images + "1.png'>";
    for (const char* name : {"full", "relative", "twice", "loop", "away"})
        body += "<img id='" + std::string(name) + "' src='" + images + name + ".png'>";
    // The page's own scheme, which serves the servers' pictures, asked for the command.
    body += "<img id='own' src='velquin-chat://chat/server-picture?v=" +
            QUrlQuery(view.PageUrl()).queryItemValue("view").toStdString() +
            "&u=" + command.toPercentEncoding().toStdString() + "'>";
    view.SetBody(body);
    ASSERT_TRUE(Pump([&] { return loads == 1; }));
    auto width = [&](const char* id) {
        return RunScript(view, QString("document.getElementById('%1').naturalWidth").arg(id))
            .toInt();
    };
    ASSERT_TRUE(Pump([&] { return width("face") == 1 && width("away") == 1; }));
    // face, full, relative, twice and full again, the loop's first ask and its five
    // redirects followed, away.
    ASSERT_TRUE(Pump([&] { return chatServer.requests.size() >= 12; }));
    view.AppendBody("<img id='late' src='" + images + "late.png?n=1'><p id='tail'>新</p>");
    ASSERT_TRUE(
        Pump([&] { return RunScript(view, "!!document.getElementById('tail')").toBool(); }));
    ASSERT_TRUE(Pump([&] { return chatServer.requests.size() >= 13; }));
    Pump([] { return false; }, 500);  // a followed redirect would reach the host now
    for (const std::string& request : chatServer.requests)
        EXPECT_EQ(request.find("OperatorServer"), std::string::npos) << request;
    EXPECT_EQ(chatServer.requests.size(), 13u) << testing::PrintToString(chatServer.requests);
    EXPECT_EQ(elsewhere.requests, std::vector<std::string>{"GET /x.png HTTP/1.1"});
    for (const char* id : {"full", "relative", "twice", "loop", "own", "late"})
        EXPECT_EQ(width(id), 0) << id;
}

}  // namespace
}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {
namespace {

int NaturalWidth(ChatView& view, const std::string& id) {
    return RunScript(view,
                     QString::fromStdString("document.getElementById('" + id + "').naturalWidth"))
        .toInt();
}

// The chat servers' pictures are fetched on threads of their own: one whose bytes drip in
// holds up neither the pictures after it nor the work the window hands to Qt's global pool
// (its raster painting waits for that work), on a console pinned to one core, where that
// pool has one thread. A page that goes ends the fetch of its picture at once.
TEST_F(ChatViewTest, ASlowServerPictureHoldsUpNeitherTheOthersNorTheGlobalPool) {
    QThreadPool* pool = QThreadPool::globalInstance();
    struct RestorePool {
        QThreadPool* pool;
        int threads;
        ~RestorePool() { pool->setMaxThreadCount(threads); }
    } restore{pool, pool->maxThreadCount()};
    pool->setMaxThreadCount(1);
    PictureHost chatServer;
    const std::string folder = "/chat/chatClient/emotion/images/";
    chatServer.drips.insert(QByteArray::fromStdString(folder + "slow.png"), 1000);
    UseChatServer(chatServer.Origin() + "/chat");

    auto view = std::make_unique<ChatView>("VisitorsChatBox.html", &pictures_);
    view->show();
    const std::string images = chatServer.Origin() + folder;
    // The page's load ends only with its last picture: the others show before.
    view->SetBody("<img id='slow' src='" + images + "slow.png'><img id='a' src='" + images +
                  "a.png'><img id='b' src='" + images + "b.png'>");
    EXPECT_TRUE(Pump([&] { return NaturalWidth(*view, "a") == 1 && NaturalWidth(*view, "b") == 1; },
                     Kestrum::Test::WaitLimitMs(5000)));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    pool->start([ran] { *ran = true; });
    EXPECT_TRUE(Pump([&] { return ran->load(); }, Kestrum::Test::WaitLimitMs(2000)))
        << "the global pool is blocked";
    EXPECT_EQ(NaturalWidth(*view, "slow"), 0);
    EXPECT_EQ(chatServer.dripsCut, 0);

    view.reset();
    EXPECT_TRUE(Pump([&] { return chatServer.dripsCut == 1; }, Kestrum::Test::WaitLimitMs(3000)))
        << "the fetch went on without its page";
}

// Ten switches between two chats full of emoticons (the display loads the other chat's
// page each time) fetch each emoticon once: the pages take them from memory after that.
TEST_F(ChatViewTest, SwitchingBetweenChatsFetchesEachEmoticonOnce) {
    Sim::SimChatServer sim;
    ASSERT_TRUE(sim.Start());
    const std::string folder = "/chatClient/emotion/images/";
    ASSERT_GT(sim.Files().PutPictures(folder, VELQUIN_EMOTICON_DIR), 10u);
    UseChatServer(sim.BaseUrl());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VELQUIN_EMOTICON_DIR))
        if (entry.path().extension() == ".png" && names.size() < 10)
            names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 10u);
    // Each chat shows five emoticons of its own and one of the other's, many times over.
    const auto chat = [&](size_t first) {
        std::string body;
        for (int line = 0; line < 6; ++line)
            for (size_t i = first; i <= first + 5; ++i)
                body += "<img src='" + sim.BaseUrl() + folder + names[i % 10] + "'>";
        return body;
    };
    ChatView display("VisitorsChatBox.html", &pictures_);
    display.show();
    int loads = 0;
    QObject::connect(&display, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    const auto allShown = [&] {
        return RunScript(display,
                         "Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)")
            .toBool();
    };
    for (int shown = 0; shown <= 10; ++shown) {
        display.SetBody(chat(shown % 2 == 0 ? 0 : 5) + "<p>" + std::to_string(shown) + "</p>");
        ASSERT_TRUE(Pump([&] { return loads == shown + 1; })) << shown;
        ASSERT_TRUE(Pump(allShown)) << shown;
    }
    size_t fetches = 0;
    for (const std::string& name : names) {
        EXPECT_EQ(sim.Files().Hits(folder + name), 1u) << name;
        fetches += sim.Files().Hits(folder + name);
    }
    EXPECT_EQ(fetches, 10u);
    sim.Stop();
}

// A page may wait for a few dozen server pictures at once; pictures the console keeps are
// answered at once and wait for nothing, so a page of every emoticon shows each of them
// once they have been fetched, however many it names.
TEST_F(ChatViewTest, KeptPicturesShowBeyondTheBoundOfPicturesWaiting) {
    Sim::SimChatServer sim;
    ASSERT_TRUE(sim.Start());
    const std::string folder = "/chatClient/emotion/images/";
    ASSERT_GT(sim.Files().PutPictures(folder, VELQUIN_EMOTICON_DIR), 40u);
    UseChatServer(sim.BaseUrl());
    std::string body;
    size_t named = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELQUIN_EMOTICON_DIR)) {
        if (entry.path().extension() != ".png") continue;
        body += "<img src='" + sim.BaseUrl() + folder + entry.path().filename().string() + "'>";
        ++named;
    }
    ASSERT_GT(named, 40u);
    ChatView display("VisitorsChatBox.html", &pictures_);
    display.show();
    int loads = 0;
    QObject::connect(&display, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    const auto shownCount = [&] {
        return RunScript(display,
                         "Array.from(document.images).filter(i => i.complete && "
                         "i.naturalWidth > 0).length")
            .toInt();
    };
    // The first page fetches what the bound lets through; a few more pages fetch the rest.
    for (int page = 0; page < 4; ++page) {
        display.SetBody(body + "<p>" + std::to_string(page) + "</p>");
        ASSERT_TRUE(Pump([&] { return loads == page + 1; })) << page;
        Pump([&] { return shownCount() == static_cast<int>(named); },
             Kestrum::Test::WaitLimitMs(3000));
    }
    // Every picture is kept now: one more page shows all of them.
    display.SetBody(body + "<p>last</p>");
    ASSERT_TRUE(Pump([&] { return loads == 5; }));
    EXPECT_TRUE(Pump([&] { return shownCount() == static_cast<int>(named); }))
        << shownCount() << " of " << named;
    sim.Stop();
}

// The emoticon pictures the build made, by name, in order.
std::vector<std::string> EmoticonNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VELQUIN_EMOTICON_DIR))
        if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The pictures of the page drawn so far.
int ShownPictures(ChatView& view) {
    return RunScript(view,
                     "Array.from(document.images).filter(i => i.complete && "
                     "i.naturalWidth > 0).length")
        .toInt();
}

// A chat page over the simulated server, which serves the 48 emoticons, and the lines a
// chat appends to it later.
class ServedChat {
public:
    static constexpr char kFolder[] = "/chatClient/emotion/images/";
    explicit ServedChat(ChatPictureSources& pictures) : display("VisitorsChatBox.html", &pictures) {
        ready = sim.Start() && sim.Files().PutPictures(kFolder, VELQUIN_EMOTICON_DIR) == 48;
        names = EmoticonNames();
    }
    ~ServedChat() { sim.Stop(); }
    // Shows the page with a first line; true once it loaded.
    bool Open() {
        display.show();
        int loads = 0;
        QObject::connect(&display, &ChatView::Rendered, [&loads](bool ok) { loads += ok ? 1 : 0; });
        display.SetBody("<p>您好</p>");
        const bool loaded = Pump([&] { return loads == 1; });
        QObject::disconnect(&display, &ChatView::Rendered, nullptr, nullptr);
        return loaded;
    }
    std::string Emoticon(size_t i) const { return sim.BaseUrl() + kFolder + names.at(i); }
    std::string EmoticonPath(size_t i) const { return kFolder + names.at(i); }
    // The pictures of the first `count` emoticons, each of which meets `fault` at the server
    // from now on.
    std::string FaultyEmoticons(size_t count, Sim::FileFault fault, int intervalMs = 100) {
        std::string pictures;
        for (size_t i = 0; i < count; ++i) {
            sim.Files().SetFault(EmoticonPath(i), fault, -1, intervalMs);
            pictures += "<img src='" + Emoticon(i) + "'>";
        }
        return pictures;
    }

    Sim::SimChatServer sim;
    bool ready = false;
    std::vector<std::string> names;
    ChatView display;
};

// Pictures that never answer take every thread of the fetcher for its read time-out; a
// line appended later with an ordinary emoticon waits for a thread as long as its own limit
// allows, and shows once one is free.
TEST_F(ChatViewTest, AnEmoticonAfterPicturesThatNeverAnswerShows) {
    // The read time-out shortened, so that the test does not take the usual 20 s.
    Net::ServerPictureFetcher::Options fetching;
    fetching.readTimeoutMs = 6000;
    ChatPictureSources pictures(fetching);
    ServedChat chat(pictures);
    ASSERT_TRUE(chat.ready);
    UseChatServer(chat.sim.BaseUrl());
    ASSERT_TRUE(chat.Open());
    chat.display.AppendBody(chat.FaultyEmoticons(4, Sim::FileFault::Stall));
    ASSERT_TRUE(Pump([&] {
        for (size_t i = 0; i < 4; ++i)
            if (chat.sim.Files().Hits(chat.EmoticonPath(i)) == 0) return false;
        return true;
    }));
    chat.display.AppendBody("<p><img id='late' src='" + chat.Emoticon(4) + "'></p>");
    EXPECT_TRUE(Pump([&] { return NaturalWidth(chat.display, "late") > 0; },
                     Kestrum::Test::WaitLimitMs(20000)));
    EXPECT_EQ(chat.sim.Files().Hits(chat.EmoticonPath(4)), 1u);
    EXPECT_EQ(chat.display.RenderCount(), 1) << "the lines were appended, not loaded again";
}

// Pictures that wait for a thread behind others are not failed for it: a line of twenty
// emoticons that the server answers a second each shows every one of them.
TEST_F(ChatViewTest, ALineOfSlowEmoticonsShowsEveryOne) {
    ServedChat chat(pictures_);
    ASSERT_TRUE(chat.ready);
    UseChatServer(chat.sim.BaseUrl());
    ASSERT_TRUE(chat.Open());
    chat.display.AppendBody("<p>" + chat.FaultyEmoticons(20, Sim::FileFault::Late, 1000) + "</p>");
    EXPECT_TRUE(
        Pump([&] { return ShownPictures(chat.display) == 20; }, Kestrum::Test::WaitLimitMs(30000)))
        << ShownPictures(chat.display) << " of 20";
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(chat.sim.Files().Hits(chat.EmoticonPath(i)), 1u) << i;
}

// A page that names more server pictures than may wait at once shows every one that
// answers: those beyond the bound are fetched all the same, each once, and the page asks
// for them again once the console keeps them.
TEST_F(ChatViewTest, APageOfMorePicturesThanMayWaitShowsEveryOne) {
    ServedChat chat(pictures_);
    ASSERT_TRUE(chat.ready);
    const std::string files = "/upload/";
    ASSERT_EQ(chat.sim.Files().PutPictures(files, VELQUIN_EMOTICON_DIR), 48u);
    UseChatServer(chat.sim.BaseUrl());
    pictures_.SetFileAddress(QString::fromStdString(chat.sim.BaseUrl() + files));
    // The 48 emoticons, then 40 pictures of the file folder.
    std::vector<std::string> paths;
    for (size_t i = 0; i < 48; ++i) paths.push_back(chat.EmoticonPath(i));
    for (size_t i = 0; i < 40; ++i) paths.push_back(files + chat.names[i]);
    std::string body;
    for (const std::string& path : paths) body += "<img src='" + chat.sim.BaseUrl() + path + "'>";
    chat.display.show();
    chat.display.SetBody(body);
    EXPECT_TRUE(Pump([&] { return chat.display.HasWebView() && ShownPictures(chat.display) == 88; },
                     Kestrum::Test::WaitLimitMs(30000)))
        << ShownPictures(chat.display) << " of 88";
    for (const std::string& path : paths) EXPECT_EQ(chat.sim.Files().Hits(path), 1u) << path;
    EXPECT_EQ(chat.display.RenderCount(), 1) << "shown without loading the page again";
}

// The pictures of a chat server come over a few connections kept open, not one each.
TEST_F(ChatViewTest, ServerPicturesComeOverKeptConnections) {
    PictureHost chatServer;
    chatServer.keepAlive = true;
    UseChatServer(chatServer.Origin() + "/chat");
    ChatView view("VisitorsChatBox.html", &pictures_);
    view.show();
    int loads = 0;
    QObject::connect(&view, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });
    const std::string images = chatServer.Origin() + "/chat/chatClient/emotion/images/";
    for (int page = 0; page < 2; ++page) {
        std::string body;
        for (int i = 0; i < 8; ++i)
            body += "<img src='" + images + std::to_string(page * 8 + i) + ".png'>";
        view.SetBody(body);
        ASSERT_TRUE(Pump([&] { return loads == page + 1; }));
        ASSERT_TRUE(Pump([&] { return chatServer.requests.size() == (page + 1) * 8u; }));
    }
    EXPECT_LE(chatServer.connections, 4) << testing::PrintToString(chatServer.requests);
}

// Two chat pages shown, their first bodies loading, and the count of their loads.
struct TwoPages {
    TwoPages(ChatPictureSources& pictures, const std::string& showsBody,
             const std::string& otherBody)
        : shows("VisitorsChatBox.html", &pictures), other("OPSChatbox.html", &pictures) {
        for (ChatView* view : {&shows, &other}) {
            view->show();
            QObject::connect(view, &ChatView::Rendered, [this](bool ok) { loads += ok ? 1 : 0; });
        }
        shows.SetBody(showsBody);
        other.SetBody(otherBody);
    }
    ChatView shows;
    ChatView other;
    int loads = 0;
};

// A picture a file notice delivers loads again only the page whose new line shows it (its
// policy must name the picture); the other pages keep theirs and take their lines as
// additions, and so does that page with its next line.
TEST_F(ChatViewTest, ADeliveredPictureReloadsOnlyThePageThatShowsIt) {
    PictureHost chatServer;
    UseChatServer(chatServer.Origin() + "/chat");
    TwoPages pages(pictures_, "<p>first</p>", "<p>first</p>");
    ChatView& shows = pages.shows;
    ChatView& other = pages.other;
    ASSERT_TRUE(Pump([&] { return pages.loads == 2; }));
    const std::string picture = chatServer.Origin() + "/received/" +
                                std::to_string(QDateTime::currentMSecsSinceEpoch()) +
                                "/a.png?n=1&k=2";
    pictures_.AddDelivered(QString::fromStdString(picture));
    other.AppendBody("<p id='tail'>a line</p>");
    // As a file notice's line writes the address.
    const std::string written = QString::fromStdString(picture).replace("&", "&amp;").toStdString();
    shows.AppendBody("<img id='got' src='" + written + "'>");
    ASSERT_TRUE(Pump([&] { return NaturalWidth(shows, "got") == 1; }));
    ASSERT_TRUE(
        Pump([&] { return RunScript(other, "!!document.getElementById('tail')").toBool(); }));
    EXPECT_EQ(shows.RenderCount(), 2);
    EXPECT_EQ(other.RenderCount(), 1);
    EXPECT_EQ(other.AppendCount(), 1);

    shows.AppendBody("<img id='again' src='" + written + "'>");
    ASSERT_TRUE(Pump([&] { return NaturalWidth(shows, "again") == 1; }));
    EXPECT_EQ(shows.RenderCount(), 2);
    EXPECT_EQ(shows.AppendCount(), 1);
}

// A file address the servers' settings give later counts on the pages already loaded: a
// page that shows a picture of its folder loads again and shows it, a page that shows none
// keeps its page and shows such a picture once a line brings one.
TEST_F(ChatViewTest, AFileFolderSetLaterCountsOnLoadedPages) {
    PictureHost chatServer;
    UseChatServer(chatServer.Origin() + "/chat");
    const std::string files = chatServer.Origin() + "/chat/upload" +
                              std::to_string(QDateTime::currentMSecsSinceEpoch()) + "/";
    TwoPages pages(pictures_, "<img id='f' src='" + files + "f.png'>", "<p>no picture</p>");
    ChatView& shows = pages.shows;
    ChatView& other = pages.other;
    ASSERT_TRUE(Pump([&] { return pages.loads == 2; }));
    Pump([] { return false; }, 300);
    EXPECT_EQ(NaturalWidth(shows, "f"), 0) << "no file folder yet";

    pictures_.SetFileAddress(QString::fromStdString(files));
    ASSERT_TRUE(Pump([&] { return NaturalWidth(shows, "f") == 1; }));
    EXPECT_EQ(shows.RenderCount(), 2);
    EXPECT_EQ(other.RenderCount(), 1);
    other.AppendBody("<img id='g' src='" + files + "g.png'>");
    ASSERT_TRUE(Pump([&] { return NaturalWidth(other, "g") == 1; }));
    // The same address again changes nothing.
    pictures_.SetFileAddress(QString::fromStdString(files));
    Pump([] { return false; }, 300);
    EXPECT_EQ(shows.RenderCount(), 2);
    EXPECT_EQ(chatServer.requests.size(), 2u) << testing::PrintToString(chatServer.requests);
}

// Pictures the console keeps, served to one page while the pictures another page was let ask
// for are on their way, take none of their places: with as many admitted as may wait, a new
// picture is refused however many kept ones were served meanwhile, and admitted once the
// admitted ones were served.
//
// An admission the console gave lapses when its request has not come within 5 s
// (PictureBudget in ChatView.cpp), a limit the test keeps as it is. An attempt whose steps
// from the first admission to the decision on the new picture took longer (a loaded
// machine) shows nothing: the admissions may have lapsed, and the new picture is then
// rightly admitted. Such an attempt is made again with new pages and pictures; the test
// fails when the new picture is admitted in an attempt that fitted in the 5 s, or when no
// attempt fitted.
TEST_F(ChatViewTest, KeptPicturesServedTakeNoPlaceOfPicturesAdmitted) {
    constexpr auto kAdmissionLifetime = std::chrono::seconds(5);  // the console's
    constexpr int kAttempts = 5;
    PictureHost chatServer;
    const std::string folder = "/chat/chatClient/emotion/images/";
    const std::string images = chatServer.Origin() + folder;
    const auto xName = [](int attempt) { return "x" + std::to_string(attempt) + ".png"; };
    // The pictures asked for at the bound drip in for seconds: one admitted is not complete
    // meanwhile, one refused is at once, broken.
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        chatServer.drips.insert(QByteArray::fromStdString(folder + xName(attempt)), 200);
    chatServer.drips.insert(QByteArray::fromStdString(folder + "y.png"), 200);
    UseChatServer(chatServer.Origin() + "/chat");
    std::atomic<int> kept = 0;
    std::string keptPictures;
    for (int i = 0; i < 32; ++i) {
        const std::string address = images + "kept" + std::to_string(i) + ".png";
        pictures_.SharedFeed()->Fetcher().Fetch(
            address,
            [&kept](const Net::ServerPictureFetcher::Picture& p) { kept += p.Ok() ? 1 : 0; });
        keptPictures += "<img src='" + address + "'>";
    }
    ASSERT_TRUE(Pump([&] { return kept == 32; }));
    const auto state = [&](ChatView& view, const char* id) {
        return RunScript(view, QString("(function (i) { return i.complete + ',' + "
                                       "i.naturalWidth; })(document.getElementById('%1'))")
                                   .arg(id))
            .toString()
            .toStdString();
    };
    const auto asked = [&](const std::string& name) {
        return std::count_if(
            chatServer.requests.begin(), chatServer.requests.end(),
            [&](const std::string& request) { return request.find(name) != std::string::npos; });
    };

    std::unique_ptr<TwoPages> pages;
    bool fitted = false;
    for (int attempt = 0; attempt < kAttempts && !fitted; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        pages =
            std::make_unique<TwoPages>(pictures_, "<p>waits</p>", "<p>serves kept pictures</p>");
        ChatView& waiting = pages->shows;
        ChatView& serving = pages->other;
        ASSERT_TRUE(Pump([&] { return pages->loads == 2; }));

        // The waiting page asks for 32 new pictures, all that may wait, and is kept busy
        // before it follows the fence's redirects: admitted, none reached the console. The
        // busy spell outlasts the admissions' lifetime, so it outlasts an attempt that fits.
        const std::string fresh = "new" + std::to_string(attempt) + "-";
        std::string freshPictures;
        for (int i = 0; i < 32; ++i)
            freshPictures += "<img src='" + images + fresh + std::to_string(i) + ".png'>";
        const auto busyEnded = std::make_shared<bool>(false);
        const auto start = std::chrono::steady_clock::now();  // before the first admission
        waiting.AppendBody(freshPictures);
        waiting.WebView()->page()->runJavaScript(
            QString("var end = Date.now() + %1; while (Date.now() < end) {}")
                .arg(std::chrono::milliseconds(kAdmissionLifetime).count() + 1000),
            QWebEngineScript::ApplicationWorld,
            [busyEnded](const QVariant&) { *busyEnded = true; });
        Pump([] { return false; }, 500);
        serving.AppendBody(keptPictures);
        ASSERT_TRUE(Pump([&] { return ShownPictures(serving) == 32; }));
        Pump([] { return false; }, 200);  // the engine lets go of the kept pictures' requests
        const std::string x = xName(attempt);
        serving.AppendBody("<img id='x' src='" + images + x + "'>");
        // Decided once the page shows it refused or anyone asked the server for it (the
        // console fetches a refused picture off the engine): after the fence's decision.
        ASSERT_TRUE(Pump([&] { return state(serving, "x") == "true,0" || asked("/" + x) > 0; }));
        const auto took = std::chrono::steady_clock::now() - start;
        const bool busyEndedBefore = *busyEnded;
        const bool refused =
            Pump([&] { return state(serving, "x") == "true,0"; }, Kestrum::Test::WaitLimitMs(1500));
        fitted = took < kAdmissionLifetime;
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        RecordProperty("Attempt" + std::to_string(attempt) + "Ms", std::to_string(tookMs));
        if (!fitted) {
            std::cout << "[          ] attempt " << attempt << " took " << tookMs
                      << " ms from the admissions to the decision, longer than they last; "
                      << (refused ? "refused" : "admitted") << ", shows nothing" << std::endl;
            // Its pages go, with the requests they made, and the admissions they were given
            // lapse before the next attempt.
            pages.reset();
            Pump([] { return false; }, std::chrono::milliseconds(kAdmissionLifetime).count());
            continue;
        }
        ASSERT_FALSE(busyEndedBefore) << "the waiting page asked for its pictures too soon";
        EXPECT_TRUE(refused) << state(serving, "x") << " after " << tookMs << " ms";
        EXPECT_EQ(asked("/" + fresh), 0) << "a picture of the waiting page was refused";
        // The waiting page's pictures come and are served.
        ASSERT_TRUE(Pump([&] { return *busyEnded; }));
        ASSERT_TRUE(Pump([&] { return ShownPictures(waiting) == 32; }));
    }
    ASSERT_TRUE(fitted) << "no attempt of " << kAttempts << " fitted in the admissions' "
                        << kAdmissionLifetime.count() << " s";

    // The waiting page's pictures were served: a new picture is admitted again.
    ChatView& serving = pages->other;
    Pump([] { return false; }, 200);
    serving.AppendBody("<img id='y' src='" + images + "y.png'>");
    ASSERT_TRUE(Pump([&] { return asked("/y.png") == 1; }));
    Pump([] { return false; }, 300);
    EXPECT_EQ(state(serving, "y"), "false,0") << "refused";
}

}  // namespace
}  // namespace Kestrum::Velquin
