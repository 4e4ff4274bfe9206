// The record pane's decisions without widgets: the stored related chats, when a chat
// record may be saved and what a save sends, the grade shown, paging, the profile and order
// values and the order browsing.
#include <gtest/gtest.h>

#include "session/RecordPaneRules.h"
#include "session/Visitor.h"

namespace Kestrum::Velquin {
namespace {

// StoredHistory keeps the chats in input order, duplicates included, so three descriptions give
// three entries. Only c2, found in the held map, gets state 2 and its record. Both c1 entries get
// state 0 and a default record.
TEST(RecordPaneRulesTest, StoredHistoryPairsEachChatWithTheRecordHeld) {
    ChatDesc a, b;
    a.ChatId = "c1";
    b.ChatId = "c2";
    ChatDetail held;
    held.ChatId = "c2";
    held.Comment = "已有";
    const auto entries = StoredHistory({a, b, a}, {{"c2", held}});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].state, 0);
    EXPECT_EQ(entries[0].record, ChatDetail());
    EXPECT_EQ(entries[1].state, 2);
    EXPECT_EQ(entries[1].record.Comment, "已有");
    EXPECT_EQ(entries[2].desc.ChatId, "c1");
}

TEST(RecordPaneRulesTest, SavingNeedsARealChangeAgainstTheHeldRecord) {
    // Subjects are joined with sep. The reordered case expects the change check to compare the
    // pieces regardless of their order.
    const std::string sep = "a.,_,.~b";
    ChatDetail held;
    held.ChatId = "m1";
    held.Subject = "12#####P/Q" + sep + "R";
    held.Comment = "备注";
    held.Grade = 2;
    struct Case {
        const char* name;
        std::string subjects;
        std::string comment;
        int grade;
        int edition;
        bool hasVisitor;
        std::string chatId;
        bool enabled;
    };
    const std::string same = held.Subject;
    const std::string reordered = "R" + sep + "12#####P/Q";
    // A save is enabled only by a real change to subjects, comment or grade, and needs a visitor
    // and a chat id other than "-1". At edition 4 it also needs both subjects and a comment that
    // is not just blank: " " counts as none.
    const Case cases[] = {
        {"unchanged", same, "备注", 2, 10, true, "m1", false},
        {"same subjects reordered", reordered, "备注", 2, 10, true, "m1", false},
        {"a subject less", "R", "备注", 2, 10, true, "m1", true},
        {"comment changed", same, "备注2", 2, 10, true, "m1", true},
        {"grade alone changed", same, "备注", 3, 10, true, "m1", true},
        {"no visitor", "R", "备注", 2, 10, false, "m1", false},
        {"no chat shown", "R", "备注", 2, 10, true, "-1", false},
        {"edition 4 without comment", same, " ", 2, 4, true, "m1", false},
        {"edition 4 without subjects", "", "新备注", 2, 4, true, "m1", false},
        {"edition 4 with both", same, "新备注", 2, 4, true, "m1", true},
    };
    for (const Case& c : cases) {
        ChatEdits e;
        e.hasVisitor = c.hasVisitor;
        e.chatIdText = c.chatId;
        e.held = &held;
        e.subjectText = c.subjects;
        // Every case shows the held subjects, so only subjectText decides whether the subjects
        // changed.
        e.shownSubjects = same;
        e.comment = c.comment;
        e.gradeIndex = c.grade;
        e.edition = c.edition;
        EXPECT_EQ(ChatSaveEnabled(e), c.enabled) << c.name;
    }
    // A record the visitor does not hold keeps saving disabled, even with a visitor and a chat id.
    ChatEdits none;
    none.hasVisitor = true;
    none.chatIdText = "m1";
    EXPECT_FALSE(ChatSaveEnabled(none)) << "a record the visitor does not hold";
}

TEST(RecordPaneRulesTest, ASaveStartsFromTheHeldRecord) {
    ChatDetail held;
    held.ChatId = "m1";
    held.ContactId = "card-9";
    held.Flag = "f";
    held.ChaterEmail = "a@b.c";
    held.Subject = "99#####旧/主题";  // a subject the tree no longer has
    held.Grade = 4;
    ChatEdits e;
    e.chatIdText = "m1";
    e.held = &held;
    e.subjectText = "";
    e.shownSubjects = "";  // nothing of it could be ticked
    e.comment = "新";
    e.gradeIndex = -1;  // the invalid-chat grade selects nothing
    // Fields the pane does not edit are copied from the held record. With nothing ticked, the held
    // Subject is kept as it stands, and grade index -1 keeps the held grade 4.
    ChatDetail sent = ChatToSave(held, e);
    EXPECT_EQ(sent.ContactId, "card-9");
    EXPECT_EQ(sent.Flag, "f");
    EXPECT_EQ(sent.ChaterEmail, "a@b.c");
    EXPECT_EQ(sent.Subject, "99#####旧/主题");
    EXPECT_EQ(sent.Comment, "新");
    EXPECT_EQ(sent.Grade, 4);

    // Once a subject is ticked, it replaces the held Subject entirely, and a selected grade index
    // of 1 is saved as grade 1.
    e.subjectText = "13#####其它";
    e.gradeIndex = 1;
    sent = ChatToSave(held, e);
    EXPECT_EQ(sent.Subject, "13#####其它");
    EXPECT_EQ(sent.Grade, 1);
}

