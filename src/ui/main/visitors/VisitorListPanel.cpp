/*
 * Builds and runs the visitor list panel: a bar of four navigation combos, the visitor grid with a
 * filter column beside it, and the sort, copy and column menus. Session events and batch passes
 * write rows into VisitorGridModel, announce them, and then have VisitorFilterModel refilter and,
 * when asked, resort. The grid's selection and the agent's current visitor are kept in step by
 * RestoreGridQueueSelectRow after each pass. navigationOf_ records which navigation list holds
 * each visitor, and the combos are refilled from those lists. A 400 ms timer colours combos that
 * need attention and stops once none does.
 */
#include "ui/main/visitors/VisitorListPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "config/EvalueConfig.h"
#include "config/GeneralConfig.h"
#include "config/TextList.h"
#include "config/ViewConfig.h"
#include "platform/DebugOutput.h"
#include "protocol/down/TrustfulVisitor.h"
#include "session/BusinessAgent.h"
#include "session/VisitorStates.h"
#include "ui/frame/ControlRegistry.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/main/visitors/TFilterForm.h"
#include "ui/main/visitors/TFrmConfigGridCols.h"
#include "ui/main/visitors/TFrm_MulSortConfig.h"
#include "ui/main/visitors/VisitorFilterModel.h"
#include "ui/main/visitors/VisitorGridDelegate.h"
#include "ui/main/visitors/VisitorGridModel.h"
#include "ui/util/NameText.h"
#include "util/Loger.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

// Also a sentinel: SortQueueGrid takes this caption in place of a column header and then sorts by
// the configured key list.
constexpr const char* kMultiSort = "多信息排序";
constexpr const char* kEveryone = "所有人";

// The resting background of every navigation combo; a combo returns to it when it is opened or no
// longer needs attention.
const QColor kWhite(255, 255, 255);
const QColor kAttention(255, 0, 0);
const QColor kEvaluationAttention(0, 163, 228);

// One entry of the sort menu: the action's object name, its caption, and the grid column header it
// sorts by.
struct SortActionInfo {
    const char* name;
    const char* caption;
    const char* header;
};
// The order matters: HeaderClicked finds the entries for the state, ID, name and count headers by
// their indices 0 to 3, and sortActions_ is filled in this same order.
constexpr SortActionInfo kSortActions[] = {
    {"ActionSortByState", "按访客状态", "状态"},
    {"ActionSortByID", "按访客ID", "访客ID"},
    {"ActionSortByName", "按访客姓名", "姓名"},
    {"ActionSortByCount", "按访问次数", "次数"},
    {"ActionSortByIP", "按IP地址", "IP地址"},
    {"ActionSortByArea", "按地理位置", "地理位置"},
    {"ActionSortByEnterTime", "按进入时刻", "进入时刻"},
    {"ActionSortByWaitTime", "按等待时间", "等待时间"},
    {"ActionSortByLastMsgTime", "按最后消息", "最后消息"},
    {"ActionSortByLeaveTime", "按离开时刻", "离开时刻"},
    {"ActionSortByOperator", "按接待的客服", "客服"},
    {"ActionSortByCurrentPage", "按当前访问页面", "最近访问页面"},
    {"ActionSortByLanguage", "按访客端语种排序", "语种"},
};

// Forwards the arrow keys released in the grid.
class ArrowKeyFilter : public QObject {
public:
    // panel_ must outlive the filter; the filter is parented to the panel, so Qt deletes it along
    // with the panel.
    ArrowKeyFilter(VisitorListPanel* panel, QObject* parent) : QObject(parent), panel_(panel) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Acts on release, not press, so the view has already moved its current row when the panel
        // reads the selection.
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) panel_->ArrowKeyReleased();
        }
        // The event is passed on, so the view still handles the keys itself.
        return QObject::eventFilter(watched, event);
    }

private:
    VisitorListPanel* panel_;
};

// Up and Down in a menu step over its disabled, hidden and separator entries to the next
// one that can be chosen, whatever the style would do, so Enter always triggers something.
class EnabledEntryKeys : public QObject {
public:
    // The filter is a child of the menu, so it is deleted with the menu.
    explicit EnabledEntryKeys(QMenu* menu) : QObject(menu), menu_(menu) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only Up and Down are taken over; every other key passes through to the menu untouched.
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Down && key != Qt::Key_Up) return QObject::eventFilter(watched, event);
        const QList<QAction*> entries = menu_->actions();
        const int n = static_cast<int>(entries.size());
        const int step = key == Qt::Key_Down ? 1 : -1;
        // With no active entry, at starts one step before the first entry (Down) or one step after
        // the last (Up), so the first step lands on the first or last entry.
        int at = static_cast<int>(entries.indexOf(menu_->activeAction()));
        if (at < 0) at = step > 0 ? -1 : n;
        // Tries at most n entries, so a menu in which nothing can be chosen ends the loop and
        // leaves the active entry as it was.
        for (int tried = 0; tried < n; ++tried) {
            // Wraps in both directions; the extra + n keeps the result non-negative. Example with
            // n = 5: Up from entry 0 gives ((0 - 1) % 5 + 5) % 5 = 4, and Down from entry 4 gives
            // 0.
            at = ((at + step) % n + n) % n;
            QAction* entry = entries[at];
            if (entry->isVisible() && entry->isEnabled() && !entry->isSeparator()) {
                menu_->setActiveAction(entry);
                break;
            }
        }
        // The key is always consumed, even when no entry was found, so the style's own stepping
        // never runs.
        return true;
    }

private:
    QMenu* menu_;
};

// Splits a navigation list's summary into the lines that FillCombo puts into a combo.
std::vector<std::string> Lines(const std::string& summary) {
    return AppConfig::SplitLines(summary);
}

}  // namespace

// A combo for navigation lists that tracks whether its list is open and refits the open list when
// its lines change.
NavigationCombo::NavigationCombo(QWidget* parent) : QComboBox(parent) {
    // The list keeps the height it opened with when lines come or go; a refill clears and
    // adds line by line, so the list is fitted once, after the refill.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model(), signal, this, [this] { RefitOpenList(); });
    // A model reset replaces every line at once and needs the same refit.
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { RefitOpenList(); });
}

// Does nothing while the list is closed; refitQueued_ folds the many row signals of one refill
// into a single queued refit.
void NavigationCombo::RefitOpenList() {
    if (!dropped_ || refitQueued_) return;
    refitQueued_ = true;
    // Queued, so it runs after the refill has added its last line; an immediate re-show would
    // measure a half-built list.
    QMetaObject::invokeMethod(
        this,
        [this] {
            refitQueued_ = false;
            // Showing the open list again measures its lines and places it anew.
            if (dropped_ && view()->isVisible()) QComboBox::showPopup();
        },
        Qt::QueuedConnection);
}

// dropped_ is set before the signal, so a handler of droppedDown already sees the list as open.
void NavigationCombo::showPopup() {
    dropped_ = true;
    emit droppedDown();
    QComboBox::showPopup();
}

void NavigationCombo::hidePopup() {
    // dropped_ is cleared only after the base class has closed the list; the signal then lets the
    // flash re-colour a combo it had kept white while open.
    QComboBox::hidePopup();
    dropped_ = false;
    emit attentionMayChange();
}

void NavigationCombo::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // The flash checks isEnabled for the evaluation combo, so a change of enabled state may change
    // that combo's colour.
    if (event->type() == QEvent::EnabledChange) emit attentionMayChange();
}

VisitorListPanel::VisitorListPanel(BusinessAgent& agent, VisitorServices* services,
                                   VisitorNotices* notices, QWidget* parent)
    : QWidget(parent), agent_(agent), services_(services) {
    // With no notices supplied the panel owns a NullNotices, so notices_ is never null and later
    // calls to it need no check.
    if (!notices) {
        ownNotices_ = std::make_unique<NullNotices>();
        notices = ownNotices_.get();
    }
    notices_ = notices;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    // The combo bar sits above the grid row that holds the grid and the filter column.
    BuildCombos(bar);
    layout->addWidget(bar);
    auto* body = new QHBoxLayout;
    // BuildGrid creates view_, so it must run before view_ is added to the layout.
    BuildGrid();
    body->addWidget(view_, 1);
    auto* filterPanel = new QWidget(this);
    BuildFilterPanel(filterPanel);
    // The filter scrolls when the grid is made low, so the chat below keeps the room the
    // operator gives it; the grid's own minimum is then what bounds the splitter.
    auto* filterScroll = new QScrollArea(this);
    filterScroll->setObjectName(QStringLiteral("pnl_visitor_filter_scroll"));
    filterScroll->setFrameShape(QFrame::NoFrame);
    filterScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filterScroll->setWidgetResizable(true);
    filterScroll->setWidget(filterPanel);
    // Fixed at the panel's preferred width plus the vertical scroll bar's, so the bar can appear
    // without squeezing the filter controls or calling for a horizontal bar, which is turned off.
    filterScroll->setFixedWidth(filterPanel->sizeHint().width() +
                                filterScroll->verticalScrollBar()->sizeHint().width());
    body->addWidget(filterScroll);
    layout->addLayout(body, 1);
    // The menus go last because their entries reach into the combos built above.
    BuildMenus();

    // Restores the operator's saved column order and widths from the general configuration.
    ApplyGridColumnLayout(
        ParseColumnLayout(AppConfig::GeneralConfig::Instance().GetMinFormGridColTitle()));
    // The flag column shows only in edition 1; in other editions it stays hidden.
    SetFlagColumnShown(AppConfig::GeneralConfig::Instance().GetCurProgameVer() == 1);
    RefreshNavigationCombos();
    // Sets the filter once at start, so the proxy holds settings before any rows arrive.
    FilterQueueGrid();
}

