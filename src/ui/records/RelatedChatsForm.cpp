/*
 * Shows the chats related to the current visitor as a paged list and, for the selected chat, its
 * grade, subjects, comment, facts and transcript, with save, cancel and owner actions. List and
 * detail results reach the form from the manager through BindEvents and fill entries_, and each
 * list row keeps its index into entries_. A selection change runs ShowSelectedChat, which fills
 * the controls while filling_ is set so their change signals do not recompute the actions.
 * UpdateActions then enables each control from the current visitor, the selection and SaveEnabled.
 * Replies to requests check that the same visitor is still current before they change entries_.
 */
#include "ui/records/RelatedChatsForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "crm/RecordTexts.h"
#include "crm/SubjectCheckTree.h"
#include "crm/TCRMManager.h"
#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "session/Visitor.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/records/RecordUi.h"
#include "ui/records/SubjectTreeView.h"
#include "ui/records/TranscriptPresenter.h"
#include "ui/widgets/ChatView.h"
#include "util/Loger.h"
#include "util/SharedState.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

namespace {

// Each row keeps its index into entries_ under this role in column 0, and SelectedIndex treats an
// index past the end of entries_ as no selection.
constexpr int kEntryRole = Qt::UserRole + 1;
// The most width, in pixels, that FillRelatedChatList gives a list column.
constexpr int kColumnWidth = 143;
// The least height of the record's scrolling area: a line of it and its scroll bar.
constexpr int kRecordAreaLeast = 40;

QLabel* Plain(const char* text, const char* objectName) {
    return RecordUi::PlainLabel(U(text), objectName);
}

// A value label: plain text, read by screen readers as its value.
QLabel* ValueLabel(const char* objectName) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The label is named by the caption followed by the value, so caption "IP:" with value "x" gives
// the name "IP:x", and an empty value leaves just the caption.
void SetValue(QLabel* label, const std::string& value, const char* caption) {
    label->setText(Q(value));
    Name(label, U(caption) + Q(value));
}

// A hint, when given, becomes only the tooltip; the button is named by its own text.
QPushButton* Button(const char* text, const char* objectName, const char* hint = nullptr) {
    auto* b = new QPushButton(U(text));
    b->setObjectName(QString::fromLatin1(objectName));
    if (hint) b->setToolTip(U(hint));
    Name(b, U(text));
    return b;
}

// Unlike Button, the tool button is named by its hint, so the "-" button is named "扩展或收缩主题".
QToolButton* Tool(const char* text, const char* objectName, const char* hint) {
    auto* b = new QToolButton;
    b->setText(U(text));
    b->setObjectName(QString::fromLatin1(objectName));
    b->setToolTip(U(hint));
    Name(b, U(hint));
    return b;
}

QAction* MenuAction(QMenu* menu, const char* text, const char* hint, const char* objectName) {
    QAction* a = menu->addAction(U(text));
    a->setObjectName(QString::fromLatin1(objectName));
    a->setToolTip(U(hint));
    return a;
}

// Maps the button's point (0, height) to the screen, so the menu opens just under the button's
// lower-left corner.
void PopUnder(QMenu* menu, QWidget* button) {
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

}  // namespace

// The record controls are built before the list, and BuildRecordView creates transcript_, which
// ShowSelectedChat needs. BuildMenus must run before Connect, because Connect wires the actions
// that BuildMenus creates.
RelatedChatsForm::RelatedChatsForm(TCRMManager& manager, BusinessAgent& agent,
                                   MainWindowServices& services, QWidget* parent)
    : QWidget(parent), manager_(manager), agent_(agent), services_(services) {
    setObjectName("TabSheetHistory");
    // One column, as narrow as the record column beside the chat: the list with its paging,
    // the record's evaluation and subjects, the record's facts and transcript, each part
    // resized by the splitters, and the record's buttons in a row under them. The column
    // beside the chat is short, so the record's parts scroll in their own area: the list,
    // its paging and the record's buttons stay in view whatever the list holds.
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 2, 0, 2);
    auto* record = new QSplitter(Qt::Vertical);
    record->setChildrenCollapsible(false);
    record->addWidget(BuildSubjectPart());
    record->addWidget(BuildRecordView());
    // Equal factors split any extra height evenly between the subject part and the record view.
    record->setStretchFactor(0, 3);
    record->setStretchFactor(1, 3);
    auto* recordArea = new QScrollArea;
    recordArea->setObjectName("ScrollBoxRecord");
    recordArea->setWidget(record);
    recordArea->setWidgetResizable(true);
    recordArea->setFrameShape(QFrame::NoFrame);
    recordArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    recordArea->setMinimumHeight(kRecordAreaLeast);
    auto* split = new QSplitter(Qt::Vertical);
    split->setChildrenCollapsible(false);
    split->addWidget(BuildList());
    split->addWidget(recordArea);
    // The list gets one part of the extra height and the record area three, so 400 extra pixels
    // give 100 to the list and 300 to the record area.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    top->addWidget(split, 1);
    top->addLayout(BuildButtons());
    BuildMenus();
    Connect();

