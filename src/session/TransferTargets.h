#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin {

class Operator;
class TSkillList;

// What the keyword box of the transfer dialog shows while empty; it filters nothing.
inline constexpr char kTransferKeywordPlaceholder[] = "请输入关键字..";
// The picture of a group entry in the transfer tree (operator entries take 0 to 4).
inline constexpr int kTransferGroupPicture = 5;

// The group IDs of a skill text as the transfer dialog reads it: items end at "|" and at
// blanks and control characters, a double-quoted part is one item ("" inside it is one
// quote), an empty item between two "|" stays.
std::vector<std::string> SplitTransferGroups(std::string_view text);

// Operator statuses the tree lists: online always; busy, away and hidden unless only online
// operators are asked for; offline and unknown statuses never.
bool TransferStatusShown(int32_t status, bool onlyOnline);
// Whether an operator's groups pass the own-group filter: always without the filter or
// when the own operator has no group; otherwise when they share a group ID.
bool TransferInOwnGroups(std::string_view operatorGroups, std::string_view ownGroups,
                         bool onlyOwnGroups);
// The colleagues (the own operator left out) online or busy in one of the groups named in
// `groupIds` ("|" between them).
int TransferReadyOperators(const std::map<std::string, std::shared_ptr<Operator>>& operators,
                           const std::string& ownId, std::string_view groupIds);

// The choices of the dialog that decide what the tree lists.
struct TransferFilter {
    bool toGroup = false;        // the target is a skill group (transfer only)
    bool cooperate = false;      // co-operation: operators only, several may be chosen
    bool onlyOnline = false;     // "仅显示"联机"状态的客服"
    bool onlyOwnGroups = false;  // "仅显示本分组的客服"
    std::string keyword;         // the keyword box's text
    // Co-operation: the operators already taking part in the chat.
    std::vector<std::string> participants;
};

// One entry of the tree: a group with the operators under it, or an operator.
struct TransferNode {
    bool isGroup = true;
    std::string id;    // group ID ("未分组" for operators without a group) or operator ID
    std::string text;  // group name, or operator name ("【管】" before an administrator's)
    int picture = kTransferGroupPicture;
    std::vector<TransferNode> children;
    friend bool operator==(const TransferNode&, const TransferNode&) = default;
};

// The tree the dialog shows for these choices, read from the live lists. With the group
// target: the groups in list order that have a ready colleague (never "未分组"). Otherwise:
// one group entry per group shown ("未分组" first unless listed; only the own operator's
// groups with the own-group filter, when it has any), each holding the colleagues that pass
// the filters, in ID order; a colleague in two shown groups stands under both.
std::vector<TransferNode> BuildTransferTree(
    const std::map<std::string, std::shared_ptr<Operator>>& operators, const TSkillList& groups,
    const Operator& own, const TransferFilter& filter);

}  // namespace Kestrum::Velquin
