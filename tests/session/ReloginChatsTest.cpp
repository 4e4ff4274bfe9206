// Open chats across a lost connection: every visitor goes offline and is kept, and the
// first chat list of the visitor's server after the relogin tells which chats go on and
// which ended while the console was away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ConfigModule.h"
#include "session/BusinessAgent.h"
#include "session/SessionTestSupport.h"

namespace Kestrum::Test {
namespace {

using Velquin::ChattingActivity;
using Velquin::Operator;
using Velquin::Visitor;

constexpr const char* kEndOfAnn =
    "<font size='3' color='#ff8833'>与访客 Ann 的对话结束于2023-11-15 06:15</font>";

// The texts of a visitor's lines in every chat, oldest chat first.
std::vector<std::string> AllLines(const Visitor* visitor) {
    std::vector<std::string> lines;
    std::vector<const ChattingActivity*> chats(visitor->PastChats.begin(),
                                               visitor->PastChats.end());
    if (visitor->CurChat) chats.push_back(visitor->CurChat);
    for (const ChattingActivity* chat : chats)
        for (const auto& item : chat->Items) lines.push_back(item.Text);
    return lines;
}

// How many of a visitor's lines contain `text`.
size_t CountLines(const Visitor* visitor, const std::string& text) {
    size_t n = 0;
    for (const std::string& line : AllLines(visitor)) n += line.find(text) != std::string::npos;
    return n;
}

class ReloginChats : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        Velquin::AppConfig::ConfigModule::Load();
        me = LogIn("me", true);
        colleague = MakeOperator("op2", 1);
        // Ann and Bob chat with me and have written; Cy chats with a colleague.
        Feed(R"(<r>
<m tp="802" tm="1700000000000" vid="v1" vtp="2" vna="Ann" oid="me" stm="1700000000000" mid="r1"/>
<m tp="802" tm="1700000000000" vid="v2" vtp="2" vna="Bob" oid="me" stm="1700000000000" mid="r2"/>
<m tp="802" tm="1700000000000" vid="v3" vtp="2" vna="Cy" oid="op2" stm="1700000000000" mid="r3"/>
<m tp="813" tm="1700000005000" fid="v1">hello</m>
<m tp="813" tm="1700000006000" fid="v2">hi</m>
</r>)");
        ann = agent->FindVisitor("v1");
        bob = agent->FindVisitor("v2");
        cy = agent->FindVisitor("v3");
        ASSERT_TRUE(ann && bob && cy);
        ASSERT_TRUE(ann->CurChat && bob->CurChat && cy->CurChat);
    }
    void TearDown() override {
        Velquin::AppConfig::ConfigModule::Unload();
        SessionFixture::TearDown();
    }

    void Feed(const std::string& xml, const std::string& server = kServer) {
        FeedBatch(*agent, xml, server);
    }
    void LoseAndRelogin() {
        agent->OnConnectionLost();
        agent->OnReLoginSuccess("S2");
    }
    // The server's chat list after the relogin, at 06:15, reporting Bob's chat only.
    void ListReportingBob() {
        Feed(
            R"(<r><m tp="802" tm="1700000120000" vid="v2" vtp="2" vna="Bob" oid="me" stm="1700000000000" mid="r2"/></r>)");
    }

    Operator* me = nullptr;
    Operator* colleague = nullptr;
    Visitor* ann = nullptr;
    Visitor* bob = nullptr;
    Visitor* cy = nullptr;
};

