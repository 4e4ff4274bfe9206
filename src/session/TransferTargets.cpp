/*
 * Builds the operator-transfer dialog's tree from the live operator map and the group list.
 * SplitTransferGroups turns a skill text into group IDs, and every group test below splits the
 * texts it compares with it. BuildTransferTree either lists the group targets that have a ready
 * colleague, or makes one entry per shown group and copies each colleague that passes the status,
 * own-group and keyword filters into every shown group it belongs to.
 */
#include "session/TransferTargets.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "protocol/down/TSkillList.h"
#include "session/Operator.h"
#include "session/OperatorTreeRules.h"

namespace Kestrum::Velquin {
namespace {

// The byte is read unsigned so that UTF-8 bytes (0x80 and up) never count as blanks and never
// split a non-ASCII group ID; every byte up to 0x20, space and control characters alike, ends an
// item.
bool EndsItem(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool ShareOne(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&b](const std::string& id) { return Contains(b, id); });
}

// The groups an operator is listed under: an operator without a group is in "未分组".
std::vector<std::string> GroupsOf(const Operator& op) {
    std::vector<std::string> ids = SplitTransferGroups(op.Skills);
    // Only an empty skill text falls back to the ungrouped ID; a text of blanks alone splits to no
    // IDs, so its operator stands under no group entry.
    if (op.Skills.empty()) ids.emplace_back(kUngroupedSkillId);
    return ids;
}

TransferNode OperatorNode(const Operator& op, bool viewerAdmin) {
    TransferNode node;
    node.isGroup = false;
    node.id = op.OperatorID;
    node.text = op.Name;
    if (op.Role == Operator::kRoleAdministrator) node.text = "【管】" + node.text;
    // Statuses from offline to away keep their own picture number; a hidden operator shows as
    // hidden only to an administrator viewer, and any other status shows as offline.
    if (op.Status >= Operator::kStatusOffline && op.Status <= Operator::kStatusAway) {
        node.picture = op.Status;
    } else if (op.Status == Operator::kStatusHidden) {
        node.picture = viewerAdmin ? Operator::kStatusHidden : Operator::kStatusOffline;
    } else {
        node.picture = Operator::kStatusOffline;
    }
    return node;
}

}  // namespace

// Traced: `a | "b""c" |` gives "a", `b"c` and a final empty item; "a||b" gives "a", "" and "b";
// "|a" gives "" and "a"; an empty or all-blank text gives no items.
std::vector<std::string> SplitTransferGroups(std::string_view text) {
    std::vector<std::string> items;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && EndsItem(text[i])) ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        std::string item;
        // A quoted item runs to its closing quote, or to the end of the text when none comes;
        // anything after the closing quote that is not a blank or "|" starts the next item.
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != '|' && !EndsItem(text[i])) item += text[i++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (i < text.size() && text[i] == '|') {
            ++i;
            skipBlanks();
            // A "|" at the end still ends an empty item.
            if (i == text.size()) items.emplace_back();
        }
    }
    return items;
}

bool TransferStatusShown(int32_t status, bool onlyOnline) {
    if (status == Operator::kStatusOnline) return true;
    if (status == Operator::kStatusBusy || status == Operator::kStatusAway ||
        status == Operator::kStatusHidden)
        return !onlyOnline;
    return false;
}

bool TransferInOwnGroups(std::string_view operatorGroups, std::string_view ownGroups,
                         bool onlyOwnGroups) {
    if (!onlyOwnGroups || ownGroups.empty()) return true;
    return ShareOne(SplitTransferGroups(operatorGroups), SplitTransferGroups(ownGroups));
}

int TransferReadyOperators(const std::map<std::string, std::shared_ptr<Operator>>& operators,
                           const std::string& ownId, std::string_view groupIds) {
    // The wanted IDs are split once. An operator with an empty skill text splits to no IDs and is
    // never counted here.
    const std::vector<std::string> wanted = SplitTransferGroups(groupIds);
    int count = 0;
    for (const auto& [id, op] : operators) {
        if (!op || id == ownId) continue;
        if (op->Status != Operator::kStatusOnline && op->Status != Operator::kStatusBusy) continue;
        if (ShareOne(SplitTransferGroups(op->Skills), wanted)) ++count;
    }
    return count;
}

std::vector<TransferNode> BuildTransferTree(
    const std::map<std::string, std::shared_ptr<Operator>>& operators, const TSkillList& groups,
    const Operator& own, const TransferFilter& filter) {
    std::vector<TransferNode> roots;
    // Co-operation always takes the operator tree, even with the group target set. The group
    // branch ignores the online, own-group and keyword choices, and its entries have no children.
    if (filter.toGroup && !filter.cooperate) {
        for (size_t i = 0; i < groups.Count(); ++i) {
            const TSkill* group = groups.GetSkill(i);
            if (group->id == kUngroupedSkillId) continue;
            if (TransferReadyOperators(operators, own.OperatorID, group->id) < 1) continue;
            TransferNode node;
            node.id = group->id;
            node.text = group->name;
            roots.push_back(std::move(node));
        }
        return roots;
    }

    std::vector<std::string> shown;
    // With the own-group filter but no own groups, every listed group is shown; this matches
    // TransferInOwnGroups, which lets every operator through when the own text is empty.
    if (own.Skills.empty() || !filter.onlyOwnGroups) {
        for (size_t i = 0; i < groups.Count(); ++i) shown.push_back(groups.GetKey(i));
        if (!Contains(shown, kUngroupedSkillId)) shown.insert(shown.begin(), kUngroupedSkillId);
    } else {
        shown = SplitTransferGroups(own.Skills);
    }
    for (const std::string& id : shown) {
        TransferNode node;
        node.id = id;
        node.text =
            id == kUngroupedSkillId ? std::string(kUngroupedSkillId) : groups.GetSkillName(id);
        roots.push_back(std::move(node));
    }

    const bool viewerAdmin = own.Role == Operator::kRoleAdministrator;
    // The placeholder counts as no keyword. Both sides pass through AsciiUpperCopy before the
    // substring search.
    const bool keyword = !filter.keyword.empty() && filter.keyword != kTransferKeywordPlaceholder;
    const std::string upperKeyword = Platform::AsciiUpperCopy(filter.keyword);
    for (const auto& [id, op] : operators) {
        if (!op || id == own.OperatorID) continue;
        if (filter.cooperate && Contains(filter.participants, id)) continue;
        if (op->Status == Operator::kStatusHidden && !viewerAdmin) continue;
        if (!TransferStatusShown(op->Status, filter.onlyOnline)) continue;
        if (!TransferInOwnGroups(op->Skills, own.Skills, filter.onlyOwnGroups)) continue;
        if (keyword && Platform::AsciiUpperCopy(op->Name).find(upperKeyword) == std::string::npos)
            continue;
        // The node is built once and copied into each shown group whose ID the operator carries.
        // Groups that are not shown drop it, and group entries that collect no operator stay in
        // the tree.
        const std::vector<std::string> ids = GroupsOf(*op);
        TransferNode node = OperatorNode(*op, viewerAdmin);
        for (TransferNode& root : roots)
            if (Contains(ids, root.id)) root.children.push_back(node);
    }
    return roots;
}

}  // namespace Kestrum::Velquin
