/*
 * Edits one library as a tree of folders and entries, with a title box and a content box beside
 * it, buttons and a pop-up menu to add and delete, and backup and import through a file dialog.
 * Each tree item carries the address of its folder or entry in the editor's working copy, and
 * items_ maps each such object back to its item, so every change goes to editor_ first and is then
 * mirrored by moving, adding or deleting items. The filling_ flag marks the page's own tree and
 * text changes so they are not stored as edits or checked by Leaving. After every stored change
 * the optional changed callback is called.
 */
#include "ui/knowledge/LibraryPage.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/PersonFAQ.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "ui/knowledge/FileChooser.h"
#include "ui/widgets/FormUi.h"

namespace Kestrum::Velquin {
namespace {

// Item data: the folder or the entry pointer, stored as a quintptr (MakeItem sets exactly one of
// the two), and a picture number, kFolderImage for folders and texts_.entryImage for entries.
constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kEntryRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kFolderImage = 0;

using FormUi::U;

// The accessible name repeats the caption, so assistive technology reads the same text that is
// shown.
QPushButton* Button(const std::string& caption, QWidget* parent) {
    auto* button = new QPushButton(U(caption), parent);
    button->setAccessibleName(U(caption));
    return button;
}

// Opens an item with everything below it.
void ExpandWithDescendants(QTreeWidgetItem* item) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) ExpandWithDescendants(item->child(i));
}

}  // namespace

// The editor is given the session's library, and the page shows the editor's working copy;
// session_ is kept only for SaveBackup.
template <class Library>
LibraryPage<Library>::LibraryPage(std::unique_ptr<Library>& session, EditorTexts editorTexts,
                                  LibraryPageTexts texts, QWidget* parent)
    : QWidget(parent),
      session_(session),
      editor_(session.get(), std::move(editorTexts)),
      texts_(std::move(texts)) {
    // Build must come first: Fill and ShowSelected use the tree, boxes and buttons it creates.
    Build();
    Fill();
}

