/*
 * Shows an OperatorTree's entries in a QTreeWidget and drives that tree from session events, the
 * tool bar, the menus and the search box. The tree reports its changes through the view callbacks:
 * BeginUpdate and EndUpdate count nested batches, EntryAdded only queues an entry in pending_, and
 * Flush, run when the outermost batch ends, builds each new subtree apart from the view and
 * inserts it once at its entry's position. items_ maps entries to their items so that changes,
 * removals and sorts find them, and EntryOf maps back through the item's type. Status changes also
 * keep the addressee and filter combo boxes in step.
 */
#include "ui/main/operators/OperatorTreePanel.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Dialogs.h"
#include "protocol/down/GroupInfo.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "ui/util/NameText.h"
#include "ui/widgets/FormUi.h"
#include "ui/widgets/OperatorTreePictures.h"
#include "util/Loger.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

namespace {

// Passed as the event kind of the operator online and offline notices.
constexpr int kOperatorNoticeEvent = 15;
// Kind passed to DelBalloonMsg when an operator goes offline.
constexpr int kTransferBalloonKind = 0;
// Marks items that are OperatorTreeItems; EntryOf and operator< check it before they cast.
constexpr int kItemType = QTreeWidgetItem::UserType + 1;
// The entry's key and kind text, as the item's data.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// An item showing one entry; its order among its siblings is the entry's.
class OperatorTreeItem : public QTreeWidgetItem {
public:
    // Keeps a reference to the entry, not a copy, so the entry must outlive the item.
    explicit OperatorTreeItem(const OperatorTreeEntry& entry)
        : QTreeWidgetItem(kItemType), entry_(entry) {
        setData(0, kKeyRole, Q(entry.Key));
        setData(0, kKindRole, QString::fromUtf8(OperatorEntryKindText(entry.Kind)));
        Show();
    }
    // Reads the caption and pictures again from the entry; EntryChanged calls it so the item
    // follows the entry's current state.
    void Show() {
        setText(0, Q(entry_.Caption));
        setIcon(0, OperatorTreeIcon(entry_.Picture, entry_.SelectedPicture));
    }
    // Used by sortChildren in ChildrenSorted, so sorting puts siblings back in the tree's Position
    // order: items at positions 2, 0 and 1 come out as 0, 1, 2. Against an item of another type it
    // is never less.
    bool operator<(const QTreeWidgetItem& other) const override {
        if (other.type() != kItemType) return false;
        return entry_.Position < static_cast<const OperatorTreeItem&>(other).entry_.Position;
    }
    const OperatorTreeEntry& Entry() const { return entry_; }

private:
    const OperatorTreeEntry& entry_;
};

// The whole name of the operator or group an entry shows, as its item's tooltip (the line
// itself shows the name elided).
void ShowNameToolTip(QTreeWidgetItem* item, const OperatorTreeEntry& entry, BusinessAgent& agent) {
    // An entry of another kind, or a key the agent no longer knows, leaves the name empty.
    std::string name;
    if (entry.Kind == OperatorEntryKind::Operator) {
        if (const Operator* op = agent.FindOperator(entry.Key)) name = op->Name;
    } else if (entry.Kind == OperatorEntryKind::Skill) {
        if (const TSkill* group = agent.SkillList.FindSkill(entry.Key)) name = group->name;
    }
    item->setToolTip(0, NameToolTip(name));
}

// A text-only tool button whose accessible name is its caption.
QToolButton* ToolButton(QWidget* parent, const char* text) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(text));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAccessibleName(QString::fromUtf8(text));
    return button;
}

// The line (from 1) whose data is the operator ID; -1 when none.
int LineOf(const QComboBox* box, const std::string& operatorId) {
    const QString id = Q(operatorId);
    for (int line = 1; line < box->count(); ++line)
        if (box->itemData(line).toString() == id) return line;
    return -1;
}

}  // namespace