VisitorListPanel::~VisitorListPanel() = default;

void VisitorListPanel::BuildGrid() {
    // Rows live in the source model; the view sees them only through the proxy, so row numbers
    // from the view are proxy rows and must be mapped before the model is asked.
    model_ = new VisitorGridModel(&agent_, this);
    proxy_ = new VisitorFilterModel(this);
    proxy_->SetGridModel(model_);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("AdvColumnGrid_Queue"));
    view_->setAccessibleName(QString::fromUtf8("访客列表"));
    // A row that goes (its visitor removed, or hidden by the filter) takes the grid's
    // selection and focus with it. Left to itself the view would select a neighbouring row
    // in its place, a visitor nobody chose. Connected before the view's own handler, so
    // the view finds nothing to move.
    connect(proxy_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                // The selection model may not exist yet when the proxy first removes rows, hence
                // the null check.
                QItemSelectionModel* selection = view_->selectionModel();
                const QModelIndex focused = selection ? selection->currentIndex() : QModelIndex();
                // The row is compared within the same parent, so only a removal that covers the
                // focused row clears the selection.
                if (focused.isValid() && focused.parent() == parent && focused.row() >= first &&
                    focused.row() <= last)
                    selection->clear();
            });
    // Set only after the handler above is connected, which is what makes that handler run first.
    view_->setModel(proxy_);
    view_->setItemDelegate(new VisitorGridDelegate(view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(20);
    view_->setIconSize(QSize(16, 16));
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(5);
    // Each column starts at its design width; ApplyGridColumnLayout later replaces these with the
    // saved layout.
    for (int column = 0; column < kVisitorColumnCount; ++column)
        header->resizeSection(column, VisitorColumnDesignWidth(column));
    header->setSortIndicatorShown(true);
    // The indicator starts on sortColumn_, descending, before anything has been sorted.
    header->setSortIndicator(sortColumn_, Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(column); });
    // clicked and doubleClicked give proxy rows; ClickRow and DoubleClickRow map them through
    // VisitorOfProxyRow.
    connect(view_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ClickRow(index.row()); });
    connect(view_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { DoubleClickRow(index.row()); });
    // Installed on the view itself, which receives the key events of the grid.
    view_->installEventFilter(new ArrowKeyFilter(this, this));
    // The menu is asked for always; ShowGridMenu decides whether there is one.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowGridMenu(at); });
}

void VisitorListPanel::BuildFilterPanel(QWidget* panel) {
    panel->setObjectName(QStringLiteral("pnl_visitor_filter"));
    auto* layout = new QVBoxLayout(panel);
    // The label's buddy is the combo, so the label's mnemonic moves focus to it.
    auto* label = new QLabel(QString::fromUtf8("客服过滤"), panel);
    cbb_op_name = new QComboBox(panel);
    // The operator can type a name that is not a line; NoInsert keeps typed text out of the list,
    // and FilterQueueGrid filters by that text.
    cbb_op_name->setEditable(true);
    cbb_op_name->setInsertPolicy(QComboBox::NoInsert);
    // Its lines are whole names: a long one is elided in the box (its tooltip reads it) and
    // does not widen the panel.
    cbb_op_name->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbb_op_name->setMinimumContentsLength(8);
    cbb_op_name->addItem(QString::fromUtf8(kEveryone));
    cbb_op_name->setCurrentIndex(0);
    label->setBuddy(cbb_op_name);
    cbb_op_name->setAccessibleName(QString::fromUtf8("客服过滤"));
    layout->addWidget(label);
    layout->addWidget(cbb_op_name);
    auto* group = new QGroupBox(QString::fromUtf8("对话时长"), panel);
    auto* groupLayout = new QVBoxLayout(group);
    rb_all = new QRadioButton(QString::fromUtf8("所有"), group);
    rb_in_30 = new QRadioButton(QString::fromUtf8("30分钟以内"), group);
    rb_out_30 = new QRadioButton(QString::fromUtf8("30分钟以上"), group);
    rb_out_1 = new QRadioButton(QString::fromUtf8("1小时以上"), group);
    // Exactly one time button is checked at any moment, and "all" is the start.
    rb_all->setChecked(true);
    for (QRadioButton* button : {rb_all, rb_in_30, rb_out_30, rb_out_1}) {
        groupLayout->addWidget(button);
        // clicked, not toggled, so one change of choice refilters once and not for both the
        // unchecked and the checked button.
        connect(button, &QRadioButton::clicked, this, [this] { FilterQueueGrid(); });
    }
    layout->addWidget(group);
    layout->addStretch(1);
    connect(cbb_op_name, &QComboBox::currentIndexChanged, this, [this] { FilterQueueGrid(); });
    // Both signals are needed: choosing a line changes the index, while typing changes only the
    // text.
    connect(cbb_op_name, &QComboBox::editTextChanged, this, [this] { FilterQueueGrid(); });
    // The time window slides with the clock.
    reFilter_ = new QTimer(this);
    // Once a minute, so a visitor moves across the 30-minute and one-hour limits without any other
    // event.
    reFilter_->setInterval(60000);
    reFilter_->setTimerType(Qt::VeryCoarseTimer);  // wakes with the window's clock
    connect(reFilter_, &QTimer::timeout, this, [this] { FilterQueueGrid(); });
    reFilter_->start();
}

void VisitorListPanel::BuildCombos(QWidget* bar) {
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each combo starts with its heading line only, and every change of its lines or state may
    // start the flash.
    auto make = [&](const char* name, const char* heading) {
        auto* combo = new NavigationCombo(bar);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMaxVisibleItems(15);
        combo->addItem(QString::fromUtf8(heading));
        // The accessible name is the heading without its count part, so a screen reader's name
        // does not change as the count does.
        combo->setAccessibleName(QString::fromUtf8(heading).section(QLatin1Char('('), 0, 0));
        combo->setAutoFillBackground(true);
        connect(combo, &NavigationCombo::droppedDown, this,
                [this, combo] { SetComboColour(combo, kWhite); });
        connect(combo, &NavigationCombo::attentionMayChange, this, [this] { WakeComboFlash(); });
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(combo->model(), signal, this, [this] { WakeComboFlash(); });
        connect(combo->model(), &QAbstractItemModel::dataChanged, this,
                [this] { WakeComboFlash(); });
        layout->addWidget(combo, 1);
        return combo;
    };
    ComboBox_ChatWithMe = make("ComboBox_ChatWithMe", "与我对话的访客(0个)");
    ComboBox_TransferChat = make("ComboBox_TransferChat", "未处理的对话传送请求(0个)");
    ComboBox_WaitFor = make("ComboBox_WaitFor", "请求对话的访客(0个)");
    ComboBox_WaitForEvalue = make("ComboBox_WaitForEvalue", "等待我评估的访客(0个)");
    // activated fires only on the operator's choice, not on the setCurrentIndex calls of FillCombo
    // or ShowCurrentVisitor, so refills never open a chat.
    connect(ComboBox_ChatWithMe, &QComboBox::activated, this,
            [this](int line) { ComboBox_ChatWithMeSelect(line); });
    connect(ComboBox_TransferChat, &QComboBox::activated, this,
            [this](int line) { ComboBox_TransferChatSelect(line); });
    connect(ComboBox_WaitFor, &QComboBox::activated, this,
            [this](int line) { ComboBox_WaitForSelect(line); });
    for (QComboBox* combo :
         {static_cast<QComboBox*>(ComboBox_ChatWithMe),
          static_cast<QComboBox*>(ComboBox_TransferChat), static_cast<QComboBox*>(ComboBox_WaitFor),
          static_cast<QComboBox*>(ComboBox_WaitForEvalue)})
        combo->setProperty("velquinColour", kWhite);
    // Created stopped; WakeComboFlash starts it.
    comboFlash_ = new QTimer(this);
    comboFlash_->setInterval(400);
    connect(comboFlash_, &QTimer::timeout, this, [this] { Timer_ComboBoxFlashTimer(); });
}