TEST(RecordPaneRulesTest, GradesPagesAndOrderBrowsing) {
    // Grades 0 to 3 map to the same index. Grades 4, 5 and -1 select nothing (-1).
    for (auto [grade, index] : {std::pair{0, 0}, {3, 3}, {4, -1}, {5, -1}, {-1, -1}})
        EXPECT_EQ(GradeIndex(grade), index) << grade;
    // GradeToSave falls back to its second argument only when no index is selected.
    EXPECT_EQ(GradeToSave(-1, 5), 5);
    EXPECT_EQ(GradeToSave(2, 5), 2);

    // current page, total, page count → previous, next
    struct Page {
        int page, total, count;
        bool previous, next;
    };
    // A next page exists while page + 1 < count, so page 2 of 3 has none. A previous page exists
    // only past page 0.
    for (const Page& p : {Page{0, 0, 0, false, false}, Page{1, 5, 3, true, true},
                          Page{0, 5, 3, false, true}, Page{2, 5, 3, true, false}}) {
        EXPECT_EQ(HasPreviousChatPage(p.page, p.total), p.previous) << p.page;
        EXPECT_EQ(HasNextChatPage(p.page, p.count), p.next) << p.page;
    }

    // Order browsing wraps at both ends: back from 0 of 3 gives 2, and on from 2 gives 0. An empty
    // list gives -1, and a single order stays at 0.
    EXPECT_EQ(PreviousOrder(0, 3), 2);
    EXPECT_EQ(PreviousOrder(2, 3), 1);
    EXPECT_EQ(NextOrder(2, 3), 0);
    EXPECT_EQ(NextOrder(0, 3), 1);
    EXPECT_EQ(NextOrder(0, 0), -1);
    EXPECT_EQ(PreviousOrder(0, 1), 0);
}

TEST(RecordPaneRulesTest, ProfileAndOrderValues) {
    Visitor v("v9");
    v.LoginName = "buyer";
    v.Tms = 7;
    v.EnterTime = -1;
    v.LastLineTime = 1700000000000;
    v.IP = "10.0.0.1";
    const auto values = ProfileValues(v);
    // ProfileValues yields exactly one value per profile title, empty where the visitor has
    // nothing to show.
    ASSERT_EQ(values.size(), kProfileTitles.size());
    EXPECT_EQ(values[0], "buyer");
    EXPECT_EQ(values[1], "");  // not a trusted visitor
    EXPECT_EQ(values[3], "v9");
    EXPECT_EQ(values[4], "");  // record ID "-1"
    EXPECT_EQ(values[7], "7");
    EXPECT_EQ(values[10], "");
    EXPECT_EQ(values[11], "0");
    EXPECT_EQ(values[12], "06:13");
    EXPECT_EQ(values[13], "");

    // The page: the current page's text first, else the entry page as a link that only an
    // http(s) address makes.
    v.EnterUrl = "javascript:alert(1)";
    v.Alias = "首页";
    // With no current page title, the title falls back to the alias, and a non-http(s) entry
    // address yields no link.
    EXPECT_EQ(ProfilePageLink(v).title, "首页");
    EXPECT_EQ(ProfilePageLink(v).url, "");
    v.EnterUrl = "https://shop.example/a?b=1&c=2";
    // An https address is passed through unchanged, query string and ampersands included.
    EXPECT_EQ(ProfilePageLink(v).url, "https://shop.example/a?b=1&c=2");
    v.CurPageTitle = "购物车";
    // A current page title takes precedence over the alias, and the link is dropped.
    EXPECT_EQ(ProfilePageLink(v).title, "购物车");
    EXPECT_EQ(ProfilePageLink(v).url, "");

    const std::map<std::string, std::string> order = {{"DispatchNo", "D1"},
                                                      {"OwnerName", "王五"},
                                                      {"OrderProdName", "<b>鞋</b>"},
                                                      {"OrderProdLink", "http://s.example/1"}};
    // OrderValues yields one row per order title. A key absent from the map gives "", and the
    // product name keeps its markup as given.
    const auto rows = OrderValues(order);
    ASSERT_EQ(rows.size(), kOrderTitles.size());
    EXPECT_EQ(rows[0], "D1");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[4], "<b>鞋</b>");
    EXPECT_EQ(rows[5], "王五 ");
    // The product link comes from OrderProdLink, and plain http is accepted as well.
    EXPECT_EQ(OrderProductLink(order).url, "http://s.example/1");
}

}  // namespace
}  // namespace Kestrum::Velquin
