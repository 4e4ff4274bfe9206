/*
 * Implements a tree view whose drag and drop stays inside the tree and hands every accepted drop
 * to the owner's `dropped` callback instead of moving rows itself. startDrag records the dragged
 * item in dragged_ for as long as the drag runs. dragEnterEvent, dragMoveEvent and dropEvent all
 * check it, through Accepts, which also asks `canDrop`. Hover tips come from `tipFor` and show
 * only while the pointer is over a node's text, as measured by NodeTextRect.
 */
#include "ui/knowledge/LibraryTree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>

namespace Kestrum::Velquin {

// Single selection makes currentItem the one item a drag carries, which startDrag relies on.
LibraryTree::LibraryTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setAutoScroll(true);
    setAutoScrollMargin(15);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QString LibraryTree::EntryTip(const QString& title, const QString& content) {
    const QString body = content.isEmpty() ? QString::fromUtf8("空") : content;
    // The title and body are escaped before the newlines become <br/>, so only the inserted tags
    // stay markup: the content "a<b\nc" becomes "a&lt;b<br/>c".
    return "<qt><b>" + title.toHtmlEscaped() + "</b><br/>" +
           body.toHtmlEscaped().replace('\n', "<br/>") + "</qt>";
}

// Builds a style option that matches the item's cell, so the style's text rectangle lines up with
// where the view draws the text; an empty visual rect (item scrolled off or collapsed) gives an
// empty result.
QRect LibraryTree::NodeTextRect(const QTreeWidget* tree, const QTreeWidgetItem* item) {
    const QRect cell = tree->visualItemRect(item);
    if (cell.isEmpty()) return {};
    const QStyle* style = tree->style();
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.widget = tree;
    option.rect = cell;
    option.font = item->font(0);
    option.fontMetrics = QFontMetrics(option.font);
    option.text = item->text(0);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    if (!item->icon(0).isNull()) {
        option.icon = item->icon(0);
        option.features |= QStyleOptionViewItem::HasDecoration;
        const int small = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        // The tree's icon size wins; the style's small icon size is used only when none is set.
        option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(small, small);
    }
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
    // The style gives the text the rest of the cell; the text ends where its letters do.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    // For example, with a text advance of 50 px and a margin of 2 px, the rect becomes 54 px wide
    // even when the style offered 200.
    text.setWidth(
        std::min(text.width(), option.fontMetrics.horizontalAdvance(option.text) + 2 * margin));
    // The intersection keeps the rect inside the item's own row.
    return text & cell;
}

// A tooltip event is consumed even when it hides the tip, so the base view never shows an item's
// own tooltip. Passing `rect` to showText makes the tip vanish once the pointer leaves the text.
bool LibraryTree::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && tipFor) {
        auto* help = static_cast<QHelpEvent*>(event);
        QTreeWidgetItem* item = itemAt(help->pos());
        // Only over the node's text: beside it (its picture, the empty rest of its row), as
        // over no node, the tip goes.
        const QRect rect = item ? NodeTextRect(this, item) : QRect();
        const QString tip = rect.contains(help->pos()) ? tipFor(item) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), rect);
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

// The base startDrag blocks in QDrag::exec until the drop ends, so dragged_ is set only while a
// drag that started in this tree is under way.
void LibraryTree::startDrag(Qt::DropActions actions) {
    dragged_ = currentItem();
    QTreeWidget::startDrag(actions);
    dragged_ = nullptr;
}

bool LibraryTree::Accepts(QDropEvent* event, QTreeWidgetItem** target) const {
    // Only drags started in this very tree count; a drag from any other source is refused.
    if (event->source() != this || !dragged_) return false;
    QTreeWidgetItem* over = itemAt(event->position().toPoint());
    if (!over) return false;
    if (target) *target = over;
    // Without a canDrop callback, every node is an acceptable target.
    return !canDrop || canDrop(dragged_, over);
}

void LibraryTree::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this && dragged_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void LibraryTree::dragMoveEvent(QDragMoveEvent* event) {
    // The base class scrolls near the edges and draws the indicator.
    QTreeWidget::dragMoveEvent(event);
    // The base call runs first for scrolling and the indicator; this verdict then overrides
    // whatever it decided.
    if (Accepts(event, nullptr))
        event->accept();
    else
        event->ignore();
}

void LibraryTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = nullptr;
    const bool accepted = Accepts(event, &target);
    QTreeWidgetItem* dragged = dragged_;
    // A copy action keeps the view from removing the dragged rows itself afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The base dropEvent is never called, so the view moves no rows; the owner does any move in
    // `dropped`.
    if (accepted && dragged && dropped)
        dropped(dragged, target, mapToGlobal(event->position().toPoint()));
}

}  // namespace Kestrum::Velquin
