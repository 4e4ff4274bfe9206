// The operator tree without a display: captions, filter, the two sort rules, the group
// fill, placement and the removals (checked against the entries that exist), the chat-count
// refresh, the rebuild, departments and the operator combos' upkeep.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/down/GroupInfo.h"
#include "session/OperatorTree.h"
#include "session/OperatorTreeFixture.h"
#include "session/OperatorTreeRules.h"

using namespace Kestrum::Velquin;
using Kestrum::Velquin::Test::MirrorView;
using Kestrum::Velquin::Test::OperatorTreeFixture;

namespace {

// ----- captions -----

struct CaptionCase {
    // Status passed to the caption; the table covers -1 to 4, plus 7 as a status the caption does
    // not know.
    int status;
    bool viewerAdmin;
    // When set, the viewer's ID equals the operator's ID "op1", so the operator is the viewer's
    // own and gets the 【ME】 mark.
    bool self;
    bool operatorAdmin;
    int chats;
    // Caption text, picture index and a flag. The table sets the flag false only for status 4 seen
    // by a non-administrator, which reads as offline with picture 0 and no count.
    OperatorCaption expected;
};

TEST(OperatorCaptionTest, ByStatusViewerSelfRoleAndChatCount) {
    // Statuses -1 and 0 both read 离线 with picture 0. A zero count adds no 【对话数】 part. The 【管】 mark
    // comes from the operator's role, not from the viewer's.
    const CaptionCase cases[] = {
        {-1, false, false, false, 2, {"李四  (离线) 【对话数:2】", 0, true}},
        {0, false, false, false, 3, {"李四  (离线) 【对话数:3】", 0, true}},
        {1, false, false, false, 0, {"李四  (联机)", 1, true}},
        {2, false, false, false, 1, {"李四  (忙碌) 【对话数:1】", 2, true}},
        {3, true, false, false, 0, {"李四  (离开)", 3, true}},
        {4, true, false, false, 2, {"李四  (隐身) 【对话数:2】", 4, true}},
        {4, false, false, false, 2, {"李四  (离线)", 0, false}},
        {1, false, false, true, 0, {"【管】 李四  (联机)", 1, true}},
        {1, true, true, true, 2, {"【管】 【ME】 李四  (联机) 【对话数:2】", 1, true}},
        {2, false, true, false, 0, {"【ME】 李四  (忙碌)", 2, true}},
        // An unknown status: no name part, the picture kept, the marks and count added.
        {7, true, true, true, 2, {"【管】 【ME】  【对话数:2】", -1, true}},
        {7, false, false, false, 0, {"", -1, true}},
    };
    // A fresh operator per case, so no status, role or count carries over from the previous row.
    for (const CaptionCase& c : cases) {
        Operator op("op1");
        op.Name = "李四";
        op.Status = c.status;
        op.Role = c.operatorAdmin ? Operator::kRoleAdministrator : Operator::kRoleOperator;
        op.SetChatCount(c.chats);
        // The viewer's administrator flag is what lets status 4 show as 隐身 instead of as offline.
        const OperatorViewer viewer{c.self ? "op1" : "me", c.viewerAdmin};
        EXPECT_EQ(MakeOperatorCaption(op, viewer), c.expected)
            << "status " << c.status << " admin viewer " << c.viewerAdmin;
    }
}

// ----- filter -----

TEST(OperatorFilterTest, StatusItemsByViewer) {
    // Passing statuses (-1, 0, 1, 2, 3, 4) per item, for a plain and an administrator viewer.
    struct Case {
        OperatorStatusFilter filter;
        bool admin;
        // Index 0 is status -1 and index 5 is status 4, matching the loop below.
        std::string passing;  // one character per status, "x" passes
    };
    // Example: NotOffline passes status 4 only for an administrator viewer ("..xxxx" against
    // "..xxx."). Statuses -1 and 0 never pass NotOffline.
    const Case cases[] = {
        {OperatorStatusFilter::All, false, "xxxxxx"},
        {OperatorStatusFilter::NotOffline, false, "..xxx."},
        {OperatorStatusFilter::NotOffline, true, "..xxxx"},
        {OperatorStatusFilter::Online, true, "..x..."},
        {OperatorStatusFilter::Busy, false, "...x.."},
        {OperatorStatusFilter::Away, false, "....x."},
        {OperatorStatusFilter::Hidden, false, ".....x"},
    };
    for (const Case& c : cases) {
        std::string got;
        for (int status = -1; status <= 4; ++status) {
            Operator op("o");
            op.Status = status;
            // An empty search text, so only the status item and the viewer's role decide.
            got += OperatorPasses(op, "", c.filter, c.admin) ? 'x' : '.';
        }
        EXPECT_EQ(got, c.passing) << static_cast<int>(c.filter) << " admin " << c.admin;
    }
}

// The normalized search ignores surrounding whitespace and case ("  aRY " finds "Mary王"). The
// "搜索.." placeholder and blank text count as no search.
TEST(OperatorFilterTest, SearchTextDecidesAloneByName) {
    Operator op("o");
    op.Name = "Mary王";
    op.Status = Operator::kStatusOffline;
    const auto passes = [&](std::string_view box) {
        return OperatorPasses(op, NormalizeOperatorSearch(box), OperatorStatusFilter::Online,
                              false);
    };
    EXPECT_TRUE(passes("  aRY "));  // offline, yet found by name
    EXPECT_TRUE(passes("王"));
    EXPECT_FALSE(passes("李"));
    // No search: the status filter decides.
    EXPECT_FALSE(passes("搜索.."));
    EXPECT_FALSE(passes(" \t "));
    op.Status = Operator::kStatusOnline;
    // The placeholder is matched after trimming, so the padded form also counts as no search.
    EXPECT_TRUE(passes(" 搜索.. "));
}

TEST(OperatorSkillIdsTest, SplitsAtBars) {
    using V = std::vector<std::string>;
    // Only a wholly empty skill string maps to the default group "未分组".
    EXPECT_EQ(OperatorSkillIds(""), V{"未分组"});
    EXPECT_EQ(OperatorSkillIds("a"), V{"a"});
    EXPECT_EQ(OperatorSkillIds("a|b"), (V{"a", "b"}));
    // Two bars give three empty IDs, not the default group; placement still files them under "未分组"
    // as a single entry.
    EXPECT_EQ(OperatorSkillIds("||"), (V{"", "", ""}));
}

TEST(OperatorComboUpkeepTest, ByStatusAndRoles) {
    using C = OperatorComboChange;
    struct Case {
        int status;
        bool listed, viewerAdmin, operatorAdmin;
        C expected;
    };
    // Offline listed entries are removed and online unlisted ones appended. For status 4, a
    // non-administrator viewer removes a listed administrator but keeps a listed plain operator,
    // and only an administrator viewer appends an unlisted one. Status -1 changes nothing.
    const Case cases[] = {
        {0, true, false, false, C::Remove},  {0, false, false, false, C::None},
        {1, false, false, false, C::Append}, {2, true, false, false, C::None},
        {3, false, true, true, C::Append},   {4, true, false, true, C::Remove},
        {4, true, false, false, C::None},    {4, true, true, true, C::None},
        {4, false, true, false, C::Append},  {4, false, false, false, C::None},
        {-1, true, true, true, C::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OperatorComboUpkeep(c.status, c.listed, c.viewerAdmin, c.operatorAdmin),
                  c.expected)
            << c.status << c.listed << c.viewerAdmin << c.operatorAdmin;
    }
}

// ----- the tree -----

class OperatorTreeTest : public OperatorTreeFixture {
protected:
    // The tree is built from the agent after the fixture has set up the own operator and channel.
    // The view is attached before any fill, so it mirrors every entry from the start.
    void SetUp() override {
        OperatorTreeFixture::SetUp();
        tree_ = std::make_unique<OperatorTree>(*agent_);
        tree_->SetView(&view_);
    }
    void TearDown() override {
        // The tree holds a reference to the agent, so it is destroyed before the fixture tears the
        // agent down.
        tree_.reset();
        OperatorTreeFixture::TearDown();
    }

