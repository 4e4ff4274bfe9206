// Server messages into the session model: batches from tests/data/session/ (and a few
// inline ones) go through the real walk into the message handler; the model and the
// recorded events are compared whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/AutoResponseConfigurator.h"
#include "config/ConfigModule.h"
#include "knowledge/DownFaqFile.h"
#include "knowledge/FAQ.h"
#include "knowledge/LibraryCache.h"
#include "knowledge/PersonFAQ.h"
#include "platform/Payload.h"
#include "protocol/down/FaqFileMsg.h"
#include "session/BlockLists.h"
#include "session/BusinessAgent.h"
#include "session/SessionTestSupport.h"
#include "util/ShownName.h"

namespace Kestrum::Test {
namespace {

using Velquin::ChattingActivity;
using Velquin::Operator;
using Velquin::Visitor;

std::string Batch(const std::string& name) {
    std::ifstream in(std::string(VELQUIN_SESSION_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The texts of a chat's items, in order.
std::vector<std::string> Lines(const ChattingActivity* chat) {
    std::vector<std::string> lines;
    if (chat)
        for (const auto& item : chat->Items) lines.push_back(item.Text);
    return lines;
}

class Inbound : public SessionFixture {
protected:
    // Several branches read the filter and evaluation settings.
    void SetUp() override {
        SessionFixture::SetUp();
        Velquin::AppConfig::ConfigModule::Load();
    }
    void TearDown() override {
        Velquin::AppConfig::ConfigModule::Unload();
        SessionFixture::TearDown();
    }

    std::vector<int32_t> Feed(const std::string& xml) { return FeedBatch(*agent, xml, kServer); }
};

TEST_F(Inbound, NothingAppliesWhileInactiveAndUnknownCodesAreDropped) {
    EventRecorder events(agent->Events());
    agent->Active = false;
    Feed(R"(<r><m tp="803" tm="1" etm="1" wtm="1" vid="v1" vtp="2"/></r>)");
    EXPECT_TRUE(agent->Visitors.empty());
    EXPECT_TRUE(events.calls.empty());
    agent->Active = true;
    Feed(R"(<r><m tp="7777" tm="1" vid="v1"/><m tp="809" tm="1"/></r>)");
    EXPECT_TRUE(agent->Visitors.empty());
    EXPECT_EQ(events.Only({"DownMessageArrived"}).size(), 1u) << "no class, no message";
}

// An entry of an operator the console does not know is skipped; the others apply.
TEST_F(Inbound, ChatListSkipsAnEntryOfAnUnknownOperator) {
    LogIn("me", true);
    Operator* op2 = MakeOperator("op2", 1);
    op2->Name = "Bo";
    Feed(Batch("chats_unknown_operator.xml"));
    EXPECT_NE(agent->FindVisitor("v1"), nullptr);
    EXPECT_EQ(agent->FindVisitor("v2"), nullptr);
    ASSERT_NE(agent->FindVisitor("v3"), nullptr);
    EXPECT_EQ(agent->FindVisitor("v3")->GetDisplayName(), "v3") << "a blank name shows the ID";
    EXPECT_EQ(agent->FindVisitor("v1")->GetState(), 3);
    EXPECT_EQ(op2->Chats.size(), 2u);
}

TEST_F(Inbound, ChatWithMeWritesStartAndQuestionLinesAndBecomesCurrent) {
    LogIn("me", true);
    EventRecorder events(agent->Events(),
                         {"VisitorChattingWithMe", "VisitorSendMsgToMe", "CurVisitorChanged"});
    Feed(Batch("chat_with_me.xml"));
    Visitor* v = agent->FindVisitor("v1");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetState(), 2);
    EXPECT_EQ(v->Location, "浙江杭州");
    EXPECT_EQ(agent->GetCurVisitor(), v);
    const std::vector<std::string> expected{
        "<font size='3' color='#ff8833'>与访客 Ann &lt;b&gt; 的对话开始于2023-11-15 06:13</font>",
        "<font size='3' color='#ff8833'>访客 Ann &lt;b&gt; 的问题类型为：售后</font>",
        "hello <b>there</b>"};
    EXPECT_EQ(Lines(v->CurChat), expected);
    EXPECT_EQ(v->NewMessageCount, 1);
    EXPECT_TRUE(v->WrittenFlag);
    EXPECT_EQ(events.calls,
              (std::vector<std::string>{"VisitorChattingWithMe(v1)", "CurVisitorChanged()",
                                        "VisitorSendMsgToMe(v1, \"hello <b>there</b>\", 0)"}));
    // The same entry again for a visitor in state 19 only sets state 2.
    agent->SetVisitorState(v, 19);
    const size_t lines = v->CurChat->Items.size();
    Feed(
        R"(<r><m tp="802" tm="1700000009000" vid="v1" vtp="2" oid="me" stm="1700000000000"/></r>)");
    EXPECT_EQ(v->GetState(), 2);
    EXPECT_EQ(v->CurChat->Items.size(), lines);
}

// The first monitored line marks the operator and every one of its chats.
TEST_F(Inbound, FirstMonitoredLineMarksEveryChatOfTheOperator) {
    LogIn("me", true);
    Operator* op2 = MakeOperator("op2", 1);
    op2->Name = "Bo";
    for (const char* id : {"v1", "v2", "v3"}) {
        Visitor* v = MakeVisitor(id, 3);
        op2->Chats.push_back(OpenChat(*v, op2));
    }
    EventRecorder events(agent->Events(), {"MonitoringOperator"});
    Feed(Batch("monitored_line.xml"));
    EXPECT_TRUE(op2->Monitored);
    EXPECT_EQ(events.calls, std::vector<std::string>{"MonitoringOperator(op:op2)"});
    const std::string mark =
        "<font size='3' color='#ff8833'>对客服 Bo 的监控开始于2023-11-15 06:13</font>";
    for (const char* id : {"v2", "v3"}) {
        EXPECT_EQ(agent->FindVisitor(id)->GetState(), 14) << id;
        EXPECT_EQ(Lines(agent->FindVisitor(id)->CurChat), std::vector<std::string>{mark}) << id;
    }
    EXPECT_EQ(Lines(agent->FindVisitor("v1")->CurChat), (std::vector<std::string>{mark, "first"}));
    // A second line does not mark the chats again.
    Feed(Batch("monitored_line.xml"));
    EXPECT_EQ(agent->FindVisitor("v2")->CurChat->Items.size(), 1u);
}

TEST_F(Inbound, TheTwentyFirstPageDropsTheOldest) {
    MakeVisitor("v1", 0);
    EventRecorder events(agent->Events(), {"VisitorTracingInfo"});
    Feed(Batch("tracing_21.xml"));
    Visitor* v = agent->FindVisitor("v1");
    ASSERT_EQ(v->TracingList.size(), 20u);
    EXPECT_EQ(v->TracingList.front().Url, "http://s/21");
    EXPECT_EQ(v->TracingList.back().Url, "http://s/2");
    EXPECT_EQ(v->CurVisit->Items.size(), 21u) << "act 1 adds no page";
    EXPECT_EQ(v->CurPageTitle, "p21");
    EXPECT_EQ(v->Key, "");
    // The first page queues the row before the title is looked at, so no title change of
    // this batch raises the event; once the grid has drawn the row, the next one does.
    EXPECT_TRUE(events.calls.empty());
    agent->GridUpdateCache.Clear();
    Feed(R"(<r><m tp="817" tm="30" vid="v1" act="1" url="http://s/x" na=""/></r>)");
    EXPECT_EQ(v->CurPageTitle, "http://s/x");
    EXPECT_EQ(events.calls, std::vector<std::string>{"VisitorTracingInfo(v1, \"http://s/x\")"});
}

// Above 170 visitors a known visitor is still updated; only a new one is turned away.
TEST_F(Inbound, BrowsingAboveTheLimitUpdatesKnownVisitorsOnly) {
    for (int i = 0; i < 171; ++i) MakeVisitor("k" + std::to_string(i), 0);
    EventRecorder events(agent->Events(), {"AutoRemoveOfflineVisitor"});
    Feed(
        R"(<r><m tp="803" tm="5" etm="1" wtm="1" vid="k7" vtp="2" vna="Known" ip="1.2.3.4"/></r>)");
    Feed(R"(<r><m tp="803" tm="6" etm="1" wtm="1" vid="new" vtp="2"/></r>)");
    EXPECT_EQ(agent->FindVisitor("k7")->IP, "1.2.3.4");
    EXPECT_EQ(agent->FindVisitor("new"), nullptr);
    EXPECT_EQ(events.calls.size(), 2u);
}

// A name of a megabyte (visitor or operator) is kept as its first characters, so the grid,
// the tab and the tree lay out a few hundred characters instead of the whole text.
TEST_F(Inbound, HugeNamesAreKeptBounded) {
    LogIn("me", true);
    const std::string huge(1 << 20, 'n');
    const std::string kept(Velquin::kNameCharsKept, 'n');
    Feed(R"(<r><m tp="803" tm="1" etm="1" wtm="1" vid="a" vtp="2" vna=")" + huge + R"("/></r>)");
    Feed(R"(<r><m tp="802" tm="2" vid="b" vtp="2" oid="me" stm="1" vna=")" + huge + R"("/></r>)");
    Feed(R"(<r><m tp="804" tm="3" oid="o1" otp="4" sta="1" ona=")" + huge + R"("/></r>)");
    ASSERT_NE(agent->FindVisitor("a"), nullptr);
    ASSERT_NE(agent->FindVisitor("b"), nullptr);
    ASSERT_NE(agent->FindOperator("o1"), nullptr);
    EXPECT_EQ(agent->FindVisitor("a")->GetDisplayName(), kept);
    EXPECT_EQ(agent->FindVisitor("b")->GetDisplayName(), kept);
    EXPECT_EQ(agent->FindVisitor("b")->TrustedName, kept);
    EXPECT_EQ(agent->FindOperator("o1")->Name, kept);
}

// A browsing visitor becomes current while nobody is; a new web visitor (type 0 or 1) asks
// for its details only while some visitor is current, so the first visitor of a login asks
// for none, and neither does one that comes while nobody is current.
TEST_F(Inbound, TheFirstBrowsingVisitorBecomesCurrentAndOnlyLaterWebVisitorsAskForDetails) {
    LogIn("me", true);
    struct Step {
        const char* name;
        bool letGo;  // the operator lets the current visitor go first
        const char* batch;
        std::vector<int32_t> posted;  // the details requests (324) the batch sent
        const char* current;          // "" none
    };
    const Step steps[] = {
        {"the first web visitor of the login",
         false,
         R"(<m tp="803" tm="1" etm="1" wtm="1" vid="a" vtp="0"/>)",
         {},
         "a"},
        {"a second web visitor and a request of type 2",
         false,
         R"(<m tp="803" tm="2" etm="1" wtm="1" vid="b" vtp="1"/><m tp="801" tm="3" etm="1" wtm="1" vid="c" vtp="2"/>)",
         {324},
         "a"},
        {"a browsing visitor of type 3, a known one browsing on",
         false,
         R"(<m tp="803" tm="4" etm="1" wtm="1" vid="d" vtp="3"/><m tp="803" tm="5" etm="1" wtm="1" vid="b" vtp="1"/>)",
         {},
         "a"},
        {"a chat of a new web visitor with a colleague",
         false,
         R"(<m tp="802" tm="6" vid="e" vtp="0" oid="op2" stm="6"/>)",
         {324},
         "a"},
        // Nobody current: a requesting web visitor asks for nothing, and a browsing one
        // becomes current after it was seen, so it asks for nothing either.
        {"nobody current, a web visitor asks for a chat",
         true,
         R"(<m tp="801" tm="7" etm="1" wtm="1" vid="f" vtp="0"/>)",
         {},
         ""},
        {"nobody current, a web visitor browses",
         false,
         R"(<m tp="803" tm="8" etm="1" wtm="1" vid="g" vtp="0"/>)",
         {},
         "g"},
        {"a web visitor browses with g current",
         false,
         R"(<m tp="803" tm="9" etm="1" wtm="1" vid="h" vtp="0"/>)",
         {324},
         "g"},
    };
    MakeOperator("op2", 1);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.letGo) agent->SetCurVisitor(nullptr);
        channel->posted.clear();
        Feed(std::string("<r>") + step.batch + "</r>");
        EXPECT_EQ(channel->PostedCodes(), step.posted);
        const Visitor* current = agent->GetCurVisitor();
        EXPECT_EQ(current ? current->ID : std::string(), step.current);
    }
    ASSERT_NE(agent->FindVisitor("c"), nullptr);
    EXPECT_EQ(agent->FindVisitor("c")->GetState(), 1);
}

// The records of a visitor are asked for once: a chat list naming the visitor leaves the
// mark that they were asked for.
TEST_F(Inbound, AChatListLeavesTheRecordsOfAVisitorAsked) {
    LogIn("me", true);
    Visitor* v = MakeVisitor("v1", 1);
    v->CardRequested = true;
    Feed(
        R"(<r><m tp="802" tm="1700000009000" vid="v1" vtp="0" vna="Ann" oid="me" stm="1700000000000"/></r>)");
    EXPECT_EQ(v->GetState(), 2);
    EXPECT_EQ(v->CardName(), "Ann");
    EXPECT_TRUE(v->CardRequested);
}

// A chat of mine ends: end line, evaluation entry; the current visitor is let go through
// SetCurVisitor so the panes see it.
TEST_F(Inbound, ChatEndQueuesTheEvaluationAndTheLeaveClearsTheCurrentVisitor) {
    LogIn("me", true);
    Feed(Batch("chat_with_me.xml"));
    Velquin::AppConfig::FilterConfig::Instance().SetViewOffline(false);
    Visitor* v = agent->FindVisitor("v1");
    ASSERT_EQ(agent->GetCurVisitor(), v);
    EventRecorder events(agent->Events(), {"WaitForEvalueComing", "DelBalloonMsg",
                                           "CurVisitorChanged", "VisitorOffline"});
    Feed(R"(<r><m tp="806" tm="1700000060000" id="v1" ptp="2"/></r>)");
    EXPECT_EQ(v->CurChat, nullptr);
    ASSERT_EQ(v->PastChats.size(), 1u);
    EXPECT_EQ(v->PastChats[0]->EndTime, 1700000060000);
    EXPECT_EQ(
        Lines(v->PastChats[0]).back(),
        "<font size='3' color='#ff8833'>与访客 Ann &lt;b&gt; 的对话结束于2023-11-15 06:14</font>");
    EXPECT_EQ(agent->WaitingEvaluations.Count(), 1);
    EXPECT_EQ(v->GetState(), 16);
    EXPECT_EQ(agent->GetCurVisitor(), nullptr);
    EXPECT_EQ(events.calls, (std::vector<std::string>{
                                "DelBalloonMsg(\"v1\", 11)", "WaitForEvalueComing(obj, 1, false)",
                                "VisitorOffline(v1)", "CurVisitorChanged()"}));
    // An operator leaving goes offline; an unknown person type changes nothing.
    Operator* op2 = MakeOperator("op2", 1);
    Feed(R"(<r><m tp="806" tm="1" id="op2" ptp="7"/></r>)");
    EXPECT_EQ(op2->Status, 1);
    Feed(R"(<r><m tp="806" tm="1" id="op2" ptp="4"/></r>)");
    EXPECT_EQ(op2->Status, 0);
}

TEST_F(Inbound, RemovalAsksOnlyForOfflineVisitors) {
    MakeVisitor("on", 0);
    MakeVisitor("off", 16);
    EventRecorder events(agent->Events(), {"VisitorDestroyed"});
    events.Then("VisitorDestroyed", [&] { agent->EraseVisitor("off"); });
    Feed(
        R"(<r><m tp="867" tm="1" vid="on"/><m tp="867" tm="1" vid="off"/><m tp="867" tm="1" vid="x"/></r>)");
    EXPECT_EQ(events.calls, std::vector<std::string>{"VisitorDestroyed(off)"});
    EXPECT_NE(agent->FindVisitor("on"), nullptr);
    EXPECT_EQ(agent->FindVisitor("off"), nullptr);
}

TEST_F(Inbound, SmsConversationOpensAndExpiresOnce) {
    EventRecorder events(agent->Events(), {"SmsChatMsg", "SmsChatClosed", "WaitForEvalueComing"});
    // The SMS pane shows a conversation once it is told of it, and drops it when closed.
    events.Then("SmsChatMsg", [&] { agent->FindPhoneVisitor("13800000000")->TreeNode = true; });
    events.Then("SmsChatClosed", [&] { agent->FindPhoneVisitor("13800000000")->TreeNode = false; });
    Feed(Batch("sms.xml"));
    Velquin::PhoneVisitor* phone = agent->FindPhoneVisitor("13800000000");
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->CurActivity, nullptr);
    EXPECT_EQ(phone->SmsCount, 0);
    ASSERT_EQ(phone->History.size(), 1u);
    const auto& items = phone->History[0]->Items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].Kind, 1);
    EXPECT_EQ(items[2].Kind, 0);
    EXPECT_EQ(agent->WaitingEvaluations.Count(), 1);
    EXPECT_EQ(events.calls,
              (std::vector<std::string>{
                  "SmsChatMsg(ph:13800000000, true)", "SmsChatMsg(ph:13800000000, false)",
                  "SmsChatClosed(ph:13800000000)", "WaitForEvalueComing(obj, 1, false)",
                  "SmsChatClosed(ph:13800000000)"}));
}

