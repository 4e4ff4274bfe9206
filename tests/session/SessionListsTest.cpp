// The evaluation, navigation, grid-update, skill and block lists.
#include <gtest/gtest.h>

#include "protocol/down/TSkillList.h"
#include "session/Activity.h"
#include "session/BlockLists.h"
#include "session/Operator.h"
#include "session/SessionLists.h"
#include "session/SessionTestSupport.h"
#include "session/Visitor.h"

using namespace Kestrum::Velquin;
using Strings = std::vector<std::string>;

namespace {

// Entries are keyed by record ID, trimmed but compared with case. " m-1 " returns the existing
// entry instead of adding a second one, while "M-3" finds nothing. An empty name is stored as the
// visitor ID. Out-of-range indexes give null or an empty string, and Delete past the end does
// nothing.
TEST(TWaitForEvalueList, KeysAreTrimmedAndEntriesOwned) {
    TWaitForEvalueList list;
    TWaitForEvalue* first = list.Add("v1", "m-1", "ck", "", "q", 4, "subj", "memo", false);
    ASSERT_NE(first, nullptr);
    TWaitForEvalue expected{"v1", "m-1", "ck", "v1", 0, "q", 4, "subj", "memo", false};
    EXPECT_EQ(*first, expected) << "an empty name shows the visitor ID";
    EXPECT_EQ(list.GetCaption(0), "评估与访客[v1(m-1)]的对话");
    EXPECT_EQ(list.Add("v2", " m-1 ", "", "Other", "", 5, "", "", true), first)
        << "a record ID that differs by blanks is the same entry";
    EXPECT_EQ(list.Count(), 1);
    list.Add("v3", "m-3", "", "Name", "", 5, "", "", true);
    EXPECT_EQ(list.IndexOf("m-3 "), 1);
    EXPECT_EQ(list.IndexOf("M-3"), -1);
    EXPECT_EQ(list.GetKey(1), "m-3");
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetKey(-1), "");
    list.Delete(5);  // past the end: nothing
    EXPECT_EQ(list.Count(), 2);

    // Extract hands the entry over alive; Remove frees it (both clean under ASan).
    std::unique_ptr<TWaitForEvalue> taken = list.Extract("m-1");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->RecordID, "m-1");
    EXPECT_EQ(list.Find("m-1"), nullptr);
    EXPECT_EQ(list.Extract("m-1"), nullptr);
    list.Remove("m-3");
    list.Remove("m-3");
    EXPECT_EQ(list.Count(), 0);
}

class NavigationLines : public Kestrum::Test::SessionFixture {};

