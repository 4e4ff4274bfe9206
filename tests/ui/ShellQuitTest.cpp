// Leaving the console: the quit with its confirmation, the server's forced quit and the
// forced close retried until the window is gone.
#include <gtest/gtest.h>

#include <functional>

#include "LoginTestSupport.h"
#include "ShellTestSupport.h"
#include "session/BusinessAgent.h"
#include "ui/NullWindowServices.h"
#include "ui/main/shell/QuitFlow.h"

namespace Kestrum::Velquin {

// gtest finds this by argument-dependent lookup and uses it to print a QuitQuestion's mode and
// text when an expectation fails.
void PrintTo(const QuitQuestion& q, std::ostream* os) {
    *os << "{mode " << q.mode << " " << q.text.toStdString() << "}";
}

namespace {

namespace T = Kestrum::Test;

// Logs each host call in order. AskToQuit returns answer and, if during is set, runs it while the
// dialog is still open, so tests can change state or re-enter the flow at that point.
class RecordingQuitHost : public Test::NullWindowServices {
public:
    void SetQuitting(bool q) override { calls.push_back(q ? "Quitting" : "NotQuitting"); }
    int AskToQuit(const QString& text, const QString& caption, int mode) override {
        calls.push_back("Ask(" + std::to_string(mode) + ")");
        asked = text;
        EXPECT_EQ(caption, QString::fromUtf8("请选择"));
        if (during) during();
        return answer;
    }
    void OpenEvaluation(TWaitForEvalue& entry) override {
        calls.push_back("Evaluate " + entry.RecordID);
    }
    void HideMainWindow() override { calls.push_back("Hide"); }
    void ForceClose(int reason, const std::string& text) override {
        calls.push_back("ForceClose(" + std::to_string(reason) + "," + text + ")");
    }
    std::vector<std::string> calls;
    QString asked;
    int answer = 1;
    std::function<void()> during;
};

class ShellQuit : public T::LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        // The flow keeps references to session and host, so both members must outlive it. Tests
        // that loop rebuild the flow so that each case starts out not quitting.
        flow = std::make_unique<QuitFlow>(session, host);
    }
    void AddEvaluation(const std::string& record) {
        session.evaluations.Add("v" + record, record, "", "name", "", 5, "", "", false);
    }
    // Host and session calls in one list.
    std::vector<std::string> Calls() const {
        std::vector<std::string> all = host.calls;
        all.insert(all.end(), session.calls.begin(), session.calls.end());
        return all;
    }

    T::FakeShellSession session;
    RecordingQuitHost host;
    std::unique_ptr<QuitFlow> flow;
};

// The arguments are waiting evaluations, chats in progress and SMS chats, in that order. An empty
// QuitQuestion means the flow quits without asking. Mode is 0 when any evaluation waits, for
// example (4,0,0) and (1,2,3), and 1 when only chats are open.
TEST(QuitQuestion, TextAndModeByWhatIsOpen) {
    const auto U = [](const char* t) { return QString::fromUtf8(t); };
    EXPECT_EQ(QuitQuestionFor(0, 0, 0), QuitQuestion{});
    EXPECT_EQ(QuitQuestionFor(0, 0, 3), QuitQuestion{});  // open SMS chats alone do not ask
    EXPECT_EQ(QuitQuestionFor(0, 2, 0), (QuitQuestion{U("  现在还有 2 个访客正与您对话\r\n"), 1}));
    EXPECT_EQ(QuitQuestionFor(1, 2, 3),
              (QuitQuestion{U("  现在还有 1 个对话等待您评价\r\n  现在还有 2 个访客正与您对话\r\n"
                              "现在还有 3 个手机访客正与您对话\r\n"),
                            0}));
    EXPECT_EQ(QuitQuestionFor(4, 0, 0).mode, 0);
}

TEST_F(ShellQuit, NothingOpenOrSmsOnlyQuitsAtOnce) {
    for (int sms : {0, 2}) {
        SCOPED_TRACE(sms);
        session.sms = sms;
        host.calls.clear();
        session.calls.clear();
        flow = std::make_unique<QuitFlow>(session, host);
        flow->Quit();
        EXPECT_EQ(Calls(), (std::vector<std::string>{"Quitting", "Hide", "Logout"}));
        EXPECT_TRUE(flow->ForceCloseRunning());
        EXPECT_TRUE(flow->Quitting());
    }
}