OperatorTreePanel::OperatorTreePanel(BusinessAgent& agent, MainWindowServices* services,
                                     QWidget* parent)
    : QWidget(parent), agent_(agent), services_(services), tree_(agent) {
    setObjectName("OperatorTreePanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QWidget(this);
    // The tool bar comes before the menus because BuildMenus hangs the settings menu on
    // ToolButtonAdvanceFunction, which BuildToolBar creates.
    BuildToolBar(bar);
    layout->addWidget(bar);

    TreeViewGroup = new QTreeWidget(this);
    TreeViewGroup->setObjectName("TreeViewGroup");
    TreeViewGroup->setAccessibleName(QString::fromUtf8("客服列表"));
    TreeViewGroup->setHeaderHidden(true);
    TreeViewGroup->setColumnCount(1);
    TreeViewGroup->setSortingEnabled(false);  // the tree orders its entries itself
    TreeViewGroup->setUniformRowHeights(true);
    TreeViewGroup->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(TreeViewGroup, 1);
    BuildMenus();

    connect(TreeViewGroup, &QTreeWidget::itemClicked, this, [this] { TreeViewGroupDblClick(); });
    // A click or double click picks the entry; Enter on it does nothing.
    connect(TreeViewGroup, &QTreeWidget::itemDoubleClicked, this,
            [this] { TreeViewGroupDblClick(); });
    connect(TreeViewGroup, &QTreeWidget::itemSelectionChanged, this,
            [this] { TreeViewGroupChange(); });
    connect(TreeViewGroup, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { TreeViewGroupCollapsed(item); });
    connect(TreeViewGroup, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { TreeViewGroupExpanded(item); });
    // Refreshes the close action's enabled state for the current selection before the menu opens
    // at the click point, mapped from viewport to screen coordinates.
    connect(TreeViewGroup, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu_OpListPopup();
        PopupMenu_OpList->popup(TreeViewGroup->viewport()->mapToGlobal(at));
    });

    // Registered only once TreeViewGroup exists, since the view callbacks use it.
    tree_.SetView(this);
    // Nothing is selected yet, so both close entries start disabled.
    SetCloseEntryEnabled(false);
}

OperatorTreePanel::~OperatorTreePanel() {
    // Drops the session bindings and detaches the view before the members go, so neither events
    // nor the tree call back into this panel while it is destroyed.
    sessionEvents_.Reset();
    tree_.SetView(nullptr);
}

void OperatorTreePanel::BuildToolBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    ToolButtonAdvanceFunction = ToolButton(bar, "高级功能");
    // A click opens the settings menu that BuildMenus attaches.
    ToolButtonAdvanceFunction->setPopupMode(QToolButton::InstantPopup);
    // By their click handlers, ToolButton_Collapse_OpList collapses everything and
    // ToolButton_Collape_OpList expands everything.
    ToolButton_Collapse_OpList = ToolButton(bar, "收缩");
    ToolButton_Collape_OpList = ToolButton(bar, "展开");
    ToolButton_NCloseOp = ToolButton(bar, "关闭客服");
    AdvEditBtnGroupSearch = new QLineEdit(bar);
    AdvEditBtnGroupSearch->setObjectName("AdvEditBtnGroupSearch");
    AdvEditBtnGroupSearch->setPlaceholderText(QString::fromUtf8(kOperatorSearchPlaceholder));
    AdvEditBtnGroupSearch->setAccessibleName(QString::fromUtf8("搜索客服"));
    AdvEditBtnGroupSearch->setClearButtonEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(ToolButtonAdvanceFunction),
                       static_cast<QWidget*>(ToolButton_Collapse_OpList),
                       static_cast<QWidget*>(ToolButton_Collape_OpList),
                       static_cast<QWidget*>(ToolButton_NCloseOp)}) {
        row->addWidget(w);
    }
    // The search box takes the row's spare width.
    row->addWidget(AdvEditBtnGroupSearch, 1);

    connect(ToolButton_Collapse_OpList, &QToolButton::clicked, this,
            [this] { ToolButton_Collapse_OpListClick(); });
    connect(ToolButton_Collape_OpList, &QToolButton::clicked, this,
            [this] { ToolButton_Collape_OpListClick(); });
    connect(ToolButton_NCloseOp, &QToolButton::clicked, this, [this] { NCloseOpClick(); });
    // Every text change, the clear button included, reaches AdvEditBtnGroupSearchChange, which
    // ignores text equal to the last search once trimmed and lower-cased.
    connect(AdvEditBtnGroupSearch, &QLineEdit::textChanged, this,
            [this] { AdvEditBtnGroupSearchChange(); });
}

