#include "ui/main/visitors/VisitorGridDelegate.h"

#include "session/VisitorCells.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/util/NameText.h"

namespace Kestrum::Velquin {

void VisitorGridDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const int column = index.column();
    if (column == VisitorCol::State || column == VisitorCol::Flag) {
        // Picture only, centred both ways.
        option->text.clear();
        option->decorationAlignment = Qt::AlignCenter;
        option->displayAlignment = Qt::AlignCenter;
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->features &= ~QStyleOptionViewItem::HasDisplay;
    } else if (column == VisitorCol::Keyword) {
        option->decorationPosition = QStyleOptionViewItem::Left;
        option->decorationAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (column == VisitorCol::EntryPage &&
               !index.data(VisitorGridModel::EntryUrlRole).toString().isEmpty()) {
        option->font.setUnderline(true);
    }
    option->textElideMode = Qt::ElideRight;
    // Cells hold outside texts (page titles, addresses, keywords): eliding a megabyte on
    // every repaint would hold the GUI thread, and no cell shows more than a prefix anyway.
    option->text = LaidOutPrefix(option->text);
}

}  // namespace Kestrum::Velquin
