#pragma once
#include <QComboBox>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "session/SessionLists.h"
#include "session/VisitorFilter.h"
#include "session/VisitorLayout.h"
#include "ui/frame/VisitorListSeams.h"
#include "util/Event.h"

class QAction;
class QActionGroup;
class QMenu;
class QRadioButton;
class QTableView;
class QTimer;

namespace Kestrum::Velquin {

class BusinessAgent;
class ControlRegistry;
class VisitorServices;
struct SessionEvents;
class Operator;
class TrustfulVisitor;
class Visitor;
class VisitorFilterModel;
class VisitorGridModel;

// A navigation drop-down list that knows whether its list is dropped down. Its lines are
// built again while the list may be open (a chat ends, a visitor asks); the open list then
// takes the height of its new lines, so every line shows whole.
class NavigationCombo : public QComboBox {
    Q_OBJECT

public:
    explicit NavigationCombo(QWidget* parent = nullptr);
    bool Dropped() const { return dropped_; }
    void showPopup() override;
    void hidePopup() override;

signals:
    void droppedDown();
    // Its lines, its drop-down or its enabled state changed, so whether it asks for
    // attention may have changed.
    void attentionMayChange();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Fits the open list to its lines once the refill that changed them is over.
    void RefitOpenList();

    bool dropped_ = false;
    bool refitQueued_ = false;
};

// The visitor list of the chat page: the grid (one row per visitor, filtered and sorted),
// the filter panel beside it, the four navigation lists above it, the sort actions and the
// grid's pop-up menu. The main window places it, forwards its clock and its operations to
// it, and shows the menus it offers. GUI thread only.
//
// Bind makes it the listener of the session object's visitor events (removal, immediate
// redraw, property and trusted-visitor changes, the flag query) until it is destroyed.
// The change of the current visitor runs steps across several panes in order, so the
// window's CurrentVisitorChange binds it and calls ShowCurrentVisitor among them.
class VisitorListPanel : public QWidget {
    Q_OBJECT

public:
    // The list reaches the chat workspace and the record pane through the window's
    // services; without them (a list on its own) it only shows, sorts and picks. Notices
    // left null get a stand-in that does nothing.
    VisitorListPanel(BusinessAgent& agent, VisitorServices* services = nullptr,
                     VisitorNotices* notices = nullptr, QWidget* parent = nullptr);
    ~VisitorListPanel() override;

    void Bind(SessionEvents& events);
    // Registers the list's actions by name: the filter entry "过滤队列(&V)", the sort menu
    // "访客排序" (MainMenuItem_VisitorSort) and its actions, "配置多信息排序" (N49), "配置显示列"
    // (MainMenuItem_ShowGridRow), the auto-sort entry and the copy entries (Menu_CopyV_...).
    // The view-menu entries are hidden at design time, and so is the tool button
    // ToolButton_Filter ("显示队列"), registered by its owner, which opens the filter dialog.
    void RegisterControls(ControlRegistry& controls);

    // --- rows, by visitor ID and header text ---
    // The row of the visitor; -1 when it has none.
    int SelectQueueGridRowByVisitorID(const std::string& visitorId) const;
    std::string GetQueueGridCell(int row, const std::string& header) const;
    void SetQueueGridCell(int row, const std::string& header, const std::string& value);

    // --- redraws ---
    // The batched redraw of the queued visitors (the one-second clock calls it while the
    // session's grid-update queue holds an ID).
    void OnBatchUpdateGridDataImpl();
    // Redraws one visitor's row at once (a visitor without a row stays without one).
    void OnVisitorStateChangedImpl(Visitor* visitor);
    // The blink toggle of a chatting visitor (states 2, 18, 19).
    void SetVisitorGridRowOnChatComing(Visitor* visitor);
    // Writes the plain picture of a chatting visitor.
    void SetVisitorStateIcon(Visitor* visitor);
    // The operator answered the visitor: its attention flags go, the row shows plainly.
    void ResetVisitorNewMsgState(Visitor* visitor);
    // Keeps the grid's selection and the current visitor together: with nobody current the
    // selected row's visitor becomes current, else the current visitor's row is selected.
    void RestoreGridQueueSelectRow();
    // While the connection is lost the redraw removes no offline visitor; those kept are
    // queued again when it is restored.
    void SetConnectionLost(bool lost);
    // A pick of a visitor that shows chat activity was redrawn; the chat pane reads and
    // clears the flag.
    bool TakePickFlag();
    // The chat pane drew the visitor's chat: its "最后消息" cell shows the time of day
    // ("hh:mm" at UTC+8) of the last line received; the cell is left as it is while the
    // visitor has no such line or no row.
    void ShowLastMessageTime(const Visitor& visitor);
    // The draw of the blink toggle (a visitor's unanswered line picks one of two pictures).
    void SetBlinkEngine(std::mt19937 engine) { blink_ = engine; }
    // The session's accept action for a waiting visitor (picking it).
    void SetPickAction(std::function<void(Visitor*)> pick) { pick_ = std::move(pick); }
    // Whether the main tabs show the chat page (new-message counts reset on selection).
    void SetChatPageShown(bool shown) { chatPageShown_ = shown; }