template <class Library>
void LibraryPage<Library>::Build() {
    auto* layout = new QHBoxLayout(this);
    tree_ = new LibraryTree(this);
    tree_->setAccessibleName(U(texts_.treeName));
    layout->addWidget(tree_, 1);

    auto* side = new QVBoxLayout;
    titleLabel_ = new QLabel(U("标题:"), this);
    titleLabel_->setTextFormat(Qt::PlainText);
    title_ = new QLineEdit(this);
    title_->setAccessibleName(U("标题:"));
    titleLabel_->setBuddy(title_);
    contentLabel_ = new QLabel(U(texts_.contentLabel), this);
    contentLabel_->setTextFormat(Qt::PlainText);
    content_ = new QPlainTextEdit(this);
    content_->setAccessibleName(U(texts_.contentLabel));
    contentLabel_->setBuddy(content_);
    side->addWidget(titleLabel_);
    side->addWidget(title_);
    side->addWidget(contentLabel_);
    side->addWidget(content_, 1);
    auto* buttons = new QHBoxLayout;
    newFolder_ = Button("新建目录", this);
    newSubFolder_ = Button("新建子目录", this);
    newEntry_ = Button(texts_.newEntry, this);
    delete_ = Button("删除", this);
    save_ = Button(texts_.save, this);
    import_ = Button(texts_.import, this);
    for (QPushButton* b : {newFolder_, newSubFolder_, newEntry_, delete_, save_, import_})
        buttons->addWidget(b);
    side->addLayout(buttons);
    layout->addLayout(side, 1);

    connect(newFolder_, &QPushButton::clicked, this, [this] { NewFolder(); });
    connect(newSubFolder_, &QPushButton::clicked, this, [this] { NewSubFolder(); });
    connect(newEntry_, &QPushButton::clicked, this, [this] { NewEntry(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(save_, &QPushButton::clicked, this, [this] { SaveBackup(); });
    connect(import_, &QPushButton::clicked, this, [this] { Import(); });

    // The pop-up menu exists only when a menu caption is given; otherwise its actions stay null,
    // which ShowSelected's enable helper allows for.
    if (!texts_.newEntryMenu.empty()) {
        popup_ = new QMenu(this);
        popupNewFolder_ = popup_->addAction(U("新建目录(&N)"), this, [this] { NewFolder(); });
        popupNewSubFolder_ =
            popup_->addAction(U("新建子目录(&S)"), this, [this] { NewSubFolder(); });
        popupNewEntry_ = popup_->addAction(U(texts_.newEntryMenu), this, [this] { NewEntry(); });
        popupDelete_ = popup_->addAction(U(texts_.deleteMenu), this, [this] { Delete(); });
        tree_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree_, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { popup_->popup(tree_->viewport()->mapToGlobal(at)); });
    }

    // Shown after a folder is dropped onto a folder; each entry runs the stored move, and "取消" has
    // no handler, so it runs nothing.
    moveMenu_ = new QMenu(this);
    moveMenu_->addAction(U("移动到顶部(&U)"), this, [this] { MoveFolderTo(FolderMove::ToTop); });
    moveMenu_->addAction(U("移动到前面(&P)"), this, [this] { MoveFolderTo(FolderMove::Before); });
    moveMenu_->addAction(U("移动到底部(&D)"), this, [this] { MoveFolderTo(FolderMove::ToBottom); });
    moveMenu_->addAction(U("作为子结点(&S)"), this, [this] { MoveFolderTo(FolderMove::AsChild); });
    moveMenu_->addSeparator();
    moveMenu_->addAction(U("取消(&C)"));

    // The node being left is checked before the new one is shown; both are skipped while filling,
    // so rebuilds and relocations raise no warnings.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem* previous) {
                if (filling_) return;
                Leaving(previous);
                ShowSelected();
            });
    // Every change of the title is stored, typed or set from outside (assistive technology
    // sets the text without key presses); the page's own filling is not.
    connect(title_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (filling_) return;
        QTreeWidgetItem* item = tree_->currentItem();
        const Node node = NodeOf(item);
        if (node.Empty()) return;
        editor_.SetTitle(node, text.toStdString());
        // The item text follows the title as it is typed, so the tree shows the edit before the
        // node is left.
        item->setText(0, text);
        if (changed) changed();
    });
    connect(content_, &QPlainTextEdit::textChanged, this, [this] {
        if (filling_) return;
        const Node node = NodeOf(tree_->currentItem());
        if (!node.entry) return;
        editor_.SetContent(*node.entry, content_->toPlainText().toStdString());
        if (changed) changed();
    });
    // An entry may be dropped on any folder or entry; a folder only on another folder. Example: a
    // folder dragged onto an entry gives from.entry null and to.folder null, so the drop is
    // refused.
    tree_->canDrop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
        const Node from = NodeOf(dragged);
        const Node to = NodeOf(target);
        if (dragged == target || from.Empty() || to.Empty()) return false;
        return from.entry != nullptr || to.folder != nullptr;
    };
    // Only entries get a tip; a folder's empty string shows none.
    if (texts_.tips)
        tree_->tipFor = [this](QTreeWidgetItem* item) {
            const Node node = NodeOf(item);
            if (!node.entry) return QString();
            return LibraryTree::EntryTip(U(node.entry->Title()), U(node.entry->Content()));
        };
    tree_->dropped = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target, QPoint at) {
        DropOn(dragged, target, at);
    };
}

template <class Library>
auto LibraryPage<Library>::NodeOf(const QTreeWidgetItem* item) const -> Node {
    Node node;
    if (!item) return node;
    // A role the item lacks reads as 0, so the pointer not set by MakeItem is null; an item with
    // neither role, or a null item, gives an empty node.
    node.folder = reinterpret_cast<Dir*>(item->data(0, kFolderRole).value<quintptr>());
    node.entry = reinterpret_cast<Entry*>(item->data(0, kEntryRole).value<quintptr>());
    return node;
}

template <class Library>
QTreeWidgetItem* LibraryPage<Library>::MakeItem(Node node) {
    auto* item = new QTreeWidgetItem;
    // The two standard icons are fetched on the first item made and reused for all later ones.
    if (folderIcon_.isNull()) {
        folderIcon_ = style()->standardIcon(QStyle::SP_DirIcon);
        entryIcon_ = style()->standardIcon(QStyle::SP_FileIcon);
    }
    item->setIcon(0, node.folder ? folderIcon_ : entryIcon_);
    if (node.folder) {
        item->setText(0, U(node.folder->na));
        item->setData(0, kFolderRole, QVariant::fromValue(reinterpret_cast<quintptr>(node.folder)));
        item->setData(0, kImageRole, kFolderImage);
        // items_ is how MoveFolderTo finds the item of a folder pointer; Forget removes the
        // entries before their items are deleted.
        items_.insert(node.folder, item);
    } else {
        item->setText(0, U(node.entry->Title()));
        item->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(node.entry)));
        item->setData(0, kImageRole, texts_.entryImage);
        items_.insert(node.entry, item);
    }
    return item;
}

