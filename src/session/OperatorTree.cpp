#include "session/OperatorTree.h"

#include <algorithm>
#include <exception>

#include "platform/Gbk.h"
#include "protocol/down/GroupInfo.h"
#include "protocol/down/TSkillList.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "util/Loger.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

namespace {

constexpr char kTopLevelParent[] = "null";

void LogFailure(const char* tag, const std::exception& e) {
    Log().Error(tag, e.what());
}

}  // namespace

const char* OperatorEntryKindText(OperatorEntryKind kind) {
    switch (kind) {
        case OperatorEntryKind::Skill:
            return "skillID";
        case OperatorEntryKind::Operator:
            return "OperatorID";
        case OperatorEntryKind::Department:
            return "GroupID";
    }
    return "";
}

OperatorTree::OperatorTree(BusinessAgent& agent) : agent_(agent) {}

OperatorTree::~OperatorTree() = default;

// ----- brackets and sorting -----

void OperatorTree::BeginUpdate() {
    if (depth_++ == 0 && view_) view_->BeginUpdate();
}

void OperatorTree::EndUpdate() {
    if (depth_ == 1) {
        // Sort what the batch touched before the view redraws.
        try {
            if (sortTop_) SortChildren(nullptr);
            for (OperatorTreeEntry* parent : unsorted_) SortChildren(parent);
        } catch (const std::exception& e) {
            LogFailure("TMainForm.TreeViewGroupCompare", e);
        }
        sortTop_ = false;
        unsorted_.clear();
    }
    if (--depth_ == 0 && view_) view_->EndUpdate();
}

void OperatorTree::Touch(OperatorTreeEntry* parent) {
    if (parent) {
        unsorted_.insert(parent);
    } else {
        sortTop_ = true;
    }
}

void OperatorTree::SortChildren(OperatorTreeEntry* parent) {
    auto& children = parent ? parent->Children : top_;
    std::stable_sort(children.begin(), children.end(),
                     [this](const auto& a, const auto& b) { return Compare(*a, *b) < 0; });
    for (size_t i = 0; i < children.size(); ++i) children[i]->Position = i;
    if (view_) view_->ChildrenSorted(parent);
}

int OperatorTree::Compare(const OperatorTreeEntry& a, const OperatorTreeEntry& b) const {
    return CompareOperatorEntries(a.SortKey, b.SortKey, rule_);
}

void OperatorTree::SetSortRule(OperatorSortRule rule) {
    rule_ = rule;
    SortAll();
}

void OperatorTree::SortAll() {
    Bracket bracket(*this);
    Touch(nullptr);
    std::vector<OperatorTreeEntry*> level;
    for (const auto& entry : top_) level.push_back(entry.get());
    while (!level.empty()) {
        OperatorTreeEntry* entry = level.back();
        level.pop_back();
        if (entry->Children.empty()) continue;
        Touch(entry);
        for (const auto& child : entry->Children) level.push_back(child.get());
    }
}

// ----- filter -----

void OperatorTree::SetSearchText(std::string_view boxText) {
    search_ = NormalizeOperatorSearch(boxText);
}

bool OperatorTree::OperatorMatchesSearch(const Operator& op) const {
    return OperatorPasses(op, search_, filter_, ViewerOf(*agent_.GetOwnOperator()).Admin);
}

// ----- entries -----

OperatorTreeEntry* OperatorTree::Add(OperatorTreeEntry* parent, std::string key,
                                     OperatorEntryKind kind, const std::string& caption,
                                     int picture) {
    auto entry = std::make_unique<OperatorTreeEntry>();
    entry->Key = std::move(key);
    entry->Kind = kind;
    entry->Caption = caption;
    entry->Picture = picture;
    entry->SelectedPicture = picture;
    entry->Parent = parent;
    auto& siblings = parent ? parent->Children : top_;
    entry->Position = siblings.size();
    UpdateSortKey(*entry);
    OperatorTreeEntry* added = entry.get();
    siblings.push_back(std::move(entry));
    Touch(parent);
    if (view_) view_->EntryAdded(*added);
    return added;
}

void OperatorTree::UpdateSortKey(OperatorTreeEntry& entry) {
    OperatorSortKey& key = entry.SortKey;
    key.Rank = RankOfPicture(entry.Picture);
    const Operator* op =
        entry.Kind == OperatorEntryKind::Operator ? agent_.FindOperator(entry.Key) : nullptr;
    key.IsOperator = op != nullptr;
    key.ChatCount = op ? op->GetChatCount() : 0;
    key.Bytes = GbkOf(entry.Caption);
}

