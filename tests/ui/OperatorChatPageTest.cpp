// The operator-chat page offscreen against a session object: send enabling and the send
// key, sensitive words, the addressee of a line, the arriving-line notice with its count
// and flash, one page load for a batch of lines, and a file to an operator.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LoginTestSupport.h"
#include "config/HotKeyConfig.h"
#include "face/TRichFace.h"
#include "net/TFastServerDetector.h"
#include "platform/Dialogs.h"
#include "protocol/down/ConfigMsg.h"
#include "protocol/down/ForBiddenWordsMsg.h"
#include "protocol/down/OperatorToOperatorMsg.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/SendMsgToOperator.h"
#include "session/VisitorListFixture.h"
#include "support/WaitLimit.h"
#include "ui/NullWindowServices.h"
#include "ui/main/operatorchat/OperatorChatPage.h"
#include "ui/widgets/ChatView.h"
#include "ui/widgets/FacePicker.h"
#include "ui/widgets/FaceTextEdit.h"

namespace Kestrum::Velquin {
namespace {

// Records what the page asks of the main window.
class FakeHost : public Test::NullWindowServices {
public:
    bool IsOperatorChatPageActive() const override { return pageActive; }
    bool IsForegroundWindow() const override { return foreground; }
    void NotifyEvent(int index, const std::string& headline, const std::string& detail,
                     const std::string& id) override {
        notices.push_back(std::to_string(index) + "|" + headline + "|" + detail + "|" + id);
    }
    void DelBalloonMsg(const std::string& id, int kind) override {
        calls.push_back("del " + id + " " + std::to_string(kind));
    }
    void SetOperatorChatNavCaption(const std::string& text) override { caption = text; }
    void SetOperatorChatNavPicture(int index) override { pictures.push_back(index); }
    bool CanFocusMsgInput() const override { return canFocus; }
    void FocusMsgInput() override { ++focused; }
    std::optional<std::string> ChooseFileToSend() override {
        calls.push_back("choose");
        return chosen;
    }

    bool pageActive = false;
    bool foreground = false;
    bool canFocus = false;
    int focused = 0;  // times the visitor-chat input was given the focus
    std::optional<std::string> chosen;
    std::vector<std::string> notices;
    std::vector<std::string> calls;
    std::string caption = "客服对话";
    std::vector<int> pictures;
};

// What a queued command carried.
struct Queued {
    int32_t code = 0;
    std::string to;
    std::string text;
    friend bool operator==(const Queued&, const Queued&) = default;
};
void PrintTo(const Queued& q, std::ostream* os) {
    *os << q.code << " to '" << q.to << "': " << q.text;
}

class OperatorChatPageTest : public Test::VisitorListFixture {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        VisitorListFixture::SetUp();
        dialogs_ = new Platform::RecordingDialogs;
        Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs_));
        li_ = AddOperator("op2", "老李", Operator::kRoleOperator);
        AddOperator("op3", "<b>张</b>", Operator::kRoleAdministrator);
        faces_ = std::make_unique<TRichFace>(FaceLoadOptions{folder_->Path(), "", {}});
        faces_->WaitLoaded();
        auto set = std::make_shared<TFace>();
        set->name = "tarvo";
        // The picker offers an emoticon only with its picture.
        QImage smile(16, 16, QImage::Format_ARGB32);
        smile.fill(Qt::yellow);
        const std::string smilePath = folder_->File("face/tarvo/smile.png");
        std::filesystem::create_directories(folder_->File("face/tarvo"));
        ASSERT_TRUE(smile.save(QString::fromStdString(smilePath)));
        set->items.push_back({smilePath, "/微笑", "", "<img src='face/smile.gif'>"});
        faces_->GetFaceList().Append(set);
        page_ = std::make_unique<OperatorChatPage>(*agent_, host_, faces_.get());
        page_->Bind(agent_->Events());
        combo_ = page_->AddresseeCombo();
        combo_->addItem("老李", QString("op2"));
        combo_->addItem("<b>张</b>", QString("op3"));
        combo_->addItem("已删除", QString("gone"));
        queued_.Bind(agent_->Events().UpCommandQueued, [this](LMUpMessage* m) {
            if (auto* line = dynamic_cast<SendMsgToOperator*>(m)) {
                queued.push_back(
                    {SendMsgToOperator::kCode, line->GetOperatorID(), line->GetText()});
            } else if (auto* push = dynamic_cast<PushFile*>(m)) {
                queued.push_back({PushFile::kCode, push->GetReceiverID(), push->GetFileName()});
            }
        });
    }
    void TearDown() override {
        queued_.Reset();
        page_.reset();
        faces_.reset();
        Platform::SetDialogs(nullptr);
        VisitorListFixture::TearDown();
    }

    // A line of 老李's to the own operator enters the log, as the session adds it.
    void AddLineFromLi(const std::string& text) {
        OperatorChattingActivity::OperatorChattingItem item;
        item.From = li_->weak_from_this();
        item.To = me_->weak_from_this();
        item.Text = text;
        agent_->OperatorChat->Items.push_back(item);
        agent_->Events().OperatorChatChanged.Raise();
    }
    void Type(const QString& text) {
        page_->Input()->clear();
        page_->Input()->insertPlainText(text);
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : dialogs_->shown) texts.push_back(box.caption + ": " + box.text);
        return texts;
    }

    FakeHost host_;
    Platform::RecordingDialogs* dialogs_ = nullptr;
    Operator* li_ = nullptr;
    std::unique_ptr<TRichFace> faces_;
    std::unique_ptr<OperatorChatPage> page_;
    QComboBox* combo_ = nullptr;
    Util::EventBinding queued_;
    std::vector<Queued> queued;
};

