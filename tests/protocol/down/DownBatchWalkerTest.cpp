// The walk of a long-poll batch: time stamps, the skill list first, delivery by ascending
// code with group objects, the repair path and dropped elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "DownTestSupport.h"
#include "protocol/down/AttributeReader.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/DownBatchWalker.h"
#include "protocol/down/DownMessageFactory.h"
#include "protocol/down/InstantTyping.h"
#include "protocol/down/SKILLS.h"
#include "protocol/down/SurferInfo.h"
#include "protocol/down/TracingInfo.h"
#include "protocol/down/WaitForAcceptInfo.h"
#include "util/Loger.h"

using namespace Kestrum::Velquin;
using Delivery = DownBatchCollector::Delivery;
using Kestrum::Test::As;
using Kestrum::Test::CollectBatch;
using Kestrum::Test::DeliveredCodes;
using Kestrum::Test::LogCapture;

namespace {

// Counts the waits for the main window.
class CountingSink : public DownBatchCollector {
public:
    CountingSink() : DownBatchCollector("http://srv") {}
    void WaitForMainWindow() override { ++waits; }
    int waits = 0;
};

// A library message as the canned-knowledge layer will register it.
class LibraryMessage : public LMDownMessage {
public:
    explicit LibraryMessage(int32_t tp) : LMDownMessage(tp) {}
    void ContinueRestore(const DownElement& node) override {
        ver = AttributeReader(node, "LibraryMessage").Text("ver");
    }
    std::string ver;
};

std::vector<Delivery> Deliveries(const DownBatchCollector& batch) {
    std::vector<Delivery> out;
    for (const auto& item : batch.items) out.push_back(item.delivery);
    return out;
}

}  // namespace

TEST(DownBatchWalker, DeliversByAscendingCodeWithGroupsAndKeepsTheLastTm) {
    LogCapture log;
    auto batch =
        CollectBatch(R"(<r><m tp="813" tm="5" fid="a"/><m tp="802" tm="6" stm="1" vid="v"/>)"
                     R"(<m tp="813" tm="7" fid="b"/></r>)");
    ASSERT_FALSE(batch->error);
    EXPECT_EQ(batch->lastMsgTime, 7);
    EXPECT_EQ(DeliveredCodes(*batch), (std::vector<int32_t>{802, 813, 813}));
    EXPECT_EQ(As<ChaterInfoGroup>(*batch, 0).items.size(), 1u);
    EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, 1).GetTm(), 5);
    EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, 2).GetTm(), 7);
    for (const auto& item : batch->items) EXPECT_EQ(item.message->GetServerUrl(), "http://srv");
    EXPECT_EQ(batch->checkedCodes, (std::vector<int32_t>{813, 813}))
        << "no pause check follows a group";
    EXPECT_EQ(log.Count("[debug]  recive downmessage to handle   "), 1);
    EXPECT_EQ(log.Count("[error]  ReceiveMsg::   <r><m tp=\"813\""), 1);
}

// Codes given in falling order, a few or more than a batch usually holds: every element is
// handled by ascending code (negative codes first) and in document order within a code.
TEST(DownBatchWalker, OrdersAnyNumberOfCodesAndKeepsDocumentOrderWithinACode) {
    for (int distinct : {3, 40}) {
        std::string xml = "<r>";
        std::vector<int32_t> expected;
        int64_t tm = 0;
        for (int i = distinct; i >= 0; --i) {
            const int32_t code = i == 0 ? -5 : 2000 + i;
            for (int32_t tp : {code, 813}) {
                xml += "<m tp=\"" + std::to_string(tp) + "\" tm=\"" + std::to_string(++tm) +
                       "\" fid=\"f\"/>";
                expected.push_back(tp);
            }
        }
        auto batch = CollectBatch(xml + "</r>");
        ASSERT_FALSE(batch->error) << distinct;
        std::stable_sort(expected.begin(), expected.end());
        EXPECT_EQ(batch->checkedCodes, expected) << distinct;
        ASSERT_EQ(batch->items.size(), static_cast<size_t>(distinct + 1)) << distinct;
        for (size_t i = 0; i < batch->items.size(); ++i)
            EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, i).GetTm(), 2 * static_cast<int64_t>(i) + 2)
                << distinct << " line " << i;
    }
}

TEST(DownBatchWalker, SkillListsGoFirstInDocumentOrder) {
    CountingSink sink;
    std::string reply =
        R"(<r><m tp="801" tm="1" etm="1" wtm="1"/><m tp="852" tm="2"><s id="a" sta="1"/></m>)"
        R"(<m tp="852" tm="3"><s id="b" sta="1"/></m></r>)";
    sink.Collect(reply);
    ASSERT_FALSE(sink.error);
    EXPECT_EQ(DeliveredCodes(sink), (std::vector<int32_t>{852, 852, 801}));
    EXPECT_EQ(Deliveries(sink), (std::vector<Delivery>{Delivery::kSkillsAtOnce,
                                                       Delivery::kSkillsAtOnce, Delivery::kSend}));
    EXPECT_EQ(As<SKILLS>(sink, 0).skills.GetKey(0), "a");
    EXPECT_EQ(As<SKILLS>(sink, 1).skills.GetKey(0), "b");
    EXPECT_EQ(sink.items[0].message->GetServerUrl(), "");
    EXPECT_EQ(sink.waits, 3) << "before each skill list and before pass 2";
}

