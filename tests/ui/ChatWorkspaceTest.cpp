// The chat pane in one process: the main window over a session on a real channel to the
// simulated server playing a short script. A visitor asks, the operator takes the chat,
// the tab appears, the visitor's lines show, a reply with an emoticon goes out as 304, the
// typing notice follows its pause rule, a second visitor gets a second tab, Ctrl+W ends
// the chat.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "SimSessionFixture.h"
#include "config/ConfigModule.h"
#include "config/FilterConfig.h"
#include "config/HotKeyConfig.h"
#include "face/TRichFace.h"
#include "net/ChannelEnvironment.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "notices/HistoryMsgList.h"
#include "platform/Dialogs.h"
#include "platform/Payload.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "protocol/down/SurferInfo.h"
#include "protocol/up/CloseVisitorChat.h"
#include "protocol/up/SendMsg.h"
#include "protocol/up/Typing.h"
#include "session/BusinessAgent.h"
#include "session/OperatorTreeFixture.h"
#include "session/ReplyRules.h"
#include "session/VisitorCells.h"
#include "session/VisitorListFixture.h"
#include "sim/ScenarioTwoVisitors.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/chat/dialogs/TEndDialog.h"
#include "ui/cobrowse/CoBrowse.h"
#include "ui/frame/PaneSeams.h"
#include "ui/main/TMainForm.h"
#include "ui/main/visitors/VisitorFilterModel.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/widgets/ChatView.h"
#include "ui/widgets/FacePicker.h"
#include "ui/widgets/FaceTextEdit.h"
#include "util/TextEscape.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// How the server answers the pick of one of the two asking visitors.
const char* kPickAnswers = R"SCRIPT(
on 308
  +200 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID
  +300 send 813 fid=$visitorID text="您好，我想咨询一下价格"
end
on 304 +200 send 813 fid=$visitorID text="<i>斜</i>" [b text="粗"] [script text="alert(1)"] [img src=x onerror="alert(2)"]
on 309 +200 send 806 id=$visitorID ptp=2
)SCRIPT";

std::string Script() {
    return std::string(Sim::TwoAskingVisitorsScript()) + kPickAnswers;
}

class ChatWorkspaceRoad : public Kestrum::Velquin::Test::SimSessionFixture {
protected:
    void SetUp() override {
        SimSessionFixture::SetUp();
        if (HasFatalFailure()) return;
        AppConfig::HotKeyConfig::Instance().SetFastSendStyle(false);
        AppConfig::HotKeyConfig::Instance().SetShiftAfterSendMsg(false);
        agent_->GetOwnOperator()->Name = "演示客服";
        // The server has the pictures; the console starts without them and fetches them.
        ASSERT_GT(sim_.Files().PutPictures("/chatClient/emotion/images/", VELQUIN_EMOTICON_DIR),
                  40u);
        std::filesystem::create_directories(folder_->File("face"));
        std::filesystem::copy_file(VELQUIN_DATA_DIR "/face/emotion.xml",
                                   folder_->File("face/emotion.xml"));
        FaceLoadOptions faceOptions;
        faceOptions.programFolder = folder_->Path();
        faceOptions.pictureBase = sim_.BaseUrl() + "/chatClient/emotion/images/";
        faces_ = std::make_unique<TRichFace>(faceOptions);
        faces_->WaitLoaded();
    }
    // Plays the two asking visitors and their pick answers, then opens the window on them.
    void OpenWindow(ChatWorkspace*& pane) {
        Sim::ScenarioOptions options;
        options.me = "op1";
        std::string error;
        ASSERT_TRUE(sim_.PlayScenario(Script(), options, &error)) << error;
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        parts.faces = faces_.get();
        form_ = new TMainForm(agent_.get(), parts);
        form_->show();
        pane = form_->ChatPane();
        ASSERT_NE(pane, nullptr);
    }
    void TearDown() override {
        SimSessionFixture::TearDown();
        faces_.reset();
    }
    // Waits until the visitor `id` asks for a chat (the scenario's script plays it).
    bool AsksForAChat(const std::string& id) {
        return PumpUntil([&] {
            Visitor* v = agent_->FindVisitor(id);
            return v && v->GetState() == 1;
        });
    }
    std::string Page() const { return form_->ChatPane()->Display()->PageBytes().toStdString(); }
    // The reply texts the server received (form field msgContent of each 304).
    std::vector<std::string> Replies() const {
        std::vector<std::string> out;
        for (const auto& r : sim_.RequestsFor(SendMsg::kCode)) {
            const std::string prefix = "msgContent=";
            if (r.body.rfind(prefix, 0) == 0)
                out.push_back(HttpDecodeUtf8(r.body.substr(prefix.size())));
        }
        return out;
    }

    std::unique_ptr<TRichFace> faces_;
};

}  // namespace

