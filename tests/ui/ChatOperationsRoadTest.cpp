// The chat operations of the main window over a real channel to the simulated server,
// which answers each one as a chat server does: a taken visitor, a transfer a colleague
// refuses and one another accepts, an accepted invitation, the stream of a monitored
// colleague's chat, a pushed page the visitor opened, a transfer offered to the operator
// that the operator accepts, and the lines of a chat not in front counted in the list of
// chats.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <utility>
#include <vector>

#include "SimSessionFixture.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "sim/SimChatOperations.h"
#include "support/WaitLimit.h"
#include "ui/chat/ChatActions.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/main/TMainForm.h"
#include "ui/main/visitors/VisitorListPanel.h"
#include "ui/widgets/FaceTextEdit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

class ChatOperationsRoad : public Velquin::Test::SimSessionFixture {
protected:
    Visitor* V(const std::string& id) { return agent_->FindVisitor(id); }
    bool InState(const std::string& id, int state) {
        Visitor* v = V(id);
        return v && v->GetState() == state;
    }
    // Triggers a window action as the operator does: only while it is enabled (and shown:
    // a hidden action is disabled too).
    void Click(const char* name) {
        QAction* action = form_->Action(name);
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }
    bool ChatHolds(const std::string& id, const std::string& text) {
        Visitor* v = V(id);
        if (!v || !v->CurChat) return false;
        for (const auto& item : v->CurChat->Items)
            if (item.Text.find(text) != std::string::npos) return true;
        return false;
    }

    // The window over one visitor, v1, whose chat with the operator the server reports;
    // colleague op2 is online; the SMS page is switched on.
    void OpenOnOneChat() {
        Sim::ScenarioOptions options;
        options.me = "op1";
        std::string error;
        ASSERT_TRUE(sim_.PlayScenario(kOneChat, options, &error)) << error;
        TMainForm::Parts parts;
        parts.trayAvailable = [] { return false; };
        form_ = new TMainForm(agent_.get(), parts);
        form_->show();
        ASSERT_TRUE(PumpUntil([&] {
            return InState("v1", 2) && agent_->GetCurVisitor() == V("v1") && EndEnabled() &&
                   form_->VisitorList()->SelectQueueGridRowByVisitorID("v1") >= 0;
        }));
    }
    // A server message, stamped with the server's clock.
    void Send(int tp, std::vector<std::pair<std::string, std::string>> attributes,
              const std::string& text = {}, int64_t tm = QDateTime::currentMSecsSinceEpoch()) {
        sim_.QueueMessage(Sim::SimChatServer::Element(tp, tm, attributes, text));
    }
    // Colleague op2's new status (804), applied.
    void ColleagueStatus(int status) {
        Send(804, {{"oid", "op2"},
                   {"ona", "王芳"},
                   {"gid", "g11"},
                   {"otp", "4"},
                   {"skillID", "1"},
                   {"sta", std::to_string(status)}});
        ASSERT_TRUE(PumpUntil([&] {
            const Operator* op = agent_->FindOperator("op2");
            return op && op->Status == status;
        }));
    }
    // The server reports v1's chat (802): with the operator alone, or with op2 taking part.
    void ChatOfV1(const std::string& record, const std::string& participants, int state) {
        Send(802, {{"vid", "v1"},
                   {"vna", "张先生"},
                   {"vtp", "3"},
                   {"tms", "1"},
                   {"oid", "op1"},
                   {"poid", participants},
                   {"stm", std::to_string(QDateTime::currentMSecsSinceEpoch())},
                   {"mid", record}});
        ASSERT_TRUE(PumpUntil([&] { return InState("v1", state); }));
    }
    // A click on an item of the navigation bar, as the operator makes it.
    void ClickNavigation(int item) {
        QListWidget* bar = form_->InspectorBar1();
        const QRect rect = bar->visualItemRect(bar->item(item));
        QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, rect.center());
    }
    bool EndEnabled() { return form_->Action("ToolButtonEndChating")->isEnabled(); }
    std::string LastMessageCell() {
        VisitorListPanel* list = form_->VisitorList();
        return list->GetQueueGridCell(list->SelectQueueGridRowByVisitorID("v1"), "最后消息");
    }
    // A server time as the grid shows it: the time of day at UTC+8.
    static std::string ChinaClock(int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(8 * 3600))
            .toString("hh:mm")
            .toStdString();
    }

    static constexpr const char* kOneChat = R"SCRIPT(
def op2 oid=op2 ona="王芳" gid=g11 otp=4 em="" ph="" skillID=1 sta=1
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
at 50 send 865 text="11_8"
at 100 send 804 @op2
at 200 send 803 @v1 etm=$now
at 400 send 802 vtp=3 tms=1 @v1 oid=$me stm=$now mid=rec-v1
)SCRIPT";
};

}  // namespace

