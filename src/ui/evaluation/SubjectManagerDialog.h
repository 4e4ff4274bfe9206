#pragma once
#include <QDialog>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <string>

#include "crm/SubjectEditor.h"
#include "ui/util/TreePlacement.h"
#include "ui/widgets/FormUi.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace Kestrum::Velquin {

class BusinessAgent;
class TCRMManager;

// The tree of the subject manager: drops are taken over by the dialog, which moves the
// node in its model and draws the tree again.
class SubjectManagerTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    // Called for a drop of `dragged` on `target`.
    std::function<void(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> onDrop;
    // Called after a click with the left button anywhere in the tree.
    std::function<void()> onClick;

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "对话主题管理": edits a copy of the company's chat-subject tree (folders, sub-folders and
// subjects, their names and order, by buttons, drag and drop and a move menu) and the
// operator's default subject, uploads the tree as a whole, and imports or exports it as an
// XML file. Without the right to edit it only sets the default subject; in the strict
// edition it is a read-only view with import and export. Modal; made for one showing.
// The tree is filled in the copy's order (a folder's subjects, then its sub-folders) when
// the dialog opens and after an import; an edit changes the copy and puts the node where
// the operator asked, even when that order differs from the copy's: a new or dropped
// subject last under its folder, a folder moved to the top before its subject siblings.
// The default box shows the saved default again after every click in the tree, so a
// default picked with "设为默认" is kept only by "确定" before the next click.
class SubjectManagerDialog : public QDialog {
    Q_OBJECT
public:
    SubjectManagerDialog(BusinessAgent& agent, TCRMManager& manager, QWidget* parent = nullptr);
    ~SubjectManagerDialog() override;

    // The file dialogs (replaced by tests); an empty name means cancelled.
    std::function<QString()> chooseImportFile;
    std::function<QString()> chooseExportFile;

    // "新建目录", "新建子目录", "添加主题", "删除", "设为默认".
    void AddDirectory();
    void AddSubDirectory();
    void AddSubject();
    void DeleteSelected();
    void SetDefaultFromSelection();
    // Drops `dragged` on `target`: a subject on a folder goes to its end, a subject on a
    // subject right before it, a folder opens the move menu.
    void Drop(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
    // A move-menu choice for the folder dropped last.
    void MoveDroppedFolder(SubjectEditor::DirMove how);
    // "确定", "退出". "退出" asks first whether a changed tree goes up, also while an
    // upload waits for its answer; "Yes" confirms and leaves the dialog open.
    void Confirm();
    void CancelEdit();
    // Esc: the same way out as "退出".
    void reject() override;
    // "导入主题" from `path`, "导出主题" to `chosen` (".xml" appended unless present).
    void Import(const QString& path);
    void Export(const QString& chosen);

    // --- parts, for tests ---
    const SubjectEditor& Editor() const { return editor_; }
    QTreeWidget* Tree() const { return tree_; }
    QPlainTextEdit* NameBox() const { return memo_; }
    QLineEdit* DefaultBox() const { return edit1_; }
    QLabel* HintLabel() const { return label2_; }
    QMenu* MoveMenu() const { return moveMenu_; }
    QTreeWidgetItem* ItemFor(const SubjectEditor::NodeRef& ref) const;
    bool Busy() const { return busy_.IsBusy(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void FillSubjectTree(const std::optional<SubjectEditor::NodeRef>& select);
    QTreeWidgetItem* MakeItem(const SubjectEditor::NodeRef& ref);
    using At = TreePlace;
    // Puts `item` (in the tree or not yet) under `parent` (null: the top level): first,
    // just before `before`, or last; the item and the nodes under it stay open or closed.
    void Place(QTreeWidgetItem* item, QTreeWidgetItem* parent, At at,
               QTreeWidgetItem* before = nullptr);
    // Gives every node its place in the copy again after an edit (see
    // SubjectEditor::AfterMove).
    void Reindex(const std::function<SubjectEditor::NodeRef(const SubjectEditor::NodeRef&)>& how);
    // Makes `item` the selected node; the node left is checked for an empty name.
    void Select(QTreeWidgetItem* item);
    void UpdateButtons();
    // Applies the right to edit and shows the saved default subject in the default box.
    void ApplyRights();
    void NameChanged();
    void SelectionChanging(QTreeWidgetItem* previous);
    void OnUpdateChatSubjectDone(bool ok);
    void SetBusy(bool busy);
    std::optional<SubjectEditor::NodeRef> Selected() const;
    static std::optional<SubjectEditor::NodeRef> RefOf(const QTreeWidgetItem* item);
    bool TreeChanged() const;
    // The right to edit: an administrator, or an operator with the subject permission.
    bool MayEdit() const;
    // Nodes are added, deleted and renamed only with the right and outside the strict
    // edition, which keeps import and drag and drop alone.
    bool MayChangeNodes() const;
    bool Strict() const;

    BusinessAgent& agent_;
    TCRMManager& manager_;
    SubjectEditor editor_;
    std::string startDefault_;
    std::optional<SubjectEditor::NodeRef> droppedFolder_;
    std::optional<SubjectEditor::NodeRef> dropTarget_;
    bool filling_ = false;
    FormUi::Busy busy_;
    bool closed_ = false;
    bool closing_ = false;  // inside closeEvent: reject() only closes

    SubjectManagerTree* tree_ = nullptr;
    QPushButton* addDir_ = nullptr;
    QPushButton* addSubDir_ = nullptr;
    QPushButton* addSubject_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* namePanel_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QWidget* defaultPanel_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    QPushButton* setDefault_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* label2_ = nullptr;
    QMenu* moveMenu_ = nullptr;
};

}  // namespace Kestrum::Velquin
