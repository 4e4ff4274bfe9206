#pragma once
#include <QTreeWidget>
#include <functional>

namespace Kestrum::Velquin {

// A tree whose nodes the operator moves by drag and drop inside the tree itself. The owner
// decides where a drop is accepted and performs the move on its model first; the tree
// never moves or removes items on its own. Drops from other widgets are ignored. The
// view scrolls by itself while the pointer is within 15 pixels of its top or bottom edge.
class LibraryTree : public QTreeWidget {
public:
    explicit LibraryTree(QWidget* parent = nullptr);

    // Whether the item being dragged may be dropped on `target` (never null).
    std::function<bool(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> canDrop;
    // A drop was accepted; `globalPos` is the drop point on the screen.
    std::function<void(QTreeWidgetItem* dragged, QTreeWidgetItem* target, QPoint globalPos)>
        dropped;
    // The hover tip of an item (rich text, its parts escaped); "" shows none.
    std::function<QString(QTreeWidgetItem* item)> tipFor;

    // The tip text of an entry: its title in bold over its content ("空" when empty).
    static QString EntryTip(const QString& title, const QString& content);
    // Where a node's text stands in the tree's viewport: after its picture, as wide as the
    // text itself rather than the rest of the row. Empty for a node out of view.
    static QRect NodeTextRect(const QTreeWidget* tree, const QTreeWidgetItem* item);

protected:
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool Accepts(QDropEvent* event, QTreeWidgetItem** target) const;

    QTreeWidgetItem* dragged_ = nullptr;
};

}  // namespace Kestrum::Velquin