// A folder's entries come before its sub-folders, and each sub-folder is followed at once by its
// own contents. With a null parent the items are gathered in top; a recursive call passes the new
// item as parent and no list. Example: a folder holding entries a and b and sub-folder S with
// entry c gives a, b, S, with c under S.
template <class Library>
void LibraryPage<Library>::AddDirNodes(const Dir& dir, QTreeWidgetItem* parent,
                                       QList<QTreeWidgetItem*>* top) {
    auto add = [&](QTreeWidgetItem* item) {
        if (parent)
            parent->addChild(item);
        else
            top->append(item);
    };
    for (const auto& entry : dir.items) add(MakeItem(Node{nullptr, entry.get()}));
    for (const auto& sub : dir.subDirs) {
        QTreeWidgetItem* item = MakeItem(Node{sub.get(), nullptr});
        add(item);
        AddDirNodes(*sub, item, nullptr);
    }
}

template <class Library>
void LibraryPage<Library>::Fill() {
    // Signals from clear and setCurrentItem are ignored while filling, and painting is held until
    // the end; the old items and pointers are gone, so items_ and any pending folder move are
    // cleared.
    filling_ = true;
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    items_.clear();
    moveDragged_ = moveTarget_ = nullptr;
    QList<QTreeWidgetItem*> top;
    // The roots themselves get no items: their contents become the top-level items.
    for (const auto& root : editor_.Working().roots) AddDirNodes(*root, nullptr, &top);
    tree_->addTopLevelItems(top);
    tree_->expandAll();
    // On an empty library this selects nothing, and ShowSelected then hides the boxes.
    tree_->setCurrentItem(tree_->topLevelItem(0));
    tree_->setUpdatesEnabled(true);
    filling_ = false;
    // Called by hand because the selection handler skipped the change made while filling.
    ShowSelected();
}

template <class Library>
void LibraryPage<Library>::ShowSelected() {
    const Node node = NodeOf(tree_->currentItem());
    const bool folder = node.folder != nullptr;
    const bool entry = node.entry != nullptr;
    auto enable = [](QPushButton* b, QAction* a, bool on) {
        b->setEnabled(on);
        if (a) a->setEnabled(on);
    };
    enable(newFolder_, popupNewFolder_, !entry);
    enable(newSubFolder_, popupNewSubFolder_, folder);
    enable(newEntry_, popupNewEntry_, folder);
    enable(delete_, popupDelete_, folder || entry);
    filling_ = true;
    const QSignalBlocker blockTitle(title_);
    if (folder) {
        title_->setText(U(node.folder->na));
        content_->clear();
    } else if (entry) {
        title_->setText(U(node.entry->Title()));
        content_->setPlainText(U(node.entry->Content()));
    } else {
        title_->clear();
        content_->clear();
    }
    filling_ = false;
    const QString titleCaption = U(!folder || texts_.titleLabelFixed ? "标题:" : "目录名:");
    titleLabel_->setText(titleCaption);
    title_->setAccessibleName(titleCaption);
    titleLabel_->setVisible(folder || entry || texts_.titleLabelFixed);
    title_->setVisible(folder || entry);
    contentLabel_->setVisible(entry);
    content_->setVisible(entry);
}

template <class Library>
void LibraryPage<Library>::Message(const std::string& text) const {
    Platform::ShowMessageBox(text, kLibraryCaption, Platform::Box::kOk, true);
}

// When the editor returns a warning for the node being left, the warning is shown, the item's text
// is read back from the working copy, and the page is marked changed.
template <class Library>
void LibraryPage<Library>::Leaving(QTreeWidgetItem* previous) {
    const Node node = NodeOf(previous);
    if (node.Empty()) return;
    if (std::optional<std::string> warning = editor_.Leave(node)) {
        Message(*warning);
        previous->setText(0, U(node.folder ? node.folder->na : node.entry->Title()));
        if (changed) changed();
    }
}

