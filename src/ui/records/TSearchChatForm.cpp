#include "ui/records/TSearchChatForm.h"

#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "crm/RecordTexts.h"
#include "crm/TCRMManager.h"
#include "ui/chat/ChatView.h"
#include "ui/records/SearchChrome.h"
#include "ui/records/TranscriptPresenter.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

namespace {

constexpr SearchChrome::Names kNames = {"ActionSearch", "ActionOK", "ActionCancel",
                                        "ActionListLastPage", "ActionListNextPage"};
constexpr int kItemRole = Qt::UserRole + 1;

}  // namespace

TSearchChatForm::TSearchChatForm(TCRMManager& manager, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setModal(true);
    auto* top = new QVBoxLayout(this);

    chrome_.AddModes(top, "1.来自同一IP地址的对话");
    auto* form = new QFormLayout(chrome_.panelCustom);
    fromPicker_ = new QDateEdit;
    fromPicker_->setObjectName("DateTimePicker1");
    fromPicker_->setCalendarPopup(true);
    fromPicker_->setDisplayFormat("yyyy-MM-dd");
    Name(fromPicker_, U("开始日期:"));
    form->addRow(U("开始日期:"), fromPicker_);
    toPicker_ = new QDateEdit;
    toPicker_->setObjectName("DateTimePicker2");
    toPicker_->setCalendarPopup(true);
    toPicker_->setDisplayFormat("yyyy-MM-dd");
    Name(toPicker_, U("结束日期:"));
    form->addRow(U("结束日期:"), toPicker_);
    editTitle_ = RecordUi::AddEdit(form, "主    题:", "LabeledEditTitle");
    editMemo_ = RecordUi::AddEdit(form, "备    注:", "LabeledEditMemo");
    editContent_ = RecordUi::AddEdit(form, "内    容:", "LabeledEditContent");
    editArea_ = RecordUi::AddEdit(form, "地    区:", "LabeledEditArea");
    top->addWidget(chrome_.panelCustom);

    tabs_ = new QTabWidget;
    tabs_->setObjectName("PageControl");
    auto* results = new QWidget;
    results->setObjectName("TabSheet1");
    auto* resultLayout = new QVBoxLayout(results);
    list_ = new QTreeWidget;
    list_->setObjectName("ListView1");
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels({U("时间"), U("访客"), U("IP地址"), U("地理位置")});
    Name(list_, U("查询结果"));
    resultLayout->addWidget(list_);
    resultLayout->addLayout(chrome_.MakePagingRow(kNames));
    browser_ = new ChatView(QStringLiteral("HistoryChat.html"));
    browser_->setObjectName("CppWebBrowser1");
    browser_->setMinimumHeight(160);
    Name(browser_, U("对话内容"));
    resultLayout->addWidget(browser_);
    tabs_->addTab(results, U("查询结果"));
    top->addWidget(tabs_, 1);
    transcript_ = std::make_unique<TranscriptPresenter>(manager_, browser_);

    auto* help = PlainLabel("点击添加则将选中的对话添加到访客的历史对话列表中");
    help->setObjectName("LabelChangeChatOwnerHelp");
    top->addWidget(help);
    chrome_.AddButtons(top, kNames, "添加");

    connect(chrome_.search, &QPushButton::clicked, this, [this] { Search(); });
    connect(chrome_.lastPage, &QPushButton::clicked, this,
            [this] { GoToPage(chrome_.currentPage - 1); });
    connect(chrome_.nextPage, &QPushButton::clicked, this,
            [this] { GoToPage(chrome_.currentPage + 1); });
    connect(chrome_.ok, &QPushButton::clicked, this, [this] {
        if (chrome_.ok->isEnabled()) accept();
    });
    connect(chrome_.cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                if (current && current->isSelected()) SelectRow(current);
            });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    chrome_.ChooseMode(true);
    UpdateActions();
}

TSearchChatForm::~TSearchChatForm() = default;

void TSearchChatForm::SetVisitor(const std::string& visitorId, const std::string& name,
                                 const std::string& cookieId, const std::string& ip) {
    visitorId_ = visitorId;
    visitorName_ = name;
    cookieId_ = cookieId;
    ip_ = ip;
}

void TSearchChatForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TSearchChatForm::FormShow() {
    binding_.Reset();
    binding_.Bind(manager_.OnSearchChatDone,
                  [this](int total, int pages, int page, const std::vector<ChatDesc>& chats) {
                      OnListChatDone(total, pages, page, chats);
                  });
    binding_.Bind(manager_.OnGetChatDetailDone,
                  [this](const ChatDetail& chat) { OnGetChatDetailDone(chat); });
    binding_.Bind(manager_.OnRequestFinished,
                  [this](int code, int action) { OnRequestFinished(code, action); });
    chrome_.radioAuto->setChecked(true);
    chrome_.ChooseMode(true);
    const QDate today = QDate::currentDate();
    toPicker_->setDate(today);
    fromPicker_->setDate(today.addDays(-1));
    setWindowTitle(U("查找并添加对话到访客 ") + Q(visitorName_) + U(" 的历史对话列表中"));
    CheckConditions();
    chrome_.total = chrome_.pageCount = chrome_.currentPage = 0;
    UpdateActions();
}

bool TSearchChatForm::CheckConditions() {
    const QDate from = fromPicker_->date();
    const QDate to = toPicker_->date();
    if (chrome_.radioCustom->isChecked() && from > to) {
        RecordUi::Inform("开始日期不能大于结束日期 ！");
        return false;
    }
    recommended_ = chrome_.radioAuto->isChecked();
    fromDate_ = RecordDate(from.year(), from.month(), from.day());
    toDate_ = RecordDate(to.year(), to.month(), to.day());
    subject_ = S(editTitle_->text().trimmed());
    content_ = S(editContent_->text().trimmed());
    comment_ = S(editMemo_->text().trimmed());
    area_ = S(editArea_->text().trimmed());
    chrome_.total = chrome_.pageCount = chrome_.currentPage = 0;
    items_.clear();
    return true;
}