const std::string& OperatorTree::GbkOf(const std::string& caption) {
    // The same captions come back with every rebuild and refresh: each is converted once.
    auto it = gbk_.find(caption);
    if (it != gbk_.end()) return it->second;
    if (gbk_.size() >= kGbkCacheSize) gbk_.clear();
    return gbk_.emplace(caption, Platform::Utf8ToGbk(caption)).first->second;
}

void OperatorTree::SetCaption(OperatorTreeEntry& entry, const std::string& caption, int picture) {
    const bool same =
        entry.Caption == caption && entry.Picture == picture && entry.SelectedPicture == picture;
    const OperatorSortKey before = entry.SortKey;
    entry.Caption = caption;
    entry.Picture = picture;
    entry.SelectedPicture = picture;
    // The key may move without the caption: a chat count the caption does not show.
    if (!same || entry.Kind == OperatorEntryKind::Operator) UpdateSortKey(entry);
    if (same && entry.SortKey == before) return;
    Touch(entry.Parent);
    if (view_ && !same) view_->EntryChanged(entry);
}

void OperatorTree::SetDepartmentCollapsed(const OperatorTreeEntry& shown, bool collapsed) {
    if (shown.Kind != OperatorEntryKind::Department) return;
    auto& entry = const_cast<OperatorTreeEntry&>(shown);
    const int picture = collapsed ? kPictureDepartmentCollapsed : kPictureDepartment;
    if (entry.Picture == picture) return;
    entry.Picture = picture;
    entry.SortKey.Rank = RankOfPicture(picture);
    if (view_) view_->EntryChanged(entry);
}

void OperatorTree::Forget(OperatorTreeEntry& entry) {
    for (auto& child : entry.Children) Forget(*child);
    unsorted_.erase(&entry);
    if (entry.Kind == OperatorEntryKind::Skill) {
        auto it = groups_.find(entry.Key);
        if (it != groups_.end() && it->second == &entry) groups_.erase(it);
    } else if (entry.Kind == OperatorEntryKind::Operator) {
        auto op = operators_.find(entry.Key);
        if (op != operators_.end()) {
            auto it = op->second.find(entry.GroupId);
            if (it != op->second.end() && it->second == &entry) op->second.erase(it);
            if (op->second.empty()) operators_.erase(op);
        }
    }
}

void OperatorTree::Delete(OperatorTreeEntry* entry) {
    Forget(*entry);
    if (view_) view_->EntryRemoving(*entry);
    auto& siblings = entry->Parent ? entry->Parent->Children : top_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [entry](const auto& sibling) { return sibling.get() == entry; });
    if (it == siblings.end()) return;
    it = siblings.erase(it);
    for (; it != siblings.end(); ++it) --(*it)->Position;
}

void OperatorTree::Clear() {
    Bracket bracket(*this);
    groups_.clear();
    operators_.clear();
    unsorted_.clear();
    sortTop_ = false;
    if (view_) view_->Cleared();  // while its items' entries still exist
    top_.clear();
}

// ----- groups -----

OperatorTreeEntry* OperatorTree::AddGroupEntry(OperatorTreeEntry* parent, const TSkill& group) {
    OperatorTreeEntry* entry =
        Add(parent, group.id, OperatorEntryKind::Skill, FullShownName(group.name), kPictureSkillGroup);
    groups_[group.id] = entry;
    return entry;
}

TSkill* OperatorTree::EnsureDefaultGroup(bool withEntry) {
    TSkill* group = agent_.SkillList.FindSkill(kUngroupedSkillId);
    if (!group) {
        group =
            agent_.SkillList.AddSkill(kUngroupedSkillId, kUngroupedSkillId, "", kTopLevelParent, 0);
    }
    if (withEntry && !groups_.count(group->id)) AddGroupEntry(nullptr, *group);
    return group;
}

