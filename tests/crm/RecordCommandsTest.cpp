// The requests of every record command and action, byte for byte, and the reply tests.
#include <gtest/gtest.h>

#include <functional>

#include "crm/CrmTestSupport.h"
#include "crm/UpdateContact.h"
#include "crm/UpdateChat.h"
#include "crm/ListChat.h"
#include "net/TFastServerDetector.h"

namespace Kestrum::Velquin {
namespace {

using CrmTest::Harness;
using CrmTest::SentRequest;

// Requests for a visitor with no known server go to the fast address with the main session.
constexpr const char* kFast = "http://fast.example";
constexpr const char* kVisitorServer = "http://s2.example";
// These are the visitor server's command addresses used in most rows.
const std::string k333 = std::string(kVisitorServer) + "/OperatorServer?cmd=333";
const std::string k334 = std::string(kVisitorServer) + "/OperatorServer?cmd=334";
const std::string k335 = std::string(kVisitorServer) + "/OperatorServer?cmd=335";
const std::string k336 = std::string(kVisitorServer) + "/OperatorServer?cmd=336";

// "12#####售前/价格" as a form value.
constexpr const char* kSubjectEncoded =
    "12%23%23%23%23%23%E5%94%AE%E5%89%8D/%E4%BB%B7%E6%A0%BC";

// Converts milliseconds since the epoch with the product's own helper, as the commands do.
DateTime At(int64_t ms) {
    return UnixDateTimeHelper::MsToDateTime(ms);
}

// Each row is one manager call and the single request it must produce. currentVisitor makes "v1"
// the session's current visitor for that row.
struct Row {
    const char* name;
    std::function<void(TCRMManager&)> call;
    SentRequest expected;
    bool currentVisitor = false;
};

class RecordCommandsTest : public ::testing::Test {
protected:
    // Visitor v1 with cookie ck1 lives on the visitor server under session "S2". Anyone else, like
    // "gone", falls back to the fast server and "MAIN", as the rows expect.
    void SetUp() override {
        TFastServerDetector::GetInstance().SetFastUrl(kFast);
        RecordSessionView::VisitorInfo v;
        v.id = "v1";
        v.cookieId = "ck1";
        v.serverUrl = kVisitorServer;
        h.session.Add(v);
        h.session.sessions[kVisitorServer] = "S2";
        h.session.mainSession = "MAIN";
    }
    Harness h;
};

// The expected bodies list fields alphabetically, and most end with "&". Empty card fields are
// still sent. "&", "=", "+", "#" and spaces are escaped, while "@", ":" and "/" pass through
// unchanged.
TEST_F(RecordCommandsTest, EveryCommandAndActionSendsItsExactRequest) {
    ContactDetail card;
    card.Name = "张三";
    card.Sex = "男";
    card.Email = "a&b=c+d#e f";
    card.Memo = "a\r\nb";
    ContactDetail newCard;
    newCard.Phone1 = "138 0000";
    newCard.Country = "中国";
    ContactDetail given;
    given.ContactId = "c9";
    ContactDetail criteria;
    criteria.Name = "李";
    criteria.Email = "x@y";
    criteria.HomePage = "http://h";
    criteria.Phone1 = "1";
    criteria.Address1 = "A";
    criteria.Category = "VIP";
    criteria.Memo = "m";
    criteria.Creator = "op1";
    criteria.Updator = "op2";

    ChatDetail save;
    save.ChatId = "m1";
    save.ContactId = "c9";
    save.Subject = "12#####售前/价格";
    save.Grade = 2;
    save.Comment = "好";
    save.VisitorId = "v1";
    ChatDetail relate;
    relate.ChatId = "m2";
    relate.ContactId = "c9";
    ChatDetail evaluate;
    evaluate.ChatId = "m3";
    evaluate.Subject = "12#####售前/价格a.,_,.~b其它";
    evaluate.Grade = 4;
    evaluate.Comment = "x";
    ChatDetail search;
    search.PickTime = At(1709222400000);  // 2024-03-01 00:00:00 at UTC+8
    search.EndTime = At(1709269500000);   // 2024-03-01 13:05:00
    search.Subject = "s";
    search.Comment = "c";
    search.Content = "k";
    search.Area = "广东";

    const std::string fast = kFast;
    // The two 334/2 rows differ only in currentVisitor. Without it the request goes to the fast
    // server with MAIN; with it, to the visitor server with S2.
    const Row rows[] = {
        {"333/1 save card", [&](TCRMManager& m) { m.SaveContact("v1", "ck1", card); },
         {"POST", k333,
          "action=1&address1=&address2=&category=&city=&cookieid=ck1&country=&email=a%26b%3Dc%2Bd%"
          "23e%20f&flag=&gender=%E7%94%B7&homepage=&memo=a%0D%0Ab&msn=&name=%E5%BC%A0%E4%B8%89&"
          "nickname=&phone1=&phone2=&province=&qq=&visitorid=v1&",
          "S2"}},
        {"333/2 give card", [&](TCRMManager& m) { m.RelateContact("v1", "ck1", given); },
         {"POST", k333, "action=2&cookieid=ck1&newcontactid=c9&visitorid=v1&", "S2"}},
        {"333/3 take card away", [&](TCRMManager& m) { m.DeleteContactRelation("v1", "ck1"); },
         {"POST", k333, "action=3&cookieid=ck1&visitorid=v1&", "S2"}},
        {"333/4 save new card", [&](TCRMManager& m) { m.SaveNewContact("v1", "ck1", newCard); },
         {"POST", k333,
          "action=4&address1=&address2=&category=&city=&cookieid=ck1&country=%E4%B8%AD%E5%9B%BD&"
          "email=&flag=&gender=&homepage=&memo=&msn=&name=&nickname=&phone1=138%200000&phone2=&"
          "province=&qq=&visitorid=v1&",
          "S2"}},
        {"333 for a visitor who left goes to the fast server",
         [&](TCRMManager& m) { m.DeleteContactRelation("gone", ""); },
         {"POST", fast + "/OperatorServer?cmd=333", "action=3&cookieid=&visitorid=gone&", "MAIN"}},
        {"334/1 visitor's card", [&](TCRMManager& m) { m.GetVisitorContact("v1", "ck1"); },
         {"POST", k334, "action=1&cookieid=ck1&visitorid=v1&", "S2"}},
        {"334/2 card by ID, no current visitor", [&](TCRMManager& m) { m.GetContact("c9"); },
         {"POST", fast + "/OperatorServer?cmd=334", "action=2&contactid=c9&", "MAIN"}},
        {"334/2 card by ID goes to the current visitor's server",
         [&](TCRMManager& m) { m.GetContact("c9"); },
         {"POST", k334, "action=2&contactid=c9&", "S2"},
         true},
        {"334/3 recommended cards",
         [&](TCRMManager& m) { m.SearchContactByAddress("v1", "ck1", "1.2.3.4", 0); },
         {"POST", k334, "action=3&cookieid=ck1&ip=1.2.3.4&pagenumber=0&visitorid=v1&", "S2"}},
        {"334/4 cards by conditions", [&](TCRMManager& m) { m.SearchContact("v1", 2, criteria); },
         {"POST", k334,
          "action=4&address=A&category=VIP&createoperator=op1&email=x@y&homepage=http://h&memo=m&"
          "modifyoperator=op2&name=%E6%9D%8E&pagenumber=2&phone=1&visitorid=v1&",
          "S2"}},
        {"335/1 save chat", [&](TCRMManager& m) { m.SaveChat(save); },
         {"POSTEX", k335,
          std::string("action=1&chateremail=&comment=%E5%A5%BD&contactid=c9&flag=&grade=2&msgid=m1&"
                      "subject=") +
              kSubjectEncoded + "&",
          "S2"}},
        {"335/2 new owner, current visitor",
         [&](TCRMManager& m) { m.RelateChatToContact("m1", "c9", "c10"); },
         {"POSTEX", k335, "action=2&contactid=c9&msgid=m1&newcontactid=c10&", "S2"},
         true},
        {"335/3 owner away, no current visitor",
         [&](TCRMManager& m) { m.DeleteChatRelation("m1", "c9"); },
         {"POSTEX", fast + "/OperatorServer?cmd=335", "action=3&contactid=c9&msgid=m1&", "MAIN"}},
        {"335/4 add chat", [&](TCRMManager& m) { m.RelateChat("v1", "ck1", relate); },
         {"POSTEX", k335, "action=4&contactid=c9&cookieid=ck1&msgid=m2&", "S2"}},
        {"335/5 evaluate", [&](TCRMManager& m) { m.EvaluateChat("ck1", evaluate); },
         {"POSTEX", fast + "/OperatorServer?cmd=335",
          std::string("action=5&chateremail=&comment=x&cookieid=ck1&flag=&grade=4&msgid=m3&"
                      "subject=") +
              kSubjectEncoded + "a.,_,.~b%E5%85%B6%E5%AE%83&",
          "MAIN"}},
        {"336/1 visitor's chats", [&](TCRMManager& m) { m.ListVisitorChats("v1", "ck1", 0); },
         {"POST", k336, "action=1&cookieid=ck1&pagenumber=0&visitorid=v1&", "S2"}},
        {"336/2 one chat", [&](TCRMManager& m) { m.GetChat("m1"); },
         {"POST", fast + "/OperatorServer?cmd=336", "action=2&msgid=m1&", "MAIN"}},
        {"336/3 recommended chats",
         [&](TCRMManager& m) { m.SearchChatByAddress("v1", "ck1", "1.2.3.4", 1); },
         {"POST", k336, "action=3&cookieid=ck1&ip=1.2.3.4&pagenumber=1&visitorid=v1&", "S2"}},
        {"336/4 chats by conditions", [&](TCRMManager& m) { m.SearchChat("v1", 0, search); },
         {"POST", k336,
          "action=4&address=%E5%B9%BF%E4%B8%9C&chatcontent=k&comment=c&fromtime=2024/3/1&"
          "pagenumber=0&subject=s&totime=2024/3/1%2013:05:00&visitorid=v1&",
          "S2"}},
        {"336/5 trusted visitor's chats", [&](TCRMManager& m) { m.ListUserChats("v1", "u7", 0); },
         {"POST", k336, "action=5&pagenumber=0&userid=u7&visitorid=v1&", "S2"}},
        {"337 subjects", [&](TCRMManager& m) { m.ListChatSubject(); },
         {"GET", fast + "/OperatorServer?cmd=337", "", "MAIN"}},
        {"338 categories", [&](TCRMManager& m) { m.ListCardCategory(); },
         {"GET", fast + "/OperatorServer?cmd=338", "", "MAIN"}},
        {"411 subject tree",
         [&](TCRMManager& m) {
             // Subject-tree and category updates send a single msgContent field with no trailing
             // "&".
             m.UpdateChatSubject(
                 "<dir na='售前' ><subject id='12' ft='' oid='1' >价格</subject></dir>");
         },
         {"POST", fast + "/OperatorManagerServer?cmd=411",
          "msgContent=%3Cdir%20na%3D'%E5%94%AE%E5%89%8D'%20%3E%3Csubject%20id%3D'12'%20ft%3D''%"
          "20oid%3D'1'%20%3E%E4%BB%B7%E6%A0%BC%3C/subject%3E%3C/dir%3E",
          "MAIN"}},
        {"412 two categories",
         [&](TCRMManager& m) { m.UpdateContactCategory({"一般用户", "VIP用户"}); },
         {"POST", fast + "/OperatorManagerServer?cmd=412",
          "msgContent=%3Citem%3E%E4%B8%80%E8%88%AC%E7%94%A8%E6%88%B7%3C/item%3E%3Citem%3EVIP%E7%"
          "94%A8%E6%88%B7%3C/item%3E",
          "MAIN"}},
        {"412 a name with markup is escaped",
         [&](TCRMManager& m) { m.UpdateContactCategory({"A&B</item>"}); },
         {"POST", fast + "/OperatorManagerServer?cmd=412",
          "msgContent=%3Citem%3EA%26amp;B%26lt;/item%26gt;%3C/item%3E", "MAIN"}},
        {"412 no categories", [&](TCRMManager& m) { m.UpdateContactCategory({}); },
         {"POST", fast + "/OperatorManagerServer?cmd=412", "msgContent=", "MAIN"}},
        {"3002 SMS evaluation",
         [&](TCRMManager& m) { m.UpdateSmsInfo("s1", "12#####售前/价格", "2", "好", "13800000000"); },
         {"POST", fast + "/OperatorServer?cmd=3002",
          std::string("PhoneNumber=13800000000&grade=2&remark=%E5%A5%BD&smsId=s1&topic=") +
              kSubjectEncoded + "&",
          "MAIN"}},
        {"an action outside the list sends the action alone",
         [&](TCRMManager& m) {
             // Posting straight to the sender skips the manager's named methods, which allows an
             // out-of-range action. The body is just "action=9".
             auto c = std::make_unique<UpdateContact>();
             c->Action = 9;
             c->VisitorId = "v1";
             m.PostToSender(std::move(c));
         },
         {"POST", k333, "action=9", "S2"}},
    };
    h.server.SetReply("0");  // no result step asks for more
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set on every row so a previous row's current visitor cannot leak into the next one.
        h.session.currentVisitor = row.currentVisitor ? std::optional<std::string>("v1") : std::nullopt;
        // Counting first lets each row check that its call sent exactly one request.
        const size_t before = h.server.Sent().size();
        row.call(h.manager);
        // ASSERT returns from the whole test, so a command that never comes back stops all later
        // rows.
        ASSERT_EQ(h.Pump(), 1u);
        const auto sent = h.server.Sent();
        ASSERT_EQ(sent.size(), before + 1);
        // The defaulted equality compares method, URL, body and session together.
        EXPECT_EQ(sent.back(), row.expected);
    }
}

TEST_F(RecordCommandsTest, SearchTimesAreFixedTextWhateverTheLocale) {
    struct Case {
        int64_t ms;
        const char* text;
    };
    // Midnight drops the time part, as in "2024/3/1". Other times keep it, with unpadded date and
    // hour but two-digit minutes and seconds, as in "8:00:00". Epoch 0 showing 8:00 reflects the
    // helper's clock.
    const Case cases[] = {
        {0, "1970/1/1 8:00:00"},
        {1709222400000, "2024/3/1"},
        {1709269500000, "2024/3/1 13:05:00"},
        {1735660799000, "2024/12/31 23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(ListChat::FormatSearchTime(At(c.ms)), c.text) << c.ms;
}

TEST(RecordReplyTest, UpdateNeedsExactlyOneAndDocumentNeedsNeitherEmptyNorZero) {
    struct Case {
        const char* reply;
        bool update;
        bool document;
    };
    // UpdateOk accepts only the exact text "1", with no trimming, so " 1" and "1\r\n" fail.
    // IsDocument accepts any text except empty and "0".
    const Case cases[] = {
        {"1", true, true},      {" 1", false, true}, {"1\r\n", false, true},
        {"0", false, false},    {"", false, false},  {"ok", false, true},
        {"<r><m tp='838'/></r>", false, true},
    };
    for (const auto& c : cases) {
        // A fresh command for each case keeps one reply from affecting the next.
        UpdateContact command;
        command.SetReply(c.reply);
        EXPECT_EQ(command.UpdateOk(), c.update) << "[" << c.reply << "]";
        EXPECT_EQ(command.IsDocument(), c.document) << "[" << c.reply << "]";
    }
}

}  // namespace
}  // namespace Kestrum::Velquin
