/*
 * Shows the favourites working copy held by the FavorEditor as a read-only tree in a dialog and
 * reports which folder the user picked. The constructor builds the whole tree once under a single
 * root item, expands it and selects that root. GetSelectedDir maps the current item back to its
 * node.
 */
#include "ui/knowledge/TDirBrowserForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "knowledge/FavorEditor.h"
#include "ui/knowledge/FavorTreeItems.h"

namespace Kestrum::Velquin {

TDirBrowserForm::TDirBrowserForm(FavorEditor& favourites, QWidget* parent)
    : QDialog(parent), favourites_(favourites) {
    setObjectName("TDirBrowserForm");
    setWindowTitle(QString::fromUtf8("浏览文件夹"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromUtf8("单击目标文件夹"), this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    // Items cannot be renamed here; this dialog only picks a folder, and edits belong to the
    // editor's own forms.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setAccessibleName(label->text());
    label->setBuddy(tree_);
    ok_ = new QPushButton(QString::fromUtf8("确定"), this);
    ok_->setAccessibleName(ok_->text());
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
    cancel->setAccessibleName(cancel->text());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addWidget(label);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* root = new QTreeWidgetItem(tree_);
    FavorTreeItems::AddNodes(root, favourites_.Root(), false, 1);
    root->setData(0, Qt::UserRole + 2, 0);
    tree_->expandAll();
    // With the root preselected, pressing OK without clicking anything still yields a valid
    // target.
    tree_->setCurrentItem(root);
}

Util::Node* TDirBrowserForm::GetSelectedDir() const {
    Util::Node* node = FavorTreeItems::NodeOf(tree_->currentItem());
    // When the current item resolves to no node (nothing is current, or NodeOf returns null for
    // it), the editor's root is returned instead, so callers need no null case of their own.
    return node ? node : favourites_.Root();
}

}  // namespace Kestrum::Velquin
