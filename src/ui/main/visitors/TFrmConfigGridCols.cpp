/*
 * Edits a visitor-grid column layout as a three-column tree: name, a "shown" check and the width
 * as text. Load turns a layout into rows through LoadColumnChoices, measured against the edition's
 * full layout. Choices reads the rows back in their current, possibly dragged, order, and OkClick
 * turns them into a layout with ConfirmColumnChoices. The dialog keeps a reference to the caller's
 * layout, so that layout must outlive the dialog.
 */
#include "ui/main/visitors/TFrmConfigGridCols.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Kestrum::Velquin {

TFrmConfigGridCols::TFrmConfigGridCols(ColumnLayout& layout, ColumnLayout edition, QWidget* parent)
    : QDialog(parent), layout_(layout), edition_(std::move(edition)) {
    setWindowTitle(QString::fromUtf8("配置访客表格显示列"));
    auto* outer = new QVBoxLayout(this);
    auto* text =
        new QLabel(QString::fromUtf8("请设置要显示的列和列宽(可以拖动列标题来排序)："), this);
    text->setTextFormat(Qt::PlainText);
    outer->addWidget(text);
    Table = new QTreeWidget(this);
    Table->setColumnCount(3);
    Table->setHeaderLabels({QString::fromUtf8("列标题"), QString::fromUtf8("是否显示"),
                            QString::fromUtf8("200>列宽>10")});
    Table->setRootIsDecorated(false);
    // InternalMove lets rows be reordered by dragging. The row order is the column order Choices
    // reads back.
    Table->setDragDropMode(QAbstractItemView::InternalMove);
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
    text->setBuddy(Table);
    outer->addWidget(Table, 1);
    CheckShowAll = new QCheckBox(QString::fromUtf8("显示所有列"), this);
    outer->addWidget(CheckShowAll);
    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton(QString::fromUtf8("恢复默认值"), this);
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(CheckShowAll, &QCheckBox::clicked, this,
            [this](bool checked) { ShowAllClick(checked); });
    connect(defaults, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after Table exists and after edition_ is set in the initializer list, since Load uses
    // both.
    Load(layout_);
    resize(420, 480);
}

void TFrmConfigGridCols::Load(const ColumnLayout& layout) {
    Table->clear();
    // One top-level row per choice, in the order LoadColumnChoices returns.
    for (const ColumnChoice& choice : LoadColumnChoices(layout, edition_)) {
        auto* item = new QTreeWidgetItem(Table);
        item->setText(0, QString::fromStdString(choice.Name));
        item->setCheckState(1, choice.Shown ? Qt::Checked : Qt::Unchecked);
        item->setText(2, QString::fromStdString(choice.Width));
        // Rows move by dragging; only the width is typed; no row takes another as child.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    }
}

std::vector<ColumnChoice> TFrmConfigGridCols::Choices() const {
    std::vector<ColumnChoice> choices;
    for (int i = 0; i < Table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Table->topLevelItem(i);
        // The width is passed on as the typed text, without conversion here.
        choices.push_back({item->text(0).toStdString(), item->checkState(1) == Qt::Checked,
                           item->text(2).toStdString()});
    }
    return choices;
}

void TFrmConfigGridCols::ShowAllClick(bool checked) {
    // Sets the check of every row at once, whatever each row held before.
    for (int i = 0; i < Table->topLevelItemCount(); ++i)
        Table->topLevelItem(i)->setCheckState(1, checked ? Qt::Checked : Qt::Unchecked);
}

void TFrmConfigGridCols::DefaultClick() {
    // Writes the edition's layout into the referenced layout, then rebuilds the rows from it.
    layout_ = edition_;
    Load(layout_);
}

void TFrmConfigGridCols::OkClick() {
    // The rows, in their on-screen order, become the new layout in the referenced variable before
    // the dialog closes.
    layout_ = ConfirmColumnChoices(Choices());
    accept();
}

}  // namespace Kestrum::Velquin
