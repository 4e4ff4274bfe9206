// The chat pane alone over a session without a channel: what a reply meets before it
// goes (limit, sensitive words, allowed links, send keys, paste), the tab bar as the tab
// rules leave it, the typing label and the instant-typing switch.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/FilterConfig.h"
#include "config/HotKeyConfig.h"
#include "face/TRichFace.h"
#include "platform/Dialogs.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/ConfigMsg.h"
#include "protocol/down/ForBiddenWordsMsg.h"
#include "protocol/down/PersonLogoutOrNotExistInfo.h"
#include "protocol/down/ZarnikWhiteUrlMsg.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/MonitorOperator.h"
#include "protocol/up/SendMsg.h"
#include "protocol/up/SetViewInstantTyping.h"
#include "protocol/up/Typing.h"
#include "session/VisitorListFixture.h"
#include "support/WaitLimit.h"
#include "ui/NullWindowServices.h"
#include "ui/chat/ChatActions.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/chat/dialogs/TEndDialog.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/widgets/ChatView.h"
#include "ui/widgets/FacePicker.h"
#include "ui/widgets/FaceTextEdit.h"
#include "util/Event.h"

namespace Kestrum::Velquin {
namespace {

// A tab caption: the text between the isolating marks.
std::string Caption(const QString& text) {
    if (!text.startsWith(QChar(0x2068)) || !text.endsWith(QChar(0x2069))) return "(not isolated)";
    return text.mid(1, text.size() - 2).toStdString();
}

// The caption of a blinking tab in its dark phase.
const std::string kDark(9, ' ');

// What the tab bar draws on a tab: its caption as much of it fits the room the style gives
// it (cut with "…" where it does not).
std::string Painted(QTabBar* bar, int index) {
    QStyleOptionTab option;
    option.initFrom(bar);
    option.shape = bar->shape();
    option.documentMode = bar->documentMode();
    option.rect = bar->tabRect(index);
    option.text = bar->tabText(index);
    option.icon = bar->tabIcon(index);
    option.iconSize = bar->iconSize();
    if (QWidget* right = bar->tabButton(index, QTabBar::RightSide))
        option.rightButtonSize = right->size();
    const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
    return Caption(bar->fontMetrics().elidedText(bar->tabText(index), Qt::ElideRight, room.width(),
                                                 Qt::TextShowMnemonic));
}

// The part of the tab bar on the screen, in its own coordinates.
QRect ShownPart(QTabBar* bar) {
    return bar->visibleRegion().boundingRect();
}

// The first tab the bar shows at its left end, and where its left edge stands there.
std::pair<std::string, int> FirstShownTab(QTabBar* bar) {
    const QRect shown = ShownPart(bar);
    for (int i = 1; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        if (tab.isValid() && tab.right() >= shown.left())
            return {bar->tabData(i).toString().toStdString(), tab.left() - shown.left()};
    }
    return {"(none)", 0};
}

// Where every tab of the bar stands.
std::vector<QRect> TabPlaces(QTabBar* bar) {
    std::vector<QRect> places;
    for (int i = 0; i < bar->count(); ++i) places.push_back(bar->tabRect(i));
    return places;
}

// The 600 ms timer of the chat tabs.
QTimer* TabTimer(QWidget* pane) {
    for (QTimer* t : pane->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->interval() == 600) return t;
    return nullptr;
}

// The window's services with the visitor-chat page in front, where the pane works.
struct ChatPageServices : Velquin::Test::NullWindowServices {
    bool IsChatPageInFront() const override { return true; }
};

class ChatPaneTest : public Test::VisitorListFixture {
protected:
    void SetUp() override {
        VisitorListFixture::SetUp();
        dialogs_ = new Platform::RecordingDialogs;
        Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs_));
        pane_ = std::make_unique<ChatWorkspace>(*agent_, services_, controls_, nullptr);
        pane_->Bind(agent_->Events());
        // What the window's coordinator does on a change of the current visitor.
        current_.Bind(agent_->Events().CurVisitorChanged, [this] {
            if (pane_) pane_->FollowCurrentVisitor();
        });
        pane_->tickMs = [this] { return tick; };
        pane_->resize(700, 500);
        pane_->show();
        queued_.Bind(agent_->Events().UpCommandQueued, [this](LMUpMessage* m) {
            if (auto* line = dynamic_cast<SendMsg*>(m)) sent.push_back(line->GetText());
            codes.push_back(m->GetCode());
            if (m->GetCode() == SetViewInstantTyping::kCode)
                viewButtonOnWhenAsked = pane_->ViewTypingButton()->isEnabled();
        });
        v1 = AddVisitor("v1", 2);
        v1->SetCardName("<b>张</b>");
        OpenChat(v1, me_);
        pane_->EnsureVisitorChatTab(*v1);
        agent_->Events().CurVisitorStateChanged.Raise();
    }
    void TearDown() override {
        queued_.Reset();
        current_.Reset();
        pane_.reset();
        Platform::SetDialogs(nullptr);
        VisitorListFixture::TearDown();
    }
    void Type(const std::string& text) {
        pane_->Input()->clear();
        pane_->Input()->insertPlainText(QString::fromStdString(text));
    }
    // The server's settings reach the session as their messages do.
    void ServerSends(std::unique_ptr<LMDownMessage> message) {
        agent_->LMDownMessageHandler(std::move(message));
    }
    void AllowLinks(const std::string& list) {
        auto message = std::make_unique<ZarnikWhiteUrlMsg>();
        message->urlContent = list;
        ServerSends(std::move(message));
    }
    // 29 more chats beside v1's, their tabs named "访客2号" to "访客30号", on a pane as wide
    // as a 1366-pixel screen; the new tabs' markers have gone.
    void OpenThirtyTabs() {
        pane_->resize(1366, 700);
        for (int i = 2; i <= 30; ++i) {
            Visitor* v = AddVisitor("v" + std::to_string(i), 2);
            v->SetCardName("访客" + std::to_string(i) + "号");
            OpenChat(v, me_);
            pane_->EnsureVisitorChatTab(*v);
        }
        QApplication::processEvents();
        pane_->Timer_MsgNotifyTimer();
    }
    // Every tab but v1's has unread lines: they blink.
    void BlinkAllButTheFirst() {
        for (int i = 2; i <= 30; ++i)
            agent_->FindVisitor("v" + std::to_string(i))->NewMessageCount = 2;
    }
    // Lets the real tab timer run until its passes laid the bar out `passes` times more (a
    // pass in which tabs blink lays it out once); the number of layouts seen.
    int RunPasses(int passes) {
        const int layouts = pane_->TabBarLayouts();
        for (int waited = 0;
             pane_->TabBarLayouts() - layouts < passes && waited < Kestrum::Test::WaitLimitMs(6000);
             waited += 50)
            QTest::qWait(50);
        return pane_->TabBarLayouts() - layouts;
    }
    // The pointer moves onto tab `index`.
    void PointAt(int index) {
        QTabBar* bar = pane_->TabBar();
        const QPoint at = bar->tabRect(index).center();
        QCursor::setPos(bar->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    QToolButton* Arrow(const char* name) { return pane_->findChild<QToolButton*>(name); }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& box : dialogs_->asked) out.push_back(box.caption + ": " + box.text);
        dialogs_->asked.clear();
        return out;
    }

    Platform::RecordingDialogs* dialogs_ = nullptr;
    ChatPageServices services_;
    ControlRegistry controls_;
    std::unique_ptr<ChatWorkspace> pane_;
    Util::EventBinding queued_;
    Util::EventBinding current_;
    std::vector<std::string> sent;
    std::vector<int32_t> codes;
    int64_t tick = 50000;  // the typing rule's clock
    bool viewButtonOnWhenAsked = true;
    Visitor* v1 = nullptr;
};

}  // namespace

// The tab blink runs only while a chat tab is open, so an idle console has no timer waking
// it; a new chat starts it again.
TEST_F(ChatPaneTest, TheTabBlinkRunsOnlyWhileAChatTabIsOpen) {
    QTimer* blink = TabTimer(pane_.get());
    ASSERT_NE(blink, nullptr);
    EXPECT_TRUE(blink->isActive());
    pane_->RemoveChatTab("v1");
    pane_->Timer_MsgNotifyTimer();
    EXPECT_FALSE(blink->isActive());
    Visitor* v2 = AddVisitor("v2", 2);
    OpenChat(v2, me_);
    pane_->EnsureVisitorChatTab(*v2);
    EXPECT_TRUE(blink->isActive());
}