TEST(DownBatchWalker, CodesWithoutClassAdvanceTheTimeAndStillGetTheirCheck) {
    auto batch =
        CollectBatch(R"(<r><m tp="845" tm="10"/><m tp="999" tm="11"/><m tp="818" tm="12" vid="v"/>)"
                     R"(<m tp="816" tm="13"/></r>)");
    ASSERT_FALSE(batch->error);
    EXPECT_EQ(batch->lastMsgTime, 13);
    EXPECT_EQ(DeliveredCodes(*batch), (std::vector<int32_t>{818}));
    EXPECT_EQ(batch->checkedCodes, (std::vector<int32_t>{816, 818, 845, 999}));
}

TEST(DownBatchWalker, LibraryCodesArePostedOnceRegistered) {
    for (int32_t tp : {816, 847})
        DownMessageFactory::Register(tp, [tp] { return std::make_unique<LibraryMessage>(tp); });
    auto batch = CollectBatch(R"(<r><m tp="847" tm="1" ver="2"/><m tp="816" tm="2" ver="1"/></r>)");
    for (int32_t tp : {816, 847}) DownMessageFactory::Unregister(tp);
    ASSERT_FALSE(batch->error);
    EXPECT_EQ(DeliveredCodes(*batch), (std::vector<int32_t>{816, 847}));
    EXPECT_EQ(Deliveries(*batch), (std::vector<Delivery>{Delivery::kPost, Delivery::kSend}));
    EXPECT_EQ(As<LibraryMessage>(*batch, 0).ver, "1");
}