    // The tree is filled only when the manager holds subject XML and the agent has a subject
    // model; otherwise it stays empty until subjects are loaded some other way.
    if (!manager_.SubjectXml.empty() && agent_.SubjectModel)
        tree_->LoadSubjectTree(manager_.SubjectXml, agent_.SubjectModel.get(), {});
    // The list is still empty, so nothing is selected: this clears every record control and sets
    // the starting state of the actions.
    ShowSelectedChat();
}

// The list and, right under it, its paging.
QWidget* RelatedChatsForm::BuildList() {
    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(Plain(" 该访客的历史对话记录:", "Label12"));
    list_ = new QTreeWidget;
    list_->setObjectName("ListViewChat");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({U("时间"), U("地理位置")});
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);
    list_->setMinimumHeight(60);
    Name(list_, U("该访客的历史对话记录"));
    left->addWidget(list_, 1);
    auto* paging = new QHBoxLayout;
    pageLabel_ = ValueLabel("LabelPage");
    // The label starts out with the counts of an empty list.
    SetValue(pageLabel_, PageLabel(0, 0, 0), "");
    lastPage_ = Button("上一页", "Button11");
    nextPage_ = Button("下一页", "Button10");
    // This button opens the list menu, which holds refresh and add chats; the owner actions are
    // under the other "高级..." button.
    advanced2_ = Button("高级...", "Button12", "关联已有对话到当前联系卡");
    paging->addWidget(pageLabel_);
    paging->addWidget(lastPage_);
    paging->addWidget(nextPage_);
    paging->addWidget(advanced2_);
    left->addLayout(paging);
    auto* leftBox = new QWidget;
    leftBox->setLayout(left);
    return leftBox;
}

// The record's grade, subjects and comment, and the subject tree with its tools.
QWidget* RelatedChatsForm::BuildSubjectPart() {
    // The panel is kept as a member because UpdateActions enables it only while a row is selected.
    panel28_ = new QWidget;
    panel28_->setObjectName("Panel28");
    auto* p28 = new QGridLayout(panel28_);
    p28->setContentsMargins(0, 0, 0, 0);
    grade_ = new QComboBox;
    grade_->setObjectName("ComboBoxValue");
    // GradeIndex maps a record's grade onto these positions, and with no record the combo goes
    // back to position 0.
    grade_->addItems({U("待定"), U("无价值"), U("有价值"), U("很有价值")});
    grade_->setToolTip(U("对当前历史对话的重要性进行评估"));
    Name(grade_, U("评估:"));
    subjects_ = new QListWidget;
    subjects_->setObjectName("AdvColumnGrid2");
    Name(subjects_, U("主题:"));
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("MemoChatMemo");
    Name(memo_, U("备注:"));
    tree_ = new SubjectTreeView;
    tree_->setObjectName("TreeView_Subject");
    Name(tree_, U("目录:"));
    rush_ = Tool("刷新对话主题", "ToolButtonRush", "刷新对话主题");
    expand_ = Tool("-", "ToolButton_ExpandSubject", "扩展或收缩主题");
    chatInfo_ = Tool("i", "ToolButton_ChatInfo", "对话信息");
    subjects_->setMinimumHeight(36);
    memo_->setMinimumHeight(36);
    tree_->setMinimumHeight(60);
    auto* tools = new QHBoxLayout;
    tools->addWidget(rush_);
    tools->addWidget(expand_);
    tools->addWidget(chatInfo_);
    tools->addStretch();
    p28->addWidget(Plain("评估:", "Label16"), 0, 0);
    p28->addWidget(grade_, 0, 1);
    p28->addWidget(Plain("主题:", "Label23"), 1, 0);
    p28->addWidget(subjects_, 1, 1);
    p28->addWidget(Plain("备注:", "Label11"), 2, 0);
    p28->addWidget(memo_, 2, 1);
    p28->addWidget(Plain("目录:", "Label38"), 3, 0);
    p28->addLayout(tools, 3, 1);
    p28->addWidget(tree_, 4, 0, 1, 2);
    p28->setColumnStretch(1, 1);
    p28->setRowStretch(1, 1);
    p28->setRowStretch(2, 1);
    // Spare height goes 1:1:2 to the subjects, the memo and the tree, so 120 extra pixels give
    // them 30, 30 and 60.
    p28->setRowStretch(4, 2);

    return panel28_;
}

