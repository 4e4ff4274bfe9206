// The earlier lines of a chat handed to this operator (shown in its open chat or in an
// archived one) and another operator's invitation into a chat, answered later.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/ConfigModule.h"
#include "platform/Dialogs.h"
#include "protocol/up/AcceptParticipate.h"
#include "session/BusinessAgent.h"
#include "session/SessionTestSupport.h"

namespace Kestrum::Test {
namespace {

using Velquin::ChattingActivity;
using Velquin::Operator;
using Velquin::Visitor;

// One chat item as the tests compare it.
struct Line {
    int64_t time = 0;
    int32_t kind = 0;
    int32_t sender = 0;
    std::string name;  // the joined operator's name (kind 3)
    std::string text;
    friend bool operator==(const Line&, const Line&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Line& l) {
        return out << "{" << l.time << ", " << l.kind << ", " << l.sender << ", \"" << l.name
                   << "\", \"" << l.text << "\"}";
    }
};

std::vector<Line> LinesOf(const ChattingActivity* chat) {
    std::vector<Line> lines;
    if (chat)
        for (const auto& item : chat->Items)
            lines.push_back({item.Time, item.Kind, item.Sender, item.SenderName, item.Text});
    return lines;
}

constexpr int64_t kFirst = 1700000000000;  // 23-11-15 06:13 at UTC+8
constexpr int64_t kLast = 1700000600000;   // 23-11-15 06:23

// Four history lines: the holding operator, the visitor, a further operator, and one of a
// kind the console does not know (skipped).
const std::string kHistory = R"(<r><m tp="828" tm="1700000900000" vid="v1" oid="o2">)"
                             R"(<I tm="1700000000000">hello <b>there</b></I>)"
                             R"(<he tm="1700000060000">hi<script>x()</script></he>)"
                             R"(<j tm="1700000120000" na="Cy">joined</j>)"
                             R"(<x tm="1700000600000">skipped</x></m></r>)";
const std::string kEmptyHistory = R"(<r><m tp="828" tm="1700000900000" vid="v1" oid="o2"/></r>)";

const std::string kStart =
    "<font size='3' color='#ff8833'>客服 Bo &amp; co 与访客 Ann 的对话开始于23-11-15 06:13</font>";
const std::string kEnd =
    "<font size='3' color='#ff8833'>客服 Bo &amp; co 与访客 Ann 的对话结束于23-11-15 06:23</font>";
const std::vector<Line> kHistoryLines = {{kFirst, 0, 1, "", "hello <b>there</b>"},
                                         {1700000060000, 0, 0, "", "hi"},
                                         {1700000120000, 3, 0, "Cy", "joined"}};

std::vector<Line> Concat(std::vector<Line> head, const std::vector<Line>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class HistoryAndInvitation : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        Velquin::AppConfig::ConfigModule::Load();
        LogIn("me", true);
        op = MakeOperator("o2", 1);
        op->Name = "Bo & co";
        visitor = MakeVisitor("v1");
        visitor->SetCardName("Ann");
    }
    void TearDown() override {
        Velquin::AppConfig::ConfigModule::Unload();
        SessionFixture::TearDown();
    }
    void Feed(const std::string& xml) { FeedBatch(*agent, xml, kServer); }
    // An archived chat of the visitor, held by `holder`.
    ChattingActivity* PastChat(Operator* holder) {
        ChattingActivity* chat = OpenChat(*visitor, holder);
        visitor->CurChat = nullptr;
        visitor->PastChats.push_back(chat);
        return chat;
    }