// A tab in the background whose visitor the session lets go without any visitor event (a
// lost connection puts every visitor offline, the end of a colleague's monitoring hands
// its chats back to that colleague) goes on the timer's next pass, after passes that had
// nothing to change; the tab in front and the current visitor's stay.
TEST_F(ChatPaneTest, ATabTheSessionLetsGoWithoutAVisitorEventGoesOnTheNextPass) {
    QTimer* timer = TabTimer(pane_.get());
    ASSERT_NE(timer, nullptr);
    Operator* colleague = AddOperator("op2", "老李", 1);
    struct Path {
        const char* name;
        std::function<Visitor*()> open;  // a tab in the background
        std::function<void()> letGo;
    };
    const Path paths[] = {
        {"a lost connection",
         [&] {
             Visitor* v = AddVisitor("lost", 2);
             OpenChat(v, me_);
             pane_->EnsureVisitorChatTab(*v);
             return v;
         },
         [&] { agent_->OnConnectionLost(); }},
        {"the end of a colleague's monitoring",
         [&] {
             Visitor* v = AddVisitor("watched", 3);
             colleague->Chats = {OpenChat(v, colleague)};
             agent_->LMUpResponseHander(
                 std::make_unique<LMUpResponse>(std::make_unique<MonitorOperator>("op2", true), 1));
             EXPECT_EQ(v->GetState(), 14);
             pane_->ActivateVisitorChatTab(*v);  // the monitored chat gets a tab
             pane_->ActivateVisitorChatTab(*v1);
             return v;
         },
         [&] {
             agent_->LMUpResponseHander(std::make_unique<LMUpResponse>(
                 std::make_unique<MonitorOperator>("op2", false), 1));
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        Visitor* v = path.open();
        ASSERT_GE(pane_->Tabs().Find(v->ID), 0);
        ASSERT_EQ(pane_->Tabs().ActiveVisitorId(), "v1");
        QTest::qWait(1300);  // passes with nothing to change
        path.letGo();
        ASSERT_TRUE(v->GetState() == 16 || v->GetState() == 3) << v->GetState();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane_->Tabs().Find(v->ID) < 0; },
                                    Kestrum::Test::WaitLimitMs(2000)));
        EXPECT_EQ(pane_->Tabs().Find("v1"), 0) << "the tab in front stays";
        agent_->SetVisitorState(v1, 2);
    }
    // Only the tab in front, the current visitor's, is left: no pass could change it.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !timer->isActive(); }, Kestrum::Test::WaitLimitMs(2000)));
}

TEST_F(ChatPaneTest, TheFirstChatOpensItsTabAndBecomesCurrent) {
    EXPECT_EQ(agent_->GetCurVisitor(), v1);
    QTabBar* bar = pane_->TabBar();
    ASSERT_EQ(bar->count(), 2);
    EXPECT_FALSE(bar->isTabVisible(0)) << "the home page is never shown as a tab";
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(Caption(bar->tabText(1)), "<b>张</b>");
    EXPECT_EQ(bar->tabToolTip(1).toStdString(), "v1");
    EXPECT_EQ(bar->accessibleTabName(1).toStdString(), "<b>张</b>");
    EXPECT_EQ(pane_->CloseButton()->toolTip().toStdString(), "Ctrl+w关闭");
    // A second chat gets a tab that blinks with its unread count while it is not in front.
    Visitor* v2 = AddVisitor("v2", 2);
    OpenChat(v2, me_);
    pane_->EnsureVisitorChatTab(*v2);
    EXPECT_EQ(agent_->GetCurVisitor(), v1) << "only the first chat becomes current";
    v2->NewMessageCount = 2;
    pane_->Timer_MsgNotifyTimer();
    EXPECT_EQ(Caption(bar->tabText(2)), kDark);
    EXPECT_TRUE(bar->tabIcon(2).isNull()) << "the marker blinks off";
    pane_->Timer_MsgNotifyTimer();
    EXPECT_EQ(Caption(bar->tabText(2)), "【2】v2");
    EXPECT_FALSE(bar->tabIcon(2).isNull());
    EXPECT_EQ(bar->accessibleTabName(2).toStdString(), "【2】v2") << "read steadily";
    // A name with a direction override and a line break stays on one line, isolated, its
    // override neutralised in the caption and in what a screen reader reads.
    v2->SetCardName("\u202Eevil\nname");
    v2->NewMessageCount = 0;
    pane_->Timer_MsgNotifyTimer();
    EXPECT_EQ(Caption(bar->tabText(2)), "\uFFFDevil name");
    EXPECT_EQ(bar->accessibleTabName(2).toStdString(), "\uFFFDevil name");
    // Picking its tab makes it current.
    bar->setCurrentIndex(2);
    EXPECT_EQ(agent_->GetCurVisitor(), v2);
    EXPECT_EQ(pane_->Tabs().ActiveVisitorId(), "v2");
}

TEST_F(ChatPaneTest, AReplyMeetsTheChecksInOrder) {
    auto config = std::make_unique<ConfigMsg>();
    config->maxSendMsgLength = 10;
    ServerSends(std::move(config));
    auto words = std::make_unique<ForBiddenWordsMsg>();
    words->enable = 1;
    words->words = "甲词#乙词";
    ServerSends(std::move(words));
    AllowLinks("http://www.good.com");
    const std::string caption = "Tarvo在线客服平台通知: ";
    struct Case {
        const char* name;
        std::string text;
        std::string box;  // "" when the reply goes
    };
    const std::vector<Case> cases = {
        {"one below the limit", "123456789", ""},
        {"at the limit", "1234567890",
         caption + "您输入的内容超过了长度限制。\n\n请缩减输入的内容或将当前内容分多次发送。"},
        {"trimmed before counting", " 12345678 ", ""},
        {"the second word is named", "有乙词",
         caption + "尊敬的客服，您输入的内容中包含有敏感词汇 (乙词) 请您删除后发送"},
        {"an allowed site", "good.com", ""},
        {"another site", "evil.com",
         caption + "尊敬的客服,您输入的内容中包含有非法的链接,请您删除后发送"},
        {"an e-mail address is no link", "a@evil.cn", ""},
        {"an at sign elsewhere excuses nothing", "evil.cn @",
         caption + "尊敬的客服,您输入的内容中包含有非法的链接,请您删除后发送"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        sent.clear();
        Type(t.text);
        ASSERT_TRUE(pane_->SendButton()->isEnabled());
        pane_->SendButton()->click();
        const std::vector<std::string> boxes = Boxes();
        if (t.box.empty()) {
            EXPECT_TRUE(boxes.empty());
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_NE(sent[0].find(TrimText(t.text)), std::string::npos) << sent[0];
            EXPECT_TRUE(pane_->Input()->CodeText().empty());
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{t.box});
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(pane_->Input()->CodeText(), t.text) << "the input keeps its text";
        }
    }
    // Without allowed hosts every address goes.
    AllowLinks("");
    Type("evil.com");
    pane_->SendButton()->click();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ChatPaneTest, SendKeysPasteAndTheTypingNotice) {
    struct Case {
        bool ctrlEnterSends;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const Case cases[] = {
        {true, Qt::NoModifier, false},
        {true, Qt::ControlModifier, true},
        {false, Qt::ShiftModifier, false},
        {false, Qt::NoModifier, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.ctrlEnterSends) + "/" + std::to_string(t.modifiers));
        AppConfig::HotKeyConfig::Instance().SetFastSendStyle(t.ctrlEnterSends);
        sent.clear();
        Type("ab");
        QTest::keyClick(pane_->Input(), Qt::Key_Return, t.modifiers);
        EXPECT_EQ(sent.size(), t.sends ? 1u : 0u);
        EXPECT_EQ(pane_->Input()->CodeText(), t.sends ? "" : "ab\n");
    }
    // The send-key menu stores its choice.
    pane_->SendKeyMenu()->actions()[0]->trigger();
    EXPECT_TRUE(AppConfig::HotKeyConfig::Instance().GetFastSendStyle());
    pane_->SendKeyMenu()->actions()[1]->trigger();
    EXPECT_FALSE(AppConfig::HotKeyConfig::Instance().GetFastSendStyle());
    // Its entries are the window's by name; "其它快捷键设置" reaches whoever hooks it there.
    const QList<QAction*> entries = pane_->SendKeyMenu()->actions();
    EXPECT_EQ(controls_.Action("MenuItem_Key_CtrlEnter1"), entries[0]);
    EXPECT_EQ(controls_.Action("MenuItem_Key_Enter1"), entries[1]);
    EXPECT_EQ(controls_.Action("MenuItem_SendMsgAfterToNextVisiotr"), entries[3]);
    int optionsOpened = 0;
    controls_.OnTriggered("MenuItem_OtherKeys", [&] { ++optionsOpened; });
    ASSERT_NE(controls_.Action("MenuItem_OtherKeys"), nullptr);
    EXPECT_EQ(controls_.Action("MenuItem_OtherKeys")->text().toStdString(), "其它快捷键设置");
    controls_.Action("MenuItem_OtherKeys")->trigger();
    EXPECT_EQ(optionsOpened, 1);

    // Formatted text pastes as its plain text.
    auto* data = new QMimeData;
    data->setHtml("<b>粗</b><img src='x.png'>");
    data->setText("粗");
    QApplication::clipboard()->setMimeData(data);
    pane_->Input()->clear();
    QTest::keyClick(pane_->Input(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pane_->Input()->CodeText(), "粗");
    EXPECT_EQ(pane_->Input()->toHtml().indexOf("<img"), -1);

    // Typing: a notice for a burst, the next after more than 1.5 s; the unsent text is kept.
    tick += 5000;
    codes.clear();
    for (int i = 0; i < 4; ++i) {
        pane_->Input()->insertPlainText("x");
        tick += 200;  // a burst
    }
    tick += 2000;
    pane_->Input()->insertPlainText("y");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), Typing::kCode), 2);
    EXPECT_EQ(v1->Details().UnsentInput, "粗xxxxy");
}