// The chat's facts and its transcript.
QWidget* RelatedChatsForm::BuildRecordView() {
    // The panel is kept, like panel28_, so that UpdateActions can enable it only while a row is
    // selected.
    panel29_ = new QWidget;
    panel29_->setObjectName("Panel29");
    auto* p29 = new QVBoxLayout(panel29_);
    p29->setContentsMargins(0, 0, 0, 0);
    p29->addWidget(Plain("对话:", "Label9"));
    info_ = new QGroupBox;
    info_->setObjectName("GroupBoxHistoryMsgInfo");
    Name(info_, U("对话信息"));
    auto* form = new QFormLayout(info_);
    waitTime_ = ValueLabel("LabelWaitForTime");
    pickTime_ = ValueLabel("LabelPickTime");
    endTime_ = ValueLabel("LabelEndTime");
    ip_ = ValueLabel("LabelIP");
    reference_ = new QPlainTextEdit;
    reference_->setObjectName("MemoReference");
    reference_->setReadOnly(true);
    reference_->setMaximumHeight(48);
    Name(reference_, U("来源:"));
    area_ = ValueLabel("LabelArea");
    keyword_ = ValueLabel("LabelKeyword");
    form->addRow(U("呼叫:"), waitTime_);
    form->addRow(U("应答:"), pickTime_);
    form->addRow(U("结束:"), endTime_);
    form->addRow(U("IP:"), ip_);
    form->addRow(U("来源:"), reference_);
    form->addRow(U("地理位置:"), area_);
    form->addRow(U("关键词:"), keyword_);
    p29->addWidget(info_);
    browser_ = new ChatView(QStringLiteral("CurHistoryChat.html"), services_.ChatPictures());
    browser_->setObjectName("CppWebBrowserChatHistory");
    browser_->setMinimumHeight(60);
    Name(browser_, U("对话内容"));
    p29->addWidget(browser_, 1);
    // The presenter writes each selected record's transcript into browser_, so the browser has to
    // exist before this line.
    transcript_ = std::make_unique<TranscriptPresenter>(manager_, browser_);

    return panel29_;
}

// Save, cancel, the hidden chat ID and the owner menu's button, in a row.
QHBoxLayout* RelatedChatsForm::BuildButtons() {
    auto* right = new QHBoxLayout;
    save_ = Button("保存", "Button16", "保存对对话信息的修改");
    cancel_ = Button("取消", "Button17");
    chatId_ = new QLineEdit;
    chatId_->setObjectName("LabeledEditChatID");
    chatId_->setReadOnly(true);
    // The field stays hidden but holds the shown record's chat ID; Edits reads it to find that
    // record in the visitor's details.
    chatId_->hide();
    Name(chatId_, QStringLiteral("chatid"));
    advanced_ = Button("高级...", "Button7");
    right->addWidget(save_);
    right->addWidget(cancel_);
    right->addWidget(chatId_);
    right->addStretch();
    right->addWidget(advanced_);

    return right;
}

// The owner menus of the list and of "高级...", and the list menu of the other "高级...".
void RelatedChatsForm::BuildMenus() {
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName("PopupMenu1");
    advancedMenu_ = new QMenu(this);
    advancedMenu_->setObjectName("PopupMenuRelateChatAdvance");
    // Both menus get their own copy of each owner action. Index 0 belongs to the list menu and
    // index 1 to the "高级..." menu, and the two copies share an object name.
    QMenu* owners[2] = {listMenu_, advancedMenu_};
    for (int i = 0; i < 2; ++i) {
        relate2Card_[i] = MenuAction(owners[i], "更改所有者", "关联选定对话到其它联系卡",
                                     "ActionRelateChatRelate2Card");
        deleteRelation_[i] =
            MenuAction(owners[i], "撤消所有者", "撤消关联", "ActionRelateChatDeleteRelation");
    }
    advancedMenu2_ = new QMenu(this);
    advancedMenu2_->setObjectName("PopupMenuRelateChatAdvance2");
    update_ = MenuAction(advancedMenu2_, "刷新列表", "重新获取历史对话列表", "MenuItem4");
    relateChat_ = MenuAction(advancedMenu2_, "添加对话", "关联已有对话到当前联系卡", "MenuItem5");
}

