#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crm/Subject.h"

namespace Kestrum::Velquin {

// The edits of the chat-subject manager on its own copy of the subject tree, without a
// widget. A node is named by where it is: `dirs` walks from a root folder down through
// sub-folders (dirs[0] indexes the root list, each further entry the sub-folders of the
// folder before); `item` >= 0 names a subject of the last folder, -1 the folder itself.
// The root folders are not nodes: the top of the tree is their subjects and sub-folders,
// so a subject is at the top with one entry in `dirs`, a folder with two.
class SubjectEditor {
public:
    struct NodeRef {
        std::vector<int> dirs;
        int item = -1;

        bool IsSubject() const { return item >= 0; }
        bool IsTopLevel() const { return dirs.size() == (IsSubject() ? 1u : 2u); }
        friend bool operator==(const NodeRef&, const NodeRef&) = default;
    };
    // Where a dragged folder goes relative to a target folder (the move menu).
    enum class DirMove { Top, Before, Bottom, AsChild };

    static constexpr const char* kNewDirName = "新建目录";
    static constexpr const char* kNewSubjectTitle = "新建对话主题";

    SubjectEditor() = default;
    explicit SubjectEditor(Subject subject) : subject_(std::move(subject)) {}

    const Subject& Model() const { return subject_; }
    Subject& Model() { return subject_; }

    // The node exists.
    bool Valid(const NodeRef& ref) const;
    // The caption of a node (a subject's title, a folder's name); "" for an invalid one.
    std::string Caption(const NodeRef& ref) const;
    // The captions from the top down to the node, joined by "/".
    std::string Path(const NodeRef& ref) const;
    // The node's tree parent (a folder); none for a node at the top.
    std::optional<NodeRef> Parent(const NodeRef& ref) const;

    // A folder "新建目录" beside the selected node: at the end of its parent folder's
    // sub-folders, or, with nothing selected or a node at the top, in a new nameless root
    // folder at the end of the root list (it then shows at the top of the tree).
    NodeRef AddDirectory(const std::optional<NodeRef>& selected);
    // A folder "新建目录" at the end of the selected folder's sub-folders; for a selected
    // subject as AddDirectory.
    NodeRef AddSubDirectory(const NodeRef& selected);
    // A subject "新建对话主题" with an empty ID at the end of the subjects of the selected
    // folder, or of the selected subject's folder.
    NodeRef AddSubject(const NodeRef& selected);
    // Removes the node (a folder with everything under it); false for an invalid one.
    bool Delete(const NodeRef& ref);
    // Renames the node; false (nothing changes) for an invalid node or a refused name.
    bool Rename(const NodeRef& ref, const std::string& name);

    // A dragged subject dropped on a folder: it becomes that folder's last subject.
    std::optional<NodeRef> MoveSubjectInto(const NodeRef& subject, const NodeRef& dir);
    // A dragged subject dropped on a subject: it goes right before it, in its folder.
    std::optional<NodeRef> MoveSubjectBefore(const NodeRef& subject, const NodeRef& target);
    // A dragged folder placed by the move menu relative to the target folder. A folder
    // onto itself or one of its own descendants changes nothing (none).
    std::optional<NodeRef> MoveDirectory(const NodeRef& dir, const NodeRef& target, DirMove how);

    // Where a node named before an edit is named after it, so a view can keep its own
    // order of the nodes and still find each one. After the removal of `removed`: none for
    // that node and, for a folder, everything under it. After a move of the node at `from`
    // (in the names before) to `to` (in the names after), as the Move functions report it;
    // the moved node and everything under it follow it. Additions at the end of a list
    // rename nothing.
    static std::optional<NodeRef> AfterRemoval(const NodeRef& node, const NodeRef& removed);
    static NodeRef AfterMove(const NodeRef& node, const NodeRef& from, const NodeRef& to);

    // Why a name cannot be a subject or folder name, or "" when it can: a "/" would make
    // its path name another node, and the separators of the subject text would cut it.
    static std::string NameProblem(std::string_view name);
    // The file an export writes: the chosen name with ".xml" appended unless it ends so.
    static std::string ExportFileName(const std::string& chosen);

private:
    // The folder at the first `length` steps of `path` (all of them by default).
    Subject::SubjectDirItem* Dir(const std::vector<int>& path, size_t length = SIZE_MAX);
    const Subject::SubjectDirItem* Dir(const std::vector<int>& path,
                                       size_t length = SIZE_MAX) const;
    // The list holding the folder at `path` (the root list or a folder's sub-folders).
    std::vector<Subject::SubjectDirItem>* Holder(const std::vector<int>& path);
    // Adjusts `path` for the removal of the folder at `removed`.
    static void ShiftAfterRemoval(std::vector<int>& path, const std::vector<int>& removed);
    // `node` is the folder `dir` itself or lies under it.
    static bool Within(const NodeRef& node, const NodeRef& dir);

    Subject subject_;
};

}  // namespace Kestrum::Velquin