    // --- columns ---
    // A column whose width is preset (IsPresetColumnWidth) shows as wide as its header and
    // usual content need at the grid's font; the layout read back gives it its preset width
    // again while the operator has not resized it, and the stretched last column its width
    // from the layout, so an unchanged layout is stored unchanged.
    void ApplyGridColumnLayout(const ColumnLayout& layout);
    ColumnLayout GetGridColumnLayout() const;
    // The important-customer column (shown in edition 1 only).
    void SetFlagColumnShown(bool shown);
    bool FlagColumnShown() const;
    // "配置显示列": the column dialog; applies and stores the layout on OK.
    void MainMenuItem_ShowGridRowClick();

    // --- filter ---
    void FilterQueueGrid();
    // "过滤队列": the state dialog, then the filter again.
    void MenuItem_FilterQueueClick();
    // The server's function switch 11_1: the dialog offers the browsing visitors.
    void SetPrivilege(bool privilege) { privilege_ = privilege; }
    // The operator choices of the filter combo, kept with the operator tree's.
    void AddOperatorEntry(const Operator& op);
    void RemoveOperatorEntry(const Operator& op);

    // --- sorting ---
    // Sorts by the column with that header (flipping the direction each time), or by the
    // stored key list for "多信息排序".
    void SortQueueGrid(const std::string& header);
    // "配置多信息排序": the key-list dialog; stores and sorts on OK.
    void N49Click();
    // The "访客排序" menu: "多信息排序" and the thirteen sort actions.
    QMenu* SortMenu() const { return sortMenu_; }
    const std::vector<QAction*>& SortActions() const { return sortActions_; }
    QAction* MultiSortAction() const { return multiSortAction_; }
    QAction* ConfigMultiSortAction() const { return configMultiSort_; }
    QAction* ConfigColumnsAction() const { return configColumns_; }
    QAction* FilterQueueAction() const { return filterQueue_; }
    // "当访客状态变化时自动进行排序".
    QAction* AutoSortAction() const { return autoSort_; }
    // The grid's pop-up menu (attached while a visitor is current); the chat actions of
    // the main window go here beside the copy menu.
    QMenu* GridPopupMenu() const { return popup_; }
    void CopyCell(const std::string& header);
    void Menu_CopyV_AllinfoClick();

    // --- navigation lists ---
    void ChangeNavagetionDate(Visitor* visitor);
    void RefreshNavigationCombos();
    // The visitor's line of the chatting list is built again (when it has one), so it shows
    // its unread count of now; the chatting combo takes the list's lines and selects the
    // visitor's (the heading when it has none). Nothing for null.
    void UpdateChatWithMeNavigation(Visitor* visitor);
    void Timer_ComboBoxFlashTimer();
    // Starts the navigation lists' flash unless it runs.
    void WakeComboFlash();
    TNavigationList& ChatWithMeList() { return chatWithMeList_; }
    TNavigationList& TransferList() { return transferList_; }
    TNavigationList& WaitingList() { return waitingList_; }
    // The colour a navigation combo shows now.
    QColor ComboColour(const QComboBox* combo) const;
    void ComboBox_ChatWithMeSelect(int line);
    void ComboBox_TransferChatSelect(int line);
    void ComboBox_WaitForSelect(int line);
    // "接受等待时间最长的对话": picks the visitor on the first line of the waiting list (the
    // one who asked first); enabled whenever the grid's menu pops up with such a line.
    void MenuItem_AcceptWaitForLongChatClick();
    QAction* AcceptLongestWaitingAction() const { return acceptLongest_; }

    // --- visitor events ---
    void OnVisitorDestroyedImpl(Visitor* visitor);
    void OnAutoRemoveOfflineVisitorImpl();
    void OnVisitorPropertyChangedImpl(Visitor* visitor);
    // The list's part of a change of the current visitor (null: none): read count, the
    // navigation lists' lines; and the grid's selection.
    void ShowCurrentVisitor(Visitor* visitor);
    // Selects the visitor's row when it has one shown.
    void SelectCurrentRow(const Visitor* visitor);
    void OnTrustfulVisitorChangedImpl(TrustfulVisitor* record);
    static void OnQueryFlagImpl(Visitor* visitor, int flag, bool& answer);