    Operator* op = nullptr;
    Visitor* visitor = nullptr;
};

// Into the open chat, in the states where this operator watches it live.
TEST_F(HistoryAndInvitation, AWatchedChatShowsTheHistoryInItsOpenChat) {
    struct Case {
        int32_t state;
        std::string batch;
        std::vector<Line> open;  // the open chat afterwards
        size_t pastChats;
    };
    const std::vector<Line> old = {{1, 1, 0, "", "old line"}};
    const Case cases[] = {
        // Joined: the history follows what the chat held.
        {18, kHistory, Concat(Concat(old, {{kFirst, 1, 0, "", kStart}}), kHistoryLines), 1},
        {18, kEmptyHistory, old, 1},
        // Monitored: the chat is shown from its start again, the earlier chats leave.
        {14, kHistory, Concat({{kFirst, 1, 0, "", kStart}}, kHistoryLines), 0},
        {14, kEmptyHistory, {}, 0},
    };
    for (const Case& c : cases) {
        visitor->PastChats.clear();
        PastChat(op);
        ChattingActivity* open = OpenChat(*visitor, op);
        open->AddLine(1, ChattingActivity::kPlain, 0, "old line");
        agent->SetVisitorState(visitor, c.state);
        agent->SetCurVisitor(visitor);
        const size_t activities = agent->ActivityList.size();
        EventRecorder events(agent->Events(), {"CurChatChanged"});
        Feed(c.batch);
        EXPECT_EQ(LinesOf(visitor->CurChat), c.open) << c.state << c.batch;
        EXPECT_EQ(visitor->PastChats.size(), c.pastChats) << c.state;
        EXPECT_EQ(agent->ActivityList.size(), activities) << "the chats stay in the session";
        EXPECT_EQ(events.calls, std::vector<std::string>{"CurChatChanged()"}) << c.state;
    }
}

// In any other state the history goes into the archived chat of that operator, made when
// there is none.
TEST_F(HistoryAndInvitation, OtherStatesFillTheArchivedChatOfTheOperator) {
    agent->SetVisitorState(visitor, 3);
    const std::vector<Line> framed =
        Concat(Concat({{0, 1, 0, "", kStart}}, kHistoryLines), {{0, 1, 0, "", kEnd}});

    // None yet: one is made; it keeps its start time in ms like every chat.
    Feed(kHistory);
    ASSERT_EQ(visitor->PastChats.size(), 1u);
    ChattingActivity* made = visitor->PastChats.back();
    EXPECT_EQ(LinesOf(made), framed);
    EXPECT_EQ(made->StartTime, kFirst);
    EXPECT_EQ(made->GetOp(), op);
    EXPECT_TRUE(made->IsNew);
    EXPECT_EQ(visitor->CurChat, nullptr);

    // The newest archived chat of that operator takes the next history.
    ChattingActivity* other = PastChat(MakeOperator("o3", 1));
    Feed(kHistory);
    EXPECT_EQ(visitor->PastChats.size(), 2u);
    EXPECT_EQ(LinesOf(made), Concat(framed, framed));
    EXPECT_TRUE(other->Items.empty());

    // No lines: nothing is made or added.
    visitor->PastChats.clear();
    const size_t activities = agent->ActivityList.size();
    Feed(kEmptyHistory);
    EXPECT_TRUE(visitor->PastChats.empty());
    EXPECT_EQ(agent->ActivityList.size(), activities);
}

TEST_F(HistoryAndInvitation, HistoryOfAnUnknownVisitorOrOperatorChangesNothing) {
    agent->SetVisitorState(visitor, 18);
    OpenChat(*visitor, op);
    EventRecorder events(agent->Events(), {"CurChatChanged"});
    for (const char* ids : {R"(vid="v9" oid="o2")", R"(vid="v1" oid="o9")"})
        Feed(std::string(R"(<r><m tp="828" tm="1" )") + ids +
             R"(><he tm="1700000060000">hi</he></m></r>)");
    EXPECT_TRUE(visitor->CurChat->Items.empty());
    EXPECT_TRUE(events.calls.empty());
}

// Hostile names and lines in a history: the rendered chat holds no active markup.
TEST_F(HistoryAndInvitation, HostileHistoryLeavesNoActiveMarkup) {
    op->Name = "<script>alert(1)</script>";
    visitor->SetCardName("<img src=x onerror=alert(1)>");
    agent->SetVisitorState(visitor, 18);
    OpenChat(*visitor, op);
    Feed(R"~(<r><m tp="828" tm="1" vid="v1" oid="o2">)~"
         R"~(<j tm="1700000000000" na="&lt;b onclick=&quot;x()&quot;&gt;">)~"
         R"~(<a href="javascript:x()">y</a><img src="x" onerror="x()"/></j>)~"
         R"~(<he tm="1700000060000"><a href="#@Pc@11Accept" name="@Pc@11Accept">ok</a></he>)~"
         R"~(</m></r>)~");
    ASSERT_EQ(visitor->CurChat->Items.size(), 3u);
    const std::string html = visitor->CurChat->ToHtml();
    for (const char* bad : {"<script", "<img src", "<b onclick", "javascript:", "href='#@Pc@",
                            "href=\"#@Pc@", "name=\"@Pc@", "name='@Pc@"})
        EXPECT_EQ(html.find(bad), std::string::npos) << bad << "\n" << html;
}

// The question is answered later; the answer goes out only while both still exist.
TEST_F(HistoryAndInvitation, TheInvitationIsAnsweredForWhoIsStillThere) {
    ScopedRecordingDialogs dialogs;
    const std::string invite = R"(<r><m tp="855" tm="1" vid="v1" oid="o2"/></r>)";
    struct Case {
        int button;
        bool eraseVisitor;
        std::vector<std::string> accepts;  // the answers sent
    };
    const Case cases[] = {
        {Platform::Box::kIdYes, false, {"1"}},
        {Platform::Box::kIdNo, false, {"0"}},
        {Platform::Box::kIdCancel, false, {"0"}},
        {Platform::Box::kIdYes, true, {}},
    };
    for (const Case& c : cases) {
        MakeVisitor("v1");
        channel->posted.clear();
        Feed(invite);
        ASSERT_EQ(dialogs->Waiting(), 1u);
        EXPECT_TRUE(channel->posted.empty()) << "nothing goes out before the answer";
        if (c.eraseVisitor) agent->EraseVisitor("v1");
        dialogs->AnswerNext(c.button);
        std::vector<std::string> accepts;
        for (const auto& command : channel->posted)
            if (auto* answer = dynamic_cast<Velquin::AcceptParticipate*>(command.get())) {
                EXPECT_EQ(answer->GetVisitorID(), "v1");
                EXPECT_EQ(answer->GetFromOperatorID(), "o2");
                accepts.push_back(answer->GetAccept());
            }
        EXPECT_EQ(accepts, c.accepts) << c.button;
    }
    ASSERT_FALSE(dialogs->asked.empty());
    EXPECT_EQ(dialogs->asked[0].text, "是否接受 Bo & co的邀请，加入协同对话？");
    EXPECT_EQ(dialogs->asked[0].caption, "Tarvo在线客服平台通知");
    EXPECT_EQ(dialogs->asked[0].type, Platform::Box::kYesNo | Platform::Box::kIconQuestion);

    // An invitation naming someone unknown asks nothing.
    Feed(R"(<r><m tp="855" tm="1" vid="v1" oid="o9"/><m tp="855" tm="1" vid="v9" oid="o2"/></r>)");
    EXPECT_EQ(dialogs->Waiting(), 0u);
}

// The operator that invited is gone by the time of the answer; a question still open when
// the session goes is answered into nothing.
TEST_F(HistoryAndInvitation, AnAnswerAfterTheOperatorOrSessionWentSendsNothing) {
    ScopedRecordingDialogs dialogs;
    Feed(R"(<r><m tp="855" tm="1" vid="v1" oid="o2"/><m tp="855" tm="2" vid="v1" oid="o2"/></r>)");
    agent->Operators.erase("o2");
    EXPECT_TRUE(dialogs->AnswerNext(Platform::Box::kIdYes));
    EXPECT_TRUE(channel->posted.empty());
    agent.reset();
    EXPECT_TRUE(dialogs->AnswerNext(Platform::Box::kIdYes));
}

}  // namespace
}  // namespace Kestrum::Test
