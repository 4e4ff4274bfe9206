// Leaving the console: the quit with its confirmation, the server's forced quit and the
// forced close retried until the window is gone.
#include <gtest/gtest.h>

#include "LoginTestSupport.h"
#include "ShellTestSupport.h"
#include "ui/main/shell/QuitFlow.h"

namespace Kestrum::Velquin {

void PrintTo(const QuitQuestion& q, std::ostream* os) {
    *os << "{mode " << q.mode << " " << q.text.toStdString() << "}";
}

namespace {

namespace T = Kestrum::Test;

class RecordingQuitHost : public QuitHost {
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
