/*
 * Runs the favourites organiser over a FavorEditor made from the agent's FavorLibrary. The tree's
 * items stand for the editor's nodes, and FavorTreeItems::NodeOf maps an item back to its node.
 * Each edit asks the editor first and changes the tree only once the editor agrees. Changes made
 * by code run under a QSignalBlocker, so only an operator's in-place edit reaches the itemChanged
 * handler that renames the node in the editor. The side box shows the current node's name and, for
 * a favourite, its URL, and OK hands the editor's XML to FavorUpload.
 */
#include "ui/knowledge/TFavorMgrForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "ui/knowledge/FavorTreeItems.h"
#include "ui/knowledge/LibraryTree.h"
#include "ui/knowledge/TDirBrowserForm.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kFavorCaption = "Zarnik在线客服平台通知";

using FormUi::U;

}  // namespace

TFavorMgrForm::TFavorMgrForm(BusinessAgent& agent, QWidget* parent)
    : QDialog(parent),
      agent_(agent),
      editor_(agent.FavorLibrary.get()),
      upload_(*this, agent, kFavorCaption) {
    setObjectName("TFavorMgrForm");
    setWindowTitle(U("整理收藏夹"));
    setAccessibleName(windowTitle());
    resize(520, 420);
    auto* layout = new QHBoxLayout(this);
    tree_ = new LibraryTree(this);
    // Top-level items get no expand or collapse decoration; they open through selection and
    // double-click instead.
    tree_->setRootIsDecorated(false);
    tree_->setExpandsOnDoubleClick(true);
    // A name is edited in place by F2 or by a click on the selected node, as "重命名" does.
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->setAccessibleName(U("收藏夹"));
    layout->addWidget(tree_, 1);
    auto* side = new QVBoxLayout;
    newFolder_ = new QPushButton(U("新建文件夹"), this);
    delete_ = new QPushButton(U("删除"), this);
    move_ = new QPushButton(U("移至文件夹"), this);
    rename_ = new QPushButton(U("重命名"), this);
    ok_ = new QPushButton(U("确定"), this);
    auto* cancel = new QPushButton(U("取消"), this);
    for (QPushButton* b : {newFolder_, delete_, move_, rename_, ok_, cancel}) {
        b->setAccessibleName(b->text());
        side->addWidget(b);
    }
    auto* box = new QGroupBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    name_ = new QLabel(box);
    url_ = new QLabel(box);
    for (QLabel* l : {name_, url_}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        boxLayout->addWidget(l);
    }
    side->addWidget(box);
    auto* note =
        new QLabel(U("提示:只有管理员和具有删除收藏夹权限的人员才可以删除收藏夹里面的项目."), this);
    note->setWordWrap(true);
    side->addWidget(note);
    side->addStretch(1);
    layout->addLayout(side);

    const Operator* me = agent_.GetOwnOperator();
    // Hidden without the kDeleteFavorites permission; Delete() tests this visibility too, so the
    // right also governs a direct call.
    delete_->setVisible(me->May(PermissionFlags::kDeleteFavorites));

    {
        // Without the blocker, building and flagging the items would emit itemChanged, whose
        // handler renames nodes in the editor.
        const QSignalBlocker block(tree_);
        // Each child of the editor's root becomes a top-level item, and AddNodes fills in that
        // node's subtree below it.
        for (const auto& child : editor_.Root()->GetChildren()) {
            auto* item = new QTreeWidgetItem(tree_);
            FavorTreeItems::AddNodes(item, child.get(), true, 0);
        }
        // The wildcard "*" with MatchRecursive returns every item at any depth, so every node can
        // be renamed in place.
        for (QTreeWidgetItem* item : tree_->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Only the first top-level item is selected and opened, together with every item at any
        // depth below it: the inner loop walks up each item's ancestors looking for it. The other
        // top-level folders stay closed.
        if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
            tree_->setCurrentItem(first);
            first->setExpanded(true);
            for (QTreeWidgetItem* item :
                 tree_->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
                for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
                    if (up == first) item->setExpanded(true);
        }
    }
    // Called by hand because the blocker swallowed the currentItemChanged of setCurrentItem.
    ShowSelected();

    connect(newFolder_, &QPushButton::clicked, this, [this] { NewFolder(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(move_, &QPushButton::clicked, this, [this] { MoveToFolder(); });
    connect(rename_, &QPushButton::clicked, this, [this] { Rename(); });
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A selected folder opens.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current) current->setExpanded(true);
        ShowSelected();
    });
    // Only edits the operator commits arrive here, since every change made by code runs under a
    // blocker; the item's new text becomes the node's name in the editor.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        editor_.Rename(FavorTreeItems::NodeOf(item), item->text(0).toStdString());
        if (item == tree_->currentItem()) ShowSelected();
    });
    // Drag and drop only reorders siblings; DropOn checks the same rule again.
    tree_->canDrop = [](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        return dragged->parent() == target->parent();
    };
    tree_->dropped = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target, QPoint) {
        DropOn(dragged, target);
    };
    // The default picker, which can be replaced before use; a cancelled picker yields null, and
    // MoveToFolder then does nothing.
    pickFolder = [this](FavorEditor& editor) -> Util::Node* {
        TDirBrowserForm picker(editor, this);
        if (picker.exec() != QDialog::Accepted) return nullptr;
        return picker.GetSelectedDir();
    };
}

TFavorMgrForm::~TFavorMgrForm() = default;

