#include "ui/records/TSearchCardForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "crm/RecordTexts.h"
#include "crm/TCRMManager.h"
#include "ui/records/SearchChrome.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

namespace {

constexpr SearchChrome::Names kNames = {"Button1", "Button3", "Button4", "Button2", "Button6"};
constexpr int kItemRole = Qt::UserRole + 1;

std::string Trimmed(const QString& text) {
    return S(text.trimmed());
}

}  // namespace

TSearchCardForm::TSearchCardForm(TCRMManager& manager, OperatorNames operatorNames, QWidget* parent)
    : QDialog(parent), manager_(manager) {
    setModal(true);
    setWindowTitle(U("查找名片"));
    auto* top = new QVBoxLayout(this);
    chrome_.AddModes(top, "1.来自同一IP地址的访客");
    auto* form = new QFormLayout(chrome_.panelCustom);
    editName_ = RecordUi::AddEdit(form, "姓 名:", "LabeledEditName");
    editAddress_ = RecordUi::AddEdit(form, "地 址:", "LabeledEditAddress");
    editEmail_ = RecordUi::AddEdit(form, "Email:", "LabeledEditEmail");
    editPhone_ = RecordUi::AddEdit(form, "电  话:", "LabeledEditPhone");
    editHomePage_ = RecordUi::AddEdit(form, "网  站:", "LabeledEditHomePage");
    editMemo_ = RecordUi::AddEdit(form, "备  注:", "LabeledEditMemo");
    comboCategory_ = RecordUi::AddCombo(form, "分 类:", "ComboBox1",
                                        [&manager] { return manager.CardCategories; });
    comboCreator_ = RecordUi::AddCombo(form, "创建者:", "ComboBoxCreator", operatorNames);
    comboUpdater_ = RecordUi::AddCombo(form, "修改者:", "ComboBoxUpdater", operatorNames);
    top->addWidget(chrome_.panelCustom);

    tabs_ = new QTabWidget;
    auto* results = new QWidget;
    results->setObjectName("TabSheet3");
    auto* resultLayout = new QHBoxLayout(results);
    auto* left = new QVBoxLayout;
    list_ = new QListWidget;
    list_->setObjectName("ListBox1");
    Name(list_, U("查询结果"));
    left->addWidget(list_);
    left->addLayout(chrome_.MakePagingRow(kNames));
    resultLayout->addLayout(left);
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    Name(memo_, U("名片"));
    resultLayout->addWidget(memo_, 1);
    tabs_->addTab(results, U("查询结果"));
    top->addWidget(tabs_, 1);

    helpAssign_ = PlainLabel("点击赋予则将选定的名片赋予给访客");
    helpAssign_->setObjectName("LabelAssignVisitorCardHelp");
    helpChangeOwner_ = PlainLabel("点击更改所有者则将对话的所有者更改为所选名片对应的访客");
    helpChangeOwner_->setObjectName("LabelChangeChatOwnerHelp");
    top->addWidget(helpAssign_);
    top->addWidget(helpChangeOwner_);
    chrome_.AddButtons(top, kNames, "赋予");

    connect(chrome_.search, &QPushButton::clicked, this, [this] { Search(); });
    connect(chrome_.lastPage, &QPushButton::clicked, this,
            [this] { GoToPage(chrome_.currentPage - 1); });
    connect(chrome_.nextPage, &QPushButton::clicked, this,
            [this] { GoToPage(chrome_.currentPage + 1); });
    connect(chrome_.ok, &QPushButton::clicked, this, [this] {
        if (chrome_.ok->isEnabled()) accept();
    });
    connect(chrome_.cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { RowClicked(); });
    chrome_.ChooseMode(true);
    UpdateActions();
}

TSearchCardForm::~TSearchCardForm() = default;

void TSearchCardForm::SetVisitor(int mode, const std::string& visitorId, const std::string& title,
                                 const std::string& cookieId, const std::string& ip) {
    mode_ = mode;
    visitorId_ = visitorId;
    title_ = title;
    cookieId_ = cookieId;
    ip_ = ip;
}

void TSearchCardForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TSearchCardForm::FormShow() {
    binding_.Reset();
    binding_.Bind(manager_.OnSearchContactDone,
                  [this](int total, int pages, const std::vector<ContactDesc>& cards, int page) {
                      OnListContactDone(total, pages, cards, page);
                  });
    binding_.Bind(manager_.OnGetContactDetailDone,
                  [this](const ContactDetail& card) { OnGetContactDetailDone(card); });
    binding_.Bind(manager_.OnRequestFinished,
                  [this](int code, int action) { OnRequestFinished(code, action); });
    chrome_.radioAuto->setChecked(true);
    chrome_.ChooseMode(true);
    helpAssign_->setVisible(mode_ == 0);
    helpChangeOwner_->setVisible(mode_ != 0);
    if (mode_ == 0) {
        chrome_.ok->setText(U("赋予"));
        setWindowTitle(U("选择名片并赋予给访客 ") + Q(title_));
    } else {
        chrome_.ok->setText(U("更改所有者"));
        setWindowTitle(U("更改对话的所有者"));
    }
    Name(chrome_.ok, chrome_.ok->text());
    CheckConditions();
    chrome_.total = chrome_.pageCount = chrome_.currentPage = 0;
    UpdateActions();
}

bool TSearchCardForm::CheckConditions() {
    ContactDetail c;
    c.Name = Trimmed(editName_->text());
    c.Address1 = Trimmed(editAddress_->text());
    c.Email = Trimmed(editEmail_->text());
    c.Category = Trimmed(comboCategory_->currentText());
    c.Phone1 = Trimmed(editPhone_->text());
    c.HomePage = Trimmed(editHomePage_->text());
    c.Memo = Trimmed(editMemo_->text());
    c.Creator = Trimmed(comboCreator_->currentText());
    c.Updator = Trimmed(comboUpdater_->currentText());
    const bool empty = c.Name.empty() && c.Address1.empty() && c.Email.empty() &&
                       c.Category.empty() && c.Phone1.empty() && c.HomePage.empty() &&
                       c.Memo.empty() && c.Creator.empty() && c.Updator.empty();
    if (chrome_.radioCustom->isChecked() && empty) {
        RecordUi::Inform("请输入查询条件 ！");
        return false;
    }
    recommended_ = chrome_.radioAuto->isChecked();
    criteria_ = c;
    return true;
}

void TSearchCardForm::Search() {
    if (busy_.IsBusy() || !CheckConditions()) return;
    chrome_.total = chrome_.pageCount = 0;
    GoToPage(0);
}

void TSearchCardForm::GoToPage(int page) {
    items_.clear();
    const auto clear = [this] {
        list_->clear();
        lastHandledRow_ = -1;
        memo_->clear();
        busy_.Set(true);
        UpdateActions();
    };
    chrome_.BeginPage(page, "正在查找名片...", clear, [this](int p) { RequestPage(p); });
}

void TSearchCardForm::RequestPage(int page) {
    pending_.emplace_back();
    if (recommended_)
        manager_.SearchContactByAddress(visitorId_, cookieId_, ip_, page);
    else
        manager_.SearchContact(visitorId_, page, criteria_);
}

QString TSearchCardForm::RowText(const std::string& name) const {
    const QString trimmed = Q(name).trimmed();
    return trimmed.isEmpty() ? U("未设置") : trimmed;
}

void TSearchCardForm::OnListContactDone(int total, int pageCount,
                                        const std::vector<ContactDesc>& cards, int currentPage) {
    if (!pending_.empty() && pending_.front().empty()) answered_ = true;
    chrome_.total = total;
    chrome_.pageCount = pageCount;
    chrome_.currentPage = currentPage;
    chrome_.labelPage->setText(Q(PageLabel(total, pageCount, currentPage)));
    tabs_->setTabText(0, U("查询结果[") + QString::number(total) + U("个]"));
    items_.clear();
    list_->blockSignals(true);
    list_->clear();
    lastHandledRow_ = -1;
    for (const ContactDesc& card : cards) {
        items_.push_back(Item{card, ContactDetail(), 0});
        auto* row = new QListWidgetItem(RowText(card.Name), list_);
        row->setData(kItemRole, static_cast<int>(items_.size() - 1));
    }
    list_->setCurrentRow(-1);
    list_->clearSelection();
    list_->blockSignals(false);
    memo_->clear();
    busy_.Set(false);
    if (total > 0 && currentPage >= 1)
        chrome_.SetStatus("已完成第 " + std::to_string(currentPage + 1) + " 页查找");
    else
        chrome_.SetStatus("查找完毕，共找到 " + std::to_string(total) + " 个名片");
    UpdateActions();
}

