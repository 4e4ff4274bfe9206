#pragma once
#include <string>

#include "knowledge/Favor.h"

namespace Kestrum::Velquin {

// The editing model of the favourites dialogs: a private working copy of the favourites
// (never the session's object) whose root is named "收藏夹", and the commands the add
// dialog and the organiser offer. Nodes handed out stay valid until they are deleted.
class FavorEditor {
public:
    static constexpr const char* kRootName = "收藏夹";
    static constexpr const char* kNewFolderName = "新建文件夹";

    // A working copy of `source` (parsed from its document text; null: empty favourites).
    explicit FavorEditor(const Favor* source);
    FavorEditor(const FavorEditor&) = delete;
    FavorEditor& operator=(const FavorEditor&) = delete;

    Favor& Working() { return working_; }
    const Favor& Working() const { return working_; }
    Util::Node* Root() const { return working_.GetRoot(); }

    // True for the root and for folder nodes.
    static bool IsFolder(const Util::Node* node);

    // A folder named "新建文件夹" as the last child of `parent` (the root when null).
    Util::Node* NewFolder(Util::Node* parent);
    // Renames a folder or a favourite (node and tag together). The root keeps its name.
    bool Rename(Util::Node* node, const std::string& name);
    // Deletes a node with its subtree; never the root.
    bool Delete(Util::Node* node);

    enum class Move { Done, IntoItself, Refused };
    // Moves `node` to the end of `folder`'s children. A folder moved into itself or one
    // of its own descendants gives IntoItself and nothing moves.
    Move MoveInto(Util::Node* node, Util::Node* folder);
    // Moves `node` just before `sibling`, which must share its parent; a node dropped on
    // itself stays where it is (true, nothing changes).
    bool Reorder(Util::Node* node, Util::Node* sibling);

    // The add dialog's favourite: made on the first call as the last child of `folder`;
    // a later call (OK again after a failed upload) updates and moves that same node,
    // so the favourite is added once however often the upload is retried.
    Util::Node* AddFavorite(Util::Node* folder, const std::string& name, const std::string& url);

    // The upload text of the working copy.
    std::string ItemsXml() const { return working_.GetItemsXml(); }

private:
    bool InTree(const Util::Node* node) const;

    Favor working_;
    Util::Node* added_ = nullptr;
};

}  // namespace Kestrum::Velquin