TEST_F(Inbound, OperatorListAndCounts) {
    LogIn("me", true);
    EventRecorder events(agent->Events(),
                         {"OperatorStatusGroup", "OperatorSkillChange", "OperatorOnline"});
    Feed(R"(<r><m tp="804" tm="1" oid="o1" ona="Lin" otp="4" sta="1" skillID="a|b"/></r>)");
    Feed(R"(<r><m tp="804" tm="2" oid="o1" ona="Lin" otp="4" sta="-1" skillID="b"/></r>)");
    Operator* o1 = agent->FindOperator("o1");
    ASSERT_NE(o1, nullptr);
    EXPECT_EQ(o1->Skills, "b");
    // The own operator, known since the login without skills, leaves "未分组" when its
    // groups arrive.
    Feed(R"(<r><m tp="804" tm="2" oid="me" ona="Me" otp="4" sta="-1" skillID="b"/></r>)");
    EXPECT_EQ(events.calls,
              (std::vector<std::string>{"OperatorStatusGroup(op:o1)", "OperatorOnline(op:o1)",
                                        "OperatorSkillChange(op:o1, [a])",
                                        "OperatorSkillChange(op:me, [未分组])"}));
    // Counts saturate instead of running over.
    Feed(R"(<r><m tp="868" tm="3" oid="o1" sta="0" count="2147483647"/></r>)");
    Feed(
        R"(<r><m tp="868" tm="4" oid="o1" sta="0" count="2147483647"/><m tp="868" tm="4" oid="o1" sta="1"/></r>)");
    EXPECT_EQ(o1->GetChatCount(), 2147483647);
}