// Safe to call before BuildCombos has created the timer, because of the null check.
void VisitorListPanel::WakeComboFlash() {
    // The flash runs only while a list asks for attention: an idle console has no timer
    // waking it for nothing.
    if (comboFlash_ && !comboFlash_->isActive()) comboFlash_->start();
}

void VisitorListPanel::BuildMenus() {
    // Exactly one sort entry is checked: the action group is exclusive by default.
    sortMenu_ = new QMenu(QString::fromUtf8("访客排序"), this);
    sortGroup_ = new QActionGroup(this);
    multiSortAction_ = sortMenu_->addAction(QString::fromUtf8(kMultiSort));
    multiSortAction_->setObjectName(QStringLiteral("MainMenuItem_MultMsgSort"));
    multiSortAction_->setCheckable(true);
    sortGroup_->addAction(multiSortAction_);
    // Triggering a checkable grouped action checks it, so the multi-sort entry needs no
    // SetSortMark.
    connect(multiSortAction_, &QAction::triggered, this, [this] { SortQueueGrid(kMultiSort); });
    for (const SortActionInfo& info : kSortActions) {
        QAction* action = sortMenu_->addAction(QString::fromUtf8(info.caption));
        action->setObjectName(QString::fromLatin1(info.name));
        action->setCheckable(true);
        sortGroup_->addAction(action);
        // The header is copied into the lambda as a std::string, so the handler does not rely on
        // the table's pointer.
        const std::string header = info.header;
        connect(action, &QAction::triggered, this, [this, action, header] {
            SetSortMark(action);
            SortQueueGrid(header);
        });
        sortActions_.push_back(action);
    }
    // The first entry, sort by state, starts checked.
    sortActions_.front()->setChecked(true);
    sortMenu_->menuAction()->setObjectName(QStringLiteral("MainMenuItem_VisitorSort"));
    configMultiSort_ = new QAction(QString::fromUtf8("配置多信息排序"), this);
    configMultiSort_->setObjectName(QStringLiteral("N49"));
    connect(configMultiSort_, &QAction::triggered, this, [this] { N49Click(); });
    configColumns_ = new QAction(QString::fromUtf8("配置显示列"), this);
    configColumns_->setObjectName(QStringLiteral("MainMenuItem_ShowGridRow"));
    connect(configColumns_, &QAction::triggered, this, [this] { MainMenuItem_ShowGridRowClick(); });
    filterQueue_ = new QAction(QString::fromUtf8("过滤队列(&V)"), this);
    filterQueue_->setObjectName(QStringLiteral("MenuItem_FilterQueue"));
    connect(filterQueue_, &QAction::triggered, this, [this] { MenuItem_FilterQueueClick(); });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu_SendUpMessage"));
    popup_->installEventFilter(new EnabledEntryKeys(popup_));
    QMenu* copy = popup_->addMenu(QString::fromUtf8("复制访客信息"));
    // The edition decides which copy entries are visible: login name in edition 2, ID number and
    // phone in edition 1, the rest in all.
    const int edition = AppConfig::GeneralConfig::Instance().GetCurProgameVer();
    auto copyEntry = [&](const char* name, const char* caption, const char* header, bool shown) {
        QAction* action = copy->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setVisible(shown);
        const std::string h = header;
        // The phone entry copies the cell under the header it is given here, which differs from
        // its caption.
        connect(action, &QAction::triggered, this, [this, h] { CopyCell(h); });
        copyActions_.push_back(action);
    };
    copyEntry("Menu_CopyV_Name", "访客姓名", "姓名", true);
    copyEntry("Menu_CopyV_RecordID", "记录ID", "记录ID", true);
    copyEntry("Menu_CopyV_LoginName", "登录名", "登录名", edition == 2);
    copyEntry("Menu_CopyV_Num", "证件号码", "证件号码", edition == 1);
    copyEntry("Menu_CopyV_PhoneNumber", "电话号码", "手机号码", edition == 1);
    copyEntry("Menu_CopyV_IP", "IP地址", "IP地址", true);
    QAction* all = copy->addAction(QString::fromUtf8("所有信息"));
    all->setObjectName(QStringLiteral("Menu_CopyV_Allinfo"));
    // "All information" is kept with the copy entries so RegisterControls registers it too.
    copyActions_.push_back(all);
    connect(all, &QAction::triggered, this, [this] { Menu_CopyV_AllinfoClick(); });
    autoSort_ = popup_->addAction(QString::fromUtf8("当访客状态变化时自动进行排序"));
    autoSort_->setObjectName(QStringLiteral("MenuItem_GridAutoSort"));
    autoSort_->setCheckable(true);
    // Placed among the chat operations by the window.
    acceptLongest_ = new QAction(QString::fromUtf8("接受等待时间最长的对话"), this);
    acceptLongest_->setObjectName(QStringLiteral("MenuItem_AcceptWaitForLongChat"));
    connect(acceptLongest_, &QAction::triggered, this,
            [this] { MenuItem_AcceptWaitForLongChatClick(); });
    // The accept entry is enabled only when the waiting combo has a line besides its heading; the
    // state is refreshed each time the grid menu opens.
    connect(popup_, &QMenu::aboutToShow, this,
            [this] { acceptLongest_->setEnabled(ComboBox_WaitFor->count() > 1); });
}

void VisitorListPanel::RegisterControls(ControlRegistry& controls) {
    // Registered by object name, so other code finds these actions through the registry and not
    // through the panel.
    std::vector<QAction*> own = {filterQueue_,     sortMenu_->menuAction(), multiSortAction_,
                                 configMultiSort_, configColumns_,          autoSort_,
                                 acceptLongest_};
    own.insert(own.end(), sortActions_.begin(), sortActions_.end());
    own.insert(own.end(), copyActions_.begin(), copyActions_.end());
    for (QAction* action : own) controls.Register(action->objectName().toStdString(), action);
    // The view menu's entries of the list and the tool button "显示队列" are hidden until
    // the operator's rights show them.
    for (const char* name : {"MenuItem_FilterQueue", "MainMenuItem_VisitorSort", "N49",
                             "MainMenuItem_ShowGridRow", "ToolButton_Filter"})
        controls.DesignShow(name, false);
    // The tool button is not one of the panel's actions; the registry runs the filter dialog when
    // it fires.
    controls.OnTriggered("ToolButton_Filter", [this] { MenuItem_FilterQueueClick(); });
}

// events_ holds the bindings, so the handlers stay bound for as long as the panel lives.
void VisitorListPanel::Bind(SessionEvents& events) {
    events_.Bind(events.VisitorDestroyed, [this](Visitor* v) { OnVisitorDestroyedImpl(v); });
    events_.Bind(events.AutoRemoveOfflineVisitor, [this] { OnAutoRemoveOfflineVisitorImpl(); });
    events_.Bind(events.VisitorStateChanged, [this](Visitor* v) { OnVisitorStateChangedImpl(v); });
    events_.Bind(events.VisitorPropertyChanged,
                 [this](Visitor* v) { OnVisitorPropertyChangedImpl(v); });
    events_.Bind(events.TrustfulVisitorChanged,
                 [this](TrustfulVisitor* record) { OnTrustfulVisitorChangedImpl(record); });
    events_.Bind(events.QueryFlag, &VisitorListPanel::OnQueryFlagImpl);
}

// --- rows ---

int VisitorListPanel::SelectQueueGridRowByVisitorID(const std::string& visitorId) const {
    // Answers the source-model row, -1 when the visitor has none; nothing is selected here,
    // whatever the name suggests.
    return model_->RowOf(visitorId);
}

std::string VisitorListPanel::GetQueueGridCell(int row, const std::string& header) const {
    return model_->Cell(row, header);
}

void VisitorListPanel::SetQueueGridCell(int row, const std::string& header,
                                        const std::string& value) {
    // Writes through the model, which also announces the cell; an unknown row or header changes
    // nothing.
    model_->SetCell(row, header, value);
}

// A snapshot taken once per pass: edition, trust threshold and flag column state stay fixed while
// the rows of that pass are written.
VisitorGridContext VisitorListPanel::Context() const {
    VisitorGridContext context;
    context.Edition = AppConfig::GeneralConfig::Instance().GetCurProgameVer();
    context.TrustLevelThreshold = agent_.TrustLevelThreshold;
    context.FlagColumnShown = FlagColumnShown();
    // Captures this; the context must not outlive the panel.
    context.FindOperator = [this](const std::string& id) -> const Operator* {
        return agent_.FindOperator(id);
    };
    return context;
}