template <class Library>
void LibraryPage<Library>::Select(QTreeWidgetItem* item) {
    tree_->setCurrentItem(item);
    ShowSelected();
}

// Moving an item can change the current item, so filling_ stays set throughout and the previous
// value is restored afterwards. The expanded state and the selection are put back after the move;
// an item not yet in a tree counts as collapsed.
template <class Library>
void LibraryPage<Library>::Relocate(QTreeWidgetItem* item, QTreeWidgetItem* parent, At at,
                                    QTreeWidgetItem* before) {
    const bool wasFilling = filling_;
    filling_ = true;
    QTreeWidgetItem* current = tree_->currentItem();
    const bool expanded = item->treeWidget() && item->isExpanded();
    PlaceTreeItem(tree_, item, parent, at, before);
    item->setExpanded(expanded);
    tree_->setCurrentItem(current);
    filling_ = wasFilling;
}

// Recursive: the item's object and those of all its descendants leave items_.
template <class Library>
void LibraryPage<Library>::Forget(QTreeWidgetItem* item) {
    const Node node = NodeOf(item);
    items_.remove(node.folder ? static_cast<const void*>(node.folder)
                              : static_cast<const void*>(node.entry));
    for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
}

// Not allowed with an entry selected; with nothing selected the editor is given a null parent
// folder.
template <class Library>
void LibraryPage<Library>::NewFolder() {
    QTreeWidgetItem* current = tree_->currentItem();
    const Node selected = NodeOf(current);
    if (selected.entry) return;
    Dir* folder = editor_.NewFolder(selected.folder);
    QTreeWidgetItem* item = MakeItem(Node{folder, nullptr});
    // The selected folder's last sibling; with nothing selected, the last top-level item.
    Relocate(item, current ? current->parent() : nullptr, At::Last);
    if (current) current->setExpanded(true);
    Select(item);
    if (changed) changed();
}

template <class Library>
void LibraryPage<Library>::NewSubFolder() {
    QTreeWidgetItem* current = tree_->currentItem();
    const Node selected = NodeOf(current);
    if (!selected.folder) return;
    Dir* folder = editor_.NewSubFolder(*selected.folder);
    QTreeWidgetItem* item = MakeItem(Node{folder, nullptr});
    current->addChild(item);
    ExpandWithDescendants(current);
    Select(item);
    if (changed) changed();
}

template <class Library>
void LibraryPage<Library>::NewEntry() {
    QTreeWidgetItem* current = tree_->currentItem();
    const Node selected = NodeOf(current);
    if (!selected.folder) return;
    Entry* entry = editor_.NewEntry(*selected.folder);
    QTreeWidgetItem* item = MakeItem(Node{nullptr, entry});
    // The folder's last child, below its sub-folders too.
    current->addChild(item);
    ExpandWithDescendants(current);
    Select(item);
    if (changed) changed();
}

// Asks first; nothing changes unless the answer is OK. The pending folder move is dropped because
// its pointers may lie in the deleted subtree. The item is deleted with filling_ set, so the
// resulting selection change does not run Leaving on a node about to be freed. ShowSelected
// refreshes the page for whatever is selected afterwards, whatever the answer.
template <class Library>
void LibraryPage<Library>::Delete() {
    QTreeWidgetItem* current = tree_->currentItem();
    const Node node = NodeOf(current);
    if (node.Empty()) return;
    const int answer =
        Platform::ShowMessageBox("该结点及其所有子结点都将被删除,是否确定?", kLibraryCaption,
                                 Platform::Box::kOkCancel | Platform::Box::kIconQuestion, true);
    if (answer == Platform::Box::kIdOk) {
        if (moveDragged_ || moveTarget_) moveDragged_ = moveTarget_ = nullptr;
        Forget(current);
        filling_ = true;
        delete current;  // the working copy's object goes below, its item first
        filling_ = false;
        editor_.Delete(node);
        if (changed) changed();
    }
    ShowSelected();
}