// A node that cannot be read is skipped alone and logged; the time stamp follows the nodes
// whose `tp` and `tm` read as numbers.
TEST(DownBatchWalker, UnreadableNodeIsSkippedAloneAndTheRestDelivered) {
    const struct {
        const char* name;
        const char* reply;
        int64_t lastMsgTime;
        std::vector<int32_t> delivered;
        std::vector<int32_t> checked;
        const char* logged;
    } cases[] = {
        {"tm not a number",
         R"(<r><m tp="852" tm="1"/><m tp="813" tm="2"/><m tp="813" tm="12x4"/><m tp="852" tm="4"/></r>)",
         4,
         {852, 852, 813},
         {813},
         "[error]  ReceivingLiveMessageAgent.ParseToSendLiveMessage   skipped node 3 of the "
         "batch: its tm \"12x4\" is missing or not a number"},
        {"tm missing on the last",
         R"(<r><m tp="813" tm="1"/><m tp="813" tm="2"/><m tp="999" vid="x"/></r>)",
         2,
         {813, 813},
         {813, 813},
         "[error]  ReceivingLiveMessageAgent.ParseToSendLiveMessage   skipped node 3 of the "
         "batch: its tm \"\" is missing or not a number"},
        {"tp missing: no message, so no time stamp either",
         R"(<r><m tp="813" tm="1"/><m tm="2"/></r>)",
         1,
         {813},
         {813},
         "[error]  ReceivingLiveMessageAgent.ParseToSendLiveMessage   skipped node 2 of the "
         "batch: its tp \"\" is missing or not a number"},
        {"comment between messages",
         R"(<r><m tp="813" tm="1"/><!--c--><m tp="813" tm="3"/></r>)",
         3,
         {813, 813},
         {813, 813},
         "skipped node 2 of the batch: its tm"},
        {"failing skill list",
         R"(<r><m tp="813" tm="1"/><m tp="852" tm="2"><s sta="?"/></m></r>)",
         2,
         {813},
         {813},
         "[error]  ReceivingLiveMessageAgent.ParseToSendLiveMessage   Parse a node of the down "
         "xml document with an exception,just ignore it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto batch = CollectBatch(c.reply);
        EXPECT_FALSE(batch->error.has_value());
        EXPECT_EQ(batch->lastMsgTime, c.lastMsgTime);
        EXPECT_EQ(DeliveredCodes(*batch), c.delivered);
        EXPECT_EQ(batch->checkedCodes, c.checked);
        EXPECT_EQ(log.Count(c.logged), 1);
    }
    auto none = CollectBatch(R"(<r><m tp="813" tm="x"/><m tp="813"/></r>)");
    EXPECT_EQ(none->lastMsgTime, -1) << "no time stamp without a numeric tm";
    EXPECT_TRUE(none->items.empty());
}

TEST(DownBatchWalker, FailingGroupEntryIsDroppedAlone) {
    LogCapture log;
    auto batch = CollectBatch(R"(<r><m tp="813" tm="1"/><m tp="802" tm="2" stm="1" vid="a"/>)"
                              R"(<m tp="802" tm="3" vid="b"/><m tp="801" tm="4" etm="1" wtm="1"/>)"
                              R"(<m tp="804" tm="5" otp="x"/></r>)");
    ASSERT_FALSE(batch->error.has_value());
    EXPECT_EQ(DeliveredCodes(*batch), (std::vector<int32_t>{801, 802, 813}))
        << "a group without one good entry is not sent";
    const auto& group = As<ChaterInfoGroup>(*batch, 1);
    ASSERT_EQ(group.items.size(), 1u);
    EXPECT_EQ(group.items[0].vid, "a");
    EXPECT_EQ(log.Count("[error]  recive message error '' is not a valid integer value   "), 1);
}

TEST(DownBatchWalker, FailingElementIsDroppedAndTheRestDelivered) {
    LogCapture log;
    auto batch = CollectBatch(
        R"(<r><m tp="820" tm="1" lev="1" ptm="1"><![CDATA[x]]></m>)"
        R"(<m tp="820" tm="2" lev="2" ptm="1">ok</m><m tp="813" tm="3" fid="f"/></r>)");
    ASSERT_FALSE(batch->error);
    EXPECT_EQ(DeliveredCodes(*batch), (std::vector<int32_t>{813, 820}));
    EXPECT_EQ(batch->checkedCodes, (std::vector<int32_t>{813, 820})) << "none for the failed one";
    EXPECT_EQ(log.Count("[error]  ReceivingLiveMessageAgent.ParseToSendLiveMessage   Parse a node "
                        "of the down xml document with an exception,just ignore it"),
              1);
    EXPECT_EQ(
        log.Count("[error]  recive message error Element does not contain a single text node   "),
        1);
}

TEST(DownBatchWalker, RepairedReplyIsWalkedAndReplacesTheCallersText) {
    LogCapture log;
    std::string reply = Kestrum::Test::Fixture("batch-repair.xml");
    DownBatchCollector batch("http://srv");
    EXPECT_TRUE(DownBatchWalker::Walk(reply, batch)) << "pass 2 ran to its end";
    EXPECT_FALSE(batch.recovered);
    EXPECT_EQ(DeliveredCodes(batch), (std::vector<int32_t>{813, 818}));
    EXPECT_EQ(As<ChaterToOperatorMsg>(batch, 0).fid, "v1");
    EXPECT_EQ(reply.find("&eacute;"), std::string::npos) << "the reply holds the repaired text";
    EXPECT_EQ(log.Count("[debug]  ParseToSendLiveMessage exception e ====   Reference to undefined "
                        "entity 'ldquo'."),
              1);
    EXPECT_EQ(
        log.Count("[debug]  ParseToSendLiveMessage after Utf8ToAnsi&unescape&AnsiToUtf8 lm ===="),
        1);
}

// Typographic quotes in a value come out as double quotes of the value: they neither end
// it (which broke the batch) nor let a visitor's text add attributes.
TEST(DownBatchWalker, RepairedQuotesStayInsideTheirValue) {
    std::string reply =
        "<msgs><m tp=\"817\" tm=\"5\" vid=\"v1\" act=\"0\" na=\"&ldquo;促销&rdquo;&eacute;\"/>"
        "<m tp=\"803\" tm=\"6\" vid=\"v2\" vna=\"a&rdquo; vtp=&rdquo;9\" vtp=\"1\" etm=\"1\" "
        "tms=\"1\"/></msgs>";
    DownBatchCollector batch("http://srv");
    EXPECT_TRUE(DownBatchWalker::Walk(reply, batch));
    ASSERT_EQ(DeliveredCodes(batch), (std::vector<int32_t>{803, 817}));
    EXPECT_EQ(As<SurferInfo>(batch, 0).vna, "a\" vtp=\"9");
    EXPECT_EQ(As<SurferInfo>(batch, 0).vtp, 1);
    EXPECT_EQ(As<TracingInfo>(batch, 1).na, "\"促销\"");
}

// The reply is logged with session IDs and other secrets masked, as sent and repaired.
TEST(DownBatchWalker, TheLoggedReplyHidesSecrets) {
    LogCapture log;
    std::string reply =
        "<r><m tp=\"817\" tm=\"1\" vid=\"v\" act=\"0\" "
        "url=\"http://x/a.jsp;jsessionid=SECRET1\" na=\"&eacute;\"/></r>";
    DownBatchCollector batch("http://srv");
    EXPECT_TRUE(DownBatchWalker::Walk(reply, batch));
    EXPECT_EQ(log.Count("ReceiveMsg::"), 1);
    EXPECT_EQ(log.Count("lm ===="), 1);
    EXPECT_EQ(log.Text().find("SECRET1"), std::string::npos);
    EXPECT_EQ(As<TracingInfo>(batch, 0).url, "http://x/a.jsp;jsessionid=SECRET1")
        << "the message itself keeps it";
}

// A reply that loads neither as it is nor repaired, and whose only other message is whole:
// that one is delivered alone, and the broken one is logged and skipped.
TEST(DownBatchWalker, AReplyThatNeverLoadsDeliversItsWholeMessagesAlone) {
    LogCapture log;
    CountingSink sink;
    std::string reply = Kestrum::Test::Fixture("batch-broken.xml");
    EXPECT_TRUE(DownBatchWalker::Walk(reply, sink));
    EXPECT_FALSE(sink.recovered);
    EXPECT_EQ(DeliveredCodes(sink), (std::vector<int32_t>{818}));
    EXPECT_EQ(sink.lastMsgTime, 9102);
    EXPECT_EQ(log.Count("[error]  消息解析错误,请检查您的防火墙设置和网络连接信息   Reference to "
                        "undefined entity 'nbsp'."),
              1);
    EXPECT_EQ(log.Count("skipped a broken message of the batch"), 1);
}

// The messages of a reply that fails to load as one document are found in its text, and
// each that is whole by itself is delivered, wherever the broken one stands; one the reply
// ends inside of is not taken, and without a whole one the time stamp is recovered from
// the raw text.
TEST(DownBatchWalker, EveryMessageWholeByItselfOfABrokenReplyIsDelivered) {
    struct Row {
        const char* name;
        std::string reply;
        std::vector<std::string> lines;  // fid of the chat lines delivered, in order
        int64_t lastMsgTime;             // -1: none delivered, the raw text recovered from
    };
    const auto line = [](const char* fid, int tm, const std::string& content = {}) {
        const std::string head =
            "<m tp=\"813\" tm=\"" + std::to_string(tm) + "\" fid=\"" + fid + "\"";
        return content.empty() ? head + "/>" : head + ">" + content + "</m>";
    };
    const Row rows[] = {
        {"an element left open inside a message in the middle",
         "<r>" + line("a", 1) + line("b", 2, "x <b>bold") + line("c", 3) + line("d", 4, "y") +
             "</r>",
         {"a", "c", "d"},
         4},
        {"a stray \"<\" in a message's text",
         "<r>" + line("a", 1, "1 < 2") + line("b", 2) + "</r>",
         {"b"},
         2},
        {"a stray end tag in a message",
         "<r>" + line("a", 1, "x</i>") + line("b", 2) + "</r>",
         {"b"},
         2},
        {"whole messages holding markup, a quoted \">\" and a section with an end tag",
         "<r>" + line("a", 1, "<b>x</b>") + line("b", 2, "<i>") +
             "<m tp=\"813\" tm=\"3\" fid=\"c>/\"/>" + line("d", 4, "<![CDATA[</m>]]>") +
             "<!-- </r> -->" + line("e", 5) + "</r>",
         {"a", "c>/", "d", "e"},
         5},
        {"a broken message, whole ones, then one the reply ends inside of",
         R"(<?xml version="1.0"?><msgs>)" + line("a", 1, "<b>") + line("b", 2) +
             R"(<m tp="813" tm="3" fid="c"><b>x</b)",
         {"b"},
         2},
        {"a message the root closes while it is open swallows nothing before it",
         "<r>" + line("a", 1) + "<m tp=\"813\" tm=\"2\" fid=\"b\"><b>x</r>",
         {"a"},
         1},
        {"a comment left open that a later message's comment closes, as a parser reads it",
         "<r>" + line("a", 1) + line("b", 2, "x <!-- y") + line("c", 3) +
             line("d", 4, "<!-- z -->") + line("e", 5, "<i>") + "</r>",
         {"a", "b"},
         2},
        {"a whole message holding an element of its own name",
         "<r>" + line("a", 1, "<m x=\"1\"/>t") + line("b", 2, "<i>") + line("c", 3) + "</r>",
         {"a", "c"},
         3},
        {"no message whole by itself",
         "<r>" + line("a", 1, "<b>") + "<m tp=\"813\" tm=\"2",
         {},
         -1},
        {"a comment left open before the root",
         "<!-- draft <r>" + line("a", 1) + line("b", 2, "<i>") + "</r>",
         {"a"},
         1},
        {"a document type left open at the start",
         "<r><!DOCTYPE r [ <!ENTITY x \"y\">" + line("a", 1) + line("b", 2) + "</r>",
         {"a", "b"},
         2},
        {"an element of another name left open at the start and between messages",
         "<r><x>" + line("a", 1) + "<br>" + line("b", 2, "<b>t</b>") + line("c", 3) + "</r>",
         {"a", "b", "c"},
         3},
        {"a comment left open after the last message",
         "<r>" + line("a", 1) + "<!-- </r>",
         {"a"},
         1},
    };
    for (const Row& row : rows) {
        for (const auto reader :
             {DownBatchWalker::Reader::kFastWhenPossible, DownBatchWalker::Reader::kParserOnly}) {
            SCOPED_TRACE(std::string(row.name) +
                         (reader == DownBatchWalker::Reader::kParserOnly ? ", parser" : ""));
            CountingSink sink;
            std::string reply = row.reply;
            EXPECT_EQ(DownBatchWalker::Walk(reply, sink, reader), !row.lines.empty());
            EXPECT_EQ(sink.recovered, row.lines.empty());
            std::vector<std::string> lines;
            for (const auto& item : sink.items)
                lines.push_back(dynamic_cast<const ChaterToOperatorMsg&>(*item.message).fid);
            EXPECT_EQ(lines, row.lines);
            EXPECT_EQ(sink.lastMsgTime, row.lastMsgTime);
        }
    }
}

// Markup inside a chat line is the line's content, even where it reads as messages: the
// messages of a batch are the elements at its top, in a reply that loads (read by either
// reader) and in one that is split because a broken line beside it keeps it from loading.
TEST(DownBatchWalker, MessagesInsideALineAreThatLinesContent) {
    constexpr int64_t kLessThanADay = 86'000'000;
    const struct {
        const char* name;
        std::string inner;
    } shapes[] = {
        {"a forced quit", R"(<m tp="8032" tm="9">bye</m>)"},
        {"another visitor's line", R"(<m tp="813" tm="9" fid="other"><b>hi</b></m>)"},
        {"a time stamp most of a day ahead",
         R"(<m tp="813" tm=")" + std::to_string(2 + kLessThanADay) + R"(" fid="a"/>)"},
    };
    const std::string broken = R"(<m tp="813" tm="1" fid="x">x <b>bold</m>)";
    for (const auto& shape : shapes) {
        for (const bool loads : {true, false}) {
            for (const auto reader : {DownBatchWalker::Reader::kFastWhenPossible,
                                      DownBatchWalker::Reader::kParserOnly}) {
                SCOPED_TRACE(std::string(shape.name) + (loads ? "" : ", beside a broken line") +
                             (reader == DownBatchWalker::Reader::kParserOnly ? ", parser" : ""));
                std::string reply = "<r>" + (loads ? std::string() : broken) +
                                    R"(<m tp="813" tm="2" fid="a">see )" + shape.inner +
                                    R"(</m><m tp="813" tm="3" fid="z">next</m></r>)";
                CountingSink sink;
                EXPECT_TRUE(DownBatchWalker::Walk(reply, sink, reader));
                EXPECT_FALSE(sink.recovered);
                EXPECT_EQ(DeliveredCodes(sink), (std::vector<int32_t>{813, 813}));
                std::vector<std::pair<std::string, std::string>> lines;  // visitor and content
                for (const auto& item : sink.items) {
                    if (const auto* line =
                            dynamic_cast<const ChaterToOperatorMsg*>(item.message.get()))
                        lines.emplace_back(line->fid, line->text);
                }
                EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{
                                     {"a", "see " + shape.inner}, {"z", "next"}}));
                EXPECT_EQ(sink.lastMsgTime, 3) << "the time stamps inside a line are its content";
            }
        }
    }
}

