// The simulated server's record store: every record command answered with its document or
// number, what was saved kept, and the replies a test can force.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "crm/GetChatDetailResult.h"
#include "crm/GetContactDetailResult.h"
#include "crm/ListChatDescResult.h"
#include "crm/ListContactDescResult.h"
#include "crm/RecordReply.h"
#include "net/CurlHttpRequest.h"
#include "sim/SimChatServer.h"
#include "sim/SimRecords.h"

namespace Kestrum::Velquin {
namespace {

// Builds the request as the server records it, with no network involved. Commands 337 and 338 go
// by GET and the others by POST, while 411 and 412 go to the manager path. The store's answer text
// is returned as is.
std::string Ask(Sim::SimRecords& records, int cmd, const std::string& body) {
    Sim::RecordedRequest r;
    r.method = cmd == 337 || cmd == 338 ? "GET" : "POST";
    r.path = cmd == 411 || cmd == 412 ? "/OperatorManagerServer" : "/OperatorServer";
    r.query = "cmd=" + std::to_string(cmd);
    r.body = body;
    return records.Answer(r);
}

// Runs a reply through the same RestoreRecordReply the client uses, so each assertion checks what
// the client would parse from it.
template <class Result>
Result Parse(const std::string& reply) {
    Result result;
    RestoreRecordReply(result, reply);
    return result;
}

TEST(SimRecords, CardsAreSavedGivenTakenAwayAndListedByPage) {
    Sim::SimRecords records;
    auto card =
        Parse<GetContactDetailResult>(Ask(records, 334, "action=1&cookieid=ck1&visitorid=v1"));
    EXPECT_EQ(card.Card.ContactId, "sim-card-1");
    EXPECT_EQ(card.Card.Memo, "老客户\r\n两行");

    // Form values arrive percent-encoded and are decoded before they are stored. For example,
    // a%0D%0Ab is read back as a, CR LF, b.
    EXPECT_EQ(Ask(records, 333, "action=1&cookieid=ck1&name=%E7%8E%8B&memo=a%0D%0Ab&visitorid=v1"),
              "1");
    card = Parse<GetContactDetailResult>(Ask(records, 334, "action=2&contactid=sim-card-1"));
    EXPECT_EQ(card.Card.Name, "王");
    EXPECT_EQ(card.Card.Memo, "a\r\nb");

    // Action 3 unlinks the card. Reading then gives ContactId "-1", and an action 1 save answers
    // "0".
    EXPECT_EQ(Ask(records, 333, "action=3&cookieid=ck1&visitorid=v1"), "1");
    EXPECT_EQ(Parse<GetContactDetailResult>(Ask(records, 334, "action=1&cookieid=ck1&visitorid=v1"))
                  .Card.ContactId,
              "-1");
    EXPECT_EQ(Ask(records, 333, "action=1&cookieid=ck1&visitorid=v1"), "0");
    // Action 4 makes a new card and links it to the visitor. Action 2 relinks the visitor to an
    // existing card and answers with that card, or "0" for an unknown ID.
    EXPECT_EQ(Ask(records, 333, "action=4&cookieid=ck1&name=%E6%96%B0&visitorid=v1"), "1");
    EXPECT_EQ(records.VisitorCard("v1"), "sim-new-1");
    EXPECT_EQ(records.Card("sim-new-1").at("na"), "新");
    card = Parse<GetContactDetailResult>(
        Ask(records, 333, "action=2&cookieid=ck1&newcontactid=sim-card-2&visitorid=v1"));
    EXPECT_EQ(card.Card.Name, "李四");
    EXPECT_EQ(records.VisitorCard("v1"), "sim-card-2");
    EXPECT_EQ(Ask(records, 333, "action=2&cookieid=ck1&newcontactid=nope&visitorid=v1"), "0");

    for (int i = 0; i < 12; ++i) records.PutCard("c" + std::to_string(i), {{"na", "客户"}});
    auto list = Parse<ListContactDescResult>(
        Ask(records, 334, "action=3&cookieid=ck1&ip=1.1.1.1&pagenumber=1&visitorid=v1"));
    // The 12 added cards plus sim-card-1, sim-card-2 and sim-new-1 make 15. Leaving out v1's own
    // card gives 14, and with two pages of which page 1 holds 4, a page holds 10.
    EXPECT_EQ(list.Total, 14);  // 15 cards, the visitor's own left out
    EXPECT_EQ(list.PageCount, 2);
    EXPECT_EQ(list.CurrentPage, 1);
    EXPECT_EQ(list.Contacts.size(), 4u);
    list = Parse<ListContactDescResult>(
        Ask(records, 334, "action=4&name=%E6%96%B0&pagenumber=0&visitorid=v1"));
    ASSERT_EQ(list.Contacts.size(), 1u);
    EXPECT_EQ(list.Contacts[0].ContactId, "sim-new-1");
}

TEST(SimRecords, ChatRecordsKeepWhatWasSavedAndFollowTheirOwners) {
    Sim::SimRecords records;
    auto list = Parse<ListChatDescResult>(
        Ask(records, 336, "action=1&cookieid=ck1&pagenumber=0&visitorid=v1"));
    // v1 starts with three chats at two a page, so page 0 holds two chats and PageCount is 2.
    EXPECT_EQ(list.Total, 3);
    EXPECT_EQ(list.PageCount, 2);
    EXPECT_EQ(list.Chats.size(), 2u);
    // %23 decodes to '#', so the stored subject keeps the form ID, #####, path.
    EXPECT_EQ(Ask(records, 335,
                  "action=1&chateremail=&comment=%E5%A5%BD&contactid=sim-card-1&flag=&grade=3&"
                  "msgid=sim-chat-2&subject=13%23%23%23%23%23%E5%85%B6%E5%AE%83"),
              "1");
    auto chat = Parse<GetChatDetailResult>(Ask(records, 336, "action=2&msgid=sim-chat-2"));
    EXPECT_EQ(chat.Chat.Subject, "13#####其它");
    EXPECT_EQ(chat.Chat.Comment, "好");
    EXPECT_EQ(chat.Chat.Grade, 3);
    // The area comes from the stored record: the save does not send it.
    EXPECT_EQ(chat.Chat.Area, "广东深圳市");
    // An unknown msgid answers "0" rather than a document.
    EXPECT_EQ(Ask(records, 336, "action=2&msgid=none"), "0");

    // Taken away from its owner, the chat leaves the visitor's list; added, it comes back.
    EXPECT_EQ(Ask(records, 335, "action=3&contactid=sim-card-1&msgid=sim-chat-2"), "1");
    // Removing sim-chat-2 keeps the other two chats in their order. An action 3 search then lists
    // only the chat outside v1's list.
    EXPECT_EQ(records.VisitorChats("v1"), (std::vector<std::string>{"sim-chat-1", "sim-chat-3"}));
    list = Parse<ListChatDescResult>(
        Ask(records, 336, "action=3&cookieid=ck1&ip=&pagenumber=0&visitorid=v1"));
    ASSERT_EQ(list.Chats.size(), 1u);
    EXPECT_EQ(list.Chats[0].ChatId, "sim-chat-2");
    // Action 4 puts the chat back at the end of the visitor's list.
    EXPECT_EQ(Ask(records, 335, "action=4&contactid=&cookieid=ck1&msgid=sim-chat-2"), "1");
    EXPECT_EQ(records.VisitorChats("v1").back(), "sim-chat-2");
    // A search by comment within the time window finds the chat whose comment was just saved.
    list = Parse<ListChatDescResult>(Ask(records, 336,
                                         "action=4&address=&chatcontent=&comment=%E5%A5%BD&"
                                         "fromtime=2024/1/1&pagenumber=0&subject=&totime=2024/1/2&"
                                         "visitorid=v1"));
    ASSERT_EQ(list.Chats.size(), 1u);
    EXPECT_EQ(list.Chats[0].ChatId, "sim-chat-2");
}

TEST(SimRecords, SubjectsAndCategoriesAreReplacedAndForcedRepliesWin) {
    Sim::SimRecords records;
    // Categories arrive as escaped XML items. &amp; is stored unescaped as A&B and is escaped
    // again when 338 lists it.
    EXPECT_EQ(Ask(records, 412,
                  "msgContent=%3Citem%3EA%26amp;B%3C/item%3E%3Citem%3E%E4%B9%99%3C/item%3E"),
              "1");
    EXPECT_EQ(records.Categories(), (std::vector<std::string>{"A&B", "乙"}));
    EXPECT_NE(Ask(records, 338, "").find("<c>A&amp;B</c><c>乙</c>"), std::string::npos);
    // 411 replaces the subject document, and 337 hands it back unchanged.
    EXPECT_EQ(Ask(records, 411, "msgContent=%3Csubject%20id%3D'1'%20oid%3D'1'%3Ex%3C/subject%3E"),
              "1");
    EXPECT_NE(Ask(records, 337, "").find("<subject id='1' oid='1'>x</subject>"), std::string::npos);

    // An action of -1 forces every action. The last argument caps how many answers are forced, so
    // 336 answers "0" once and then normally, while 338, set with no cap, stays empty on both
    // asks.
    records.SetReply(336, 2, Sim::RecordReply::Zero, 1);
    records.SetReply(335, -1, Sim::RecordReply::Garbage, 1);
    records.SetReply(338, -1, Sim::RecordReply::Empty);
    EXPECT_EQ(Ask(records, 336, "action=2&msgid=sim-chat-1"), "0");
    EXPECT_NE(Ask(records, 336, "action=2&msgid=sim-chat-1"), "0");
    // A forced garbage reply wins over the real save, so the chat keeps its old subject.
    EXPECT_EQ(Ask(records, 335, "action=1&msgid=sim-chat-1&subject=x").find("<<"), 0u);
    EXPECT_EQ(records.GetChat("sim-chat-1").subject, "12#####售前/价格");  // not saved
    EXPECT_EQ(Ask(records, 338, ""), "");
    EXPECT_EQ(Ask(records, 338, ""), "");
}

TEST(SimRecords, ServesTheStylesheetAndHoldsASilentReplyUntilReleased) {
    Sim::SimChatServer sim;
    ASSERT_TRUE(sim.Start());
    Net::CurlHttpRequest request;
    std::string xsl;
    // The stylesheet is fetched over real HTTP from the running simulator.
    EXPECT_TRUE(request.Get(sim.BaseUrl() + Sim::SimRecords::kStylesheetPath, xsl));
    EXPECT_EQ(xsl, Sim::SimRecords::Stylesheet());
    // A silent reply blocks the asking thread until ReleaseSilent. After 100 ms the answer must
    // still be unset, and the join comes only after the release.
    sim.Records().SetReply(334, 1, Sim::RecordReply::Silent, 1);
    std::string answer = "unset";
    std::thread asker([&] { answer = Ask(sim.Records(), 334, "action=1&cookieid=c&visitorid=v"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(answer, "unset");
    sim.Records().ReleaseSilent();
    asker.join();
    // Once released, the held request gets the normal card document.
    EXPECT_NE(answer.find("tp='838'"), std::string::npos);
    sim.Stop();
}

}  // namespace
}  // namespace Kestrum::Velquin
