// The one-second step: counters shown in the grid, automatic messages after a visitor's
// silence, and the tray icon's picture set.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "config/AutoResponseConfigurator.h"
#include "protocol/up/SendMsg.h"
#include "session/BusinessAgent.h"
#include "session/ClockStep.h"
#include "support/DebugLines.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Repaint = ClockRepaint;

namespace {

class ClockStepFixture : public Kestrum::Test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        replies = std::make_unique<AutoResponseConfigurator>(
            Platform::IniFile(folder->File("Replies.ini")));
        replies->AutoMessage = true;
        me = LogIn("me", true);
        step = std::make_unique<ClockStep>(*agent, *replies);
        // A visitor counts as having a grid row unless its ID is in `hidden`, so tests filter rows
        // in and out by editing that set between ticks.
        input.hasRow = [this](const Visitor& v) { return hidden.count(v.ID) == 0; };
    }
    void TearDown() override {
        // The step goes before the configurator it was built from, and both go before the base
        // fixture tears down the agent the step was given.
        step.reset();
        replies.reset();
        SessionFixture::TearDown();
    }

    // A visitor chatting with me (state 2) whose last line came `silent` seconds ago.
    Visitor* Chatting(const std::string& id, int32_t state, int64_t silent) {
        Visitor* v = MakeVisitor(id, state);
        v->ServerUrl = kServer;
        OpenChat(*v, me);
        // A fixed start in milliseconds; MsgTime starts equal to it, so the chat clock reads zero
        // until a tick moves MsgTime on by 1000 ms.
        v->CurChat->StartTime = 1'700'000'000'000;
        v->CurChat->MsgTime = v->CurChat->StartTime;
        // Both silence counters start at `silent`; a value of -1 stands for no pending silence,
        // which the tick leaves at -1 and shows as an empty cell.
        v->UnansweredSince = silent;
        v->UnansweredSince2 = silent;
        return v;
    }
    // The texts of the chat lines posted since the last call.
    std::vector<std::string> TakeSentLines() {
        std::vector<std::string> lines;
        for (auto& command : channel->posted)
            if (auto* line = dynamic_cast<SendMsg*>(command.get()))
                lines.push_back(line->GetVisitorID());
        // Clearing the posted commands makes each call report only what went out since the
        // previous call.
        channel->posted.clear();
        return lines;
    }
    // Runs n ticks and returns only the last repaint; the earlier ones are dropped.
    Repaint Ticks(int n) {
        Repaint last;
        for (int i = 0; i < n; ++i) last = step->Tick(input);
        return last;
    }

    std::unique_ptr<AutoResponseConfigurator> replies;
    std::unique_ptr<ClockStep> step;
    Operator* me = nullptr;
    ClockTickInput input;
    std::set<std::string> hidden;  // visitors without a grid row
};

TEST(ClockTime, SecondsShownAsTimeOfDay) {
    // 3725 s is 1 h 2 min 5 s; whole days wrap back to midnight, and a negative count shows as
    // 00:00:00.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "00:00:00"},     {59, "00:00:59"},           {3725, "01:02:05"}, {86399, "23:59:59"},
        {86400, "00:00:00"}, {86400 + 3725, "01:02:05"}, {-5, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SecondsAsTimeOfDay(seconds), text) << seconds;
}

TEST_F(ClockStepFixture, RequestWaitAndChatDurationAdvanceAndShow) {
    Visitor* asking = MakeVisitor("a1", 1);
    asking->RequestWaitSeconds = 3724;
    Visitor* chatting = Chatting("c1", 2, 4);
    // MsgTime now sits 3723.5 s past the start; the tick adds 1000 ms, giving 3724.5 s, which the
    // cell shows truncated as 01:02:04.
    chatting->CurChat->MsgTime += 3723'500;  // half a second into the 3724th second
    Visitor* silentChat = Chatting("c2", 4, -1);

    Repaint expected;
    expected.ran = true;
    expected.newTask = true;
    // The waiting request (state 1) counts as a new task, and with the default input that also
    // swaps the tray to the cycling set.
    expected.traySwap = Repaint::TraySwap::ToCycling;
    // Each row is the visitor ID, the chat duration cell, the wait or silence cell and the
    // unanswered toggle. The asking visitor has no chat, so its duration cell is empty. The silent
    // chat (-1) gets an empty silence cell.
    expected.rows = {
        {"a1", std::nullopt, "01:02:05", false},
        {"c1", "01:02:04", "00:00:05", true},
        {"c2", "00:00:01", "", true},
    };
    EXPECT_EQ(step->Tick(input), expected);
    EXPECT_EQ(asking->RequestWaitSeconds, 3725);
    EXPECT_EQ(chatting->UnansweredSince, 5);
    EXPECT_EQ(chatting->UnansweredSince2, 5);
    EXPECT_EQ(silentChat->UnansweredSince, -1);

    // Past a day the shown time starts again; the counter keeps counting.
    asking->RequestWaitSeconds = 86400 + 3724;
    const Repaint later = step->Tick(input);
    // 86400 + 3725 seconds shows the same text as 3725, one day later.
    EXPECT_EQ(later.rows.front(), (ClockRowUpdate{"a1", std::nullopt, "01:02:05", false}));
    EXPECT_EQ(asking->RequestWaitSeconds, 86400 + 3725);
}