    // --- grid events ---
    void ClickRow(int proxyRow);
    // The grid's menu, asked for by a right click at `at` (viewport coordinates) or by the
    // menu key: the row's visitor becomes current first, so the entries are that visitor's.
    void ShowGridMenu(const QPoint& at);
    void DoubleClickRow(int proxyRow);
    void ArrowKeyReleased();
    void HeaderClicked(int column);

    // --- parts, for the main window and tests ---
    QTableView* View() const { return view_; }
    VisitorGridModel* Model() const { return model_; }
    VisitorFilterModel* Proxy() const { return proxy_; }
    NavigationCombo* ComboBox_ChatWithMe = nullptr;
    NavigationCombo* ComboBox_TransferChat = nullptr;
    NavigationCombo* ComboBox_WaitFor = nullptr;
    NavigationCombo* ComboBox_WaitForEvalue = nullptr;
    QComboBox* cbb_op_name = nullptr;
    QRadioButton* rb_all = nullptr;
    QRadioButton* rb_in_30 = nullptr;
    QRadioButton* rb_out_30 = nullptr;
    QRadioButton* rb_out_1 = nullptr;

signals:
    // Main-window steps the list asks for.
    void chatPageRequested();
    void visitorChatPageRequested();
    void firstNavigationItemRequested();

private:
    void BuildGrid();
    void BuildFilterPanel(QWidget* panel);
    void BuildCombos(QWidget* bar);
    void BuildMenus();
    VisitorGridContext Context() const;
    // Writes a visitor's row by its state; answers nothing, announces nothing.
    void RedrawRow(Visitor& visitor, int row, const VisitorGridContext& context);
    void RemoveVisitors(const std::vector<std::string>& ids);
    // The visitor's display name changed: its grid cell, its line in the navigation
    // combos, its chat tab and its transcript show the new one together.
    void FollowVisitorName(Visitor& visitor);
    bool BelongsToMe(const Visitor& visitor) const;
    Visitor* VisitorOfProxyRow(int proxyRow) const;
    Visitor* SelectedRowVisitor() const;
    // Selects the visitor's shown row; false when it has none.
    bool SelectRowOfVisitor(const Visitor& visitor);
    void SetComboColour(QComboBox* combo, const QColor& colour);
    // Gives the combo the list's lines (when they changed) and selects the line of `chosen`
    // (the heading for null or a visitor not in the list).
    void FillCombo(QComboBox* combo, const TNavigationList& list, const Visitor* chosen);
    TNavigationList& NavigationList(int kind);
    void SetSortMark(QAction* action);

    BusinessAgent& agent_;
    VisitorServices* services_;
    std::unique_ptr<VisitorNotices> ownNotices_;
    VisitorNotices* notices_;

    VisitorGridModel* model_ = nullptr;
    VisitorFilterModel* proxy_ = nullptr;
    QTableView* view_ = nullptr;
    QTimer* reFilter_ = nullptr;
    QTimer* comboFlash_ = nullptr;

    QMenu* sortMenu_ = nullptr;
    QActionGroup* sortGroup_ = nullptr;
    std::vector<QAction*> sortActions_;
    QAction* multiSortAction_ = nullptr;
    QAction* configMultiSort_ = nullptr;
    QAction* configColumns_ = nullptr;
    QAction* filterQueue_ = nullptr;
    QAction* autoSort_ = nullptr;
    QAction* acceptLongest_ = nullptr;
    std::vector<QAction*> copyActions_;
    QMenu* popup_ = nullptr;

    TNavigationList chatWithMeList_{TNavigationList::kChattingWithMe};
    TNavigationList transferList_{TNavigationList::kTransfers};
    TNavigationList waitingList_{TNavigationList::kRequesting};

    std::mt19937 blink_{std::random_device{}()};
    std::function<void(Visitor*)> pick_;
    std::set<std::string> keptOffline_;
    std::unordered_map<std::string, int>
        navigationOf_;  // visitor ID -> the list it is in  // removable visitors kept while the
                        // connection is lost
    int sortColumn_ = 1;
    // Per design column: the width the last layout gave it and the width it was shown at.
    std::array<int, kVisitorColumnCount> layoutWidths_{};
    std::array<int, kVisitorColumnCount> shownWidths_{};
    int stretchColumn_ = -1;
    bool sortAscending_ = false;
    bool connectionLost_ = false;
    bool pickFlag_ = false;
    bool privilege_ = true;
    bool chatPageShown_ = true;
    bool flashToggle_ = false;
    Util::EventBinding events_;
};

}  // namespace Kestrum::Velquin