TEST_F(ChatWorkspaceRoad, AVisitorIsTakenAnsweredWithAnEmoticonAndTheChatEnds) {
    // The missing pictures came from the server.
    EXPECT_TRUE(std::filesystem::exists(folder_->File("face/tarvo/weixiao.png")));
    ChatWorkspace* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(pane));
    int64_t tick = 100000;
    pane->tickMs = [&tick] { return tick; };

    // The visitor asks; the operator takes the chat; its tab appears and becomes current.
    ASSERT_TRUE(AsksForAChat("v1"));
    agent_->ActionPickVisitor(agent_->FindVisitor("v1"));
    ASSERT_TRUE(PumpUntil([&] { return pane->Tabs().Find("v1") >= 0; }));
    // The tab bears the visitor's shown name, isolated from the text around it; the card
    // the server sends for the visitor may rename it while the chat opens.
    ASSERT_TRUE(PumpUntil([&] {
        const QString shown = QString::fromStdString(agent_->FindVisitor("v1")->GetShowName());
        return pane->TabBar()->tabText(1) == QChar(0x2068) + shown + QChar(0x2069);
    })) << pane->TabBar()->tabText(1).toStdString();
    EXPECT_EQ(pane->TabBar()->tabToolTip(1).toStdString(), "v1");
    ASSERT_TRUE(PumpUntil([&] { return agent_->GetCurVisitor() == agent_->FindVisitor("v1"); }));
    EXPECT_EQ(pane->Tabs().ActiveVisitorId(), "v1");

    // The visitor's line shows in the display.
    ASSERT_TRUE(
        PumpUntil([&] { return Page().find("您好，我想咨询一下价格") != std::string::npos; }));
    ASSERT_TRUE(PumpUntil([&] { return pane->Input()->isEnabled(); }));

    // Typing: one notice for a burst, the next after a pause of more than 1.5 s.
    pane->Input()->setFocus();
    for (const char* key : {"你", "好"}) {
        pane->Input()->insertPlainText(QString::fromUtf8(key));
        tick += 200;
    }
    tick += 1600;
    pane->Input()->insertPlainText(" ");
    ASSERT_TRUE(sim_.WaitForCmd(Typing::kCode, 2, Kestrum::Test::WaitLimitMs(10000)));
    ASSERT_TRUE(PumpUntil([&] { return true; }));
    EXPECT_EQ(sim_.CountCmd(Typing::kCode), 2u);

    // An emoticon from the picker: 12 columns, the hint is its code.
    QTest::mouseClick(pane->FaceButton(), Qt::LeftButton);
    auto* picker = pane->findChild<FacePicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->Columns(), 12);
    EXPECT_EQ(picker->FaceCount(), 48);
    QToolButton* smile = nullptr;
    for (auto* cell : picker->findChildren<QToolButton*>())
        if (cell->accessibleName() == QString::fromUtf8("/微笑")) smile = cell;
    ASSERT_NE(smile, nullptr);
    EXPECT_EQ(smile->toolTip().toStdString(), "/微笑");
    smile->click();
    EXPECT_EQ(pane->Input()->CodeText(), "你好 /微笑");

    // Enter sends: the reply goes out as 304 in its visitor form (the emoticon code as the
    // visitor's page shows it, with the input's font attributes).
    const PreparedReply expected =
        PrepareReply("你好 /微笑", FontAttributesOf(pane->Input()->font()), faces_.get());
    QTest::keyClick(pane->Input(), Qt::Key_Return);
    ASSERT_TRUE(sim_.WaitForCmd(SendMsg::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    const std::vector<std::string> replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], expected.visitorForm);
    EXPECT_NE(replies[0].find("<img border='0' src='" + sim_.BaseUrl() +
                              "/chatClient/emotion/images/weixiao.png'/>"),
              std::string::npos)
        << replies[0];
    EXPECT_TRUE(pane->Input()->CodeText().empty());

    // The visitor's answer: its formatting shows as formatting, the markup it typed reads
    // as text (escaped once), scripts and event attributes are gone.
    ASSERT_TRUE(PumpUntil([&] { return Page().find("<b>粗</b>") != std::string::npos; })) << Page();
    const std::string page = Page();
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("onerror"), std::string::npos);
    EXPECT_NE(page.find("&lt;i&gt;斜&lt;/i&gt;"), std::string::npos);
    EXPECT_EQ(page.find("&amp;lt;"), std::string::npos);
    EXPECT_NE(page.find(expected.displayForm), std::string::npos) << "my own line";

    // A second visitor taken gets a second tab.
    agent_->ActionPickVisitor(agent_->FindVisitor("v2"));
    ASSERT_TRUE(PumpUntil([&] { return pane->Tabs().Find("v2") >= 0; }));
    EXPECT_EQ(pane->Tabs().Count(), 2);
    EXPECT_EQ(pane->TabBar()->count(), 3) << "the hidden home page and two chats";

    // Ctrl+W asks to end the current chat; confirmed, it ends and its tab closes.
    Visitor* current = agent_->GetCurVisitor();
    ASSERT_NE(current, nullptr);
    const std::string endedId = current->ID;
    QTest::keyClick(pane->Input(), Qt::Key_W, Qt::ControlModifier);
    TEndDialog* ask = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (ask = pane->findChild<TEndDialog*>("EndDialog")); }));
    ask->EnterButton()->click();
    ASSERT_TRUE(sim_.WaitForCmd(CloseVisitorChat::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(pane->Tabs().Find(endedId), -1);
    EXPECT_EQ(pane->Tabs().Count(), 1);
}

namespace {

// The web pages of every window of the process.
qsizetype WebPages() {
    qsizetype pages = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        pages += window->findChildren<QWebEnginePage*>().size();
    return pages;
}

}  // namespace

// Logged in, polling, visitors asking and the chat page in front: no web page and no
// browser engine exist until a chat is shown; then the display makes its page and shows
// the chat's lines.
TEST_F(ChatWorkspaceRoad, NoWebPageExistsUntilAChatIsShown) {
    const qsizetype profilesBefore = qApp->findChildren<QWebEngineProfile*>().size();
    ChatWorkspace* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(pane));
    ChatView* display = pane->Display();
    int loads = 0;
    QObject::connect(display, &ChatView::Rendered, [&](bool ok) { loads += ok ? 1 : 0; });

    ASSERT_TRUE(AsksForAChat("v2"));
    PumpUntil([] { return false; }, 300);  // whatever start-up left for later has run
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
    EXPECT_TRUE(display->isVisible());
    EXPECT_FALSE(display->HasWebView());
    EXPECT_EQ(WebPages(), 0);
    EXPECT_EQ(qApp->findChildren<QWebEngineProfile*>().size(), profilesBefore);

    agent_->ActionPickVisitor(agent_->FindVisitor("v1"));
    ASSERT_TRUE(PumpUntil([&] { return pane->Tabs().Find("v1") >= 0 && loads >= 1; }));
    EXPECT_TRUE(display->HasWebView());
    EXPECT_EQ(WebPages(), 1);
    // The visitor's line reaches the loaded page, by a new load or an append.
    auto shown = [&] {
        bool done = false;
        bool found = false;
        display->WebView()->page()->runJavaScript(
            "document.body.innerText.indexOf('您好，我想咨询一下价格') >= 0",
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                found = v.toBool();
                done = true;
            });
        PumpUntil([&] { return done; }, Kestrum::Test::WaitLimitMs(10000));
        return found;
    };
    EXPECT_TRUE(PumpUntil(shown, Kestrum::Test::WaitLimitMs(20000)));
}