TEST_F(ClockStepFixture, FilteredOutVisitorsKeepCountingAndOnlyModelRowsMoveTheChatClock) {
    Visitor* filtered = Chatting("c1", 2, 0);
    Visitor* asking = MakeVisitor("a1", 1);
    hidden = {"c1", "a1"};
    const Repaint r = step->Tick(input);
    // No cells without a row; the unanswered toggle goes to the list all the same.
    EXPECT_EQ(r.rows, (std::vector<ClockRowUpdate>{{"c1", std::nullopt, std::nullopt, true}}));
    EXPECT_EQ(filtered->UnansweredSince, 1);
    EXPECT_EQ(asking->RequestWaitSeconds, 1);
    // The chat clock did not move while the row was hidden. That is why the chat shows one second
    // on the first shown tick below, not two.
    EXPECT_EQ(filtered->CurChat->MsgTime, filtered->CurChat->StartTime);

    hidden.clear();
    const Repaint shown = step->Tick(input);
    ASSERT_EQ(shown.rows.size(), 2u);
    EXPECT_EQ(shown.rows[1].chatDuration, "00:00:01");
}

// The rows queued since the last second are drawn before the pass counts: a chat whose row
// the batch creates moves its clock in the same tick. The pass and its time go to the
// debugger output.
TEST_F(ClockStepFixture, TheQueuedRowsAreDrawnBeforeTheChatClockMoves) {
    Visitor* v = Chatting("c1", 2, -1);
    hidden = {"c1"};
    agent->GridUpdateCache.Add("c1");
    std::vector<std::string> order;
    // The batch callback unhides c1 and empties the queue. The same tick then sees c1 with a row
    // and moves its clock by 1000 ms, as the checks below expect.
    input.batchRedraw = [&] {
        order.push_back("batch");
        hidden.clear();
        agent->GridUpdateCache.Clear();
    };
    Kestrum::Test::DebugLines trace;
    const Repaint r = step->Tick(input);
    EXPECT_TRUE(r.batchRedraw);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].chatDuration, "00:00:01");
    EXPECT_EQ(v->CurChat->MsgTime, v->CurChat->StartTime + 1000);
    for (const std::string& line : trace.Lines()) order.push_back(line);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "batch");
    EXPECT_EQ(order[1], "开始更新");
    // rfind at position 0 checks that the third trace line starts with the timing prefix.
    EXPECT_EQ(order[2].rfind("主界面isUpdateGridTimer耗时 = ", 0), 0u) << order[2];

    // Nothing queued: no batch.
    const Repaint next = step->Tick(input);
    EXPECT_FALSE(next.batchRedraw);
    // The queue was emptied, so the callback is not called again and `order` keeps its three
    // entries.
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(next.rows.at(0).chatDuration, "00:00:02");
}

// A pass that fails says so on the debugger output too.
TEST_F(ClockStepFixture, AFailedPassIsTracedOnTheDebuggerOutput) {
    // A silence of 61 goes past the timeout, so the automatic-message path runs and calls
    // faceCodes, which throws. The tick still reports that it ran and traces the exception text
    // after the start line.
    Chatting("c1", 2, 61);
    input.faceCodes = [](std::string&) { throw std::runtime_error("表情坏了"); };
    Kestrum::Test::DebugLines trace;
    const Repaint r = step->Tick(input);
    EXPECT_TRUE(r.ran);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(lines,
              (std::vector<std::string>{"开始更新", "TMainForm::Timer_ClockTimer 表情坏了"}));
}