TEST_F(NavigationLines, ByKind) {
    Operator* op = MakeOperator("7");
    op->Name = "Bob";
    struct Case {
        int kind;
        int state;
        int newMessages;
        bool openChat;
        std::string expected;
    };
    // Each kind builds its line differently. Kind 1 needs an open chat to name the operator;
    // without one the line is empty, but the visitor ID is still kept. Kind 2 adds the new-message
    // count and, for state 4, one more suffix.
    const Case cases[] = {
        {0, 1, 0, false, "访客 Ann 请求对话"},
        {1, 5, 0, true, "访客 Ann 与 Bob"},
        {1, 5, 0, false, ""},  // no open chat: an empty line, the ID still kept
        {2, 2, 0, true, "与访客 Ann 对话中"},
        {2, 4, 3, true, "与访客 Ann 对话中(3条新消息)(正在传送对话)"},
        {3, 16, 0, false, "与访客 Ann 的谈话已结束，等待评估"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives every case its own visitor ID, from V1 to V6.
        Visitor* visitor = MakeVisitor("V" + std::to_string(++n), c.state);
        visitor->SetCardName("Ann");
        visitor->NewMessageCount = c.newMessages;
        if (c.openChat) OpenChat(*visitor, op);
        TNavigationList list(c.kind);
        list.AddOrUpdateVisitor(visitor);
        EXPECT_EQ(list.Lines(), Strings{c.expected}) << c.kind << "/" << c.state;
        EXPECT_EQ(list.GetVisitorID(0), visitor->ID);
    }
}

// Names from the server stay on their line of the combo and cannot turn the text after
// them: a line break becomes a blank, a direction control the replacement mark.
TEST_F(NavigationLines, NamesStayOnTheirLineAndCannotTurnIt) {
    Operator* op = MakeOperator("7");
    op->Name = "B\u2067ob";
    Visitor* visitor = MakeVisitor("V1", 5);
    visitor->SetCardName("\u202EAnn\r\nX");
    OpenChat(*visitor, op);
    TNavigationList transfers(TNavigationList::kTransfers);
    transfers.AddOrUpdateVisitor(visitor);
    // A line break becomes one blank per character, so "\r\n" turns into two blanks. Each
    // direction control becomes U+FFFD. The summary is a header with the count, then each line,
    // every one ended by "\r\n".
    EXPECT_EQ(transfers.GetSummary(),
              "未处理的对话传送请求(1个)\r\n访客 \uFFFDAnn  X 与 B\uFFFDob\r\n");
    TNavigationList requesting(TNavigationList::kRequesting);
    requesting.AddOrUpdateVisitor(visitor);
    EXPECT_EQ(requesting.Lines(), Strings{"访客 \uFFFDAnn  X 请求对话"});
}

// A long name stands whole in every kind of line and in the evaluation caption.
TEST_F(NavigationLines, LongNamesStandWhole) {
    // Each name is 40 ASCII letters followed by one multi-byte character, so a line cut by byte
    // count would split that last character.
    const std::string visitorName = std::string(40, 'v') + "王";
    const std::string operatorName = std::string(40, 'o') + "李";
    Operator* op = MakeOperator("7");
    op->Name = operatorName;
    Visitor* visitor = MakeVisitor("V1", 5);
    visitor->SetCardName(visitorName);
    OpenChat(*visitor, op);
    const std::pair<int, std::string> cases[] = {
        {TNavigationList::kRequesting, "访客 " + visitorName + " 请求对话"},
        {TNavigationList::kTransfers, "访客 " + visitorName + " 与 " + operatorName},
        {TNavigationList::kChattingWithMe, "与访客 " + visitorName + " 对话中"},
        {TNavigationList::kWaitingEvaluation, "与访客 " + visitorName + " 的谈话已结束，等待评估"},
    };
    for (const auto& [kind, line] : cases) {
        TNavigationList list(kind);
        list.AddOrUpdateVisitor(visitor);
        EXPECT_EQ(list.Lines(), Strings{line}) << kind;
    }
    TWaitForEvalueList evaluations;
    evaluations.Add("V1", "m-1", "ck", visitorName, "", 5, "", "", false);
    EXPECT_EQ(evaluations.GetCaption(0), "评估与访客[" + visitorName + "(m-1)]的对话");
}

// kChattingWithMe rebuilds an existing visitor's line on every update, so the new-message count
// appears. kRequesting keeps the line it first built, so the later name change does not show.
TEST(TNavigationList, UpdatesRemovalsAndSummary) {
    auto visitor = std::make_shared<Visitor>("V1");
    TNavigationList chatting(TNavigationList::kChattingWithMe);
    chatting.AddOrUpdateVisitor(visitor.get());
    visitor->NewMessageCount = 2;
    chatting.AddOrUpdateVisitor(visitor.get());  // kind 2 rebuilds the line
    EXPECT_EQ(chatting.Lines(), Strings{"与访客 V1 对话中(2条新消息)"});
    TNavigationList requesting(TNavigationList::kRequesting);
    requesting.AddOrUpdateVisitor(visitor.get());
    visitor->SetCardName("Ann");
    requesting.AddOrUpdateVisitor(visitor.get());  // other kinds keep it
    EXPECT_EQ(requesting.Lines(), Strings{"访客 V1 请求对话"});
    Visitor variant("v1");
    // Lookups compare IDs without case, and a null visitor gives -1. Adding null does nothing, and
    // a kind outside the known ones has an empty summary.
    EXPECT_EQ(requesting.IndexOfVisitor(&variant), 0) << "IDs compared without case";
    EXPECT_EQ(requesting.IndexOfVisitor(nullptr), -1);
    EXPECT_EQ(requesting.GetSummary(), "请求对话的访客(1个)\r\n访客 V1 请求对话\r\n");
    requesting.RemoveVisitor(visitor.get());
    requesting.AddOrUpdateVisitor(nullptr);
    EXPECT_EQ(requesting.GetSummary(), "请求对话的访客(0个)\r\n");
    EXPECT_EQ(requesting.GetVisitorID(-1), "");
    EXPECT_EQ(TNavigationList(9).GetSummary(), "");
}

TEST(TGridUpdateCacheList, OrderedAndDuplicateFree) {
    TGridUpdateCacheList cache;
    // The cache keeps first-insertion order and drops an ID equal to one already present without
    // regard to case, so "a" after "A" is ignored. Remove and Contains also ignore case, and an ID
    // added again after removal goes to the end.
    for (const char* id : {"b", "A", "a", "b", "c"}) cache.Add(id);
    EXPECT_EQ(cache.Items(), (Strings{"b", "A", "c"}));
    EXPECT_TRUE(cache.Contains("C"));
    cache.Remove("B");
    EXPECT_EQ(cache.Items(), (Strings{"A", "c"}));
    cache.Add("b");
    EXPECT_EQ(cache.Items(), (Strings{"A", "c", "b"}));
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_FALSE(cache.Contains("a"));
}

TEST(TSkillList, FindAndName) {
    TSkillList skills;
    skills.AddSkill("s1", "Sales", "", "", 0);
    // A repeated ID is not rejected, and lookup returns the earliest match. IDs compare with case,
    // and an unknown ID gives null or an empty name.
    skills.AddSkill("s1", "Second", "", "", 0);  // no duplicate test: the first is found
    EXPECT_EQ(skills.FindSkill("s1")->name, "Sales");
    EXPECT_EQ(skills.GetSkillName("s1"), "Sales");
    EXPECT_EQ(skills.FindSkill("S1"), nullptr);
    EXPECT_EQ(skills.GetSkillName("none"), "");
}

TEST(BlockLists, ExactEntriesAndRemovalOfEvery) {
    // BlockList compares exactly, without trimming or case folding. Add allows duplicates, while
    // AddUnique refuses them and reports whether it added. Remove deletes every equal entry and
    // returns how many it deleted.
    BlockList list;
    EXPECT_FALSE(list.Contains("1.2.3.4"));
    list.Add("1.2.3.4");
    list.Add("1.2.3.4");
    EXPECT_FALSE(list.AddUnique("1.2.3.4"));
    EXPECT_TRUE(list.AddUnique("v9"));
    EXPECT_FALSE(list.Contains("1.2.3.4 ")) << "no trimming";
    EXPECT_FALSE(list.Contains("V9")) << "case-sensitive";
    EXPECT_EQ(list.Remove("1.2.3.4"), 2u) << "every equal entry goes";
    EXPECT_EQ(list.Items(), Strings{"v9"});
    // The process-wide lists are built on first use, one each.
    EXPECT_EQ(&IPPrevent::GetInstance(), &IPPrevent::GetInstance());
    EXPECT_FALSE(VIDPrevent::GetInstance().Contains("never-added"));
}

TEST(Operator, DefaultsAndStatusTexts) {
    // A new operator has the plain operator role and is offline, so it may not take chats; the
    // administrator role grants the right.
    Operator op("7");
    EXPECT_EQ(op.Role, Operator::kRoleOperator);
    EXPECT_EQ(op.Status, Operator::kStatusOffline);
    EXPECT_FALSE(op.MayTakeChats());
    op.Role = Operator::kRoleAdministrator;
    EXPECT_TRUE(op.MayTakeChats());
    EXPECT_STREQ(OperatorStatusText(3), "离开");
    EXPECT_STREQ(OperatorStatusText(4), "隐身");
    // A status code with no text gives an empty string, not null.
    EXPECT_STREQ(OperatorStatusText(9), "");
}

}  // namespace