// Writes one row and takes its side effects, but announces nothing: callers gather rows and call
// RowsChanged themselves.
void VisitorListPanel::RedrawRow(Visitor& visitor, int row, const VisitorGridContext& context) {
    VisitorRow* target = model_->MutableRow(row);
    if (!target) return;
    RowWriteEffects effects;
    // The name is copied before the write, so a change that the write brings can be detected
    // afterwards.
    const std::string name(target->Cells[VisitorCol::Name]);
    VisitorStateToGrid(visitor, *target, context, effects);
    // A name the server's messages brought: the chat tab and transcript follow the row.
    if (services_ && target->Cells[VisitorCol::Name] != name) services_->ShowVisitorName(visitor);
    // Each redraw also moves the visitor between navigation lists to match its new state.
    ChangeNavagetionDate(&visitor);
    // pickFlag_ only ever goes true here; TakePickFlag reads it and resets it.
    if (effects.PickFlag) pickFlag_ = true;
    if (effects.EndCoBrowse && services_) services_->EndCoBrowse(visitor.ID);
}

// True when the own operator led any past chat or the current chat. With no own operator, or one
// with an empty ID, it is false.
bool VisitorListPanel::BelongsToMe(const Visitor& visitor) const {
    const Operator* me = agent_.GetOwnOperator();
    if (!me || me->OperatorID.empty()) return false;
    auto mine = [&](const ChattingActivity* chat) {
        const Operator* op = chat ? chat->GetOp() : nullptr;
        // Compared by operator ID, not by pointer.
        return op && op->OperatorID == me->OperatorID;
    };
    for (const ChattingActivity* chat : visitor.PastChats)
        if (mine(chat)) return true;
    return mine(visitor.CurChat);
}

// Drains agent_.GridUpdateCache in one pass: it adds, redraws and removes rows, then refilters,
// restores the selection and empties the cache.
void VisitorListPanel::OnBatchUpdateGridDataImpl() {
    QElapsedTimer elapsed;
    elapsed.start();
    // Runs even when the cache is empty, before the early return.
    if (services_) services_->ShowFirstDetailsPage();
    TGridUpdateCacheList& cache = agent_.GridUpdateCache;
    if (cache.Count() == 0) return;
    // A copy of the IDs, so the loop does not depend on the cache while it runs.
    const std::vector<std::string> ids = cache.Items();
    std::vector<int> touched;
    std::vector<std::string> removals;
    // One context serves the whole pass.
    const VisitorGridContext context = Context();
    Platform::DebugOutput("开始更新Grid: vid数 =" + std::to_string(ids.size()) + " 个");
    try {
        // The current visitor's chat tab opens before the others of the pass: the first tab
        // to open becomes current, and a pass with several new chats must not take the
        // operator away from the visitor looked at.
        Visitor* current = agent_.GetCurVisitor();
        if (services_ && current && VisitorStates::OpensChatTab(current->GetState()) &&
            std::find(ids.begin(), ids.end(), current->ID) != ids.end())
            services_->EnsureVisitorChatTab(*current);
        for (const std::string& id : ids) {
            try {
                Visitor* v = agent_.FindVisitor(id);
                if (!v) continue;
                if (VisitorStates::OpensChatTab(v->GetState())) {
                    if (services_) services_->EnsureVisitorChatTab(*v);
                    v = agent_.FindVisitor(id);  // the chat page may have acted on it
                    if (!v) continue;
                }
                int row = model_->RowOf(id);
                const bool offline = v->GetState() == VisitorStates::kOffline;
                // The visitor goes only when offline, led by no chat of this operator, and allowed
                // by the agent; an offline visitor who belongs to the operator keeps its row.
                if ((row >= 0 || offline) && offline && !BelongsToMe(*v) &&
                    agent_.CanRemoveOfflineVisitor(v)) {
                    if (!connectionLost_) {
                        Platform::DebugOutput("开始删除访客:" + id);
                        // Removal waits until after the loop: removing rows here would shift the
                        // model rows already stored in touched, and RowsChanged would then
                        // announce the wrong rows.
                        removals.push_back(id);
                        continue;
                    }
                    // Everybody is offline while the connection is lost; they go only if
                    // still offline after the relogin.
                    keptOffline_.insert(id);
                }
                // Only a visitor who is not offline gets a new row; an offline visitor without a
                // row is skipped below.
                if (row < 0 && !offline) {
                    Platform::DebugOutput("开始增加访客:" + id);
                    row = model_->AddRow(id);
                    Platform::DebugOutput("写入访客IDSetCellString");
                }
                if (row < 0) continue;
                Platform::DebugOutput("访客:" + id +
                                      ",更新时的状态:" + std::to_string(v->GetState()));
                // The row is recorded before the redraw, so it is announced even when the redraw
                // throws partway through.
                touched.push_back(row);
                try {
                    RedrawRow(*v, row, context);
                } catch (const std::exception& e) {
                    Platform::DebugOutput("VisitorStateToGrid出错");
                    Log().Error("TMainForm::OnBatchUpdateGridDataImpl", e.what());
                }
            } catch (const std::exception& e) {
                // Only this visitor's step is lost: the pass goes on with the next.
                Platform::DebugOutput(std::string("OnBatchUpdateGridDataImpl出错") + e.what());
                Log().Error("TMainForm::OnBatchUpdateGridDataImpl", e.what());
            }
        }
        // One announcement for the whole pass; RowsChanged groups the rows into contiguous ranges.
        model_->RowsChanged(touched);
        RemoveVisitors(removals);
        // The combos are refilled after the removals, so they no longer list the removed visitors.
        RefreshNavigationCombos();
    } catch (const std::exception& e) {
        Platform::DebugOutput(std::string("OnBatchUpdateGridDataImpl出错") + e.what());
        Log().Error("TMainForm::OnBatchUpdateGridDataImpl", e.what());
    }
    try {
        // Runs even when the pass above failed, so the proxy still matches whatever rows were
        // written.
        proxy_->Refilter();
        if (autoSort_->isChecked()) proxy_->Resort();
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnBatchUpdateGridDataImpl-2", e.what());
    }
    // Cleared only after the pass, so IDs that were not reached because of an error are dropped as
    // well.
    cache.Clear();
    RestoreGridQueueSelectRow();
    Platform::DebugOutput("OnBatchUpdateGridDataImpl() 执行耗时" +
                          std::to_string(elapsed.elapsed()) + " ms");
}

// Forgets the visitors everywhere the panel holds them, then removes their rows, then asks the
// agent to erase them.
void VisitorListPanel::RemoveVisitors(const std::vector<std::string>& ids) {
    if (ids.empty()) return;
    for (const std::string& id : ids) {
        if (Visitor* v = agent_.FindVisitor(id)) {
            // Only a visitor the agent still knows can be taken out of the navigation lists;
            // keptOffline_ is cleared for every ID.
            chatWithMeList_.RemoveVisitor(v);
            transferList_.RemoveVisitor(v);
            waitingList_.RemoveVisitor(v);
            navigationOf_.erase(v->ID);
        }
        keptOffline_.erase(id);
    }
    // The rows go before the visitors, so nothing shows a visitor that is gone.
    model_->RemoveRows(ids);
    for (const std::string& id : ids) {
        try {
            // Each erase has its own try, so one failure does not keep the rest in place.
            agent_.EraseVisitor(id);
        } catch (const std::exception& e) {
            Log().Error("TMainForm::OnAutoRemoveOfflineVisitorImpl", e.what());
        }
    }
}

// Redraws one visitor's row when it has one, then refilters, because the new state may move the
// row in or out of the filter.
void VisitorListPanel::OnVisitorStateChangedImpl(Visitor* visitor) {
    if (!visitor) return;
    Platform::DebugOutput("OnVisitorStateChangedImpl");
    try {
        const int row = model_->RowOf(visitor->ID);
        if (row >= 0) {
            RedrawRow(*visitor, row, Context());
            model_->RowsChanged({row});
        }
        proxy_->Refilter();
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnVisitorStateChangedImpl", e.what());
    }
    RestoreGridQueueSelectRow();
}

void VisitorListPanel::SetVisitorGridRowOnChatComing(Visitor* visitor) {
    if (!visitor) return;
    const int row = model_->RowOf(visitor->ID);
    VisitorRow* target = model_->MutableRow(row);
    if (!target) return;
    // The redraw picks a random digit from 0 to 9 each time the picture callback is invoked.
    std::uniform_int_distribution<int> zeroToNine(0, 9);
    const int next =
        NextBlinkPicture(*visitor, target->Picture, [&] { return zeroToNine(blink_); });
    // Only column 0, the state picture, is announced, and only when the picture really changed.
    if (next == target->Picture) return;
    target->Picture = next;
    emit model_->dataChanged(model_->index(row, 0), model_->index(row, 0));
}

void VisitorListPanel::SetVisitorStateIcon(Visitor* visitor) {
    if (!visitor) return;
    // A negative plain picture means the state has none, and the row keeps the one it shows.
    const int plain = PlainChatPicture(visitor->GetState(), visitor->Inserted);
    const int row = model_->RowOf(visitor->ID);
    VisitorRow* target = model_->MutableRow(row);
    if (plain < 0 || !target || target->Picture == plain) return;
    target->Picture = plain;
    emit model_->dataChanged(model_->index(row, 0), model_->index(row, 0));
}