void OperatorTreePanel::BuildMenus() {
    PopupMenuTreeViewGroup = new QMenu(this);
    PopupMenuTreeViewGroup->setTitle(QString::fromUtf8("高级功能"));
    MenuItemFreshChaterCount = PopupMenuTreeViewGroup->addAction(QString::fromUtf8("刷新对话数"));
    connect(MenuItemFreshChaterCount, &QAction::triggered, this,
            [this] { MenuItemFreshChaterCountClick(); });
    QMenu* show = PopupMenuTreeViewGroup->addMenu(QString::fromUtf8("显示设置"));

    // The group makes the two sort actions exclusive. Both reach MenuitemGroupSortByStateClick,
    // which tells them apart by pointer.
    sortGroup_ = new QActionGroup(this);
    MenuitemGroupSortByState = show->addAction(QString::fromUtf8("按状态排序"));
    MenuitemGroupSortByChatCount = show->addAction(QString::fromUtf8("按对话数排序"));
    for (QAction* item : {MenuitemGroupSortByState, MenuitemGroupSortByChatCount}) {
        item->setCheckable(true);
        sortGroup_->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { MenuitemGroupSortByStateClick(item); });
    }
    MenuitemGroupSortByState->setChecked(true);
    show->addSeparator();

    filterGroup_ = new QActionGroup(this);
    // The caption order must follow OperatorStatusFilter, because MenuItemGroupAllClick turns an
    // action's index into the filter and the next check indexes FilterItems by a filter value.
    const char* captions[] = {"显示所有客服",       "不显示\"离线\"客服", "只显示\"在线\"客服",
                              "只显示\"忙碌\"客服", "只显示\"离开\"客服", "只显示\"隐身\"客服"};
    for (const char* caption : captions) {
        QAction* item = show->addAction(QString::fromUtf8(caption));
        item->setCheckable(true);
        filterGroup_->addAction(item);
        FilterItems.push_back(item);
        connect(item, &QAction::triggered, this, [this, item] { MenuItemGroupAllClick(item); });
    }
    // The filter action checked at start is the NotOffline one.
    FilterItems[static_cast<size_t>(OperatorStatusFilter::NotOffline)]->setChecked(true);
    ToolButtonAdvanceFunction->setMenu(PopupMenuTreeViewGroup);

    PopupMenu_OpList = new QMenu(this);
    // Shares NCloseOpClick and its enabled state with ToolButton_NCloseOp through
    // SetCloseEntryEnabled.
    NCloseOp = PopupMenu_OpList->addAction(QString::fromUtf8("关闭客服(&C)"));
    connect(NCloseOp, &QAction::triggered, this, [this] { NCloseOpClick(); });
}

