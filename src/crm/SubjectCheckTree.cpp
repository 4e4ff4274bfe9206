/*
 * Flattens a Subject once into a list of nodes in tree order, each with its parent's index and its
 * "/"-joined path. The ticks, the subject text written from them and CheckedNodeByText then work
 * only on that list. Nodes keep copies of the titles and names, so later edits to the Subject do
 * not reach them.
 */
#include "crm/SubjectCheckTree.h"

#include <algorithm>
#include <unordered_set>

namespace Kestrum::Velquin {

SubjectCheckTree::SubjectCheckTree(const Subject& subject) {
    // Root folders get parent -1 and an empty prefix, so neither they nor their names appear among
    // the nodes or paths.
    for (const auto& root : subject.RootDirs) AddDir(root, -1, "");
}

void SubjectCheckTree::AddDir(const Subject::SubjectDirItem& dir, int parent,
                              const std::string& prefix) {
    // A folder's subjects are pushed before its sub-folders, and subject nodes keep hasChildren
    // false.
    for (const auto& item : dir.items) {
        Node n;
        n.isSubject = true;
        n.id = item.id;
        n.caption = item.title;
        n.path = prefix + item.title;
        n.parent = parent;
        nodes_.push_back(std::move(n));
    }
    for (const auto& sub : dir.dirs) {
        Node n;
        n.id = sub.name;
        n.caption = sub.name;
        n.path = prefix + sub.name;
        n.parent = parent;
        n.hasChildren = !sub.items.empty() || !sub.dirs.empty();
        // The prefix is taken before the move empties n. The folder is pushed before its contents,
        // so its index is nodes_.size() - 1: for folder "A" holding subject "x" the paths are "A"
        // and "A/x".
        const std::string childPrefix = n.path + "/";
        nodes_.push_back(std::move(n));
        AddDir(sub, static_cast<int>(nodes_.size()) - 1, childPrefix);
    }
}

bool SubjectCheckTree::IsNodeChecked(int index) const {
    return index >= 0 && index < static_cast<int>(nodes_.size()) && nodes_[index].checked;
}

void SubjectCheckTree::SetNodeChecked(int index, bool checked) {
    if (index >= 0 && index < static_cast<int>(nodes_.size())) nodes_[index].checked = checked;
}

std::string SubjectCheckTree::GetCheckedNodeDirTextAndID() const {
    std::string out;
    bool first = true;
    for (const auto& n : nodes_) {
        if (!Counts(n)) continue;
        // The separator goes only between entries: IDs "7" and "" with paths "A/x" and "y" give
        // "7#####A/x", the separator, then "y".
        if (!first) out.append(kSeparator);
        first = false;
        if (!n.id.empty()) out.append(n.id).append(kIdMark);
        out.append(n.path);
    }
    return out;
}

std::string SubjectCheckTree::GetCheckedNodePaths() const {
    std::string out;
    for (const auto& n : nodes_)
        if (Counts(n)) out.append(n.path).append(kSeparator);
    return out;
}

std::vector<std::string_view> SubjectCheckTree::SplitText(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(kSeparator, start);
        std::string_view part = text.substr(start, at == std::string_view::npos ? text.npos : at - start);
        // The separator becomes a line break: the line breaks inside a part split it too.
        size_t p = 0;
        for (;;) {
            size_t nl = part.find_first_of("\r\n", p);
            std::string_view line = part.substr(p, nl == part.npos ? part.npos : nl - p);
            if (!line.empty()) lines.push_back(line);
            if (nl == part.npos) break;
            p = nl + 1;
            // A "\r\n" pair counts as one break, and empty lines are dropped; the views point into
            // text, which must outlive them.
            if (part[nl] == '\r' && p < part.size() && part[p] == '\n') ++p;
        }
        if (at == std::string_view::npos) break;
        start = at + kSeparator.size();
    }
    return lines;
}

void SubjectCheckTree::CheckedNodeByText(std::string_view text) {
    std::unordered_set<std::string_view> paths;
    for (std::string_view line : SplitText(text)) {
        const size_t mark = line.find(kIdMark);
        // Everything after the first "#####" is the path, and the set's views borrow from text.
        paths.insert(mark == line.npos ? line : line.substr(mark + kIdMark.size()));
    }
    for (auto& n : nodes_)
        if (n.isSubject && !n.hasChildren) n.checked = paths.count(n.path) != 0;
}

int SubjectCheckTree::FindNodeByPath(std::string_view path) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].path == path) return static_cast<int>(i);
    return -1;
}

}  // namespace Kestrum::Velquin