// The only chat ends: with its tab gone the visitor details and orders show empty, and the
// visitor stays current, also after the server's answer to the close moved it on.
TEST_F(ChatWorkspaceRoad, WhenTheLastTabClosesTheDetailsEmptyAndTheVisitorStaysCurrent) {
    ChatWorkspace* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(pane));
    ASSERT_TRUE(AsksForAChat("v1"));
    agent_->ActionPickVisitor(agent_->FindVisitor("v1"));
    ASSERT_TRUE(PumpUntil([&] {
        return pane->Tabs().Find("v1") >= 0 &&
               Page().find("您好，我想咨询一下价格") != std::string::npos;
    }));
    Visitor* v1 = agent_->FindVisitor("v1");
    ASSERT_EQ(agent_->GetCurVisitor(), v1);
    auto* profile = form_->findChild<QTableWidget*>("AdvColumnGrid_Visdetails");
    ASSERT_NE(profile, nullptr);
    auto profileId = [&] { return profile->item(3, 1)->text().toStdString(); };
    ASSERT_EQ(profileId(), "v1") << "the details show the chat's visitor";

    QTest::keyClick(pane->Input(), Qt::Key_W, Qt::ControlModifier);
    TEndDialog* ask = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (ask = pane->findChild<TEndDialog*>("EndDialog")); }));
    ask->EnterButton()->click();
    ASSERT_TRUE(sim_.WaitForCmd(CloseVisitorChat::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(pane->Tabs().Count(), 0);
    EXPECT_EQ(agent_->GetCurVisitor(), v1);
    EXPECT_EQ(profileId(), "");
    // The server's answer ends the chat; the visitor browses on and its row is drawn again.
    ASSERT_TRUE(PumpUntil([&] { return !v1->CurChat && v1->GetState() == 0; }));
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(pane->Tabs().Count(), 0);
    EXPECT_EQ(agent_->GetCurVisitor(), v1);
}

// A visitor sends pictures: the server's file notices name where it keeps them, on its
// host but outside the folder of the file address its settings gave, one with a session
// parameter in its path as a Java server writes it, one with an empty step. The chat
// display shows each picture, fetched from exactly that address.
TEST_F(ChatWorkspaceRoad, APictureAVisitorSentShowsFromTheAddressItsNoticeGave) {
    // The simulated server is the chat server of the login.
    AppConfig::ConfigModule::Unload();
    folder_->Write("Config.ini", "[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=" +
                                     sim_.BaseUrl() + "\r\nCurVelquinUrlIndex=0\r\n");
    AppConfig::ConfigModule::Load();
    QByteArray png;
    {
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const std::string received = "/received/2026/receipt.png";
    sim_.Files().Put(received, png.toStdString(), "image/png");
    // The server drops the parameter before it finds the file.
    const std::string withSession = "/received/app/photo.png;jsessionid=0A1B2C";
    sim_.Files().Put("/received/app/photo.png", png.toStdString(), "image/png");
    const std::string emptyStep = "/received//2026/scan.png";
    sim_.Files().Put(emptyStep, png.toStdString(), "image/png");
    const std::string script = std::string(Sim::TwoAskingVisitorsScript()) + R"SCRIPT(
on 308
  +200 send 802 vtp=3 tms=1 @$visitorID vid=$visitorID oid=$me stm=$now mid=rec-$visitorID
  +300 send 829 maxSendMsgLength=1400 operatorSessionTime=30 maxSendFileLength=5 furl=")SCRIPT" +
                               sim_.BaseUrl() + R"SCRIPT(/upload/"
  +400 send 835 ptp=2 pid=$visitorID fid=f1 fna="收据.png" furl=")SCRIPT" +
                               sim_.BaseUrl() + received + R"SCRIPT(" fsz=70 ftp=png act=0
  +450 send 835 ptp=2 pid=$visitorID fid=f2 fna="照片.png" furl=")SCRIPT" +
                               sim_.BaseUrl() + withSession + R"SCRIPT(" fsz=70 ftp=png act=0
  +500 send 835 ptp=2 pid=$visitorID fid=f3 fna="扫描.png" furl=")SCRIPT" +
                               sim_.BaseUrl() + emptyStep + R"SCRIPT(" fsz=70 ftp=png act=0
end
)SCRIPT";
    Sim::ScenarioOptions options;
    options.me = "op1";
    std::string error;
    ASSERT_TRUE(sim_.PlayScenario(script, options, &error)) << error;
    TMainForm::Parts parts;
    parts.trayAvailable = [] { return false; };
    form_ = new TMainForm(agent_.get(), parts);
    form_->show();
    ChatWorkspace* pane = form_->ChatPane();
    ASSERT_NE(pane, nullptr);

    ASSERT_TRUE(AsksForAChat("v1"));
    agent_->ActionPickVisitor(agent_->FindVisitor("v1"));
    ASSERT_TRUE(PumpUntil([&] {
        return pane->Tabs().Find("v1") >= 0 && Page().find(emptyStep) != std::string::npos;
    }));
    ChatView* display = pane->Display();
    auto width = [&](const std::string& name) {
        bool done = false;
        int found = -1;
        display->WebView()->page()->runJavaScript(
            QString::fromStdString("(function(){var i=document.querySelector(\"img[src*='" + name +
                                   "']\");return i ? i.naturalWidth : -1;})()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                found = v.toInt();
                done = true;
            });
        PumpUntil([&] { return done; }, Kestrum::Test::WaitLimitMs(10000));
        return found;
    };
    for (const std::string name : {"receipt.png", "photo.png;jsessionid", "scan.png"})
        EXPECT_TRUE(PumpUntil([&] { return width(name) == 3; }, Kestrum::Test::WaitLimitMs(20000)))
            << name << " " << width(name);
    EXPECT_GE(sim_.Files().Hits(received), 1u);
    EXPECT_GE(sim_.Files().Hits("/received/app/photo.png"), 1u);
    EXPECT_GE(sim_.Files().Hits(emptyStep), 1u);
    // The page's policy names the folder of the file address: the picture lay outside it.
    EXPECT_NE(Page().find(sim_.BaseUrl() + "/upload/"), std::string::npos);
}

namespace {

// The text the web view shows now (its page's body as the engine has it).
std::string ShownText(QWebEngineView* web) {
    struct Answer {
        std::string text;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();  // outlives a late answer
    web->page()->runJavaScript("document.body ? document.body.innerText : ''",
                               QWebEngineScript::ApplicationWorld, [answer](const QVariant& r) {
                                   answer->text = r.toString().toStdString();
                                   answer->done = true;
                               });
    QElapsedTimer waited;
    waited.start();
    while (!answer->done && waited.elapsed() < Kestrum::Test::WaitLimitMs(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer->text;
}

// Counts the end questions shown, whoever opens them.
class EndQuestionCounter : public QObject {
public:
    EndQuestionCounter() { qApp->installEventFilter(this); }
    ~EndQuestionCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<TEndDialog*>(watched)) ++shown;
        return false;
    }
    int shown = 0;
};

// Holds back the key press the web engine hands back to the parent of the web view `view`
// (a new event the engine sends after its page left the key), as a busy machine delays it,
// until Deliver() sends it where the engine sent it. Installed after the window, it sees the
// key before the window does.
class HandBackHolder : public QObject {
public:
    HandBackHolder(QWidget* view, int key) : view_(view), key_(key) {
        qApp->installEventFilter(this);
    }
    ~HandBackHolder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !view_) return false;
        if (event == swallowed_) {  // the same event on its way to the parents
            event->accept();
            return true;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (held || event->spontaneous() || watched != view_->parentWidget() || key->key() != key_)
            return false;
        held.reset(static_cast<QKeyEvent*>(key->clone()));
        receiver_ = view_->parentWidget();
        swallowed_ = event;
        event->accept();
        return true;
    }
    // Sends the held key as the engine did; true when there was one to send.
    bool Deliver() {
        if (!held || !receiver_) return false;
        qApp->removeEventFilter(this);
        swallowed_ = nullptr;
        QCoreApplication::sendEvent(receiver_, held.get());
        return true;
    }
    std::unique_ptr<QKeyEvent> held;

private:
    QPointer<QWidget> view_;
    QPointer<QWidget> receiver_;
    const QEvent* swallowed_ = nullptr;
    int key_;
};

}  // namespace

// With the focus in the transcript, one Ctrl+W asks once whether to end the chat in front
// (the web view hands the keys it leaves back to the window as a second event, on a busy
// machine only after the operator answered); after the chat ends, the transcript shown is
// the neighbour's, whose tab came to the front. A new press asks again, once.
TEST_F(ChatWorkspaceRoad, CtrlWInTheTranscriptAsksOnceAndTheNeighbourShowsItsOwnChat) {
    ChatWorkspace* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(pane));
    form_->resize(1366, 768);
    for (const char* id : {"v1", "v2"}) {
        ASSERT_TRUE(AsksForAChat(id));
        agent_->ActionPickVisitor(agent_->FindVisitor(id));
        ASSERT_TRUE(PumpUntil([&] {
            Visitor* v = agent_->FindVisitor(id);
            return pane->Tabs().Find(id) >= 0 && v->CurChat && v->CurChat->Items.size() >= 2;
        }));
    }
    // A line of each chat's own, to tell the transcripts apart.
    Visitor* v1 = agent_->FindVisitor("v1");
    Visitor* v2 = agent_->FindVisitor("v2");
    v1->CurChat->AddPeerLine(1000, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                             "甲的话");
    v2->CurChat->AddPeerLine(1000, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                             "乙的话");
    pane->ActivateVisitorChatTab(*v1);
    ASSERT_TRUE(PumpUntil([&] { return Page().find("甲的话") != std::string::npos; }));
    ASSERT_EQ(pane->Tabs().Count(), 2);

    QWebEngineView* web = pane->Display()->WebView();
    ASSERT_TRUE(PumpUntil([&] { return web->focusProxy() != nullptr; }));
    QWidget* transcript = web->focusProxy();
    form_->activateWindow();
    transcript->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == transcript; }));

    EndQuestionCounter questions;
    // The engine hands the key back after it looked at it: here, as on a busy machine, only
    // after the operator answered the question.
    HandBackHolder handBack(web, Qt::Key_W);
    QTest::keyClick(transcript, Qt::Key_W, Qt::ControlModifier);
    TEndDialog* ask = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (ask = pane->findChild<TEndDialog*>("EndDialog")); }));
    ASSERT_TRUE(
        PumpUntil([&] { return handBack.held != nullptr; }, Kestrum::Test::WaitLimitMs(10000)))
        << "the engine handed no key back";
    EXPECT_EQ(handBack.held->modifiers(), Qt::ControlModifier);
    EXPECT_EQ(questions.shown, 1);
    // The operator says yes to every question there is, before the server answers.
    for (TEndDialog* each : pane->findChildren<TEndDialog*>())
        if (each->isVisible()) each->EnterButton()->click();
    ASSERT_TRUE(sim_.WaitForCmd(CloseVisitorChat::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    ASSERT_TRUE(PumpUntil([&] { return pane->Tabs().Find("v1") < 0; }));
    // The engine's late copy of the same press asks nothing about the neighbour.
    ASSERT_TRUE(handBack.Deliver());
    PumpUntil([&] { return questions.shown > 1; }, 1500);
    EXPECT_EQ(questions.shown, 1);
    // The neighbour's tab is in front, its visitor current, its chat on the screen, also
    // after the server's answer to the close.
    ASSERT_TRUE(PumpUntil([&] { return !v1->CurChat; }, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(pane->Tabs().ActiveVisitorId(), "v2");
    EXPECT_EQ(agent_->GetCurVisitor(), v2);
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::string shown = ShownText(web);
            return shown.find("乙的话") != std::string::npos &&
                   shown.find("甲的话") == std::string::npos;
        },
        Kestrum::Test::WaitLimitMs(10000)))
        << ShownText(web);
    EXPECT_EQ(questions.shown, 1);
    EXPECT_EQ(sim_.CountCmd(CloseVisitorChat::kCode), 1u);

    // A new press in the transcript asks about the neighbour's chat, once, also when its
    // copy comes back after the operator kept the chat.
    form_->activateWindow();
    transcript->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == transcript; }));
    HandBackHolder again(web, Qt::Key_W);
    QTest::keyClick(transcript, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return questions.shown >= 2; }));
    ASSERT_TRUE(
        PumpUntil([&] { return again.held != nullptr; }, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(questions.shown, 2);
    for (TEndDialog* each : pane->findChildren<TEndDialog*>())
        if (each->isVisible()) each->CancelButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return !pane->findChild<TEndDialog*>("EndDialog"); }));
    ASSERT_TRUE(again.Deliver());
    PumpUntil([&] { return questions.shown > 2; }, 1500);
    EXPECT_EQ(questions.shown, 2);
    EXPECT_EQ(pane->Tabs().ActiveVisitorId(), "v2");
    EXPECT_EQ(sim_.CountCmd(CloseVisitorChat::kCode), 1u);
}

