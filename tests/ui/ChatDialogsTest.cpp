// The chat-operation dialogs over a session on a real channel to the simulated server:
// transfer to a colleague (who accepts or refuses), to a group, co-operation with several
// colleagues, a colleague or visitor gone while the dialog is open, the answer to a transfer
// offered to me, the invitation preview on the server's page, the blocking pages' addresses
// and the automatic-response settings.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "LoginTestSupport.h"
#include "SimSessionFixture.h"
#include "config/AutoResponseConfigurator.h"
#include "config/ConfigModule.h"
#include "config/GeneralConfig.h"
#include "face/TRichFace.h"
#include "net/ChannelCall.h"
#include "net/ChannelEnvironment.h"
#include "net/LMUpMessage2Base.h"
#include "net/MainWindowLink.h"
#include "net/SRAgentController.h"
#include "net/TFastServerDetector.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/MessageTarget.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreMemory.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/AcceptTransfer.h"
#include "protocol/up/INVITEJOINCHAT.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/TransferChat.h"
#include "session/BusinessAgent.h"
#include "session/webtabs/TWebPageNavigationManager.h"
#include "sim/RawHttpServer.h"
#include "sim/SimChatDialogs.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"
#include "ui/chat/dialogs/ChatDialogs.h"
#include "ui/chat/dialogs/ServerPageView.h"
#include "ui/chat/dialogs/TAcceptTransferChatForm.h"
#include "ui/chat/dialogs/TAutoResponseForm.h"
#include "ui/chat/dialogs/TInviteChatOptionForm.h"
#include "ui/chat/dialogs/TPreventForm.h"
#include "ui/chat/dialogs/TTransferChatForm.h"
#include "ui/widgets/FacePicker.h"
#include "ui/widgets/FaceTextEdit.h"
#include "util/TextEscape.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// Visitor states compared with Visitor::GetState(): once the scenario has started, v1 is in
// kChattingWithMe and v2 in kOfferedToMe, and after a transfer command the tests wait for v1 to
// leave kTransferring.
constexpr int kChattingWithMe = 2;
constexpr int kTransferring = 4;
constexpr int kOfferedToMe = 5;

// Runs the GUI thread (window messages and Qt events) until `done`; the limit guards a
// hang, it measures nothing.
template <class Pump>
bool PumpWhile(Pump pump, const std::function<bool()>& done,
               int limitMs = Kestrum::Test::WaitLimitMs(30000)) {
    // done() is checked before each round, so a condition that already holds returns true without
    // pumping. The limit is checked before the pump, so a condition that never holds returns false
    // after about limitMs; each round gives Qt events at most 10 ms.
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > limitMs) return false;
        pump();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Every value of a query key, percent-decoded, in order.
std::vector<std::string> QueryValues(const std::string& query, const std::string& key) {
    std::vector<std::string> out;
    size_t start = 0;
    // The "<=" lets a trailing '&' yield a final empty pair. An empty query yields one empty pair,
    // which matches no key.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (pair.rfind(key + "=", 0) == 0)
            out.push_back(HttpDecodeUtf8(pair.substr(key.size() + 1)));
        start = end + 1;
    }
    return out;
}

// The reason field of a command's form, decoded from the wire.
std::string FormReason(const Sim::RecordedRequest& request) {
    // Everything after "msgContent=" is decoded as one value, so the body is read as holding only
    // this field. A body that does not start with the prefix gives "". The decoding undoes only
    // the percent-encoding, so XML escapes made by the client stay in the result.
    const std::string prefix = "msgContent=";
    return request.body.rfind(prefix, 0) == 0 ? HttpDecodeUtf8(request.body.substr(prefix.size()))
                                              : std::string();
}

// Only a visible top-level widget of the type counts. A dialog that was closed but not deleted is
// skipped, so a nullptr result shows the dialog has gone from the screen. The first match wins.
template <class Dialog>
Dialog* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The tree item of an ID under the group `groupId` ("" for a top-level item).
QTreeWidgetItem* FindItem(QTreeWidget* tree, const std::string& id,
                          const std::string& groupId = {}) {
    // Searches two levels only. With no groupId it compares top-level items alone; otherwise it
    // looks only under the group whose kIdRole data equals groupId. The same operator listed under
    // two groups is a separate item in each. Items removed from the tree are not found; items that
    // are only hidden still would be.
    const QString want = QString::fromStdString(id);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        const QString rootId = root->data(0, TTransferChatForm::kIdRole).toString();
        if (groupId.empty()) {
            if (rootId == want) return root;
            continue;
        }
        if (rootId != QString::fromStdString(groupId)) continue;
        for (int j = 0; j < root->childCount(); ++j)
            if (root->child(j)->data(0, TTransferChatForm::kIdRole).toString() == want)
                return root->child(j);
    }
    return nullptr;
}

// Clearing first makes the selection exactly the given items, so each check sees the enabled state
// for that set alone.
void Select(QTreeWidget* tree, std::initializer_list<QTreeWidgetItem*> items) {
    tree->clearSelection();
    for (QTreeWidgetItem* item : items) item->setSelected(true);
}