// A colleague's console sends its line as HTML in escaped text (older consoles as FONT
// markup); lines are stored as formatted markup, entities decoded once, and what is unsafe
// goes. Content that is markup already and plain text are kept as they are.
TEST_F(Inbound, ColleagueLinesAreStoredAsTheirMarkup) {
    LogIn("me", true);
    MakeOperator("o2", 1);
    struct Case {
        const char* name;
        const char* content;  // the element's content as the server writes it
        const char* stored;   // the line in the log
        const char* notice;   // the text handed to the arriving-line handlers
    } cases[] = {
        {"escaped span",
         "&lt;span "
         "style='font-size:9pt;font-family:宋体'&gt;测试你好&amp;nbsp;&amp;lt;&lt;/span&gt;",
         "<span style=\"font-size:9pt;font-family:宋体\">测试你好&nbsp;&lt;</span>",
         "<span style='font-size:9pt;font-family:宋体'>测试你好&nbsp;&lt;</span>"},
        {"older FONT markup",
         "&lt;FONT style=\"FONT-SIZE: 9pt\" face=宋体 color=#000000&gt;旧版&lt;/FONT&gt;",
         "<font style=\"font-size:9pt\" face=\"宋体\" color=\"#000000\">旧版</font>", nullptr},
        {"a script goes",
         "&lt;b onclick='x()'&gt;hi&lt;/b&gt;&lt;script&gt;alert(1)&lt;/script&gt;", "<b>hi</b>",
         nullptr},
        {"markup sent as elements", "<b>粗</b> &amp;", "<b>粗</b> &amp;", "<b>粗</b> &amp;"},
        {"plain text", "a &lt; b", "a &lt; b", "a < b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent->OperatorChat->Items.clear();
        std::string notice;
        Util::EventBinding binding;
        binding.Bind(agent->Events().OperatorSendMsgToMe,
                     [&](Operator*, bool, const std::string& text) { notice = text; });
        Feed(std::string(R"(<r><m tp="825" tm="5" fid="o2" ttp="4">)") + c.content + "</m></r>");
        ASSERT_EQ(agent->OperatorChat->Items.size(), 1u);
        EXPECT_EQ(agent->OperatorChat->Items[0].Text, c.stored);
        if (c.notice) {
            EXPECT_EQ(notice, c.notice);
        }
    }
}

// Hostile names, lines and links: the stored chat holds no script, no event attribute and
// no link but the console's own.
TEST_F(Inbound, HostileBatchLeavesNoActiveMarkup) {
    LogIn("me", true);
    Feed(Batch("hostile.xml"));
    Visitor* v = agent->FindVisitor("v1");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->CurChat, nullptr);
    const std::string html = v->CurChat->ToHtml();
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_FALSE(std::regex_search(html, std::regex(R"(<[^>]*\son[a-z]+\s*=)", std::regex::icase)))
        << html;
    EXPECT_EQ(html.find("href"), std::string::npos) << "no link but the console's own: " << html;
    EXPECT_EQ(agent->FindVisitor("../../etc"), nullptr);
}