void OperatorTreePanel::Bind(SessionEvents& events) {
    // Each binding stays in sessionEvents_ until the destructor resets it.
    sessionEvents_.Bind(events.UpdateSkillIDList, [this] { OnUpdateSkillIDListImpl(); });
    sessionEvents_.Bind(events.OperatorStatusGroup,
                        [this](Operator* op) { OnOperatorStatusGroupImpl(op); });
    sessionEvents_.Bind(events.OperatorStatusChanged,
                        [this](Operator* op) { OnOperatorStatusChangedImpl(op); });
    sessionEvents_.Bind(events.OperatorSkillChange,
                        [this](Operator* op, const std::vector<std::string>& lost) {
                            OnOperatorSkillChangeImpl(op, lost);
                        });
    sessionEvents_.Bind(events.RemoveOp, [this](Operator* op) { OnRemoveOpImpl(op); });
    sessionEvents_.Bind(events.GroupDeleted, [this](TSkill* group) { OnGroupDeletedImpl(group); });
    sessionEvents_.Bind(events.OperatorOnline, [this](Operator* op) { OnOperatorOnlineImpl(op); });
    sessionEvents_.Bind(events.OperatorOffline,
                        [this](Operator* op) { OnOperatorOfflineImpl(op); });
}

void OperatorTreePanel::AttachOperatorCombos(QComboBox* addressee, QComboBox* filter) {
    // Held in QPointers, so a box destroyed elsewhere reads as null and is skipped.
    addressee_ = addressee;
    filterBox_ = filter;
    for (QComboBox* box : {addressee, filter}) {
        // A box that already has lines is left as it is, so attaching it again adds no second
        // first line.
        if (!box || box->count() > 0) continue;
        box->addItem(QString::fromUtf8("所有人"));
        box->setCurrentIndex(0);
    }
}

// ----- the view of the entries -----

void OperatorTreePanel::BeginUpdate() {
    // Only the outermost call stops painting; nested calls only count. Two nested calls take
    // updates_ from 0 to 1, disabling updates, then from 1 to 2 with nothing else.
    if (updates_++ == 0) TreeViewGroup->setUpdatesEnabled(false);
}

void OperatorTreePanel::EndUpdate() {
    // The outermost end flushes while painting is still off, then turns it back on. With updates_
    // at 2, the first call only drops it to 1; the second flushes and drops it to 0.
    if (updates_ == 1) Flush();
    if (--updates_ == 0) TreeViewGroup->setUpdatesEnabled(true);
}

// Entries added inside a batch get their items when it ends: each new subtree is built
// apart from the view in its final order and goes in with one insertion.
void OperatorTreePanel::EntryAdded(const OperatorTreeEntry& entry) {
    // A set, so an entry added twice in one batch is queued once.
    pending_.insert(&entry);
}

// Recursive: each child item is built and added in the entry's Children order with one addChildren
// call. Erasing each built entry from pending_ means Flush never places it again.
QTreeWidgetItem* OperatorTreePanel::Build(const OperatorTreeEntry& entry) {
    auto* item = new OperatorTreeItem(entry);
    ShowNameToolTip(item, entry, agent_);
    items_[&entry] = item;
    pending_.erase(&entry);
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(entry.Children.size()));
    for (const auto& child : entry.Children) children.append(Build(*child));
    item->addChildren(children);
    return item;
}

void OperatorTreePanel::Flush() {
    if (pending_.empty()) return;
    // The tops of the new subtrees, each placed at its position among its siblings; those
    // already shown stand in that order, so inserting in rising positions lands each one.
    std::vector<const OperatorTreeEntry*> tops;
    for (const OperatorTreeEntry* entry : pending_)
        if (!entry->Parent || !pending_.count(entry->Parent)) tops.push_back(entry);
    // Example: new siblings at positions 1 and 3 under a parent that already shows A, C and E at
    // final positions 0, 2 and 4. Inserting at 1 gives A B C E; inserting at 3 then gives A B C D
    // E.
    std::sort(tops.begin(), tops.end(),
              [](const auto* a, const auto* b) { return a->Position < b->Position; });
    for (const OperatorTreeEntry* entry : tops) {
        QTreeWidgetItem* parent =
            entry->Parent ? ItemOf(entry->Parent) : TreeViewGroup->invisibleRootItem();
        if (!parent) continue;  // cannot happen: a parent is shown or new
        QTreeWidgetItem* item = Build(*entry);
        // The index is held within the parent's current child count.
        parent->insertChild(std::min(static_cast<int>(entry->Position), parent->childCount()),
                            item);
    }
    // Build has already erased the built entries; this also drops any whose parent had no item.
    pending_.clear();
}