// A session on a real channel to the simulated server playing the transfer scenario, with
// the dialog calls made over it. No main window: window messages go to a target the test
// pumps.
class ChatDialogsOnSim : public Kestrum::Velquin::Test::SimSessionFixture {
protected:
    // The recording dialogs and the message target are installed before SimSessionFixture::SetUp,
    // so they are already in place for whatever the base set-up starts.
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        auto dialogs = std::make_unique<Platform::RecordingDialogs>();
        dialogs_ = dialogs.get();
        Platform::SetDialogs(std::move(dialogs));
        // Window messages are handled only while a test pumps the target. Channel calls go first
        // to RunChannelCall; otherwise up responses and down messages are handed to the agent's
        // handlers, and any other id is dropped.
        target_ = std::make_shared<Platform::ManualMessageTarget>([this](Platform::Message& m) {
            if (RunChannelCall(m)) return;
            if (m.id == Platform::Msg::kUpResponse) {
                agent_->LMUpResponseHander(m.payload.Take<LMUpResponse>());
            } else if (m.id == Platform::Msg::kDownMessage) {
                agent_->LMDownMessageHandler(m.payload.Take<LMDownMessage>());
            }
        });
        MainWindowLink::Global()->Set(target_);
        SimSessionFixture::SetUp();
        // When the base set-up failed, agent_ and sim_ are not ready, so the rest of the
        // configuration is skipped.
        if (HasFatalFailure()) return;
        sim_.SetPollHoldMs(200);
        // The own operator is op1 in group "1"; the transfer tree must still leave it out (checked
        // in the first test).
        Operator* me = agent_->GetOwnOperator();
        me->Name = "演示客服";
        me->Skills = "1";
        agent_->SetOperatorId("op1");
        // Client requests go to the simulated server, and each command carries the fixed session
        // id "SIMSID".
        TFastServerDetector::GetInstance().SetFastUrl(sim_.BaseUrl());
        LMUpMessage2Base::SetSessionIdSource([] { return std::string("SIMSID"); });
        TWebPageNavigationManager::GetInstance().Reset();
        // The hooks are made last, over the agent as configured above.
        hooks_ = MakeChatDialogHooks(*agent_);
    }
    void TearDown() override {
        // Deletes every top-level dialog the tests opened through the hooks and left behind,
        // before the session they were opened over is torn down.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget)) delete widget;
        SimSessionFixture::TearDown();
        // The target is closed only after the base teardown, so messages it still receives then
        // are handled. The global links are reset so the next test starts without them.
        target_->Close();
        MainWindowLink::Global()->Reset();
        LMUpMessage2Base::SetSessionIdSource(nullptr);
        TWebPageNavigationManager::GetInstance().Reset();
        Platform::SetDialogs(nullptr);
    }

    // Each round pumps the window-message target for 10 ms, then Qt events.
    bool Pump(const std::function<bool()>& done, int limitMs = Kestrum::Test::WaitLimitMs(30000)) {
        return PumpWhile([this] { target_->PumpFor(10); }, done, limitMs);
    }
    // Plays the scenario until v1 chats with me and the colleagues and groups are known.
    void StartCompany() {
        // The scenario runs with me as op1. The wait needs v1 chatting with me, v2 offered to me,
        // op4 in the company list and both groups loaded. Later tests rely on all four. A failed
        // ASSERT returns only from this helper.
        Sim::ScenarioOptions options;
        options.me = "op1";
        std::string error;
        ASSERT_TRUE(sim_.PlayScenario(Sim::TransferScenarioText(), options, &error)) << error;
        agent_->ActivateAgents();
        ASSERT_TRUE(Pump([this] {
            Visitor* v1 = agent_->FindVisitor("v1");
            Visitor* v2 = agent_->FindVisitor("v2");
            return v1 && v1->GetState() == kChattingWithMe && v2 &&
                   v2->GetState() == kOfferedToMe && agent_->FindOperator("op4") &&
                   agent_->SkillList.Count() == 2;
        }));
    }
    // Answers the transfer of v2 offered to me and checks what reaches the server.
    void AnswerOffer(bool accept, bool viewHistory, const char* refusal) {
        // The hook opens the answer dialog for v2. It starts on accept with history viewing
        // checked, and the refusal panel is hidden until Refuse is clicked.
        StartCompany();
        hooks_.answerTransfer(nullptr, "v2");
        auto* dialog = OpenDialog<TAcceptTransferChatForm>();
        ASSERT_NE(dialog, nullptr);
        // The other operator's reason is text, markup included.
        EXPECT_EQ(dialog->TransferReason()->toPlainText(),
                  QStringLiteral("<b>VIP</b> 客户，请帮忙处理"));
        EXPECT_TRUE(dialog->IsAccept());
        EXPECT_TRUE(dialog->IsViewHistory());
        EXPECT_TRUE(dialog->RefuseReason()->toPlainText().isEmpty());
        EXPECT_FALSE(dialog->RefusePanel()->isVisible());
        // Accepting only sets the history box. Refusing switches panels and types the reason into
        // the refusal box.
        if (accept) {
            dialog->ViewHistoryBox()->setChecked(viewHistory);
        } else {
            dialog->RefuseButton()->click();
            EXPECT_TRUE(dialog->RefusePanel()->isVisible());
            EXPECT_FALSE(dialog->AcceptPanel()->isVisible());
            dialog->RefuseReason()->setPlainText(QString::fromUtf8(refusal));
        }
        dialog->EnterButton()->click();

        // op2 is the operator who offered v2 in the scenario. view is "1" only when accepting with
        // the box checked: the refusal case passes viewHistory true and still expects "0". The
        // refusal " <script>x</script>&忙 " is trimmed, then each '<', '>' and '&' is escaped,
        // giving the expected string.
        ASSERT_TRUE(sim_.WaitForCmd(AcceptTransfer::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
        const Sim::RecordedRequest sent = sim_.RequestsFor(AcceptTransfer::kCode).front();
        EXPECT_EQ(sent.Param("visitorID"), "v2");
        EXPECT_EQ(sent.Param("operatorID"), "op2");
        EXPECT_EQ(sent.Param("accept"), accept ? "1" : "0");
        EXPECT_EQ(sent.Param("view"), accept && viewHistory ? "1" : "0");
        // The refusal reaches the server as typed (trimmed), XML-escaped in its field.
        EXPECT_EQ(FormReason(sent), accept ? "" : "&lt;script&gt;x&lt;/script&gt;&amp;忙");
        // Only an accepted offer changes v2's state, to chatting with me.
        if (accept) {
            ASSERT_TRUE(
                Pump([&] { return agent_->FindVisitor("v2")->GetState() == kChattingWithMe; }));
        }
    }
    // cooperate selects the co-operation mode of the same form. This helper returns a pointer, so
    // it can only EXPECT; callers ASSERT on the result.
    TTransferChatForm* OpenTransfer(bool cooperate) {
        hooks_.transfer(nullptr, "v1", cooperate);
        auto* dialog = OpenDialog<TTransferChatForm>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Platform owns the recorder after SetDialogs; this pointer stays valid until TearDown calls
    // SetDialogs(nullptr).
    Platform::RecordingDialogs* dialogs_ = nullptr;
    std::shared_ptr<Platform::ManualMessageTarget> target_;
    ChatDialogHooks hooks_;
};

}  // namespace

// Two transfers of v1, in this order. op3 refuses, so v1 is back chatting with me and can be
// transferred again; op2 accepts, and v1 is then neither transferring nor chatting with me.
TEST_F(ChatDialogsOnSim, TransferToAColleagueWhoRefusesThenToOneWhoAccepts) {
    StartCompany();
    struct Case {
        const char* colleague;
        const char* reason;
        // What the visitor's state becomes once the colleague answered.
        std::function<bool(const Visitor&)> answered;
    };
    // The first reason tests trimming and escaping: "  请<b>帮忙</b> & 跟进  " must arrive as
    // "请&lt;b&gt;帮忙&lt;/b&gt; &amp; 跟进".
    const Case cases[] = {
        {"op3", "  请<b>帮忙</b> & 跟进  ",
         [](const Visitor& v) { return v.GetState() == kChattingWithMe; }},
        {"op2", "转给你",
         [](const Visitor& v) {
             return v.GetState() != kTransferring && v.GetState() != kChattingWithMe;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colleague);
        // Clearing the record makes front() the command of this case alone.
        sim_.ClearRequests();
        TTransferChatForm* dialog = OpenTransfer(false);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("传送对话"));
        QTreeWidget* tree = dialog->Tree();
        // Groups are no target for a person: OK waits for an operator entry.
        Select(tree, {FindItem(tree, "1")});
        EXPECT_FALSE(dialog->EnterButton()->isEnabled());
        EXPECT_EQ(FindItem(tree, "op1", "1"), nullptr) << "the own operator is no target";
        QTreeWidgetItem* colleague = FindItem(tree, c.colleague, "1");
        ASSERT_NE(colleague, nullptr);
        Select(tree, {colleague});
        EXPECT_TRUE(dialog->EnterButton()->isEnabled());
        dialog->ReasonEdit()->setPlainText(QString::fromUtf8(c.reason));
        dialog->EnterButton()->click();

        // A transfer to a person names the operator and sends no skillId.
        ASSERT_TRUE(sim_.WaitForCmd(TransferChat::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
        const Sim::RecordedRequest sent = sim_.RequestsFor(TransferChat::kCode).front();
        EXPECT_EQ(sent.Param("visitorID"), "v1");
        EXPECT_EQ(sent.Param("operatorID"), c.colleague);
        EXPECT_FALSE(sent.HasParam("skillId"));
        EXPECT_EQ(FormReason(sent), XmlEscape(QString::fromUtf8(c.reason).trimmed().toStdString()));
        // Waits past the transferring state, then checks the state that case's answer leads to.
        ASSERT_TRUE(Pump([&] {
            const Visitor* v1 = agent_->FindVisitor("v1");
            return v1 && v1->GetState() != kTransferring && c.answered(*v1);
        }));
    }
}

// In group mode the top level lists groups only, with no operators under them, and the online-only
// filter is hidden.
TEST_F(ChatDialogsOnSim, TransferToAGroupListsOnlyGroupsWithAReadyColleague) {
    StartCompany();
    TTransferChatForm* dialog = OpenTransfer(false);
    ASSERT_NE(dialog, nullptr);
    dialog->ToGroupButton()->click();
    QTreeWidget* tree = dialog->Tree();
    EXPECT_FALSE(dialog->OnlyOnlineBox()->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    QTreeWidgetItem* group = FindItem(tree, "2");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(0), QStringLiteral("售后服务"));
    Select(tree, {group});
    ASSERT_TRUE(dialog->EnterButton()->isEnabled());
    dialog->EnterButton()->click();

    // A transfer to a group sends the group's id as skillId and no operatorID, the reverse of a
    // transfer to a person.
    ASSERT_TRUE(sim_.WaitForCmd(TransferChat::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    const Sim::RecordedRequest sent = sim_.RequestsFor(TransferChat::kCode).front();
    EXPECT_EQ(sent.Param("skillId"), "2");
    EXPECT_FALSE(sent.HasParam("operatorID"));
    // Group 2 answers through op4.
    ASSERT_TRUE(Pump([&] { return agent_->FindVisitor("v1")->GetState() != kTransferring; }));
}

// op4 is made a participant of v1's chat before the dialog opens, so it must be missing from group
// "2".
TEST_F(ChatDialogsOnSim, CooperationAsksSeveralColleaguesAndLeavesOutTheParticipants) {
    StartCompany();
    agent_->FindVisitor("v1")->CurChat->SetParticipants({"op4"});
    TTransferChatForm* dialog = OpenTransfer(true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("协同对话"));
    EXPECT_FALSE(dialog->ToPersonalButton()->isVisibleTo(dialog));
    QTreeWidget* tree = dialog->Tree();
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(FindItem(tree, "op4", "2"), nullptr) << "already in the chat";
    QTreeWidgetItem* op2 = FindItem(tree, "op2", "1");
    QTreeWidgetItem* op3 = FindItem(tree, "op3", "1");
    QTreeWidgetItem* op3Again = FindItem(tree, "op3", "2");
    ASSERT_TRUE(op2 && op3 && op3Again);
    // One group among the chosen entries disables OK.
    Select(tree, {op2, FindItem(tree, "1")});
    EXPECT_FALSE(dialog->EnterButton()->isEnabled());
    // The same colleague under two groups is asked once.
    Select(tree, {op2, op3, op3Again});
    EXPECT_TRUE(dialog->EnterButton()->isEnabled());
    dialog->EnterButton()->click();

    ASSERT_TRUE(sim_.WaitForCmd(INVITEJOINCHAT::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
    const Sim::RecordedRequest sent = sim_.RequestsFor(INVITEJOINCHAT::kCode).front();
    EXPECT_EQ(sent.Param("visitorID"), "v1");
    std::vector<std::string> asked = QueryValues(sent.query, "operatorID");
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"op2", "op3"}));
    // Inviting colleagues leaves v1 chatting with me.
    EXPECT_EQ(agent_->FindVisitor("v1")->GetState(), kChattingWithMe);
}

// Three dialogs in a row over one session. Each is left open and is deleted in TearDown, and the
// counts at the end cover every command of all three.
TEST_F(ChatDialogsOnSim, AColleagueOrVisitorGoneWhileTheDialogIsOpenIsSkipped) {
    StartCompany();
    {
        // Transfer: the chosen colleague left the company list; nothing goes out.
        TTransferChatForm* dialog = OpenTransfer(false);
        ASSERT_NE(dialog, nullptr);
        Select(dialog->Tree(), {FindItem(dialog->Tree(), "op2", "1")});
        // op2 is removed between selection and OK. OK then shows one notice and sends nothing, and
        // v1 is not put into transfer.
        agent_->Operators.erase("op2");
        dialog->EnterButton()->click();
        ASSERT_EQ(dialogs_->asked.size(), 1u);
        EXPECT_EQ(dialogs_->asked.back().caption, "Tarvo在线客服平台通知");
        EXPECT_EQ(agent_->FindVisitor("v1")->GetState(), kChattingWithMe);
    }
    {
        // Co-operation: only the colleagues still there are asked.
        TTransferChatForm* dialog = OpenTransfer(true);
        ASSERT_NE(dialog, nullptr);
        QTreeWidget* tree = dialog->Tree();
        Select(tree, {FindItem(tree, "op3", "1"), FindItem(tree, "op4", "2")});
        // op3 is removed after selection. OK shows a second notice, yet still invites op4, the one
        // colleague left.
        agent_->Operators.erase("op3");
        dialog->EnterButton()->click();
        EXPECT_EQ(dialogs_->asked.size(), 2u);
        ASSERT_TRUE(sim_.WaitForCmd(INVITEJOINCHAT::kCode, 1, Kestrum::Test::WaitLimitMs(10000)));
        EXPECT_EQ(QueryValues(sim_.RequestsFor(INVITEJOINCHAT::kCode).front().query, "operatorID"),
                  (std::vector<std::string>{"op4"}));
    }
    {
        // The visitor left: nothing is sent, nothing breaks.
        TTransferChatForm* dialog = OpenTransfer(false);
        ASSERT_NE(dialog, nullptr);
        Select(dialog->Tree(), {FindItem(dialog->Tree(), "op4", "2")});
        // The visitor itself is removed before OK; only the counts below check this case.
        ASSERT_TRUE(agent_->EraseVisitor("v1"));
        dialog->EnterButton()->click();
    }
    // Let any command that should not exist reach the server.
    Pump([] { return false; }, 500);
    EXPECT_EQ(sim_.CountCmd(TransferChat::kCode), 0u);
    EXPECT_EQ(sim_.CountCmd(INVITEJOINCHAT::kCode), 1u);
}

TEST_F(ChatDialogsOnSim, ATransferOfferedToMeIsAccepted) {
    AnswerOffer(true, false, "");
}

TEST_F(ChatDialogsOnSim, ATransferOfferedToMeIsRefusedWithAReasonInMarkup) {
    AnswerOffer(false, true, " <script>x</script>&忙 ");
}

// Uses only a visitor added here, with '&', '=' and '#' inside its values. Each value must come
// back as one whole query value and must not split off a key of its own.
TEST_F(ChatDialogsOnSim, TheBlockingPagesCarryEveryValueEncoded) {
    Visitor* visitor = agent_->AddVisitor("v9");
    visitor->IP = "10.0.0.1&action=del#x";
    visitor->SetUserID("u&1");
    visitor->LoginName = "张三&name=x";

    hooks_.blocking(nullptr, "v9");
    auto* dialog = OpenDialog<TPreventForm>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Pages()->isTabVisible(TPreventForm::kIpPage));
    EXPECT_FALSE(dialog->Pages()->isTabVisible(TPreventForm::kLoginPage));
    // The IP variant shows only the IP page. The recorded "action" keeps its single value "add",
    // so the IP did not add a second one.
    ASSERT_TRUE(Pump([this] { return sim_.CountCmd(351) >= 1; }));
    Sim::RecordedRequest ip = sim_.RequestsFor(351).front();
    EXPECT_EQ(QueryValues(ip.query, "ip"), (std::vector<std::string>{"10.0.0.1&action=del#x"}));
    EXPECT_EQ(QueryValues(ip.query, "action"), (std::vector<std::string>{"add"}));
    // Close must hide the dialog, so OpenDialog finds none.
    dialog->CloseButton()->click();
    EXPECT_EQ(OpenDialog<TPreventForm>(), nullptr);

    // The login-user variant shows only the login page and sends userID and name, each decoded
    // back to exactly what was set.
    ShowLoginUserBlocking(nullptr, *agent_, "v9");
    dialog = OpenDialog<TPreventForm>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Pages()->isTabVisible(TPreventForm::kIpPage));
    EXPECT_TRUE(dialog->Pages()->isTabVisible(TPreventForm::kLoginPage));
    ASSERT_TRUE(Pump([this] { return sim_.CountCmd(354) >= 1; }));
    Sim::RecordedRequest login = sim_.RequestsFor(354).front();
    EXPECT_EQ(QueryValues(login.query, "userID"), (std::vector<std::string>{"u&1"}));
    EXPECT_EQ(QueryValues(login.query, "name"), (std::vector<std::string>{"张三&name=x"}));
    dialog->CloseButton()->click();

    // From the main menu: no visitor, no IP.
    sim_.ClearRequests();
    hooks_.blocking(nullptr, "");
    ASSERT_TRUE(Pump([this] { return sim_.CountCmd(351) >= 1; }));
    EXPECT_EQ(QueryValues(sim_.RequestsFor(351).front().query, "ip"),
              (std::vector<std::string>{""}));
}

namespace {

// The invitation dialog on a page of the simulated server, or of a bare peer.
class InvitationDialog : public ::testing::Test {
protected:
    // Each test gets its own temporary program folder before the configuration loads. The starting
    // hint and the user-set switch are the values the cancel checks expect to find unchanged.
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        folder_ = std::make_unique<Kestrum::Test::TempProgramFolder>();
        AppConfig::ConfigModule::Load();
        ASSERT_TRUE(sim_.Start());
        TFastServerDetector::GetInstance().SetFastUrl(sim_.BaseUrl());
        auto& general = AppConfig::GeneralConfig::Instance();
        general.SetInvitedChatHint("欢迎光临");
        general.SetIsUserSetInvite(true);
    }
    void TearDown() override {
        // Teardown runs in the reverse of SetUp: dialog, then server, then configuration, then
        // folder.
        dialog_.reset();
        sim_.Stop();
        AppConfig::ConfigModule::Unload();
        folder_.reset();
    }
    static bool Pump(const std::function<bool()>& done,
                     int limitMs = Kestrum::Test::WaitLimitMs(30000)) {
        // There is no message target here, so only Qt events are processed.
        return PumpWhile([] {}, done, limitMs);
    }
    // Mode 0 is set, and OK is checked as disabled before the dialog is shown and the page starts
    // loading.
    void Open() {
        dialog_ = std::make_unique<TInviteChatOptionForm>();
        dialog_->SetMode(0);
        EXPECT_FALSE(dialog_->SaveButton()->isEnabled()) << "OK waits for the page";
        dialog_->show();
    }
    // The page's script value, read back as JSON text.
    std::optional<QString> PageValue(const QString& script) {
        // runJavaScript answers asynchronously, so the callback stores into the local and the GUI
        // is pumped until it has run. A timeout gives nullopt, which compares unequal to any
        // expected string.
        std::optional<QString> result;
        dialog_->Browser()->page()->runJavaScript(
            script, [&result](const QVariant& value) { result = value.toString(); });
        if (!Pump([&] { return result.has_value(); })) return std::nullopt;
        return result;
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    Sim::SimChatServer sim_;
    std::unique_ptr<TInviteChatOptionForm> dialog_;
};

}  // namespace

TEST_F(InvitationDialog, EveryEditReachesThePageAsOneJsonString) {
    // The simulated page is served first. Open() then loads it; OK is enabled once it has loaded,
    // and setInviteContent must exist before any text is set.
    Sim::ServeInvitePage(sim_);
    Open();
    ASSERT_TRUE(Pump([&] { return dialog_->SaveButton()->isEnabled(); }));
    ASSERT_TRUE(Pump([&] {
        return PageValue(QStringLiteral("typeof setInviteContent")) == QStringLiteral("function");
    }));
    // Quotes, backslashes, a closing script tag, control characters, the two line-separator
    // characters and an empty text. Each must reach the page as data in one array entry.
    const QString texts[] = {
        QStringLiteral("您好"),
        QStringLiteral("'); window.hacked = 1; ('"),
        QStringLiteral("\"); window.hacked = 2; (\""),
        QStringLiteral("back\\slash </script><script>window.hacked = 3</script>"),
        QStringLiteral("two\nlines\ttab"),
        QString(QChar(0x2028)) + QStringLiteral("sep") + QChar(0x2029),
        QString(),
    };
    QStringList expected;
    for (const QString& text : texts) {
        dialog_->Memo()->setPlainText(text);
        // What the memo holds (it keeps line separators as line ends).
        expected << dialog_->Memo()->toPlainText();
    }
    std::optional<QString> got;
    // Waits until the page's array holds one entry per text set, seven here. The comma count is a
    // cheap check before parsing.
    ASSERT_TRUE(Pump([&] {
        got = PageValue(QStringLiteral("JSON.stringify(window.inviteTexts)"));
        return got && got->count(QLatin1Char(',')) >= expected.size() - 1 &&
               QJsonDocument::fromJson(got->toUtf8()).array().size() == expected.size();
    }));
    QStringList received;
    for (const QJsonValue& value : QJsonDocument::fromJson(got->toUtf8()).array())
        received << value.toString();
    EXPECT_EQ(received, expected);
    // window.hacked stays undefined only if none of the texts above ran as page script.
    EXPECT_EQ(PageValue(QStringLiteral("String(typeof window.hacked)")),
              QStringLiteral("undefined"));

    // OK stores the choice and the text.
    dialog_->DefaultButton()->click();
    EXPECT_FALSE(dialog_->Memo()->isEnabled());
    dialog_->Memo()->setPlainText(QStringLiteral("新的邀请语"));
    dialog_->SaveButton()->click();
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(AppConfig::GeneralConfig::Instance().GetIsUserSetInvite());
    EXPECT_EQ(AppConfig::GeneralConfig::Instance().GetInvitedChatHint(), "新的邀请语");
}

// OK needs the invitation page: it stays off while the page loads and when it failed.
TEST_F(InvitationDialog, APageThatFailsLeavesTheDialogUsable) {
    // The first case loads a page without setInviteContent, and OK is still enabled once it has
    // loaded. The 500 case loads an error page, and the silent peer never finishes; in both OK
    // stays disabled.
    enum class Source { SimWithoutFunction, Peer };
    struct Case {
        const char* name;
        Source source;
        std::string response;  // of the bare peer; "" answers nothing
        bool okEnabled;        // once the load ended
    };
    const Case cases[] = {
        {"no setInviteContent", Source::SimWithoutFunction, "", true},
        {"answers 500", Source::Peer,
         "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n"
         "Content-Length: 5\r\n\r\nerror",
         false},
        {"never answers", Source::Peer, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim::RawHttpServer peer;
        // Only a page that loads fires loadFinished. For the silent peer the test waits instead
        // until the peer has seen one request.
        const bool loads = c.source == Source::SimWithoutFunction || !c.response.empty();
        if (c.source == Source::SimWithoutFunction) {
            Sim::ServeInvitePageWithoutScript(sim_);
            // Each case points the client at its own source before Open() loads the page.
            TFastServerDetector::GetInstance().SetFastUrl(sim_.BaseUrl());
        } else {
            peer.SetResponse(c.response);
            ASSERT_TRUE(peer.Start());
            TFastServerDetector::GetInstance().SetFastUrl(peer.BaseUrl());
        }
        Open();
        bool finished = false;
        QObject::connect(dialog_->Browser(), &QWebEngineView::loadFinished,
                         [&finished] { finished = true; });
        if (loads) {
            ASSERT_TRUE(Pump([&] { return finished; }));
        } else {
            ASSERT_TRUE(Pump([&] { return peer.WaitForRequests(1, 0); }));
        }
        EXPECT_EQ(dialog_->SaveButton()->isEnabled(), c.okEnabled);
        // Typing, switching and cancelling work whatever the page did.
        dialog_->Memo()->setPlainText(QStringLiteral("改过的文字"));
        dialog_->DefaultButton()->click();
        EXPECT_FALSE(dialog_->Memo()->isEnabled());
        dialog_->UserSetButton()->click();
        EXPECT_TRUE(dialog_->Memo()->isEnabled());
        // Only a loaded page can be asked for a script value; on either page setInviteContent is
        // absent.
        if (loads) {
            EXPECT_EQ(PageValue(QStringLiteral("String(typeof setInviteContent)")),
                      QStringLiteral("undefined"));
        }
        // Cancel must leave both values from SetUp untouched, however the page ended.
        dialog_->CancelButton()->click();
        EXPECT_EQ(dialog_->result(), QDialog::Rejected);
        EXPECT_EQ(AppConfig::GeneralConfig::Instance().GetInvitedChatHint(), "欢迎光临");
        EXPECT_TRUE(AppConfig::GeneralConfig::Instance().GetIsUserSetInvite());
        // The dialog is destroyed before the peer stops; the peer is then made afresh in the next
        // round.
        dialog_.reset();
        peer.Stop();
    }
}

namespace {

// The automatic-response dialog over settings of its own file, with the emoticons the
// simulated server has.
class AutoResponseDialog : public ::testing::Test {
protected:
    // The settings live in Config.ini of a fresh temporary folder. CancelChangesNothing shows that
    // merely constructing them writes no file.
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        folder_ = std::make_unique<Kestrum::Test::TempProgramFolder>();
        ini_ = folder_->File("Config.ini");
        settings_ = std::make_unique<AutoResponseConfigurator>(Platform::IniFile(ini_));
    }
    // A missing key reads as "(none)", so it cannot be mistaken for a stored empty value.
    std::string Stored(const char* key) const {
        return Platform::IniFile(ini_).ReadString(AutoResponseConfigurator::kSection, key,
                                                  "(none)");
    }
    // The server serves the emoticon pictures (more than 40 must be put), and emotion.xml is
    // copied into the temporary face folder. TRichFace reads from that folder and loads the
    // pictures from the server. WaitLoaded returns once the set is ready.
    void LoadFaces() {
        ASSERT_TRUE(sim_.Start());
        ASSERT_GT(sim_.Files().PutPictures("/chatClient/emotion/images/", VELQUIN_EMOTICON_DIR),
                  40u);
        std::filesystem::create_directories(folder_->File("face"));
        std::filesystem::copy_file(VELQUIN_DATA_DIR "/face/emotion.xml",
                                   folder_->File("face/emotion.xml"));
        FaceLoadOptions options;
        options.programFolder = folder_->Path();
        options.pictureBase = sim_.BaseUrl() + "/chatClient/emotion/images/";
        faces_ = std::make_unique<TRichFace>(options);
        faces_->WaitLoaded();
    }

    // Opens the picker with `button` and chooses "/微笑" in it.
    static void ChooseSmile(TAutoResponseForm& dialog, QToolButton* button) {
        // The picker is a child of the dialog only while it is open, and the button stays down
        // meanwhile. The cell is found by its accessible name; if several match, the last one
        // found is used.
        button->click();
        auto* picker = dialog.findChild<FacePicker*>();
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(button->isChecked()) << "down while the picker is open";
        QToolButton* smile = nullptr;
        for (auto* cell : picker->findChildren<QToolButton*>())
            if (cell->accessibleName() == QString::fromUtf8("/微笑")) smile = cell;
        ASSERT_NE(smile, nullptr);
        QTest::mouseClick(smile, Qt::LeftButton);
        // Choosing a face closes the picker. The wait ends when the dialog has no FacePicker
        // child, and the button is then up again.
        ASSERT_TRUE(PumpWhile([] {}, [&] { return dialog.findChild<FacePicker*>() == nullptr; }));
        EXPECT_FALSE(button->isChecked());
    }

    std::unique_ptr<Kestrum::Test::TempProgramFolder> folder_;
    std::string ini_;
    std::unique_ptr<AutoResponseConfigurator> settings_;
    Sim::SimChatServer sim_;
    std::unique_ptr<TRichFace> faces_;
};

}  // namespace

// Both lines start switched off, so their edits are greyed until their boxes are clicked. The
// welcome text is stored trimmed with its markup kept, and the keys not touched keep their
// defaults in the file (AutoPick "0", AutoPickTimeout "30").
TEST_F(AutoResponseDialog, OkStoresAndSavesTheOperatorsValues) {
    TAutoResponseForm dialog(*settings_, nullptr);
    EXPECT_FALSE(dialog.WelcomeEdit()->isEnabled());
    EXPECT_FALSE(dialog.ReplyEdit()->isEnabled());
    dialog.WelcomeBox()->click();
    EXPECT_TRUE(dialog.WelcomeEdit()->isEnabled());
    dialog.WelcomeEdit()->setPlainText(QStringLiteral("  您好，<b>欢迎</b>  "));
    dialog.ReplyBox()->click();
    EXPECT_TRUE(dialog.ReplySeconds()->isEnabled());
    EXPECT_TRUE(dialog.ClearWaitBox()->isEnabled());
    dialog.ReplySeconds()->setValue(45);
    dialog.ReplyCount()->setValue(2);
    dialog.ClearWaitBox()->setChecked(false);
    dialog.ReplyEdit()->setPlainText(QStringLiteral("请稍等"));
    dialog.OkButton()->click();

    EXPECT_TRUE(settings_->AutoWelcome);
    EXPECT_EQ(settings_->Welcome, "您好，<b>欢迎</b>");
    EXPECT_TRUE(settings_->AutoMessage);
    EXPECT_EQ(settings_->AutoMessageTimeout, 45);
    EXPECT_EQ(settings_->AutoResponseCount, 2);
    EXPECT_FALSE(settings_->IsClearWaitTimer);
    EXPECT_EQ(settings_->Message, "请稍等");
    const std::pair<const char*, const char*> stored[] = {
        {"AutoPick", "0"},          {"AutoPickTimeout", "30"},
        {"AutoWelcome", "1"},       {"Welcome", "您好，<b>欢迎</b>"},
        {"AutoMessage", "1"},       {"AutoMessageTimeout", "45"},
        {"Message", "请稍等"},      {"IsClearWaitTimer", "0"},
        {"AutoResponseCount", "2"},
    };
    for (const auto& [key, value] : stored) EXPECT_EQ(Stored(key), value) << key;

    // Switching the lines off keeps their texts.
    TAutoResponseForm again(*settings_, nullptr);
    EXPECT_EQ(again.WelcomeEdit()->CodeText(), "您好，<b>欢迎</b>");
    again.WelcomeBox()->click();
    again.ReplyBox()->click();
    again.OkButton()->click();
    EXPECT_FALSE(settings_->AutoWelcome);
    EXPECT_FALSE(settings_->AutoMessage);
    EXPECT_EQ(settings_->Welcome, "您好，<b>欢迎</b>");
    EXPECT_EQ(settings_->Message, "请稍等");
}

TEST_F(AutoResponseDialog, TheServersRepliesAreShownAndNotStored) {
    // The operator's own reply is set before the server's replies are applied. The dialog shows
    // the server's replies joined by line ends, in a greyed group with the reply switched on.
    settings_->Message = "我的回复";
    settings_->ApplyServerReplies(true, {"第一条", "第二条"}, 2, 20, false);
    TAutoResponseForm dialog(*settings_, nullptr);
    EXPECT_FALSE(dialog.ReplyGroup()->isEnabled());
    EXPECT_TRUE(dialog.ReplyBox()->isChecked());
    EXPECT_EQ(dialog.ReplyEdit()->toPlainText(), QStringLiteral("第一条\n第二条"));
    // Edits in the greyed group reach nothing: the timeout stays 20 from the server and the
    // message stays the operator's own, in memory and in the file. The welcome switch outside the
    // group is still stored.
    dialog.ReplySeconds()->setValue(99);
    dialog.ReplyEdit()->setPlainText(QStringLiteral("改掉"));
    dialog.WelcomeBox()->click();
    dialog.OkButton()->click();
    EXPECT_TRUE(settings_->AutoWelcome);
    EXPECT_EQ(settings_->AutoMessageTimeout, 20);
    EXPECT_EQ(settings_->Message, "我的回复");
    EXPECT_EQ(Stored("Message"), "我的回复");
}

// The server switched the reply off for this run: the dialog shows it off, and confirming it
// unchanged keeps the operator's own switch for the file; switching it in the dialog is the
// operator's choice and is stored.
TEST_F(AutoResponseDialog, TheServersSwitchOffIsNotStoredAsTheOperatorsChoice) {
    // The operator's switch is on when the server switches the reply off.
    settings_->AutoMessage = true;
    settings_->ApplyServerReplies(false, {}, 9, 99, true);
    {
        TAutoResponseForm dialog(*settings_, nullptr);
        EXPECT_FALSE(dialog.ReplyBox()->isChecked());
        dialog.OkButton()->click();
    }
    // After OK the in-memory switch follows the server, but the file keeps the operator's "1".
    EXPECT_FALSE(settings_->AutoMessage);
    EXPECT_EQ(Stored("AutoMessage"), "1");
    // Each dialog starts from what the previous OK left, so the click toggles the switch: first
    // on, stored "1", then off, stored "0".
    for (const char* stored : {"1", "0"}) {
        TAutoResponseForm dialog(*settings_, nullptr);
        dialog.ReplyBox()->click();
        dialog.OkButton()->click();
        EXPECT_EQ(Stored("AutoMessage"), stored);
    }
}

// The defaults are AutoWelcome off and the text "Welcome!". Cancel keeps them and writes no file.
TEST_F(AutoResponseDialog, CancelChangesNothing) {
    TAutoResponseForm dialog(*settings_, nullptr);
    dialog.WelcomeBox()->click();
    dialog.WelcomeEdit()->setPlainText(QStringLiteral("不要"));
    dialog.CancelButton()->click();
    EXPECT_FALSE(settings_->AutoWelcome);
    EXPECT_EQ(settings_->Welcome, "Welcome!");
    EXPECT_FALSE(std::filesystem::exists(ini_));
}

TEST_F(AutoResponseDialog, TheEmoticonButtonsPutFaceCodesIntoTheirTexts) {
    // The window is shown and made active so the focus checks below mean something.
    LoadFaces();
    settings_->AutoWelcome = true;
    settings_->AutoMessage = true;
    settings_->Welcome = "早 /微笑";
    TAutoResponseForm dialog(*settings_, faces_.get());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, Kestrum::Test::WaitLimitMs(5000)));
    // The stored codes show as pictures and read back as codes.
    EXPECT_EQ(dialog.WelcomeEdit()->CodeText(), "早 /微笑");
    EXPECT_NE(dialog.WelcomeEdit()->toPlainText(), QStringLiteral("早 /微笑"));
    struct Case {
        QToolButton* button;
        FaceTextEdit* edit;
    };
    for (const Case& c : {Case{dialog.WelcomeFaceButton(), dialog.WelcomeEdit()},
                          Case{dialog.ReplyFaceButton(), dialog.ReplyEdit()}}) {
        // The cursor goes to the end so the face is appended. Focus is moved to OK first, so the
        // check after the choice proves the edit took the focus back.
        c.edit->moveCursor(QTextCursor::End);
        dialog.OkButton()->setFocus();
        ChooseSmile(dialog, c.button);
        EXPECT_TRUE(QString::fromStdString(c.edit->CodeText()).trimmed().endsWith("/微笑"));
        // The edit takes the focus, so typing goes on after the face (the window's focus:
        // this platform leaves no window active once the pop-up has gone).
        EXPECT_EQ(dialog.focusWidget(), c.edit);
    }
    // The welcome gets a second "/微笑" after the stored one. The reply, which had no text set here,
    // gets "/微笑" after its default text.
    dialog.OkButton()->click();
    EXPECT_EQ(settings_->Welcome, "早 /微笑/微笑");
    EXPECT_EQ(settings_->Message, "Wait a moment,please!/微笑");
}