TEST_F(ChatPaneTest, TheTypingLabelAndTheInstantTypingSwitch) {
    v1->LastLineTime = 0;
    agent_->Events().ChaterIsTyping.Raise();
    EXPECT_EQ(pane_->TypingLabel()->text().toStdString(), "访客正在输入消息......");
    EXPECT_TRUE(pane_->ClearTypingTimer()->isActive());
    EXPECT_EQ(pane_->ClearTypingTimer()->interval(), 2500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane_->ClearTypingTimer()->isActive(); },
                                Kestrum::Test::WaitLimitMs(5000)));
    EXPECT_EQ(pane_->TypingLabel()->text().toStdString(), "最后一次收到消息的时间: 08:00:00");
    EXPECT_FALSE(pane_->ClearTypingTimer()->isActive());

    // "实时查看" asks the server and waits for its answer with the button off. This session
    // has no channel, so the request is answered as failed at once: the strip stays off
    // and the button comes back.
    codes.clear();
    ASSERT_TRUE(pane_->ViewTypingButton()->isEnabled());
    pane_->ViewTypingButton()->click();
    EXPECT_FALSE(viewButtonOnWhenAsked);
    EXPECT_EQ(codes, std::vector<int32_t>{SetViewInstantTyping::kCode});
    EXPECT_FALSE(pane_->InstantPanel()->isVisible());
    EXPECT_TRUE(pane_->ViewTypingButton()->isEnabled());
    // The answer switches the strip on; the visitor's unsent text shows there.
    v1->CurChat->Flag = true;
    agent_->Events().ViewInstantTyping.Raise();
    EXPECT_TRUE(pane_->InstantPanel()->isVisible());
    EXPECT_TRUE(pane_->ViewTypingButton()->isEnabled());
    agent_->Events().InstantTyping.Raise("ab  cd\n<script>");
    EXPECT_EQ(pane_->InstantMemo()->toPlainText().toStdString(), "ab  cd\n<script>");
}

// The window's control registry speaks of the pane's emoticon and instant-typing buttons
// (the server's switches, the connection); its word joins what the chat's state allows.
TEST_F(ChatPaneTest, TheControlRegistryHidesAndDisablesThePanesButtons) {
    struct Case {
        const char* name;
        bool switchOn;  // the server's switch for the button
        bool offline;   // the connection is lost
        bool chatting;  // the current visitor chats with the operator
        bool shown, enabled;
    };
    const Case cases[] = {
        {"all well", true, false, true, true, true},
        {"switched off", false, false, true, false, true},
        {"offline", true, true, true, true, false},
        {"no chat", true, false, false, true, false},
        {"back online without a chat", true, false, false, true, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        agent_->SetVisitorState(v1, t.chatting ? 2 : 9);
        for (const char* name : {"ToolButton_AddFace", "ToolButton_ViewInstantTyping"}) {
            controls_.SwitchShow(name, t.switchOn);
            controls_.SetOffline(name, t.offline);
        }
        for (QToolButton* button : {pane_->FaceButton(), pane_->ViewTypingButton()}) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_EQ(button->isVisible(), t.shown);
            EXPECT_EQ(button->isEnabled(), t.enabled);
        }
    }
}

// The information form, the questionnaire and the emoticon button follow the
// instant-typing button; the input shows only while it takes text, on a white panel.
TEST_F(ChatPaneTest, ToolsFollowTheInstantTypingButton) {
    struct Row {
        const char* name;
        int state;     // -1: no current visitor
        bool offline;  // the instant-typing button is off while the connection is lost
        bool viewTyping, forms, face, input;
    };
    const Row rows[] = {
        {"my chat", 2, false, true, true, true, true},
        {"a chat I joined", 18, false, true, false, true, true},
        {"my multi-party chat", 19, false, true, true, true, true},
        {"my chat offline", 2, true, false, false, false, true},
        {"an ended chat", 9, false, false, false, false, false},
        {"nobody current", -1, false, false, false, false, false},
    };
    QWidget* sendPanel = pane_->findChild<QWidget*>("Panel_Chat_Send_All");
    ASSERT_NE(sendPanel, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controls_.SetOffline("ToolButton_ViewInstantTyping", row.offline);
        if (row.state < 0) {
            agent_->SetCurVisitor(nullptr);
            pane_->EnableChatTools(false);  // the window's step for no current visitor
        } else {
            agent_->SetCurVisitor(v1);
            agent_->SetVisitorState(v1, row.state);
        }
        EXPECT_EQ(pane_->ViewTypingButton()->isEnabled(), row.viewTyping);
        for (const char* name : {"ToolButton_SendQuestionary", "ToolButton_PushChart"})
            EXPECT_EQ(pane_->Actions().Action(name)->isEnabled(), row.forms) << name;
        EXPECT_EQ(pane_->FaceButton()->isEnabled(), row.face);
        EXPECT_EQ(pane_->Input()->isVisible(), row.input);
        EXPECT_EQ(sendPanel->palette().color(QPalette::Window) == QColor(Qt::white), row.input);
    }
}