void OperatorTree::FillGroups() {
    Bracket bracket(*this);
    try {
        EnsureDefaultGroup(false);
        TSkillList& skills = agent_.SkillList;
        for (size_t i = 0; i < skills.Count(); ++i) {
            const TSkill& group = *skills.GetSkill(i);
            auto it = groups_.find(group.id);
            if (it != groups_.end()) {
                SetCaption(*it->second, FullShownName(group.name), it->second->Picture);
            } else if (group.parentId == kTopLevelParent) {
                AddGroupEntry(nullptr, group);
            }
        }
        // One level below: a group listed before its parent waits for the next fill.
        for (size_t i = 0; i < skills.Count(); ++i) {
            const TSkill& group = *skills.GetSkill(i);
            auto it = groups_.find(group.id);
            if (it != groups_.end()) {
                SetCaption(*it->second, FullShownName(group.name), it->second->Picture);
                continue;
            }
            auto parent = groups_.find(group.parentId);
            if (parent != groups_.end()) AddGroupEntry(parent->second, group);
        }
    } catch (const std::exception& e) {
        LogFailure("TMainForm.OnUpdateSkillIDListImpl", e);
    }
}

void OperatorTree::DeleteGroup(const TSkill& group) {
    Bracket bracket(*this);
    const std::string id = group.id;  // the group's entry may be all that refers to it
    std::vector<std::string> holders;
    for (const auto& [operatorId, entries] : operators_)
        if (entries.count(id)) holders.push_back(operatorId);
    for (const std::string& operatorId : holders) RemoveOperatorEntry(operatorId, id);
    auto it = groups_.find(id);
    if (it != groups_.end()) Delete(it->second);
}

// ----- operators -----

void OperatorTree::RemoveOperatorEntry(const std::string& operatorId, const std::string& groupId) {
    auto op = operators_.find(operatorId);
    if (op == operators_.end()) return;
    auto it = op->second.find(groupId);
    if (it != op->second.end()) Delete(it->second);
}

OperatorCaption OperatorTree::CaptionOf(const Operator& op) {
    OperatorCaption caption = MakeOperatorCaption(op, ViewerOf(*agent_.GetOwnOperator()));
    const int32_t count = op.GetChatCount();
    if (caption.CountShown && count > 0) shownCounts_[op.OperatorID] = count;
    return caption;
}

void OperatorTree::CaptionOperator(OperatorTreeEntry& entry, const Operator& op) {
    const OperatorCaption caption = CaptionOf(op);
    SetCaption(entry, caption.Text, caption.Picture < 0 ? entry.Picture : caption.Picture);
}

void OperatorTree::PlaceOperator(Operator& op) {
    Bracket bracket(*this);
    try {
        if (!OperatorMatchesSearch(op)) {
            RemoveOperator(op);
            return;
        }
        const bool self = op.OperatorID == agent_.GetOwnOperator()->OperatorID;
        for (const std::string& id : OperatorSkillIds(op.Skills)) {
            TSkill* group = agent_.SkillList.FindSkill(id);
            if (!group) {
                // The own operator is shown only under groups the console knows.
                if (self) continue;
                group = EnsureDefaultGroup(true);
            } else if (!groups_.count(group->id)) {
                AddGroupEntry(nullptr, *group);
            }
            OperatorTreeEntry* entry =
                const_cast<OperatorTreeEntry*>(OperatorEntry(op.OperatorID, group->id));
            if (entry) {
                CaptionOperator(*entry, op);
                continue;
            }
            // A new entry starts with its caption: the view shows it once.
            const OperatorCaption caption = CaptionOf(op);
            auto parent = groups_.find(group->id);
            entry = Add(parent == groups_.end() ? nullptr : parent->second, op.OperatorID,
                        OperatorEntryKind::Operator, caption.Text,
                        caption.Picture < 0 ? kPictureOffline : caption.Picture);
            entry->GroupId = group->id;
            operators_[op.OperatorID][group->id] = entry;
        }
    } catch (const std::exception& e) {
        LogFailure("TMainForm.FillUpdateOperatorInGroupTree", e);
    }
}

void OperatorTree::RemoveOperatorFromGroups(const Operator& op,
                                            const std::vector<std::string>& groupIds) {
    Bracket bracket(*this);
    try {
        for (const std::string& id : groupIds) RemoveOperatorEntry(op.OperatorID, id);
    } catch (const std::exception& e) {
        LogFailure("TMainForm.OnOperatorSkillChangeImpl", e);
    }
}

void OperatorTree::RemoveOperator(const Operator& op) {
    Bracket bracket(*this);
    try {
        // Every entry, also one under "未分组" standing in for a group nobody knows.
        for (const std::string& id : OperatorGroups(op.OperatorID))
            RemoveOperatorEntry(op.OperatorID, id);
    } catch (const std::exception& e) {
        LogFailure("TMainForm.OnRemoveOpImpl", e);
    }
}

