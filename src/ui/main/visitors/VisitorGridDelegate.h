#pragma once
#include <QStyledItemDelegate>

namespace Kestrum::Velquin {

// Draws the visitor list's cells: the state picture centred in the state cell, the flag
// centred in its cell, the engine picture before the keyword, and the entry link in link
// style (it opens nothing). Texts are always drawn as plain text.
class VisitorGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace Kestrum::Velquin