// A line that is switched off is greyed: a face chosen for it goes nowhere, the focus stays
// where it was, and what the line stores is unchanged.
TEST_F(AutoResponseDialog, AFaceChosenForAGreyedLineGoesNowhere) {
    LoadFaces();
    settings_->AutoWelcome = false;
    settings_->AutoMessage = false;
    settings_->Welcome = "早";
    settings_->Message = "稍等";
    TAutoResponseForm dialog(*settings_, faces_.get());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, Kestrum::Test::WaitLimitMs(5000)));
    struct Case {
        QToolButton* button;
        FaceTextEdit* edit;
    };
    for (const Case& c : {Case{dialog.WelcomeFaceButton(), dialog.WelcomeEdit()},
                          Case{dialog.ReplyFaceButton(), dialog.ReplyEdit()}}) {
        // Both lines are off, so each edit is greyed before its face button is used.
        ASSERT_FALSE(c.edit->isEnabled());
        const QString before = c.edit->toHtml();
        dialog.OkButton()->setFocus();
        ChooseSmile(dialog, c.button);
        // The edit's whole content and the focus must both be unchanged after a face was chosen
        // for a greyed line.
        EXPECT_EQ(c.edit->toHtml(), before);
        EXPECT_EQ(dialog.focusWidget(), dialog.OkButton());
    }
    dialog.OkButton()->click();
    EXPECT_EQ(settings_->Welcome, "早");
    EXPECT_EQ(settings_->Message, "稍等");
}