// Nothing that a chat line holds is delivered from a reply that does not load either,
// whatever else in the reply is broken: not a message hidden in its comment, CDATA section
// or quoted value, not the elements of another name with a `tm` it holds (more of them than
// the reply has lines), not the whole message inside a line that leaves a tag of its own
// open, not a message inside an element of another name; nor does any of their time stamps
// move lastMsgTime. A reply of one bare message that loads is that one line.
TEST(DownBatchWalker, NothingALineHoldsIsDeliveredWhenTheReplyDoesNotLoad) {
    const std::string t = "1765500001000";
    const std::string ahead = std::to_string(1765500001000 + 86'000'000);  // under a day
    const std::string quit = R"(<m tp="8032" tm="1765500002000">b</m>)";
    const std::string other = R"(<m tp="813" tm="1765500002000" fid="other">hi</m>)";
    const auto line = [&](const std::string& fid, const std::string& content) {
        return R"(<m tp="813" tm=")" + t + R"(" fid=")" + fid + R"(">)" + content + "</m>";
    };
    const std::string w = R"(<m tp="813" tm="1765500003000" fid="w">w</m>)";
    std::string fiveQuits;
    for (int i = 0; i < 5; ++i) fiveQuits += R"(<i tp="8032" tm=")" + ahead + R"(">x</i>)";
    const struct {
        const char* name;
        std::string reply;
        std::vector<std::string> lines;  // the fid of each chat line delivered
        int64_t lastMsgTime;
    } rows[] = {
        {"(a) a message in a comment",
         "<r>" + line("v", "a<!--" + quit + "-->") + "<x></r>",
         {"v"},
         1765500001000},
        {"(a) in a CDATA section",
         "<r>" + line("v", "a<![CDATA[" + quit + "]]>") + "<x></r>",
         {"v"},
         1765500001000},
        {"(a) in a quoted value",
         "<r>" + line("v", "<img alt='" + quit + "'/>") + "<x></r>",
         {"v"},
         1765500001000},
        {"(a) another visitor's line in a comment",
         "<r>" + line("v", "a<!--" + other + "-->") + "<x></r>",
         {"v"},
         1765500001000},
        {"(b) more elements of one other name with a `tm` than lines",
         "<r>" + line("v", R"(a<i tm=")" + ahead + R"("/><i tm=")" + ahead + R"("/>)") + "<x></r>",
         {"v"},
         1765500001000},
        {"(b) five forced quits in a reply of three lines",
         "<r>" + line("v", fiveQuits) + line("v2", "b") + w + "<x></r>",
         {"v", "v2", "w"},
         1765500003000},
        {"(c) a line that leaves a tag of its own open and holds a forced quit",
         R"(<m tp="813" tm="42" fid="a">see <b>x <m tp="8032" tm="50">bye</m></m>)" + w,
         {"w"},
         1765500003000},
        {"(c) and another visitor's line",
         R"(<m tp="813" tm="42" fid="a">see <b>x <m tp="813" tm="50" fid="other">hi</m></m>)" + w,
         {"w"},
         1765500003000},
        {"(c) and a line a day ahead",
         R"(<m tp="813" tm="42" fid="a">see <b>x <m tp="813" tm=")" + ahead +
             R"(" fid="a">hi</m></m>)" + w,
         {"w"},
         1765500003000},
        {"(d) an element of another name whose tags balance holding a message",
         "<r>" + line("v", "a") + "<k>x" + quit + "</k><x></r>",
         {"v"},
         1765500001000},
        {"(e) one bare message holding a message", line("v", "o " + quit), {"v"}, 1765500001000},
    };
    for (const auto& row : rows) {
        for (const auto reader :
             {DownBatchWalker::Reader::kFastWhenPossible, DownBatchWalker::Reader::kParserOnly}) {
            SCOPED_TRACE(std::string(row.name) +
                         (reader == DownBatchWalker::Reader::kParserOnly ? ", parser" : ""));
            CountingSink sink;
            std::string reply = row.reply;
            EXPECT_TRUE(DownBatchWalker::Walk(reply, sink, reader));
            std::vector<int32_t> codes(row.lines.size(), 813);
            EXPECT_EQ(DeliveredCodes(sink), codes);
            std::vector<std::string> lines;
            for (const auto& item : sink.items) {
                if (const auto* chat = dynamic_cast<const ChaterToOperatorMsg*>(item.message.get()))
                    lines.push_back(chat->fid);
            }
            EXPECT_EQ(lines, row.lines);
            EXPECT_EQ(sink.lastMsgTime, row.lastMsgTime);
        }
    }
    // The bare message is delivered with everything it holds as its content.
    CountingSink sink;
    std::string reply = line("v", "o " + quit);
    ASSERT_TRUE(DownBatchWalker::Walk(reply, sink));
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(dynamic_cast<const ChaterToOperatorMsg&>(*sink.items[0].message).text, "o " + quit);
}