TEST_F(ClockStepFixture, OtherStatesLoseTheirAttentionFlags) {
    Visitor* browsing = MakeVisitor("b1", 3);
    // State 3 is neither chatting nor waiting, so the tick clears all three attention marks.
    browsing->UnansweredLine = browsing->NewChat = true;
    browsing->NewMessageCount = 4;
    Visitor* offline = Chatting("o1", 16, 2);
    const Repaint r = step->Tick(input);
    EXPECT_FALSE(browsing->UnansweredLine || browsing->NewChat || browsing->NewMessageCount);
    EXPECT_TRUE(r.rows.empty());  // offline: no chat clock, no cells
    EXPECT_EQ(offline->CurChat->MsgTime, offline->CurChat->StartTime);
    // Neither the browsing nor the offline visitor counts as a task.
    EXPECT_FALSE(r.newTask);

    MakeVisitor("t1", 5);  // a transfer offered to me is something to do
    EXPECT_TRUE(step->Tick(input).newTask);
}

TEST_F(ClockStepFixture, AutomaticMessageWhenSilenceExceedsTheTimeout) {
    Visitor* v = Chatting("c1", 2, 59);
    // The tick raises the silence from 59 to 60. The message goes out only on the next tick, at
    // 61.
    EXPECT_TRUE(step->Tick(input).automaticMessages.empty());                        // 60: not yet
    EXPECT_EQ(step->Tick(input).automaticMessages, std::vector<std::string>{"c1"});  // 61
    EXPECT_EQ(TakeSentLines(), std::vector<std::string>{"c1"});
    EXPECT_EQ(v->AutoMessageCount, 1);
    // The second counter resets after every send. The first counter resets only because
    // IsClearWaitTimer is on, as the "wait timer kept" case below shows.
    EXPECT_EQ(v->UnansweredSince2, -1);
    EXPECT_EQ(v->UnansweredSince, -1);  // IsClearWaitTimer
    ASSERT_FALSE(v->CurChat->Items.empty());
    // Spaces in the configured message are sent as &nbsp;.
    EXPECT_NE(v->CurChat->Items.back().Text.find("Wait&nbsp;a&nbsp;moment,please!"),
              std::string::npos);
}