// Without the emoticon set the two buttons say so and open nothing, whether their lines are
// switched on or off.
TEST_F(AutoResponseDialog, WithoutTheEmoticonSetTheButtonsSaySo) {
    // This fixture installs no dialog recorder, so one is installed here and removed at the end.
    auto owned = std::make_unique<Platform::RecordingDialogs>();
    Platform::RecordingDialogs* dialogs = owned.get();
    Platform::SetDialogs(std::move(owned));
    // Both states are tried: the buttons answer the same whether their lines are on or off.
    for (bool on : {false, true}) {
        settings_->AutoWelcome = on;
        settings_->AutoMessage = on;
        TAutoResponseForm dialog(*settings_, nullptr);
        dialog.show();
        for (QToolButton* button : {dialog.WelcomeFaceButton(), dialog.ReplyFaceButton()}) {
            dialogs->asked.clear();
            button->click();  // a disabled button takes no click
            // With no face set, each click gives exactly one notice, no picker opens and the
            // button does not stay down.
            ASSERT_EQ(dialogs->asked.size(), 1u) << "lines on: " << on;
            EXPECT_EQ(dialogs->asked[0].text, "当前协议没有支持的表情");
            EXPECT_EQ(dialogs->asked[0].caption, "提示");
            EXPECT_EQ(dialog.findChild<FacePicker*>(), nullptr);
            EXPECT_FALSE(button->isChecked());
        }
    }
    Platform::SetDialogs(nullptr);
}