// The Tab key types a tab into the reply, with Shift too, and the focus stays there.
TEST_F(ChatPaneTest, TabStaysInTheReplyInput) {
    pane_->activateWindow();
    pane_->Input()->setFocus();
    Type("ab");
    QTest::keyClick(pane_->Input(), Qt::Key_Tab);
    EXPECT_EQ(pane_->Input()->CodeText(), "ab\t");
    if (QApplication::focusWidget()) {
        EXPECT_EQ(QApplication::focusWidget(), pane_->Input());
    }
    QTest::keyClick(pane_->Input(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(pane_->Input()->CodeText(), "ab\t\t");
    if (QApplication::focusWidget()) {
        EXPECT_EQ(QApplication::focusWidget(), pane_->Input()) << "Shift+Tab left the input";
    }
}

// The close box lives only while the pointer is on the active tab: leaving the tab bar or
// moving to another tab shows the whole caption again.
TEST_F(ChatPaneTest, TheCloseBoxGoesWhenThePointerLeavesTheActiveTab) {
    Visitor* v2 = AddVisitor("v2", 2);
    OpenChat(v2, me_);
    pane_->EnsureVisitorChatTab(*v2);
    QTabBar* bar = pane_->TabBar();
    ASSERT_EQ(bar->currentIndex(), 1);
    struct Step {
        const char* name;
        int tab;     // the tab under the pointer; -1 the pointer left the tab bar
        bool shown;  // the close box after the step
    };
    const Step steps[] = {
        {"on the active tab", 1, true},
        {"on another tab", 2, false},
        {"back on the active tab", 1, true},
        {"out of the tab bar", -1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.tab > 0) {
            const QPoint at = bar->tabRect(step.tab).center();
            QCursor::setPos(bar->mapToGlobal(at));
            QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        } else {
            QCursor::setPos(pane_->mapToGlobal(QPoint(5, pane_->height() - 5)));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(bar, &leave);
        }
        EXPECT_EQ(pane_->CloseButton()->isVisible(), step.shown);
    }
}

// The card's name reaches the tab and every line's header of the chat shown together.
TEST_F(ChatPaneTest, ANewDisplayNameReachesTheTabAndTheTranscript) {
    v1->CurChat->AddPeerLine(1000, ChattingActivity::kMessage, ChattingActivity::kFromVisitor,
                             "first");
    agent_->Events().CurChatChanged.Raise();
    QApplication::processEvents();
    EXPECT_NE(pane_->Display()->PageBytes().indexOf("&lt;b&gt;张&lt;/b&gt;"), -1);
    v1->SetCardName("张三");
    pane_->ShowVisitorName(*v1);  // as the visitor list passes the property event on
    QApplication::processEvents();
    EXPECT_EQ(Caption(pane_->TabBar()->tabText(1)), "张三");
    EXPECT_EQ(pane_->TabBar()->accessibleTabName(1).toStdString(), "张三");
    const QByteArray page = pane_->Display()->PageBytes();
    EXPECT_NE(page.indexOf("访客张三"), -1) << page.toStdString();
    EXPECT_EQ(page.indexOf("&lt;b&gt;张&lt;/b&gt;"), -1) << "no line keeps the old name";
}

// Every chat tab names its visitor by the name shown now, whatever happened to the chats
// around it: the visitor in front left, a relogin brought the tab back, the card, a trusted
// name or a visitor message renamed the visitor (the window hears of none of these renames
// here: the tab housekeeping alone must catch up). Read, a tab is its name (after the
// unread count while it blinks); drawn, the tab in front and the current visitor's show
// the name, and a tab in the background with unread lines blinks between the count with
// the name and nine blanks. Several timer passes are looked at, so every phase of a blink
// is.
TEST_F(ChatPaneTest, EveryTabNamesItsVisitorAsReadAndBlinksOnlyBehind) {
    QTabBar* bar = pane_->TabBar();
    Visitor* v2 = AddVisitor("v2", 2);
    v2->SetCardName("李四");
    OpenChat(v2, me_);
    pane_->EnsureVisitorChatTab(*v2);
    Visitor* v3 = AddVisitor("v3", 2);
    OpenChat(v3, me_);
    pane_->EnsureVisitorChatTab(*v3);
    v2->NewMessageCount = 2;
    ASSERT_EQ(agent_->GetCurVisitor(), v1);
    bool darkSeen = false, litSeen = false;
    // Each chat tab, as drawn and as read, holds its visitor's name (after an unread count).
    auto expectNamed = [&](const char* when) {
        for (int pass = 0; pass < 3; ++pass) {
            pane_->Timer_MsgNotifyTimer();
            QApplication::processEvents();
            for (int i = 1; i < bar->count(); ++i) {
                Visitor* v = agent_->FindVisitor(bar->tabData(i).toString().toStdString());
                ASSERT_NE(v, nullptr) << when;
                const bool front = i - 1 == pane_->Tabs().Active() || v == agent_->GetCurVisitor();
                const bool blinks = !front && v->NewMessageCount > 0;
                const std::string name = v->GetDisplayName();
                const std::string lit =
                    blinks ? "【" + std::to_string(v->NewMessageCount) + "】" + name : name;
                EXPECT_EQ(bar->accessibleTabName(i).toStdString(), lit)
                    << when << ", pass " << pass << ", tab " << i;
                for (const std::string& shown : {Caption(bar->tabText(i)), Painted(bar, i)}) {
                    EXPECT_TRUE(shown == lit || (blinks && shown == kDark))
                        << when << ", pass " << pass << ", tab " << i << ": \"" << shown
                        << "\" for " << name;
                }
                if (blinks) {
                    darkSeen |= Caption(bar->tabText(i)) == kDark;
                    litSeen |= Caption(bar->tabText(i)) == lit;
                }
            }
        }
    };
    struct Step {
        const char* when;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"the visitor in front left",
         [&] {
             agent_->SetVisitorState(v1, 16);
             agent_->SetCurVisitor(nullptr);
             ASSERT_EQ(pane_->Tabs().ActiveVisitorId(), "v1") << "its tab stays in front";
         }},
        {"a relogin brought a tab back",
         [&] {
             // Offline while the connection was lost: its tab went.
             agent_->SetVisitorState(v2, 16);
             pane_->Timer_MsgNotifyTimer();
             ASSERT_EQ(pane_->Tabs().Find("v2"), -1);
             agent_->SetVisitorState(v2, 2);
             v2->NewMessageCount = 1;
             pane_->EnsureVisitorChatTab(*v2);
         }},
        {"the tab in front renamed by its card",
         [&] {
             agent_->SetCurVisitor(v3);
             ASSERT_EQ(pane_->Tabs().ActiveVisitorId(), "v3");
             v3->SetCardName("王五");
         }},
        {"a trusted name",
         [&] {
             v3->Kind = 1;
             v3->TrustedName = "赵六";
             v2->Kind = 1;
             v2->TrustedName = "钱七";
         }},
        {"a visitor message",
         [&] {
             v3->Kind = 0;
             v3->SetCardName("孙八");
             v2->SetCardName("  ");
             v2->Kind = 0;
         }},
    };
    for (const Step& step : steps) {
        step.act();
        ASSERT_FALSE(HasFatalFailure()) << step.when;
        expectNamed(step.when);
    }
    EXPECT_EQ(Caption(bar->tabText(pane_->Tabs().Find("v3") + 1)), "孙八");
    EXPECT_EQ(v2->GetDisplayName(), "v2") << "a blank name: the ID, as the tab shows";
    EXPECT_TRUE(darkSeen && litSeen) << "an unread tab behind blinked";
}

// The tab bar is laid out again only when what a tab shows changed, and at most once for
// all that one timer pass or message changed: a quiet pass or a name message that changes
// nothing lays out nothing; a rename, or a pass in which 29 unread tabs blink, once.
TEST_F(ChatPaneTest, TheTabBarIsLaidOutAtMostOncePerChange) {
    QTabBar* bar = pane_->TabBar();
    for (int i = 2; i <= 30; ++i) {
        Visitor* v = AddVisitor("v" + std::to_string(i), 2);
        v->SetCardName("访客" + std::to_string(i));
        OpenChat(v, me_);
        pane_->EnsureVisitorChatTab(*v);
    }
    ASSERT_EQ(bar->count(), 31);
    QApplication::processEvents();
    pane_->Timer_MsgNotifyTimer();  // the new tabs' markers go
    QApplication::processEvents();
    int layouts = pane_->TabBarLayouts();
    for (int pass = 0; pass < 3; ++pass) pane_->Timer_MsgNotifyTimer();
    EXPECT_EQ(pane_->TabBarLayouts() - layouts, 0) << "quiet timer passes";
    Visitor* named = agent_->FindVisitor("v17");
    pane_->ShowVisitorName(*named);  // a trusted name or card that keeps the name
    EXPECT_EQ(pane_->TabBarLayouts() - layouts, 0) << "a name message that changes nothing";
    named->SetCardName("新名字");
    pane_->ShowVisitorName(*named);
    EXPECT_EQ(pane_->TabBarLayouts() - layouts, 1) << "a rename";
    EXPECT_EQ(Caption(bar->tabText(pane_->Tabs().Find("v17") + 1)), "新名字");

    for (int i = 2; i <= 30; ++i) agent_->FindVisitor("v" + std::to_string(i))->NewMessageCount = 2;
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        layouts = pane_->TabBarLayouts();
        pane_->Timer_MsgNotifyTimer();
        EXPECT_EQ(pane_->TabBarLayouts() - layouts, 1) << "29 tabs blink";
        const std::string shown = Caption(bar->tabText(pane_->Tabs().Find("v17") + 1));
        EXPECT_EQ(shown, pass % 2 ? "【2】新名字" : kDark);
        EXPECT_EQ(Painted(bar, 17), Caption(bar->tabText(17))) << "laid out for its caption";
    }
}