    // The captions of a level, in display order.
    static std::vector<std::string> Captions(
        const std::vector<std::unique_ptr<OperatorTreeEntry>>& level) {
        std::vector<std::string> out;
        for (const auto& entry : level) out.push_back(entry->Caption);
        return out;
    }
    // Every map entry names a live entry of the right kind and key, and the view mirrors
    // exactly the entries that exist.
    void Audit() {
        // Comparing the tree's entries with the view's live set catches any entry added without
        // EntryAdded or deleted without EntryRemoving or Cleared.
        const auto entries = tree_->Entries();
        EXPECT_EQ(std::set<const OperatorTreeEntry*>(entries.begin(), entries.end()), view_.live);
        // Forward check: each group the tree records for an operator must map to a live Operator
        // entry keyed by that operator's ID.
        for (const auto& [id, op] : agent_->GetOperators()) {
            for (const std::string& group : tree_->OperatorGroups(id)) {
                const OperatorTreeEntry* entry = tree_->OperatorEntry(id, group);
                // An ASSERT here only ends Audit itself; the calling test goes on.
                ASSERT_TRUE(entry && view_.live.count(entry)) << id << " under " << group;
                EXPECT_EQ(entry->Key, id);
                EXPECT_EQ(entry->Kind, OperatorEntryKind::Operator);
            }
        }
        // Not every known skill has an entry (for example, loops or unknown parents), so only the
        // entries that exist are checked.
        for (size_t i = 0; i < agent_->SkillList.Count(); ++i) {
            const std::string& id = agent_->SkillList.GetSkill(i)->id;
            if (const OperatorTreeEntry* entry = tree_->GroupEntry(id)) {
                EXPECT_TRUE(view_.live.count(entry)) << id;
                EXPECT_EQ(entry->Key, id);
            }
        }
        // Reverse check: every Operator entry is reachable through the map under its own GroupId,
        // so no stale map slot hides a second entry.
        for (const OperatorTreeEntry* entry : entries) {
            if (entry->Kind == OperatorEntryKind::Operator) {
                EXPECT_EQ(tree_->OperatorEntry(entry->Key, entry->GroupId), entry);
            }
        }
    }

