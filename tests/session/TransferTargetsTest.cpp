// The transfer dialog's tree without a widget: which groups and colleagues it lists for each
// choice of target kind, filters and keyword, and how a skill text is split.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/down/TSkillList.h"
#include "session/Operator.h"
#include "session/TransferTargets.h"

using namespace Kestrum::Velquin;

namespace {

struct Company {
    std::map<std::string, std::shared_ptr<Operator>> operators;
    TSkillList groups;
    std::shared_ptr<Operator> own;

    Company() {
        groups.AddSkill("g1", "售前", "", "", 1);
        groups.AddSkill("g2", "售后", "", "", 1);
        // Leading zeros: the ID is a text, not a number.
        groups.AddSkill("007", "大客户", "", "", 1);
        groups.AddSkill("g4", "空组", "", "", 1);
        own = Add("me", "我", "g1", Operator::kStatusOnline);
        Add("a1", "Alice", "g1", Operator::kStatusOnline);
        Add("a2", "Bob", "g1|g2", Operator::kStatusBusy);
        Add("a3", "carol", "g2", Operator::kStatusAway);
        Add("a4", "Dave", "", Operator::kStatusOnline);
        Add("a5", "Eve", "g1", Operator::kStatusHidden);
        Add("a6", "Frank", "g1", Operator::kStatusOffline);
        Add("a7", "Admin", "007", Operator::kStatusOnline)->Role = Operator::kRoleAdministrator;
    }
    std::shared_ptr<Operator> Add(const std::string& id, const std::string& name,
                                  const std::string& skills, int32_t status) {
        auto op = std::make_shared<Operator>(id);
        op->Name = name;
        op->Skills = skills;
        op->Status = status;
        operators[id] = op;
        return op;
    }
    // "group(op,op) group() ...": the roots in order with the IDs under each.
    std::string Tree(const TransferFilter& filter) const {
        std::string out;
        for (const TransferNode& root : BuildTransferTree(operators, groups, *own, filter)) {
            if (!out.empty()) out += ' ';
            out += root.id;
            if (filter.toGroup) continue;
            out += '(';
            for (size_t i = 0; i < root.children.size(); ++i)
                out += (i ? "," : "") + root.children[i].id;
            out += ')';
        }
        return out;
    }
};

struct TreeCase {
    const char* name;
    TransferFilter filter;
    const char* tree;
};

TransferFilter Keyword(const char* text) {
    TransferFilter f;
    f.keyword = text;
    return f;
}

}  // namespace

TEST(TransferTargets, TheTreeFollowsTheTargetFiltersAndKeyword) {
    TransferFilter onlyOnline;
    onlyOnline.onlyOnline = true;
    TransferFilter ownGroups;
    ownGroups.onlyOwnGroups = true;
    TransferFilter cooperate;
    cooperate.cooperate = true;
    cooperate.participants = {"a1", "a7"};
    TransferFilter toGroup;
    toGroup.toGroup = true;
    const TreeCase cases[] = {
        // Hidden (not an administrator), offline and the own operator never; Bob under both
        // of his groups; "未分组" first for the operator without a group.
        {"defaults", {}, "未分组(a4) g1(a1,a2) g2(a2,a3) 007(a7) g4()"},
        {"only online", onlyOnline, "未分组(a4) g1(a1) g2() 007(a7) g4()"},
        {"own groups only", ownGroups, "g1(a1,a2)"},
        {"keyword anywhere, any case", Keyword("LiC"), "未分组() g1(a1) g2() 007() g4()"},
        {"keyword in the middle", Keyword("ro"), "未分组() g1() g2(a3) 007() g4()"},
        {"placeholder filters nothing", Keyword(kTransferKeywordPlaceholder),
         "未分组(a4) g1(a1,a2) g2(a2,a3) 007(a7) g4()"},
        {"co-operation leaves out the participants", cooperate,
         "未分组(a4) g1(a2) g2(a2,a3) 007() g4()"},
        // Groups with an online or busy colleague, in list order; never "未分组".
        {"group target", toGroup, "g1 g2 007"},
    };
    Company company;
    for (const TreeCase& c : cases) EXPECT_EQ(company.Tree(c.filter), c.tree) << c.name;
}