void RelatedChatsForm::Connect() {
    for (int i = 0; i < 2; ++i) {
        // Both copies of each owner action run the same handler.
        connect(relate2Card_[i], &QAction::triggered, this, [this] { ChangeOwner(); });
        connect(deleteRelation_[i], &QAction::triggered, this, [this] { RemoveOwner(); });
    }
    connect(update_, &QAction::triggered, this, [this] { UpdateList(); });
    connect(relateChat_, &QAction::triggered, this, [this] { AddChats(); });
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelSave(); });
    connect(lastPage_, &QPushButton::clicked, this, [this] { PreviousPage(); });
    connect(nextPage_, &QPushButton::clicked, this, [this] { NextPage(); });
    connect(advanced_, &QPushButton::clicked, this, [this] { PopUnder(advancedMenu_, advanced_); });
    connect(advanced2_, &QPushButton::clicked, this,
            [this] { PopUnder(advancedMenu2_, advanced2_); });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { listMenu_->popup(list_->viewport()->mapToGlobal(at)); });
    // The record shown follows the highlighted row. A mouse press makes the row current
    // before it selects it, so the current row is not what decides.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Rebuilding the list emits selection changes; ignoring them while filling_ is set keeps a
        // rebuild from prompting to save or fetching records.
        if (!filling_) OnSelectionChanged();
    });
    // Ticking a subject updates the listed paths and may change whether saving is enabled.
    connect(tree_, &SubjectTreeView::CheckedChanged, this, [this] {
        ShowSubjectPaths();
        UpdateActions();
    });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { UpdateActions(); });
    connect(grade_, &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });
    connect(rush_, &QToolButton::clicked, this, [this] { services_.RushSubjectFromFile(); });
    connect(expand_, &QToolButton::clicked, this, [this] { ToggleFullExpand(tree_, expand_); });
    connect(chatInfo_, &QToolButton::clicked, this, [this] {
        info_->setVisible(!info_->isVisible());
        chatInfo_->setProperty("imageIndex", info_->isVisible() ? 7 : 6);
    });
}

RelatedChatsForm::~RelatedChatsForm() = default;

// The constructor does not call this, so list and detail results reach the form only after it has
// run.
void RelatedChatsForm::BindEvents() {
    binding_.Bind(manager_.OnListChatDone,
                  [this](int total, int pages, int page, const std::string& visitorId,
                         const std::vector<ChatDesc>& chats) {
                      OnListChatDone(total, pages, page, visitorId, chats);
                  });
    binding_.Bind(manager_.OnGetChatDetailDone,
                  [this](const ChatDetail& chat) { OnGetChatDetailDone(chat); });
}

bool RelatedChatsForm::IsCurrent(const std::string& visitorId) const {
    const Visitor* v = agent_.GetCurVisitor();
    return v && v->ID == visitorId;
}

// All three must hold: a current visitor, relateChatAllowed_ as ApplyVisitorKind last set it, and
// the check on the visitor's kind and card contact ID.
bool RelatedChatsForm::RelateChatOffered() const {
    const Visitor* v = agent_.GetCurVisitor();
    return v && relateChatAllowed_ && Velquin::RelateChatOffered(v->Kind, v->Card().ContactId);
}

bool RelatedChatsForm::CardExists() const {
    const Visitor* v = agent_.GetCurVisitor();
    return v && VelquinHelper::IsValidContactID(v->Card().ContactId);
}

// ---------------------------------------------------------------------------------------
// The list

void RelatedChatsForm::ShowStoredChats(const Visitor* v) {
    // With no visitor, the counters become zero and the entries empty. The list widget is left
    // alone, so FillRelatedChatList has to run before the change shows.
    total_ = v ? v->Details().ChatDescTotal : 0;
    pageCount_ = v ? v->Details().ChatDescPageCount : 0;
    page_ = v ? v->Details().ChatDescPage : 0;
    entries_ =
        v ? StoredHistory(v->GetChatDescs(), v->Details().ChatDetails) : std::vector<HistoryChat>();
}

void RelatedChatsForm::OnListChatDone(int total, int pageCount, int page,
                                      const std::string& visitorId,
                                      const std::vector<ChatDesc>& chats) {
    // Results for a visitor who is no longer current are dropped.
    if (!IsCurrent(visitorId)) return;
    total_ = total;
    pageCount_ = pageCount;
    page_ = page;
    entries_.clear();
    entries_.reserve(chats.size());
    // New entries start in state 0 with an empty record, so selecting one asks the manager for its
    // details.
    for (const ChatDesc& desc : chats) entries_.push_back({desc, ChatDetail(), 0});
    FillRelatedChatList();
}

