#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "session/OperatorTreeRules.h"

namespace Kestrum::Velquin {

class BusinessAgent;
class GroupInfo;
struct GroupInfoItem;
class Operator;
struct TSkill;

// The three kinds of entries, with the kind text each one carries.
enum class OperatorEntryKind { Skill, Operator, Department };
const char* OperatorEntryKindText(OperatorEntryKind kind);  // "skillID", "OperatorID", "GroupID"

// One entry of the operator tree. Children are kept in the order the current sort rule
// gives them.
struct OperatorTreeEntry {
    std::string Key;  // group ID, operator ID or department ID
    OperatorEntryKind Kind = OperatorEntryKind::Skill;
    std::string Caption;
    int Picture = 0;
    int SelectedPicture = 0;
    // Operator entries: the group ID the operator's entry is kept under.
    std::string GroupId;
    OperatorTreeEntry* Parent = nullptr;
    std::vector<std::unique_ptr<OperatorTreeEntry>> Children;
    // The entry's place among its siblings (the order the view mirrors).
    size_t Position = 0;
    // The caption in GBK bytes with what else the sort rules compare, made when the
    // caption or picture is set.
    OperatorSortKey SortKey;
};

// What shows the tree: told of every change after the tree made it. The entry pointers
// stay valid until EntryRemoving or Cleared returns for the entry or one above it.
class OperatorTreeView {
public:
    virtual ~OperatorTreeView() = default;
    // A batch of changes begins and ends (brackets nest; only the outermost is told).
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    // A new entry, placed under its parent's item (the top when it has none).
    virtual void EntryAdded(const OperatorTreeEntry& entry) = 0;
    // New caption or pictures.
    virtual void EntryChanged(const OperatorTreeEntry& entry) = 0;
    // The entry with everything below it goes.
    virtual void EntryRemoving(const OperatorTreeEntry& entry) = 0;
    // Every entry went.
    virtual void Cleared() = 0;
    // The children of `parent` (the top level for null) have new positions.
    virtual void ChildrenSorted(const OperatorTreeEntry* parent) = 0;
};

// The operator tree without its widget: the skill-group, operator and department entries,
// the maps from operator to group to entry and from group to entry, the filter and the
// sort rule. It keeps the session's models free of any reference to an entry: it looks
// operators and groups up in the session object and never keeps a pointer to them.
// Every change re-sorts the siblings it touched, once per outermost update bracket.
// GUI thread only.
class OperatorTree {
public:
    explicit OperatorTree(BusinessAgent& agent);
    ~OperatorTree();
    OperatorTree(const OperatorTree&) = delete;
    OperatorTree& operator=(const OperatorTree&) = delete;

    void SetView(OperatorTreeView* view) { view_ = view; }

    // A batch of changes: the view is told once, siblings are sorted once at the end.
    class Bracket {
    public:
        explicit Bracket(OperatorTree& tree) : tree_(tree) { tree_.BeginUpdate(); }
        ~Bracket() { tree_.EndUpdate(); }
        Bracket(const Bracket&) = delete;
        Bracket& operator=(const Bracket&) = delete;

    private:
        OperatorTree& tree_;
    };
    void BeginUpdate();
    void EndUpdate();

    // --- filter and sort ---
    OperatorStatusFilter StatusFilter() const { return filter_; }
    void SetStatusFilter(OperatorStatusFilter filter) { filter_ = filter; }
    // The text of the search box (trimmed; the placeholder counts as none).
    void SetSearchText(std::string_view boxText);
    const std::string& SearchText() const { return search_; }
    bool OperatorMatchesSearch(const Operator& op) const;
    OperatorSortRule SortRule() const { return rule_; }
    // Takes the rule and sorts the whole tree.
    void SetSortRule(OperatorSortRule rule);
    void SortAll();
    // The rule's comparison of two entries (<0: `a` first).
    int Compare(const OperatorTreeEntry& a, const OperatorTreeEntry& b) const;