// With 30 chat tabs on a 1366-pixel-wide window every tab shows its whole caption, marker
// and unread count included; the tabs that do not fit are reached by scrolling the bar.
TEST_F(ChatPaneTest, ThirtyTabsShowTheirWholeCaptionsAndTheBarScrolls) {
    pane_->resize(1366, 700);
    QTabBar* bar = pane_->TabBar();
    for (int i = 2; i <= 30; ++i) {
        Visitor* v = AddVisitor("v" + std::to_string(i), 2);
        v->SetCardName("访客" + std::to_string(i) + "号（老客户）");
        v->NewMessageCount = i % 3;
        OpenChat(v, me_);
        pane_->EnsureVisitorChatTab(*v);
    }
    for (int pass = 0; pass < 2; ++pass) {
        pane_->Timer_MsgNotifyTimer();
        QApplication::processEvents();
        for (int i = 1; i < bar->count(); ++i) {
            const std::string caption = Caption(bar->tabText(i));
            ASSERT_FALSE(caption.empty());
            EXPECT_EQ(Painted(bar, i), caption) << "tab " << i << ", pass " << pass;
        }
    }
    EXPECT_FALSE(ShownPart(bar).contains(bar->tabRect(bar->count() - 1))) << "more than fit";
    for (const char* name : {"ChatTabsLeftArrow", "ChatTabsRightArrow"}) {
        auto* arrow = pane_->findChild<QToolButton*>(name);
        ASSERT_NE(arrow, nullptr) << name;
        EXPECT_TRUE(arrow->isVisible()) << name << ": the bar's arrows show";
    }
}

// The operator scrolls the bar of 30 tabs to tabs beyond the first screen. The tab timer's
// passes that write blinking captions (tabs left of the view and within it) leave the bar
// where it was put, as does a pass after a new line for a tab out of view; only a tab that
// comes to the front is scrolled into view.
TEST_F(ChatPaneTest, TheBarStaysWhereTheOperatorScrolledIt) {
    pane_->resize(1366, 700);
    QTabBar* bar = pane_->TabBar();
    for (int i = 2; i <= 30; ++i) {
        Visitor* v = AddVisitor("v" + std::to_string(i), 2);
        v->SetCardName("访客" + std::to_string(i) + "号");
        OpenChat(v, me_);
        pane_->EnsureVisitorChatTab(*v);
    }
    QApplication::processEvents();
    pane_->Timer_MsgNotifyTimer();  // the new tabs' markers go
    ASSERT_EQ(bar->currentIndex(), 1) << "v1 in front";
    auto* left = pane_->findChild<QToolButton*>("ChatTabsLeftArrow");
    auto* right = pane_->findChild<QToolButton*>("ChatTabsRightArrow");
    ASSERT_TRUE(left && right && right->isVisible());
    for (int click = 0; click < 12; ++click) QTest::mouseClick(right, Qt::LeftButton);
    const auto scrolled = FirstShownTab(bar);
    ASSERT_NE(scrolled.first, "v1") << "the arrow scrolled the bar";
    // Lets the real timer run until its passes laid the bar out `passes` times more.
    const auto letPassesRun = [&](int passes) {
        const int layouts = pane_->TabBarLayouts();
        for (int waited = 0;
             pane_->TabBarLayouts() - layouts < passes && waited < Kestrum::Test::WaitLimitMs(6000);
             waited += 50)
            QTest::qWait(50);
        return pane_->TabBarLayouts() - layouts;
    };

    const std::vector<std::string> blinking = {"v2", "v4", scrolled.first, "v29"};
    for (const std::string& id : blinking) agent_->FindVisitor(id)->NewMessageCount = 2;
    ASSERT_GE(letPassesRun(3), 3) << "passes wrote the blinking captions";
    EXPECT_EQ(FirstShownTab(bar), scrolled) << "while tabs blink";

    for (const std::string& id : blinking) agent_->FindVisitor(id)->NewMessageCount = 0;
    ASSERT_GE(letPassesRun(1), 1) << "the captions show the names again";
    EXPECT_EQ(FirstShownTab(bar), scrolled) << "with nothing blinking";
    auto line = std::make_unique<ChaterToOperatorMsg>();
    line->fid = "v30";
    line->text = "在吗？";
    ServerSends(std::move(line));
    ASSERT_EQ(agent_->FindVisitor("v30")->NewMessageCount, 1);
    ASSERT_GE(letPassesRun(1), 1);
    const std::string far = Caption(bar->tabText(30));
    EXPECT_TRUE(far == "【1】访客30号" || far == kDark) << far << ": the tab blinks";
    EXPECT_EQ(FirstShownTab(bar), scrolled) << "after a line for a tab out of view";

    // The chat brought to the front is scrolled into view.
    pane_->ActivateVisitorChatTab(*agent_->FindVisitor("v30"));
    ASSERT_EQ(bar->currentIndex(), 30);
    EXPECT_TRUE(ShownPart(bar).contains(bar->tabRect(30))) << "the tab in front shows";
}

// With 30 tabs, all but the first blinking on the real timer, each click on an arrow moves
// the bar by one tab, and the passes that follow leave it there: a blink moves no tab, and
// no pass changes the tab in front, a chat's or the hidden home page.
TEST_F(ChatPaneTest, TheArrowsStepOneTabAndStayWhileTheTabsBlink) {
    OpenThirtyTabs();
    QTabBar* bar = pane_->TabBar();
    QToolButton* left = Arrow("ChatTabsLeftArrow");
    QToolButton* right = Arrow("ChatTabsRightArrow");
    ASSERT_TRUE(left && right && right->isVisible());
    EXPECT_EQ(left->accessibleName().toStdString(), "向左滚动对话标签");
    EXPECT_EQ(right->accessibleName().toStdString(), "向右滚动对话标签");
    BlinkAllButTheFirst();
    Visitor* waiting = AddVisitor("w", 1);  // current without a tab of its own
    struct Front {
        const char* name;
        Visitor* visitor;
        int index;  // the tab in front
    };
    for (const Front& front :
         {Front{"a chat in front", v1, 1}, Front{"the home page", waiting, 0}}) {
        SCOPED_TRACE(front.name);
        pane_->ActivateVisitorChatTab(*front.visitor);
        ASSERT_EQ(bar->currentIndex(), front.index);
        while (left->isEnabled()) QTest::mouseClick(left, Qt::LeftButton);
        ASSERT_EQ(FirstShownTab(bar), (std::pair<std::string, int>{"v1", 0}));
        struct Click {
            QToolButton* arrow;
            std::string first;  // the tab at the bar's left end after it
        };
        for (const Click& click : {Click{right, "v2"}, Click{right, "v3"}, Click{left, "v2"}}) {
            SCOPED_TRACE(click.arrow->objectName().toStdString() + " to " + click.first);
            QTest::mouseClick(click.arrow, Qt::LeftButton);
            const auto step = std::pair<std::string, int>{click.first, 0};
            EXPECT_EQ(FirstShownTab(bar), step) << "one tab per click";
            const std::vector<QRect> places = TabPlaces(bar);
            ASSERT_GE(RunPasses(2), 2) << "both phases of the blink";
            EXPECT_EQ(FirstShownTab(bar), step) << "the step stays";
            EXPECT_TRUE(TabPlaces(bar) == places) << "a blink moves no tab";
            EXPECT_EQ(bar->currentIndex(), front.index);
            EXPECT_EQ(agent_->GetCurVisitor(), front.visitor);
        }
    }
}