// The list after the relogin no longer reports Ann's chat nor the colleague's with Cy: both
// end as a leave ends them (Ann's, mine, with the end line and the evaluation entry); Bob's,
// reported again, goes on in the same chat without an end line or a second start. A second
// outage and relogin add nothing to the ended chats.
TEST_F(ReloginChats, TheFirstListAfterAReloginEndsTheChatsOfVisitorsWhoLeftAndKeepsTheOthers) {
    ChattingActivity* annChat = ann->CurChat;
    ChattingActivity* bobChat = bob->CurChat;
    ChattingActivity* cyChat = cy->CurChat;
    bob->EditDetails().ChatSubject = "售后";
    bob->ChatGrade = 3;
    LoseAndRelogin();
    ASSERT_EQ(ann->GetState(), 16);
    ASSERT_EQ(bob->GetState(), 16);
    EventRecorder events(agent->Events(), {"DelBalloonMsg", "WaitForEvalueComing", "VisitorOffline",
                                           "VisitorChattingWithMe"});
    ListReportingBob();

    EXPECT_EQ(ann->CurChat, nullptr);
    ASSERT_EQ(ann->PastChats.size(), 1u);
    EXPECT_EQ(ann->PastChats[0], annChat);
    EXPECT_EQ(annChat->EndTime, 1700000120000);
    EXPECT_EQ(AllLines(ann).back(), kEndOfAnn);
    EXPECT_EQ(CountLines(ann, "的对话结束于"), 1u);
    EXPECT_EQ(ann->GetState(), 16);
    EXPECT_EQ(ann->LeaveTime, 1700000120000);
    EXPECT_EQ(agent->WaitingEvaluations.Count(), 1);
    EXPECT_NE(agent->WaitingEvaluations.Find("r1"), nullptr);
    EXPECT_EQ(me->Chats, std::vector<ChattingActivity*>{bobChat});

    EXPECT_EQ(cy->CurChat, nullptr);
    EXPECT_EQ(CountLines(cy, "的对话结束于"), 0u) << "not my chat: no end line";
    EXPECT_TRUE(colleague->Chats.empty());
    EXPECT_EQ(colleague->EndedChats, std::vector<ChattingActivity*>{cyChat});

    EXPECT_EQ(bob->CurChat, bobChat);
    EXPECT_TRUE(bob->PastChats.empty());
    EXPECT_EQ(CountLines(bob, "的对话结束于"), 0u);
    EXPECT_EQ(CountLines(bob, "的对话开始于"), 1u);
    EXPECT_EQ(bob->GetState(), 2);
    EXPECT_EQ(bob->Details().ChatSubject, "售后") << "the operator's choices for the chat stay";
    EXPECT_EQ(bob->ChatGrade, 3);
    Feed(R"(<r><m tp="813" tm="1700000130000" fid="v2">still here</m></r>)");
    EXPECT_EQ(AllLines(bob).back(), "still here");

    EXPECT_EQ(events.calls, (std::vector<std::string>{"DelBalloonMsg(\"v1\", 11)",
                                                      "WaitForEvalueComing(obj, 1, false)",
                                                      "VisitorOffline(v1)", "VisitorOffline(v3)"}));

    // The next outage: the same list again ends nothing twice and keeps Bob's chat.
    LoseAndRelogin();
    ListReportingBob();
    EXPECT_EQ(CountLines(ann, "的对话结束于"), 1u);
    EXPECT_EQ(ann->PastChats.size(), 1u);
    EXPECT_EQ(CountLines(bob, "的对话结束于"), 0u);
    EXPECT_EQ(bob->CurChat, bobChat);
    EXPECT_EQ(bob->GetState(), 2);
    EXPECT_EQ(agent->WaitingEvaluations.Count(), 1);
}

// Only the list of the visitor's own server, and only one from after the relogin, settles
// its chat. A leave that the server reports after the relogin ends the chat itself, once;
// a visitor that the server shows browsing again since the relogin keeps browsing after
// its chat ends.
TEST_F(ReloginChats, OnlyItsServersListAfterTheReloginSettlesAChat) {
    const std::string colleagueChat =
        R"(<r><m tp="802" tm="1700000120000" vid="x" vtp="2" vna="X" oid="op2" stm="1" mid="rx"/></r>)";
    agent->OnConnectionLost();
    Feed(colleagueChat);  // a poll of the old session, still under way
    EXPECT_NE(ann->CurChat, nullptr) << "a list from before the relogin settles nothing";

    agent->OnReLoginSuccess("S2");
    Feed(colleagueChat, "http://b.example/velquin");
    EXPECT_NE(ann->CurChat, nullptr) << "another server's list settles nothing here";

    Feed(R"(<r><m tp="806" tm="1700000060000" id="v2" ptp="0"/></r>)");
    EXPECT_EQ(CountLines(bob, "的对话结束于"), 1u);
    Feed(R"(<r><m tp="803" tm="1700000070000" vid="v3" vna="Cy" vtp="2" etm="1"/></r>)");

    Feed(colleagueChat);
    EXPECT_EQ(ann->CurChat, nullptr);
    EXPECT_EQ(AllLines(ann).back(), kEndOfAnn);
    EXPECT_EQ(ann->GetState(), 16);
    EXPECT_EQ(CountLines(bob, "的对话结束于"), 1u) << "the leave ended it already";
    EXPECT_EQ(cy->CurChat, nullptr);
    EXPECT_EQ(cy->GetState(), 0) << "still on the site";
}

}  // namespace
}  // namespace Kestrum::Test