void TSearchCardForm::RowClicked() {
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) {
        UpdateActions();
        return;
    }
    const int row = list_->row(selected.front());
    if (row == lastHandledRow_) return;
    lastHandledRow_ = row;
    const int index = selected.front()->data(kItemRole).toInt();
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    Item& item = items_[static_cast<size_t>(index)];
    switch (item.state) {
        case 0:
            item.state = 1;
            busy_.Set(true);
            selected.front()->setText(U("正在获取..."));
            memo_->clear();
            chrome_.SetStatus("正在获取名片详细信息...");
            pending_.push_back(item.desc.ContactId);
            manager_.GetContact(item.desc.ContactId);
            break;
        case 1:
            busy_.Set(true);
            memo_->clear();
            chrome_.SetStatus("正在获取名片详细信息...");
            break;
        default:
            ShowContactDetail(item.card);
            busy_.Set(false);
            chrome_.SetStatus("就绪");
            break;
    }
    UpdateActions();
}

void TSearchCardForm::OnGetContactDetailDone(const ContactDetail& card) {
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.desc.ContactId != card.ContactId) continue;
        if (!pending_.empty() && pending_.front() == card.ContactId) answered_ = true;
        item.card = card;
        item.state = 2;
        QListWidgetItem* row = list_->item(static_cast<int>(i));
        if (row) row->setText(RowText(card.Name));
        if (row && row->isSelected()) {
            ShowContactDetail(card);
            busy_.Set(false);
            chrome_.SetStatus("已获取名片详细信息");
        }
        break;
    }
    UpdateActions();
}

void TSearchCardForm::OnRequestFinished(int code, int action) {
    if (code != 334 || pending_.empty()) return;
    const std::string front = pending_.front();
    if (front.empty() != (action != 2) || (front.empty() && action != 3 && action != 4)) return;
    pending_.pop_front();
    if (!answered_) {
        if (front.empty()) {
            chrome_.SetStatus("查找失败，请重试");
        } else {
            // The card did not come: the entry can be asked for again.
            for (size_t i = 0; i < items_.size(); ++i) {
                if (items_[i].desc.ContactId != front || items_[i].state != 1) continue;
                items_[i].state = 0;
                if (QListWidgetItem* row = list_->item(static_cast<int>(i)))
                    row->setText(RowText(items_[i].desc.Name));
                if (static_cast<int>(i) == lastHandledRow_) lastHandledRow_ = -1;
            }
            chrome_.SetStatus("获取名片详细信息失败");
        }
    }
    answered_ = false;
    if (pending_.empty()) busy_.Set(false);
    UpdateActions();
}

void TSearchCardForm::ShowContactDetail(const ContactDetail& card) {
    QStringList lines;
    for (const std::string& line : CardDetailLines(card)) lines << Q(line);
    memo_->setPlainText(lines.join(QLatin1Char('\n')));
}

ContactDetail TSearchCardForm::GetSelectedItem() const {
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) return {};
    const int index = selected.front()->data(kItemRole).toInt();
    if (index < 0 || index >= static_cast<int>(items_.size())) return {};
    return items_[static_cast<size_t>(index)].card;
}

void TSearchCardForm::UpdateActions() {
    const bool busy = busy_.IsBusy();
    chrome_.UpdatePaging(busy);
    bool fetched = false;
    const auto selected = list_->selectedItems();
    if (!selected.isEmpty()) {
        const int index = selected.front()->data(kItemRole).toInt();
        fetched = index >= 0 && index < static_cast<int>(items_.size()) &&
                  items_[static_cast<size_t>(index)].state == 2;
    }
    chrome_.ok->setEnabled(fetched);
}

void TSearchCardForm::done(int result) {
    busy_.Set(false);
    binding_.Reset();
    pending_.clear();
    QDialog::done(result);
}

}  // namespace Kestrum::Velquin