// A tab brought to the front (as the list of chats with me or a balloon brings it) comes
// wholly into view from beyond either end of the bar, and stays so while the tabs before
// it blink on the real timer.
TEST_F(ChatPaneTest, ATabBroughtToTheFrontStaysWhollyInViewWhileTheTabsBeforeItBlink) {
    OpenThirtyTabs();
    QTabBar* bar = pane_->TabBar();
    QToolButton* right = Arrow("ChatTabsRightArrow");
    ASSERT_NE(right, nullptr);
    BlinkAllButTheFirst();
    struct Case {
        const char* name;
        int rightClicks;  // how far the operator scrolled the bar first
        std::string id;
    };
    for (const Case& c :
         {Case{"beyond the right end", 0, "v25"}, Case{"before the left end", 25, "v4"}}) {
        SCOPED_TRACE(c.name);
        for (int click = 0; click < c.rightClicks; ++click)
            QTest::mouseClick(right, Qt::LeftButton);
        const int index = pane_->Tabs().Find(c.id) + 1;
        ASSERT_FALSE(ShownPart(bar).contains(bar->tabRect(index))) << "out of view at first";
        pane_->ActivateVisitorChatTab(*agent_->FindVisitor(c.id));
        ASSERT_EQ(bar->currentIndex(), index);
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_TRUE(ShownPart(bar).contains(bar->tabRect(index))) << "after pass " << pass;
            ASSERT_GE(RunPasses(1), 1);
        }
        EXPECT_TRUE(ShownPart(bar).contains(bar->tabRect(index)));
        EXPECT_EQ(bar->currentIndex(), index) << "no pass changed the tab in front";
    }
}

// The close mark shows on the tab in front under the pointer and stays on it while the
// tabs before it blink; when an arrow moves the tabs under the pointer, the mark goes with
// its tab or goes away, never lying on another tab; a click on it asks to end the chat in
// front.
TEST_F(ChatPaneTest, TheCloseMarkStaysOnTheTabItCloses) {
    OpenThirtyTabs();
    QTabBar* bar = pane_->TabBar();
    BlinkAllButTheFirst();
    pane_->ActivateVisitorChatTab(*agent_->FindVisitor("v12"));
    const int index = bar->currentIndex();
    ASSERT_EQ(index, 12);
    QToolButton* mark = pane_->CloseButton();
    const auto onItsTab = [&] {
        const QRect place(bar->mapFrom(pane_.get(), mark->pos()), mark->size());
        return bar->tabRect(index).contains(place) && ShownPart(bar).contains(place);
    };
    PointAt(index);
    ASSERT_TRUE(mark->isVisible());
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_GE(RunPasses(1), 1);
        EXPECT_TRUE(mark->isVisible()) << "pass " << pass;
        EXPECT_TRUE(onItsTab()) << "pass " << pass;
    }
    for (const char* name : {"ChatTabsRightArrow", "ChatTabsLeftArrow"}) {
        SCOPED_TRACE(name);
        QTest::mouseClick(Arrow(name), Qt::LeftButton);
        EXPECT_TRUE(!mark->isVisible() || onItsTab());
    }
    // The list of chats with me brings the chat up again: its tab comes wholly into view.
    pane_->ActivateVisitorChatTab(*agent_->FindVisitor("v12"));
    PointAt(index);
    ASSERT_TRUE(mark->isVisible() && onItsTab());
    QTest::mouseClick(mark, Qt::LeftButton);
    auto* ask = pane_->findChild<TEndDialog*>("EndDialog");
    ASSERT_NE(ask, nullptr) << "the end question";
    EXPECT_TRUE(ask->isVisible());
    EXPECT_EQ(agent_->GetCurVisitor()->ID, "v12") << "for the chat in front";
    ask->reject();
}

// A tab before the one in front goes on the timer's pass (its visitor went offline), and
// the tabs after it move left under the resting pointer. The close mark follows the tab in
// front while the pointer is still on it and goes away when the pointer now rests on the
// next visitor's tab: it never lies on another tab.
TEST_F(ChatPaneTest, TheCloseMarkFollowsTheTabInFrontWhenATabBeforeItGoes) {
    OpenThirtyTabs();
    QTabBar* bar = pane_->TabBar();
    QToolButton* mark = pane_->CloseButton();
    struct Case {
        const char* name;
        std::string front;
        std::string frontName;  // empty: keeps its name
        std::string gone;       // the tab before it that the pass frees
        bool stillPointedAt;    // the tab in front is still under the pointer afterwards
    };
    const Case cases[] = {
        {"as wide as the tab that goes", "v12", "", "v5", false},
        {"much wider than the tab that goes", "v4", "来自北京市朝阳区的访客王先生（老客户）", "v2",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Visitor* front = agent_->FindVisitor(c.front);
        if (!c.frontName.empty()) {
            front->SetCardName(c.frontName);
            pane_->ShowVisitorName(*front);
        }
        pane_->ActivateVisitorChatTab(*front);
        QApplication::processEvents();
        const int index = pane_->Tabs().Find(c.front) + 1;
        ASSERT_EQ(bar->currentIndex(), index);
        const QRect before(bar->mapToGlobal(bar->tabRect(index).topLeft()),
                           bar->tabRect(index).size());
        PointAt(index);
        ASSERT_TRUE(mark->isVisible());
        agent_->SetVisitorState(agent_->FindVisitor(c.gone), 16);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane_->Tabs().Find(c.gone) < 0; },
                                    Kestrum::Test::WaitLimitMs(3000)));
        QApplication::processEvents();
        const int now = pane_->Tabs().Find(c.front) + 1;
        ASSERT_EQ(bar->currentIndex(), now);
        const QRect tab(bar->mapToGlobal(bar->tabRect(now).topLeft()), bar->tabRect(now).size());
        ASSERT_LT(tab.left(), before.left()) << "the tab in front moved left on the screen";
        ASSERT_EQ(tab.contains(QCursor::pos()), c.stillPointedAt);
        EXPECT_EQ(mark->isVisible(), c.stillPointedAt);
        if (mark->isVisible()) {
            const QRect place(mark->mapToGlobal(QPoint(0, 0)), mark->size());
            EXPECT_TRUE(tab.contains(place)) << "the mark lies on the tab it closes";
            EXPECT_TRUE(ShownPart(bar).contains(bar->mapFromGlobal(place.topLeft())));
        }
    }
}

// A notch of the wheel over the tabs moves the row a tab, as an arrow does, and never
// changes the tab in front or the current visitor: over 30 tabs, turned either way; and
// over the view beside the tabs once only three are left, where the row cannot move.
TEST_F(ChatPaneTest, TheWheelOverTheTabsNeverChangesTheChatInFront) {
    OpenThirtyTabs();
    QTabBar* bar = pane_->TabBar();
    Visitor* front = agent_->FindVisitor("v2");
    pane_->ActivateVisitorChatTab(*front);
    ASSERT_EQ(bar->currentIndex(), 2);
    // A notch turned down (-120) or up at `at` (in the view of the tabs), delivered to the
    // widget under it.
    QWidget* view = pane_->findChild<QWidget*>("ChatTabsView");
    ASSERT_NE(view, nullptr);
    const auto turn = [&](const QPoint& at, int notch) {
        QWidget* under = view->childAt(at);
        EXPECT_NE(under, nullptr);
        if (!under) return std::string("(none)");
        const QPoint local = under->mapFrom(view, at);
        QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, notch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &wheel);
        QApplication::processEvents();
        return under->objectName().toStdString();
    };
    const auto expectFrontStays = [&] {
        EXPECT_EQ(bar->currentIndex(), pane_->Tabs().Find("v2") + 1);
        EXPECT_EQ(pane_->Tabs().ActiveVisitorId(), "v2");
        EXPECT_EQ(agent_->GetCurVisitor(), front);
    };
    struct Notch {
        int delta;
        std::string first;  // the tab at the row's left end after it
    };
    for (const Notch& notch : {Notch{-120, "v2"}, Notch{-120, "v3"}, Notch{120, "v2"},
                               Notch{120, "v1"}, Notch{120, "v1"}}) {
        SCOPED_TRACE(std::to_string(notch.delta) + " to " + notch.first);
        EXPECT_EQ(turn(QPoint(view->width() / 2, view->height() / 2), notch.delta),
                  "PageControl_Dialogues");
        EXPECT_EQ(FirstShownTab(bar), (std::pair<std::string, int>{notch.first, 0}));
        expectFrontStays();
    }

    for (int i = 4; i <= 30; ++i)
        agent_->SetVisitorState(agent_->FindVisitor("v" + std::to_string(i)), 16);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane_->Tabs().Count() == 3; },
                                Kestrum::Test::WaitLimitMs(3000)));
    QApplication::processEvents();
    const QPoint beside(view->width() - 5, view->height() / 2);
    for (const int delta : {-120, 120}) {
        SCOPED_TRACE(delta);
        EXPECT_EQ(turn(beside, delta), "qt_scrollarea_viewport");
        expectFrontStays();
    }
}