void OperatorTreePanel::EntryChanged(const OperatorTreeEntry& entry) {
    // An entry still pending has no item yet; it shows its current state when Flush builds it.
    if (auto* item = static_cast<OperatorTreeItem*>(ItemOf(&entry))) {
        item->Show();
        ShowNameToolTip(item, entry, agent_);
    }
}

void OperatorTreePanel::Forget(const OperatorTreeEntry& entry) {
    // Unmaps the whole subtree, because deleting the item also deletes the items below it and
    // their map values would otherwise point at freed items.
    for (const auto& child : entry.Children) Forget(*child);
    items_.erase(&entry);
    pending_.erase(&entry);
}

void OperatorTreePanel::EntryRemoving(const OperatorTreeEntry& entry) {
    // Looked up before Forget erases the mapping.
    QTreeWidgetItem* item = ItemOf(&entry);
    Forget(entry);
    delete item;  // with the items below it
}

void OperatorTreePanel::Cleared() {
    // The maps are emptied before the widget deletes all its items.
    items_.clear();
    pending_.clear();
    TreeViewGroup->clear();
}

void OperatorTreePanel::ChildrenSorted(const OperatorTreeEntry* parent) {
    // New children are not shown yet: they go in at their places when the batch ends.
    QTreeWidgetItem* item = parent ? ItemOf(parent) : TreeViewGroup->invisibleRootItem();
    // sortChildren orders by OperatorTreeItem::operator<, that is by Position; fewer than two
    // children need no sorting.
    if (item && item->childCount() > 1) item->sortChildren(0, Qt::AscendingOrder);
}

QTreeWidgetItem* OperatorTreePanel::ItemOf(const OperatorTreeEntry* entry) const {
    auto it = items_.find(entry);
    return it == items_.end() ? nullptr : it->second;
}

const OperatorTreeEntry* OperatorTreePanel::EntryOf(const QTreeWidgetItem* item) const {
    // The type check keeps items that are not OperatorTreeItems from being cast.
    if (!item || item->type() != kItemType) return nullptr;
    return &static_cast<const OperatorTreeItem*>(item)->Entry();
}

// ----- session events -----

void OperatorTreePanel::OnUpdateSkillIDListImpl() {
    tree_.FillGroups();
}

void OperatorTreePanel::OnOperatorStatusGroupImpl(Operator* op) {
    if (op) tree_.PlaceOperator(*op);
}

void OperatorTreePanel::OnOperatorStatusChangedImpl(Operator* op) {
    if (!op) return;
    tree_.PlaceOperator(*op);
    // Changes of the own operator leave the combos alone, since they list only other operators.
    if (op->OperatorID != agent_.GetOwnOperator()->OperatorID) UpkeepCombos(*op);
}

void OperatorTreePanel::UpkeepCombos(const Operator& op) {
    const bool viewerAdmin = ViewerOf(*agent_.GetOwnOperator()).Admin;
    for (QComboBox* box : {addressee_.data(), filterBox_.data()}) {
        if (!box) continue;
        const int line = LineOf(box, op.OperatorID);
        // OperatorComboUpkeep chooses the change from the status, whether the box already has the
        // operator's line, whether the viewer is an administrator, and whether the operator is
        // one. LineOf gives -1 or at least 1, so line > 0 means the line exists.
        switch (OperatorComboUpkeep(op.Status, line > 0, viewerAdmin,
                                    op.Role == Operator::kRoleAdministrator)) {
            case OperatorComboChange::Remove:
                // The selection moves to the line above, not to whoever follows.
                if (box->currentIndex() == line) box->setCurrentIndex(line - 1);
                box->removeItem(line);
                break;
            case OperatorComboChange::Append:
                // Appends a line whose data is the ID, which LineOf finds later.
                AddNameItem(box, op.Name, Q(op.OperatorID));
                break;
            case OperatorComboChange::None:
                break;
        }
    }
}