// A batch root with attributes of its own (a `tm` stamped on the batch, empty or a day
// ahead, a version, a `tp` alone, a `tp` and a `tm` that are no numbers) still holds the
// messages, whatever its name: each line is delivered and lastMsgTime is the last line's,
// whether the reply loads or is split beside a broken piece after its first line or its
// last. Only a root with a numeric `tp` and `tm` is one bare line. An element that is no
// message (a root inside another element, one never closed) gives no time stamp: the lines
// it holds are not delivered, and lastMsgTime does not pass them.
TEST(DownBatchWalker, ABatchRootWithAttributesOfItsOwnHoldsTheMessages) {
    const std::string ahead = std::to_string(1765500003000 + 90'000'000);  // over a day
    const std::string first = R"(<m tp="813" tm="1765500001000" fid="a">a</m>)";
    const std::string others = R"(<m tp="813" tm="1765500002000" fid="b">b</m>)"
                               R"(<m tp="813" tm="1765500003000" fid="c">c</m>)";
    const struct {
        const char* name;
        std::string root;  // its start tag
        std::string end;
        std::vector<std::string> lines;  // the fid of each chat line delivered
        int64_t lastMsgTime;
    } rows[] = {
        {"a time stamp", R"(<r tm="1">)", "</r>", {"a", "b", "c"}, 1765500003000},
        {"an empty time stamp", R"(<r tm="">)", "</r>", {"a", "b", "c"}, 1765500003000},
        {"a time stamp and a version",
         R"(<msgs tm="1765500000000" ver="2">)",
         "</msgs>",
         {"a", "b", "c"},
         1765500003000},
        {"a time stamp a day ahead",
         R"(<r tm=")" + ahead + R"(">)",
         "</r>",
         {"a", "b", "c"},
         1765500003000},
        {"a type alone", R"(<r tp="813">)", "</r>", {"a", "b", "c"}, 1765500003000},
        {"a type and a time stamp that are no numbers",
         R"(<r tp="x" tm="1">)",
         "</r>",
         {"a", "b", "c"},
         1765500003000},
        {"a type that is no number", R"(<r tp="" tm="1">)", "</r>", {"a", "b", "c"}, 1765500003000},
        {"named like its lines, with a time stamp",
         R"(<m tm="9">)",
         "</m>",
         {"a", "b", "c"},
         1765500003000},
        {"named like its lines, with a time stamp a day ahead",
         R"(<m tm=")" + ahead + R"(">)",
         "</m>",
         {"a", "b", "c"},
         1765500003000},
        {"inside an element of another name, with a time stamp a day ahead",
         R"(<x><r tm=")" + ahead + R"(">)",
         "</r></x>",
         {},
         -1},
        {"after an element never closed, with a time stamp a day ahead",
         R"(<x><r tm=")" + ahead + R"(">)",
         "</r>",
         {},
         -1},
        // The bare line: everything it holds is its content.
        {"a numeric type and time stamp",
         R"(<m tp="813" tm="1765500000000" fid="v">)",
         "</m>",
         {"v"},
         1765500000000},
    };
    enum class Break { kNone, kAfterTheFirstLine, kAfterTheLastLine };
    for (const auto& row : rows) {
        for (const Break at : {Break::kNone, Break::kAfterTheFirstLine, Break::kAfterTheLastLine}) {
            for (const auto reader : {DownBatchWalker::Reader::kFastWhenPossible,
                                      DownBatchWalker::Reader::kParserOnly}) {
                SCOPED_TRACE(std::string(row.name) +
                             (at == Break::kAfterTheFirstLine  ? ", broken after its first line"
                              : at == Break::kAfterTheLastLine ? ", beside a broken piece"
                                                               : "") +
                             (reader == DownBatchWalker::Reader::kParserOnly ? ", parser" : ""));
                // The bare line does not load beside a broken piece: that is another shape.
                if (at != Break::kNone && row.lines.size() == 1) continue;
                CountingSink sink;
                std::string reply = row.root + first +
                                    (at == Break::kAfterTheFirstLine ? "<x>" : "") + others +
                                    (at == Break::kAfterTheLastLine ? "<x>" : "") + row.end;
                const bool walked = DownBatchWalker::Walk(reply, sink, reader);
                if (!row.lines.empty()) {
                    EXPECT_TRUE(walked);
                    EXPECT_FALSE(sink.recovered);
                }
                EXPECT_EQ(sink.recoveredFrom, "") << "a time stamp only a message gives";
                std::vector<std::string> delivered;
                for (const auto& item : sink.items) {
                    if (const auto* line =
                            dynamic_cast<const ChaterToOperatorMsg*>(item.message.get()))
                        delivered.push_back(line->fid);
                }
                EXPECT_EQ(delivered, row.lines);
                EXPECT_EQ(sink.lastMsgTime, row.lastMsgTime);
                EXPECT_EQ(sink.timeStamps, row.lines.size());
            }
        }
    }
    // Cut before the end of a root named like its lines, the last line takes the root's end
    // tag for its own: it is skipped as broken up to the whole message it holds, which is
    // delivered, as after a line without its own end.
    for (const auto reader :
         {DownBatchWalker::Reader::kFastWhenPossible, DownBatchWalker::Reader::kParserOnly}) {
        CountingSink sink;
        std::string reply = R"(<m><m tp="813" tm="1" fid="v0">a<m tp="8032" tm="2">bye</m></m>)";
        EXPECT_TRUE(DownBatchWalker::Walk(reply, sink, reader));
        EXPECT_EQ(DeliveredCodes(sink), (std::vector<int32_t>{8032}));
        EXPECT_EQ(sink.lastMsgTime, 2);
    }
}