// The chat in front stands at the bar's right end when its card brings a name of 50
// characters. Its tab, grown, comes wholly into view again, whether the name reaches the
// tab by the name message or by the tab pass; a tab grown wider than the view shows its
// left end.
TEST_F(ChatPaneTest, ATabInFrontStaysWholeWhenItsNameGrows) {
    OpenThirtyTabs();
    QTabBar* bar = pane_->TabBar();
    QToolButton* left = Arrow("ChatTabsLeftArrow");
    ASSERT_NE(left, nullptr);
    struct Case {
        const char* name;
        int paneWidth;
        bool byMessage;  // else the tab pass finds the new name
        std::string id;
        bool widerThanView;  // once grown
    };
    const Case cases[] = {
        {"by the name message", 1366, true, "v30", false},
        {"by the tab pass", 1366, false, "v20", false},
        {"wider than the view", 500, true, "v10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane_->resize(c.paneWidth, 700);
        QApplication::processEvents();
        while (left->isEnabled()) QTest::mouseClick(left, Qt::LeftButton);
        Visitor* v = agent_->FindVisitor(c.id);
        pane_->ActivateVisitorChatTab(*v);
        QApplication::processEvents();
        const int index = pane_->Tabs().Find(c.id) + 1;
        ASSERT_EQ(bar->currentIndex(), index);
        ASSERT_EQ(bar->tabRect(index).right(), ShownPart(bar).right()) << "at the right end";
        const int width = bar->tabRect(index).width();
        QString name = QString("来自上海市浦东新区的访客%1").arg(QString::fromStdString(c.id));
        name += QString(50 - name.size(), QChar(u'长'));
        v->SetCardName(name.toStdString());
        if (c.byMessage) pane_->ShowVisitorName(*v);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Caption(bar->tabText(index)) == name.toStdString(); },
                            Kestrum::Test::WaitLimitMs(3000)));
        QApplication::processEvents();
        const QRect tab = bar->tabRect(index);
        const QRect shown = ShownPart(bar);
        ASSERT_GT(tab.width(), width) << "the tab grew";
        ASSERT_EQ(tab.width() > shown.width(), c.widerThanView);
        if (c.widerThanView) {
            EXPECT_EQ(tab.left(), shown.left()) << "its left end shows";
        } else {
            EXPECT_TRUE(shown.contains(tab)) << "tab " << tab.left() << "-" << tab.right()
                                             << ", view " << shown.left() << "-" << shown.right();
        }
    }
}

// The chat in front was brought up from beyond the bar's right end and stands whole at it,
// the pointer on it showing its close mark. The tab just before it grows on the real tab
// pass: its first unread line brings the count and the marker, or its card a longer name.
// The tab in front and its close mark stay wholly in view.
TEST_F(ChatPaneTest, ATabInFrontStaysWholeWhenATabBeforeItGrows) {
    OpenThirtyTabs();
    QTabBar* bar = pane_->TabBar();
    QToolButton* left = Arrow("ChatTabsLeftArrow");
    ASSERT_NE(left, nullptr);
    QToolButton* mark = pane_->CloseButton();
    struct Case {
        const char* name;
        std::string front;
        bool unreadLine;  // else the card brings the tab before it a longer name
    };
    for (const Case& c :
         {Case{"its first unread line", "v12", true}, Case{"a longer name", "v20", false}}) {
        SCOPED_TRACE(c.name);
        while (left->isEnabled()) QTest::mouseClick(left, Qt::LeftButton);
        pane_->ActivateVisitorChatTab(*agent_->FindVisitor(c.front));
        QApplication::processEvents();
        const int index = pane_->Tabs().Find(c.front) + 1;
        ASSERT_EQ(bar->currentIndex(), index);
        ASSERT_EQ(bar->tabRect(index).right(), ShownPart(bar).right()) << "at the right end";
        PointAt(index);
        ASSERT_TRUE(mark->isVisible());
        const int before = index - 1;
        Visitor* grows = agent_->FindVisitor(bar->tabData(before).toString().toStdString());
        ASSERT_NE(grows, nullptr);
        const int width = bar->tabRect(before).width();
        std::string grown;
        if (c.unreadLine) {
            auto line = std::make_unique<ChaterToOperatorMsg>();
            line->fid = grows->ID;
            line->text = "在吗？";
            ServerSends(std::move(line));
            ASSERT_EQ(grows->NewMessageCount, 1);
            grown = "【1】" + grows->GetDisplayName();
        } else {
            grows->SetCardName("来自北京市朝阳区的" + grows->GetDisplayName());
            grown = grows->GetDisplayName();
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return bar->accessibleTabName(before).toStdString() == grown; },
                            Kestrum::Test::WaitLimitMs(3000)));
        QApplication::processEvents();
        ASSERT_GT(bar->tabRect(before).width(), width) << "the tab before it grew";
        ASSERT_EQ(bar->currentIndex(), index);
        const QRect tab = bar->tabRect(index);
        const QRect shown = ShownPart(bar);
        EXPECT_TRUE(shown.contains(tab)) << "tab " << tab.left() << "-" << tab.right() << ", view "
                                         << shown.left() << "-" << shown.right();
        EXPECT_TRUE(mark->isVisible()) << "the close mark stays";
        if (mark->isVisible()) {
            const QRect place(bar->mapFrom(pane_.get(), mark->pos()), mark->size());
            EXPECT_TRUE(tab.contains(place) && shown.contains(place)) << "on its tab, in view";
        }
    }
}

// The session let go of the visitor in front (nobody is current) and its tab stays. When
// the operator turns to its transcript, the visitor becomes current again; a visitor the
// session no longer knows stays gone.
TEST_F(ChatPaneTest, TheTranscriptTakingTheFocusMakesTheVisitorInFrontCurrent) {
    pane_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane_.get(), Kestrum::Test::WaitLimitMs(5000)));
    struct Case {
        const char* name;
        bool known;  // the session still knows the visitor
    };
    for (const Case& c : {Case{"known", true}, Case{"gone", false}}) {
        SCOPED_TRACE(c.name);
        pane_->TabBar()->setFocus();
        agent_->SetCurVisitor(nullptr);
        ASSERT_EQ(pane_->Tabs().ActiveVisitorId(), "v1") << "the tab stays in front";
        if (!c.known) {
            ASSERT_TRUE(agent_->EraseVisitor("v1"));
        }
        ASSERT_EQ(agent_->GetCurVisitor(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), pane_->TabBar());
        pane_->Display()->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(agent_->GetCurVisitor(), c.known ? v1 : nullptr);
    }
}