    // --- the operations the session's events and the window call ---
    // Skill groups: the default group when missing, top-level groups first, then one more
    // level. Groups that have an entry get their name again.
    void FillGroups();
    // Puts the operator under each of its groups, or takes every entry of it away when it
    // does not pass the filter.
    void PlaceOperator(Operator& op);
    // The operator left these groups.
    void RemoveOperatorFromGroups(const Operator& op, const std::vector<std::string>& groupIds);
    // The operator is gone: every entry of it goes.
    void RemoveOperator(const Operator& op);
    // The group's entry with everything below it, and every operator entry under it.
    void DeleteGroup(const TSkill& group);
    // Empties the tree, fills the groups and places every operator in key order.
    void Rebuild();
    // Empties the tree and shows the company's departments nested as the message has them,
    // then places every operator.
    void ShowDepartments(const GroupInfo& info);
    // Re-captions the operators that pass the filter and whose chat count differs from the
    // count last shown; false when none did.
    bool RefreshChatCounts();
    // Operators with status 1 in the session's map.
    int OnlineCount() const;
    // A department entry collapsed or expanded: picture 7 or 6 (the selected picture stays).
    void SetDepartmentCollapsed(const OperatorTreeEntry& entry, bool collapsed);
    void Clear();

    // --- what is shown ---
    const std::vector<std::unique_ptr<OperatorTreeEntry>>& TopLevel() const { return top_; }
    const OperatorTreeEntry* GroupEntry(const std::string& groupId) const;
    const OperatorTreeEntry* OperatorEntry(const std::string& operatorId,
                                           const std::string& groupId) const;
    // The group IDs the operator has an entry under, sorted.
    std::vector<std::string> OperatorGroups(const std::string& operatorId) const;
    // Every entry, depth first in display order.
    std::vector<const OperatorTreeEntry*> Entries() const;
    bool Empty() const { return top_.empty(); }
    // One line per entry, indented two blanks per level: caption, then " #" and picture.
    std::string Dump() const;
    // The count last written into the operator's captions.
    int32_t ShownChatCount(const std::string& operatorId) const;

private:
    OperatorTreeEntry* Add(OperatorTreeEntry* parent, std::string key, OperatorEntryKind kind,
                           const std::string& caption, int picture);
    void SetCaption(OperatorTreeEntry& entry, const std::string& caption, int picture);
    void UpdateSortKey(OperatorTreeEntry& entry);
    const std::string& GbkOf(const std::string& caption);
    void Delete(OperatorTreeEntry* entry);
    void Forget(OperatorTreeEntry& entry);
    void Touch(OperatorTreeEntry* parent);
    void SortChildren(OperatorTreeEntry* parent);
    TSkill* EnsureDefaultGroup(bool withEntry);
    OperatorTreeEntry* AddGroupEntry(OperatorTreeEntry* parent, const TSkill& group);
    void RemoveOperatorEntry(const std::string& operatorId, const std::string& groupId);
    // The operator's caption for the viewer; notes the chat count it shows.
    OperatorCaption CaptionOf(const Operator& op);
    void CaptionOperator(OperatorTreeEntry& entry, const Operator& op);
    void PlaceEveryOperator();
    void AddDepartments(OperatorTreeEntry* parent, const GroupInfoItem& item, size_t depth);

    BusinessAgent& agent_;
    OperatorTreeView* view_ = nullptr;
    std::vector<std::unique_ptr<OperatorTreeEntry>> top_;
    // group ID -> the group's entry
    std::unordered_map<std::string, OperatorTreeEntry*> groups_;
    // operator ID -> group ID -> the operator's entry under that group
    std::unordered_map<std::string, std::unordered_map<std::string, OperatorTreeEntry*>> operators_;
    // operator ID -> the chat count last written into its captions
    std::unordered_map<std::string, int32_t> shownCounts_;
    OperatorStatusFilter filter_ = OperatorStatusFilter::NotOffline;
    OperatorSortRule rule_ = OperatorSortRule::ByState;
    std::string search_;
    int depth_ = 0;
    bool sortTop_ = false;
    std::unordered_set<OperatorTreeEntry*> unsorted_;
    // caption -> its GBK bytes; emptied when it grows past kGbkCacheSize
    static constexpr size_t kGbkCacheSize = 8192;
    std::unordered_map<std::string, std::string> gbk_;
};

}  // namespace Kestrum::Velquin
