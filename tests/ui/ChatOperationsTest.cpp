// The chat operations behind the tool bar and the visitor menu, observed as the command
// each one queues for the server; the questions they ask and what a late answer does;
// the link check of a push; the end of a chat with its tab; the chat notices.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/AutoResponseConfigurator.h"
#include "config/FilterConfig.h"
#include "platform/Dialogs.h"
#include "protocol/down/PersonLogoutOrNotExistInfo.h"
#include "protocol/up/Push.h"
#include "protocol/up/PushFile.h"
#include "session/OperatorTreeFixture.h"
#include "session/VisitorListFixture.h"
#include "ui/NullWindowServices.h"
#include "ui/chat/ChatActions.h"
#include "ui/chat/ChatNotices.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/chat/dialogs/TEndDialog.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/widgets/ChatView.h"
#include "ui/widgets/FaceTextEdit.h"
#include "util/Event.h"

namespace Kestrum::Velquin {
namespace {

namespace Box = Platform::Box;

class RecordingServices : public Test::NullWindowServices {
public:
    void NotifyEvent(int index, const std::string& text, const std::string& detail,
                     const std::string& key) override {
        notices.push_back(std::to_string(index) + "|" + text + "|" + detail + "|" + key);
    }
    bool IsForegroundWindow() const override { return front; }
    bool IsChatPageInFront() const override { return chatPage; }
    void ShowVisitorDetails(Visitor* v) override { details.push_back(v ? v->ID : "(empty)"); }
    void ShowSystemBalloon(const std::string& text) override { balloons.push_back(text); }
    // The grid's mark of a picked visitor whose row shows a last line, taken once.
    bool TakePickFlag() override { return std::exchange(pickFlag, false); }
    std::vector<std::string> notices, details, balloons;
    bool front = false;
    bool chatPage = true;
    bool pickFlag = false;
};

class ChatOperationsTest : public Test::VisitorListFixture {
protected:
    void SetUp() override {
        VisitorListFixture::SetUp();
        dialogs_ = new Platform::RecordingDialogs;
        Platform::SetDialogs(std::unique_ptr<Platform::Dialogs>(dialogs_));
        pane_ = std::make_unique<ChatWorkspace>(*agent_, services_, controls_, nullptr);
        pane_->Bind(agent_->Events());
        // What the window's coordinator does on a change of the current visitor.
        current_.Bind(agent_->Events().CurVisitorChanged,
                      [this] { pane_->FollowCurrentVisitor(); });
        ChatDialogHooks hooks;
        hooks.transfer = [this](QWidget*, const std::string& id, bool cooperate) {
            hookCalls.push_back((cooperate ? "cooperate " : "transfer ") + id);
        };
        hooks.answerTransfer = [this](QWidget*, const std::string& id) {
            hookCalls.push_back("answer " + id);
        };
        hooks.blocking = [this](QWidget*, const std::string& id) {
            hookCalls.push_back("block " + id);
        };
        hooks.invitationSettings = [this](QWidget*) { hookCalls.push_back("invitation"); };
        hooks.autoResponse = [this](QWidget*) { hookCalls.push_back("auto"); };
        pane_->SetDialogHooks(hooks);
        auto channel = std::make_unique<Velquin::Test::CodeChannel>();
        channel_ = channel.get();
        agent_->AddChannel(std::move(channel));
        agent_->SetController(channel_->GetBaseUrl(), channel_);
        agent_->SetMainController(channel_);
        colleague = AddOperator("op2", "小李", 4);
        colleague->Status = Operator::kStatusOnline;
    }
    void TearDown() override {
        current_.Reset();
        pane_.reset();
        Platform::SetDialogs(nullptr);
        VisitorListFixture::TearDown();
    }
    // A visitor in `state` with a chat of `op`, made current and selected.
    Visitor* Current(const std::string& id, int state, Operator* op) {
        Visitor* v = AddVisitor(id, state);
        v->ServerUrl = "http://tree.example";
        OpenChat(v, op);
        agent_->SetCurVisitor(v);
        agent_->SetSelectedVisitor(v);
        return v;
    }
    void Trigger(const std::string& name) {
        QAction* action = pane_->Actions().Action(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    std::vector<int> Codes() const {
        return std::vector<int>(channel_->codes.begin(), channel_->codes.end());
    }

    Platform::RecordingDialogs* dialogs_ = nullptr;
    RecordingServices services_;
    ControlRegistry controls_;
    std::unique_ptr<ChatWorkspace> pane_;
    Util::EventBinding current_;
    // The commands sent, each as "code URL".
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < channel_->codes.size(); ++i)
            out.push_back(std::to_string(channel_->codes[i]) + " " + channel_->urls[i]);
        return out;
    }
    void ClearSent() {
        channel_->codes.clear();
        channel_->urls.clear();
    }