// "表情" opens the picker on its first click every time and shows pressed while it is open;
// a click on it while the picker is open only closes it.
TEST_F(ChatPaneTest, TheEmoticonButtonOpensThePickerOnEveryFirstClick) {
    std::filesystem::create_directories(folder_->File("face"));
    std::filesystem::copy_file(VELQUIN_DATA_DIR "/face/emotion.xml",
                               folder_->File("face/emotion.xml"));
    FaceLoadOptions options;
    options.programFolder = folder_->Path();
    TRichFace faces(options);
    faces.WaitLoaded();
    // The pane again, now with the emoticons.
    pane_.reset();
    pane_ = std::make_unique<ChatWorkspace>(*agent_, services_, controls_, &faces);
    ChatWorkspace& pane = *pane_;
    pane.Bind(agent_->Events());
    pane.resize(700, 500);
    pane.show();
    pane.EnsureVisitorChatTab(*v1);
    agent_->SetCurVisitor(v1);
    ASSERT_TRUE(pane.FaceButton()->isEnabled());
    auto open = [&] {
        QApplication::processEvents();
        for (FacePicker* picker : pane.findChildren<FacePicker*>())
            if (picker->isVisible()) return true;
        return false;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(pane.FaceButton(), Qt::LeftButton);
        ASSERT_TRUE(open()) << "the first click opens it";
        EXPECT_TRUE(pane.FaceButton()->isDown()) << "pressed while the picker is open";
        // A click on the button while it is open closes it and opens no other.
        QTest::mouseClick(pane.FaceButton(), Qt::LeftButton);
        EXPECT_FALSE(open());
        EXPECT_FALSE(pane.FaceButton()->isDown());
        QTest::mouseClick(pane.FaceButton(), Qt::LeftButton);
        ASSERT_TRUE(open());
        EXPECT_TRUE(pane.FaceButton()->isDown());
        QWidget* picker = QApplication::activePopupWidget();
        ASSERT_NE(picker, nullptr);
        QTest::keyClick(picker, Qt::Key_Escape);
        EXPECT_FALSE(open());
        EXPECT_FALSE(pane.FaceButton()->isDown());
    }
    pane_.reset();  // before the emoticons it shows
}

// The picker is open when the visitor in front leaves, whether offline visitors stay listed
// (the visitor stays current) or not: the input greys, and a face chosen then goes nowhere.
// The input and the visitor's unsent text stay as the leave left them.
TEST_F(ChatPaneTest, AFaceChosenForTheGreyedInputGoesNowhere) {
    TRichFace faces(FaceLoadOptions{folder_->Path(), "", {}});
    faces.WaitLoaded();
    auto set = std::make_shared<TFace>();
    set->name = "tarvo";
    // The picker offers an emoticon only with its picture.
    QImage smile(16, 16, QImage::Format_ARGB32);
    smile.fill(Qt::yellow);
    const std::string smilePath = folder_->File("face/tarvo/smile.png");
    std::filesystem::create_directories(folder_->File("face/tarvo"));
    ASSERT_TRUE(smile.save(QString::fromStdString(smilePath)));
    set->items.push_back({smilePath, "/微笑", "", "<img src='face/smile.gif'>"});
    faces.GetFaceList().Append(set);
    // The pane again, now with the emoticon.
    pane_.reset();
    pane_ = std::make_unique<ChatWorkspace>(*agent_, services_, controls_, &faces);
    pane_->Bind(agent_->Events());
    pane_->resize(700, 500);
    pane_->show();
    FaceTextEdit* input = pane_->Input();
    for (const bool viewOffline : {true, false}) {
        SCOPED_TRACE(viewOffline ? "offline visitors listed" : "offline visitors hidden");
        AppConfig::FilterConfig::Instance().SetViewOffline(viewOffline);
        Visitor* v = AddVisitor(viewOffline ? "a1" : "a2", 2);
        OpenChat(v, me_);
        pane_->EnsureVisitorChatTab(*v);
        pane_->ActivateVisitorChatTab(*v);
        ASSERT_EQ(agent_->GetCurVisitor(), v);
        ASSERT_TRUE(input->isEnabled());
        input->insertPlainText("稍等");
        QTest::mouseClick(pane_->FaceButton(), Qt::LeftButton);
        FacePicker* picker = nullptr;
        for (FacePicker* open : pane_->findChildren<FacePicker*>())
            if (open->isVisible()) picker = open;
        ASSERT_NE(picker, nullptr);

        auto leaves = std::make_unique<PersonLogoutOrNotExistInfo>();
        leaves->id = v->ID;
        leaves->ptp = 0;
        ServerSends(std::move(leaves));
        QApplication::processEvents();
        ASSERT_EQ(agent_->GetCurVisitor(), viewOffline ? v : nullptr);
        ASSERT_FALSE(input->isEnabled()) << "greyed";
        ASSERT_TRUE(picker->isVisible()) << "the picker is still open";
        const std::string before = input->toHtml().toStdString();
        auto* face = picker->findChild<QToolButton*>();
        ASSERT_NE(face, nullptr);
        face->click();
        QApplication::processEvents();
        EXPECT_EQ(input->toHtml().toStdString(), before);
        EXPECT_EQ(v->Details().UnsentInput, "稍等") << "kept with the visitor";
        while (!pane_->Tabs().Tabs().empty())
            pane_->RemoveChatTab(pane_->Tabs().Tabs().front().visitorId);
        input->clear();
    }
    pane_.reset();  // before the emoticons it shows
}

// The close box sits beside the caption, at the tab's right end: it covers no part of the
// caption, for a short name and for a long one.
TEST_F(ChatPaneTest, TheCloseBoxCoversNoPartOfTheCaption) {
    QTabBar* bar = pane_->TabBar();
    for (const char* name : {"李", "来自北京市朝阳区的访客王先生（老客户）"}) {
        SCOPED_TRACE(name);
        v1->SetCardName(name);
        pane_->ShowVisitorName(*v1);
        QApplication::processEvents();
        const QPoint at = bar->tabRect(1).center();
        QCursor::setPos(bar->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        ASSERT_TRUE(pane_->CloseButton()->isVisible());
        // Where the tab bar's style lays out the caption's text.
        QStyleOptionTab option;
        option.initFrom(bar);
        option.shape = bar->shape();
        option.documentMode = bar->documentMode();
        option.rect = bar->tabRect(1);
        option.text = bar->tabText(1);
        option.icon = bar->tabIcon(1);
        option.iconSize = bar->iconSize();
        if (QWidget* right = bar->tabButton(1, QTabBar::RightSide))
            option.rightButtonSize = right->size();
        const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        ASSERT_GT(text.width(), 0);
        const QRect box(bar->mapFrom(pane_.get(), pane_->CloseButton()->pos()),
                        pane_->CloseButton()->size());
        EXPECT_FALSE(box.intersects(text))
            << "box " << box.x() << "+" << box.width() << ", text " << text.x() << "+"
            << text.width();
        EXPECT_TRUE(bar->tabRect(1).contains(box)) << "the box lies on its tab";
    }
}

// The last line's time on the typing label: drawing the chat shows its date and time,
// "最后收到消息的时间: yyyy-mm-dd hh:mm:ss"; the pause after the visitor typed shows the
// time of day, "最后一次收到消息的时间: hh:mm:ss". Both read the server's UTC+8, so a line
// sent at 16:30 UTC falls on the next day.
TEST_F(ChatPaneTest, TheLastLineTimeShowsItsDateWhenTheChatIsDrawnAndTheTimeAfterAPause) {
    // 2026-12-10 16:30:05 UTC, an earlier day: 2026-12-11 00:30:05 at UTC+8.
    const int64_t daysOld = 1796920205000LL;
    struct Case {
        const char* path;
        int64_t lastLine;
        std::string shown;
    };
    const Case cases[] = {
        {"drawn", 0, "最后收到消息的时间: 1970-01-01 08:00:00"},
        {"drawn", daysOld, "最后收到消息的时间: 2026-12-11 00:30:05"},
        {"pause", 0, "最后一次收到消息的时间: 08:00:00"},
        {"pause", daysOld, "最后一次收到消息的时间: 00:30:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.lastLine));
        pane_->TypingLabel()->clear();
        v1->LastLineTime = c.lastLine;
        if (std::string_view(c.path) == "drawn") {
            agent_->Events().CurChatChanged.Raise();
        } else {
            agent_->Events().ChaterIsTyping.Raise();
            ASSERT_EQ(pane_->TypingLabel()->text().toStdString(), "访客正在输入消息......");
            pane_->ClearTypingTimer()->setInterval(1);  // the pause, without waiting it out
            QTRY_VERIFY_WITH_TIMEOUT(!pane_->ClearTypingTimer()->isActive(),
                                     Kestrum::Test::WaitLimitMs(5000));
            pane_->ClearTypingTimer()->setInterval(2500);
        }
        EXPECT_EQ(pane_->TypingLabel()->text().toStdString(), c.shown);
    }
}

}  // namespace Kestrum::Velquin