// A visitor message that brings another name renames the visitor in the grid, its chat
// tab (drawn and read) and the combos alike; clicking through the tabs afterwards leaves
// every view naming each visitor by the same name (a tab that blinks for unread lines, in
// the phase that shows its name).
TEST_F(ChatWorkspaceRoad, ANameFromAVisitorMessageReachesTheGridAndTheTabAlike) {
    ChatWorkspace* pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindow(pane));
    form_->resize(1366, 768);
    for (const char* id : {"v1", "v2"}) {
        ASSERT_TRUE(AsksForAChat(id));
        agent_->ActionPickVisitor(agent_->FindVisitor(id));
        ASSERT_TRUE(PumpUntil([&] { return pane->Tabs().Find(id) >= 0; }));
    }
    VisitorGridModel* grid = form_->VisitorList()->Model();
    QTabBar* bar = pane->TabBar();
    // What the grid, the tab (text and accessible name, after an unread count) and the
    // visitor's rule say.
    auto withoutCount = [](QString text) {
        if (text.startsWith(QString::fromUtf8("【"))) text = text.mid(text.indexOf(u'】') + 1);
        return text.toStdString();
    };
    auto views = [&](const std::string& id) {
        const int index = pane->Tabs().Find(id) + 1;
        const QString isolated = bar->tabText(index);
        const QModelIndex cell = grid->index(grid->RowOf(id), VisitorCol::Name);
        return std::vector<std::string>{grid->data(cell, Qt::DisplayRole).toString().toStdString(),
                                        withoutCount(isolated.mid(1, isolated.size() - 2)),
                                        withoutCount(bar->accessibleTabName(index)),
                                        agent_->FindVisitor(id)->GetDisplayName()};
    };
    auto agree = [&](const std::string& id) {
        const std::vector<std::string> seen = views(id);
        return std::all_of(seen.begin(), seen.end(), [&](const auto& s) { return s == seen[3]; });
    };
    auto named = [&](const std::string& id, const std::string& name) {
        return agree(id) && views(id)[3] == name;
    };
    // A tab left behind with unread lines blinks: every other tick of its 600 ms timer draws
    // blanks for its count and name, the next brings them back. Its drawn name is read when
    // it shows.
    auto dark = [&](const std::string& id) {
        const QString isolated = bar->tabText(pane->Tabs().Find(id) + 1);
        return isolated.mid(1, isolated.size() - 2).toStdString() == ChatTabs::kDarkCaption;
    };
    // The names settle (the cards the record server sends may rename the visitors).
    ASSERT_TRUE(
        PumpUntil([&] { return agree("v1") && agree("v2"); }, Kestrum::Test::WaitLimitMs(10000)))
        << ::testing::PrintToString(views("v1")) << ::testing::PrintToString(views("v2"));
    PumpUntil([] { return false; }, 1000);

    auto message = std::make_unique<SurferInfo>();
    message->vid = "v1";
    message->vna = "周先生";
    message->vtp = 3;
    message->tms = 2;
    agent_->LMDownMessageHandler(std::move(message));
    EXPECT_TRUE(PumpUntil([&] { return named("v1", "周先生"); }, Kestrum::Test::WaitLimitMs(5000)))
        << ::testing::PrintToString(views("v1"));
    // Through the tabs and back.
    for (const char* id : {"v2", "v1"}) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->tabRect(pane->Tabs().Find(id) + 1).center());
        ASSERT_TRUE(PumpUntil([&] { return pane->Tabs().ActiveVisitorId() == id; }));
        PumpUntil([] { return false; }, 1000);
        for (const char* each : {"v1", "v2"}) {
            if (dark(each)) {
                // Only a tab behind whose visitor has unread lines blinks, and not for long.
                EXPECT_NE(pane->Tabs().ActiveVisitorId(), each);
                EXPECT_GT(agent_->FindVisitor(each)->NewMessageCount, 0) << each;
                ASSERT_TRUE(
                    PumpUntil([&] { return !dark(each); }, Kestrum::Test::WaitLimitMs(5000)))
                    << each << " stays blank";
            }
            EXPECT_TRUE(agree(each)) << id << ": " << ::testing::PrintToString(views(each));
        }
    }
}