// Every control of every dialog has a name a screen reader reads.
TEST_F(ChatDialogsOnSim, EveryControlHasAnAccessibleName) {
    // The dialogs are built directly, not through the hooks, and only their construction is
    // tested. The transfer form gets an empty participant list.
    AutoResponseConfigurator settings(Platform::IniFile(folder_->File("auto.ini")));
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<TTransferChatForm>(*agent_, TTransferChatForm::kTransfer,
                                                          std::vector<std::string>{}));
    dialogs.push_back(std::make_unique<TAcceptTransferChatForm>());
    dialogs.push_back(std::make_unique<TInviteChatOptionForm>());
    dialogs.push_back(std::make_unique<TPreventForm>());
    dialogs.push_back(std::make_unique<TAutoResponseForm>(settings, nullptr));
    for (const auto& dialog : dialogs) {
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            // Only controls a user reaches are checked: buttons, spin boxes, line edits, scroll
            // areas (text and tree views), web views and group boxes.
            const bool named =
                qobject_cast<QAbstractButton*>(control) ||
                qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QLineEdit*>(control) ||
                qobject_cast<QAbstractScrollArea*>(control) ||
                qobject_cast<QWebEngineView*>(control) || qobject_cast<QGroupBox*>(control);
            // Hidden controls are skipped, and so are the inner editors of line edits and spin
            // boxes.
            if (!named || !control->isVisibleTo(dialog.get()) ||
                qobject_cast<QLineEdit*>(control->parentWidget()) ||
                qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
                continue;
            // Parts of a composite control (a tree's viewport, a tab bar's scroll buttons)
            // belong to their control.
            if (control->objectName().startsWith(QLatin1String("qt_")) ||
                qobject_cast<QTabWidget*>(control->parentWidget()))
                continue;
            // A failure names the dialog, the control's class and its object name.
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << dialog->objectName().toStdString() << ": " << control->metaObject()->className()
                << " " << control->objectName().toStdString();
        }
    }
}