    Velquin::Test::CodeChannel* channel_ = nullptr;
    std::vector<std::string> hookCalls;
    Operator* colleague = nullptr;
};

}  // namespace

TEST_F(ChatOperationsTest, EachOperationSendsItsCommandAfterItsQuestion) {
    struct Row {
        const char* action;
        int state;
        bool colleagueChat;    // the chat is a colleague's (else mine)
        const char* question;  // "" none
        int answer;
        int code;                     // 0: nothing sent
        int stateAfter = -1;          // the visitor's state after the answer; -1 unchecked
        const char* field = nullptr;  // in the request; null: the visitor's ID
    };
    // A supervisor: may monitor and close colleagues.
    me_->Permissions.Set(PermissionFlags::kMonitorOperators);
    me_->Permissions.Set(PermissionFlags::kCloseOperators);
    const Row rows[] = {
        {"ToolButtonPickVisitor", 1, false, "", 0, 308},
        {"MenuItem_InvitedChating2", 0, false, "", 0, 314},
        {"ToolButtonInitiatedChating", 0, false, "是否要主动邀请该访客进行对话?", Box::kIdYes, 315},
        {"ToolButtonInitiatedChating", 0, false, "是否要主动邀请该访客进行对话?", Box::kIdNo, 0},
        {"ToolButton_InsertChatting", 3, true, "确定要插入客服\"小李\"与访客\"v\"的对话吗?",
         Box::kIdOk, 356, 12},
        {"ToolButton_HoldUpChatting", 3, true, "确定要拦截客服\"小李\"与访客\"v\"的对话吗?",
         Box::kIdOk, 357, 12},
        {"ToolButton_HoldUpChatting", 3, true, "确定要拦截客服\"小李\"与访客\"v\"的对话吗?",
         Box::kIdCancel, 0, 3},
        {"MenuItem_Monitor2", 3, true, "", 0, 401, -1, "operatorID=op2"},
        {"ToolButton_Monitor", 3, false, "不能监控自己参与的对话", Box::kIdOk, 0},
        {"ToolButton_CloseOperator", 3, true, "确定要关闭客服\"小李\"吗？", Box::kIdOk, 402, -1,
         "op2"},
        {"ToolButton_ExitInsertChatting", 18, true, "是否退出插入对话？", Box::kIdYes, 353},
        {"ToolButtonExitinviteJoinChat", 18, true, "是否退出协同？", Box::kIdYes, 353},
        {"MenuItem_SendQuestionary", 2, false, "", 0, 359},
        {"ToolButton_PushChart", 2, false, "", 0, 359},
        {"ToolButton_SendQuestionary", 2, false, "", 0, 360},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        ClearSent();
        dialogs_->asked.clear();
        const std::string id = "v" + std::to_string(++n);
        Visitor* v = Current(id, row.state, row.colleagueChat ? colleague : me_);
        v->SetCardName("v");
        // Joined by inserting (the other way of joining is by invitation).
        v->Inserted = std::string(row.action) == "ToolButton_ExitInsertChatting";
        agent_->Events().CurVisitorStateChanged.Raise();
        Trigger(row.action);
        std::string asked = dialogs_->asked.empty() ? "" : dialogs_->asked.back().text;
        EXPECT_EQ(asked, row.question);
        while (dialogs_->Waiting()) dialogs_->AnswerNext(row.answer);
        if (row.code == 0) {
            EXPECT_TRUE(Sent().empty()) << Sent().front();
        } else {
            ASSERT_FALSE(Codes().empty());
            EXPECT_EQ(Codes().front(), row.code);
            const std::string field = row.field ? row.field : id;
            EXPECT_NE(Sent().front().find(field), std::string::npos) << Sent().front();
        }
        if (row.stateAfter >= 0) {
            EXPECT_EQ(v->GetState(), row.stateAfter);
        }
    }
}

TEST_F(ChatOperationsTest, AnAnswerAfterTheVisitorChangedSendsNothing) {
    // While the question is open the visitor leaves, or another becomes current where the
    // operation works on the current one: the answer finds nobody to act on.
    me_->Permissions.Set(PermissionFlags::kCloseOperators);
    struct Row {
        const char* action;
        int state;
        bool leaves;  // the visitor goes (else another visitor becomes current)
    };
    const Row rows[] = {
        {"ToolButton_HoldUpChatting", 3, false},     {"ToolButton_CloseOperator", 3, false},
        {"ToolButtonInitiatedChating", 0, false},    {"ToolButton_InsertChatting", 3, true},
        {"ToolButton_ExitInsertChatting", 18, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        ClearSent();
        const std::string id = "late" + std::to_string(++n);
        Visitor* v = Current(id, row.state, colleague);
        v->Inserted = row.state == 18;
        agent_->Events().CurVisitorStateChanged.Raise();
        Trigger(row.action);
        ASSERT_TRUE(dialogs_->Waiting());
        if (row.leaves) {
            agent_->SetCurVisitor(nullptr);
            agent_->SetSelectedVisitor(nullptr);
            ASSERT_TRUE(agent_->EraseVisitor(id));
        } else {
            Current(id + "-other", 2, me_);
        }
        ASSERT_TRUE(dialogs_->AnswerNext(row.action == std::string("ToolButtonInitiatedChating") ||
                                                 row.state == 18
                                             ? Box::kIdYes
                                             : Box::kIdOk));
        EXPECT_TRUE(Sent().empty()) << Sent().front();
    }
    // The information form pushed before: Cancel keeps the flag and sends nothing.
    Visitor* v1 = Current("v1", 2, me_);
    v1->InfoFormSent = true;
    Trigger("ToolButton_SendQuestionary");
    ASSERT_EQ(dialogs_->asked.back().caption, "Velquin沟通平台");
    dialogs_->AnswerNext(Box::kIdCancel);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(v1->InfoFormSent);
}

TEST_F(ChatOperationsTest, DialogOperationsGoThroughTheHooksByVisitorId) {
    Current("v7", 2, me_);
    Trigger("ToolButtonTransferChating");
    Trigger("ToolButtoninviteJoinChat");
    Trigger("MenuItem_PreventIP");
    Trigger("MenuItem_Prevent");
    Trigger("MenuItemInvlitedSet");
    Trigger("N19");
    // The answer to a transfer offered to me (state 5).
    agent_->SetVisitorState(agent_->FindVisitor("v7"), 5);
    Trigger("MenuItem_ResponseTransferChating2");
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"transfer v7", "cooperate v7", "block v7",
                                                   "block ", "invitation", "auto", "answer v7"}));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ChatOperationsTest, OnlyLinksWithAKnownSchemeAtTheStartArePushed) {
    struct Row {
        const char* link;
        const char* box;  // "" pushed
    };
    const Row rows[] = {
        {"http://example.com/a", ""},
        {"HTTPS://example.com/", ""},
        {"ftp://files.example.com/x", ""},
        {"mailto:someone@example.com", ""},
        {"http://example.com/'onmouseover='alert(1)", ""},
        {"javascript:alert(1)//http://x", "请输入正确完整的URL ！"},
        {"example.com", "请输入正确完整的URL ！"},
        {"see mailto://x", "请输入正确完整的URL ！"},
        {"file:///etc/passwd", "请输入正确完整的URL ！"},
        {"http://", "请输入正确完整的URL ！"},
    };
    Visitor* v = Current("v1", 2, me_);
    agent_->Events().CurVisitorStateChanged.Raise();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        ClearSent();
        dialogs_->asked.clear();
        clock_->tick += 10000;  // past the push interval
        pane_->Actions().PushLinkText(row.link);
        const std::string box = dialogs_->asked.empty() ? "" : dialogs_->asked.back().text;
        EXPECT_EQ(box, row.box);
        EXPECT_EQ(Sent().size(), std::string(row.box).empty() ? 1u : 0u);
    }
    // The quote stays inside the attribute of the line shown.
    const std::string& last = v->CurChat->Items.back().Text;
    EXPECT_EQ(last.find("href='http://example.com/'onmouseover"), std::string::npos) << last;
}