// Notices and control messages, one batch each: the events raised, in order.
TEST_F(Inbound, NoticesRaiseTheirEvents) {
    LogIn("me", true);
    MakeOperator("o2", 1);
    struct Case {
        const char* batch;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {R"(<m tp="722" tm="1" ptm="1" url="http://ad"/>)", {"Advertisement(\"http://ad\")"}},
        {R"(<m tp="820" tm="1" ptm="1" lev="2">hi</m>)", {"Info(1, \"hi\")"}},
        {R"(<m tp="820" tm="1" ptm="1" lev="4">hi</m>)", {}},
        {R"(<m tp="850" tm="1" ln="3"/>)", {"UnReplyLeavewords(\"3\")"}},
        {R"(<m tp="8688" tm="1" id="n1" act="1"/><m tp="8688" tm="2" id="n1" act="1"/>)",
         {"OpNotify(1)", "OpNotify(1)"}},
        {R"(<m tp="8003" tm="1" id="o2" ty="1"/><m tp="8003" tm="1" id="g9" ty="2"/>)",
         {"RemoveOp(op:o2)"}},
        {R"(<m tp="8032" tm="1">bye</m>)", {"ForceQuit(\"bye\")"}},
    };
    for (const Case& c : cases) {
        EventRecorder events(agent->Events(), {"Advertisement", "Info", "UnReplyLeavewords",
                                               "OpNotify", "RemoveOp", "ForceQuit"});
        Feed(std::string("<r>") + c.batch + "</r>");
        EXPECT_EQ(events.calls, c.events) << c.batch;
    }
}

// The server takes the automatic reply over and later switches it off: the reply stops,
// and the server's list and limits stay until its next message.
TEST_F(Inbound, TheServerSwitchesTheAutomaticReplyOffAndNothingElse) {
    auto& replies = Velquin::AutoResponseConfigurator::GetInstance();
    replies.AutoMessage = false;
    Feed(R"(<r><m tp="864" tm="1" ar="1" cwt="0" dt="30" rt="2"><frc>one</frc><src>two</src></m></r>)");
    EXPECT_TRUE(replies.AutoMessage);
    Feed(R"(<r><m tp="864" tm="2" ar="0" cwt="1" dt="5" rt="9"><frc>other</frc></m></r>)");
    EXPECT_FALSE(replies.AutoMessage);
    EXPECT_TRUE(replies.IsServerManaged());
    EXPECT_EQ(replies.Replies(), (std::vector<std::string>{"one", "two", ""}));
    EXPECT_EQ(replies.AutoResponseCount, 2);
    EXPECT_EQ(replies.AutoMessageTimeout, 30);
    EXPECT_FALSE(replies.IsClearWaitTimer);
    Velquin::AutoResponseConfigurator::Shutdown();
}

// The server switches the automatic reply off without ever managing it: it stops for this
// run, and the operator's own switch is what the next save writes, whichever 864 came first.
TEST_F(Inbound, AnAutomaticReplySwitchedOffByTheServerIsSavedAsTheOperatorHadIt) {
    const char* const offOnly = R"(<r><m tp="864" tm="1" ar="0" cwt="1" dt="5" rt="9"/></r>)";
    const char* const onThenOff =
        R"(<r><m tp="864" tm="1" ar="1" cwt="0" dt="30" rt="2"><frc>one</frc></m>)"
        R"(<m tp="864" tm="2" ar="0" cwt="1" dt="5" rt="9"/></r>)";
    const char* const offThenOn =
        R"(<r><m tp="864" tm="1" ar="0" cwt="1" dt="5" rt="9"/>)"
        R"(<m tp="864" tm="2" ar="1" cwt="0" dt="30" rt="2"><frc>one</frc></m></r>)";
    for (const char* batch : {offOnly, onThenOff, offThenOn}) {
        folder->Write("Config.ini", "[AutoResponse]\nAutoMessage=1\nAutoMessageTimeout=45\n");
        auto& replies = Velquin::AutoResponseConfigurator::GetInstance();
        ASSERT_TRUE(replies.AutoMessage);
        Feed(batch);
        if (batch != offThenOn) {
            EXPECT_FALSE(replies.AutoMessage) << batch;
        }
        Velquin::AutoResponseConfigurator::Shutdown();  // saves, as at the end of the run
        Platform::IniFile ini(folder->File("Config.ini"));
        EXPECT_TRUE(ini.ReadBool("AutoResponse", "AutoMessage", false)) << batch;
        EXPECT_EQ(ini.ReadInteger("AutoResponse", "AutoMessageTimeout", 0), 45) << batch;
    }
}

// Level 3: the console is closed from outside; later messages change nothing.
TEST_F(Inbound, ForcedCloseStopsApplyingMessages) {
    LogIn("me", true);
    MakeVisitor("v1", 0);
    EventRecorder events(agent->Events(), {"ForceClose", "MyStatusChanged"});
    Feed(R"(<r><m tp="820" tm="1" ptm="1" lev="3">x</m></r>)");
    EXPECT_FALSE(agent->Active);
    EXPECT_EQ(agent->GetOwnOperator()->Status, 0);
    EXPECT_EQ(channel->deactivations, 1);
    Feed(R"(<r><m tp="803" tm="2" etm="1" wtm="1" vid="v2" vtp="2"/></r>)");
    EXPECT_EQ(agent->FindVisitor("v2"), nullptr);
    EXPECT_EQ(events.calls,
              (std::vector<std::string>{"MyStatusChanged()",
                                        "ForceClose(3, \"被管理员强行关闭或在其它地方登录了\")"}));
}

// Files from a visitor: pictures by their upper-cased extension, a fallback size, web
// addresses only as links, the cancel link a console token; a blocked visitor's file only
// counts.
TEST_F(Inbound, ReceivedFilesMakeSafeLines) {
    LogIn("me", true);
    Visitor* v = MakeVisitor("v1", 2);
    v->SetCardName("Ann");
    OpenChat(*v, agent->GetOwnOperator());
    Feed(
        R"(<r><m tp="835" tm="1" fsz="10" act="0" ptp="2" pid="v1" fna="a.png" furl="https://f/a.png"/></r>)");
    Feed(
        R"x(<r><m tp="835" tm="2" fsz="10" act="0" ptp="2" pid="v1" fna="b.Jpg" furl="javascript:alert(1)"/></r>)x");
    Feed(
        R"(<r><m tp="835" tm="3" fsz="10" act="0" ptp="2" pid="v1" fna="c'.zip" furl="http://f/c"/></r>)");
    const auto& items = v->CurChat->Items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Text,
              "<font size='3' color='#999999'>访客Ann给您传送了一个图片<a target='_blank' "
              "href='https://f/a.png'>\"a.png\"</a></font><br/><a href='https://f/a.png' "
              "target='_blank'><img src='https://f/a.png' border='0' width=280 height=250/></a>");
    EXPECT_EQ(items[1].Text,
              "<font size='3' color='#999999'>访客Ann给您传送了一个图片\"b.Jpg\"</font>");
    ASSERT_EQ(items[2].Links.size(), 1u);
    EXPECT_EQ(items[2].Links[0].Step, "div2");
    EXPECT_NE(agent->FindDecisionLink(items[2].Links[0].Token), nullptr);
    EXPECT_NE(items[2].Text.find("c&#39;.zip"), std::string::npos) << items[2].Text;
    EXPECT_EQ(v->NewMessageCount, 3);

    Velquin::VIDPrevent::GetInstance().Add("v1");
    Feed(
        R"(<r><m tp="835" tm="4" fsz="10" act="0" ptp="2" pid="v1" fna="d.png" furl="http://f/d"/></r>)");
    Velquin::VIDPrevent::GetInstance().Remove("v1");
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(v->NewMessageCount, 4);
}

// Direction controls from outside turn nothing around: in a visitor's line, a colleague's
// line in the chat, a file name and its notice they show as U+FFFD, and each peer line is
// isolated from the lines around it.
TEST_F(Inbound, DirectionControlsInLinesAndFileNamesTurnNothingAround) {
    LogIn("me", true);
    MakeOperator("o2", 1);
    Visitor* v = MakeVisitor("v1", 2);
    v->SetCardName("Ann");
    OpenChat(*v, agent->GetOwnOperator());
    std::string notice;
    Util::EventBinding binding;
    binding.Bind(agent->Events().VisitorSendMsgToMe,
                 [&](Visitor*, const std::string& text, int) { notice = text; });
    const std::string controls[] = {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E",
                                    "\u2066", "\u2067", "\u2068", "\u2069"};
    for (const std::string& control : controls) {
        SCOPED_TRACE(control);
        v->CurChat->Items.clear();
        Feed("<r><m tp=\"813\" tm=\"1\" fid=\"v1\">" + control + "evil</m></r>");
        Feed("<r><m tp=\"835\" tm=\"2\" fsz=\"1\" act=\"0\" ptp=\"2\" pid=\"v1\" fna=\"a" +
             control + "gpj.exe\" furl=\"http://f/a\"/></r>");
        ASSERT_EQ(v->CurChat->Items.size(), 2u);
        EXPECT_EQ(v->CurChat->Items[0].Text, "\uFFFDevil");
        EXPECT_NE(v->CurChat->Items[1].Text.find("\"a\uFFFDgpj.exe\""), std::string::npos)
            << v->CurChat->Items[1].Text;
        EXPECT_EQ(notice, "传送了一个文件:\"a\uFFFDgpj.exe\"。");
        const std::string html = v->CurChat->ToHtml();
        EXPECT_EQ(html.find(control), html.rfind(control))
            << "only the console's own isolating marks remain: " << html;
        EXPECT_NE(html.find("</span><br>\u2068\uFFFDevil\u2069<br>"), std::string::npos) << html;
    }
}

TEST_F(Inbound, CoBrowsingEndAndRemoteSteps) {
    LogIn("me", true);
    Visitor* v = MakeVisitor("v1", 2);
    OpenChat(*v, agent->GetOwnOperator());
    v->CoBrowsing = true;
    EventRecorder events(agent->Events(), {"EndCoBrowser", "HelpBrowseChanged"});
    Feed(R"(<r><m tp="861" tm="1" vid="v1" etp="2"/></r>)");
    EXPECT_FALSE(v->CoBrowsing);
    EXPECT_TRUE(v->CurChat->Items.empty());
    EXPECT_EQ(events.calls.size(), 2u);
    Feed(
        R"(<r><m tp="866" tm="5" vid="v1" step="11" type="1"/><m tp="866" tm="6" vid="v1" step="12" type="0"/><m tp="866" tm="7" vid="v1" step="99" type="0"/></r>)");
    ASSERT_EQ(v->CurChat->Items.size(), 2u);
    EXPECT_EQ(v->CurChat->Items[0].Links.size(), 2u);
    EXPECT_EQ(v->CurChat->Items[0].Text.find("@Pc@"), std::string::npos);
    EXPECT_TRUE(v->CurChat->Items[1].Links.empty());
}

// The library caches: read aside and swapped in whole, a missing file resets the version,
// a damaged one keeps the model, hostile IDs stay inside the folder.
TEST_F(Inbound, LibraryCachesReadAsideAndStayInsideTheirFolder) {
    agent->SetCompanyId("123:4");
    LogIn("88", true);
    EXPECT_EQ(std::filesystem::path(agent->GetCachePath(0)).filename(), "123_4faq.cache");
    EXPECT_EQ(std::filesystem::path(agent->GetCachePath(5)).filename(), "88-123_4PersonFAQ.cache");
    EventRecorder events(agent->Events(), {"FAQChanged"});
    agent->FAQVersion = "7";
    EXPECT_FALSE(agent->Read_Cache_FaqUrlFavorOperatorDepartment(0));
    EXPECT_EQ(agent->FAQVersion, "-1");
    EXPECT_TRUE(events.calls.empty());

    const std::string path = agent->GetCachePath(0);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(std::string(VELQUIN_SESSION_DATA) + "/../knowledge/faq.cache", path);
    ASSERT_TRUE(agent->Read_Cache_FaqUrlFavorOperatorDepartment(0));
    EXPECT_EQ(agent->FAQVersion, "20231219");
    const Velquin::FAQ* loaded = agent->FAQLibrary.get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(events.calls.size(), 1u);

    std::ofstream(path, std::ios::trunc) << "<content><msg tp='816' tm='x";
    EXPECT_FALSE(agent->Read_Cache_FaqUrlFavorOperatorDepartment(0));
    EXPECT_EQ(agent->FAQLibrary.get(), loaded) << "a damaged file keeps the model";
    EXPECT_EQ(agent->FAQVersion, "20231219");
    EXPECT_TRUE(agent->Save_Cache_FaqUrlFavorOperatorDepartment(0));
    EXPECT_TRUE(agent->Read_Cache_FaqUrlFavorOperatorDepartment(0));

    agent->SetCompanyId("../../x");
    const std::string hostile = agent->GetCachePath(0);
    EXPECT_TRUE(hostile.empty() || Velquin::LibraryCache::IsInside(hostile)) << hostile;
}

// A downloaded library file (1128) arrives already read: the GUI thread swaps the library
// the download read in as it is, model and version before the event, as a read of the
// cache does. It reads the cache itself only when the download brought no library of its
// kind or its file is no longer this session's cache.
TEST_F(Inbound, ADownloadedLibraryIsSwappedInAsTheDownloadReadIt) {
    agent->SetCompanyId("c1");
    LogIn("88", true);
    // The cache files hold other versions, so a read of either file shows.
    for (const auto& [type, text] :
         {std::pair{0, "<content><msg tp='816' tm='1' ver='1'/></content>"},
          std::pair{5, "<content><msg tp='848' tm='1' ver='2'/></content>"}}) {
        const std::string path = agent->GetCachePath(type);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::trunc) << text;
    }
    struct Raise {
        std::string event;
        const void* library;  // as raised
        const void* model;    // the session's model then
        std::string version;  // its version then
    };
    std::vector<Raise> raises;
    Util::EventBinding binding;
    binding.Bind(agent->Events().FAQChanged, [&](Velquin::FAQ* library) {
        raises.push_back({"FAQChanged", library, agent->FAQLibrary.get(), agent->FAQVersion});
    });
    binding.Bind(agent->Events().PersonFAQChanged, [&](Velquin::PersonFAQ* library) {
        raises.push_back(
            {"PersonFAQChanged", library, agent->PersonFAQLibrary.get(), agent->PersonFAQVersion});
    });

    enum class Handed { Own, None, OtherKind, OtherSession };
    struct Case {
        const char* name;
        int ft;
        Handed handed;
        const char* event;
        const char* version;  // "9": the handed library's; else the cache file's
    };
    const Case cases[] = {
        {"company FAQ read by the download", 0, Handed::Own, "FAQChanged", "9"},
        {"personal FAQ read by the download", 1, Handed::Own, "PersonFAQChanged", "9"},
        {"no library handed", 0, Handed::None, "FAQChanged", "1"},
        {"a library of the other kind", 1, Handed::OtherKind, "PersonFAQChanged", "2"},
        {"the file of another session", 0, Handed::OtherSession, "FAQChanged", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int type =
            c.ft == 0 ? Velquin::LibraryCache::kCompanyFaq : Velquin::LibraryCache::kPersonFaq;
        auto downloaded = std::make_unique<Velquin::DownloadedLibrary>();
        downloaded->message = std::make_unique<Velquin::FaqFileMsg>();
        downloaded->message->ft = c.ft;
        downloaded->message->localPath = c.handed == Handed::OtherSession
                                             ? Velquin::LibraryCache::Path(type, "c2", "88")
                                             : agent->GetCachePath(type);
        const bool personal = (c.ft == 1) != (c.handed == Handed::OtherKind);
        if (personal) {
            auto library = std::make_unique<Velquin::PersonFAQ>();
            library->ver = "9";
            library->AddEntry(*library->AddRootFolder())->ft = "mine";
            downloaded->library = std::move(library);
        } else {
            auto library = std::make_unique<Velquin::FAQ>();
            library->ver = "9";
            library->AddEntry(*library->AddRootFolder())->ft = "ours";
            downloaded->library = std::move(library);
        }
        if (c.handed == Handed::None) downloaded->library.reset();
        const void* handed = downloaded->library.get();

        raises.clear();
        Platform::Message message(Platform::Msg::kFaqFile, std::move(downloaded));
        EXPECT_TRUE(agent->HandleSessionMessage(message));
        ASSERT_EQ(raises.size(), 1u);
        EXPECT_EQ(raises[0].event, c.event);
        EXPECT_EQ(raises[0].library, raises[0].model) << "the model is swapped in first";
        EXPECT_EQ(raises[0].version, c.version) << "the version is set before the event";
        if (c.handed == Handed::Own) {
            EXPECT_EQ(raises[0].library, handed) << "the handed library is used as it is";
        } else {
            EXPECT_NE(raises[0].library, handed);
        }
    }
}

// Browsing visitors and those the chat lists of colleagues bring (thousands in a busy
// console) hold no rarely used part, and share their repeated texts; a trusted visitor's
// details make the part and reach the grid's fields.
TEST_F(Inbound, OnlyVisitorsWithRareDetailsHoldThem) {
    LogIn("me", true);
    MakeOperator("op2", 1);
    const std::string place = R"( cou="中国" pvc="江苏" ct="苏州" lan="zh-cn")";
    Feed(
        R"(<r><m tp="803" tm="1" etm="1" wtm="1" vid="b1" vtp="2" vna="访客1")" + place +
        R"(/><m tp="817" tm="2" vid="b1" act="0" url="http://www.example.com/list.html" na="产品中心" ser="baidu" key="手机" ref="http://www.example.com/" cn=""/></r>)");
    Feed(
        R"(<r><m tp="802" tm="3" vid="c1" vna="访客2" vtp="3" oid="op2" stm="1" ip="1.2.3.4")" +
        place +
        R"( mid="rec-c1" q="" enterUrl="http://www.example.com/list.html" ser="baidu" key="手机" ref="http://www.example.com/" alias="示例网店" page="" shopid="s1" cn="" lna="" channelType="web" versionCode="1" poid=""/></r>)");
    const Visitor none("none");  // its detail part is the shared empty one
    Visitor* browsing = agent->FindVisitor("b1");
    Visitor* chatting = agent->FindVisitor("c1");
    ASSERT_TRUE(browsing && chatting && chatting->CurChat);
    for (const Visitor* v : {browsing, chatting}) {
        EXPECT_EQ(&v->Details(), &none.Details()) << v->ID;
        EXPECT_EQ(v->City, "苏州") << v->ID;
        EXPECT_EQ(v->Language, "zh-cn") << v->ID;
    }
    EXPECT_EQ(chatting->CardName(), "访客2");
    EXPECT_EQ(browsing->City.data(), chatting->City.data()) << "one pooled copy";
    EXPECT_EQ(chatting->ServerUrl.data(), browsing->ServerUrl.data());

    Feed(
        R"(<r><m tp="844" tm="4" vid="c1" vna="Known" uid="u2" city="SZ" ty="vip" corp="ACME" lna="known" lty="t" products="p1" usermemo="memo" installaddr="addr" certificatenum="c123" business="sale#" gra="5" bs="1"/></r>)");
    EXPECT_NE(&chatting->Details(), &none.Details());
    EXPECT_EQ(std::make_tuple(chatting->Details().Corp, chatting->Details().TrustedCity,
                              chatting->Details().TrustLevel, chatting->Details().Business),
              std::make_tuple(std::string("ACME"), std::string("SZ"), 5, std::string("sale")));
    EXPECT_EQ(&browsing->Details(), &none.Details());
}

// The pictures whose lines a file notice adds are told by their addresses, as the server
// sent them, for the chat pages to show: a visitor's and a colleague's; other files, a
// blocked visitor's picture and a picture without a line are not.
TEST_F(Inbound, PicturesOfFileNoticesAreToldByTheirAddresses) {
    LogIn("me", true);
    MakeOperator("o2", 1);
    Visitor* v = MakeVisitor("v1", 2);
    OpenChat(*v, agent->GetOwnOperator());
    MakeVisitor("v2", 2);  // no chat: no line
    std::vector<std::string> told;
    Util::EventBinding binding;
    binding.Bind(agent->Events().PictureDelivered,
                 [&](const std::string& url) { told.push_back(url); });
    Feed(
        R"(<r><m tp="835" tm="1" fsz="10" act="0" ptp="2" pid="v1" fna="a.PNG" furl="https://f/r/a.png?id=1&amp;n=2"/></r>)");
    Feed(
        R"(<r><m tp="835" tm="2" fsz="10" act="0" ptp="2" pid="v1" fna="c.zip" furl="http://f/c.png"/></r>)");
    Feed(
        R"(<r><m tp="835" tm="3" fsz="10" act="0" ptp="2" pid="v2" fna="e.png" furl="http://f/e.png"/></r>)");
    Feed(
        R"(<r><m tp="835" tm="4" fsz="10" act="0" ptp="4" pid="o2" fna="b.gif" furl="http://f/o/b.gif"/></r>)");
    Velquin::VIDPrevent::GetInstance().Add("v1");
    Feed(
        R"(<r><m tp="835" tm="5" fsz="10" act="0" ptp="2" pid="v1" fna="d.png" furl="http://f/d.png"/></r>)");
    Velquin::VIDPrevent::GetInstance().Remove("v1");
    EXPECT_EQ(told, (std::vector<std::string>{"https://f/r/a.png?id=1&n=2", "http://f/o/b.gif"}));
}

}  // namespace
}  // namespace Kestrum::Test