// The time stamps of the pieces at the top of a reply, for the recovery after a walk that
// ended in an error, are those of its messages, never one that a message holds; a root
// stamped with a `tm` of its own gives none, whatever its name and wherever it stands, nor
// does a line the reply ends inside of.
TEST(DownBatchWalker, TheTopLevelTimesOfAReplyAreThoseOfItsMessages) {
    const struct {
        const char* name;
        std::string reply;
        std::string times;
    } rows[] = {
        {"a reply that loads, a line holding a time stamp",
         R"(<r><m tp="852" tm="1"/><m tp="813" tm="2" fid="v">a <i tm="99"/></m></r>)",
         R"(<m tm="1"/><m tm="2"/>)"},
        {"a root stamped with a time stamp", R"(<r tm="98"><m tp="813" tm="2" fid="v">a</m></r>)",
         R"(<m tm="2"/>)"},
        {"a root named like its lines, stamped with a time stamp",
         R"(<m tm="98"><m tp="813" tm="2" fid="v">a</m><m tp="813" tm="3" fid="w">b</m></m>)",
         R"(<m tm="2"/><m tm="3"/>)"},
        {"a root stamped with a time stamp after an element never closed",
         R"(<x><r tm="98"><m tp="813" tm="2" fid="v">a</m></r>)", ""},
        {"one bare line", R"(<m tp="813" tm="3" fid="v">o <m tp="8032" tm="97">b</m></m>)",
         R"(<m tm="3"/>)"},
        {"a line cut short", R"(<r><m tp="813" tm="2" fid="v">a</m><m tp="813" tm="4">b)",
         R"(<m tm="2"/>)"},
        {"no batch", "<html><body>502", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DownBatchWalker::TopLevelTimes(row.reply), row.times) << row.name;
}

// When no piece of a reply that does not load is whole, the time stamps given for the
// recovery are those of the pieces at its top, never one that a piece holds.
TEST(DownBatchWalker, TheRecoveryOfABrokenReplyGetsOnlyTheTimeStampsOfItsPiecesAtTheTop) {
    const struct {
        const char* name;
        std::string reply;
        std::string times;
    } rows[] = {
        {"a line that does not load, holding time stamps",
         R"(<r><m tp="813" tm="41" fid="v">a<b><i tm="99"/><m tp="8032" tm="98"/></m><x></r>)",
         R"(<m tm="41"/>)"},
        {"broken lines, then one cut short",
         R"(<msgs><m tp="813" tm="41"><b></m><m tp="813" tm="42" x="<m tm='97'>">t)"
         R"(<m tp="813" tm="43">)",
         R"(<m tm="41"/><m tm="42"/>)"},
        {"a line cut short that holds an element with a `tm` alone",
         R"(<msgs><m tp="813" tm="41"><b></m><m tp="813" tm="42">t<m tm="43">)", R"(<m tm="41"/>)"},
        {"only a line cut short", R"(<msgs><m tp="813" tm="41" fid="a"><b tm="99">)",
         R"(<m tm="41"/>)"},
        {"no piece at all", "<html><body>502", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CountingSink sink;
        std::string reply = row.reply;
        EXPECT_FALSE(DownBatchWalker::Walk(reply, sink));
        EXPECT_TRUE(sink.recovered);
        EXPECT_EQ(sink.recoveredFrom, row.times);
    }
}

// A reply that does not load, of thousands of pieces broken in each of many ways, delivers
// each of its whole messages and nothing else: thousands of messages that each leave a
// comment, CDATA section, instruction or quote open that nothing closes, pieces left open
// between whole messages, thousands of whole messages that each hold a message and follow
// one left open, or thousands of whole ones each of a name of its own before a broken one.
// The log gets a line for each of the first broken pieces and their number, not a line for
// each.
TEST(DownBatchWalker, AReplyOfThousandsOfBrokenPiecesDeliversItsWholeMessages) {
    constexpr int kMessages = 20000;
    const auto message = [](int tm, const std::string& fid, const std::string& content) {
        return "<m tp=\"813\" tm=\"" + std::to_string(tm) + "\" fid=\"" + fid + "\">" + content +
               "</m>";
    };
    // Each row: kMessages pieces made by `piece(i)`, then one whole chat line "last".
    struct Row {
        const char* name;
        std::function<std::string(int)> piece;
        size_t whole;   // the whole chat lines among the pieces
        size_t broken;  // the broken pieces
    };
    const Row rows[] = {
        {"messages with an unclosed comment",
         [&](int i) { return message(i + 1, "x", "<!-- draft"); }, 0, kMessages},
        {"messages with an unclosed CDATA section",
         [&](int i) { return message(i + 1, "x", "<![CDATA[ draft"); }, 0, kMessages},
        {"messages with an unclosed instruction",
         [&](int i) { return message(i + 1, "x", "<?draft"); }, 0, kMessages},
        {"messages with an unclosed quote",
         [&](int i) { return "<m tp=\"813\" tm=\"" + std::to_string(i + 1) + "\" fid='x>t</m>"; },
         0, kMessages},
        {"messages missing their end tag",
         [&](int) { return std::string("<m tp=\"813\" tm=\"1\" fid=\"x\">t"); }, 0, kMessages},
        {"open comments between whole messages",
         [&](int i) { return "<!-- " + message(i + 1, "w", "t"); }, kMessages, kMessages},
        {"open instructions between whole messages",
         [&](int i) { return "<?draft " + message(i + 1, "w", "t"); }, kMessages, kMessages},
        {"open elements of another name between whole messages",
         [&](int i) { return "<br>" + message(i + 1, "w", "t"); }, kMessages, kMessages},
        {"messages each holding a message, between messages missing their end tag",
         [&](int i) {
             const std::string tm = std::to_string(i + 1);
             return message(i + 1, "w", "<m tp=\"8032\" tm=\"" + tm + "\">t</m>") +
                    "<m tp=\"813\" tm=\"" + tm + "\" fid=\"x\">t";
         },
         kMessages, kMessages},
        {"whole messages each of a name of its own after the first before a broken one",
         [&](int i) {
             const std::string piece = "<m" + (i > 0 ? std::to_string(i) : std::string()) +
                                       " tp=\"999\" tm=\"" + std::to_string(i + 1) + "\"/>";
             return i + 1 < kMessages ? piece : piece + "<m tp=\"813\" tm=\"1\">t</mx>";
         },
         0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        std::string reply = "<r>";
        for (int i = 0; i < kMessages; ++i) reply += row.piece(i);
        reply += message(kMessages + 1, "last", "t") + "</r>";
        CountingSink sink;
        EXPECT_TRUE(DownBatchWalker::Walk(reply, sink));
        ASSERT_EQ(sink.items.size(), row.whole + 1);
        EXPECT_EQ(dynamic_cast<const ChaterToOperatorMsg&>(*sink.items.back().message).fid, "last");
        EXPECT_EQ(sink.lastMsgTime, kMessages + 1);
        EXPECT_EQ(log.Count("skipped a broken message of the batch"),
                  static_cast<int>(std::min<size_t>(row.broken, 100)));
        if (row.broken > 100) {
            EXPECT_EQ(log.Count("skipped " + std::to_string(row.broken) +
                                " broken messages of the batch in all"),
                      1);
        }
    }
}

TEST(DownBatchWalker, RootWithoutChildrenReturnsAtOnce) {
    // The last one is left to the parser (a document type), the others are read fast.
    for (const char* reply :
         {"<r/>", "<r>   </r>", "<?xml version=\"1.0\"?><r></r>", "<!DOCTYPE r><r></r>"}) {
        CountingSink sink;
        std::string text = reply;
        EXPECT_FALSE(DownBatchWalker::Walk(text, sink)) << reply;
        EXPECT_TRUE(sink.items.empty()) << reply;
        EXPECT_EQ(sink.waits, 0) << reply;
        EXPECT_FALSE(sink.recovered) << reply;
    }
}

TEST(DownBatchWalker, GbkBatch) {
    auto batch = CollectBatch(Kestrum::Test::Fixture("batch-gbk.xml"));
    ASSERT_FALSE(batch->error) << *batch->error;
    EXPECT_EQ(DeliveredCodes(*batch), (std::vector<int32_t>{801, 813}));
    EXPECT_EQ(As<WaitForAcceptInfo>(*batch, 0).vna, "张三");
    EXPECT_EQ(As<WaitForAcceptInfo>(*batch, 0).ct, "北京");
    EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, 1).fid, "访客");
    EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, 1).text, "你好，客服 &amp; 再见");
}

