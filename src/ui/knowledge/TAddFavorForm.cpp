/*
 * Implements a dialog that adds one favourite link to a folder of the favourites library. It shows
 * that library's folders under a single root item and lets the operator create folders and rename
 * them in place. On OK it adds the entry to the chosen folder and sends the editor's items XML
 * through upload_. Folder creations and renames go to editor_ as they happen: the tree's item
 * changes become renames, and NewFolder blocks the tree's signals while it builds its item, so
 * only the operator's later edit renames the folder.
 */
#include "ui/knowledge/TAddFavorForm.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "ui/knowledge/FavorTreeItems.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kCaption = "Tarvo在线客服平台通知";

using FormUi::U;

bool Blank(const QString& text) {
    return text.trimmed().isEmpty();
}

}  // namespace

TAddFavorForm::TAddFavorForm(BusinessAgent& agent, QWidget* parent)
    : QDialog(parent),
      agent_(agent),
      editor_(agent.FavorLibrary.get()),
      upload_(*this, agent, kCaption) {
    setObjectName("TAddFavorForm");
    setWindowTitle(U("添加到收藏夹"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(U("新建收藏"), this);
    name_->setAccessibleName(U("名称："));
    url_ = new QLineEdit(U("http://"), this);
    url_->setAccessibleName(U("网站地址："));
    form->addRow(U("名称："), name_);
    form->addRow(U("网站地址："), url_);
    layout->addLayout(form);
    auto* label = new QLabel(U("创建到："), this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    // An item edits on F2 or a click while selected, but only items carrying ItemIsEditable, which
    // is every item except the root.
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->setAccessibleName(label->text());
    label->setBuddy(tree_);
    layout->addWidget(label);
    layout->addWidget(tree_, 1);
    ok_ = new QPushButton(U("确定"), this);
    auto* cancel = new QPushButton(U("取消"), this);
    newFolder_ = new QPushButton(U("新建文件夹"), this);
    for (QPushButton* b : {ok_, cancel, newFolder_}) b->setAccessibleName(b->text());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newFolder_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    auto* root = new QTreeWidgetItem(tree_);
    FavorTreeItems::AddNodes(root, editor_.Root(), false, 1);
    root->setData(0, Qt::UserRole + 2, 0);
    // The recursive wildcard visits every item, and all but the root become editable.
    for (QTreeWidgetItem* item : tree_->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
        if (item != root) item->setFlags(item->flags() | Qt::ItemIsEditable);
    tree_->expandAll();
    // With the root current, New Folder and OK work even before the operator picks a folder.
    tree_->setCurrentItem(root);

    connect(newFolder_, &QPushButton::clicked, this, [this] { NewFolder(); });
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This is connected after the tree is built, so only changes made from here on become renames.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // The root is not editable; a folder takes the edited name in node and tag.
        editor_.Rename(FavorTreeItems::NodeOf(item), item->text(0).toStdString());
    });
}

TAddFavorForm::~TAddFavorForm() = default;

// The new folder goes under the current item, or the root when nothing is current; a null from the
// editor adds nothing to the tree.
void TAddFavorForm::NewFolder() {
    QTreeWidgetItem* current = tree_->currentItem();
    if (!current) current = tree_->topLevelItem(0);
    Util::Node* folder = editor_.NewFolder(FavorTreeItems::NodeOf(current));
    if (!folder) return;
    // Without the blocker, building the new item could emit itemChanged and rename the folder
    // before the operator types. The blocker ends when this function returns, so the name
    // committed from the editor opened below still arrives.
    const QSignalBlocker block(tree_);
    auto* item = new QTreeWidgetItem(current);
    FavorTreeItems::AddNodes(item, folder, false, 1);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    current->setExpanded(true);
    tree_->setCurrentItem(item);
    tree_->editItem(item);
}

void TAddFavorForm::Ok() {
    // Clicks are ignored while an upload is still busy.
    if (upload_.Busy()) return;
    // The name and URL must be non-blank after trimming; the untrimmed text is what gets stored.
    if (Blank(name_->text())) {
        Platform::ShowMessageBox("请输入名称！", kCaption, Platform::Box::kOk, false);
        return;
    }
    if (Blank(url_->text())) {
        Platform::ShowMessageBox("请输入URL！", kCaption, Platform::Box::kOk, false);
        return;
    }
    QTreeWidgetItem* current = tree_->currentItem();
    // With no current item, the favourite goes to the root.
    Util::Node* folder = FavorTreeItems::NodeOf(current ? current : tree_->topLevelItem(0));
    // Taken as typed, blanks kept.
    if (!editor_.AddFavorite(folder, name_->text().toStdString(), url_->text().toStdString()))
        return;
    // Only a successful add is sent; on failure the dialog stays open as it was.
    upload_.Send(editor_.ItemsXml());
}

}  // namespace Kestrum::Velquin