void TSearchChatForm::Search() {
    if (busy_.IsBusy() || !CheckConditions()) return;
    chrome_.total = chrome_.pageCount = 0;
    GoToPage(0);
}

void TSearchChatForm::GoToPage(int page) {
    items_.clear();
    const auto clear = [this] {
        list_->clear();
        transcript_->Clear();
        busy_.Set(true);
        UpdateActions();
    };
    chrome_.BeginPage(page, "正在查找对话...", clear, [this](int p) { RequestPage(p); });
}

void TSearchChatForm::RequestPage(int page) {
    pending_.push_back(false);
    if (recommended_) {
        manager_.SearchChatByAddress(visitorId_, cookieId_, ip_, page);
        return;
    }
    ChatDetail criteria;
    criteria.PickTime = fromDate_;
    criteria.EndTime = toDate_;
    criteria.Subject = subject_;
    criteria.Content = content_;
    criteria.Comment = comment_;
    criteria.Area = area_;
    manager_.SearchChat(visitorId_, page, criteria);
}

void TSearchChatForm::OnListChatDone(int total, int pageCount, int currentPage,
                                     const std::vector<ChatDesc>& chats) {
    if (!pending_.empty() && !pending_.front()) answered_ = true;
    chrome_.total = total;
    chrome_.pageCount = pageCount;
    chrome_.currentPage = currentPage;
    chrome_.labelPage->setText(Q(PageLabel(total, pageCount, currentPage)));
    tabs_->setTabText(0, U("查询结果[") + QString::number(total) + U("个]"));
    items_.clear();
    list_->clear();
    items_.reserve(chats.size());
    QList<QTreeWidgetItem*> rows;
    for (const ChatDesc& chat : chats) {
        items_.push_back(Item{chat, ChatDetail(), 0});
        auto* row = new QTreeWidgetItem(QStringList{Q(RecordTimeText(chat.CreateTime)),
                                                    Q(chat.Name), Q(chat.IP), Q(chat.Area)});
        row->setData(0, kItemRole, static_cast<int>(items_.size() - 1));
        rows.push_back(row);
    }
    list_->addTopLevelItems(rows);
    list_->clearSelection();
    list_->setCurrentItem(nullptr);
    busy_.Set(false);
    chrome_.SetStatus("查找完毕，共找到 " + std::to_string(total) + " 个对话");
    UpdateActions();
}

void TSearchChatForm::SelectRow(QTreeWidgetItem* row) {
    const int index = row->data(0, kItemRole).toInt();
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    Item& item = items_[static_cast<size_t>(index)];
    if (item.state == 2) {
        busy_.Set(false);
        ShowChatContent(item.detail);
        chrome_.SetStatus("就绪");
    } else {
        busy_.Set(true);
        ShowChatContent(ChatDetail());
        chrome_.SetStatus("正在获取对话详细信息...");
        pending_.push_back(true);
        manager_.GetChat(item.desc.ChatId);
    }
    UpdateActions();
}

void TSearchChatForm::OnGetChatDetailDone(const ChatDetail& chat) {
    if (!pending_.empty() && pending_.front()) answered_ = true;
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.desc.ChatId != chat.ChatId) continue;
        item.detail = chat;
        item.state = 2;
        QTreeWidgetItem* current = list_->currentItem();
        if (current && current->data(0, kItemRole).toInt() == static_cast<int>(i)) {
            ShowChatContent(chat);
            busy_.Set(false);
            chrome_.SetStatus("已获取对话详细信息");
        }
        break;
    }
    UpdateActions();
}

void TSearchChatForm::OnRequestFinished(int code, int action) {
    if (code != 336 || pending_.empty()) return;
    const bool record = pending_.front();
    if (record != (action == 2) || (!record && action != 3 && action != 4)) return;
    pending_.pop_front();
    if (!answered_) chrome_.SetStatus(record ? "获取对话详细信息失败" : "查找失败，请重试");
    answered_ = false;
    if (pending_.empty()) busy_.Set(false);
    UpdateActions();
}

void TSearchChatForm::ShowChatContent(const ChatDetail& chat) {
    transcript_->Show(chat.Content);
}

std::vector<ChatDetail> TSearchChatForm::GetSelectedChats() const {
    std::vector<ChatDetail> chats;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list_->topLevelItem(i);
        if (!row->isSelected()) continue;
        const int index = row->data(0, kItemRole).toInt();
        if (index >= 0 && index < static_cast<int>(items_.size()))
            chats.push_back(items_[static_cast<size_t>(index)].detail);
    }
    return chats;
}

void TSearchChatForm::UpdateActions() {
    const bool busy = busy_.IsBusy();
    chrome_.UpdatePaging(busy);
    const auto selected = list_->selectedItems();
    bool allHere = !selected.isEmpty();
    for (QTreeWidgetItem* row : selected) {
        const int index = row->data(0, kItemRole).toInt();
        if (index < 0 || index >= static_cast<int>(items_.size()) ||
            items_[static_cast<size_t>(index)].state != 2)
            allHere = false;
    }
    chrome_.ok->setEnabled(allHere);
}

void TSearchChatForm::done(int result) {
    busy_.Set(false);
    binding_.Reset();
    pending_.clear();
    QDialog::done(result);
}

}  // namespace Kestrum::Velquin
