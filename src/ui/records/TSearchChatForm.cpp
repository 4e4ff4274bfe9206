#include "ui/records/TSearchChatForm.h"

#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "crm/RecordTexts.h"
#include "crm/TCRMManager.h"
#include "ui/records/TranscriptPresenter.h"
#include "ui/widgets/ChatView.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

namespace {

constexpr RecordSearchDialog::Names kChatSearchNames = {"ActionSearch", "ActionOK", "ActionCancel",
                                                        "ActionListLastPage", "ActionListNextPage"};
constexpr int kChatItemRole = Qt::UserRole + 1;

}  // namespace

TSearchChatForm::TSearchChatForm(TCRMManager& manager, QWidget* parent,
                                 ChatPictureSources* pictures)
    : RecordSearchDialog(manager, "正在查找对话...", parent) {
    AddModes("1.来自同一IP地址的对话");
    // The six conditions two to a row (the dates, subject and comment, content and area),
    // so that the conditions take no more height than the recommendation's lines and the
    // dialog keeps to a small screen in both modes.
    auto* grid = new QGridLayout(panelCustom_);
    auto place = [grid](QWidget* field, const char* caption, int at) {
        auto* label = new QLabel(U(caption));
        label->setBuddy(field);
        Name(field, U(caption));
        grid->addWidget(label, at / 2, (at % 2) * 2);
        grid->addWidget(field, at / 2, (at % 2) * 2 + 1);
    };
    auto edit = [](const char* objectName) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(objectName));
        e->setMaxLength(50);
        return e;
    };
    fromPicker_ = new QDateEdit;
    fromPicker_->setObjectName("DateTimePicker1");
    fromPicker_->setCalendarPopup(true);
    fromPicker_->setDisplayFormat("yyyy-MM-dd");
    place(fromPicker_, "开始日期:", 0);
    toPicker_ = new QDateEdit;
    toPicker_->setObjectName("DateTimePicker2");
    toPicker_->setCalendarPopup(true);
    toPicker_->setDisplayFormat("yyyy-MM-dd");
    place(toPicker_, "结束日期:", 1);
    editTitle_ = edit("LabeledEditTitle");
    place(editTitle_, "主    题:", 2);
    editMemo_ = edit("LabeledEditMemo");
    place(editMemo_, "备    注:", 3);
    editContent_ = edit("LabeledEditContent");
    place(editContent_, "内    容:", 4);
    editArea_ = edit("LabeledEditArea");
    place(editArea_, "地    区:", 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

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
    // The results keep several rows in view beside the transcript below them.
    list_->setMinimumHeight(10 * list_->fontMetrics().height());
    resultLayout->addWidget(list_, 1);
    resultLayout->addLayout(MakePagingRow(kChatSearchNames));
    browser_ = new ChatView(QStringLiteral("HistoryChat.html"), pictures);
    browser_->setObjectName("CppWebBrowser1");
    browser_->setMinimumHeight(160);
    Name(browser_, U("对话内容"));
    resultLayout->addWidget(browser_, 1);
    AddResultsTab(results)->setObjectName("PageControl");
    transcript_ = std::make_unique<TranscriptPresenter>(manager_, browser_);

    Top()->addWidget(RecordUi::PlainLabel(U("点击添加则将选中的对话添加到访客的历史对话列表中"),
                                          "LabelChangeChatOwnerHelp"));
    AddButtons(kChatSearchNames, "添加");

    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                if (current && current->isSelected()) SelectRow(current);
            });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    FinishBuild();
}

TSearchChatForm::~TSearchChatForm() = default;

void TSearchChatForm::SetVisitor(const std::string& visitorId, const std::string& name,
                                 const std::string& cookieId, const std::string& ip) {
    visitorId_ = visitorId;
    visitorName_ = name;
    cookieId_ = cookieId;
    ip_ = ip;
}

void TSearchChatForm::PrepareShow() {
    const QDate today = QDate::currentDate();
    toPicker_->setDate(today);
    fromPicker_->setDate(today.addDays(-1));
    setWindowTitle(U("查找并添加对话到访客 ") + Q(FullShownName(visitorName_)) +
                   U(" 的历史对话列表中"));
    // Wide enough for its caption (and the title bar's buttons), within the screen.
    int wanted = fontMetrics().horizontalAdvance(windowTitle()) + 160;
    if (const QScreen* s = screen()) wanted = std::min(wanted, s->availableGeometry().width());
    if (width() < wanted) resize(wanted, height());
}