namespace {

// The main window with its own chat pane over a session whose commands go nowhere: the
// window's pages, navigation bar, keys and balloon clicks as they meet the chat pane.
class ChatWorkspaceWindow : public Velquin::Test::VisitorListFixture {
protected:
    void SetUp() override {
        VisitorListFixture::SetUp();
        me_->Role = Operator::kRoleAdministrator;
        auto channel = std::make_unique<Velquin::Test::CodeChannel>();
        channel_ = channel.get();
        agent_->AddChannel(std::move(channel));
        agent_->SetController(channel_->GetBaseUrl(), channel_);
        agent_->SetMainController(channel_);
        colleague_ = AddOperator("op2", "小李", 4);
        colleague_->Status = Operator::kStatusOnline;
    }
    void TearDown() override {
        form_.reset();
        VisitorListFixture::TearDown();
    }
    void Open() {
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        form_ = std::make_unique<TMainForm>(agent_.get(), parts);
        form_->resize(1366, 768);
        form_->show();
        QApplication::processEvents();
        pane_ = form_->ChatPane();
        ASSERT_NE(pane_, nullptr);
    }
    // A visitor chatting with me, with its chat, as the window's batched redraw shows it.
    Visitor* Chatting(const std::string& id) {
        Visitor* v = AddVisitor(id, 2);
        OpenChat(v, me_);
        return v;
    }
    void Redraw() { form_->VisitorList()->OnBatchUpdateGridDataImpl(); }
    // A click on an item of the navigation bar, as the operator makes it.
    void ClickNavigation(int item) {
        QListWidget* bar = form_->InspectorBar1();
        const QRect rect = bar->visualItemRect(bar->item(item));
        QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void BalloonClick(uint8_t kind, const std::string& id) {
        Balloon::HistoryMsgItem item;
        item.kind = kind;
        item.id = id;
        Platform::Message message(Platform::Msg::kBalloonClick,
                                  std::make_unique<Balloon::HistoryMsgItem>(item));
        form_->HandleMessage(message);
    }
    // The grid's click on the visitor's row.
    void ClickGridRow(const std::string& id) {
        VisitorListPanel* list = form_->VisitorList();
        // The grid shows the visitors chatting with me, whatever filter an earlier window
        // of the process left.
        AppConfig::FilterConfig::Instance().SetViewChatWithMe(true);
        list->FilterQueueGrid();
        QAbstractItemModel* model = list->Proxy()->sourceModel();
        const QModelIndex at =
            list->Proxy()->mapFromSource(model->index(list->SelectQueueGridRowByVisitorID(id), 1));
        ASSERT_TRUE(at.isValid()) << id << " has no row";
        list->ClickRow(at.row());
    }

    Velquin::Test::CodeChannel* channel_ = nullptr;
    Operator* colleague_ = nullptr;
    std::unique_ptr<TMainForm> form_;
    ChatWorkspace* pane_ = nullptr;
};

// The tool buttons of the chat operations that the current visitor's state enables.
const char* const kChatTools[] = {
    "ToolButtonInvitedChating",
    "ToolButtonInitiatedChating",
    "ToolButtonPickVisitor",
    "ToolButtonEndChating",
    "ToolButtonTransferChating",
    "ToolButtonAcceptTransferChating",
    "ToolButton_Monitor",
    "ToolButton_UnMonitor",
    "ToolButton_CloseOperator",
    "ToolButton_InsertChatting",
    "ToolButton_ExitInsertChatting",
    "ToolButton_HoldUpChatting",
    "ToolButtonExitinviteJoinChat",
    "ToolButtoninviteJoinChat",
};

}  // namespace

// Away from the chat page (here the operator-chat page) none of the chat operation buttons
// works, whatever the current visitor's state enabled, nor the queue filter; back on the
// chat page the visitor's state enables them again.
TEST_F(ChatWorkspaceWindow, TheChatToolsAreOffWhileTheChatPageIsHidden) {
    struct Row {
        int state;
        bool ofColleague;  // the chat is the colleague's (else mine)
        bool inserted;     // I joined by inserting
    };
    const Row rows[] = {{0, false, false}, {1, false, false}, {2, false, false}, {3, true, false},
                        {5, true, false},  {14, true, false}, {18, true, false}, {18, true, true}};
    ASSERT_NO_FATAL_FAILURE(Open());
    std::set<std::string> everOn;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.state) + (row.inserted ? " inserted" : ""));
        Visitor* v =
            AddVisitor("v" + std::to_string(row.state) + (row.inserted ? "i" : ""), row.state);
        OpenChat(v, row.ofColleague ? colleague_ : me_);
        v->Inserted = row.inserted;
        agent_->SetCurVisitor(v);
        std::map<std::string, bool> onThePage;
        for (const char* name : kChatTools) {
            onThePage[name] = form_->Action(name)->isEnabled();
            if (onThePage[name]) everOn.insert(name);
        }
        ClickNavigation(1);
        ASSERT_EQ(form_->CurrentPage(), TMainForm::kOperatorChatPage);
        for (const char* name : kChatTools) EXPECT_FALSE(form_->Action(name)->isEnabled()) << name;
        EXPECT_FALSE(form_->Action("MenuItem_FilterQueue")->isEnabled());
        ClickNavigation(0);
        ASSERT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
        for (const char* name : kChatTools)
            EXPECT_EQ(form_->Action(name)->isEnabled(), onThePage[name]) << name;
    }
    // Inviting and picking follow rights this operator is not given here; every button of
    // an operation on a chat was on in some state, and went with the page.
    for (const char* name : kChatTools) {
        const std::string tool = name;
        if (tool == "ToolButtonInvitedChating" || tool == "ToolButtonInitiatedChating" ||
            tool == "ToolButtonPickVisitor")
            continue;
        EXPECT_TRUE(everOn.count(tool)) << tool << " was never on";
    }
}