TEST_F(ClockStepFixture, AutomaticMessagesByStateCountAndSettings) {
    struct Case {
        const char* name;
        int32_t state;
        std::function<void(AutoResponseConfigurator&)> configure;
        int32_t countBefore;
        int sentLines;       // chat lines posted
        int32_t countAfter;  // AutoMessageCount
        int64_t unanswered;  // UnansweredSince after the tick
    };
    const std::vector<Case> cases = {
        {"chatting", 2, {}, 0, 1, 1, -1},
        {"transferring", 4, {}, 0, 1, 1, -1},
        {"joined chat", 19, {}, 0, 1, 1, -1},
        {"multi-party: counters only", 18, {}, 0, 0, 0, 62},
        {"switched off", 2, [](auto& c) { c.AutoMessage = false; }, 0, 0, 0, 62},
        {"all used", 2, {}, 3, 0, 3, 62},
        {"empty text still counts", 2, [](auto& c) { c.Message = "  "; }, 0, 0, 1, -1},
        {"wait timer kept", 2, [](auto& c) { c.IsClearWaitTimer = false; }, 0, 1, 1, 62},
        {"server list, entry missing", 2,
         [](auto& c) { c.ApplyServerReplies(true, {"one"}, 3, 60, true); }, 1, 0, 2, -1},
        {"server list", 2,
         [](auto& c) {
             c.ApplyServerReplies(true, {"one", "two"}, 3, 60, true);
         },
         1, 1, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's cases come last: once it manages the replies, it keeps them.
        replies->AutoMessage = true;
        // Each case resets the shared settings, because earlier cases change them.
        replies->Message = "Wait a moment,please!";
        replies->IsClearWaitTimer = true;
        if (c.configure) c.configure(*replies);
        // Erasing c1 lets Chatting build a fresh visitor with fresh counters for each case.
        agent->EraseVisitor("c1");
        Visitor* v = Chatting("c1", c.state, 61);
        v->AutoMessageCount = c.countBefore;
        step->Tick(input);
        EXPECT_EQ(static_cast<int>(TakeSentLines().size()), c.sentLines);
        EXPECT_EQ(v->AutoMessageCount, c.countAfter);
        EXPECT_EQ(v->UnansweredSince, c.unanswered);
    }
}

TEST_F(ClockStepFixture, ServerRepliesAreSentInTurn) {
    replies->ApplyServerReplies(true, {"first :)", "second"}, 2, 1, false);
    // The expected text keeps the space inside the img tag while the reply's own space became
    // &nbsp;. So faceCodes runs after the spaces are converted.
    input.faceCodes = [](std::string& html) {
        const auto at = html.find(":)");
        if (at != std::string::npos) html.replace(at, 2, "<img src='smile.gif'>");
    };
    Visitor* v = Chatting("c1", 2, 1);
    step->Tick(input);        // 2 > 1
    v->UnansweredSince2 = 0;  // the visitor wrote again
    // Silence 0 → 1 → 2 over two ticks; 2 exceeds the timeout of 1, so the second entry goes out.
    Ticks(2);
    std::vector<std::string> lines;
    for (const auto& item : v->CurChat->Items) lines.push_back(item.Text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("first&nbsp;<img src='smile.gif'>"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("second"), std::string::npos);
    v->UnansweredSince2 = 0;
    // The silence passes the timeout again, but both list entries are used, so no third line
    // appears.
    Ticks(3);  // both used: nothing more in this chat
    EXPECT_EQ(v->CurChat->Items.size(), 2u);
}

TEST_F(ClockStepFixture, QuittingStopsThePass) {
    Visitor* v = Chatting("c1", 2, 70);
    MakeVisitor("a1", 1);
    agent->GridUpdateCache.Add("a1");
    input.quitting = true;
    input.operatorChatPageShown = true;
    // While quitting, the tick returns an empty repaint and changes nothing: no counters, no clock
    // and no sends.
    EXPECT_EQ(step->Tick(input), Repaint{});
    EXPECT_EQ(v->UnansweredSince, 70);
    EXPECT_EQ(v->CurChat->MsgTime, v->CurChat->StartTime);
    EXPECT_TRUE(TakeSentLines().empty());

    input.quitting = false;
    const Repaint r = step->Tick(input);
    // Once quitting is cleared, the queued a1 row gives a batch redraw, and the shown operator
    // chat page gives an operator count refresh.
    EXPECT_TRUE(r.batchRedraw && r.refreshOperatorCount);
}

TEST_F(ClockStepFixture, TraySetSwapsWithNewTasksAndTheCheckItem) {
    Visitor* v = MakeVisitor("a1", 1);
    me->Status = Operator::kStatusBusy;
    EXPECT_EQ(step->Tick(input).traySwap, Repaint::TraySwap::ToCycling);
    EXPECT_TRUE(step->TrayCycling());
    EXPECT_EQ(step->Tick(input).traySwap, Repaint::TraySwap::None);  // stays cycling

    input.trayFlashChecked = false;  // unchecked: back on the next tick
    Repaint r = step->Tick(input);
    EXPECT_EQ(r.traySwap, Repaint::TraySwap::ToStill);
    // Swapping to the still set also reports the operator's status, so the tray shows the busy
    // icon.
    EXPECT_EQ(r.trayStatusIcon, Operator::kStatusBusy);
    EXPECT_EQ(step->Tick(input).traySwap, Repaint::TraySwap::None);

    input.trayFlashChecked = true;
    EXPECT_EQ(step->Tick(input).traySwap, Repaint::TraySwap::ToCycling);
    // With the only request now in state 3, nothing is left to do, so the tray falls back to still
    // even though the check item stays on.
    agent->SetVisitorState(v, 3);  // nothing left to do
    EXPECT_EQ(step->Tick(input).traySwap, Repaint::TraySwap::ToStill);
    EXPECT_EQ(step->CurrentTraySet(), TrayIconSet::Still);
}

TEST_F(ClockStepFixture, AListenerErasingTheVisitorDuringASendIsSafe) {
    Chatting("c1", 2, 61);
    Chatting("c2", 2, 61);
    Kestrum::Test::EventRecorder recorder(agent->Events(), {"UpCommandQueued"});
    // The first queued send, c1's, erases c2 from the agent. The tick must then skip c2 instead of
    // sending to a visitor that is no longer in the model.
    recorder.Then("UpCommandQueued", [this] { agent->EraseVisitor("c2"); });
    const Repaint r = step->Tick(input);
    // c2 left the model before its turn: nothing goes out to it.
    EXPECT_EQ(r.automaticMessages, (std::vector<std::string>{"c1"}));
    EXPECT_EQ(agent->FindVisitor("c2"), nullptr);
}

}  // namespace