void TFavorMgrForm::ShowSelected() {
    Util::Node* node = FavorTreeItems::NodeOf(tree_->currentItem());
    // Tag kind 0 marks a folder (DirTag); any other kind is read as a FavorTag, so both static
    // casts rely on the kind matching the tag's real type.
    const Favor::NodeTag* tag = node ? Favor::TagOf(node) : nullptr;
    if (!tag) {
        name_->clear();
        url_->clear();
    } else if (tag->kind == 0) {
        name_->setText(QString::fromStdString(static_cast<const Favor::DirTag*>(tag)->name));
        url_->clear();
    } else {
        const auto* favourite = static_cast<const Favor::FavorTag*>(tag);
        name_->setText(QString::fromStdString(favourite->na));
        url_->setText(QString::fromStdString(favourite->url));
    }
    // A label that shows a value exposes it.
    name_->setAccessibleName(name_->text());
    url_->setAccessibleName(url_->text());
}

void TFavorMgrForm::NewFolder() {
    QTreeWidgetItem* current = tree_->currentItem();
    Util::Node* node = FavorTreeItems::NodeOf(current);
    // The new folder goes beside the current node, under that node's parent; with nothing selected
    // the editor gets a null parent. A null result leaves the tree as it was.
    Util::Node* folder = editor_.NewFolder(node ? node->GetParent() : nullptr);
    if (!folder) return;
    const QSignalBlocker block(tree_);
    QTreeWidgetItem* parent = current ? current->parent() : nullptr;
    // The tree item is placed to match: under the current item's parent item, or at the top level
    // when the current item is itself top-level or absent.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    FavorTreeItems::AddNodes(item, folder, true, 0);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    tree_->setCurrentItem(item);
    ShowSelected();
    // In-place editing starts at once, but the commit arrives after this function has returned and
    // the blocker is gone, so itemChanged passes the typed name to the editor.
    tree_->editItem(item);
}

void TFavorMgrForm::Delete() {
    QTreeWidgetItem* current = tree_->currentItem();
    Util::Node* node = FavorTreeItems::NodeOf(current);
    // The visibility test applies the permission rule to calls that do not come from the button.
    if (!node || !delete_->isVisible()) return;
    const std::string question = "确定要删除 \"" + current->text(0).toStdString() + "\" 吗？";
    if (Platform::ShowMessageBox(question, kFavorCaption,
                                 Platform::Box::kOkCancel | Platform::Box::kIconQuestion,
                                 false) != Platform::Box::kIdOk)
        return;
    {
        // The tree item goes first, with signals blocked so the change of current item reaches
        // neither ShowSelected nor the editor mid-deletion. The editor then drops the node, and
        // the labels follow the new current item.
        const QSignalBlocker block(tree_);
        delete current;
    }
    editor_.Delete(node);
    ShowSelected();
}

void TFavorMgrForm::MoveToFolder() {
    QTreeWidgetItem* current = tree_->currentItem();
    Util::Node* node = FavorTreeItems::NodeOf(current);
    if (!node || !pickFolder) return;
    Util::Node* target = pickFolder(editor_);
    if (!target) return;
    // The editor decides: a folder moved into itself or into one of its own descendants is refused
    // with a message, any other refusal is silent, and only a completed move changes the tree.
    switch (editor_.MoveInto(node, target)) {
        case FavorEditor::Move::IntoItself:
            Platform::ShowMessageBox("目标文件夹不能被移动到源文件夹内部", kFavorCaption,
                                     Platform::Box::kOk, false);
            return;
        case FavorEditor::Move::Refused:
            return;
        case FavorEditor::Move::Done:
            break;
    }
    const QSignalBlocker block(tree_);
    // The item is lifted out of its old place together with its children and appended as the last
    // child of the target's item; a target that has no item in the tree takes it at the top level.
    QTreeWidgetItem* parent = current->parent();
    QTreeWidgetItem* taken = parent ? parent->takeChild(parent->indexOfChild(current))
                                    : tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(current));
    if (QTreeWidgetItem* targetItem = FavorTreeItems::Find(tree_, target))
        targetItem->addChild(taken);
    else
        tree_->addTopLevelItem(taken);
    tree_->setCurrentItem(taken);
    ShowSelected();
}

void TFavorMgrForm::Rename() {
    // Opens the same in-place editor that F2 opens; the commit reaches the editor through
    // itemChanged.
    if (QTreeWidgetItem* current = tree_->currentItem()) tree_->editItem(current);
}

bool TFavorMgrForm::DropOn(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
    // Only siblings may be reordered; a drop on itself counts as done and changes nothing.
    if (!dragged || !target || dragged->parent() != target->parent()) return false;
    if (dragged == target) return true;
    // The editor reorders first, and the tree follows only when the editor agrees.
    if (!editor_.Reorder(FavorTreeItems::NodeOf(dragged), FavorTreeItems::NodeOf(target)))
        return false;
    const QSignalBlocker block(tree_);
    QTreeWidgetItem* parent = dragged->parent();
    // Expansion is saved and restored around the take and insert, so the moved folder looks as it
    // did.
    const bool expanded = dragged->isExpanded();
    if (parent) {
        parent->takeChild(parent->indexOfChild(dragged));
        // The target's index is read after dragged has been taken out, so dragged lands just
        // before it. With siblings A,B,C,D: D dropped on B gives A,D,B,C, and A dropped on C gives
        // B,A,C,D.
        parent->insertChild(parent->indexOfChild(target), dragged);
    } else {
        tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(dragged));
        tree_->insertTopLevelItem(tree_->indexOfTopLevelItem(target), dragged);
    }
    dragged->setExpanded(expanded);
    tree_->setCurrentItem(dragged);
    return true;
}

void TFavorMgrForm::Ok() {
    // While an upload is still running a second OK is ignored, so the editor's XML is not sent
    // twice.
    if (upload_.Busy()) return;
    upload_.Send(editor_.ItemsXml());
}

}  // namespace Kestrum::Velquin