// Names from the server are text: markup shows as typed, a very long name stands whole in
// its line and its tooltip; the keyword box filters the tree as it is typed.
TEST_F(ChatDialogsOnSim, NamesShowWholeAsTextAndTheKeywordFilters) {
    // Group "1" is given a name with markup, and two online colleagues of that group are added:
    // one with a name over 5000 characters, one plain.
    agent_->SkillList.AddSkill("1", "<b>售前</b>", "", "0", 1);
    const std::string longName = "<img src=x onerror=alert(1)>" + std::string(5000, 'x');
    auto add = [&](const char* id, const std::string& name) {
        auto op = std::make_shared<Operator>(id);
        op->Name = name;
        op->Skills = "1";
        op->Status = Operator::kStatusOnline;
        agent_->AddOperator(op);
    };
    add("x1", longName);
    add("x2", "王芳");
    TTransferChatForm dialog(*agent_, TTransferChatForm::kTransfer, {});
    QTreeWidget* tree = dialog.Tree();
    QTreeWidgetItem* group = FindItem(tree, "1");
    QTreeWidgetItem* item = FindItem(tree, "x1", "1");
    ASSERT_TRUE(group && item);
    // Group and operator names show as typed. The tooltip escapes the markup and is not cut: it is
    // still longer than the 5000 characters of the name.
    EXPECT_EQ(group->text(0), QStringLiteral("<b>售前</b>"));
    EXPECT_EQ(item->text(0), QString::fromStdString(longName));
    EXPECT_TRUE(item->toolTip(0).contains(QStringLiteral("&lt;img src=x")));
    EXPECT_GT(item->toolTip(0).size(), 5000);

    // The keyword matches "onerror" in x1's name despite the case difference. FindItem does not
    // look at the hidden flag, so x2's absence means the filter took the item out of the tree.
    // Clearing the keyword brings x2 back.
    dialog.KeywordEdit()->setText(QStringLiteral("ONERROR"));
    EXPECT_NE(FindItem(tree, "x1", "1"), nullptr);
    EXPECT_EQ(FindItem(tree, "x2", "1"), nullptr);
    dialog.KeywordEdit()->clear();
    EXPECT_NE(FindItem(tree, "x2", "1"), nullptr);
}

TEST_F(ChatDialogsOnSim, ReasonBoxesKeepAtMostTheirLength) {
    TTransferChatForm transfer(*agent_, TTransferChatForm::kTransfer, {});
    TAcceptTransferChatForm answer;
    // The transfer reason keeps at most 1000 characters and the refusal reason 100.
    const std::pair<QPlainTextEdit*, int> boxes[] = {{transfer.ReasonEdit(), 1000},
                                                     {answer.RefuseReason(), 100}};
    for (const auto& [box, limit] : boxes) {
        // Typing 50 characters over the limit leaves exactly the limit; the text is one character
        // repeated.
        box->setPlainText(QString(limit + 50, QChar(0x5FD9)));
        EXPECT_EQ(box->toPlainText().size(), limit) << box->objectName().toStdString();
    }
}
