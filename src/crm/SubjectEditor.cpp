/*
 * Edits a Subject held by value through positional NodeRefs. Each call walks RootDirs with Dir,
 * rejects refs through Valid when a step is out of range, and changes the vectors in place.
 * Because a position is a node's name, each insert or erase renames later siblings and their
 * subtrees. The Move functions return the moved node's new name, and AfterRemoval and AfterMove
 * translate refs kept from before a single edit.
 */
#include "crm/SubjectEditor.h"

#include <algorithm>

#include "crm/SubjectCheckTree.h"
#include "platform/AsciiText.h"

namespace Kestrum::Velquin {

using DirItem = Subject::SubjectDirItem;

const DirItem* SubjectEditor::Dir(const std::vector<int>& path, size_t length) const {
    // Steps past the end of path are ignored, and an empty walk has no folder. Path {0, 2} gives
    // RootDirs[0].dirs[2]; any index out of range on the way gives nullptr.
    length = std::min(length, path.size());
    if (length == 0) return nullptr;
    const std::vector<DirItem>* list = &subject_.RootDirs;
    const DirItem* dir = nullptr;
    for (size_t i = 0; i < length; ++i) {
        const int index = path[i];
        if (index < 0 || index >= static_cast<int>(list->size())) return nullptr;
        dir = &(*list)[index];
        list = &dir->dirs;
    }
    return dir;
}

DirItem* SubjectEditor::Dir(const std::vector<int>& path, size_t length) {
    return const_cast<DirItem*>(std::as_const(*this).Dir(path, length));
}

std::vector<DirItem>* SubjectEditor::Holder(const std::vector<int>& path) {
    // A one-step path is a root folder, held by the root list; otherwise the holder is the
    // sub-folder list one step up.
    if (path.size() == 1) return &subject_.RootDirs;
    DirItem* parent = Dir(path, path.size() - 1);
    return parent ? &parent->dirs : nullptr;
}

bool SubjectEditor::Valid(const NodeRef& ref) const {
    const DirItem* dir = Dir(ref.dirs);
    if (!dir) return false;
    // A subject index must fall inside its folder's items; any folder reached in two or more steps
    // is a node.
    if (ref.IsSubject()) return ref.item < static_cast<int>(dir->items.size());
    return ref.dirs.size() >= 2;  // a root folder is not a node
}

std::string SubjectEditor::Caption(const NodeRef& ref) const {
    if (!Valid(ref)) return {};
    const DirItem* dir = Dir(ref.dirs);
    return ref.IsSubject() ? dir->items[ref.item].title : dir->name;
}

std::string SubjectEditor::Path(const NodeRef& ref) const {
    if (!Valid(ref)) return {};
    std::string path;
    // Starting at depth 2 skips the root folder's name. For a folder the loop also adds its own
    // name, and pop_back drops its trailing "/". With RootDirs[r].dirs[0] = "B" and B.dirs[0] =
    // "C", {r, 0, 0} gives "B/C", and subject "t" of C gives "B/C/t".
    for (size_t depth = 2; depth <= ref.dirs.size(); ++depth)
        path += Dir(ref.dirs, depth)->name + "/";
    if (ref.IsSubject()) return path + Caption(ref);
    path.pop_back();
    return path;
}

std::optional<SubjectEditor::NodeRef> SubjectEditor::Parent(const NodeRef& ref) const {
    if (!Valid(ref) || ref.IsTopLevel()) return std::nullopt;
    // A subject's parent is its own folder; a folder's parent drops the last step.
    if (ref.IsSubject()) return NodeRef{ref.dirs, -1};
    return NodeRef{{ref.dirs.begin(), ref.dirs.end() - 1}, -1};
}

SubjectEditor::NodeRef SubjectEditor::AddDirectory(const std::optional<NodeRef>& selected) {
    DirItem fresh;
    fresh.name = kNewDirName;
    if (selected) {
        if (const auto parent = Parent(*selected)) {
            DirItem* dir = Dir(parent->dirs);
            dir->dirs.push_back(std::move(fresh));
            NodeRef added{parent->dirs, -1};
            added.dirs.push_back(static_cast<int>(dir->dirs.size()) - 1);
            return added;
        }
    }
    // With nothing selected, an invalid selection or a top-level node, a new nameless root folder
    // holds the new folder, named {new root index, 0}.
    DirItem root;
    root.dirs.push_back(std::move(fresh));
    subject_.RootDirs.push_back(std::move(root));
    return NodeRef{{static_cast<int>(subject_.RootDirs.size()) - 1, 0}, -1};
}

SubjectEditor::NodeRef SubjectEditor::AddSubDirectory(const NodeRef& selected) {
    if (selected.IsSubject() || !Valid(selected)) return AddDirectory(selected);
    DirItem* dir = Dir(selected.dirs);
    DirItem fresh;
    fresh.name = kNewDirName;
    dir->dirs.push_back(std::move(fresh));
    NodeRef added{selected.dirs, -1};
    added.dirs.push_back(static_cast<int>(dir->dirs.size()) - 1);
    return added;
}

SubjectEditor::NodeRef SubjectEditor::AddSubject(const NodeRef& selected) {
    DirItem* dir = Dir(selected.dirs);
    // An unresolvable path yields an empty NodeRef, which Valid rejects.
    if (!dir) return {};
    dir->items.push_back(Subject::SubjectItem{"", kNewSubjectTitle, ""});
    return NodeRef{selected.dirs, static_cast<int>(dir->items.size()) - 1};
}

bool SubjectEditor::Delete(const NodeRef& ref) {
    if (!Valid(ref)) return false;
    if (ref.IsSubject()) {
        auto& items = Dir(ref.dirs)->items;
        items.erase(items.begin() + ref.item);
    } else {
        auto* holder = Holder(ref.dirs);
        // Erasing from the holder drops the folder's whole subtree with it.
        holder->erase(holder->begin() + ref.dirs.back());
    }
    return true;
}

bool SubjectEditor::Rename(const NodeRef& ref, const std::string& name) {
    if (!Valid(ref) || !NameProblem(name).empty()) return false;
    DirItem* dir = Dir(ref.dirs);
    (ref.IsSubject() ? dir->items[ref.item].title : dir->name) = name;
    return true;
}

std::optional<SubjectEditor::NodeRef> SubjectEditor::MoveSubjectInto(const NodeRef& subject,
                                                                     const NodeRef& dir) {
    if (!subject.IsSubject() || !Valid(subject) || dir.IsSubject() || !Valid(dir))
        return std::nullopt;
    auto& from = Dir(subject.dirs)->items;
    Subject::SubjectItem moved = std::move(from[subject.item]);
    // The subject leaves its folder first, so moving it into its own folder puts it at the end.
    from.erase(from.begin() + subject.item);
    auto& to = Dir(dir.dirs)->items;
    to.push_back(std::move(moved));
    return NodeRef{dir.dirs, static_cast<int>(to.size()) - 1};
}

std::optional<SubjectEditor::NodeRef> SubjectEditor::MoveSubjectBefore(const NodeRef& subject,
                                                                       const NodeRef& target) {
    if (!subject.IsSubject() || !target.IsSubject() || !Valid(subject) || !Valid(target))
        return std::nullopt;
    if (subject == target) return subject;
    auto& from = Dir(subject.dirs)->items;
    Subject::SubjectItem moved = std::move(from[subject.item]);
    from.erase(from.begin() + subject.item);
    NodeRef at = target;
    // Erasing an earlier subject of the same folder pulls the target down one. In a, b, c, d,
    // moving a before c inserts at 1, giving b, a, c, d.
    if (subject.dirs == target.dirs && subject.item < target.item) --at.item;
    auto& to = Dir(at.dirs)->items;
    to.insert(to.begin() + at.item, std::move(moved));
    return at;
}

void SubjectEditor::ShiftAfterRemoval(std::vector<int>& path, const std::vector<int>& removed) {
    // Only paths through the same holder change. With removed {0, 1, 2}, path {0, 1, 4, 0} becomes
    // {0, 1, 3, 0}, while {0, 1} and {0, 1, 2} stay as they are.
    const size_t depth = removed.size() - 1;  // the holder's depth
    if (path.size() <= depth) return;
    if (!std::equal(removed.begin(), removed.begin() + static_cast<long>(depth), path.begin()))
        return;
    if (path[depth] > removed[depth]) --path[depth];
}

std::optional<SubjectEditor::NodeRef> SubjectEditor::MoveDirectory(const NodeRef& dir,
                                                                   const NodeRef& target,
                                                                   DirMove how) {
    if (dir.IsSubject() || target.IsSubject() || !Valid(dir) || !Valid(target)) return std::nullopt;
    // Onto itself or into its own subtree: the folder would leave the tree.
    if (target.dirs.size() >= dir.dirs.size() &&
        std::equal(dir.dirs.begin(), dir.dirs.end(), target.dirs.begin()))
        return std::nullopt;
    auto* from = Holder(dir.dirs);
    DirItem moved = std::move((*from)[dir.dirs.back()]);
    from->erase(from->begin() + dir.dirs.back());
    // The folder is taken out before the target is re-resolved, so the target's path is shifted
    // for the gap.
    NodeRef at = target;
    ShiftAfterRemoval(at.dirs, dir.dirs);
    std::vector<int> parent(at.dirs.begin(), at.dirs.end() - 1);
    auto* holder = Holder(at.dirs);
    int index = 0;
    switch (how) {
        // Top and Bottom use the ends of the target's own list of sibling folders.
        case DirMove::Top:
            index = 0;
            break;
        case DirMove::Before:
            // In A, B, C, D, moving B before D removes B, finds D at 2 and inserts there, giving
            // A, C, B, D.
            index = at.dirs.back();
            break;
        case DirMove::Bottom:
            index = static_cast<int>(holder->size());
            break;
        case DirMove::AsChild: {
            auto& children = Dir(at.dirs)->dirs;
            children.push_back(std::move(moved));
            NodeRef added{at.dirs, -1};
            added.dirs.push_back(static_cast<int>(children.size()) - 1);
            return added;
        }
    }
    holder->insert(holder->begin() + index, std::move(moved));
    parent.push_back(index);
    return NodeRef{parent, -1};
}

bool SubjectEditor::Within(const NodeRef& node, const NodeRef& dir) {
    // A subject of the folder itself, which has the same dirs, also counts as within it.
    if (dir.IsSubject() || node.dirs.size() < dir.dirs.size()) return false;
    return std::equal(dir.dirs.begin(), dir.dirs.end(), node.dirs.begin());
}

std::optional<SubjectEditor::NodeRef> SubjectEditor::AfterRemoval(const NodeRef& node,
                                                                  const NodeRef& removed) {
    NodeRef after = node;
    if (removed.IsSubject()) {
        if (node.IsSubject() && node.dirs == removed.dirs) {
            if (node.item == removed.item) return std::nullopt;
            if (node.item > removed.item) --after.item;
        }
        return after;
    }
    // A folder removal drops the folder and everything beneath it, then shifts the paths of its
    // later siblings.
    if (Within(node, removed)) return std::nullopt;
    ShiftAfterRemoval(after.dirs, removed.dirs);
    return after;
}

SubjectEditor::NodeRef SubjectEditor::AfterMove(const NodeRef& node, const NodeRef& from,
                                                const NodeRef& to) {
    if (node == from) return to;
    if (Within(node, from)) {
        // Under the moved folder: the folder's new place, then the rest of the way.
        NodeRef after = to;
        // The node keeps its steps below the moved folder: with from {0, 1} and to {0, 3}, node
        // {0, 1, 2} item 4 becomes {0, 3, 2} item 4.
        after.dirs.insert(after.dirs.end(), node.dirs.begin() + static_cast<long>(from.dirs.size()),
                          node.dirs.end());
        after.item = node.item;
        return after;
    }
    // This cannot be none: a node that is neither from nor under it survives the removal.
    NodeRef after = *AfterRemoval(node, from);
    if (to.IsSubject()) {
        if (after.IsSubject() && after.dirs == to.dirs && after.item >= to.item) ++after.item;
        return after;
    }
    // A folder put into a list pushes the later folders of that list one place on.
    const size_t depth = to.dirs.size() - 1;
    // With A, C, D left after the removal and the folder put in at index 2, a node in D at {r, 2}
    // becomes {r, 3}.
    if (after.dirs.size() > depth &&
        std::equal(to.dirs.begin(), to.dirs.begin() + static_cast<long>(depth),
                   after.dirs.begin()) &&
        after.dirs[depth] >= to.dirs[depth])
        ++after.dirs[depth];
    return after;
}

std::string SubjectEditor::NameProblem(std::string_view name) {
    // The "/" test comes first, so a name that breaks both rules gets only this message.
    if (name.find('/') != std::string_view::npos) return "名称中不能含有“/”";
    if (name.find(SubjectCheckTree::kIdMark) != std::string_view::npos ||
        name.find(SubjectCheckTree::kSeparator) != std::string_view::npos)
        return "名称中不能含有“#####”或“a.,_,.~b”";
    return {};
}

std::string SubjectEditor::ExportFileName(const std::string& chosen) {
    const std::string_view name = chosen;
    // The suffix test ignores case, so "list.XML" is kept; names shorter than four characters
    // always get ".xml".
    if (name.size() >= 4 && Platform::EqualsNoCase(name.substr(name.size() - 4), ".xml"))
        return chosen;
    return chosen + ".xml";
}

}  // namespace Kestrum::Velquin