void OperatorTreePanel::OnOperatorSkillChangeImpl(Operator* op,
                                                  const std::vector<std::string>& lostGroups) {
    if (op && OperatorMatchesSearch(*op)) tree_.RemoveOperatorFromGroups(*op, lostGroups);
}

void OperatorTreePanel::OnRemoveOpImpl(Operator* op) {
    if (op) tree_.RemoveOperator(*op);
}

void OperatorTreePanel::OnGroupDeletedImpl(TSkill* group) {
    if (group) tree_.DeleteGroup(*group);
}

void OperatorTreePanel::OnGroupInfoChangedImpl(GroupInfo* info) {
    if (!info) return;
    tree_.ShowDepartments(*info);
    // The department entries shown by ShowDepartments are then all expanded.
    ExpandEverything(true);
}

void OperatorTreePanel::OnOperatorOnlineImpl(Operator* op) {
    if (op && services_)
        services_->NotifyEvent(kOperatorNoticeEvent, "客服 " + FullShownName(op->Name) + "上线了。",
                               "", "");
}

void OperatorTreePanel::OnOperatorOfflineImpl(Operator* op) {
    if (!op || !services_) return;
    const std::string name = op->Name;  // the notice may reach code that changes the model
    services_->NotifyEvent(kOperatorNoticeEvent, "客服 " + FullShownName(name) + "离线了。", "",
                           "");
    // Removes that operator's balloon of kind kTransferBalloonKind.
    services_->DelBalloonMsg(name, kTransferBalloonKind);
}

// ----- operations of the window -----

void OperatorTreePanel::UpdateOnlineOperatorCount() {
    std::string text = "在线客服数：" + std::to_string(tree_.OnlineCount());
    // Called every second, so the status bar is only told when the text differs from the last one
    // shown.
    if (text != shownCount_) {
        if (services_) services_->ShowOnlineOperatorCount(text);
        shownCount_ = std::move(text);
    }
    // Chat counts are refreshed on every call, changed text or not.
    tree_.RefreshChatCounts();
}

void OperatorTreePanel::ShowAllOperatorGroups() {
    tree_.Rebuild();  // one batch: the new items go in sorted, in one insertion per subtree
    OperatorTree::Bracket bracket(tree_);
    ExpandEverything(true);
    SelectFirstEntry();
}

bool OperatorTreePanel::OperatorMatchesSearch(const Operator& op) const {
    return tree_.OperatorMatchesSearch(op);
}

void OperatorTreePanel::SetHiddenFilterShown(bool shown) {
    // Index 5 is the hidden-status filter in menu order; the size check keeps a short list from
    // being indexed past its end.
    if (FilterItems.size() > 5) FilterItems[5]->setVisible(shown);
}

void OperatorTreePanel::OnOperatorPageSelected() {
    {
        OperatorTree::Bracket bracket(tree_);
        UpdateOnlineOperatorCount();
        // Only the first selection of the page expands the tree and selects its first entry.
        if (!pageSelectedBefore_) {
            pageSelectedBefore_ = true;
            ExpandEverything(true);
            SelectFirstEntry();
        }
        tree_.SortAll();
    }
    // The focus moves after the bracket closes.
    TreeViewGroup->setFocus();
}

void OperatorTreePanel::SelectFirstEntry() {
    // Builds the pending items first, so the first top-level item is the one the tree placed
    // first.
    Flush();
    if (TreeViewGroup->topLevelItemCount() == 0) return;
    QTreeWidgetItem* first = TreeViewGroup->topLevelItem(0);
    TreeViewGroup->setCurrentItem(first);
    TreeViewGroup->scrollToItem(first);
}