// The link box is another pane's: the visitor's state reaches it through the registry
// whether the box registers after the rule ran (the window makes the chat pane first) or
// before, and a page that takes the push away gives back only its own word.
TEST_F(ChatOperationsTest, TheStateRuleDrivesTheLinkBoxOfAnotherPane) {
    Current("v1", 3, colleague);  // a colleague's chat: no push
    agent_->Events().CurVisitorStateChanged.Raise();
    QLineEdit field;
    QToolButton push;
    controls_.RegisterWidget("Edit_Url", &field);
    controls_.RegisterWidget("Button_Push", &push);
    EXPECT_FALSE(field.isEnabled());
    EXPECT_FALSE(push.isEnabled());
    pane_->Actions().PushLinkText("http://example.com/a");
    EXPECT_TRUE(Sent().empty());

    Current("v2", 2, me_);
    agent_->Events().CurVisitorStateChanged.Raise();
    EXPECT_TRUE(field.isEnabled());
    EXPECT_TRUE(push.isEnabled());

    controls_.PageEnable("Button_Push", false);
    EXPECT_FALSE(push.isEnabled());
    EXPECT_TRUE(field.isEnabled());
    pane_->Actions().PushLinkText("http://example.com/a");
    EXPECT_TRUE(Sent().empty());
    // A state change while the page holds it keeps it off.
    Current("v3", 4, me_);
    agent_->Events().CurVisitorStateChanged.Raise();
    EXPECT_FALSE(push.isEnabled());
    controls_.PageEnable("Button_Push", true);
    EXPECT_TRUE(push.isEnabled());
    pane_->Actions().PushLinkText("http://example.com/a");
    EXPECT_EQ(Codes(), std::vector<int>{Push::kCode});
    // Rights and the connection still count.
    controls_.SetOffline("Button_Push", true);
    EXPECT_FALSE(push.isEnabled());
}