// However a chat is brought up (a grid click, the chatting-visitors list, the next-chat
// key, a message balloon), the navigation bar marks the visitor chat with its page.
TEST_F(ChatWorkspaceWindow, BringingUpAChatMarksTheVisitorChatItem) {
    Chatting("v1");
    Chatting("v2");
    ASSERT_NO_FATAL_FAILURE(Open());
    Redraw();
    ASSERT_EQ(pane_->Tabs().Count(), 2);
    struct Path {
        const char* name;
        std::function<void()> bringUp;
    };
    const Path paths[] = {
        {"a grid click",
         [&] {
             // A balloon of waiting visitors, with nobody waiting, brings the chat page
             // with its grid to the front and leaves the bar as it was.
             BalloonClick(1, "");
             ASSERT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
             ASSERT_EQ(form_->InspectorBar1()->currentRow(), 1);
             QApplication::processEvents();
             ClickGridRow("v2");
         }},
        {"the chatting-visitors list",
         [&] {
             NavigationCombo* combo = form_->VisitorList()->ComboBox_ChatWithMe;
             form_->VisitorList()->RefreshNavigationCombos();
             const int line = combo->findText("v1", Qt::MatchContains);
             ASSERT_GT(line, 0);
             combo->setCurrentIndex(line);
             emit combo->activated(line);
         }},
        {"the next-chat key",
         [&] { form_->ApplicationEvents1ShortCut(Qt::Key_A, Qt::AltModifier); }},
        {"a message balloon", [&] { BalloonClick(2, "v1"); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        ClickNavigation(1);  // the operator is on the operator-chat page
        ASSERT_EQ(form_->CurrentPage(), TMainForm::kOperatorChatPage);
        ASSERT_EQ(form_->InspectorBar1()->currentRow(), 1);
        const Visitor* before = agent_->GetCurVisitor();
        ASSERT_NO_FATAL_FAILURE(path.bringUp());
        EXPECT_NE(agent_->GetCurVisitor(), before) << "the other chat came up";
        EXPECT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
        EXPECT_EQ(form_->InspectorBar1()->currentRow(), 0);
    }
}

// The visitor in front co-browses and the operator looks at the co-browse page. A balloon
// of waiting visitors (with nobody waiting) or of the visitor's message brings the chat
// display back to the front; so does choosing a waiting visitor from its list, before that
// visitor's chat comes up.
TEST_F(ChatWorkspaceWindow, TheChatDisplayComesBeforeTheCoBrowsePage) {
    Visitor* v1 = Chatting("v1");
    v1->ServerUrl = "http://127.0.0.1:9";
    v1->CoBrowsing = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    Redraw();
    QTabWidget* pages = pane_->CoBrowsing()->Pages();
    ASSERT_NE(pages, nullptr);
    agent_->Events().HelpBrowseChanged.Raise("cb1", true, "v1");
    ASSERT_TRUE(pages->isTabVisible(1)) << "the co-browse page";
    const auto coBrowsePageInFront = [&] {
        pages->setCurrentIndex(1);
        ASSERT_EQ(pages->currentIndex(), 1);
    };

    ASSERT_NO_FATAL_FAILURE(coBrowsePageInFront());
    BalloonClick(1, "");
    EXPECT_EQ(pages->currentIndex(), 0) << "a waiting-visitors balloon";
    ASSERT_NO_FATAL_FAILURE(coBrowsePageInFront());
    BalloonClick(2, "v1");
    EXPECT_EQ(pages->currentIndex(), 0) << "a message balloon";

    AddVisitor("w1", 1);
    Redraw();
    ASSERT_NO_FATAL_FAILURE(coBrowsePageInFront());
    // Who is current when the chat display comes back to the front.
    std::string currentWhenShown = "(not shown)";
    QObject::connect(pages, &QTabWidget::currentChanged, form_.get(), [&](int page) {
        const Visitor* now = agent_->GetCurVisitor();
        if (page == 0 && currentWhenShown == "(not shown)") currentWhenShown = now ? now->ID : "";
    });
    NavigationCombo* combo = form_->VisitorList()->ComboBox_WaitFor;
    ASSERT_GT(combo->count(), 1);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(currentWhenShown, "v1") << "the waiting-visitors list";
    EXPECT_EQ(agent_->GetCurVisitor()->ID, "w1");
    EXPECT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
}

// Ctrl+W with the pointer on the tab in front (its close mark "×" shows) asks whether to
// end the chat, as "结束对话" does, and the mark goes at once.
TEST_F(ChatWorkspaceWindow, CtrlWEndsTheChatAndHidesTheCloseMark) {
    Chatting("v1");
    ASSERT_NO_FATAL_FAILURE(Open());
    Redraw();
    QTabBar* bar = pane_->TabBar();
    ASSERT_EQ(bar->currentIndex(), 1);
    const QPoint at = bar->tabRect(1).center();
    QCursor::setPos(bar->mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    ASSERT_TRUE(pane_->CloseButton()->isVisible());
    QTest::keyClick(form_->VisitorList()->View(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(pane_->CloseButton()->isVisible());
    auto* ask = pane_->findChild<TEndDialog*>("EndDialog");
    ASSERT_NE(ask, nullptr) << "the end question";
    EXPECT_TRUE(ask->isVisible());
    ask->reject();
    EXPECT_EQ(pane_->Tabs().Find("v1"), 0) << "a No keeps the chat";
}