QTreeWidgetItem* RelatedChatsForm::MakeRow(size_t index) const {
    const HistoryChat& entry = entries_[index];
    auto* row = new QTreeWidgetItem(
        QStringList{Q(RecordTimeText(entry.desc.CreateTime)), Q(entry.desc.Area)});
    // The stored index is the row's position in entries_ when the row is made. Any change that
    // removes entries goes through DropChat, which rebuilds every row, so the indexes stay in
    // step.
    row->setData(0, kEntryRole, static_cast<qulonglong>(index));
    return row;
}

void RelatedChatsForm::AppendRow(size_t index) {
    list_->addTopLevelItem(MakeRow(index));
}

void RelatedChatsForm::FillRelatedChatList() {
    SetValue(pageLabel_, PageLabel(total_, pageCount_, page_), "");
    // list_->clear() and the adds emit selection changes, which the guard in Connect ignores while
    // this flag is set.
    filling_ = true;
    list_->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(entries_.size()));
    for (size_t i = 0; i < entries_.size(); ++i) rows.append(MakeRow(i));
    list_->addTopLevelItems(rows);
    filling_ = false;
    // Each column as wide as its widest text, at most 143 pixels (measured on the texts,
    // not by laying out every row).
    const QFontMetrics metrics(list_->font());
    // Scanning a column stops once its width reaches the cap. If the style's margin is 2, a widest
    // text of 100 gives 100 + 4 + 8 = 112 pixels, while one of 140 gives 152, which is capped to
    // 143.
    for (int c = 0; c < 2; ++c) {
        int width = metrics.horizontalAdvance(list_->headerItem()->text(c));
        for (const QTreeWidgetItem* row : rows) {
            if (width >= kColumnWidth) break;
            width = std::max(width, metrics.horizontalAdvance(row->text(c)));
        }
        list_->setColumnWidth(
            c, std::min(width + 2 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8,
                        kColumnWidth));
    }
    // The rebuild leaves no row selected, so the owner actions and both panels are disabled again.
    UpdateActions();
}

int RelatedChatsForm::SelectedIndex() const {
    const QList<QTreeWidgetItem*> rows = list_->selectedItems();
    if (rows.isEmpty()) return -1;
    // Only one row can be selected, so the first selected item is the selection.
    const auto index = rows.front()->data(0, kEntryRole).toULongLong();
    return index < entries_.size() ? static_cast<int>(index) : -1;
}

const HistoryChat* RelatedChatsForm::Selected() const {
    const int index = SelectedIndex();
    return index < 0 ? nullptr : &entries_[static_cast<size_t>(index)];
}

// The prompt runs before ShowSelectedChat, while chatId_ and the other controls still hold the
// previous record, so a yes saves the edits to that record and not to the newly selected one.
void RelatedChatsForm::OnSelectionChanged() {
    // Edits of the record shown are offered for saving before another record replaces them.
    if (SaveEnabled()) {
        const int answer =
            Platform::ShowMessageBox("当前访客相关对话信息已被修改，是否保存？", RecordUi::kCaption,
                                     Platform::Box::kYesNo | Platform::Box::kIconQuestion, true);
        if (answer == Platform::Box::kIdYes) Save();
    }
    ShowSelectedChat();
    const HistoryChat* entry = Selected();
    QTreeWidgetItem* current = list_->selectedItems().value(0);
    if (!entry || !current) return;
    // State 0 means the details were never received. The request is sent, and the row's area
    // column shows a fetching note until OnGetChatDetailDone puts the area back.
    if (entry->state == 0) {
        // Asked again at each selection until the record is here.
        manager_.GetChat(entry->desc.ChatId);
        current->setText(1, U("正在获取..."));
        services_.ShowStatusText("正在获取历史对话详细信息...");
    } else {
        current->setText(1, Q(entry->desc.Area));
        services_.ShowStatusText("就绪");
    }
}

void RelatedChatsForm::OnGetChatDetailDone(const ChatDetail& chat) {
    // Only the first entry with the chat's ID takes the record. A result for a chat that is not in
    // entries_ changes nothing but the actions.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].desc.ChatId != chat.ChatId) continue;
        entries_[i].record = chat;
        entries_[i].state = 2;
        // The view and the status line are refreshed only when the received chat is the selected
        // one.
        if (SelectedIndex() == static_cast<int>(i)) {
            ShowSelectedChat();
            if (QTreeWidgetItem* row = list_->selectedItems().value(0))
                row->setText(1, Q(entries_[i].desc.Area));
            services_.ShowStatusText("已获取历史对话详细信息");
        }
        break;
    }
    UpdateActions();
}

// ---------------------------------------------------------------------------------------
// The record view

