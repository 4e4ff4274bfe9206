// Open chats across a lost connection: every visitor goes offline and is kept, and once the
// visitor's server has sent all it held after the relogin (a poll comes back empty), what it
// sent tells which chats go on and which ended while the console was away.
#include <gtest/gtest.h>

#include <map>
#include <set>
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
    // The server's chat list after the relogin, reporting Bob's chat only.
    void ListReportingBob() {
        Feed(
            R"(<r><m tp="802" tm="1700000120000" vid="v2" vtp="2" vna="Bob" oid="me" stm="1700000000000" mid="r2"/></r>)");
    }
    // A poll of the server came back empty after the relogin, at 06:15 on the console.
    void CaughtUp(const std::string& server = kServer) {
        clock->now = 1700000120000;
        agent->OnCaughtUpAfterRelogin(server, false);
    }
    // The channel of the server has polled for the settling time since the relogin.
    void Settled(const std::string& server = kServer) {
        clock->now = 1700000120000;
        agent->OnCaughtUpAfterRelogin(server, true);
    }

    Operator* me = nullptr;
    Operator* colleague = nullptr;
    Visitor* ann = nullptr;
    Visitor* bob = nullptr;
    Visitor* cy = nullptr;
};

// The list after the relogin no longer reports Ann's chat nor the colleague's with Cy: an
// empty reply does not end them (the list may go on after it), but once the settling time
// has passed both end as a leave ends them (Ann's, mine, with the end line and the
// evaluation entry); Bob's, reported again, goes on in the same chat without an end line
// or a second start. A second outage and relogin add nothing to the ended chats.
TEST_F(ReloginChats, TheChatsTheServerDidNotReportAfterTheReloginEndAndTheOthersGoOn) {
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
    CaughtUp();
    EXPECT_EQ(ann->CurChat, annChat) << "the list may go on after an empty reply";
    EXPECT_EQ(cy->CurChat, cyChat);
    Settled();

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
    CaughtUp();
    EXPECT_EQ(CountLines(ann, "的对话结束于"), 1u);
    EXPECT_EQ(ann->PastChats.size(), 1u);
    EXPECT_EQ(CountLines(bob, "的对话结束于"), 0u);
    EXPECT_EQ(bob->CurChat, bobChat);
    EXPECT_EQ(bob->GetState(), 2);
    EXPECT_EQ(agent->WaitingEvaluations.Count(), 1);
}

// A chat the list reports again under another name goes on with its start line naming the
// visitor as it did when the chat began; the visitor takes the new name.
TEST_F(ReloginChats, AChatReportedAgainUnderANewNameKeepsItsStartLine) {
    LoseAndRelogin();
    Feed(
        R"(<r><m tp="802" tm="1700000120000" vid="v2" vtp="2" vna="Robert" oid="me" stm="1700000000000" mid="r2"/></r>)");
    EXPECT_EQ(bob->GetDisplayName(), "Robert");
    ASSERT_EQ(CountLines(bob, "的对话开始于"), 1u);
    for (const std::string& line : AllLines(bob)) {
        if (line.find("的对话开始于") == std::string::npos) continue;
        EXPECT_NE(line.find("Bob"), std::string::npos) << line;
        EXPECT_EQ(line.find("Robert"), std::string::npos) << line;
    }
}

// Only its own server, and only once it has shown its state since the relogin, settles a
// chat. A leave that the server reports after the relogin ends the chat itself, once; a
// visitor that the server shows browsing again since the relogin keeps browsing after its
// chat ends.
TEST_F(ReloginChats, OnlyItsServerHavingShownItsStateSinceTheReloginSettlesAChat) {
    agent->OnConnectionLost();
    Settled();  // a poll of the old session, still under way
    EXPECT_NE(ann->CurChat, nullptr) << "a reply from before the relogin settles nothing";

    agent->OnReLoginSuccess("S2");
    ListReportingBob();
    Settled("http://b.example/velquin");
    EXPECT_NE(ann->CurChat, nullptr) << "another server settles nothing here";

    Feed(R"(<r><m tp="806" tm="1700000060000" id="v2" ptp="0"/></r>)");
    EXPECT_EQ(CountLines(bob, "的对话结束于"), 1u);
    Feed(R"(<r><m tp="803" tm="1700000070000" vid="v3" vna="Cy" vtp="2" etm="1"/></r>)");

    Settled();
    EXPECT_EQ(ann->CurChat, nullptr);
    EXPECT_EQ(AllLines(ann).back(), kEndOfAnn);
    EXPECT_EQ(ann->GetState(), 16);
    EXPECT_EQ(CountLines(bob, "的对话结束于"), 1u) << "the leave ended it already";
    EXPECT_EQ(cy->CurChat, nullptr);
    EXPECT_EQ(cy->GetState(), 0) << "still on the site";
}