TEST(TransferTargets, ViewerAndCompanyShapeChangeWhatIsListed) {
    {
        // An administrator sees hidden colleagues, with the hidden picture.
        Company company;
        company.own->Role = Operator::kRoleAdministrator;
        EXPECT_EQ(company.Tree({}), "未分组(a4) g1(a1,a2,a5) g2(a2,a3) 007(a7) g4()");
        auto roots = BuildTransferTree(company.operators, company.groups, *company.own, {});
        EXPECT_EQ(roots[1].children[2].picture, Operator::kStatusHidden);
    }
    {
        // Without a group of its own the own-group filter shows everything.
        Company company;
        company.own->Skills.clear();
        TransferFilter ownGroups;
        ownGroups.onlyOwnGroups = true;
        EXPECT_EQ(company.Tree(ownGroups), company.Tree({}));
    }
    {
        // A group whose colleagues are all away, hidden or offline is no target; a listed
        // "未分组" is no target either, and it is not put in front twice for persons.
        Company company;
        company.operators["a2"]->Status = Operator::kStatusAway;
        company.operators["a7"]->Status = Operator::kStatusHidden;
        company.groups.AddSkill("未分组", "未分组", "", "", 1);
        company.Add("a8", "Gina", "未分组", Operator::kStatusOnline);
        TransferFilter toGroup;
        toGroup.toGroup = true;
        EXPECT_EQ(company.Tree(toGroup), "g1");
        EXPECT_EQ(company.Tree({}), "g1(a1,a2) g2(a2,a3) 007() g4() 未分组(a4,a8)");
    }
}

TEST(TransferTargets, OperatorEntriesShowTheNameAndStatus) {
    Company company;
    auto roots = BuildTransferTree(company.operators, company.groups, *company.own, {});
    ASSERT_EQ(roots.size(), 5u);
    EXPECT_EQ(roots[1].text, "售前");
    EXPECT_EQ(roots[1].picture, kTransferGroupPicture);
    EXPECT_TRUE(roots[1].isGroup);
    EXPECT_EQ(roots[1].children[1].text, "Bob");
    EXPECT_EQ(roots[1].children[1].picture, Operator::kStatusBusy);
    EXPECT_FALSE(roots[1].children[1].isGroup);
    EXPECT_EQ(roots[3].text, "大客户");
    EXPECT_EQ(roots[3].children[0].text, "【管】Admin");
}

TEST(TransferTargets, SkillTextsSplitAtBarsBlanksAndQuotes) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a|b", {"a", "b"}},
        {"a||b", {"a", "", "b"}},
        {"a|", {"a", ""}},
        {" a | b ", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"a\tb", {"a", "b"}},
        {"\"x y\"|z", {"x y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"007|7", {"007", "7"}},
    };
    for (const auto& [text, items] : cases) EXPECT_EQ(SplitTransferGroups(text), items) << text;
}

TEST(TransferTargets, StatusAndOwnGroupRules) {
    struct StatusCase {
        int32_t status;
        bool all;
        bool onlyOnline;
    };
    const StatusCase statuses[] = {{-1, false, false}, {0, false, false}, {1, true, true},
                                   {2, true, false},   {3, true, false},  {4, true, false},
                                   {5, false, false}};
    for (const StatusCase& c : statuses) {
        EXPECT_EQ(TransferStatusShown(c.status, false), c.all) << c.status;
        EXPECT_EQ(TransferStatusShown(c.status, true), c.onlyOnline) << c.status;
    }
    EXPECT_TRUE(TransferInOwnGroups("g2", "g1", false));
    EXPECT_TRUE(TransferInOwnGroups("g2", "", true));
    EXPECT_FALSE(TransferInOwnGroups("g2", "g1", true));
    EXPECT_TRUE(TransferInOwnGroups("g3|g1", "g1|g9", true));
    EXPECT_FALSE(TransferInOwnGroups("7", "007", true));  // texts, not numbers

    Company company;
    EXPECT_EQ(TransferReadyOperators(company.operators, "me", "g1"), 2);  // a1 online, a2 busy
    EXPECT_EQ(TransferReadyOperators(company.operators, "a1", "g1"), 2);  // me and a2
    EXPECT_EQ(TransferReadyOperators(company.operators, "me", "g4"), 0);
    EXPECT_EQ(TransferReadyOperators(company.operators, "me", "g2|007"), 2);
}