// The last chosen path is proposed next time and kept even when the save fails; an empty path
// means the dialog was cancelled. Each of the editor's three outcomes gets its own message.
template <class Library>
void LibraryPage<Library>::SaveBackup() {
    FileAsk ask;
    ask.save = true;
    ask.title = texts_.saveTitle;
    ask.filter = "备份数据(*.xml)";
    ask.defaultSuffix = "xml";
    ask.proposed = backupName_;
    ask.folder = Platform::ProgramFolder();
    const std::string path = LibraryFileChooser()(this, ask);
    if (path.empty()) return;
    backupName_ = path;
    std::string error;
    switch (editor_.SaveBackup(path, session_, &error)) {
        case Editor::BackupSave::Saved:
            Message(texts_.saved);
            break;
        case Editor::BackupSave::NoLibrary:
            Message(texts_.cannotSave);
            break;
        case Editor::BackupSave::WriteFailed:
            Platform::ShowMessageBox(error, texts_.saveErrorCaption, Platform::Box::kOk, true);
            break;
    }
}

// The path must name an existing file before the editor reads it; after a successful import the
// tree is rebuilt from the new working copy.
template <class Library>
void LibraryPage<Library>::Import() {
    FileAsk ask;
    ask.title = texts_.importTitle;
    ask.filter = "备份数据(*.xml);;显示所有(*)";
    ask.defaultSuffix = "xml";
    ask.proposed = backupName_;
    ask.folder = Platform::ProgramFolder();
    const std::string path = LibraryFileChooser()(this, ask);
    if (path.empty()) return;
    if (!QFileInfo(U(path)).isFile()) {
        Message("文件:" + path + "不存在,请重新选择!");
        return;
    }
    // A file that does not read leaves the working copy (and the other pages) as they are;
    // the operator is asked to leave the window and try again.
    std::string error;
    if (!editor_.Import(path, &error)) {
        Message("导入数据失败,请退出后重试！");
        if (importFailed) importFailed();
        return;
    }
    Fill();
    if (changed) changed();
    Message(texts_.imported);
}

// An entry is moved at once, in the working copy and then in the tree. A folder dropped on a
// folder is only remembered, and the move menu asks where it goes; true is returned because the
// drop was taken, before any move happens. Any other pair returns false.
template <class Library>
bool LibraryPage<Library>::DropOn(QTreeWidgetItem* dragged, QTreeWidgetItem* target,
                                  QPoint globalPos) {
    const Node from = NodeOf(dragged);
    const Node to = NodeOf(target);
    if (!dragged || dragged == target || from.Empty() || to.Empty()) return false;
    if (from.entry) {
        const bool moved = to.folder ? editor_.MoveEntryInto(*from.entry, *to.folder)
                                     : editor_.MoveEntryBefore(*from.entry, *to.entry);
        if (!moved) return false;
        // Onto a folder: its last child; onto an entry: just before it.
        if (to.folder)
            Relocate(dragged, target, At::Last);
        else
            Relocate(dragged, target->parent(), At::Before, target);
        Select(dragged);
        if (changed) changed();
        return true;
    }
    if (!to.folder) return false;
    moveDragged_ = from.folder;
    moveTarget_ = to.folder;
    moveMenu_->popup(globalPos);
    return true;
}

// The pending pair is cleared before use, so each drop is acted on at most once. Both items are
// looked up in items_, and nothing happens if either is gone. ToTop, Before and ToBottom place the
// folder among the target's siblings (first, just before the target, last); AsChild makes it the
// target's last child.
template <class Library>
void LibraryPage<Library>::MoveFolderTo(FolderMove move) {
    Dir* folder = moveDragged_;
    Dir* target = moveTarget_;
    moveDragged_ = moveTarget_ = nullptr;
    QTreeWidgetItem* item = folder ? items_.value(folder) : nullptr;
    QTreeWidgetItem* targetItem = target ? items_.value(target) : nullptr;
    if (!item || !targetItem) return;
    // A folder onto its own subtree is refused by the working copy; the tree stays too.
    if (!editor_.MoveFolder(*folder, *target, move)) return;
    switch (move) {
        case FolderMove::ToTop:
            Relocate(item, targetItem->parent(), At::First);
            break;
        case FolderMove::Before:
            Relocate(item, targetItem->parent(), At::Before, targetItem);
            break;
        case FolderMove::ToBottom:
            Relocate(item, targetItem->parent(), At::Last);
            break;
        case FolderMove::AsChild:
            Relocate(item, targetItem, At::Last);
            break;
    }
    Select(item);
    if (changed) changed();
}

// The member definitions exist only here, so these three library types are the only ones the page
// can be used with.
template class LibraryPage<FAQ>;
template class LibraryPage<PersonFAQ>;
template class LibraryPage<CannedUrl>;

}  // namespace Kestrum::Velquin
