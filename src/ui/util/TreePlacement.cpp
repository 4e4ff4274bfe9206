/*
 * Moves a tree item to a new place. It detaches the item from its parent or the top level, works
 * out an index among its new siblings, and inserts it there.
 */
#include "ui/util/TreePlacement.h"

#include <QTreeWidget>

namespace Kestrum::Velquin {

void PlaceTreeItem(QTreeWidget* tree, QTreeWidgetItem* item, QTreeWidgetItem* parent,
                   TreePlace at, QTreeWidgetItem* before) {
    if (QTreeWidgetItem* holder = item->parent())
        holder->removeChild(item);
    else if (const int i = tree->indexOfTopLevelItem(item); i >= 0)
        tree->takeTopLevelItem(i);
    // The count is taken after the removal, so a move within the same parent sees one sibling
    // fewer.
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    int index = count;
    if (at == TreePlace::First) {
        index = 0;
    } else if (at == TreePlace::Before && before) {
        index = parent ? parent->indexOfChild(before) : tree->indexOfTopLevelItem(before);
        // A `before` that is not among the new siblings, including the moved item itself, falls
        // back to last.
        if (index < 0) index = count;
    }
    if (parent)
        parent->insertChild(index, item);
    else
        tree->insertTopLevelItem(index, item);
}

}  // namespace Kestrum::Velquin