// Away from the chat page the chat tools stay off, whatever state events come, on the SMS
// page and on the operator-chat page: a colleague's new status, and new states of the
// current visitor (a colleague joins its chat and leaves it again), which reach the pane as
// a state event and as an instant-typing event. Back on the chat page the visitor's state
// gives them again.
TEST_F(ChatOperationsRoad, TheChatToolsStayOffOnAnotherPage) {
    // The edition whose tool bar has "信息收集" and "推送调查表".
    AppConfig::ConfigModule::Unload();
    folder_->Write("Config.ini", "[General]\r\nCurProgameVer=BRAXTOL\r\n");
    AppConfig::ConfigModule::Load();
    ASSERT_NO_FATAL_FAILURE(OpenOnOneChat());
    ChatWorkspace* pane = form_->ChatPane();
    // The server's switches show the emoticons and the questionnaire too.
    Send(865, {}, "5_10,5_11,11_8");
    ASSERT_TRUE(PumpUntil([&] {
        return pane->FaceButton()->isVisible() &&
               form_->Action("ToolButton_PushChart")->isVisible();
    }));
    // The chat tools on at the moment, by caption.
    const auto toolsOn = [&] {
        std::vector<std::string> on;
        for (const char* name :
             {"ToolButtonEndChating", "ToolButton_SendQuestionary", "ToolButton_PushChart"})
            if (form_->Action(name)->isEnabled())
                on.push_back(form_->Action(name)->text().toStdString());
        for (const QToolButton* button : {pane->ViewTypingButton(), pane->FaceButton()})
            if (button->isEnabled()) on.push_back(button->text().toStdString());
        return on;
    };
    const std::vector<std::string> all = {"结束对话", "信息收集", "推送调查表", "实时查看", "表情"};
    ASSERT_EQ(toolsOn(), all) << "in the operator's chat";
    struct Page {
        const char* name;
        int item;  // of the navigation bar
        TMainForm::Page page;
        int colleagueStatus;
    };
    for (const Page& page : {Page{"the SMS page", 3, TMainForm::kSmsPage, 2},
                             Page{"the operator-chat page", 1, TMainForm::kOperatorChatPage, 3}}) {
        SCOPED_TRACE(page.name);
        ASSERT_TRUE(form_->NavigationItemShown(page.item));
        ClickNavigation(page.item);
        ASSERT_EQ(form_->CurrentPage(), page.page);
        EXPECT_EQ(toolsOn(), std::vector<std::string>{});

        ASSERT_NO_FATAL_FAILURE(ColleagueStatus(page.colleagueStatus));
        EXPECT_EQ(toolsOn(), std::vector<std::string>{}) << "a colleague's status";
        ASSERT_NO_FATAL_FAILURE(ChatOfV1("rec-v1", "op2", 19));
        EXPECT_EQ(toolsOn(), std::vector<std::string>{}) << "a colleague joined the chat";
        ASSERT_NO_FATAL_FAILURE(ChatOfV1("rec-v1", "", 2));
        EXPECT_EQ(toolsOn(), std::vector<std::string>{}) << "the colleague left it";

        ClickNavigation(0);
        ASSERT_EQ(form_->CurrentPage(), TMainForm::kChatPage);
        EXPECT_EQ(toolsOn(), all) << "back on the chat page";
    }
}

