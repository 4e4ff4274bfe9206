// The chat operations of the main window over a real channel to the simulated server,
// which answers each one as a chat server does: a taken visitor, a transfer a colleague
// refuses and one another accepts, an accepted invitation, the stream of a monitored
// colleague's chat, a pushed page the visitor opened, and a transfer offered to the
// operator that the operator accepts.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <string>
#include <vector>

#include "SimSessionFixture.h"
#include "session/Activity.h"
#include "session/BusinessAgent.h"
#include "sim/SimChatOperations.h"
#include "ui/chat/ChatActions.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/knowledge/KnowledgePanel.h"
#include "ui/main/TMainForm.h"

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
};

}  // namespace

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
    ASSERT_TRUE(sim_.WaitForCmd(311, 1, 10000));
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
    ASSERT_TRUE(sim_.WaitForCmd(306, 1, 10000));
    EXPECT_EQ(sim_.RequestsFor(306).at(0).Param("visitorID"), "v3");
    ASSERT_TRUE(PumpUntil([&] { return ChatHolds("v3", "页面打开了，谢谢"); }));

    // Monitoring the colleague's chat streams its lines.
    ASSERT_TRUE(PumpUntil([&] { return InState("v2", 3); }));
    agent_->SetSelectedVisitor(V("v2"));
    agent_->SetCurVisitor(V("v2"));
    Click("ToolButton_Monitor");
    ASSERT_TRUE(sim_.WaitForCmd(401, 1, 10000));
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
