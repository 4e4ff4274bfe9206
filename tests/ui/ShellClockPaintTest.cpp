// A clock tick drawn into the visitor list: the waiting and duration cells of visitors
// with a row, the batch of queued rows, filtered-out rows kept counting.
#include <gtest/gtest.h>

#include "LoginTestSupport.h"
#include "config/AutoResponseConfigurator.h"
#include "session/VisitorListFixture.h"
#include "ui/main/shell/ClockPaint.h"
#include "ui/main/visitors/VisitorListPanel.h"

namespace Kestrum::Velquin {
namespace {

class ShellClockPaint : public Test::VisitorListFixture {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        VisitorListFixture::SetUp();
        replies = std::make_unique<AutoResponseConfigurator>(
            Platform::IniFile(folder_->File("Replies.ini")));
    }
    void TearDown() override {
        replies.reset();
        VisitorListFixture::TearDown();
    }
    std::string Cell(VisitorListPanel& panel, const std::string& id, const char* header) {
        return panel.GetQueueGridCell(panel.SelectQueueGridRowByVisitorID(id), header);
    }
    std::unique_ptr<AutoResponseConfigurator> replies;
};

TEST_F(ShellClockPaint, TickDrawsTheCountersOfVisitorsWithARow) {
    Visitor* asking = AddVisitor("a1", 1);
    asking->RequestWaitSeconds = 3724;
    Visitor* chatting = AddVisitor("c1", 2);
    OpenChat(chatting, me_);
    chatting->CurChat->MsgTime = chatting->CurChat->StartTime + 59'000;
    chatting->UnansweredSince = 9;
    VisitorListPanel panel(*agent_);
    panel.OnBatchUpdateGridDataImpl();
    ASSERT_GE(panel.SelectQueueGridRowByVisitorID("c1"), 0);

    ClockStep step(*agent_, *replies);
    const ClockRepaint repaint = step.Tick(ClockInputFor(panel));
    PaintClockRepaint(panel, *agent_, repaint);
    EXPECT_EQ(Cell(panel, "a1", "等待时间"), "01:02:05");
    EXPECT_EQ(Cell(panel, "c1", "等待时间"), "00:00:10");
    EXPECT_EQ(Cell(panel, "c1", "对话时长"), "00:01:00");

    // A visitor queued for a redraw gets its row in the tick's batch.
    AddVisitor("n1", 1);
    const ClockRepaint next = step.Tick(ClockInputFor(panel));
    EXPECT_TRUE(next.batchRedraw);
    PaintClockRepaint(panel, *agent_, next);
    EXPECT_GE(panel.SelectQueueGridRowByVisitorID("n1"), 0);
    EXPECT_EQ(agent_->GridUpdateCache.Count(), 0u);
}

// A chat whose row the tick's own batch creates counts that second: its duration reads
// one second after the first tick and two after the second, never a second behind.
TEST_F(ShellClockPaint, AChatWhoseRowTheBatchCreatesCountsFromItsFirstTick) {
    VisitorListPanel panel(*agent_);
    ClockStep step(*agent_, *replies);
    Visitor* chatting = AddVisitor("c1", 2);
    OpenChat(chatting, me_);
    chatting->CurChat->MsgTime = chatting->CurChat->StartTime;
    ASSERT_EQ(panel.SelectQueueGridRowByVisitorID("c1"), -1);
    ASSERT_TRUE(agent_->GridUpdateCache.Contains("c1"));
    for (const char* shown : {"00:00:01", "00:00:02"}) {
        PaintClockRepaint(panel, *agent_, step.Tick(ClockInputFor(panel)));
        EXPECT_EQ(Cell(panel, "c1", "对话时长"), shown);
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