// The visitor's lines set the "最后消息" cell, at UTC+8; asking again empties it. A pick
// of a visitor whose row still shows a line (picked within the second it asked) gives the
// reply tools once, at the next state event after the row is drawn.
TEST_F(ChatOperationsRoad, TheLastMessageCellFollowsTheVisitorsLinesAndMarksAPick) {
    ASSERT_NO_FATAL_FAILURE(OpenOnOneChat());
    ChatWorkspace* pane = form_->ChatPane();
    EXPECT_EQ(LastMessageCell(), "");
    // A line stamped a day and a half ago shows that time of day, not the day's.
    const int64_t said = QDateTime::currentMSecsSinceEpoch() - 36 * 3600 * 1000;
    Send(813, {{"fid", "v1"}}, "有现货吗？", said);
    ASSERT_TRUE(PumpUntil([&] { return LastMessageCell() == ChinaClock(said); }))
        << LastMessageCell();

    // The visitor asks again and the operator takes it at once, before the clock drew the
    // request: the row goes from the chat straight to the pick.
    QTimer* clock = form_->findChild<QTimer*>("Timer_Clock");
    ASSERT_NE(clock, nullptr);
    clock->stop();
    Send(801, {{"vid", "v1"},
               {"vna", "张先生"},
               {"vtp", "3"},
               {"etm", std::to_string(said)},
               {"wtm", std::to_string(QDateTime::currentMSecsSinceEpoch())}});
    ASSERT_TRUE(PumpUntil([&] { return InState("v1", 1); }));
    Click("MenuItem_PickVisitor2");
    ASSERT_TRUE(InState("v1", 8));
    EXPECT_FALSE(EndEnabled()) << "no mark before the row is drawn";
    clock->start();
    ASSERT_TRUE(PumpUntil([&] { return agent_->GridUpdateCache.Count() == 0; }));
    EXPECT_EQ(LastMessageCell(), ChinaClock(said));

    // The next state event takes the mark: the reply tools, once.
    ASSERT_NO_FATAL_FAILURE(ColleagueStatus(2));
    EXPECT_TRUE(EndEnabled());
    EXPECT_TRUE(pane->Input()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(ColleagueStatus(1));
    EXPECT_FALSE(EndEnabled());
    EXPECT_FALSE(pane->Input()->isEnabled());

    // The server gives the chat; a new line shows; asking again empties the cell.
    ASSERT_NO_FATAL_FAILURE(ChatOfV1("rec-v1b", "", 2));
    const int64_t later = QDateTime::currentMSecsSinceEpoch();
    Send(813, {{"fid", "v1"}}, "那就下单吧", later);
    ASSERT_TRUE(PumpUntil([&] { return LastMessageCell() == ChinaClock(later); }));
    Send(801, {{"vid", "v1"},
               {"vna", "张先生"},
               {"vtp", "3"},
               {"etm", std::to_string(said)},
               {"wtm", std::to_string(QDateTime::currentMSecsSinceEpoch())}});
    ASSERT_TRUE(PumpUntil([&] { return InState("v1", 1) && LastMessageCell().empty(); }));
}

// Lines of a chat that is not in front are counted on its line of the chatting list: two
// lines read "(2条新消息)" there and turn the list red. Bringing that chat to the front by
// its tab reads them: the line is built again without the count and the list turns white.
TEST_F(ChatOperationsRoad, AChatNotInFrontCountsItsLinesInTheChattingList) {
    ASSERT_NO_FATAL_FAILURE(OpenOnOneChat());
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_, Kestrum::Test::WaitLimitMs(5000)));
    // A second chat with the operator; the first stays in front.
    Send(803, {{"vid", "v2"}, {"vna", "李女士"}, {"vtp", "3"}, {"tms", "1"}});
    Send(802, {{"vid", "v2"},
               {"vna", "李女士"},
               {"vtp", "3"},
               {"tms", "1"},
               {"oid", "op1"},
               {"stm", std::to_string(QDateTime::currentMSecsSinceEpoch())},
               {"mid", "rec-v2"}});
    VisitorListPanel* list = form_->VisitorList();
    QComboBox* chatting = list->ComboBox_ChatWithMe;
    QTabBar* tabs = form_->ChatPane()->TabBar();
    auto tabOf = [&](const char* id) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabData(i).toString() == QLatin1String(id)) return i;
        return -1;
    };
    ASSERT_TRUE(PumpUntil([&] {
        return InState("v2", 2) && tabOf("v2") > 0 && chatting->count() == 3 &&
               agent_->GridUpdateCache.Count() == 0;
    }));
    ASSERT_EQ(agent_->GetCurVisitor(), V("v1"));
    ASSERT_EQ(list->ComboColour(chatting), QColor(Qt::white));

    Send(813, {{"fid", "v2"}}, "在吗？");
    Send(813, {{"fid", "v2"}}, "我想退货");
    ASSERT_TRUE(PumpUntil([&] { return V("v2")->NewMessageCount == 2; }));
    ASSERT_EQ(chatting->findText(QString::fromUtf8("与访客 李女士 对话中(2条新消息)")), 2)
        << chatting->itemText(2).toStdString();
    EXPECT_EQ(chatting->currentIndex(), 2) << "the line of the visitor that wrote";
    EXPECT_EQ(chatting->itemText(0).toStdString(), "与我对话的访客(2个)");
    EXPECT_TRUE(PumpUntil([&] { return list->ComboColour(chatting) == QColor(Qt::red); }));

    // The operator brings the chat to the front with its tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabOf("v2")).center());
    ASSERT_TRUE(PumpUntil([&] { return agent_->GetCurVisitor() == V("v2"); }));
    EXPECT_EQ(V("v2")->NewMessageCount, 0);
    EXPECT_EQ(chatting->itemText(2).toStdString(), "与访客 李女士 对话中");
    EXPECT_EQ(chatting->currentIndex(), 2);
    EXPECT_TRUE(PumpUntil([&] { return list->ComboColour(chatting) == QColor(Qt::white); }));
}

