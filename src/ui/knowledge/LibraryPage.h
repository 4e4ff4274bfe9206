#pragma once
#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "knowledge/LibraryEditor.h"
#include "ui/knowledge/LibraryTree.h"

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
};

// One editable page of the FAQ and link manager: the tree of a working copy with its
// editor and buttons. The tree's items map one to one onto the working copy's folders and
// entries, in the working copy's order (a folder's entries first, then its sub-folders);
// every command changes the working copy first and then moves the items to match.
template <class Library>
class LibraryPage : public QWidget {
public:
    using Editor = LibraryEditor<Library>;
    using Dir = typename Editor::Dir;
    using Entry = typename Editor::Entry;
    using Node = typename Editor::Node;
    using FolderMove = typename Editor::FolderMove;

    LibraryPage(const Library* source, EditorTexts editorTexts, LibraryPageTexts texts,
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
    // Takes the item of `node` out of the tree and puts it back where the working copy
    // has the node now.
    void Place(QTreeWidgetItem* item, Node node);
    // The tree parent (null: top level) and index of a node by the working copy.
    std::pair<QTreeWidgetItem*, int> SlotOf(Node node) const;
    void Forget(QTreeWidgetItem* item);
    void Select(QTreeWidgetItem* item);
    void Leaving(QTreeWidgetItem* previous);
    void Message(const std::string& text) const;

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