// What the server sends after the relogin, batch by batch as the channel delivers it, and
// when its channel tells that the server has shown its state: a chat list in one reply or
// over several, a list that comes only after an empty reply (a restarted server restoring
// its state lazily), no list at all while visitors write and new chats start, or replies
// that never come back empty. Nothing ends a chat left open by the loss before the server
// has shown its state: an empty reply once its lists have reported every such chat again
// (an empty reply may also split a list), or the settling time; then every chat it
// reported or whose visitor wrote goes on in the same chat, without an end line, a second
// start line or a second welcome, with its visitor online again, and only the others end.
// A new chat gets its one welcome.
TEST_F(ReloginChats, EveryChatTheServerStillCarriesGoesOnHoweverItsStateArrives) {
    const std::string annInList =
        R"(<m tp="802" tm="1700000100000" vid="v1" vtp="2" vna="Ann" oid="me" stm="1700000000000" mid="r1"/>)";
    const std::string bobInList =
        R"(<m tp="802" tm="1700000100001" vid="v2" vtp="2" vna="Bob" oid="me" stm="1700000000000" mid="r2"/>)";
    const std::string cyInList =
        R"(<m tp="802" tm="1700000100002" vid="v3" vtp="2" vna="Cy" oid="op2" stm="1700000000000" mid="r3"/>)";
    const std::string annWrites = R"(<m tp="813" tm="1700000110000" fid="v1">back</m>)";
    const std::string bobWrites = R"(<m tp="813" tm="1700000110001" fid="v2">here</m>)";
    const std::string newChat =
        R"(<m tp="802" tm="1700000110002" vid="v4" vtp="2" vna="Dee" oid="me" stm="1700000110002" mid="r4"/>)";
    // The steps after the relogin: a poll reply with these messages, an empty reply, or the
    // settling time passed. Only the last step may settle the chats.
    const std::string empty = "(empty)";
    const std::string settled = "(settled)";
    struct Row {
        const char* name;
        std::vector<std::string> steps;
        std::set<std::string> goOn;  // the others end
        std::vector<std::string> welcomes;
    };
    const Row rows[] = {
        {"the whole list in one reply",
         {annInList + bobInList + cyInList, empty},
         {"v1", "v2", "v3"},
         {}},
        {"the whole list over two replies",
         {annInList + cyInList, bobInList, empty},
         {"v1", "v2", "v3"},
         {}},
        {"a list split by an empty reply",
         {annInList, empty, bobInList + cyInList, empty},
         {"v1", "v2", "v3"},
         {}},
        {"a list over two replies without Cy",
         {annInList, bobInList, empty, settled},
         {"v1", "v2"},
         {}},
        {"a late list: the first reply empty, the list seconds later",
         {empty, empty, annInList + bobInList + cyInList, empty},
         {"v1", "v2", "v3"},
         {}},
        {"a late list among other messages",
         {empty, annWrites, empty, newChat + bobInList, empty, settled},
         {"v1", "v2"},
         {"VisitorChattingWithMe(v4)"}},
        {"no list: Ann and Bob write, then a new chat starts",
         {annWrites + bobWrites, empty, newChat, empty, settled},
         {"v1", "v2"},
         {"VisitorChattingWithMe(v4)"}},
        {"no list: a new chat starts, then Ann writes",
         {newChat, annWrites, empty, settled},
         {"v1"},
         {"VisitorChattingWithMe(v4)"}},
        {"constant traffic: no reply comes back empty",
         {bobWrites, newChat, annWrites, settled},
         {"v1", "v2"},
         {"VisitorChattingWithMe(v4)"}},
        {"nothing at all", {empty, empty, settled}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        const std::map<std::string, Visitor*> visitors{{"v1", ann}, {"v2", bob}, {"v3", cy}};
        std::map<std::string, ChattingActivity*> chats;
        for (const auto& [id, visitor] : visitors) chats[id] = visitor->CurChat;
        LoseAndRelogin();
        EventRecorder welcomes(agent->Events(), {"VisitorChattingWithMe"});
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const std::string& step = row.steps[i];
            if (step == empty)
                CaughtUp();
            else if (step == settled)
                Settled();
            else
                Feed("<r>" + step + "</r>");
            if (i + 1 == row.steps.size()) break;
            for (const auto& [id, visitor] : visitors)
                EXPECT_EQ(visitor->CurChat, chats[id])
                    << id << " ended before the server showed its state, at step " << i;
        }

        for (const auto& [id, visitor] : visitors) {
            SCOPED_TRACE(id);
            const bool mine = id != "v3";
            if (row.goOn.count(id)) {
                EXPECT_EQ(visitor->CurChat, chats[id]);
                EXPECT_TRUE(visitor->PastChats.empty());
                EXPECT_EQ(CountLines(visitor, "的对话结束于"), 0u);
                EXPECT_EQ(CountLines(visitor, "的对话开始于"), mine ? 1u : 0u);
                EXPECT_EQ(visitor->GetState(), mine ? 2 : 3) << "online again";
            } else {
                EXPECT_EQ(visitor->CurChat, nullptr);
                ASSERT_EQ(visitor->PastChats.size(), 1u);
                EXPECT_EQ(visitor->PastChats[0], chats[id]);
                EXPECT_EQ(CountLines(visitor, "的对话结束于"), mine ? 1u : 0u);
                EXPECT_EQ(visitor->GetState(), 16);
            }
        }
        EXPECT_EQ(welcomes.calls, row.welcomes)
            << "one welcome for a new chat, none for the others";
        // Whatever the server sends later settles nothing twice.
        CaughtUp();
        Settled();
        for (const auto& [id, visitor] : visitors)
            EXPECT_EQ(visitor->CurChat, row.goOn.count(id) ? chats[id] : nullptr) << id;
    }
}

}  // namespace
}  // namespace Kestrum::Test