TEST_F(OperatorChatPageTest, SendIsEnabledByMoreThanBlanksAnEmoticonAlone) {
    FaceTextEdit* input = page_->Input();
    struct Case {
        const char* name;
        std::function<void()> fill;
        bool enabled;
    };
    const Case cases[] = {
        {"empty", [] {}, false},
        {"blanks and line feeds", [&] { input->insertPlainText("  \n\t "); }, false},
        {"an emoticon alone", [&] { input->InsertFace("/微笑", "face/none.gif"); }, true},
        {"a word among blanks", [&] { input->insertPlainText("  好 "); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input->clear();
        c.fill();
        EXPECT_EQ(page_->SendButton()->isEnabled(), c.enabled);
    }
}

TEST_F(OperatorChatPageTest, TheSendKeySendsOnlyAsTheHotKeySettingSays) {
    FaceTextEdit* input = page_->Input();
    AppConfig::HotKeyConfig::Instance().SetFastSendStyle(false);  // Enter sends
    Type("a");
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);  // a line feed, not a send
    EXPECT_EQ(input->CodeText(), "a\n");
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(input->CodeText(), "");
    QTest::keyClick(input, Qt::Key_Return);  // nothing to send: swallowed, nothing sent
    EXPECT_EQ(input->CodeText(), "");
    AppConfig::HotKeyConfig::Instance().SetFastSendStyle(true);  // Ctrl+Enter sends
    Type("b");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->CodeText(), "b\n");
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(queued.size(), 2u);
    EXPECT_EQ(input->CodeText(), "");

    // Which keys send: with Ctrl held in the Ctrl+Enter style, whatever else is held;
    // in the Enter style only with none of Shift, Ctrl and Alt.
    struct Case {
        bool ctrlStyle;
        Qt::KeyboardModifiers held;
        Qt::Key key;
        bool sends;
    };
    const Case cases[] = {
        {true, Qt::ControlModifier, Qt::Key_Return, true},
        {true, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Return, true},
        {true, Qt::ControlModifier | Qt::AltModifier, Qt::Key_Enter, true},
        {true, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Return, true},
        {true, Qt::NoModifier, Qt::Key_Return, false},
        {true, Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Return, false},
        {false, Qt::NoModifier, Qt::Key_Enter, true},
        {false, Qt::ControlModifier, Qt::Key_Return, false},
        {false, Qt::AltModifier, Qt::Key_Return, false},
        {false, Qt::ShiftModifier, Qt::Key_Return, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ctrlStyle) + " " + std::to_string(c.held.toInt()));
        AppConfig::HotKeyConfig::Instance().SetFastSendStyle(c.ctrlStyle);
        input->clear();
        Type("x");
        const size_t before = queued.size();
        QTest::keyClick(input, c.key, c.held);
        EXPECT_EQ(queued.size(), before + (c.sends ? 1 : 0));
        EXPECT_EQ(input->CodeText().empty(), c.sends);
    }
}

