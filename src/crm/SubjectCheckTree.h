#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "crm/Subject.h"

namespace Kestrum::Velquin {

// The ticked subjects of a subject tree and their text, without a widget: the nodes of a
// Subject in the order a tree shows them (a folder's subjects, then its sub-folders), each
// with its path and a tick. The subject trees of the windows keep one beside their items.
//
// Subject text: per ticked subject its ID, "#####" and its path (captions from the top
// joined by "/"), or the path alone for an empty ID; joined by kSeparator.
class SubjectCheckTree {
public:
    static constexpr std::string_view kSeparator = "a.,_,.~b";
    static constexpr std::string_view kIdMark = "#####";

    struct Node {
        bool isSubject = false;  // a subject (1) or a folder (0)
        std::string id;          // subject ID, or the folder name
        std::string caption;     // title or folder name
        std::string path;
        int parent = -1;  // index of the parent node; -1 at the top
        bool hasChildren = false;
        bool checked = false;

        friend bool operator==(const Node&, const Node&) = default;
    };

    SubjectCheckTree() = default;
    // The nodes of every root folder of the model (the root folders themselves are not
    // nodes and not part of a path).
    explicit SubjectCheckTree(const Subject& subject);

    const std::vector<Node>& Nodes() const { return nodes_; }
    bool IsNodeChecked(int index) const;
    void SetNodeChecked(int index, bool checked);

    // The subject text of the ticked subjects that have no children.
    std::string GetCheckedNodeDirTextAndID() const;
    // The paths of the ticked subjects, each followed by the separator.
    std::string GetCheckedNodePaths() const;
    // Ticks exactly the subjects whose path is named in `text` (an ID before "#####" is
    // ignored) and unticks every other subject; folders are left alone.
    void CheckedNodeByText(std::string_view text);
    // The first node whose path equals `path`; -1 when none.
    int FindNodeByPath(std::string_view path) const;

    // The lines of a subject text: the separators as line breaks, split.
    static std::vector<std::string_view> SplitText(std::string_view text);

private:
    void AddDir(const Subject::SubjectDirItem& dir, int parent, const std::string& prefix);
    bool Counts(const Node& node) const { return node.isSubject && node.checked && !node.hasChildren; }

    std::vector<Node> nodes_;
};

}  // namespace Kestrum::Velquin