void OperatorTreePanel::ExpandEverything(bool expand) {
    OperatorTree::Bracket bracket(tree_);
    // Pending items are built first so that they are expanded or collapsed with the rest.
    Flush();
    if (expand) {
        TreeViewGroup->expandAll();
    } else {
        TreeViewGroup->collapseAll();
    }
    // The view expands and collapses in bulk without telling each item: departments take
    // their picture here.
    for (const OperatorTreeEntry* entry : tree_.Entries())
        if (!entry->Children.empty()) tree_.SetDepartmentCollapsed(*entry, !expand);
    // Only the action that would change the current state stays enabled.
    ToolButton_Collapse_OpList->setEnabled(expand);
    ToolButton_Collape_OpList->setEnabled(!expand);
    PopupMenu_OpListPopup();
}

// ----- controls -----

void OperatorTreePanel::TreeViewGroupDblClick() {
    const OperatorTreeEntry* entry = EntryOf(TreeViewGroup->currentItem());
    // The current item can remain while nothing is selected, so both are checked.
    if (!entry || TreeViewGroup->selectedItems().isEmpty()) return;
    if (entry->Key == agent_.GetOwnOperator()->OperatorID) {
        Platform::ShowMessageBox("您不能和自己对话!", FormUi::kCaption,
                                 Platform::Box::kOk | Platform::Box::kIconInformation, true);
        return;
    }
    if (entry->Kind != OperatorEntryKind::Operator || !addressee_) return;
    const int line = LineOf(addressee_, entry->Key);
    // An operator without a line in the box (-1) leaves the addressee as it is; the chat input is
    // still focused.
    if (line > 0) addressee_->setCurrentIndex(line);
    if (services_ && services_->CanFocusOperatorChatInput()) services_->FocusOperatorChatInput();
}

void OperatorTreePanel::TreeViewGroupChange() {
    PopupMenu_OpListPopup();
}

void OperatorTreePanel::TreeViewGroupCollapsed(QTreeWidgetItem* item) {
    // EntryOf gives null for an item that shows no entry, and then only the buttons change.
    if (const OperatorTreeEntry* entry = EntryOf(item)) tree_.SetDepartmentCollapsed(*entry, true);
    ToolButton_Collapse_OpList->setEnabled(false);
    ToolButton_Collape_OpList->setEnabled(true);
    PopupMenu_OpListPopup();
}

void OperatorTreePanel::TreeViewGroupExpanded(QTreeWidgetItem* item) {
    if (const OperatorTreeEntry* entry = EntryOf(item)) tree_.SetDepartmentCollapsed(*entry, false);
    ToolButton_Collape_OpList->setEnabled(false);
    ToolButton_Collapse_OpList->setEnabled(true);
    PopupMenu_OpListPopup();
}

Operator* OperatorTreePanel::SelectedOperator() const {
    // The current item can remain while nothing is selected, so an empty selection gives no
    // operator.
    if (TreeViewGroup->selectedItems().isEmpty()) return nullptr;
    const OperatorTreeEntry* entry = EntryOf(TreeViewGroup->currentItem());
    if (!entry || entry->Kind != OperatorEntryKind::Operator) return nullptr;
    return agent_.FindOperator(entry->Key);
}

void OperatorTreePanel::SetCloseEntryEnabled(bool enabled) {
    NCloseOp->setEnabled(enabled);
    ToolButton_NCloseOp->setEnabled(enabled);
}

void OperatorTreePanel::PopupMenu_OpListPopup() {
    // Disabled first, so every early return leaves both close entries off.
    SetCloseEntryEnabled(false);
    const Operator* selected = SelectedOperator();
    if (!selected) return;
    const Operator& me = *agent_.GetOwnOperator();
    const bool mayClose = me.May(PermissionFlags::kCloseOperators);
    // Closable only with a status from kStatusOnline through kStatusHidden, compared as ordered
    // values, and a role other than administrator.
    const bool closable = selected->Status >= Operator::kStatusOnline &&
                          selected->Status <= Operator::kStatusHidden &&
                          selected->Role != Operator::kRoleAdministrator;
    SetCloseEntryEnabled(mayClose && closable);
}