void VisitorListPanel::ResetVisitorNewMsgState(Visitor* visitor) {
    if (!visitor) return;
    visitor->UnansweredLine = false;
    visitor->NewChat = false;
    visitor->NewMessageCount = 0;
    // -1 marks that no unanswered line is pending for either time.
    visitor->UnansweredSince = -1;
    visitor->UnansweredSince2 = -1;
    // The row is redrawn first and then given its plain icon, so any blink picture chosen by the
    // redraw is replaced.
    OnVisitorStateChangedImpl(visitor);
    SetVisitorStateIcon(visitor);
}

Visitor* VisitorListPanel::VisitorOfProxyRow(int proxyRow) const {
    // Bounds-checked against the proxy, so a stale row from a signal answers nullptr and not
    // another visitor.
    if (proxyRow < 0 || proxyRow >= proxy_->rowCount()) return nullptr;
    const QModelIndex source = proxy_->mapToSource(proxy_->index(proxyRow, 0));
    const VisitorRow* row = model_->Row(source.row());
    return row ? agent_.FindVisitor(row->VisitorId()) : nullptr;
}

Visitor* VisitorListPanel::SelectedRowVisitor() const {
    const QModelIndex current = view_->selectionModel()->currentIndex();
    // A current index alone is not enough: the row must also be selected. After the panel clears
    // the selection, no visitor is answered.
    if (!current.isValid() || !view_->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return nullptr;
    return VisitorOfProxyRow(current.row());
}

bool VisitorListPanel::SelectRowOfVisitor(const Visitor& visitor) {
    const int row = model_->RowOf(visitor.ID);
    if (row < 0) return false;
    // An invalid proxy index means the row is filtered out; nothing is selected then and false is
    // answered.
    const QModelIndex index = proxy_->mapFromSource(model_->index(row, 0));
    if (!index.isValid()) return false;
    // Selecting through the selection model emits no clicked signal, so ClickRow does not run and
    // the agent's current visitor is left as it is.
    view_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void VisitorListPanel::RestoreGridQueueSelectRow() {
    try {
        // With nobody current the selected row's visitor becomes current (a header click
        // let it go until this pass); otherwise the selection goes to the current visitor.
        Visitor* selected = SelectedRowVisitor();
        Visitor* current = agent_.GetCurVisitor();
        if (!current) {
            // The agent follows the grid's selection only when it has no current visitor of its
            // own.
            if (selected) agent_.SetCurVisitor(selected);
            return;
        }
        // Otherwise the grid follows the agent; a current visitor whose row is filtered out leaves
        // the selection unchanged.
        if (current != selected) SelectCurrentRow(current);
    } catch (const std::exception& e) {
        Log().Debug("TMainForm::RestoreGridQueueSelectRow", e.what());
    }
}

void VisitorListPanel::SetConnectionLost(bool lost) {
    connectionLost_ = lost;
    // Going offline only sets the flag; kept visitors are dealt with on the way back online.
    if (lost) return;
    // Each kept visitor goes back into the update cache, so the next batch pass checks it again
    // with connectionLost_ false and removes it if it is still offline.
    for (const std::string& id : keptOffline_) agent_.GridUpdateCache.Add(id);
    keptOffline_.clear();
}

bool VisitorListPanel::TakePickFlag() {
    // Answers whether a redraw has asked for a pick since the last call, and clears the request.
    return std::exchange(pickFlag_, false);
}

void VisitorListPanel::ShowLastMessageTime(const Visitor& visitor) {
    // -1 means the visitor has no last line, and the cell keeps its text.
    if (visitor.LastLineTime == -1) return;
    const int row = model_->RowOf(visitor.ID);
    if (row >= 0) model_->SetCell(row, "最后消息", ServerClockText(visitor.LastLineTime));
}

// --- columns ---

namespace {

// Order[p] is the logical column at visual position p; a hidden column is given width 0. Example:
// with column 5 dragged to position 2, Order[2] = 5.
GridColumns ReadColumns(const QHeaderView* header) {
    GridColumns columns;
    for (int position = 0; position < kVisitorColumnCount; ++position)
        columns.Order[position] = header->logicalIndex(position);
    for (int column = 0; column < kVisitorColumnCount; ++column)
        columns.Widths[column] = header->isSectionHidden(column) ? 0 : header->sectionSize(column);
    return columns;
}

// The width a column needs for its header (with the sort mark) and its usual content at
// the grid's font.
int FittingColumnWidth(const QHeaderView& header, const QTableView& view, int column) {
    // Room for the sort arrow and the section's padding beside the header text.
    constexpr int kSortMarkAndMargins = 28;
    constexpr int kCellMargins = 12;
    const int headerWidth = header.fontMetrics().horizontalAdvance(
                                QString::fromStdString(VisitorColumnHeader(column))) +
                            kSortMarkAndMargins;
    const std::string_view sample = ColumnSampleText(column);
    // A column with no sample text is fitted by its header alone. Example: header text 40 px gives
    // 68, sample 50 px gives 62, and the answer is 68.
    const int sampleWidth = sample.empty()
                                ? 0
                                : view.fontMetrics().horizontalAdvance(QString::fromUtf8(
                                      sample.data(), static_cast<qsizetype>(sample.size()))) +
                                      kCellMargins;
    return std::max(headerWidth, sampleWidth);
}

}  // namespace

void VisitorListPanel::ApplyGridColumnLayout(const ColumnLayout& layout) {
    QHeaderView* header = view_->horizontalHeader();
    // Stretch is turned off first, so the resizes below are not overridden by the last section
    // stretching.
    header->setStretchLastSection(false);
    const GridColumns next = ApplyColumnLayout(layout, ReadColumns(header));
    // Positions 0 and 1 are left out of the layout: their columns are neither moved nor resized
    // here.
    for (int position = 2; position < kVisitorColumnCount; ++position) {
        const int column = next.Order[position];
        const int from = header->visualIndex(column);
        // Positions are set from left to right, so each column is found at or after its target,
        // and the move leaves the positions already set in place.
        if (from != position) header->moveSection(from, position);
    }
    const ColumnLayout edition =
        ParseColumnLayout(AppConfig::GeneralConfig::Instance().GetAllGridColTitle());
    for (int position = 2; position < kVisitorColumnCount; ++position) {
        const int column = next.Order[position];
        const int width = next.Widths[column];
        // layoutWidths_ keeps the width the layout asked for; shownWidths_ keeps what the grid
        // shows. GetGridColumnLayout compares the two to tell an operator's drag from the widening
        // done here.
        layoutWidths_[column] = width;
        if (width > 0) {
            // Only a width still at its preset value is widened to fit. Example: preset 60 where
            // the header needs 80 shows 80, and a width the operator set is shown as set.
            const int shown = IsPresetColumnWidth(VisitorColumnHeader(column), width, edition)
                                  ? std::max(width, FittingColumnWidth(*header, *view_, column))
                                  : width;
            shownWidths_[column] = shown;
            header->setSectionHidden(column, false);
            header->resizeSection(column, shown);
        } else {
            shownWidths_[column] = 0;
            header->setSectionHidden(column, true);
        }
    }
    stretchColumn_ = next.StretchColumn;
    // A layout without a stretch column answers a negative StretchColumn, and no section
    // stretches.
    header->setStretchLastSection(next.StretchColumn >= 0);
}

ColumnLayout VisitorListPanel::GetGridColumnLayout() const {
    GridColumns columns = ReadColumns(view_->horizontalHeader());
    // A column the operator left as it was shown keeps the layout's width; the stretched
    // column's width follows the window, never the operator.
    for (int column = 2; column < kVisitorColumnCount; ++column) {
        const int width = columns.Widths[column];
        if (width > 0 && layoutWidths_[column] > 0 &&
            (width == shownWidths_[column] || column == stretchColumn_))
            columns.Widths[column] = layoutWidths_[column];
    }
    return ReadColumnLayout(columns);
}

void VisitorListPanel::SetFlagColumnShown(bool shown) {
    // Hidden and shown by section; showing sets the fixed width of 24.
    view_->horizontalHeader()->setSectionHidden(VisitorCol::Flag, !shown);
    if (shown) view_->horizontalHeader()->resizeSection(VisitorCol::Flag, 24);
}

bool VisitorListPanel::FlagColumnShown() const {
    const QHeaderView* header = view_->horizontalHeader();
    // A zero-width section counts as hidden too, so the flag logic and the sort dialog agree with
    // what the grid shows.
    return !header->isSectionHidden(VisitorCol::Flag) && header->sectionSize(VisitorCol::Flag) > 0;
}

void VisitorListPanel::MainMenuItem_ShowGridRowClick() {
    ColumnLayout layout = GetGridColumnLayout();
    auto& general = AppConfig::GeneralConfig::Instance();
    // The dialog gets the current layout and the edition's full column list, which bounds what it
    // offers.
    TFrmConfigGridCols dialog(layout, ParseColumnLayout(general.GetAllGridColTitle()), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Only an accepted dialog changes the grid, and the layout is then also saved to the general
    // configuration.
    ApplyGridColumnLayout(layout);
    general.SetMinFormGridColTitle(FormatColumnLayout(layout));
}

// --- filter ---

void VisitorListPanel::FilterQueueGrid() {
    try {
        VisitorFilterSettings settings;
        // The state choices are loaded from the stored filter settings, which the filter dialog
        // edits.
        settings.States = LoadFilterStates();
        const int chosen = cbb_op_name->currentIndex();
        const QString text = cbb_op_name->currentText();
        // A line chosen from the list whose text is untouched filters by that operator's current
        // name, looked up by the ID stored on the line; the line text serves when the operator is
        // not found.
        if (chosen > 0 && text == cbb_op_name->itemText(chosen)) {
            const Operator* op =
                agent_.FindOperator(cbb_op_name->itemData(chosen).toString().toStdString());
            settings.OperatorName = op ? op->Name : text.toStdString();
        } else if (chosen < 0 || text != QString::fromUtf8(kEveryone)) {
            settings.OperatorName = text.toStdString();
        }
        // With "all" checked the window keeps its default value.
        if (rb_in_30->isChecked())
            settings.Window = VisitorTimeWindow::Within30Minutes;
        else if (rb_out_30->isChecked())
            settings.Window = VisitorTimeWindow::Over30Minutes;
        else if (rb_out_1->isChecked())
            settings.Window = VisitorTimeWindow::Over1Hour;
        // Now is taken from the agent's clock, so the minute timer slides the time window forward.
        settings.NowMs = agent_.GetClock()->NowMs();
        proxy_->SetSettings(std::move(settings));
        proxy_->Refilter();
    } catch (const std::exception& e) {
        Log().Debug("TMainForm::FilterQueueGrid", e.what());
    }
    RestoreGridQueueSelectRow();
}

void VisitorListPanel::MenuItem_FilterQueueClick() {
    TFilterForm form(this);
    // The dialog is limited by privilege_, and it may show other operators' chats only when the
    // own operator may see them.
    form.PrivilegeControl(privilege_);
    const Operator* me = agent_.GetOwnOperator();
    form.FormShow(me && me->May(PermissionFlags::kSeeOthersChats));
    form.exec();
    // Refilters whatever the dialog answered, since the dialog works on the stored filter states.
    FilterQueueGrid();
}

void VisitorListPanel::AddOperatorEntry(const Operator& op) {
    // Each line carries the operator ID as data, which FilterQueueGrid and RemoveOperatorEntry use
    // to find the operator.
    AddNameItem(cbb_op_name, op.Name, QString::fromStdString(op.OperatorID));
}

void VisitorListPanel::RemoveOperatorEntry(const Operator& op) {
    const int index = cbb_op_name->findData(QString::fromStdString(op.OperatorID));
    // Index 0, the "everyone" line, and a missing ID (-1) are never removed.
    if (index > 0) cbb_op_name->removeItem(index);
}

// --- sorting ---

void VisitorListPanel::SortQueueGrid(const std::string& header) {
    QHeaderView* grid = view_->horizontalHeader();
    // Multi-sort reads the key list and its direction from the view configuration on each call.
    if (header == kMultiSort) {
        const auto& view = AppConfig::ViewConfig::Instance();
        std::vector<VisitorSortKey> keys =
            MultiSortKeys(view.GetGridSortList(), view.GetGridSortIsAsc());
        // The key list replaces the single-column indicator while it is in force.
        grid->setSortIndicatorShown(false);
        // An empty key list hides the indicator but leaves the rows in their previous order.
        if (!keys.empty()) proxy_->SortBy(std::move(keys));
        return;
    }
    const int column = VisitorColumnOfHeader(header);
    // A header that names no column does nothing; sortColumn_ and the direction are not changed.
    if (column < 0) return;
    sortColumn_ = column;
    // Every single-column sort flips the direction, whichever column it names, so two sorts in a
    // row run in opposite directions.
    sortAscending_ = !sortAscending_;
    grid->setSortIndicatorShown(true);
    grid->setSortIndicator(column, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    proxy_->SortBy({{column, sortAscending_}});
}

void VisitorListPanel::SetSortMark(QAction* action) {
    // Checking one entry of the exclusive group unchecks the others.
    if (action) action->setChecked(true);
}

void VisitorListPanel::HeaderClicked(int column) {
    // Marks the sort entry of the four headers the menu knows and sorts.
    const std::string& header = VisitorColumnHeader(column);
    // Indices 0 to 3 are the state, ID, name and count entries; a click on any other column leaves
    // the menu's check where it was.
    for (size_t i : {size_t(0), size_t(3), size_t(2), size_t(1)})
        if (header == kSortActions[i].header) SetSortMark(sortActions_[i]);
    // The header is a reference into the header table, so it stays valid through the sort.
    SortQueueGrid(header);
    // A click on the header names no visitor: with more than one row nobody is current
    // until the next redraw makes the selected row's visitor current again.
    if (proxy_->rowCount() < 2) return;
    try {
        agent_.SetSelectedVisitor(nullptr);
        agent_.SetCurVisitor(nullptr);
    } catch (const std::exception& e) {
        Log().Warn("TMainForm::AdvColumnGrid_QueueRowUpdate", e.what());
    }
}

void VisitorListPanel::N49Click() {
    // The dialog offers the columns of the grid's current layout, with the flag column only while
    // it is shown.
    std::vector<std::string> names = SortDialogNames(GetGridColumnLayout(), FlagColumnShown());
    auto& view = AppConfig::ViewConfig::Instance();
    bool ascending = view.GetGridSortIsAsc();
    // ascending goes into the dialog and is saved after it; a null answer means the dialog was
    // cancelled, and nothing is saved.
    auto list = TFrm_MulSortConfig::Run(names, view.GetGridSortList(), ascending, this);
    if (!list) return;
    view.SetGridSortList(*list);
    view.SetGridSortIsAsc(ascending);
    // Applies the new keys at once and hides the single-column indicator.
    SortQueueGrid(kMultiSort);
}

void VisitorListPanel::CopyCell(const std::string& header) {
    // The current index is a proxy index and is mapped to the source row before the model is
    // asked.
    const QModelIndex current = view_->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    const int row = proxy_->mapToSource(current).row();
    QApplication::clipboard()->setText(QString::fromStdString(model_->Cell(row, header)));
}

void VisitorListPanel::Menu_CopyV_AllinfoClick() {
    const QModelIndex current = view_->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    const VisitorRow* row = model_->Row(proxy_->mapToSource(current).row());
    if (!row) return;
    std::vector<std::string> texts;
    const QHeaderView* header = view_->horizontalHeader();
    // Walks visual positions, so texts come in the order the operator arranged the columns; hidden
    // columns are included, the state column is not.
    for (int position = 0; position < kVisitorColumnCount; ++position) {
        const int column = header->logicalIndex(position);
        if (column == VisitorCol::State) continue;
        // Empty cells are left out, so the joined text has no empty fields.
        if (!row->Cells[column].empty()) texts.emplace_back(row->Cells[column]);
    }
    QApplication::clipboard()->setText(QString::fromStdString(AppConfig::JoinCommaText(texts)));
}

// --- navigation lists ---

void VisitorListPanel::ChangeNavagetionDate(Visitor* visitor) {
    if (!visitor) return;
    try {
        // The state decides which navigation list the visitor belongs in; kKeepNavigation leaves
        // every list as it is.
        const int target = NavigationListOfState(visitor->GetState());
        if (target == kKeepNavigation) return;
        // Closes the other notice window when the request has gone to another operator.
        if (RequestTakenByOther(*visitor)) notices_->CloseOtherWnd(-1);
        // The list a visitor is in is remembered, so only that list and the target list
        // are searched.
        auto known = navigationOf_.find(visitor->ID);
        const int present = known == navigationOf_.end() ? -1 : known->second;
        // A visitor is taken out of its old list only when it moves to a different one.
        if (present >= 0 && present != target) NavigationList(present).RemoveVisitor(visitor);
        // A line already there is built again in every list, so it shows the name of now.
        if (target >= 0 && !NavigationList(target).RebuildLine(visitor))
            NavigationList(target).AddOrUpdateVisitor(visitor);
        // A negative target other than kKeepNavigation removes the visitor from its remembered
        // list and forgets the entry.
        if (target >= 0)
            navigationOf_[visitor->ID] = target;
        else if (known != navigationOf_.end())
            navigationOf_.erase(known);
    } catch (const std::exception& e) {
        Log().Error("TMainForm.ChangeNavagetionDate", e.what());
    }
}

// Any kind other than requesting or transfers selects the chat-with-me list.
TNavigationList& VisitorListPanel::NavigationList(int kind) {
    return kind == TNavigationList::kRequesting  ? waitingList_
           : kind == TNavigationList::kTransfers ? transferList_
                                                 : chatWithMeList_;
}

void VisitorListPanel::FillCombo(QComboBox* combo, const TNavigationList& list,
                                 const Visitor* chosen) {
    // Blocks the combo's own signals, so setCurrentIndex emits no index change here; the model's
    // row signals still reach the refit and the flash.
    const QSignalBlocker block(combo);
    // The lines are built again only when they changed since the last refill.
    const QString summary = QString::fromStdString(list.GetSummary());
    // The summary from the last refill is kept on the combo as a property, so an unchanged list
    // keeps its lines and only its current line is set; an empty combo is always rebuilt.
    if (combo->property("velquinSummary").toString() != summary || combo->count() == 0) {
        combo->setProperty("velquinSummary", summary);
        combo->clear();
        // A line holds a whole name: the list elides what it cannot show, the tooltip
        // reads it.
        for (const std::string& line : Lines(summary.toStdString())) {
            const QString text = QString::fromStdString(line);
            combo->addItem(text);
            // Each line's tooltip carries its full text, which the list may elide.
            combo->setItemData(combo->count() - 1, PlainToolTip(text), Qt::ToolTipRole);
        }
    }
    combo->setCurrentIndex(chosen ? list.IndexOfVisitor(chosen) + 1 : 0);
}

void VisitorListPanel::RefreshNavigationCombos() {
    try {
        // All three combos mark the current visitor's line where it has one, and show their
        // heading otherwise.
        const Visitor* current = agent_.GetCurVisitor();
        FillCombo(ComboBox_ChatWithMe, chatWithMeList_, current);
        FillCombo(ComboBox_TransferChat, transferList_, current);
        FillCombo(ComboBox_WaitFor, waitingList_, current);
    } catch (const std::exception& e) {
        Log().Error("TMainForm::RefreshNavigationCombos", e.what());
    }
    // The notices get the waiting count even if a refill failed.
    notices_->UpdateWaitFormNum(waitingList_.Count());
    // When all three lists are empty, the notices are cleared.
    if (chatWithMeList_.Count() == 0 && transferList_.Count() == 0 && waitingList_.Count() == 0)
        notices_->Clear();
}

void VisitorListPanel::UpdateChatWithMeNavigation(Visitor* visitor) {
    if (!visitor) return;
    // Rebuilds only that visitor's line, then refills; the summary check means a changed line
    // rebuilds the whole combo.
    chatWithMeList_.RebuildLine(visitor);
    FillCombo(ComboBox_ChatWithMe, chatWithMeList_, visitor);
}

QColor VisitorListPanel::ComboColour(const QComboBox* combo) const {
    // Reads the colour recorded by SetComboColour, not the palette.
    return combo->property("velquinColour").value<QColor>();
}

void VisitorListPanel::SetComboColour(QComboBox* combo, const QColor& colour) {
    // Repainted only when the colour changes.
    if (ComboColour(combo) == colour) return;
    combo->setProperty("velquinColour", colour);
    QPalette palette = combo->palette();
    // Button, Base and Window are all set so that the closed box is coloured whatever the style
    // paints with.
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    combo->setPalette(palette);
}

void VisitorListPanel::Timer_ComboBoxFlashTimer() {
    // When this setting is on, colours stay lit on every tick instead of blinking.
    const bool steady = AppConfig::EvalueConfig::Instance().GetSplashWaitEvalueBox();
    bool newMessages = false;
    for (const std::string& line : chatWithMeList_.Lines())
        if (line.find("新消息") != std::string::npos) newMessages = true;
    struct Need {
        NavigationCombo* combo;
        bool attention;
        QColor colour;
    };
    const Need needs[] = {
        {ComboBox_ChatWithMe, newMessages, kAttention},
        {ComboBox_TransferChat, ComboBox_TransferChat->count() > 1, kAttention},
        {ComboBox_WaitFor, ComboBox_WaitFor->count() > 1, kAttention},
        {ComboBox_WaitForEvalue,
         ComboBox_WaitForEvalue->count() > 1 && (steady || ComboBox_WaitForEvalue->isEnabled()),
         kEvaluationAttention},
    };
    bool attention = false;
    for (const Need& need : needs) {
        // An open combo stays white. When blinking, the colour shows only on ticks where
        // flashToggle_ is true: after a wake the first tick is white, the next coloured, 400 ms
        // apart.
        const bool coloured = need.attention && !need.combo->Dropped() && (steady || flashToggle_);
        SetComboColour(need.combo, coloured ? need.colour : kWhite);
        // Attention counts even on a white tick of the blink, so the timer keeps running.
        attention = attention || need.attention;
    }
    if (!steady) flashToggle_ = !flashToggle_;
    // Every list is white now; a change of lines or state wakes the flash again.
    if (!attention) {
        comboFlash_->stop();
        // Reset so the next wake starts from the same white phase.
        flashToggle_ = false;
    }
}

void VisitorListPanel::ComboBox_ChatWithMeSelect(int line) {
    if (line <= 0) return;
    if (Visitor* v = agent_.FindVisitor(chatWithMeList_.GetVisitorID(line - 1)))
        if (services_) services_->ActivateVisitorChatTab(*v);
}

void VisitorListPanel::ComboBox_TransferChatSelect(int line) {
    if (line <= 0) return;
    Visitor* v = agent_.FindVisitor(transferList_.GetVisitorID(line - 1));
    if (!v) return;
    // The chat page is shown before the transfer is answered, and the first navigation entry is
    // asked for afterwards.
    emit chatPageRequested();
    if (services_) services_->ResponseTransferChating(v);
    emit firstNavigationItemRequested();
}

void VisitorListPanel::ComboBox_WaitForSelect(int line) {
    try {
        const Operator* me = agent_.GetOwnOperator();
        // Only an operator who may take chats can pick from the waiting list.
        if (line <= 0 || !me || !me->MayTakeChats()) return;
        Visitor* v = agent_.FindVisitor(waitingList_.GetVisitorID(line - 1));
        if (!v) return;
        // The ID is copied because pick_ may remove the visitor, after which v could point at
        // nothing; the visitor is then looked up again.
        const std::string id = v->ID;
        if (pick_) pick_(v);
        v = agent_.FindVisitor(id);
        if (!v) return;
        emit chatPageRequested();
        emit visitorChatPageRequested();
        // The row may be filtered out, in which case nothing is selected but the visitor still
        // becomes current.
        SelectRowOfVisitor(*v);
        agent_.SetCurVisitor(v);
        emit firstNavigationItemRequested();
        // What closing the list adds: the current visitor's row, its page in state 18.
        if (Visitor* current = agent_.GetCurVisitor()) {
            SelectRowOfVisitor(*current);
            if (current->GetState() == VisitorStates::kJoinedMultiParty)
                emit visitorChatPageRequested();
        }
    } catch (const std::exception& e) {
        Log().Error("TMainForm.ComboBox_WaitForCloseUp", e.what());
    }
}

void VisitorListPanel::MenuItem_AcceptWaitForLongChatClick() {
    // Line 0 is the heading; the visitors follow in the order they asked.
    if (ComboBox_WaitFor->count() < 2) return;
    // setCurrentIndex does not emit activated, so the selection handler is called directly for the
    // first waiting visitor.
    ComboBox_WaitFor->setCurrentIndex(1);
    ComboBox_WaitForSelect(1);
}

// --- visitor events ---

void VisitorListPanel::OnVisitorDestroyedImpl(Visitor* visitor) {
    // A visitor the agent does not allow to be removed keeps its row and its list entries.
    if (!visitor || !agent_.CanRemoveOfflineVisitor(visitor)) return;
    try {
        RemoveVisitors({visitor->ID});
        RefreshNavigationCombos();
        proxy_->Refilter();
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnVisitorDestroyedImpl", e.what());
    }
    RestoreGridQueueSelectRow();
}

void VisitorListPanel::OnAutoRemoveOfflineVisitorImpl() {
    // The agent decides which offline visitors go; an empty answer skips even the combo refresh.
    const std::vector<std::string> ids = agent_.GetRemovableOfflineVisitors();
    if (ids.empty()) return;
    Platform::DebugOutput("Begin RemoveOfflineVisitor count = " + std::to_string(ids.size()));
    try {
        RemoveVisitors(ids);
        proxy_->Refilter();
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnAutoRemoveOfflineVisitorImpl", e.what());
    }
    RefreshNavigationCombos();
}

void VisitorListPanel::OnVisitorPropertyChangedImpl(Visitor* visitor) {
    if (!visitor) return;
    FollowVisitorName(*visitor);
    try {
        // Only the current visitor with a row in the grid updates the visitor information pane.
        if (visitor == agent_.GetCurVisitor() && model_->RowOf(visitor->ID) >= 0 && services_)
            services_->SetVisitorInfo(visitor->Ref, visitor->Ser, visitor->Key);
    } catch (const std::exception& e) {
        Log().Error("TMainForm::OnVisitorPropertyChangedImpl", e.what());
    }
}

void VisitorListPanel::FollowVisitorName(Visitor& visitor) {
    // The chat tab and transcript show the name together with the grid and the combos.
    if (services_) services_->ShowVisitorName(visitor);
    try {
        const int row = model_->RowOf(visitor.ID);
        // A visitor of kind 1 is shown by its trusted name, any other by its card name.
        const std::string& name = visitor.Kind == 1 ? visitor.TrustedName : visitor.CardName();
        if (row >= 0 && model_->MutableRow(row)->Cells[VisitorCol::Name] != name) {
            model_->MutableRow(row)->Cells[VisitorCol::Name] = name;
            model_->RowsChanged({row});
            // Refilters and announces only when the name really changed, since a filter or sort
            // may depend on it.
            proxy_->Refilter();
        }
        auto known = navigationOf_.find(visitor.ID);
        if (known != navigationOf_.end()) {
            TNavigationList& list = NavigationList(known->second);
            const int line = list.IndexOfVisitor(&visitor);
            const std::string before = line >= 0 ? list.Lines()[line] : std::string();
            // The combos are refilled only when the rebuilt line's text differs from what it was.
            if (list.RebuildLine(&visitor) && list.Lines()[line] != before)
                RefreshNavigationCombos();
        }
    } catch (const std::exception& e) {
        Log().Error("TMainForm::FollowVisitorName", e.what());
    }
}

void VisitorListPanel::ShowCurrentVisitor(Visitor* v) {
    if (v) {
        // The message count is reset only while the window is active and the chat page shown, that
        // is, when the operator can see the messages.
        if (QApplication::activeWindow() && chatPageShown_) {
            v->NewMessageCount = 0;
            if (chatWithMeList_.IndexOfVisitor(v) >= 0) {
                chatWithMeList_.AddOrUpdateVisitor(v);
                RefreshNavigationCombos();
            }
        }
        const int state = v->GetState();
        // Each combo shows the visitor's line only when the state matches that combo's list, and
        // its heading otherwise. setCurrentIndex emits no activated, so no selection handler runs.
        auto line = [&](const TNavigationList& list, bool chosen) {
            return chosen ? list.IndexOfVisitor(v) + 1 : 0;
        };
        const int waitFor = line(waitingList_, state == VisitorStates::kRequestingChat);
        const int chatWithMe = line(chatWithMeList_, VisitorStates::IsMyOwnChat(state));
        const int transfer = line(transferList_, state == VisitorStates::kTransferredToMe);
        ComboBox_WaitFor->setCurrentIndex(waitFor);
        ComboBox_ChatWithMe->setCurrentIndex(chatWithMe);
        ComboBox_TransferChat->setCurrentIndex(transfer);
    } else {
        ComboBox_WaitFor->setCurrentIndex(0);
        ComboBox_ChatWithMe->setCurrentIndex(0);
        ComboBox_TransferChat->setCurrentIndex(0);
    }
}

void VisitorListPanel::SelectCurrentRow(const Visitor* visitor) {
    // A null visitor leaves the selection unchanged.
    if (visitor) SelectRowOfVisitor(*visitor);
}

void VisitorListPanel::OnTrustfulVisitorChangedImpl(TrustfulVisitor* record) {
    if (!record) return;
    Visitor* v = agent_.FindVisitor(record->vid);
    if (!v) return;
    // A trusted visitor is shown by its trusted name from now on.
    FollowVisitorName(*v);
    // Looked up again because FollowVisitorName can reach the chat page, which may act on the
    // visitor.
    v = agent_.FindVisitor(record->vid);  // the chat page may have acted on it
    if (!v) return;
    if (v == agent_.GetCurVisitor() && services_) {
        services_->RefreshCrmPane();
        const int state = v->GetState();
        // The hint shows only for a visitor talking with this operator whose business field is not
        // empty.
        if (VisitorStates::TalksWithMe(state) && !v->Details().Business.empty())
            services_->ShowBusinessHint("姓名:" + FullShownName(v->GetDisplayName()) +
                                        "  登录名:" + v->Details().TrustedLoginName +
                                        "  用户类型:" + v->Details().UserType +
                                        "  主动营销类型:" + v->Details().Business);
    }
    // Below the trust threshold the important flag is left as it is.
    if (v->Details().TrustLevel < agent_.TrustLevelThreshold) return;
    const int row = model_->RowOf(v->ID);
    VisitorRow* target = model_->MutableRow(row);
    // The flag is only ever set here, never cleared, and only while the flag column is shown.
    if (!target || !FlagColumnShown() || target->ImportantFlag) return;
    target->ImportantFlag = true;
    model_->RowsChanged({row});
    proxy_->Refilter();
}

void VisitorListPanel::OnQueryFlagImpl(Visitor*, int flag, bool& answer) {
    // Any non-zero flag answers true, whatever the visitor.
    answer = flag != 0;
}

// --- grid events ---

void VisitorListPanel::ClickRow(int proxyRow) {
    try {
        Visitor* v = VisitorOfProxyRow(proxyRow);
        // The selected and current visitor both follow the clicked row; a click outside the rows
        // makes both null.
        agent_.SetSelectedVisitor(v);
        agent_.SetCurVisitor(v);
        // Read back, since the agent decides whom it takes as current.
        v = agent_.GetCurVisitor();
        if (!v) return;
        if (services_) services_->ActivateVisitorChatTab(*v);
        const Operator* me = agent_.GetOwnOperator();
        const Operator* op = v->CurChat ? v->CurChat->GetOp() : nullptr;
        // The CRM pane is refreshed for a visitor monitored by this operator or in this operator's
        // chat; the operators are compared by pointer.
        if (services_ && (v->GetState() == VisitorStates::kMonitoredByMe || (op && me && op == me)))
            services_->RefreshCrmPane();
    } catch (const std::exception& e) {
        Log().Warn("TMainForm::AdvColumnGrid_QueueRowUpdate", e.what());
    }
}

void VisitorListPanel::ArrowKeyReleased() {
    // With fewer than two rows an arrow cannot change the row, and the current visitor stays.
    if (proxy_->rowCount() < 2) return;
    Visitor* v = SelectedRowVisitor();
    agent_.SetSelectedVisitor(v);
    agent_.SetCurVisitor(v);
    if (agent_.GetCurVisitor() && services_) services_->RefreshCrmPane();
}

void VisitorListPanel::ShowGridMenu(const QPoint& at) {
    if (!popup_) return;
    // The row under the pointer; for the menu key, the row with the focus.
    QModelIndex index = view_->indexAt(at);
    // A menu key press gives a position over no row, so the focused row is used.
    if (!index.isValid()) index = view_->currentIndex();
    // Goes through ClickRow, so the row under the menu becomes the current visitor before the
    // menu's entries act on it.
    if (index.isValid()) ClickRow(index.row());
    // Without a current visitor the grid has no menu.
    if (!agent_.GetCurVisitor()) return;
    // For the menu key the menu opens at the row's bottom-left corner instead of the pointer's
    // position.
    const QPoint place = index.isValid() && !view_->visualRect(index).contains(at)
                             ? view_->visualRect(index).bottomLeft()
                             : at;
    popup_->popup(view_->viewport()->mapToGlobal(place));
}

void VisitorListPanel::DoubleClickRow(int proxyRow) {
    const Operator* me = agent_.GetOwnOperator();
    if (!me) return;
    // While the evaluation window is set to close, a busy operator with visitors still waiting
    // cannot act by double click.
    if (AppConfig::EvalueConfig::Instance().GetIsCloseEvalueWnd() &&
        me->Status == Operator::kStatusBusy && ComboBox_WaitFor->count() > 1)
        return;
    if (!me->MayTakeChats()) return;
    Visitor* v = VisitorOfProxyRow(proxyRow);
    if (!v) return;
    // The services act on the current visitor: the double click's first click has already run
    // ClickRow, which made this row's visitor current.
    switch (v->GetState()) {
        case VisitorStates::kBrowsing:
            if (services_) services_->InviteCurrentVisitor();
            break;
        case VisitorStates::kRequestingChat:
            if (services_) services_->AcceptCurrentVisitor();
            break;
        case VisitorStates::kTransferredToMe:
            if (services_) services_->ResponseTransferChating(nullptr);
            break;
        default:
            break;
    }
}

}  // namespace Kestrum::Velquin
