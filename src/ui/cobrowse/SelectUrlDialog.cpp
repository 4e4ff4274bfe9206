/*
 * Builds the dialog that picks a canned link. The constructor walks each root folder of the
 * library with AddUrlNodes, which adds a folder's links first and then its sub-folders, recursing,
 * and stores each link's address on its item under kUrlRole. A click on a leaf copies that address
 * into the read-only field. OK copies the field's text into selected_ before accepting, so
 * SelectedUrl stays empty after Cancel.
 */
#include "ui/cobrowse/SelectUrlDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "knowledge/CannedUrl.h"

namespace Kestrum::Velquin {
namespace {

using Folder = CannedUrl::CannedUrlDirItem;

// The links of `folder`, then each sub-folder with its content, under `parent` (null: at
// the top of the tree).
void AddUrlNodes(QTreeWidget* tree, const Folder& folder, QTreeWidgetItem* parent) {
    // Puts the item at the top of the tree when parent is null, else under parent. It returns the
    // item so a link can take its address and a folder can become the parent of the recursive
    // call.
    auto add = [&](const std::string& text, const QIcon& icon) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(text));
        item->setIcon(0, icon);
        return item;
    };
    const QIcon linkIcon = tree->style()->standardIcon(QStyle::SP_FileLinkIcon);
    const QIcon folderIcon = tree->style()->standardIcon(QStyle::SP_DirIcon);
    // Null entries are skipped in this loop and in the sub-folder loop below.
    for (const auto& link : folder.items)
        if (link)
            add(link->na, linkIcon)
                ->setData(0, SelectUrlDialog::kUrlRole, QString::fromStdString(link->url));
    // The sub-folder's node is created first and becomes the parent of its content, so the tree's
    // depth follows the nesting of the folders.
    for (const auto& sub : folder.subDirs)
        if (sub) AddUrlNodes(tree, *sub, add(sub->na, folderIcon));
}

}  // namespace

SelectUrlDialog::SelectUrlDialog(const CannedUrl* library, QWidget* parent) : QDialog(parent) {
    setObjectName("TFormSelectUrlHelpBrowse");
    setWindowTitle("请选择要协同的URL地址");
    setAccessibleName("请选择要协同的URL地址");
    resize(392, 349);
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("TreeView_UrlTree");
    tree_->setAccessibleName("常用链接");
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tree_, 1);
    url_ = new QLineEdit("http://", this);
    url_->setObjectName("Edit_Url");
    url_->setAccessibleName("URL");
    url_->setReadOnly(true);
    url_->setMaxLength(1200);
    layout->addWidget(url_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("确定", QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
    ok->setAccessibleName("确定");
    cancel->setAccessibleName("取消");
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // This is the only place selected_ is set, so Cancel or closing the window leaves it
        // empty.
        selected_ = url_->text().toStdString();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnItemClicked(item); });

    // A null library leaves the tree empty. The root folders get no node of their own, so their
    // content sits at the top level.
    if (library)
        for (const auto& root : library->roots)
            if (root) AddUrlNodes(tree_, *root, nullptr);
    tree_->expandAll();
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

void SelectUrlDialog::OnItemClicked(QTreeWidgetItem* item) {
    // Only a link (a leaf with an address) fills the field; folders change nothing.
    if (!item || item->childCount() > 0) return;
    // An empty folder also has no children, but it holds no kUrlRole data, so isValid() fails and
    // the field is left unchanged.
    const QVariant url = item->data(0, kUrlRole);
    if (url.isValid()) url_->setText(url.toString());
}

}  // namespace Kestrum::Velquin
