/*
 * Links favourites-tree items to the Util::Node each one shows. The node's address and a picture
 * index sit in the item's data under two user roles: AddNodes writes them for a whole subtree,
 * NodeOf and ImageOf read them back, and Find searches a tree for a node's item. A node must
 * outlive its items.
 */
#include "ui/knowledge/FavorTreeItems.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "knowledge/FavorEditor.h"

namespace Kestrum::Velquin::FavorTreeItems {
namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
}  // namespace

Util::Node* NodeOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<Util::Node*>(item->data(0, kNodeRole).value<quintptr>())
                : nullptr;
}

int ImageOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void AddNodes(QTreeWidgetItem* item, Util::Node* node, bool favourites, int folderImage) {
    item->setText(0, QString::fromStdString(node->GetName()));
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    // A picture already set is kept, so refilling an existing item leaves its picture as it was.
    if (!item->data(0, kImageRole).isValid())
        item->setData(0, kImageRole, FavorEditor::IsFolder(node) ? folderImage : 1);
    for (const auto& child : node->GetChildren()) {
        // Without `favourites` only folders are added, each with its own folder children.
        if (!favourites && !FavorEditor::IsFolder(child.get())) continue;
        auto* sub = new QTreeWidgetItem(item);
        AddNodes(sub, child.get(), favourites, folderImage);
    }
}

QTreeWidgetItem* Find(QTreeWidget* tree, const Util::Node* node) {
    if (!node) return nullptr;
    // A pre-order walk of the whole tree, so the first item holding the node wins.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeOf(*it) == node) return *it;
    return nullptr;
}

}  // namespace Kestrum::Velquin::FavorTreeItems