void OperatorTreePanel::NCloseOpClick() {
    const Operator* op = SelectedOperator();
    if (!op) return;
    // The ID is copied and the panel is watched through a QPointer, because the answer arrives
    // later, when the operator or the panel may be gone.
    const std::string id = op->OperatorID;
    QPointer<OperatorTreePanel> self(this);
    Platform::GetDialogs().Ask(
        "确定要关闭客服\"" + FullShownName(op->Name) + "\"吗？", FormUi::kCaption,
        Platform::Box::kOkCancel | Platform::Box::kIconQuestion, [self, id](int button) {
            if (!self || button != Platform::Box::kIdOk) return;
            // The answer comes later: the operator may be gone by now.
            if (!self->agent_.FindOperator(id)) {
                Log().Warn("TMainForm.NCloseOpClick", "operator " + id + " left before the answer");
                return;
            }
            self->agent_.ActionCloseOperatorByID(id);
        });
}

void OperatorTreePanel::ToolButton_Collapse_OpListClick() {
    ExpandEverything(false);
}

void OperatorTreePanel::ToolButton_Collape_OpListClick() {
    ExpandEverything(true);
}

void OperatorTreePanel::AdvEditBtnGroupSearchChange() {
    const QString text = AdvEditBtnGroupSearch->text().trimmed();
    // Text equal to the placeholder does not count as a search.
    if (text == QString::fromUtf8(kOperatorSearchPlaceholder)) return;
    const QString lowered = text.toLower();
    // Compared trimmed and lower-cased, so typing "Ann " after "ann" rebuilds nothing; the tree
    // itself gets the text as typed.
    if (lowered == builtSearch_) return;
    tree_.SetSearchText(AdvEditBtnGroupSearch->text().toStdString());
    builtSearch_ = lowered;
    ShowAllOperatorGroups();
}

void OperatorTreePanel::MenuItemGroupAllClick(QAction* item) {
    const auto at = std::find(FilterItems.begin(), FilterItems.end(), item);
    if (at == FilterItems.end()) return;
    // The action's index is the filter: the third action, index 2, gives filter value 2.
    const auto filter = static_cast<OperatorStatusFilter>(at - FilterItems.begin());
    // Keeps the clicked action checked even when the filter does not change.
    item->setChecked(true);
    if (filter == tree_.StatusFilter()) return;
    tree_.SetStatusFilter(filter);
    {
        // The box shows its placeholder again without rebuilding by itself; the search is
        // forgotten, so typing the same text again searches again.
        const QSignalBlocker quiet(AdvEditBtnGroupSearch);
        AdvEditBtnGroupSearch->clear();
    }
    tree_.SetSearchText("");
    builtSearch_.clear();
    ShowAllOperatorGroups();
    // The rebuilt tree is sorted again under the new filter.
    tree_.SortAll();
    if (services_ && services_->CanFocusOperatorChatInput()) services_->FocusOperatorChatInput();
}

void OperatorTreePanel::MenuitemGroupSortByStateClick(QAction* item) {
    // Any action other than the chat-count one chooses sorting by state.
    const OperatorSortRule rule = item == MenuitemGroupSortByChatCount
                                      ? OperatorSortRule::ByChatCount
                                      : OperatorSortRule::ByState;
    item->setChecked(true);
    if (rule == tree_.SortRule()) return;
    tree_.SetSortRule(rule);  // sorted when this returns
    OperatorTree::Bracket bracket(tree_);
    SelectFirstEntry();
}

void OperatorTreePanel::MenuItemFreshChaterCountClick() {
    // Every known operator's chat count is set to zero before ActionFreshChaterCount is called.
    for (const auto& [id, op] : agent_.GetOperators()) op->SetChatCount(0);
    agent_.ActionFreshChaterCount();
}

}  // namespace Kestrum::Velquin