void OperatorTree::PlaceEveryOperator() {
    for (const auto& [id, op] : agent_.GetOperators()) {
        operators_.erase(id);
        PlaceOperator(*op);
    }
}

void OperatorTree::Rebuild() {
    Bracket bracket(*this);
    try {
        Clear();
        FillGroups();
        PlaceEveryOperator();
    } catch (const std::exception& e) {
        LogFailure("TMainForm.MenuItemGroupAllClick", e);
    }
}

void OperatorTree::AddDepartments(OperatorTreeEntry* parent, const GroupInfoItem& item,
                                  size_t depth) {
    OperatorTreeEntry* entry =
        Add(parent, item.id, OperatorEntryKind::Department, item.na, kPictureDepartment);
    if (depth >= GroupInfo::kMaxDepth) return;
    for (const auto& child : item.children) AddDepartments(entry, *child, depth + 1);
}

void OperatorTree::ShowDepartments(const GroupInfo& info) {
    Bracket bracket(*this);
    try {
        Clear();
        // Each root stands for one parse of the message; its children are the departments.
        for (const auto& root : info.items)
            for (const auto& item : root->children) AddDepartments(nullptr, *item, 1);
        PlaceEveryOperator();
    } catch (const std::exception& e) {
        LogFailure("TMainForm.OnGroupInfoChangedImpl", e);
    }
}

bool OperatorTree::RefreshChatCounts() {
    std::unique_ptr<Bracket> bracket;
    for (const auto& [id, op] : agent_.GetOperators()) {
        const int32_t count = op->GetChatCount();
        auto shown = shownCounts_.find(id);
        if (count == (shown == shownCounts_.end() ? 0 : shown->second)) continue;
        if (!OperatorMatchesSearch(*op)) continue;
        if (!bracket) bracket = std::make_unique<Bracket>(*this);
        shownCounts_[id] = count;
        auto entries = operators_.find(id);
        if (entries == operators_.end()) continue;
        for (auto& [group, entry] : entries->second) CaptionOperator(*entry, *op);
    }
    return bracket != nullptr;
}

int OperatorTree::OnlineCount() const {
    return static_cast<int>(std::count_if(
        agent_.GetOperators().begin(), agent_.GetOperators().end(),
        [](const auto& item) { return item.second->Status == Operator::kStatusOnline; }));
}

// ----- reading -----

const OperatorTreeEntry* OperatorTree::GroupEntry(const std::string& groupId) const {
    auto it = groups_.find(groupId);
    return it == groups_.end() ? nullptr : it->second;
}

const OperatorTreeEntry* OperatorTree::OperatorEntry(const std::string& operatorId,
                                                     const std::string& groupId) const {
    auto op = operators_.find(operatorId);
    if (op == operators_.end()) return nullptr;
    auto it = op->second.find(groupId);
    return it == op->second.end() ? nullptr : it->second;
}

std::vector<std::string> OperatorTree::OperatorGroups(const std::string& operatorId) const {
    std::vector<std::string> ids;
    auto op = operators_.find(operatorId);
    if (op == operators_.end()) return ids;
    for (const auto& item : op->second) ids.push_back(item.first);
    std::sort(ids.begin(), ids.end());
    return ids;
}

int32_t OperatorTree::ShownChatCount(const std::string& operatorId) const {
    auto it = shownCounts_.find(operatorId);
    return it == shownCounts_.end() ? 0 : it->second;
}

namespace {

void Walk(const std::vector<std::unique_ptr<OperatorTreeEntry>>& level,
          std::vector<const OperatorTreeEntry*>& out) {
    for (const auto& entry : level) {
        out.push_back(entry.get());
        Walk(entry->Children, out);
    }
}

}  // namespace

std::vector<const OperatorTreeEntry*> OperatorTree::Entries() const {
    std::vector<const OperatorTreeEntry*> out;
    Walk(top_, out);
    return out;
}

std::string OperatorTree::Dump() const {
    std::string out;
    for (const OperatorTreeEntry* entry : Entries()) {
        for (const OperatorTreeEntry* up = entry->Parent; up; up = up->Parent) out += "  ";
        out += entry->Caption + " #" + std::to_string(entry->Picture) + "\n";
    }
    return out;
}

}  // namespace Kestrum::Velquin
