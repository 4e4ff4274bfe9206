#pragma once
// Mouse clicks on the entries of item views as the window system delivers them, points of
// a tree node's row, and a desktop style under which a view runs an entry on a single click.
#include <QAbstractItemView>
#include <QProxyStyle>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

namespace Kestrum::Test {

// Some desktops (and Qt's own setting on them) have views run ("activate") an entry on a
// single click: the view then reports the click and the activation for one press.
class SingleClickActivationStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override {
        if (hint == SH_ItemView_ActivateItemOnSingleClick) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Clicks the middle of the entry at `index` with `button`; the view is scrolled to it first.
// The view must be shown.
inline void ClickEntry(QAbstractItemView* view, const QModelIndex& index,
                       Qt::MouseButton button = Qt::LeftButton) {
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), button, {}, view->visualRect(index).center());
}

// A double click as the window system delivers it: a click, then the second press and
// its release.
inline void DoubleClickEntry(QAbstractItemView* view, const QModelIndex& index) {
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

// Points of a node's row as the pointer reaches them: on its text (after its picture), and
// beside it at the far end of the row.
inline QPoint OnText(const QTreeWidget* tree, const QTreeWidgetItem* item) {
    const QRect cell = tree->visualItemRect(item);
    const int picture = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    return {cell.left() + picture + 6 + tree->fontMetrics().horizontalAdvance(item->text(0)) / 2,
            cell.center().y()};
}
inline QPoint BesideText(const QTreeWidget* tree, const QTreeWidgetItem* item) {
    const QRect cell = tree->visualItemRect(item);
    return {cell.right() - 4, cell.center().y()};
}

}  // namespace Kestrum::Test