TEST_F(ChatOperationsRoad, TheServerAnswersEachOperation) {
    agent_->GetOwnOperator()->Permissions.Set(PermissionFlags::kMonitorOperators);
    Sim::ScenarioOptions options;
    options.me = "op1";
    std::string error;
    ASSERT_TRUE(sim_.PlayScenario(Sim::ChatOperationsScenarioText(), options, &error)) << error;
    TMainForm::Parts parts;
    parts.trayAvailable = [] { return false; };
    form_ = new TMainForm(agent_.get(), parts);
    form_->show();
    ChatWorkspace* pane = form_->ChatPane();
    ASSERT_NE(pane, nullptr);

    std::string transferTarget;
    std::vector<std::string> dialogs;
    ChatDialogHooks hooks;
    // The dialogs answer as an operator would: a transfer to the chosen colleague, the
    // offered chat accepted with its history.
    hooks.transfer = [&](QWidget*, const std::string& id, bool cooperate) {
        dialogs.push_back((cooperate ? "cooperate " : "transfer ") + id);
        agent_->ActionTransferChat(transferTarget, "请接手");
    };
    hooks.answerTransfer = [&](QWidget*, const std::string& id) {
        dialogs.push_back("answer " + id);
        agent_->SetCurVisitor(V(id));
        agent_->ActionAcceptTransfer(true);
    };
    pane->SetDialogHooks(hooks);

    // The operator takes the waiting visitor.
    ASSERT_TRUE(PumpUntil([&] { return InState("v1", 1); }));
    agent_->SetCurVisitor(V("v1"));
    Click("MenuItem_PickVisitor2");
    ASSERT_TRUE(PumpUntil([&] { return InState("v1", 2); }));
    EXPECT_EQ(sim_.RequestsFor(308).at(0).Param("visitorID"), "v1");

    // A busy colleague refuses the transfer; the chat stays with the operator.
    transferTarget = "op3";
    Click("ToolButtonTransferChating");
    ASSERT_TRUE(sim_.WaitForCmd(311, 1, Kestrum::Test::WaitLimitMs(10000)));
    const Sim::RecordedRequest refused = sim_.RequestsFor(311).at(0);
    EXPECT_EQ(refused.Param("visitorID"), "v1");
    EXPECT_EQ(refused.Param("operatorID"), "op3");
    ASSERT_TRUE(PumpUntil([&] { return InState("v1", 2) && sim_.QueuedMessageCount() == 0; }));

    // Another colleague takes it.
    transferTarget = "op2";
    Click("MenuItem_TransferChating2");
    ASSERT_TRUE(PumpUntil([&] { return InState("v1", 3); }));
    EXPECT_EQ(sim_.RequestsFor(311).at(1).Param("operatorID"), "op2");

    // An invitation the browsing visitor accepts.
    ASSERT_TRUE(PumpUntil([&] { return InState("v3", 0); }));
    agent_->SetCurVisitor(V("v3"));
    Click("MenuItem_InvitedChating2");
    ASSERT_TRUE(PumpUntil([&] { return InState("v3", 2); }));
    EXPECT_EQ(sim_.RequestsFor(314).at(0).Param("visitorID"), "v3");

    // A pushed page, from the knowledge pane's link box: the visitor answers.
    auto* knowledge = form_->findChild<KnowledgePanel*>();
    ASSERT_NE(knowledge, nullptr);
    knowledge->UrlBox()->setText("http://www.example.com/sale.html");
    knowledge->findChild<QToolButton*>("Button_Push")->click();
    ASSERT_TRUE(sim_.WaitForCmd(306, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(sim_.RequestsFor(306).at(0).Param("visitorID"), "v3");
    ASSERT_TRUE(PumpUntil([&] { return ChatHolds("v3", "页面打开了，谢谢"); }));

    // Monitoring the colleague's chat streams its lines.
    ASSERT_TRUE(PumpUntil([&] { return InState("v2", 3); }));
    agent_->SetSelectedVisitor(V("v2"));
    agent_->SetCurVisitor(V("v2"));
    Click("ToolButton_Monitor");
    ASSERT_TRUE(sim_.WaitForCmd(401, 1, Kestrum::Test::WaitLimitMs(10000)));
    EXPECT_EQ(sim_.RequestsFor(401).at(0).Param("operatorID"), "op2");
    ASSERT_TRUE(PumpUntil([&] { return ChatHolds("v2", "有的，今天就能发货"); }));

    // The chat op4 offered: the operator answers and takes it.
    ASSERT_TRUE(PumpUntil([&] { return InState("v4", 5); }));
    pane->Actions().RememberTransferVisitor("v4");
    agent_->SetCurVisitor(V("v4"));
    Click("ToolButtonAcceptTransferChating");
    ASSERT_TRUE(PumpUntil([&] { return InState("v4", 2); }));
    EXPECT_EQ(sim_.RequestsFor(312).at(0).Param("visitorID"), "v4");
    EXPECT_EQ(dialogs, (std::vector<std::string>{"transfer v1", "transfer v1", "answer v4"}));
}