TEST_F(ChatOperationsTest, StateControlsReachTheSharedActionsAndPairs) {
    me_->Role = 5;
    Current("v1", 3, colleague);
    agent_->Events().CurVisitorStateChanged.Raise();
    auto on = [&](const char* name) { return pane_->Actions().Action(name)->isEnabled(); };
    auto shown = [&](const char* name) { return pane_->Actions().Action(name)->isVisible(); };
    EXPECT_TRUE(on("ToolButton_Monitor"));
    EXPECT_TRUE(on("MenuItem_Monitor2"));
    EXPECT_FALSE(on("ToolButton_UnMonitor"));
    EXPECT_TRUE(shown("ToolButton_Monitor"));
    EXPECT_FALSE(shown("ToolButton_UnMonitor"));
    EXPECT_FALSE(shown("ToolButtonPickVisitor"));
    // Lost connection: the registry's word wins over the state's.
    controls_.SetOffline("ToolButton_Monitor", true);
    EXPECT_FALSE(on("ToolButton_Monitor"));
    controls_.SetOffline("ToolButton_Monitor", false);
    EXPECT_TRUE(on("ToolButton_Monitor"));

    Visitor* joined = Current("v2", 18, colleague);
    joined->Inserted = true;
    agent_->Events().CurVisitorStateChanged.Raise();
    EXPECT_TRUE(on("ToolButton_ExitInsertChatting"));
    EXPECT_TRUE(shown("ToolButton_ExitInsertChatting"));
    EXPECT_FALSE(shown("ToolButton_InsertChatting"));
    EXPECT_FALSE(on("ToolButtonEndChating"));
    // Every action reads as its caption.
    for (QAction* a : pane_->Actions().findChildren<QAction*>())
        EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
}

// The frequently used files follow the current visitor's state (off in a multi-party chat
// the operator joined); with nobody current they keep what the last visitor's state gave.
TEST_F(ChatOperationsTest, TheFileTreeKeepsItsStateWhenNobodyIsCurrent) {
    QTreeWidget files;
    controls_.RegisterWidget("TreeView_FFile", &files);
    const std::pair<int, bool> rows[] = {{18, false}, {2, true}, {18, false}};
    int n = 0;
    for (const auto& [state, enabled] : rows) {
        SCOPED_TRACE(state);
        Current("v" + std::to_string(++n), state, state == 18 ? colleague : me_);
        EXPECT_EQ(files.isEnabled(), enabled);
        agent_->SetCurVisitor(nullptr);
        EXPECT_EQ(files.isEnabled(), enabled);
    }
}

// "响应传送" on the tool bar and in the visitor menu answer the transfer that waits for me
// (the shown visitor's; the state rule enables them only then).
TEST_F(ChatOperationsTest, TheTransferAnswerOpensForTheVisitorWhoseTransferWaits) {
    struct Row {
        const char* name;
        int state;           // the shown visitor's
        const char* answer;  // the dialog's visitor; "" none
    };
    const Row rows[] = {
        {"a transfer waits for my answer", 5, "cur"},
        {"no transfer waits", 2, ""},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string id = row.answer + std::to_string(++n);
        Visitor* v = Current("cur" + std::to_string(n), row.state, colleague);
        for (const char* name :
             {"ToolButtonAcceptTransferChating", "MenuItem_ResponseTransferChating2"}) {
            hookCalls.clear();
            Trigger(name);
            EXPECT_EQ(hookCalls, *row.answer ? std::vector<std::string>{"answer " + id}
                                             : std::vector<std::string>{})
                << name;
        }
        agent_->SetVisitorState(v, 16);
    }
    EXPECT_TRUE(Sent().empty()) << "the dialog decides; nothing goes before it";
}