void RelatedChatsForm::ShowSelectedChat() {
    const HistoryChat* entry = Selected();
    // With filling_ set, the grade and memo change signals reach UpdateActions, which returns at
    // once, so the actions are worked out once at the end.
    filling_ = true;
    if (entry) {
        const ChatDetail& r = entry->record;
        chatId_->setText(Q(r.ChatId));
        grade_->setCurrentIndex(GradeIndex(r.Grade));
        memo_->setPlainText(Q(r.Comment));
        SetValue(waitTime_, RecordTimeText(r.WaitForTime), "呼叫:");
        SetValue(pickTime_, RecordTimeText(r.PickTime), "应答:");
        SetValue(endTime_, RecordTimeText(r.EndTime), "结束:");
        SetValue(ip_, r.IP, "IP:");
        SetValue(area_, r.Area, "地理位置:");
        reference_->setPlainText(Q(r.Referrer));
        SetValue(keyword_, r.Keyword, "关键词:");
        transcript_->Show(r.Content);
    } else {
        chatId_->clear();
        memo_->clear();
        // Each label's value is cleared, and its name falls back to its caption alone.
        for (auto [label, caption] : {std::pair{waitTime_, "呼叫:"},
                                      {pickTime_, "应答:"},
                                      {endTime_, "结束:"},
                                      {ip_, "IP:"},
                                      {area_, "地理位置:"},
                                      {keyword_, "关键词:"}})
            SetValue(label, {}, caption);
        reference_->clear();
        grade_->setCurrentIndex(0);
        transcript_->Clear();
    }
    filling_ = false;
    // filling_ is cleared first, so the subject tree is loaded outside the fill; the memo text it
    // sets again raises textChanged, which now does update the actions.
    LoadHistorySubject(entry);
    UpdateActions();
}

void RelatedChatsForm::LoadHistorySubject(const HistoryChat* entry) {
    // An empty subject text is used when there is no entry. shownSubjects_ keeps the ticks as
    // loaded, and Edits passes them to the save check next to the current ticks.
    tree_->CheckByText(entry ? entry->record.Subject : std::string());
    shownSubjects_ = tree_->CheckedText();
    ShowSubjectPaths();
    if (entry) memo_->setPlainText(Q(entry->record.Comment));
}

// Keeps the user's ticks across a reload of the subject tree. The ticks are saved first,
// shownSubjects_ is worked out again from the record's subject against the new tree, and then the
// saved ticks are put back, so a subject the user ticked stays ticked if the new tree still holds
// it.
void RelatedChatsForm::OnSubjectsReloaded() {
    const std::string ticked = tree_->CheckedText();
    const HistoryChat* entry = Selected();
    tree_->CheckByText(entry ? entry->record.Subject : std::string());
    shownSubjects_ = tree_->CheckedText();
    tree_->CheckByText(ticked);
    ShowSubjectPaths();
    UpdateActions();
}

void RelatedChatsForm::ShowSubjectsTwoLevel() {
    ShowTreeTwoLevel(tree_, expand_);
}

void RelatedChatsForm::ShowSubjectPaths() {
    subjects_->clear();
    const std::string paths = tree_->CheckedPaths();
    // Empty parts of the split text are skipped, so the list shows only real paths.
    for (std::string_view path : SubjectCheckTree::SplitText(paths))
        if (!path.empty()) subjects_->addItem(Q(std::string(path)));
}

ChatEdits RelatedChatsForm::Edits() const {
    ChatEdits e;
    const Visitor* v = agent_.GetCurVisitor();
    e.hasVisitor = v != nullptr;
    e.chatIdText = S(chatId_->text());
    if (v) {
        // held points into the current visitor's stored details for the shown chat ID, and stays
        // null when there is no visitor or no record is held under that ID.
        const auto it = v->Details().ChatDetails.find(e.chatIdText);
        if (it != v->Details().ChatDetails.end()) e.held = &it->second;
    }
    e.subjectText = tree_->CheckedText();
    e.shownSubjects = shownSubjects_;
    e.comment = S(memo_->toPlainText());
    e.gradeIndex = grade_->currentIndex();
    e.edition = GetEditionCode();
    return e;
}

void RelatedChatsForm::UpdateActions() {
    // Nothing is recomputed during a fill; each fill ends by calling this itself.
    if (filling_) return;
    const Visitor* v = agent_.GetCurVisitor();
    const bool selected = SelectedIndex() >= 0;
    const bool card = CardExists();
    const bool save = SaveEnabled();
    save_->setEnabled(save);
    cancel_->setEnabled(save);
    relateChat_->setEnabled(RelateChatOffered());
    for (int i = 0; i < 2; ++i) {
        relate2Card_[i]->setEnabled(card && selected);
        deleteRelation_[i]->setEnabled(card && selected);
    }
    update_->setEnabled(v != nullptr);
    // The paging buttons read the visitor's stored page data, not the page_ and total_ copies that
    // the list shows.
    lastPage_->setEnabled(
        v && HasPreviousChatPage(v->Details().ChatDescPage, v->Details().ChatDescTotal));
    nextPage_->setEnabled(
        v && HasNextChatPage(v->Details().ChatDescPage, v->Details().ChatDescPageCount));
    panel28_->setEnabled(selected);
    panel29_->setEnabled(selected);
}

