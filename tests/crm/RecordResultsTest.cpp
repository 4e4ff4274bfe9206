// The record results read from small replies, and the result steps of the commands applied
// to an in-memory session.
#include <gtest/gtest.h>

#include "crm/CrmTestSupport.h"
#include "crm/ListCardCategory.h"
#include "crm/ListChat.h"
#include "crm/ListContact.h"
#include "crm/UpdateChat.h"
#include "crm/UpdateContact.h"
#include "crm/UpdateContactCategory.h"
#include "crm/UpdateSmsInfo.h"
#include "net/TFastServerDetector.h"

namespace Kestrum::Velquin {
namespace {

using CrmTest::ExecuteWith;
using CrmTest::Harness;
using Lines = std::vector<std::string>;

// Takes a Unix time in milliseconds and converts it through UnixDateTimeHelper, so expected times
// are built the same way the readers build them.
DateTime AtSeconds(int64_t ms) {
    return UnixDateTimeHelper::MsToDateTime(ms);
}

// A card reply with every attribute set; mtm='x' is not a number and memo holds an encoded line
// break.
const char* kCard =
    "<content><msg tp='838' tm='5' vid='v1' cid='c9' na='张三' nna='小张' gen='男' cou='中国' "
    "pvc='广东' ct='深圳市' ph1='1' ph2='2' em='e@x' qq='q' ad1='a1' ad2='a2' hpg='http://h' "
    "msn='m' cgy='VIP用户' cop='op1' ctm='1700000000000' mop='op2' mtm='x' memo='a&#10;b' "
    "flag='f'/></content>";

// What kCard must read to: the &#10; in memo becomes "\r\n", and no modify time is set, so the
// unreadable mtm must leave that field at its default.
ContactDetail ExpectedCard() {
    ContactDetail c;
    c.VisitorId = "v1";
    c.ContactId = "c9";
    c.Name = "张三";
    c.Nickname = "小张";
    c.Sex = "男";
    c.Country = "中国";
    c.Province = "广东";
    c.City = "深圳市";
    c.Phone1 = "1";
    c.Phone2 = "2";
    c.Email = "e@x";
    c.QQ = "q";
    c.Address1 = "a1";
    c.Address2 = "a2";
    c.HomePage = "http://h";
    c.MSN = "m";
    c.Category = "VIP用户";
    c.Creator = "op1";
    c.CreateTime = AtSeconds(1700000000000);
    c.Updator = "op2";
    c.Memo = "a\r\nb";
    c.Flag = "f";
    return c;
}

// Each test starts with one visitor v1 with cookie ck1, user u1, current chat record "cur", a card
// "own"/"旧" and the chats m1 and m2.
class RecordResultsTest : public ::testing::Test {
protected:
    // Tests that loop over cases call SetUp again, relying on it to put v1 back into this state
    // before each case.
    void SetUp() override {
        TFastServerDetector::GetInstance().SetFastUrl("http://fast.example");
        RecordSessionView::VisitorInfo v;
        v.id = "v1";
        v.cookieId = "ck1";
        v.userId = "u1";
        v.currentChatRecordId = "cur";
        v.card.ContactId = "own";
        v.card.Name = "旧";
        h.session.Add(v).chats = {Chat("m1"), Chat("m2")};
    }
    static ChatDesc Chat(const std::string& id) {
        ChatDesc d;
        d.ChatId = id;
        return d;
    }
    MemoryRecordSession::Visitor& V1() { return *h.session.Find("v1"); }
    Harness h;
};

// Action 1 reads a single card; the event and v1's stored card must both equal ExpectedCard, and
// v1 is reported changed exactly once.
TEST_F(RecordResultsTest, CardIsReadWithGuardedTimesAndStoredOnItsVisitor) {
    ListContact command;
    command.Action = 1;
    ExecuteWith(command, kCard, h.manager);
    EXPECT_EQ(h.events.card, ExpectedCard());
    EXPECT_EQ(V1().info.card, ExpectedCard());
    EXPECT_EQ(h.session.propertyChanged, Lines{"v1"});
    EXPECT_EQ(h.events.lines, Lines{"OnGetContactDetailDone(c9)"});
}

// Each case edits kCard in place and checks v1's card, the change list and the single event that
// follows.
TEST_F(RecordResultsTest, CardAnswersThatChangeNoCardOrFail) {
    struct Case {
        const char* name;
        std::string reply;
        std::string cardId;  // v1's card ID afterwards
        Lines propertyChanged;
        std::string eventCardId;
    };
    std::string noCard = kCard;
    // The replaced length is that of the found text: "cid='c9'" is 8 characters, as are "vid='v1'"
    // and "tp='838'".
    noCard.replace(noCard.find("cid='c9'"), 8, "cid='-1'");
    std::string noVisitor = kCard;
    noVisitor.replace(noVisitor.find("vid='v1'"), 8, "vid=''");
    std::string noQq = kCard;
    // "qq='q' " is 7 characters with its trailing space, so the attribute is removed entirely.
    noQq.replace(noQq.find("qq='q' "), 7, "");
    std::string badTp = kCard;
    badTp.replace(badTp.find("tp='838'"), 8, "tp='x'");
    const Case cases[] = {
        {"cid -1 empties only the card ID", noCard, "", {"v1"}, "-1"},
        {"no vid changes no visitor", noVisitor, "own", {}, "c9"},
        {"a required attribute missing is a failed reply", noQq, "own", {}, "-1"},
        {"tp not a number is a failed reply", badTp, "own", {}, "-1"},
        {"empty reply", "", "own", {}, "-1"},
        {"truncated XML", std::string(kCard).substr(0, 40), "own", {}, "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores v1's card to "own" so one case cannot leak into the next.
        SetUp();
        h.session.propertyChanged.clear();
        h.events.lines.clear();
        ListContact command;
        command.Action = 1;
        ExecuteWith(command, c.reply, h.manager);
        EXPECT_EQ(V1().info.card.ContactId, c.cardId);
        // When the card ID is emptied by cid -1, the rest of the card is untouched, so the old
        // name must remain.
        if (c.cardId.empty()) {
            EXPECT_EQ(V1().info.card.Name, "旧");
        }
        EXPECT_EQ(h.session.propertyChanged, c.propertyChanged);
        // Every case ends in exactly one OnGetContactDetailDone; failed replies report "-1".
        EXPECT_EQ(h.events.lines, Lines{"OnGetContactDetailDone(" + c.eventCardId + ")"});
    }
}

// Action 2 reads one chat record; its mid decides whether it fills the current chat fields or the
// stored records of v1.
TEST_F(RecordResultsTest, ChatRecordGoesToTheCurrentChatOrTheVisitorsMap) {
    const std::string older =
        "<content><msg tp='840' tm='0' mid='m2' sbj='12#####售前/价格' cid='c9' em='' "
        "ip='1.2.3.4' ref='http://r' key='kw' cdt='1700000000000' adt='' edt='1700000060000' "
        "memo='x&#10;y' cou='日本' pvc='东京' ct='' flag='' gra='2'><chat><l t='1'>你好 &amp; "
        "&lt;b&gt;</l></chat></msg></content>";
    ListChat command;
    command.Action = 2;
    ExecuteWith(command, older, h.manager);
    ChatDetail expected;
    expected.ChatId = "m2";
    expected.Subject = "12#####售前/价格";
    expected.ContactId = "c9";
    expected.IP = "1.2.3.4";
    expected.Referrer = "http://r";
    expected.Keyword = "kw";
    // cdt fills WaitForTime and edt fills EndTime, while the empty adt leaves its field unset.
    expected.WaitForTime = AtSeconds(1700000000000);
    expected.EndTime = AtSeconds(1700000060000);
    expected.Comment = "x\r\ny";
    // Area joins country and province (with ct empty): "日本" plus "东京" gives "日本东京".
    expected.Area = "日本东京";
    expected.Grade = 2;
    // Content is the chat element written back with double quotes and its entities still escaped.
    expected.Content = "<chat><l t=\"1\">你好 &amp; &lt;b&gt;</l></chat>";
    EXPECT_EQ(h.events.chat, expected);
    ASSERT_TRUE(h.session.FindChatRecord("v1", "m2"));
    EXPECT_EQ(*h.session.FindChatRecord("v1", "m2"), expected);

    // "cur" equals v1's currentChatRecordId, so the record goes to the current subject, comment
    // and grade instead of the map.
    std::string current = older;
    current.replace(current.find("mid='m2'"), 8, "mid='cur'");
    ExecuteWith(command, current, h.manager);
    EXPECT_EQ(V1().currentSubject, "12#####售前/价格");
    EXPECT_EQ(V1().currentComment, "x\r\ny");
    EXPECT_EQ(V1().currentGrade, 2);
    EXPECT_FALSE(h.session.FindChatRecord("v1", "cur"));

    std::string zero = older;
    zero.replace(zero.find("mid='m2'"), 8, "mid='0'");
    std::string badGrade = older;
    badGrade.replace(badGrade.find("gra='2'"), 7, "gra='x'");
    // Cuts the reply just before <chat> and appends the closing tags; the next two steps turn it
    // into "gra='2'/></content>", a self-closed message with no content.
    std::string noContent = older.substr(0, older.find("<chat>")) + "</msg></content>";
    noContent.replace(noContent.find("'2'>"), 4, "'2'/>");
    noContent.replace(noContent.find("</msg>"), 6, "");
    h.events.lines.clear();
    // A mid of 0, a non-numeric grade and the bare reply "0" each end without any event.
    ExecuteWith(command, zero, h.manager);
    ExecuteWith(command, badGrade, h.manager);
    ExecuteWith(command, "0", h.manager);
    EXPECT_EQ(h.events.lines, Lines{});
    ExecuteWith(command, noContent, h.manager);
    // A record with no content still fires the event, with Content empty.
    EXPECT_EQ(h.events.lines, Lines{"OnGetChatDetailDone(m2)"});
    EXPECT_EQ(h.events.chat.Content, "");
}

// The "  " entry is dropped as blank, while " VIP " keeps its spaces and is taken from an x
// element, so element names are not checked.
TEST_F(RecordResultsTest, CategoriesKeepNamesThatAreNotBlank) {
    ListCardCategory command;
    ExecuteWith(
        command,
        "<content><msg tp='837' tm='0'><c>一般用户</c><c>  </c><x> VIP </x></msg></content>",
        h.manager);
    EXPECT_EQ(h.manager.CardCategories, (Lines{"一般用户", " VIP "}));
    // A failed reply clears the category list and fires no event.
    ExecuteWith(command, "0", h.manager);
    EXPECT_EQ(h.manager.CardCategories, Lines{});
    EXPECT_EQ(h.events.lines, Lines{});
}

// ContactPage lists the total, page count, current page and entry count. Example: rn 11 with v1's
// own card dropped gives total 10, and 10 at 10 per page gives 1 page.
TEST_F(RecordResultsTest, CardListPagingAndFilters) {
    struct Case {
        const char* name;
        const char* reply;
        int action;  // of the request
        std::string event;
    };
    const Case cases[] = {
        {"25 in pages of 10",
         "<r><m tp='839' tm='0' vid='v1' act='3' rn='25' pn='10' cpn='1'>"
         "<e cid='c1' na='a'/><e cid='c2' na='b'/></m></r>",
         3, "ContactPage(25,3,1,2)"},
        {"the only entry invalid",
         "<r><m tp='839' tm='0' vid='v1' act='4' rn='1' pn='10' cpn='0'>"
         "<e cid='-1' na='x'/></m></r>",
         4, "ContactPage(0,0,0,0)"},
        {"the visitor's own card is not offered",
         "<r><m tp='839' tm='0' vid='v1' act='3' rn='11' pn='10' cpn='1'>"
         "<e cid='own' na='x'/><e cid='c5' na='y'/></m></r>",
         3, "ContactPage(10,1,1,1)"},
        {"page size 0 stays 0 after a drop",
         "<r><m tp='839' tm='0' vid='v1' act='3' rn='5' pn='0' cpn='0'><e cid='0'/><e "
         "cid='c'/></m></r>",
         3, "ContactPage(4,0,0,1)"},
        {"rn missing counts the entries",
         "<r><m tp='839' tm='0' vid='v1' act='3' pn='10' cpn='0'><e cid='a'/><e cid='b'/><e "
         "cid='c'/><e cid='d'/></m></r>",
         3, "ContactPage(4,1,0,4)"},
        {"pn missing gives no pages",
         "<r><m tp='839' tm='0' vid='v1' act='3' rn='3' cpn='0'><e cid='a'/></m></r>", 3,
         "ContactPage(3,0,0,1)"},
        {"a visitor who left keeps every valid card",
         "<r><m tp='839' tm='0' vid='gone' act='3' rn='2' pn='10' cpn='0'><e cid='own'/><e "
         "cid=''/></m></r>",
         3, "ContactPage(1,1,0,1)"},
        {"blank visitor: no entries, numbers as read",
         "<r><m tp='839' tm='0' vid=' ' act='4' rn='7' pn='5' cpn='1'><e cid='a'/></m></r>", 4,
         "ContactPage(7,2,1,0)"},
        {"negative and huge numbers",
         "<r><m tp='839' tm='0' vid='v1' act='3' rn='-5' pn='99999999999' cpn='-1'/></r>", 3,
         "ContactPage(-5,0,-1,0)"},
        {"failed reply: an empty list of the request's action", "0", 4, "ContactPage(0,0,0,0)"},
        {"a required vid missing is a failed reply",
         "<r><m tp='839' tm='0' act='3' rn='1' pn='1'><e cid='a'/></m></r>", 3,
         "ContactPage(0,0,0,0)"},
    };
    // The request's action is set per case, since a reply is only taken for a request of the same
    // action.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.events.lines.clear();
        ListContact command;
        command.Action = c.action;
        command.VisitorId = "v1";
        ExecuteWith(command, c.reply, h.manager);
        EXPECT_EQ(h.events.lines, Lines{c.event});
    }
    h.events.lines.clear();
    ListContact command;
    command.Action = 3;
    // Reply act 2, or an act that is not a number, does not match the request's action 3, so no
    // page is given.
    ExecuteWith(command, "<r><m tp='839' tm='0' vid='v1' act='2' rn='1'><e cid='a'/></m></r>",
                h.manager);
    ExecuteWith(command, "<r><m tp='839' tm='0' vid='v1' act='x' rn='1'><e cid='a'/></m></r>",
                h.manager);
    // A reply to another request answers this search with no page.
    EXPECT_EQ(h.events.lines, (Lines{"ContactPage(none)", "ContactPage(none)"}));
}

// A reply of act 1 to a search of v1 sets v1's card from the only entry and queues a request for
// that card in full.
TEST_F(RecordResultsTest, CardListOfAVisitorSetsTheCardAndAsksForIt) {
    ListContact command;
    command.Action = 3;
    ExecuteWith(command, "<r><m tp='839' tm='0' vid='v1' act='1'><e cid='c7' na='王'/></m></r>",
                h.manager);
    EXPECT_EQ(V1().info.card.ContactId, "c7");
    EXPECT_EQ(V1().info.card.Name, "王");
    // The queued request is answered with "0", so the card read back fails and reports "-1".
    h.server.SetReply("0");
    ASSERT_EQ(h.Pump(), 1u);
    ASSERT_EQ(h.server.Sent().size(), 1u);
    EXPECT_EQ(h.server.Sent()[0].body, "action=2&contactid=c7&");
    // The search that was asked gets no page; the card asked for arrives as state.
    EXPECT_EQ(h.events.lines, (Lines{"ContactPage(none)", "OnGetContactDetailDone(-1)"}));
}

// OnListChatDone lists the total, page count, current page, visitor and entry count. In the first
// case rn 25 minus the dropped "cur" and "0" entries gives 23, and 23 at 10 per page gives 3
// pages.
TEST_F(RecordResultsTest, ChatListPagingAndFilters) {
    struct Case {
        const char* name;
        const char* reply;
        int action;
        std::string event;
        std::vector<std::string> v1Chats;  // v1's chat IDs afterwards
    };
    const Case cases[] = {
        {"the visitor's list is replaced without the current chat",
         "<r><m tp='841' tm='0' vid='v1' act='1' rn='25' pn='10' cpn='2'><c mid='m7' cid='c9' "
         "na='张三' ctm='1700000000000' ip='1.2.3.4' cou='中国' pvc='广东' ct='深圳市'/><c "
         "mid='cur'/><c mid='0'/></m></r>",
         1,
         "OnListChatDone(23,3,2,v1,1)",
         {"m7"}},
        {"no pn gives one page",
         "<r><m tp='841' tm='0' vid='v1' act='5' rn='4' cpn='0'><c mid='a'/></m></r>",
         5,
         "OnListChatDone(4,1,0,v1,1)",
         {"a"}},
        {"all dropped: no pages",
         "<r><m tp='841' tm='0' vid='v1' act='1' rn='1' pn='10' cpn='3'><c mid='-1'/></m></r>",
         1,
         "OnListChatDone(0,0,0,v1,0)",
         {}},
        {"a visitor who left: empty event, nobody changed",
         "<r><m tp='841' tm='0' vid='gone' act='1' rn='1' pn='10'><c mid='a'/></m></r>",
         1,
         "OnListChatDone(1,1,0,gone,0)",
         {"m1", "m2"}},
        {"search drops chats the visitor has",
         "<r><m tp='841' tm='0' vid='v1' act='3' rn='4' pn='2' cpn='0'><c mid='m1'/><c "
         "mid='cur'/><c mid='m9'/><c mid='m8'/></m></r>",
         3,
         "ChatPage(2,1,0,2)",
         {"m1", "m2"}},
        {"failed search", "", 4, "ChatPage(0,0,0,0)", {"m1", "m2"}},
        {"failed trusted list", "0", 5, "OnListChatDone(0,0,0,v1,0)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores v1's chats to m1 and m2, which the first case replaces.
        SetUp();
        h.events.lines.clear();
        ListChat command;
        command.Action = c.action;
        command.VisitorId = "v1";
        ExecuteWith(command, c.reply, h.manager);
        EXPECT_EQ(h.events.lines, Lines{c.event});
        std::vector<std::string> ids;
        for (const auto& d : V1().chats) ids.push_back(d.ChatId);
        EXPECT_EQ(ids, c.v1Chats);
    }
    ChatDesc first;
    SetUp();
    ListChat command;
    command.Action = 1;
    ExecuteWith(command, cases[0].reply, h.manager);
    first.ChatId = "m7";
    first.ContactId = "c9";
    first.Name = "张三";
    first.CreateTime = AtSeconds(1700000000000);
    first.IP = "1.2.3.4";
    // Country 中国 is left out of Area, so only the province and city remain.
    first.Area = "广东深圳市";
    EXPECT_EQ(V1().chats, std::vector<ChatDesc>{first});
    EXPECT_EQ(h.events.chats, std::vector<ChatDesc>{first});
    EXPECT_EQ(V1().chatTotal, 23);
    EXPECT_EQ(V1().chatPageCount, 3);
    EXPECT_EQ(V1().chatCurrentPage, 2);

    h.events.lines.clear();
    // Replies whose act is 2 or not a number do not answer this action-1 request, so no event is
    // fired.
    ExecuteWith(command, "<r><m tp='841' tm='0' vid='v1' act='2' rn='1'/></r>", h.manager);
    ExecuteWith(command, "<r><m tp='841' tm='0' vid='v1' act='?' rn='1'/></r>", h.manager);
    EXPECT_EQ(h.events.lines, Lines{});
}

// Each UpdateContact changes v1's card only when the reply is "1"; a refused command leaves the
// card and the change list alone.
TEST_F(RecordResultsTest, CardCommandsChangeTheVisitorOnlyOnSuccess) {
    ContactDetail card = ExpectedCard();
    {
        UpdateContact save;
        save.Action = 4;
        save.VisitorId = "v1";
        save.Card = card;
        ExecuteWith(save, "0", h.manager);
        EXPECT_EQ(V1().info.card.ContactId, "own");
        // A new card saved with reply "1" is stored under the ID "1" until a read-back replaces
        // it.
        ExecuteWith(save, "1", h.manager);
        ContactDetail expected = card;
        expected.ContactId = "1";
        EXPECT_EQ(V1().info.card, expected);
        // The placeholder ID stands only until the server's card is read back.
        ASSERT_EQ(h.Pump(), 1u);
        EXPECT_EQ(h.server.Sent().back().body, "action=1&cookieid=ck1&visitorid=v1&");
        save.Action = 1;
        ExecuteWith(save, "1", h.manager);
        EXPECT_EQ(V1().info.card, card);
    }
    {
        UpdateContact give;
        give.Action = 2;
        give.VisitorId = "v1";
        ExecuteWith(give, "0", h.manager);
    }
    EXPECT_EQ(h.events.lines,
              (Lines{"SaveNewContact(0)", "SaveNewContact(1)", "OnGetContactDetailDone(-1)",
                     "SaveContact(1)", "RelateContact(0)"}));
    // Only the two successful saves report v1 as changed.
    EXPECT_EQ(h.session.propertyChanged, (Lines{"v1", "v1"}));
    // From here on every pumped request is answered "0", which is why each pump below adds an
    // empty OnListChatDone.
    h.server.SetReply("0");

    h.events.lines.clear();
    UpdateContact takeAway;
    takeAway.Action = 3;
    takeAway.VisitorId = "v1";
    // Action 3 with reply "1" leaves v1 with a default card whose ContactId is empty.
    ExecuteWith(takeAway, "1", h.manager);
    ContactDetail none;
    none.ContactId = "";
    EXPECT_EQ(V1().info.card, none);
    ASSERT_EQ(h.Pump(), 1u);
    // The commands go out in order: the refused give above asked for nothing.
    ASSERT_EQ(h.server.Sent().size(), 2u);
    EXPECT_EQ(h.server.Sent().back().body, "action=1&cookieid=ck1&pagenumber=0&visitorid=v1&");

    // With kind set to 1, a successful give asks for the chat list by userid with action 5, not by
    // cookie.
    V1().info.kind = 1;
    UpdateContact give;
    give.Action = 2;
    give.VisitorId = "v1";
    ExecuteWith(give, kCard, h.manager);
    EXPECT_EQ(V1().info.card, ExpectedCard());
    ASSERT_EQ(h.Pump(), 1u);
    EXPECT_EQ(h.server.Sent().back().body, "action=5&pagenumber=0&userid=u1&visitorid=v1&");
    EXPECT_EQ(h.events.lines, (Lines{"DeleteContactRelation(1)", "OnListChatDone(0,0,0,v1,0)",
                                     "OnGetContactDetailDone(c9)", "RelateContact(1)",
                                     "OnListChatDone(0,0,0,v1,0)"}));

    // A successful category update replaces the manager's list with the one sent.
    UpdateContactCategory categories;
    categories.Categories = {"a", "b"};
    ExecuteWith(categories, "1", h.manager);
    EXPECT_EQ(h.manager.CardCategories, (Lines{"a", "b"}));
}

// Each UpdateChat action changes the session only when the reply is "1".
TEST_F(RecordResultsTest, ChatCommandsChangeTheVisitorOnlyOnSuccess) {
    ChatDetail stored;
    stored.ChatId = "m1";
    stored.Subject = "old";
    h.session.SetChatRecord("v1", stored);

    UpdateChat save;
    save.Action = 1;
    save.Chat.ChatId = "m1";
    save.Chat.Subject = "new";
    save.Chat.Comment = "c";
    save.Chat.Grade = 3;
    // Saving replaces the stored record's subject and grade.
    ExecuteWith(save, "1", h.manager);
    EXPECT_EQ(h.session.FindChatRecord("v1", "m1")->Subject, "new");
    EXPECT_EQ(h.session.FindChatRecord("v1", "m1")->Grade, 3);

    UpdateChat owner;
    owner.Action = 2;
    owner.Chat.ChatId = "m1";
    ExecuteWith(owner, "0", h.manager);
    EXPECT_EQ(V1().chats.size(), 2u);
    // After reply "1", the chat leaves both v1's list and the stored records; the earlier "0" left
    // both lists intact.
    ExecuteWith(owner, "1", h.manager);
    EXPECT_EQ(V1().chats, std::vector<ChatDesc>{Chat("m2")});
    EXPECT_FALSE(h.session.FindChatRecord("v1", "m1"));
    // Action 3 for a chat no visitor has still reports success.
    owner.Action = 3;
    owner.Chat.ChatId = "nobody's";
    ExecuteWith(owner, "1", h.manager);

    UpdateChat add;
    add.Action = 4;
    add.VisitorId = "v1";
    add.Chat.ChatId = "m5";
    add.Chat.ContactId = "c9";
    add.Chat.PickTime = AtSeconds(1700000000000);
    add.Chat.IP = "9.9.9.9";
    add.Chat.Area = "上海";
    // Adding builds the list entry from the chat, with PickTime becoming CreateTime, appends it
    // after m2 and stores the full chat as a record.
    ExecuteWith(add, "1", h.manager);
    ChatDesc added;
    added.ChatId = "m5";
    added.ContactId = "c9";
    added.CreateTime = AtSeconds(1700000000000);
    added.IP = "9.9.9.9";
    added.Area = "上海";
    EXPECT_EQ(h.events.entry, added);
    EXPECT_EQ(V1().chats, (std::vector<ChatDesc>{Chat("m2"), added}));
    EXPECT_EQ(*h.session.FindChatRecord("v1", "m5"), add.Chat);

    UpdateChat evaluate;
    evaluate.Action = 5;
    evaluate.Chat.ChatId = "m2";
    evaluate.Chat.Subject = "s";
    // Evaluation changes currentSubject only for the chat whose ID is v1's current record "cur".
    ExecuteWith(evaluate, "1", h.manager);
    EXPECT_EQ(V1().currentSubject, "");
    evaluate.Chat.ChatId = "cur";
    ExecuteWith(evaluate, "1", h.manager);
    EXPECT_EQ(V1().currentSubject, "s");

    UpdateSmsInfo sms;
    sms.SmsId = "s1";
    // The reply "1\r\n" is reported as 0 under the SMS ID.
    ExecuteWith(sms, "1\r\n", h.manager);

    EXPECT_EQ(h.events.lines,
              (Lines{"SaveChat(1)", "RelateChatToContact(0)", "RelateChatToContact(1)",
                     "DeleteChatRelation(1)", "RelateChat(1,m5)", "OnEvaluateChatDone(m2,1)",
                     "OnEvaluateChatDone(cur,1)", "OnEvaluateChatDone(s1,0)"}));
}

}  // namespace
}  // namespace Kestrum::Velquin