    // Declared before tree_, so member destruction removes the tree while the view it points to
    // still exists.
    MirrorView view_;
    std::unique_ptr<OperatorTree> tree_;
};

// One fill nests a group only when its parent has already been placed, so nesting deepens over
// repeated fills. Groups with an unknown parent or a parent loop never appear. Dump shows group
// entries with picture 11.
TEST_F(OperatorTreeTest, GroupFillNestsTwoLevelsAndAddsTheDefaultGroup) {
    AddGroup("g1", "A");
    AddGroup("g2", "B", "g1");
    AddGroup("g3", "C", "g2");  // after its parent: nested in the same fill
    AddGroup("g5", "E", "g6");  // before its parent: waits for the next fill
    AddGroup("g6", "F", "g1");
    AddGroup("gx", "X", "zz");   // parent unknown
    AddGroup("l1", "L1", "l2");  // a parent loop
    AddGroup("l2", "L2", "l1");

    // First fill: g5 is skipped because g6 has no entry yet, while g6 itself lands under A.
    tree_->FillGroups();
    EXPECT_EQ(tree_->Dump(),
              "A #11\n"
              "  B #11\n"
              "    C #11\n"
              "  F #11\n"
              "未分组 #11\n");
    // The fill adds the default group to the skill list itself, as a top-level group.
    const TSkill* ungrouped = agent_->SkillList.FindSkill("未分组");
    ASSERT_NE(ungrouped, nullptr);
    EXPECT_EQ(ungrouped->parentId, "null");
    EXPECT_EQ(ungrouped->name, "未分组");

    // Editing the skill name is enough; the next fill re-captions the existing entry.
    agent_->SkillList.FindSkill("g1")->name = "A2";
    tree_->FillGroups();
    EXPECT_EQ(tree_->Dump(),
              "A2 #11\n"
              "  B #11\n"
              "    C #11\n"
              "  F #11\n"
              "    E #11\n"
              "未分组 #11\n");
    EXPECT_EQ(tree_->GroupEntry("g5")->Parent, tree_->GroupEntry("g6"));
    EXPECT_EQ(tree_->GroupEntry("l1"), nullptr);
    // Eight groups added plus one default gives nine, so the second fill did not add the default
    // again.
    EXPECT_EQ(agent_->SkillList.Count(), 9u);  // the default group added once
    Audit();
}

// The All filter keeps every status, so only the group rules decide placement here.
TEST_F(OperatorTreeTest, PlacementUnderEachGroupWithTheDefaultGroupForUnknownOnes) {
    tree_->SetStatusFilter(OperatorStatusFilter::All);
    AddGroup("g1", "A");
    tree_->FillGroups();
    AddOperator("o1", "甲", 1, "");       // no group: "未分组"
    AddOperator("o2", "乙", 1, "g1|zz");  // one known, one unknown
    AddOperator("o3", "丙", 2, "||");     // empty IDs: all "未分组", one entry
    me_->Skills = "zz";                   // the own operator skips unknown groups
    // The own operator's only group is unknown, so it gets no entry at all, unlike other operators
    // who fall back to "未分组".
    for (const char* id : {"o1", "o2", "o3", "me"}) tree_->PlaceOperator(*agent_->FindOperator(id));

    EXPECT_EQ(tree_->Dump(),
              "A #11\n"
              "  乙  (联机) #1\n"
              "未分组 #11\n"
              "  甲  (联机) #1\n"
              "  乙  (联机) #1\n"
              "  丙  (忙碌) #2\n");
    // The unknown "zz" is recorded under the default group's ID, after the known g1.
    EXPECT_EQ(tree_->OperatorGroups("o2"), (std::vector<std::string>{"g1", "未分组"}));
    EXPECT_TRUE(tree_->OperatorGroups("me").empty());

    // Placing again re-captions the same entries.
    agent_->FindOperator("o1")->Status = Operator::kStatusAway;
    // A second placement re-captions in place instead of adding entries; the Audit below confirms
    // that no duplicates exist.
    tree_->PlaceOperator(*agent_->FindOperator("o1"));
    EXPECT_EQ(tree_->OperatorGroups("o1"), std::vector<std::string>{"未分组"});
    EXPECT_EQ(tree_->OperatorEntry("o1", "未分组")->Caption, "甲  (离开)");
    Audit();
}

// No FillGroups call precedes this, so placement alone creates "未分组" in both the skill list and
// the tree.
TEST_F(OperatorTreeTest, DefaultGroupIsCreatedOnFirstNeed) {
    AddOperator("o1", "甲", 1, "");
    tree_->PlaceOperator(*agent_->FindOperator("o1"));
    ASSERT_NE(agent_->SkillList.FindSkill("未分组"), nullptr);
    EXPECT_EQ(tree_->Dump(), "未分组 #11\n  甲  (联机) #1\n");
    Audit();
}

TEST_F(OperatorTreeTest, OperatorFailingTheFilterLosesEveryEntry) {
    AddGroup("g1", "A");
    AddGroup("g2", "B");
    Operator* op = AddOperator("o1", "甲", 1, "g1|g2");
    // Rebuild fills the groups itself, since no FillGroups call precedes it.
    tree_->Rebuild();
    EXPECT_EQ(tree_->OperatorGroups("o1").size(), 2u);
    op->Status = Operator::kStatusOffline;
    // Under the default filter, going offline removes the operator from both groups at once, while
    // the group entries stay.
    tree_->PlaceOperator(*op);
    EXPECT_TRUE(tree_->OperatorGroups("o1").empty());
    EXPECT_EQ(tree_->Dump(), "A #11\nB #11\n未分组 #11\n");
    Audit();
}

TEST_F(OperatorTreeTest, HiddenOperatorShownOnlyToAdministrators) {
    // The operator is added before its group exists; the rebuild still places it under g1.
    AddOperator("o1", "甲", Operator::kStatusHidden, "g1", 2);
    AddGroup("g1", "A");
    tree_->Rebuild();
    EXPECT_EQ(tree_->OperatorEntry("o1", "g1"), nullptr);
    // Changing the role alone does nothing to the tree; the rebuild applies it.
    MakeAdmin(true);
    tree_->Rebuild();
    ASSERT_NE(tree_->OperatorEntry("o1", "g1"), nullptr);
    EXPECT_EQ(tree_->OperatorEntry("o1", "g1")->Caption, "甲  (隐身) 【对话数:2】");
}

TEST_F(OperatorTreeTest, RemovalsLeaveNoMapEntryToADeletedEntry) {
    AddGroup("g1", "A");
    AddGroup("g2", "B", "g1");
    AddGroup("g3", "C");
    Operator* o1 = AddOperator("o1", "甲", 1, "g1|g2");
    Operator* o2 = AddOperator("o2", "乙", 1, "g2");
    Operator* o3 = AddOperator("o3", "丙", 1, "g3|zz");
    AddOperator("o4", "丁", 1, "g1|g3");
    tree_->Rebuild();
    Audit();

    // Skill change: only the groups left.
    tree_->RemoveOperatorFromGroups(*o1, {"g2", "nowhere"});
    EXPECT_EQ(tree_->OperatorGroups("o1"), std::vector<std::string>{"g1"});
    Audit();

    // Removal: also the entry under "未分组" standing in for "zz".
    tree_->RemoveOperator(*o3);
    EXPECT_TRUE(tree_->OperatorGroups("o3").empty());
    Audit();

    // Group deletion takes the sub-group and every operator entry below with it.
    tree_->DeleteGroup(*agent_->SkillList.FindSkill("g1"));
    EXPECT_EQ(tree_->GroupEntry("g1"), nullptr);
    EXPECT_EQ(tree_->GroupEntry("g2"), nullptr);
    EXPECT_TRUE(tree_->OperatorGroups("o1").empty());
    EXPECT_TRUE(tree_->OperatorGroups("o2").empty());
    EXPECT_EQ(tree_->OperatorGroups("o4"), std::vector<std::string>{"g3"});
    EXPECT_NE(agent_->SkillList.FindSkill("g1"), nullptr);  // the group stays known
    // o4 loses only its g1 entry and keeps g3, where it had a second entry.
    EXPECT_EQ(tree_->Dump(), "C #11\n  丁  (联机) #1\n未分组 #11\n");
    Audit();

    // The next placement gives the known sub-group a top-level entry.
    tree_->PlaceOperator(*o2);
    EXPECT_EQ(tree_->GroupEntry("g2")->Parent, nullptr);
    EXPECT_EQ(tree_->OperatorGroups("o2"), std::vector<std::string>{"g2"});
    Audit();

    // Audit afterwards proves that Cleared emptied the view's live set too.
    tree_->Clear();
    EXPECT_TRUE(tree_->Empty());
    Audit();
}

TEST_F(OperatorTreeTest, ByStateOrdersRankThenChatsThenGbkCaption) {
    tree_->SetStatusFilter(OperatorStatusFilter::All);
    // Administrator viewer, so the status 4 operator o6 is listed.
    MakeAdmin(true);
    AddGroup("g1", "A");
    // GBK puts 李 (C0 EE) before 张 (D5 C5); UTF-8 would not (E6 9D 8E after E5 BC A0).
    AddOperator("o1", "张三", 1);
    // Operators added without a group argument default to "g1".
    AddOperator("o2", "李四", 1);
    AddOperator("o3", "王五", 1, "g1", 1);
    AddOperator("o4", "赵六", 2, "g1", 5);
    AddOperator("o5", "钱七", 0, "g1", 3);
    AddOperator("o6", "孙八", 4);
    tree_->Rebuild();
    const auto& group = tree_->GroupEntry("g1")->Children;
    // The order goes by status rank (online, busy, status 4, offline), then by higher chat count
    // first, then by caption. Example: 王五 with 1 chat precedes the online 李四 and 张三 with 0.
    EXPECT_EQ(Captions(group),
              (std::vector<std::string>{"王五  (联机) 【对话数:1】", "李四  (联机)", "张三  (联机)",
                                        "赵六  (忙碌) 【对话数:5】", "孙八  (隐身)",
                                        "钱七  (离线) 【对话数:3】"}));

    tree_->SetSortRule(OperatorSortRule::ByChatCount);
    // Counts descend across all statuses. The zero-count ties come out in the same order as under
    // ByState.
    EXPECT_EQ(Captions(group),
              (std::vector<std::string>{"赵六  (忙碌) 【对话数:5】", "钱七  (离线) 【对话数:3】",
                                        "王五  (联机) 【对话数:1】", "李四  (联机)", "张三  (联机)",
                                        "孙八  (隐身)"}));
    // Re-sorting renumbers Position so that it always equals the entry's index.
    for (size_t i = 0; i < group.size(); ++i) EXPECT_EQ(group[i]->Position, i);

    // A caption change re-sorts the siblings: 张三 goes busy.
    tree_->SetSortRule(OperatorSortRule::ByState);
    agent_->FindOperator("o1")->Status = Operator::kStatusBusy;
    tree_->PlaceOperator(*agent_->FindOperator("o1"));
    EXPECT_EQ(group[2]->Caption, "赵六  (忙碌) 【对话数:5】");
    // 张三 is now busy with 0 chats, so it follows busy 赵六 (5 chats) at index 3, leaving the two
    // online entries at 0 and 1.
    EXPECT_EQ(group[3]->Caption, "张三  (忙碌)");
}

TEST(OperatorSortTest, OnlyOperatorEntriesCompareBeyondRank) {
    // The key holds rank, a flag, chat count and caption bytes. Here the two non-operator keys
    // differ in caption as well as rank.
    const OperatorSortKey group{11, false, 0, "\xD5\xC5"};
    const OperatorSortKey department{6, false, 0, "\xC0\xEE"};
    const OperatorSortKey online{1, true, 0, "z"};
    const OperatorSortKey lostOperator{1, false, 9, "a"};  // operator no longer known
    // Under ByState a lower rank sorts first, whatever the other fields hold.
    EXPECT_LT(CompareOperatorEntries(online, group, OperatorSortRule::ByState), 0);
    EXPECT_LT(CompareOperatorEntries(department, group, OperatorSortRule::ByState), 0);
    // Equal ranks and a cleared flag on one side give 0, even though the counts and captions
    // differ.
    EXPECT_EQ(CompareOperatorEntries(online, lostOperator, OperatorSortRule::ByState), 0);
    // Under ByChatCount even differing ranks give 0 between an operator key and a group key.
    EXPECT_EQ(CompareOperatorEntries(online, group, OperatorSortRule::ByChatCount), 0);
    // Two group keys of the same rank compare equal despite different captions.
    EXPECT_EQ(CompareOperatorEntries(group, {11, false, 0, "a"}, OperatorSortRule::ByState), 0);
}

TEST_F(OperatorTreeTest, RefreshReCaptionsOnlyChangedCounts) {
    tree_->SetStatusFilter(OperatorStatusFilter::All);
    AddGroup("g1", "A");
    Operator* o1 = AddOperator("o1", "甲", 0, "g1", 3);
    AddOperator("o2", "乙", 1, "g1", 1);
    tree_->Rebuild();
    EXPECT_EQ(tree_->OperatorEntry("o1", "g1")->Caption, "甲  (离线) 【对话数:3】");
    view_.changed.clear();
    // RefreshChatCounts returns true only when a shown count differs from the operator's current
    // count, and sends EntryChanged just for those entries.
    EXPECT_FALSE(tree_->RefreshChatCounts());
    EXPECT_TRUE(view_.changed.empty());

    o1->SetChatCount(0);
    EXPECT_TRUE(tree_->RefreshChatCounts());
    EXPECT_EQ(view_.changed, std::vector<std::string>{"甲  (离线)"});
    // The tree remembers the count it last showed, so a second refresh finds nothing to do.
    EXPECT_EQ(tree_->ShownChatCount("o1"), 0);
    view_.changed.clear();
    EXPECT_FALSE(tree_->RefreshChatCounts());
    EXPECT_TRUE(view_.changed.empty());

    // An operator filtered out is left for its next placement.
    tree_->SetStatusFilter(OperatorStatusFilter::Online);
    o1->SetChatCount(4);
    // After the Online filter, offline o1 has no entry, so its new count produces no change.
    EXPECT_FALSE(tree_->RefreshChatCounts());
}

TEST_F(OperatorTreeTest, RebuildWithSearchListsMatchesWhateverTheirStatus) {
    AddGroup("g1", "A");
    AddOperator("o1", "王小明", 0);
    AddOperator("o2", "李华", 1);
    // The surrounding spaces are trimmed. The match lists the offline o1 and hides the online o2,
    // because its name does not match.
    tree_->SetSearchText("  小明 ");
    tree_->Rebuild();
    EXPECT_EQ(tree_->Dump(), "A #11\n  王小明  (离线) #0\n未分组 #11\n");
    // The placeholder clears the search, so the status filter decides again and o1 drops out.
    tree_->SetSearchText("搜索..");
    tree_->Rebuild();
    // The own operator now has a known group, so the rebuild gives it an entry with the 【ME】 mark.
    me_->Skills = "g1";
    tree_->Rebuild();
    EXPECT_EQ(tree_->Dump(), "A #11\n  【ME】 小王  (联机) #1\n  李华  (联机) #1\n未分组 #11\n");
    // Counts the two online operators shown: the own one and o2.
    EXPECT_EQ(tree_->OnlineCount(), 2);
    Audit();
}

TEST_F(OperatorTreeTest, DepartmentsReplaceTheTreeAndOperatorsFollow) {
    AddGroup("g1", "A");
    AddOperator("o1", "甲", 1);
    tree_->Rebuild();
    GroupInfo info;
    // The root item has no ID or name. Its children, not the root itself, become the top-level
    // department entries.
    auto root = std::make_unique<GroupInfoItem>();
    auto sales = std::make_unique<GroupInfoItem>();
    sales->id = "d1";
    // The markup is kept verbatim in the caption.
    sales->na = "<b>销售部</b>";
    auto east = std::make_unique<GroupInfoItem>();
    east->id = "d2";
    east->na = "华东";
    sales->children.push_back(std::move(east));
    root->children.push_back(std::move(sales));
    info.items.push_back(std::move(root));

    tree_->ShowDepartments(info);
    // The departments (picture 6) come before the existing groups (picture 11), and the groups
    // keep their operators.
    EXPECT_EQ(tree_->Dump(),
              "<b>销售部</b> #6\n"
              "  华东 #6\n"
              "A #11\n"
              "  甲  (联机) #1\n");
    const OperatorTreeEntry* department = tree_->Entries().front();
    // Collapsing switches the picture to 7 and keeps the selected picture at 6.
    tree_->SetDepartmentCollapsed(*department, true);
    EXPECT_EQ(department->Picture, 7);
    EXPECT_EQ(department->SelectedPicture, 6);
    Audit();
}

// Three hundred operators in one group, statuses and counts moving in a batch and one by
// one: the siblings stay in the rule's order, each entry's position its index.
TEST_F(OperatorTreeTest, ThreeHundredInOneGroupStaySorted) {
    tree_->SetStatusFilter(OperatorStatusFilter::All);
    AddGroup("g1", "A");
    for (int i = 0; i < 300; ++i) {
        // 7919 leaves 119 modulo 300, which is coprime to 300, so the names are a permutation of
        // 0–299 in an order unrelated to the IDs. Statuses cycle 0–4 and counts 0–2.
        AddOperator("o" + std::to_string(i), "客服" + std::to_string(i * 7919 % 300), i % 5, "g1",
                    i % 3);
    }
    tree_->Rebuild();
    const auto sorted = [&] {
        const auto& group = tree_->GroupEntry("g1")->Children;
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i]->Position != i) return false;
            // Neighbours must never compare out of order under the current rule; equal keys are
            // allowed.
            if (i > 0 && tree_->Compare(*group[i - 1], *group[i]) > 0) return false;
        }
        return group.size() == 300;
    };
    EXPECT_TRUE(sorted());
    {
        // While the bracket lives, the placements form one update. Order must still hold once it
        // closes.
        OperatorTree::Bracket batch(*tree_);
        for (int i = 0; i < 300; i += 7) {
            Operator* op = agent_->FindOperator("o" + std::to_string(i));
            // Moves each seventh operator to the next status, wrapping 4 back to 0.
            op->Status = (op->Status + 1) % 5;
            tree_->PlaceOperator(*op);
        }
    }
    EXPECT_TRUE(sorted());
    for (int i = 0; i < 300; i += 11)
        agent_->FindOperator("o" + std::to_string(i))->SetChatCount(9);
    // Count changes reach the siblings' order only through this refresh.
    tree_->RefreshChatCounts();
    EXPECT_TRUE(sorted());
    // Switching the rule re-sorts every group, which is checked without any further placement.
    tree_->SetSortRule(OperatorSortRule::ByChatCount);
    EXPECT_TRUE(sorted());
    Audit();
}

}  // namespace
