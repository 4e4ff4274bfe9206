#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "session/OperatorTree.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/frame/PaneSeams.h"
#include "util/Event.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kestrum::Velquin {

class BusinessAgent;
class GroupInfo;
class Operator;
struct TSkill;

// The operator tree of the operator-chat page: the company's operators under their skill
// groups (or departments) with status, administrator and own marks and chat counts, its
// tool bar (settings menu, collapse, expand, close operator, search) and its context menu.
// It keeps the addressee box of the operator chat and the operator filter box of the
// visitor list in step with the operators' statuses. Entries, their order and the maps
// from operators and groups to entries belong to the Qt-free OperatorTree; this pane
// mirrors them in a QTreeWidget. GUI thread only.
//
// Bind makes it the listener of the session's operator and group events until it is
// destroyed. The groups' change is shared with the knowledge pane, so the window binds it
// and calls OnGroupInfoChangedImpl.
class OperatorTreePanel : public QWidget, public OperatorTreePane, private OperatorTreeView {
    Q_OBJECT

public:
    // Null services show and focus nothing.
    explicit OperatorTreePanel(BusinessAgent& agent, MainWindowServices* services = nullptr,
                               QWidget* parent = nullptr);
    ~OperatorTreePanel() override;

    void Bind(SessionEvents& events) override;
    // The addressee box of the operator chat and the operator filter box of the visitor
    // list: line 0 "所有人", then one line per other operator with its ID as the line's
    // data. An empty box gets its first line here. Either may be null.
    void AttachOperatorCombos(QComboBox* addressee, QComboBox* filter);

    // --- session events ---
    void OnUpdateSkillIDListImpl();
    void OnOperatorStatusGroupImpl(Operator* op);
    void OnOperatorStatusChangedImpl(Operator* op);
    void OnOperatorSkillChangeImpl(Operator* op, const std::vector<std::string>& lostGroups);
    void OnRemoveOpImpl(Operator* op);
    void OnGroupDeletedImpl(TSkill* group);
    void OnGroupInfoChangedImpl(GroupInfo* info) override;
    void OnOperatorOnlineImpl(Operator* op);
    void OnOperatorOfflineImpl(Operator* op);

    // --- operations of the window ---
    // The online count on the status bar, and the captions of operators whose chat count
    // changed (the clock calls it every second while the page shows).
    void UpdateOnlineOperatorCount() override;
    // Rebuilds the whole tree, expands it and selects its first entry.
    void ShowAllOperatorGroups();
    bool OperatorMatchesSearch(const Operator& op) const;
    // A batch of session events (a message batch): the tree sorts and redraws once at its
    // end instead of after every operator. Calls nest and must pair.
    void BeginBatch() { tree_.BeginUpdate(); }
    void EndBatch() { tree_.EndUpdate(); }
    // The operator-chat page was selected: counts refreshed, the first time the tree
    // expanded with its first entry selected, the tree sorted again and focused.
    void OnOperatorPageSelected();
    // The tree counts, expands the first time, sorts and takes the focus by itself.
    void OnPageSelected(bool) override { OnOperatorPageSelected(); }
    void SetHiddenFilterShown(bool shown) override;

    // --- controls ---
    void TreeViewGroupDblClick();
    void TreeViewGroupChange();
    void TreeViewGroupCollapsed(QTreeWidgetItem* item);
    void TreeViewGroupExpanded(QTreeWidgetItem* item);
    void PopupMenu_OpListPopup();
    void NCloseOpClick();
    void ToolButton_Collapse_OpListClick();
    void ToolButton_Collape_OpListClick();
    void AdvEditBtnGroupSearchChange();
    void MenuItemGroupAllClick(QAction* item);
    void MenuitemGroupSortByStateClick(QAction* item);
    void MenuItemFreshChaterCountClick();

    // --- parts, for the window and tests ---
    const OperatorTree& Tree() const { return tree_; }
    QTreeWidget* TreeViewGroup = nullptr;
    QLineEdit* AdvEditBtnGroupSearch = nullptr;
    QToolButton* ToolButtonAdvanceFunction = nullptr;   // "高级功能"
    QToolButton* ToolButton_Collapse_OpList = nullptr;  // "收缩"
    QToolButton* ToolButton_Collape_OpList = nullptr;   // "展开"
    QToolButton* ToolButton_NCloseOp = nullptr;         // "关闭客服"
    QMenu* PopupMenuTreeViewGroup = nullptr;            // the settings menu
    QMenu* PopupMenu_OpList = nullptr;                  // the tree's context menu
    QAction* NCloseOp = nullptr;
    QAction* MenuItemFreshChaterCount = nullptr;
    // In menu order: all, not offline, online, busy, away, hidden.
    std::vector<QAction*> FilterItems;
    QAction* MenuitemGroupSortByState = nullptr;
    QAction* MenuitemGroupSortByChatCount = nullptr;
    // The item that shows an entry; null for none.
    QTreeWidgetItem* ItemOf(const OperatorTreeEntry* entry) const;
    const OperatorTreeEntry* EntryOf(const QTreeWidgetItem* item) const;

private:
    // OperatorTreeView
    void BeginUpdate() override;
    void EndUpdate() override;
    void EntryAdded(const OperatorTreeEntry& entry) override;
    void EntryChanged(const OperatorTreeEntry& entry) override;
    void EntryRemoving(const OperatorTreeEntry& entry) override;
    void Cleared() override;
    void ChildrenSorted(const OperatorTreeEntry* parent) override;

    void BuildToolBar(QWidget* bar);
    void BuildMenus();
    void Forget(const OperatorTreeEntry& entry);
    // Gives the entries added in this batch their items.
    void Flush();
    QTreeWidgetItem* Build(const OperatorTreeEntry& entry);
    void SelectFirstEntry();
    void ExpandEverything(bool expand);
    void SetCloseEntryEnabled(bool enabled);
    // The selected entry, when it is an operator entry of a known operator.
    Operator* SelectedOperator() const;
    void UpkeepCombos(const Operator& op);

    BusinessAgent& agent_;
    MainWindowServices* services_;  // null: the panel shows and focuses nothing outside itself
    OperatorTree tree_;
    std::unordered_map<const OperatorTreeEntry*, QTreeWidgetItem*> items_;
    // Entries added in the running batch, shown when it ends.
    std::unordered_set<const OperatorTreeEntry*> pending_;
    QActionGroup* filterGroup_ = nullptr;
    QActionGroup* sortGroup_ = nullptr;
    QPointer<QComboBox> addressee_;
    QPointer<QComboBox> filterBox_;
    // The lower-cased search text the tree was last built with.
    QString builtSearch_;
    std::string shownCount_;
    int updates_ = 0;
    bool pageSelectedBefore_ = false;
    Util::EventBinding sessionEvents_;
};

}  // namespace Kestrum::Velquin
