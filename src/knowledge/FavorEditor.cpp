/*
 * Edits a private Favor copy built by reparsing the source's document text, so edits never reach
 * the source. Each command first checks that the nodes it is given belong to this copy's tree,
 * then passes the work to Favor or to Util::Node. added_ remembers the add dialog's favourite, so
 * that repeated AddFavorite calls reuse one node.
 */
#include "knowledge/FavorEditor.h"

namespace Kestrum::Velquin {

FavorEditor::FavorEditor(const Favor* source) {
    // Going through text rather than sharing nodes keeps the working tree and its tags apart from
    // the source's.
    if (source) working_.Restore(source->GetXml());
    working_.GetRoot()->SetName(kRootName);
}

bool FavorEditor::IsFolder(const Util::Node* node) {
    if (!node) return false;
    const Favor::NodeTag* tag = Favor::TagOf(node);
    // The root counts as a folder even though it carries no tag.
    return node->GetParent() == nullptr || (tag && tag->kind == 0);
}

bool FavorEditor::InTree(const Util::Node* node) const {
    while (node && node->GetParent()) node = node->GetParent();
    return node && node == working_.GetRoot();
}

Util::Node* FavorEditor::NewFolder(Util::Node* parent) {
    if (!parent) parent = Root();
    if (!IsFolder(parent) || !InTree(parent)) return nullptr;
    return working_.AddDir(parent, kNewFolderName);
}

bool FavorEditor::Rename(Util::Node* node, const std::string& name) {
    if (!node || !node->GetParent() || !InTree(node)) return false;
    return working_.Rename(node, name);
}

bool FavorEditor::Delete(Util::Node* node) {
    if (!node || !InTree(node)) return false;
    // The add dialog's favourite goes with its folder.
    for (const Util::Node* n = added_; n; n = n->GetParent())
        if (n == node) {
            added_ = nullptr;
            break;
        }
    return working_.RemoveNode(node);
}

FavorEditor::Move FavorEditor::MoveInto(Util::Node* node, Util::Node* folder) {
    if (!node || !node->GetParent() || !IsFolder(folder) || !InTree(node) || !InTree(folder))
        return Move::Refused;
    // Walks up from folder. Meeting node means folder is node itself or lies beneath it, and the
    // move would cut the subtree off from the root.
    for (const Util::Node* n = folder; n; n = n->GetParent())
        if (n == node) return Move::IntoItself;
    return node->SetParent(folder) ? Move::Done : Move::Refused;
}

bool FavorEditor::Reorder(Util::Node* node, Util::Node* sibling) {
    if (!node || !sibling || !node->GetParent() || node->GetParent() != sibling->GetParent() ||
        !InTree(node))
        return false;
    if (node == sibling) return true;
    return node->MoveBefore(sibling);
}

Util::Node* FavorEditor::AddFavorite(Util::Node* folder, const std::string& name,
                                     const std::string& url) {
    if (!folder) folder = Root();
    if (!IsFolder(folder) || !InTree(folder)) return nullptr;
    // A retry renames, re-addresses and, if needed, moves the same node instead of adding a second
    // one.
    if (added_) {
        working_.Rename(added_, name);
        working_.SetFavoriteUrl(added_, url);
        if (added_->GetParent() != folder) added_->SetParent(folder);
        return added_;
    }
    Favor::FavorTag tag;
    tag.na = name;
    tag.url = url;
    added_ = working_.AddFavor(folder, tag);
    return added_;
}

}  // namespace Kestrum::Velquin
