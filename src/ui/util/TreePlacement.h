#pragma once

class QTreeWidget;
class QTreeWidgetItem;

namespace Kestrum::Velquin {

// Where an item goes among its new siblings.
enum class TreePlace { First, Before, Last };

// Takes `item` out of `tree` if it stands there and puts it among the children of `parent`
// (null: the top level): first, just before `before`, or last (also when `before` is not
// among them). Qt closes a node taken out of its tree; the caller opens again what it keeps.
void PlaceTreeItem(QTreeWidget* tree, QTreeWidgetItem* item, QTreeWidgetItem* parent,
                   TreePlace at, QTreeWidgetItem* before = nullptr);

}  // namespace Kestrum::Velquin