bool TSearchChatForm::CheckConditions() {
    const QDate from = fromPicker_->date();
    const QDate to = toPicker_->date();
    if (radioCustom_->isChecked() && from > to) {
        RecordUi::Inform("开始日期不能大于结束日期 ！");
        return false;
    }
    recommended_ = radioAuto_->isChecked();
    fromDate_ = RecordDate(from.year(), from.month(), from.day());
    toDate_ = RecordDate(to.year(), to.month(), to.day());
    subject_ = S(editTitle_->text().trimmed());
    content_ = S(editContent_->text().trimmed());
    comment_ = S(editMemo_->text().trimmed());
    area_ = S(editArea_->text().trimmed());
    total_ = pageCount_ = currentPage_ = 0;
    items_.clear();
    return true;
}

void TSearchChatForm::ClearResults() {
    items_.clear();
    list_->clear();
    transcript_->Clear();
}

void TSearchChatForm::RequestPage(int page) {
    auto answer =
        AnswerPage<ChatDesc>([this](const RecordPage<ChatDesc>& chats) { OnListChatDone(chats); });
    if (recommended_) {
        manager_.SearchChatByAddress(visitorId_, cookieId_, ip_, page, std::move(answer));
        return;
    }
    ChatDetail criteria;
    criteria.PickTime = fromDate_;
    criteria.EndTime = toDate_;
    criteria.Subject = subject_;
    criteria.Content = content_;
    criteria.Comment = comment_;
    criteria.Area = area_;
    manager_.SearchChat(visitorId_, page, criteria, std::move(answer));
}

void TSearchChatForm::OnListChatDone(const RecordPage<ChatDesc>& page) {
    const int total = page.total;
    const std::vector<ChatDesc>& chats = page.entries;
    ShowPage(total, page.pageCount, page.page);
    items_.clear();
    list_->clear();
    items_.reserve(chats.size());
    QList<QTreeWidgetItem*> rows;
    for (const ChatDesc& chat : chats) {
        items_.push_back(Item{chat, ChatDetail(), 0});
        auto* row = new QTreeWidgetItem(QStringList{Q(RecordTimeText(chat.CreateTime)),
                                                    Q(chat.Name), Q(chat.IP), Q(chat.Area)});
        row->setData(0, kChatItemRole, static_cast<int>(items_.size() - 1));
        rows.push_back(row);
    }
    list_->addTopLevelItems(rows);
    list_->clearSelection();
    list_->setCurrentItem(nullptr);
    EndPage("查找完毕，共找到 " + std::to_string(total) + " 个对话");
}

void TSearchChatForm::SelectRow(QTreeWidgetItem* row) {
    const int index = row->data(0, kChatItemRole).toInt();
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    Item& item = items_[static_cast<size_t>(index)];
    if (item.state == 2) {
        SetBusy(false);
        ShowChatContent(item.detail);
        SetStatus("就绪");
    } else {
        SetBusy(true);
        ShowChatContent(ChatDetail());
        SetStatus("正在获取对话详细信息...");
        BeginWait();
        manager_.GetChat(item.desc.ChatId, Answer([this](const ChatDetail* chat) {
                             if (chat)
                                 OnGetChatDetailDone(*chat);
                             else
                                 SetStatus("获取对话详细信息失败");
                             EndWait();
                         }));
    }
    UpdateActions();
}

void TSearchChatForm::OnGetChatDetailDone(const ChatDetail& chat) {
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.desc.ChatId != chat.ChatId) continue;
        item.detail = chat;
        item.state = 2;
        QTreeWidgetItem* current = list_->currentItem();
        if (current && current->data(0, kChatItemRole).toInt() == static_cast<int>(i)) {
            ShowChatContent(chat);
            SetStatus("已获取对话详细信息");
        }
        break;
    }
    UpdateActions();
}

void TSearchChatForm::PageFailed() {
    SetStatus("查找失败，请重试");
}

void TSearchChatForm::ShowChatContent(const ChatDetail& chat) {
    transcript_->Show(chat.Content);
}

std::vector<ChatDetail> TSearchChatForm::GetSelectedChats() const {
    std::vector<ChatDetail> chats;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list_->topLevelItem(i);
        if (!row->isSelected()) continue;
        const int index = row->data(0, kChatItemRole).toInt();
        if (index >= 0 && index < static_cast<int>(items_.size()))
            chats.push_back(items_[static_cast<size_t>(index)].detail);
    }
    return chats;
}

bool TSearchChatForm::CanTake() const {
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) return false;
    for (QTreeWidgetItem* row : selected) {
        const int index = row->data(0, kChatItemRole).toInt();
        if (index < 0 || index >= static_cast<int>(items_.size()) ||
            items_[static_cast<size_t>(index)].state != 2)
            return false;
    }
    return true;
}

}  // namespace Kestrum::Velquin