void RelatedChatsForm::ApplyVisitorKind(const Visitor* v, bool editRight) {
    // Without the edit right, save, cancel, "高级..." and add chats are hidden. Nothing in this
    // method shows save, cancel or add chats again.
    if (!editRight) {
        save_->hide();
        cancel_->hide();
        advanced_->hide();
        relateChat_->setVisible(false);
    }
    if (v) {
        // Kind 1 hides the owner actions and forbids adding chats. With no visitor,
        // relateChatAllowed_ keeps its last value.
        const bool ordinary = v->Kind != 1;
        for (int i = 0; i < 2; ++i) {
            relate2Card_[i]->setVisible(ordinary);
            deleteRelation_[i]->setVisible(ordinary);
        }
        if (editRight) advanced_->setVisible(ordinary);
        relateChatAllowed_ = ordinary;
    }
    // No visitor rows in the grid (its filter may hide every visitor of the session).
    if (services_.VisitorGridRowCount() < 1) {
        for (int i = 0; i < 2; ++i) {
            relate2Card_[i]->setVisible(false);
            deleteRelation_[i]->setVisible(false);
        }
        relateChatAllowed_ = false;
    }
    relateChat_->setEnabled(RelateChatOffered());
}

// ---------------------------------------------------------------------------------------
// Actions

void RelatedChatsForm::Save() {
    const ChatEdits e = Edits();
    // Nothing is sent unless the edits pass the save check; the record is built from the held
    // record only after that.
    if (!ChatSaveEnabled(e)) return;
    ChatDetail chat = ChatToSave(*e.held, e);
    if (const Visitor* v = agent_.GetCurVisitor()) chat.VisitorId = v->ID;
    // A failure only tells the user. A success reads the saved record back from the visitor's
    // details, copies it into every entry whose record or description has that chat ID, marks each
    // as received, and redraws the view only if the selected row is that chat.
    manager_.SaveChat(chat, RecordUi::Guarded(this, [this, chatId = chat.ChatId](bool ok) {
                          if (!ok) {
                              RecordUi::InformLater("保存修改对话信息失败，请重试！");
                              return;
                          }
                          const Visitor* v = agent_.GetCurVisitor();
                          if (!v) return;
                          const auto it = v->Details().ChatDetails.find(chatId);
                          if (it == v->Details().ChatDetails.end()) return;
                          for (HistoryChat& entry : entries_)
                              if (entry.record.ChatId == chatId || entry.desc.ChatId == chatId) {
                                  entry.record = it->second;
                                  entry.state = 2;
                              }
                          const HistoryChat* selected = Selected();
                          if (selected && selected->desc.ChatId == chatId) ShowSelectedChat();
                          UpdateActions();
                      }));
}

void RelatedChatsForm::CancelSave() {
    // Redisplaying the selected record puts back its stored values, which drops the edits.
    if (!SaveEnabled()) return;
    ShowSelectedChat();
}

// A yes saves the edits; a no redisplays the selected record, which drops them. Any std::exception
// is logged rather than passed on.
void RelatedChatsForm::LeaveTab() {
    try {
        if (!SaveEnabled()) return;
        const int answer =
            Platform::ShowMessageBox("当前访客相关对话信息已被修改，是否保存？", RecordUi::kCaption,
                                     Platform::Box::kYesNo | Platform::Box::kIconQuestion, true);
        if (answer == Platform::Box::kIdYes)
            Save();
        else
            ShowSelectedChat();
    } catch (const std::exception& e) {
        Log().Warn("TMainForm::TabSheetHistoryExit", e.what());
    }
}