TEST_F(OperatorChatPageTest, SensitiveWordsAreSoughtInTheTypedText) {
    struct Case {
        bool on;
        const char* words;
        const char* typed;
        const char* refusedWord;  // null: sent
    };
    const Case cases[] = {
        {true, "font#span", "hello", nullptr},  // the line's markup does not count
        {true, "坏话#A&B", "ask A&B now", "A&B"},
        {true, "x#<b>", "type <b> here", "<b>"},
        {true, "坏话", "有坏话", "坏话"},
        {true, "/微笑", "/微笑", "/微笑"},  // emoticons count as their codes
        {false, "坏话", "有坏话", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The server's setting reaches the session as its message does.
        auto message = std::make_unique<ForBiddenWordsMsg>();
        message->enable = c.on ? 1 : 0;
        message->words = c.words;
        agent_->LMDownMessageHandler(std::move(message));
        dialogs_->shown.clear();
        queued.clear();
        Type(QString::fromUtf8(c.typed));
        page_->SendButton()->click();
        if (c.refusedWord) {
            EXPECT_EQ(Boxes(),
                      std::vector<std::string>{
                          "Tarvo在线客服平台通知: 尊敬的客服，您输入的内容中包含有敏感词汇 (" +
                          std::string(c.refusedWord) + ") 请您删除后发送"});
            EXPECT_TRUE(queued.empty());
            EXPECT_EQ(page_->Input()->CodeText(), c.typed) << "the input keeps its text";
        } else {
            EXPECT_TRUE(dialogs_->shown.empty());
            EXPECT_EQ(queued.size(), 1u);
            EXPECT_EQ(page_->Input()->CodeText(), "");
        }
    }
}

TEST_F(OperatorChatPageTest, TheAddresseeLineGivesTheLinesReceiver) {
    struct Case {
        int line;
        std::string to;      // the command's operator ID
        Operator* receiver;  // the log line's receiver
    };
    const Case cases[] = {
        {0, "", nullptr}, {1, "op2", li_}, {2, "op3", agent_->FindOperator("op3")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        queued.clear();
        host_.calls.clear();
        combo_->setCurrentIndex(c.line);
        page_->Input()->clear();
        page_->Input()->insertPlainText("你好 <i> ");
        page_->Input()->InsertFace("/微笑", "face/none.gif");
        page_->SendButton()->click();
        const std::string html = OperatorChatText::ComposeLine(
            "你好 <i> /微笑", page_->InputFont(), true,
            [](std::string& h) { h = ReplaceAll(h, "/微笑", "<img src='face/smile.gif'>"); });
        EXPECT_NE(html.find("&lt;i&gt;"), std::string::npos) << html;
        EXPECT_EQ(queued, (std::vector<Queued>{{SendMsgToOperator::kCode, c.to, html}}));
        const auto& item = agent_->OperatorChat->Items.back();
        EXPECT_EQ(item.Text, html);
        EXPECT_EQ(item.To.lock().get(), c.receiver);
        EXPECT_EQ(host_.calls, std::vector<std::string>{"del delAllOpearMsg 16"});
    }
}

TEST_F(OperatorChatPageTest, AnArrivingLineIsAnnouncedAndCountedUnlessThePageIsInFront) {
    struct Case {
        const char* name;
        bool pageActive, foreground, broadcast;
        const char* text;
        std::vector<std::string> notices;
        std::string caption;
    };
    const Case cases[] = {
        {"in front", true, true, false, "<span>hi</span>", {}, "客服对话"},
        {"page in front, window behind",
         true,
         false,
         false,
         "<span>hi</span>",
         {"16|客服 老李|hi|op2"},
         "客服对话"},
        {"other page",
         false,
         true,
         false,
         "<span>你好 &lt;小李&gt; &amp; 大家</span>",
         {"16|客服 老李|你好 <小李> & 大家|op2"},
         "客服对话(1)"},
        {"broadcast",
         false,
         true,
         true,
         "<span>开会</span>",
         {"16|客服 老李|广播消息:开会|op2"},
         "客服对话(1)"},
        {"a picture",
         false,
         false,
         true,
         "<span>看<IMG src='x.gif'></span>",
         {"16|客服 老李|[表情]|op2"},
         "客服对话(1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page_->OnPageSelected();
        host_.notices.clear();
        host_.pageActive = c.pageActive;
        host_.foreground = c.foreground;
        agent_->Events().OperatorSendMsgToMe.Raise(li_, c.broadcast, c.text);
        EXPECT_EQ(host_.notices, c.notices);
        EXPECT_EQ(host_.caption, c.caption);
        EXPECT_EQ(page_->FlashTimer()->isActive(), c.caption != "客服对话");
    }
    // A long sender's name stands whole in the notice's title.
    li_->Name = "老李" + std::string(60, 'L');
    host_.notices.clear();
    agent_->Events().OperatorSendMsgToMe.Raise(li_, false, "<span>hi</span>");
    EXPECT_EQ(host_.notices, std::vector<std::string>{"16|客服 " + li_->Name + "|hi|op2"});
}

TEST_F(OperatorChatPageTest, ThreeLinesCountUntilThePageIsSelectedAndTheItemFlashes) {
    for (int i = 0; i < 3; ++i) page_->OnOperatorSendMsgToMeImpl(li_, false, "<span>x</span>");
    EXPECT_EQ(host_.caption, "客服对话(3)");
    EXPECT_EQ(page_->UnreadCount(), 3);
    page_->FlashTimer()->setInterval(0);  // frames without waiting
    ASSERT_TRUE(Kestrum::Test::PumpUntil([&] { return host_.pictures.size() >= 4; }));
    EXPECT_EQ(std::vector<int>(host_.pictures.begin(), host_.pictures.begin() + 4),
              (std::vector<int>{14, 15, 16, 14}));
    host_.pictures.clear();
    page_->OnPageSelected();
    EXPECT_EQ(host_.caption, "客服对话");
    EXPECT_EQ(page_->UnreadCount(), 0);
    EXPECT_FALSE(page_->FlashTimer()->isActive());
    EXPECT_EQ(host_.pictures, std::vector<int>{15});
    EXPECT_EQ(host_.calls, std::vector<std::string>{"del delAllOpearMsg 16"});
}

TEST_F(OperatorChatPageTest, TheLogViewIsMadeOnTheFirstShowWithTheLinesThatCameBefore) {
    // Lines arrive while the page was never shown: no web view exists, nothing renders.
    for (int i = 0; i < 3; ++i) AddLineFromLi("<span>early " + std::to_string(i) + "</span>");
    Kestrum::Test::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(page_->findChild<ChatView*>(), nullptr);
    EXPECT_EQ(page_->RenderPasses(), 0);

    page_->show();
    auto* view = page_->findChild<ChatView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, page_->View());
    EXPECT_EQ(view->accessibleName(), "操作员聊天记录");
    EXPECT_EQ(page_->RenderPasses(), 1);
    EXPECT_TRUE(view->PageBytes().contains("early 2"));
    page_->hide();
    page_->show();
    EXPECT_EQ(page_->findChildren<ChatView*>().size(), 1) << "a second show makes no second view";
}

TEST_F(OperatorChatPageTest, FiftyLinesInOneTurnLoadOnePage) {
    int loads = 0;
    QObject::connect(page_->View(), &ChatView::Rendered, [&](bool) { ++loads; });
    for (int i = 0; i < 50; ++i) AddLineFromLi("<span>line " + std::to_string(i) + "</span>");
    EXPECT_EQ(page_->RenderPasses(), 0) << "nothing rendered inside the batch";
    ASSERT_TRUE(
        Kestrum::Test::PumpUntil([&] { return loads >= 1; }, Kestrum::Test::WaitLimitMs(10000)));
    Kestrum::Test::PumpUntil([] { return false; }, 200);  // a second load would show now
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(page_->RenderPasses(), 1);
    EXPECT_EQ(page_->View()->RenderCount(), 1);
    EXPECT_TRUE(page_->View()->PageBytes().contains("line 49"));
    EXPECT_TRUE(page_->View()->PageBytes().contains("老李"));
    // A later change is a new render.
    agent_->ActionSendMsgToOperator("", "<span>all</span>", "<span>all</span>");
    ASSERT_TRUE(
        Kestrum::Test::PumpUntil([&] { return loads >= 2; }, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(page_->RenderPasses(), 2);
    EXPECT_TRUE(page_->View()->PageBytes().contains("所有人"));
}

// Every change of the log gives the visitor-chat input the focus when the window allows
// it, also while the page was never shown and its log has no view to render into.
TEST_F(OperatorChatPageTest, EachChangeOfTheLogRunsTheFocusStepBeforeTheFirstShow) {
    agent_->Active = true;
    auto colleagueLine = [&](const std::string& text) {
        auto line = std::make_unique<OperatorToOperatorMsg>();
        line->fid = "op2";
        line->ttp = 4;
        line->text = text;
        agent_->LMDownMessageHandler(std::move(line));
    };
    host_.canFocus = true;
    for (int n = 1; n <= 2; ++n) {
        colleagueLine("line " + std::to_string(n));
        ASSERT_TRUE(Kestrum::Test::PumpUntil([&] { return host_.focused == n; },
                                             Kestrum::Test::WaitLimitMs(2000)))
            << n;
    }
    EXPECT_EQ(page_->findChild<ChatView*>(), nullptr) << "the page was never shown";
    EXPECT_EQ(page_->RenderPasses(), 0);
    host_.canFocus = false;
    colleagueLine("line 3");
    Kestrum::Test::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(host_.focused, 2) << "the window does not allow it";
    // The first show renders all three lines.
    page_->show();
    EXPECT_EQ(page_->RenderPasses(), 1);
    EXPECT_TRUE(page_->View()->PageBytes().contains("line 3"));
}

// A colleague's console sends its line as escaped HTML: the page shows it formatted, with
// no tag text and no script.
TEST_F(OperatorChatPageTest, AColleaguesHtmlLineIsShownFormatted) {
    agent_->Active = true;
    auto line = std::make_unique<OperatorToOperatorMsg>();
    line->fid = "op2";
    line->ttp = 4;
    line->text =
        "&lt;span style='font-size:9pt;font-family:宋体;color:#000000'&gt;测试你好&amp;nbsp;"
        "&amp;lt;急&amp;gt;&lt;/span&gt;&lt;script&gt;alert(1)&lt;/script&gt;";
    agent_->LMDownMessageHandler(std::move(line));
    page_->View();  // made as when the page is first shown
    page_->RenderNow();
    const QString page = QString::fromUtf8(page_->View()->PageBytes());
    EXPECT_TRUE(page.contains(QString::fromUtf8("测试你好&nbsp;&lt;急&gt;</span>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains("<span style=")) << "the line keeps its formatting";
    EXPECT_FALSE(page.contains("&lt;span")) << "no tag shown as text";
    EXPECT_FALSE(page.contains("&amp;nbsp;")) << "no entity shown as text";
    EXPECT_FALSE(page.contains("alert(1)"));
    EXPECT_EQ(host_.notices.size(), 1u);
    EXPECT_NE(host_.notices.at(0).find("|测试你好 <急>|"), std::string::npos)
        << host_.notices.at(0);
}

// Hostile names in a chat line: a right-to-left override cannot reverse the text after it,
// a line break does not break the header, a huge name is elided with the whole name as its
// title.
TEST_F(OperatorChatPageTest, HostileNamesStayInsideTheirPlaceInAChatLine) {
    li_->Name =
        "客服\xE2\x80\xAE"
        "gnp.exe";
    AddOperator("op4", "两行\n名字", Operator::kRoleOperator);
    AddOperator("op5", std::string(5000, 'N'), Operator::kRoleOperator);
    for (const char* from : {"op2", "op4", "op5"}) {
        OperatorChattingActivity::OperatorChattingItem item;
        item.From = agent_->Operators.at(from);
        item.To = me_->weak_from_this();
        item.Text = "<span>hi</span>";
        agent_->OperatorChat->Items.push_back(item);
    }
    agent_->Events().OperatorChatChanged.Raise();
    page_->View();  // made as when the page is first shown
    page_->RenderNow();
    const std::string page = page_->View()->PageBytes().toStdString();
    EXPECT_EQ(page.find("\xE2\x80\xAE"), std::string::npos) << "no override reaches the page";
    EXPECT_NE(page.find("客服\xEF\xBF\xBDgnp.exe"), std::string::npos);
    EXPECT_NE(page.find("两行 名字"), std::string::npos);
    // A long name stands whole in its line, not shortened.
    EXPECT_NE(page.find(std::string(5000, 'N')), std::string::npos);
    EXPECT_EQ(page.find(std::string(16, 'N') + "\xE2\x80\xA6"), std::string::npos);
}

// The display keeps its height and share of the page before the first line arrives.
TEST_F(OperatorChatPageTest, TheEmptyDisplayKeepsItsShareOfThePage) {
    page_->resize(1000, 600);
    page_->show();
    QApplication::processEvents();
    auto* right = qobject_cast<QSplitter*>(page_->View()->parentWidget());
    ASSERT_NE(right, nullptr);
    EXPECT_FALSE(right->childrenCollapsible());
    EXPECT_GE(page_->View()->height(), 120);
    EXPECT_GE(page_->View()->height(), right->height() / 2) << "the display has most of the room";
    EXPECT_TRUE(page_->Input()->isVisible());
    EXPECT_GT(page_->Input()->height(), 20);
    page_->hide();
}

TEST_F(OperatorChatPageTest, AFileGoesToTheChosenOperatorOnly) {
    TFastServerDetector::GetInstance().SetFastUrl("http://fast.example/velquin");
    folder_->Write("files/a.txt", "0123456789");
    QAction* action = page_->TransferFileAction();
    struct Case {
        int line;
        bool enabled;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
        combo_->setCurrentIndex(c.line);
        EXPECT_EQ(action->isEnabled(), c.enabled) << "line " << c.line;
    }
    combo_->setCurrentIndex(1);
    host_.chosen = std::nullopt;  // cancelled
    action->trigger();
    EXPECT_TRUE(queued.empty());
    host_.chosen = folder_->File("files/a.txt");
    action->trigger();
    EXPECT_EQ(queued, (std::vector<Queued>{{PushFile::kCode, "op2", "a.txt"}}));
    EXPECT_EQ(agent_->OperatorChat->Items.back().To.lock().get(), li_);
    // A file that cannot be read: logged, nothing sent, the page goes on.
    queued.clear();
    host_.chosen = folder_->File("files/missing.txt");
    action->trigger();
    EXPECT_TRUE(queued.empty());
    // The addressee removed from the list: the action is off again.
    combo_->removeItem(1);
    combo_->setCurrentIndex(0);
    EXPECT_FALSE(action->isEnabled());
}

TEST_F(OperatorChatPageTest, TheInputReadsEmoticonsAsCodesAndKeepsItsLimit) {
    FaceTextEdit* input = page_->Input();
    folder_->Write("face/tarvo/smile.png", "");  // not a picture: the code stands in
    input->insertPlainText("a");
    input->InsertFace("/微笑", QString::fromStdString(folder_->File("face/tarvo/smile.png")));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    const QString png = QString::fromStdString(folder_->File("smile.png"));
    ASSERT_TRUE(picture.save(png));
    input->InsertFace("/微笑", png);
    input->InsertFace("/大哭", png);
    input->insertPlainText("b\nc");
    EXPECT_EQ(input->CodeText(), "a/微笑/微笑/大哭b\nc");
    input->selectAll();
    EXPECT_TRUE(input->CopyAction()->isEnabled());
    input->copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "a/微笑/微笑/大哭b\nc");
    input->clear();
    EXPECT_FALSE(input->CopyAction()->isEnabled());
    EXPECT_FALSE(input->CutAction()->isEnabled());
    EXPECT_TRUE(input->PasteAction()->isEnabled());
    // The server's line limit holds from the moment its configuration arrives.
    auto config = std::make_unique<ConfigMsg>();
    config->maxSendMsgLength = 5;
    agent_->LMDownMessageHandler(std::move(config));
    input->insertPlainText("1234");
    input->InsertFace("/微笑", png);  // the fifth character
    input->insertPlainText("678");
    EXPECT_EQ(input->CodeText(), "1234/微笑");
}

// The "表情" button opens the picker above itself and shows pressed while it is open; a
// choice or a second click closes it and lets the button up. Without the emoticon set a
// box says so and no picker opens.
TEST_F(OperatorChatPageTest, TheEmoticonButtonOpensThePickerAboveItselfPressed) {
    page_->resize(700, 500);
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get(), Kestrum::Test::WaitLimitMs(5000)));
    QToolButton* button = page_->FaceButton();
    auto openPicker = [] { return qobject_cast<FacePicker*>(QApplication::activePopupWidget()); };
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<FacePicker> picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Its top at the button's top less its height (give or take the few pixels of frame a
    // window system may add around a pop-up), so it covers neither button nor input.
    EXPECT_NEAR(picker->geometry().top(), button->mapToGlobal(QPoint(0, 0)).y() - picker->height(),
                2);
    EXPECT_TRUE(button->isDown());
    auto* face = picker->findChild<QToolButton*>();
    ASSERT_NE(face, nullptr);
    QTest::mouseClick(face, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(openPicker(), nullptr);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(page_->Input()->CodeText(), "/微笑");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(openPicker(), nullptr);
    EXPECT_TRUE(button->isDown());
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(openPicker(), nullptr) << "the second click closes it and opens no other";
    EXPECT_FALSE(button->isDown());
    EXPECT_TRUE(dialogs_->asked.empty());

    // A face service without the set "tarvo".
    TRichFace none(FaceLoadOptions{folder_->Path(), "", {}});
    none.WaitLoaded();
    OperatorChatPage bare(*agent_, host_, &none);
    bare.resize(700, 500);
    bare.show();
    QTest::mouseClick(bare.FaceButton(), Qt::LeftButton);
    EXPECT_EQ(openPicker(), nullptr);
    EXPECT_EQ(bare.findChild<FacePicker*>(), nullptr);
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(dialogs_->asked[0].text, "当前协议没有支持的表情");
    EXPECT_EQ(dialogs_->asked[0].caption, "提示");
    EXPECT_EQ(dialogs_->asked[0].type, Platform::Box::kOk | Platform::Box::kIconInformation);
    EXPECT_FALSE(bare.FaceButton()->isDown());
    dialogs_->AnswerNext(Platform::Box::kIdOk);
}

// Offline the input is greyed: a face chosen with "表情" goes nowhere, and back online the
// input is as it was.
TEST_F(OperatorChatPageTest, AFaceChosenForTheGreyedInputGoesNowhere) {
    FaceTextEdit* input = page_->Input();
    input->insertPlainText("在吗");
    page_->SetInputEnabled(false);
    const std::string before = input->toHtml().toStdString();
    page_->FaceButton()->click();
    auto* picker = page_->findChild<FacePicker*>();
    ASSERT_NE(picker, nullptr);
    auto* face = picker->findChild<QToolButton*>();
    ASSERT_NE(face, nullptr);
    face->click();
    EXPECT_EQ(input->toHtml().toStdString(), before);
    page_->SetInputEnabled(true);
    EXPECT_EQ(input->CodeText(), "在吗");
}

TEST_F(OperatorChatPageTest, TheEmoticonPickerAndTheFontFeedTheInputAndTheLine) {
    page_->FaceButton()->click();
    auto* picker = page_->findChild<FacePicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->FaceCount(), 1);
    auto* face = picker->findChild<QToolButton*>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->accessibleName(), "/微笑");
    face->click();
    EXPECT_EQ(page_->Input()->CodeText(), "/微笑");
    EXPECT_TRUE(page_->SendButton()->isEnabled());
    // A family name cannot end the style attribute of the line.
    QFont font("Odd'Font\"; color:red");
    font.setPointSize(14);
    font.setBold(true);
    page_->SetInputFont(font);
    EXPECT_EQ(page_->InputFont().name, "OddFont color:red");
    EXPECT_EQ(page_->InputFont().size, 14);
    EXPECT_TRUE(page_->InputFont().bold);
    page_->SendButton()->click();
    const std::string& line = agent_->OperatorChat->Items.back().Text;
    EXPECT_NE(line.find("font-size:14pt;font-family:OddFont color:red,sans-serif;"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("<img src='face/smile.gif'>"), std::string::npos) << line;
}

}  // namespace
}  // namespace Kestrum::Velquin
