#pragma once
#include <QTreeWidgetItem>

#include "util/Node.h"

class QTreeWidget;

namespace Kestrum::Velquin {

// The items of the favourites trees: each item's data is the working copy's node it shows.
namespace FavorTreeItems {

// The node an item shows; null for none.
Util::Node* NodeOf(const QTreeWidgetItem* item);
// Gives `item` the node's name and data, then adds an item for each child of the node
// that is a folder, or each child at all with `favourites`, recursively. The picture
// index goes to the item's data too (`folderImage` for folders, 1 for favourites).
void AddNodes(QTreeWidgetItem* item, Util::Node* node, bool favourites, int folderImage);
// The item that shows `node` (searched through the whole tree); null when none does.
QTreeWidgetItem* Find(QTreeWidget* tree, const Util::Node* node);
// The item's picture index.
int ImageOf(const QTreeWidgetItem* item);

}  // namespace FavorTreeItems
}  // namespace Kestrum::Velquin