void RelatedChatsForm::AddChats() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v || !CardExists()) return;
    // The chats go to the visitor the search was made for, even when another one became
    // current while the dialog was open.
    const std::string visitorId = v->ID;
    std::vector<ChatDetail> chats;
    // With no picker set, no chats are chosen and nothing is sent.
    if (pickChats_) chats = pickChats_(*v);
    // The visitor is looked up again by ID after the picker, because it may have gone while the
    // dialog was open.
    v = agent_.FindVisitor(visitorId);
    if (!v) return;
    // One command per chat; each answer appends its own row.
    for (const ChatDetail& chat : chats) {
        manager_.RelateChat(
            v->ID, v->Ckid, chat,
            RecordUi::Guarded(this, [this, visitorId = v->ID](bool ok, const ChatDetail& record,
                                                              const ChatDesc& desc) {
                if (!ok) {
                    RecordUi::InformLater("无法添加对话到列表中，请重试！");
                    return;
                }
                if (!IsCurrent(visitorId)) return;
                // The answer adds the row at the end without rebuilding the list, so the selection
                // stays as it was.
                entries_.push_back({desc, record, 2});
                AppendRow(entries_.size() - 1);
                UpdateActions();
            }));
    }
}

void RelatedChatsForm::ChangeOwner() {
    const Visitor* v = agent_.GetCurVisitor();
    const HistoryChat* entry = Selected();
    if (!v || !entry || !CardExists()) return;
    // The description and visitor ID are copied before the picker runs, so nothing after the
    // dialog reads through entry.
    const ChatDesc desc = entry->desc;
    const std::string visitorId = v->ID;
    std::optional<ContactDetail> card;
    if (pickOwner_) card = pickOwner_(*v);
    v = agent_.FindVisitor(visitorId);
    // A cancelled pick, or a visitor who has gone, ends here without sending anything.
    if (!card || !v) return;
    manager_.RelateChatToContact(
        desc.ChatId, desc.ContactId, card->ContactId,
        RecordUi::Guarded(this, [this, visitorId = v->ID, chatId = desc.ChatId](bool ok) {
            if (!ok) {
                RecordUi::InformLater("无法更改对话所有者，请重试！");
                return;
            }
            DropChat(visitorId, chatId);
        }));
}

void RelatedChatsForm::RemoveOwner() {
    const Visitor* v = agent_.GetCurVisitor();
    const HistoryChat* entry = Selected();
    if (!v || !entry || !CardExists()) return;
    // The question waits; the answer acts only while the same visitor is still current.
    Platform::GetDialogs().Ask(
        "您确定要撤销此对话的所有者吗？", RecordUi::kCaption,
        Platform::Box::kYesNo | Platform::Box::kIconQuestion,
        RecordUi::Guarded(this, [this, visitorId = v->ID, desc = entry->desc](int button) {
            if (button != Platform::Box::kIdYes || !IsCurrent(visitorId)) return;
            manager_.DeleteChatRelation(
                desc.ChatId, desc.ContactId,
                RecordUi::Guarded(this, [this, visitorId, chatId = desc.ChatId](bool ok) {
                    if (!ok) {
                        RecordUi::InformLater("无法撤消对话所有者，请重试！");
                        return;
                    }
                    DropChat(visitorId, chatId);
                }));
            // The transcript is cleared as soon as the request goes out on a yes, before its
            // answer comes back.
            transcript_->Clear();
        }));
}

// Every entry with the chat ID is removed and the rows are rebuilt, so their stored indexes match
// entries_ again. The rebuild leaves no selection, so ShowSelectedChat then clears the record
// view.
void RelatedChatsForm::DropChat(const std::string& visitorId, const std::string& chatId) {
    if (!IsCurrent(visitorId)) return;
    std::erase_if(entries_, [&](const HistoryChat& e) { return e.desc.ChatId == chatId; });
    FillRelatedChatList();
    ShowSelectedChat();
}

void RelatedChatsForm::RequestPage(int page) {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v) return;
    // Kind 1 visitors are listed by user ID and all others by Ckid. Either result comes back
    // through OnListChatDone.
    if (v->Kind == 1)
        manager_.ListUserChats(v->ID, v->GetUserID(), page);
    else
        manager_.ListVisitorChats(v->ID, v->Ckid, page);
}

void RelatedChatsForm::UpdateList() {
    // Asks for page 0 again, so the list is fetched anew from that page.
    RequestPage(0);
}

void RelatedChatsForm::PreviousPage() {
    const Visitor* v = agent_.GetCurVisitor();
    // The same check that enables the button runs here again, so a page past the first is never
    // asked for.
    if (v && HasPreviousChatPage(v->Details().ChatDescPage, v->Details().ChatDescTotal))
        RequestPage(v->Details().ChatDescPage - 1);
}

void RelatedChatsForm::NextPage() {
    const Visitor* v = agent_.GetCurVisitor();
    if (v && HasNextChatPage(v->Details().ChatDescPage, v->Details().ChatDescPageCount))
        RequestPage(v->Details().ChatDescPage + 1);
}

}  // namespace Kestrum::Velquin
