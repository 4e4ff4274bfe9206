#pragma once
#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "knowledge/LibraryEditor.h"
#include "ui/knowledge/LibraryTree.h"
#include "ui/util/TreePlacement.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QAction;

namespace Kestrum::Velquin {

// The captions and messages of one page of the FAQ and link manager.
struct LibraryPageTexts {
    std::string treeName;          // the tree's accessible name ("常用语")
    std::string newEntry;          // "新建常用语", "新建常用链接", "新建知识库"
    std::string newEntryMenu;      // its menu caption ("新建常用语(&F)"); "": no pop-up menu
    std::string deleteMenu;        // "删除(&D)" or "删除(&U)"
    std::string save;              // "保存常用语"
    std::string import;            // "导入常用语"
    std::string contentLabel;      // "内容:" or "URL:"
    bool titleLabelFixed = false;  // the personal page keeps "标题:" for folders too
    int entryImage = 2;
    bool tips = false;                        // an entry's answer shows as the tip of its item
    std::string saveTitle, importTitle;       // file dialog titles
    std::string saved, imported, cannotSave;  // messages
    std::string saveErrorCaption;             // the caption of a backup file's write error
};

// One editable page of the FAQ and link manager: the tree of a working copy with its
// editor and buttons. The tree's items map one to one onto the working copy's folders and
// entries; a fill shows the working copy's order (a folder's entries first, then its
// sub-folders), while a command changes the working copy first and then puts the item where
// the operator asked: a new or dropped entry goes last under its folder, a moved folder
// beside or below its target, even when that order differs from the working copy's.
template <class Library>
class LibraryPage : public QWidget {
public:
    using Editor = LibraryEditor<Library>;
    using Dir = typename Editor::Dir;
    using Entry = typename Editor::Entry;
    using Node = typename Editor::Node;
    using FolderMove = typename Editor::FolderMove;

    // `session` is the session's library: the source of the working copy, and what a saved
    // backup replaces.
    LibraryPage(std::unique_ptr<Library>& session, EditorTexts editorTexts, LibraryPageTexts texts,
                QWidget* parent = nullptr);

    Editor& GetEditor() { return editor_; }
    LibraryTree* Tree() const { return tree_; }
    QPushButton* NewFolderButton() const { return newFolder_; }
    QPushButton* NewSubFolderButton() const { return newSubFolder_; }
    QPushButton* NewEntryButton() const { return newEntry_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* ImportButton() const { return import_; }
    QLabel* TitleLabel() const { return titleLabel_; }
    QLineEdit* TitleEdit() const { return title_; }
    QLabel* ContentLabel() const { return contentLabel_; }
    QPlainTextEdit* ContentEdit() const { return content_; }
    QMenu* MoveMenu() const { return moveMenu_; }
    QMenu* PopupMenu() const { return popup_; }
    const std::string& BackupName() const { return backupName_; }

    // Rebuilds the tree from the working copy, expands it and selects the first item.
    void Fill();
    // Shows the selected item in the editor and enables the commands that apply to it.
    void ShowSelected();
    // The model node an item shows.
    Node NodeOf(const QTreeWidgetItem* item) const;
    // The item that shows a folder or entry; null when none does.
    QTreeWidgetItem* ItemOf(const void* object) const { return items_.value(object); }

    void NewFolder();
    void NewSubFolder();
    void NewEntry();
    // Asks first; the selected node goes with everything below it.
    void Delete();
    void SaveBackup();
    void Import();
    // A drop of `dragged` on `target`: an entry moves at once; a folder pops up the move
    // menu at `globalPos`, whose choice runs MoveFolderTo. False when the drop does not
    // apply (the node on itself, a folder on an entry).
    bool DropOn(QTreeWidgetItem* dragged, QTreeWidgetItem* target, QPoint globalPos);
    // The move menu's choice for the folder dropped last.
    void MoveFolderTo(FolderMove move);

    // Runs when the page's working copy changed, for the frame's bookkeeping.
    std::function<void()> changed;
    // Runs after an import whose file did not read was reported: the frame closes.
    std::function<void()> importFailed;

private:
    void Build();
    QTreeWidgetItem* MakeItem(Node node);
    void AddDirNodes(const Dir& dir, QTreeWidgetItem* parent, QList<QTreeWidgetItem*>* top);
    using At = TreePlace;
    // Puts `item` (in the tree or not yet) under `parent` (null: the top level): first,
    // just before `before`, or last. The selection stays where it was; its passing through
    // other items on the way is no leaving of them.
    void Relocate(QTreeWidgetItem* item, QTreeWidgetItem* parent, At at,
                  QTreeWidgetItem* before = nullptr);
    void Forget(QTreeWidgetItem* item);
    void Select(QTreeWidgetItem* item);
    void Leaving(QTreeWidgetItem* previous);
    void Message(const std::string& text) const;

    std::unique_ptr<Library>& session_;
    Editor editor_;
    LibraryPageTexts texts_;
    std::string backupName_;
    QHash<const void*, QTreeWidgetItem*> items_;
    QIcon folderIcon_, entryIcon_;
    bool filling_ = false;
    // The folder dropped last and the folder it was dropped on, for the move menu.
    Dir* moveDragged_ = nullptr;
    Dir* moveTarget_ = nullptr;

    LibraryTree* tree_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLabel* contentLabel_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    QPushButton* newSubFolder_ = nullptr;
    QPushButton* newEntry_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* import_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* popupNewFolder_ = nullptr;
    QAction* popupNewSubFolder_ = nullptr;
    QAction* popupNewEntry_ = nullptr;
    QAction* popupDelete_ = nullptr;
    QMenu* moveMenu_ = nullptr;
};

// The message box caption of the library dialogs.
inline constexpr const char* kLibraryCaption = "Tarvo在线客服平台通知";

}  // namespace Kestrum::Velquin