TEST(DownBatchWalker, OrderGroupLogsItsDebugLine) {
    LogCapture log;
    auto batch = CollectBatch(R"(<r><m tp="870" tm="1" vid="v" orderCount="0"/></r>)");
    ASSERT_FALSE(batch->error);
    EXPECT_EQ(DeliveredCodes(*batch), (std::vector<int32_t>{870}));
    EXPECT_EQ(log.Count("[debug]  LM_D_TYPE_ORDERINFO =    870"), 1);
}

TEST(DownBatchWalker, DeepAndLargeDocumentsAreHandled) {
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<b>";
    deep += "x";
    for (int i = 0; i < 200000; ++i) deep += "</b>";
    auto batch = CollectBatch(R"(<r><m tp="813" tm="1" fid="f">)" + deep +
                              R"(</m><m tp="815" tm="2" vid="v">)" + deep +
                              R"(</m><m tp="824" tm="3">)" + deep + "</m></r>");
    ASSERT_FALSE(batch->error);
    EXPECT_EQ(DeliveredCodes(*batch), (std::vector<int32_t>{813, 815}))
        << "the group tree that is too deep is dropped";
    EXPECT_EQ(As<ChaterToOperatorMsg>(*batch, 0).text, deep);
    EXPECT_STREQ(As<InstantTyping>(*batch, 1).GetElement().first_child().name(), "b");

    std::string many = "<r>";
    for (int i = 0; i < 20000; ++i)
        many += "<m tp=\"818\" tm=\"" + std::to_string(i) + "\" vid=\"" + std::string(200, 'v') +
                "\"/>";
    many += "</r>";
    auto large = CollectBatch(many);
    ASSERT_FALSE(large->error);
    EXPECT_EQ(large->items.size(), 20000u);
    EXPECT_EQ(large->lastMsgTime, 19999);

    LogCapture log;
    const std::string huge(4 << 20, '9');
    auto wide = CollectBatch(R"(<r><m tp="801" tm="1" vid=")" + huge + R"(" vtp=")" + huge +
                             R"(x" etm="1" wtm="2"/></r>)");
    ASSERT_FALSE(wide->error);
    EXPECT_EQ(As<WaitForAcceptInfo>(*wide, 0).vid, huge);
    EXPECT_EQ(As<WaitForAcceptInfo>(*wide, 0).vtp, 3);
    // The line is cut after its first MiB, which its length follows.
    EXPECT_EQ(log.Count("[warn]  WaitForAcceptInfo::ContinueRestore   '" +
                        huge.substr(0, Loger::kMaxTextBytes - 1) + " ... ("),
              1);
}
