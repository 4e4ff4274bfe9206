/*
 * Switches a tree between two expansion states without repainting in between. It lists every item
 * in tree order, then opens or closes whole subtrees according to each item's depth. At the end it
 * selects the first item and scrolls to it. The button's caption picks the direction and is
 * flipped before any change.
 */
#include "ui/util/ToggleTreeExpand.h"

#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

namespace Kestrum::Velquin {
namespace {

int Level(const QTreeWidgetItem* item) {
    int level = 0;
    // The depth is the number of parents above the item, so a top-level item is 0, its child 1 and
    // a grandchild 2.
    for (const QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) ++level;
    return level;
}

void SetExpandedWithSubtree(QTreeWidgetItem* item, bool expanded) {
    // A stack replaces recursion, and children of a closed item are pushed too, so the whole
    // subtree gets the same state.
    std::vector<QTreeWidgetItem*> pending{item};
    while (!pending.empty()) {
        QTreeWidgetItem* current = pending.back();
        pending.pop_back();
        current->setExpanded(expanded);
        for (int i = 0; i < current->childCount(); ++i) pending.push_back(current->child(i));
    }
}

}  // namespace

void ToggleTreeExpand(QTreeWidget* tree, QToolButton* button) {
    if (tree == nullptr) return;
    // Without a button, the call always takes the "+" direction.
    const bool showLevels = button == nullptr || button->text() == QStringLiteral("+");
    if (button != nullptr) {
        button->setText(showLevels ? QStringLiteral("-") : QStringLiteral("+"));
        button->setProperty("imageIndex", showLevels ? 5 : 4);
    }

    // Every node in tree order, children of collapsed nodes included.
    std::vector<QTreeWidgetItem*> items;
    // Items are gathered before any change, so the expansions made in the loop cannot affect which
    // items are visited.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) items.push_back(*it);

    tree->setUpdatesEnabled(false);
    for (size_t i = 0; i < items.size(); ++i) {
        QTreeWidgetItem* item = items[i];
        const int level = Level(item);
        if (showLevels) {
            // A level-0 item comes before its children in tree order, so it is opened with its
            // whole subtree first. The later level-1 visits then close their subtrees again, which
            // leaves two levels showing.
            if (level == 1 && item->isExpanded()) SetExpandedWithSubtree(item, false);
            if (level == 0 && !item->isExpanded()) SetExpandedWithSubtree(item, true);
        } else if (i > 0 && level <= 1 && !item->isExpanded()) {
            // The i > 0 test leaves the first item as it is.
            SetExpandedWithSubtree(item, true);
        }
    }
    tree->setUpdatesEnabled(true);

    if (!items.empty()) {
        tree->setCurrentItem(items.front());
        tree->scrollToItem(items.front());
    }
}

}  // namespace Kestrum::Velquin