// After every change of tabs or of the current visitor, the display, the input and the send
// target belong to the chat in front; with nobody current nothing of the last visitor stays.
TEST_F(ChatOperationsTest, TheChatInFrontIsTheChatShown) {
    AppConfig::FilterConfig::Instance().SetViewOffline(false);
    // The visitors whose chat got the reply as my line.
    auto repliedTo = [](std::initializer_list<Visitor*> visitors) {
        std::vector<std::string> ids;
        for (Visitor* v : visitors) {
            const ChattingActivity* chat = v->CurChat;
            if (chat && !chat->Items.empty() &&
                chat->Items.back().Sender == ChattingActivity::kFromOperator &&
                chat->Items.back().Text.find("reply") != std::string::npos)
                ids.push_back(v->ID);
        }
        return ids;
    };
    // a, b and c chat with me, each with a tab, a in front; d waits without a tab.
    struct Chats {
        Visitor *a, *b, *c, *d;
    };
    auto leaves = [this](Visitor* v) {
        auto m = std::make_unique<PersonLogoutOrNotExistInfo>();
        m->id = v->ID;
        m->ptp = 0;
        agent_->LMDownMessageHandler(std::move(m));
    };
    struct Row {
        const char* name;
        std::function<void(Chats&)> change;
        char front;  // 'a'..'d' the chat shown and current, '-' nobody, '*' any but a
        char tab;    // whose tab is in front: 'a'..'d', '*' the current visitor's, '-' none
        bool sends;  // a reply goes to the chat shown
    };
    const Row rows[] = {
        // First: the chats of the later cases would count among the chatting visitors.
        {"the next chat", [&](Chats&) { pane_->SwitchToNextVisitor(); }, '*', '*', true},
        {"end the current chat with two others open",
         [&](Chats&) {
             pane_->MenuItem_EndChatingClick();
             auto* dialog = pane_->findChild<TEndDialog*>("EndDialog");
             ASSERT_NE(dialog, nullptr);
             dialog->EnterButton()->click();
         },
         'b', 'b', true},
        // Offline visitors are hidden here: the session lets go of it, and no neighbour
        // comes up by itself; its tab stays in front until the operator picks another.
        {"the current visitor leaves", [&](Chats& v) { leaves(v.a); }, '-', 'a', false},
        {"a waiting visitor selected",
         [&](Chats& v) {
             agent_->SetCurVisitor(v.d);
             pane_->ActivateVisitorChatTab(*v.d);
         },
         'd', '-', false},
        {"selected, then left",
         [&](Chats& v) {
             agent_->SetCurVisitor(v.d);
             pane_->ActivateVisitorChatTab(*v.d);
             leaves(v.d);
         },
         '-', '-', false},
        {"the chat goes to a colleague",
         [&](Chats& v) {
             v.a->CurChat->AddLine(0, ChattingActivity::kPlain, 0, "line of a, transferred");
             agent_->SetVisitorState(v.a, 3);
             agent_->Events().CurChatChanged.Raise();
         },
         'a', 'a', false},
        {"a tab click", [&](Chats&) { pane_->TabBar()->setCurrentIndex(3); }, 'c', 'c', true},
        {"the grid's keys", [&](Chats& v) { agent_->SetCurVisitor(v.c); }, 'c', 'c', true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh set of chats; what the last case left goes first.
        while (!pane_->Tabs().Tabs().empty())
            pane_->RemoveChatTab(pane_->Tabs().Tabs().front().visitorId);
        const std::string k = std::to_string(++n);
        Chats v{};
        Visitor** slot[] = {&v.a, &v.b, &v.c, &v.d};
        for (int i = 0; i < 4; ++i) {
            const std::string id = std::string(1, static_cast<char>('a' + i)) + k;
            Visitor* visitor = *slot[i] = Current(id, i < 3 ? 2 : 1, me_);
            visitor->CurChat->AddLine(0, ChattingActivity::kPlain, 0, "line of " + id);
            if (i < 3) pane_->EnsureVisitorChatTab(*visitor);
        }
        pane_->ActivateVisitorChatTab(*v.a);
        QApplication::processEvents();
        ASSERT_NE(pane_->Display()->PageBytes().indexOf(("line of a" + k).c_str()), -1);

        row.change(v);
        QApplication::processEvents();
        QApplication::processEvents();

        Visitor* front = nullptr;
        if (row.front == '*')
            front = agent_->GetCurVisitor();
        else if (row.front != '-')
            front = *slot[row.front - 'a'];
        if (row.front == '*') {
            EXPECT_NE(front, v.a);
        }
        EXPECT_EQ(agent_->GetCurVisitor(), front);
        const Visitor* tabbed = row.tab == '*'   ? front
                                : row.tab == '-' ? nullptr
                                                 : *slot[row.tab - 'a'];
        EXPECT_EQ(pane_->Tabs().ActiveVisitorId(), tabbed ? tabbed->ID : "");
        EXPECT_EQ(pane_->TabBar()->currentIndex(), pane_->Tabs().Active() + 1);
        const QByteArray page = pane_->Display()->PageBytes();
        for (Visitor* other : {v.a, v.b, v.c, v.d}) {
            const bool shown = page.indexOf(("line of " + other->ID).c_str()) != -1;
            EXPECT_EQ(shown, other == front) << other->ID << ": " << page.toStdString();
        }
        pane_->Input()->setPlainText("reply");
        pane_->SendButton()->click();
        EXPECT_EQ(repliedTo({v.a, v.b, v.c, v.d}), row.sends && front
                                                       ? std::vector<std::string>{front->ID}
                                                       : std::vector<std::string>{});
        if (!front) {
            for (const char* name : {"ToolButtonEndChating", "MenuItem_EndChating2",
                                     "ToolButtonTransferChating", "ToolButton_File"})
                EXPECT_FALSE(pane_->Actions().Action(name)->isEnabled()) << name;
            EXPECT_FALSE(pane_->Input()->isEnabled());
        }
        pane_->Input()->clear();
    }
}

// The visitor in front leaves while the operator has a reply typed. Whether offline
// visitors stay listed or not, the pane never brings up the neighbour by itself and its tab
// stays in front (hidden, nobody is current): Enter that follows sends nothing and Ctrl+W
// closes that tab. The input, taking no reply, is hidden; the draft stays with the visitor.
TEST_F(ChatOperationsTest, AVisitorWhoLeavesNeverHandsTheKeysToANeighbour) {
    for (const bool viewOffline : {true, false}) {
        SCOPED_TRACE(viewOffline ? "offline visitors listed" : "offline visitors hidden");
        AppConfig::FilterConfig::Instance().SetViewOffline(viewOffline);
        const std::string k = viewOffline ? "1" : "2";
        Visitor* a = Current("a" + k, 2, me_);
        Visitor* b = Current("b" + k, 2, me_);
        for (Visitor* v : {a, b}) pane_->EnsureVisitorChatTab(*v);
        pane_->ActivateVisitorChatTab(*a);
        ASSERT_EQ(agent_->GetCurVisitor(), a);
        pane_->Input()->insertPlainText("稍等，我查一下");
        ClearSent();

        auto m = std::make_unique<PersonLogoutOrNotExistInfo>();
        m->id = a->ID;
        m->ptp = 0;
        agent_->LMDownMessageHandler(std::move(m));
        pane_->Timer_MsgNotifyTimer();
        QApplication::processEvents();

        EXPECT_EQ(agent_->GetCurVisitor(), viewOffline ? a : nullptr);
        EXPECT_EQ(pane_->Tabs().ActiveVisitorId(), a->ID) << "its tab stays in front";
        EXPECT_EQ(a->Details().UnsentInput, "稍等，我查一下") << "kept with the visitor";
        EXPECT_FALSE(pane_->Input()->isEnabled());
        EXPECT_TRUE(pane_->Input()->isHidden()) << "an input that takes no reply";

        // The keys the operator meant for the chat that went.
        QTest::keyClick(pane_->Input(), Qt::Key_Return);
        pane_->MenuItem_EndChatingClick();
        if (auto* dialog = pane_->findChild<TEndDialog*>("EndDialog")) {
            dialog->EnterButton()->click();
            QApplication::processEvents();
        }
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(b->GetState(), 2);
        EXPECT_GE(pane_->Tabs().Find(b->ID), 0);
        EXPECT_EQ(pane_->Tabs().Find(a->ID), -1) << "Ctrl+W closed the chat that went";
        while (!pane_->Tabs().Tabs().empty())
            pane_->RemoveChatTab(pane_->Tabs().Tabs().front().visitorId);
        pane_->Input()->clear();
    }
}

// The reply input shows exactly while it takes a reply: a reply typed for a visitor who
// leaves hides with it, stays the visitor's unsent text, and shows again in the input
// when the visitor's chat takes replies once more.
TEST_F(ChatOperationsTest, ADraftHidesWithTheInputAndComesBackWithIt) {
    AppConfig::FilterConfig::Instance().SetViewOffline(true);
    Visitor* a = Current("a", 2, me_);
    pane_->EnsureVisitorChatTab(*a);
    pane_->ActivateVisitorChatTab(*a);
    ASSERT_FALSE(pane_->Input()->isHidden());
    pane_->Input()->insertPlainText("稍等，我查一下");
    auto m = std::make_unique<PersonLogoutOrNotExistInfo>();
    m->id = a->ID;
    m->ptp = 0;
    agent_->LMDownMessageHandler(std::move(m));
    ASSERT_EQ(agent_->GetCurVisitor(), a);
    EXPECT_FALSE(pane_->Input()->isEnabled());
    EXPECT_TRUE(pane_->Input()->isHidden());
    EXPECT_EQ(a->Details().UnsentInput, "稍等，我查一下");
    agent_->SetVisitorState(a, 2);  // the chat takes replies again
    EXPECT_TRUE(pane_->Input()->isEnabled());
    EXPECT_FALSE(pane_->Input()->isHidden());
    EXPECT_EQ(pane_->Input()->toPlainText().toStdString(), "稍等，我查一下");
    pane_->Input()->clear();
}

TEST_F(ChatOperationsTest, EndingAChatRemovesItsTabAndTheNeighbourBecomesCurrent) {
    Visitor* a = Current("a", 2, me_);
    Visitor* b = Current("b", 2, me_);
    Visitor* c = Current("c", 2, me_);
    for (Visitor* v : {a, b, c}) pane_->EnsureVisitorChatTab(*v);
    pane_->ActivateVisitorChatTab(*b);
    pane_->MenuItem_EndChatingClick();
    auto* dialog = pane_->findChild<TEndDialog*>("EndDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->EnterButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(Codes(), std::vector<int>{309});
    EXPECT_EQ(pane_->Tabs().Find("b"), -1);
    EXPECT_EQ(agent_->GetCurVisitor(), c) << "the tab that moved into its place";

    // A monitored chat ends without a question and without a command.
    ClearSent();
    agent_->SetVisitorState(c, 14);
    pane_->MenuItem_EndChatingClick();
    EXPECT_TRUE(dialogs_->asked.empty());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(pane_->Tabs().Find("c"), -1);
    EXPECT_EQ(agent_->GetCurVisitor(), a) << "the last tab ended: the one before it";
}

TEST_F(ChatOperationsTest, AChatThatEndsWhileItsQuestionIsOpenSendsNoClose) {
    Visitor* v = Current("v1", 2, me_);
    pane_->EnsureVisitorChatTab(*v);
    pane_->MenuItem_EndChatingClick();
    auto* dialog = pane_->findChild<TEndDialog*>("EndDialog");
    ASSERT_NE(dialog, nullptr);
    // The visitor closes the chat meanwhile.
    agent_->SetVisitorState(v, 9);
    dialog->EnterButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(pane_->Tabs().Find("v1"), -1);
    EXPECT_EQ(services_.details.back(), "(empty)");
    EXPECT_EQ(agent_->GetCurVisitor(), v) << "with no tab left the visitor stays current";
}

TEST_F(ChatOperationsTest, NoticesComposeTheirTexts) {
    Visitor* v = AddVisitor("v1", 2);
    v->SetCardName("张");
    auto& e = agent_->Events();
    // Reasons and lines are made plain text as the balloons show them (tags stay literal).
    e.OperatorTransferChatToMe.Raise(colleague, v, "<b>忙</b>");
    e.MyTransferRefused.Raise(v, "没空");
    e.MyInviteRefused.Raise(v);
    e.VisitorVisitingWeb.Raise(v);
    e.VisitorChattingWithOthers.Raise(v, colleague);
    e.VisitorOffline.Raise(v);
    e.EndCoBrowser.Raise(v, 0);
    e.EndCoBrowser.Raise(v, 2);
    e.VisitorWaitForChatting.Raise(v);
    e.MonitoringOperator.Raise(colleague);
    e.UnMonitoringOperator.Raise(colleague);
    e.OPMClosedOperator.Raise(colleague);
    e.VisitorSendMsgToMe.Raise(v, "你好", 0);
    e.VisitorSendMsgToMe.Raise(v, "<IMG border='0' src='x.gif'>", 0);
    e.VisitorSendMsgToMe.Raise(v, "<img border='0' src='x.gif'>", 0);
    e.VisitorTracingInfo.Raise(v, "");
    e.VisitorTracingInfo.Raise(v, "http://shop/p1");
    e.Info.Raise(1, "维护通知");
    EXPECT_EQ(services_.notices, (std::vector<std::string>{
                                     "0|客服 小李|转接对话理由:<b>忙</b>|v1",
                                     "1|客服拒绝了您的传送请求|理由:没空|",
                                     "2|访客 张 拒绝了您的邀请。||",
                                     "3|   访客 张 进入网站。||",
                                     "5|访客 张 开始与客服 小李 对话。||",
                                     "6|访客 张 离线了。||",
                                     "6|访客 张拒绝了协同浏览。||",
                                     "7|访客: 张 请求对话。|7|",
                                     "8|客服 小李 处于被监控状态。||",
                                     "9|对客服 小李 的监控被取消。||",
                                     "10|客服 小李 被管理员强行关闭。||",
                                     "11|访客 张|你好|v1",
                                     "11|访客 张|[表情]|v1",
                                     "11|访客 张|[表情]|v1",
                                     "12|访客 张 正在访问页面|http://shop/p1|",
                                     "14|系统消息:维护通知||",
                                 }));
    EXPECT_EQ(services_.balloons, std::vector<std::string>{"系统消息:维护通知"});

    // The line of the chat in front, window active: no notice.
    services_.notices.clear();
    services_.front = true;
    agent_->SetCurVisitor(v);
    v->NewMessageCount = 3;
    e.VisitorSendMsgToMe.Raise(v, "在吗", 0);
    EXPECT_TRUE(services_.notices.empty());
    EXPECT_EQ(v->NewMessageCount, 0);
}

// Names from the server in the notices and in the questions before an operation on a
// colleague's chat stand whole as shown names: on one line, their direction controls
// neutralised and a right-to-left name isolated, so the rest of each text reads in order.
TEST_F(ChatOperationsTest, NamesInNoticesAndQuestionsCannotTurnTheTextAfterThem) {
    me_->Permissions.Set(PermissionFlags::kCloseOperators);
    struct Case {
        std::string name;   // as the server sent it
        std::string shown;  // as the texts show it
    };
    const Case cases[] = {
        {"\u202Eevil", "\uFFFDevil"},                  // RLO
        {"a\u2066b\u2069\nc", "a\uFFFDb\uFFFD c"},     // LRI ... PDI, a line break
        {"x\u2067y\u2068z", "x\uFFFDy\uFFFDz"},        // RLI, FSI
        {"ab\u200F", "\u2068ab\u200F\u2069"},          // RLM: isolated
        {"\u05E9\u05DC", "\u2068\u05E9\u05DC\u2069"},  // Hebrew: isolated
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD",   // long: whole
         "abcdefghijklmnopqrstuvwxyz0123456789ABCD"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string k = std::to_string(++n);
        Operator* op = AddOperator("o" + k, c.name, 4);
        op->Status = Operator::kStatusOnline;
        Visitor* v = Current("v" + k, 3, op);
        v->SetCardName(c.name);
        agent_->Events().CurVisitorStateChanged.Raise();
        services_.notices.clear();
        auto& e = agent_->Events();
        e.OperatorTransferChatToMe.Raise(op, v, "r");
        e.VisitorChattingWithOthers.Raise(v, op);
        e.EndCoBrowser.Raise(v, 1);
        e.MonitoringOperator.Raise(op);
        e.VisitorSendMsgToMe.Raise(v, "hi", 0);
        EXPECT_EQ(services_.notices,
                  (std::vector<std::string>{
                      "0|客服 " + c.shown + "|转接对话理由:r|v" + k,
                      "5|访客 " + c.shown + " 开始与客服 " + c.shown + " 对话。||",
                      "6|访客 " + c.shown + "关闭了协同浏览。||",
                      "8|客服 " + c.shown + " 处于被监控状态。||",
                      "11|访客 " + c.shown + "|hi|v" + k,
                  }));
        dialogs_->asked.clear();
        Trigger("ToolButton_InsertChatting");
        Trigger("ToolButton_CloseOperator");
        std::vector<std::string> asked;
        for (const auto& question : dialogs_->asked) asked.push_back(question.text);
        EXPECT_EQ(asked, (std::vector<std::string>{
                             "确定要插入客服\"" + c.shown + "\"与访客\"" + c.shown + "\"的对话吗?",
                             "确定要关闭客服\"" + c.shown + "\"吗？",
                         }));
        while (dialogs_->Waiting()) dialogs_->AnswerNext(Box::kIdCancel);
    }
}

TEST_F(ChatOperationsTest, ASystemNoticeWindowOpensOnlyAfterTheDispatch) {
    agent_->Events().Info.Raise(0, "服务器将于今晚升级");
    EXPECT_EQ(pane_->findChild<QWidget*>("SystemNotice"), nullptr)
        << "no window inside the server message's dispatch";
    QApplication::processEvents();
    QWidget* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SystemNotice") notice = w;
    ASSERT_NE(notice, nullptr);
    notice->close();
}

TEST_F(ChatOperationsTest, AFileResultLineGoesToTheFilesVisitor) {
    Visitor* sender = Current("v1", 2, me_);
    folder_->Write("报价.pdf", "%PDF");
    PushFile command("v1", 2, folder_->File("报价.pdf"), 0, 0);
    Current("v2", 2, me_);
    const size_t before = sender->CurChat->Items.size();
    agent_->Events().FileSendResult.Raise(&command, 1);
    ASSERT_EQ(sender->CurChat->Items.size(), before + 1);
    EXPECT_EQ(sender->CurChat->Items.back().Text, "报价.pdf文件发送成功");
}

// The automatic welcome goes out only when it holds text; a visitor who got none still waits,
// so the waiting time goes on counting.
TEST_F(ChatOperationsTest, AnEmptyWelcomeSendsNothingAndTheVisitorStillWaits) {
    AutoResponseConfigurator& replies = AutoResponseConfigurator::GetInstance();
    const bool wasOn = replies.AutoWelcome;
    const std::string wasText = replies.Welcome;
    replies.AutoWelcome = true;
    for (const auto& [welcome, sent] :
         std::vector<std::pair<std::string, bool>>{{" \t ", false}, {" 您好 ", true}}) {
        Visitor* v = Current("v" + std::to_string(sent), 2, me_);
        v->UnansweredSince = 1234;
        ClearSent();
        replies.Welcome = welcome;
        agent_->Events().VisitorChattingWithMe.Raise(v);
        EXPECT_EQ(!Codes().empty(), sent) << welcome;
        EXPECT_EQ(v->UnansweredSince, sent ? -1 : 1234) << welcome;
    }
    replies.AutoWelcome = wasOn;
    replies.Welcome = wasText;
}

// "协同浏览" goes with "实时查看" whenever that button changes: its own click (off until the
// server answers), the server's instant-typing answer, the registry's word on the connection,
// and a pick in state 8, whose instant-typing event turns "实时查看" off after the state rule
// turned the chat tools on.
TEST_F(ChatOperationsTest, CoBrowsingFollowsTheInstantTypingButton) {
    Visitor* v = Current("v1", 2, me_);
    QAction* coBrowse = pane_->Actions().Action("ToolButton_HelpBrowse");
    QToolButton* viewTyping = pane_->ViewTypingButton();
    ASSERT_NE(coBrowse, nullptr);
    struct Step {
        const char* name;
        std::function<void()> act;
        bool on;
    };
    const Step steps[] = {
        {"my chat", [] {}, true},
        {"the button's own click", [&] { QTest::mouseClick(viewTyping, Qt::LeftButton); }, false},
        {"the server's answer", [&] { agent_->Events().ViewInstantTyping.Raise(); }, true},
        {"the connection lost", [&] { controls_.SetOffline("ToolButton_ViewInstantTyping", true); },
         false},
        {"the connection back",
         [&] { controls_.SetOffline("ToolButton_ViewInstantTyping", false); }, true},
        {"a pick in state 8",
         [&] {
             services_.pickFlag = true;
             agent_->SetVisitorState(v, 8);
         },
         false},
    };
    pane_->show();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(viewTyping->isEnabled(), step.on);
        EXPECT_EQ(coBrowse->isEnabled(), step.on);
    }
    EXPECT_TRUE(pane_->Input()->isEnabled()) << "the pick left the input on";
}

}  // namespace Kestrum::Velquin