// Two evaluations are waiting, so the dialog uses mode 0. Answer 0 cancels the quit, and answer 1
// hides the window and logs out. Answer 2 cancels and opens the first waiting evaluation, r1, with
// no force close in that case.
TEST_F(ShellQuit, AnswersOfTheDialog) {
    struct Case {
        int answer;
        std::vector<std::string> calls;
        bool forceClose;
    };
    const std::vector<Case> cases = {
        {0, {"Quitting", "Ask(0)", "NotQuitting"}, false},
        {1, {"Quitting", "Ask(0)", "Hide", "Logout"}, true},
        {2, {"Quitting", "Ask(0)", "NotQuitting", "Evaluate r1"}, false},
    };
    AddEvaluation("r1");
    AddEvaluation("r2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        host.calls.clear();
        session.calls.clear();
        host.answer = c.answer;
        flow = std::make_unique<QuitFlow>(session, host);
        flow->Quit();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(flow->ForceCloseRunning(), c.forceClose);
        EXPECT_EQ(flow->Quitting(), c.forceClose);
    }
    EXPECT_TRUE(host.asked.contains(QString::fromUtf8("2 个对话等待您评价")));
}

// During the dialog, r1 is evaluated and a second Quit arrives. The second Quit asks nothing, and
// answer 2 then finds no evaluation left to open.
TEST_F(ShellQuit, EvaluateTakesTheListAsItIsAfterTheDialog) {
    session.chatting = 1;
    AddEvaluation("r1");
    host.answer = 2;
    host.during = [&] {
        session.evaluations.Remove("r1");  // evaluated meanwhile
        flow->Quit();                      // a second quit while the dialog is open
    };
    flow->Quit();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Quitting", "Ask(0)", "NotQuitting"}));
}

// Logout waits until the message box is answered with OK. After that, each tick of the force close
// repeats the same ForceClose call and leaves the close still running.
TEST_F(ShellQuit, ForcedQuitLogsOutAfterOkAndCloseIsRetried) {
    flow->OnForceQuit("<b>账号在别处登录</b>");
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(dialogs_->asked[0].text, "<b>账号在别处登录</b>");
    EXPECT_EQ(dialogs_->asked[0].caption, "Tarvo在线客服平台");
    EXPECT_TRUE(session.calls.empty());
    dialogs_->AnswerNext(Platform::Box::kIdOk);
    EXPECT_EQ(session.calls, std::vector<std::string>{"Logout"});
    ASSERT_TRUE(flow->ForceCloseRunning());
    flow->ForceCloseTick();
    flow->ForceCloseTick();
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"ForceClose(2,网络故障)", "ForceClose(2,网络故障)"}));
    EXPECT_TRUE(flow->ForceCloseRunning());
}

}  // namespace
}  // namespace Kestrum::Velquin

namespace Kestrum::Velquin {
namespace {

// The shell's session over the process's session object: what a quit counts.
TEST(AgentShellSessionTest, CountsWhatAQuitLeavesBehind) {
    // With no session object installed, every query returns its empty value and Logout does
    // nothing.
    AgentShellSession shell;
    SetBusinessAgent(nullptr);
    EXPECT_EQ(shell.OwnStatus(), 0);
    EXPECT_EQ(shell.FirstWaitingEvaluation(), nullptr);
    shell.Logout();  // nothing to do without a session object

    SetBusinessAgent(std::make_unique<BusinessAgent>());
    BusinessAgent& agent = *GetBusinessAgent();
    agent.GetOwnOperator()->Status = 2;
    agent.GetOwnOperator()->Role = Operator::kRoleAdministrator;
    // The SMS counts are 2, 0 and 1, so two phone visitors have open SMS chats, which matches
    // OpenSmsChatCount below.
    for (const auto& [number, sms] : {std::pair{"1390", 2}, {"1391", 0}, {"1392", 1}}) {
        auto phone = std::make_unique<PhoneVisitor>();
        phone->PhoneNumber = number;
        phone->SmsCount = sms;
        agent.PhoneVisitors[number] = std::move(phone);
    }
    agent.WaitingEvaluations.Add("v1", "r1", "", "a", "", 5, "", "", false);
    agent.WaitingEvaluations.Add("v2", "r2", "", "b", "", 5, "", "", false);
    // All three visitors start in state 2, then v3 moves to state 3, which leaves the chatting
    // count at 2.
    for (const char* id : {"v1", "v2", "v3"}) agent.SetVisitorState(agent.AddVisitor(id), 2);
    agent.SetVisitorState(agent.FindVisitor("v3"), 3);

    EXPECT_EQ(shell.OwnStatus(), 2);
    EXPECT_TRUE(shell.OwnIsAdmin());
    EXPECT_EQ(shell.OpenSmsChatCount(), 2);
    EXPECT_EQ(shell.WaitingEvaluationCount(), 2);
    EXPECT_EQ(shell.ChattingVisitorCount(), 2);
    ASSERT_NE(shell.FirstWaitingEvaluation(), nullptr);
    EXPECT_EQ(shell.FirstWaitingEvaluation()->RecordID, "r1");
    // Clears the process-wide session object so that later tests start without it.
    SetBusinessAgent(nullptr);
}

}  // namespace
}  // namespace Kestrum::Velquin
