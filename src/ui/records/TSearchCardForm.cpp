/*
 * Fills the hooks of RecordSearchDialog for contact cards. CheckConditions reads the mode and the
 * trimmed field criteria, RequestPage asks the manager for one page, and OnListContactDone fills
 * the list with card summaries, each row holding its index into items_. Selecting a row fetches
 * that card's full detail once and caches it in its entry, tracked by the entry's state. CanTake
 * lets OK through only when the selected entry's full card is held, and GetSelectedItem returns
 * that card.
 */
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
#include "util/ShownName.h"

namespace Kestrum::Velquin {

using RecordUi::Name;
using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

namespace {

// The same set of object names is given to both the paging row and the action buttons.
constexpr RecordSearchDialog::Names kNames = {"Button1", "Button3", "Button4", "Button2",
                                              "Button6"};
// Each row stores its index into items_ under this role, so the row maps back to its entry even
// after its text changes.
constexpr int kItemRole = Qt::UserRole + 1;

std::string CardTrimmed(const QString& text) {
    return S(text.trimmed());
}

}  // namespace

TSearchCardForm::TSearchCardForm(TCRMManager& manager, OperatorNames operatorNames, QWidget* parent)
    : RecordSearchDialog(manager, "正在查找名片...", parent) {
    setWindowTitle(U("查找名片"));
    AddModes("1.来自同一IP地址的访客");
    auto* form = new QFormLayout(panelCustom_);
    editName_ = RecordUi::AddEdit(form, "姓 名:", "LabeledEditName");
    editAddress_ = RecordUi::AddEdit(form, "地 址:", "LabeledEditAddress");
    editEmail_ = RecordUi::AddEdit(form, "Email:", "LabeledEditEmail");
    editPhone_ = RecordUi::AddEdit(form, "电  话:", "LabeledEditPhone");
    editHomePage_ = RecordUi::AddEdit(form, "网  站:", "LabeledEditHomePage");
    editMemo_ = RecordUi::AddEdit(form, "备  注:", "LabeledEditMemo");
    // The categories are passed as a function reading the manager, not as a copied list.
    comboCategory_ = RecordUi::AddCombo(form, "分 类:", "ComboBox1",
                                        [&manager] { return manager.CardCategories; });
    comboCreator_ = RecordUi::AddCombo(form, "创建者:", "ComboBoxCreator", operatorNames);
    comboUpdater_ = RecordUi::AddCombo(form, "修改者:", "ComboBoxUpdater", operatorNames);

    auto* results = new QWidget;
    results->setObjectName("TabSheet3");
    auto* resultLayout = new QHBoxLayout(results);
    auto* left = new QVBoxLayout;
    list_ = new QListWidget;
    list_->setObjectName("ListBox1");
    Name(list_, U("查询结果"));
    left->addWidget(list_);
    left->addLayout(MakePagingRow(kNames));
    resultLayout->addLayout(left);
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    Name(memo_, U("名片"));
    resultLayout->addWidget(memo_, 1);
    AddResultsTab(results);

    helpAssign_ =
        RecordUi::PlainLabel(U("点击赋予则将选定的名片赋予给访客"), "LabelAssignVisitorCardHelp");
    helpChangeOwner_ = RecordUi::PlainLabel(
        U("点击更改所有者则将对话的所有者更改为所选名片对应的访客"), "LabelChangeChatOwnerHelp");
    Top()->addWidget(helpAssign_);
    Top()->addWidget(helpChangeOwner_);
    AddButtons(kNames, "赋予");

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { RowClicked(); });
    FinishBuild();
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

void TSearchCardForm::PrepareShow() {
    // Only mode 0 means assign; any other value is treated as changing the chat owner.
    helpAssign_->setVisible(mode_ == 0);
    helpChangeOwner_->setVisible(mode_ != 0);
    if (mode_ == 0) {
        ok_->setText(U("赋予"));
        setWindowTitle(U("选择名片并赋予给访客 ") + Q(FullShownName(title_)));
    } else {
        ok_->setText(U("更改所有者"));
        setWindowTitle(U("更改对话的所有者"));
    }
    Name(ok_, ok_->text());
}

bool TSearchCardForm::CheckConditions() {
    ContactDetail c;
    c.Name = CardTrimmed(editName_->text());
    c.Address1 = CardTrimmed(editAddress_->text());
    c.Email = CardTrimmed(editEmail_->text());
    c.Category = CardTrimmed(comboCategory_->currentText());
    c.Phone1 = CardTrimmed(editPhone_->text());
    c.HomePage = CardTrimmed(editHomePage_->text());
    c.Memo = CardTrimmed(editMemo_->text());
    c.Creator = CardTrimmed(comboCreator_->currentText());
    c.Updator = CardTrimmed(comboUpdater_->currentText());
    const bool empty = c.Name.empty() && c.Address1.empty() && c.Email.empty() &&
                       c.Category.empty() && c.Phone1.empty() && c.HomePage.empty() &&
                       c.Memo.empty() && c.Creator.empty() && c.Updator.empty();
    // Only the custom search refuses when all nine fields are blank; the recommended search needs
    // no conditions.
    if (radioCustom_->isChecked() && empty) {
        RecordUi::Inform("请输入查询条件 ！");
        return false;
    }
    // Decides which search RequestPage sends; criteria_ is stored in both modes but used only by
    // the custom search.
    recommended_ = radioAuto_->isChecked();
    criteria_ = c;
    return true;
}

void TSearchCardForm::ClearResults() {
    items_.clear();
    list_->clear();
    // Reset so that the first click on any row of new results is handled.
    lastHandledRow_ = -1;
    memo_->clear();
}

void TSearchCardForm::RequestPage(int page) {
    auto answer = AnswerPage<ContactDesc>(
        [this](const RecordPage<ContactDesc>& cards) { OnListContactDone(cards); });
    // The recommended search goes by the visitor, cookie and IP address; the custom search goes by
    // the stored criteria.
    if (recommended_)
        manager_.SearchContactByAddress(visitorId_, cookieId_, ip_, page, std::move(answer));
    else
        manager_.SearchContact(visitorId_, page, criteria_, std::move(answer));
}

void TSearchCardForm::PageFailed() {
    SetStatus("查找失败，请重试");
}

QString TSearchCardForm::RowText(const std::string& name) const {
    const QString trimmed = Q(name).trimmed();
    // A blank name shows a placeholder so no row is empty.
    return trimmed.isEmpty() ? U("未设置") : trimmed;
}

void TSearchCardForm::OnListContactDone(const RecordPage<ContactDesc>& page) {
    const int total = page.total;
    const int currentPage = page.page;
    const std::vector<ContactDesc>& cards = page.entries;
    ShowPage(total, page.pageCount, currentPage);
    items_.clear();
    // Signals are blocked so clearing and refilling the list does not reach RowClicked; the
    // selection is cleared so no detail shows until the user picks a row.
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
    // The page number looks zero-based here: page 1 shows as the second page, while page 0 (or no
    // results) shows the total, e.g. "共找到 0 个名片".
    EndPage(total > 0 && currentPage >= 1
                ? "已完成第 " + std::to_string(currentPage + 1) + " 页查找"
                : "查找完毕，共找到 " + std::to_string(total) + " 个名片");
}

void TSearchCardForm::RowClicked() {
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) {
        UpdateActions();
        return;
    }
    const int row = list_->row(selected.front());
    // The selection signal can repeat for the same row; handling it only once keeps a second fetch
    // from starting.
    if (row == lastHandledRow_) return;
    lastHandledRow_ = row;
    const int index = selected.front()->data(kItemRole).toInt();
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    Item& item = items_[static_cast<size_t>(index)];
    // State 0 starts a fetch and moves to 1; state 1 means a fetch is still pending, so only the
    // wait is shown; state 2 shows the cached card.
    switch (item.state) {
        case 0:
            item.state = 1;
            BeginWait();
            selected.front()->setText(U("正在获取..."));
            memo_->clear();
            SetStatus("正在获取名片详细信息...");
            manager_.GetContact(
                item.desc.ContactId,
                Answer([this, contactId = item.desc.ContactId](const ContactDetail* card) {
                    // The answer counts only when it is non-null and carries the requested ID;
                    // anything else resets the entry through CardFailed. EndWait runs in both
                    // paths to pair with BeginWait.
                    if (card && card->ContactId == contactId)
                        OnGetContactDetailDone(*card);
                    else
                        CardFailed(contactId);
                    EndWait();
                }));
            break;
        case 1:
            SetBusy(true);
            memo_->clear();
            SetStatus("正在获取名片详细信息...");
            break;
        default:
            ShowContactDetail(item.card);
            SetBusy(false);
            SetStatus("就绪");
            break;
    }
    UpdateActions();
}

void TSearchCardForm::OnGetContactDetailDone(const ContactDetail& card) {
    // Row i matches items_[i] because rows were added in the same order; only the first matching
    // entry is updated.
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.desc.ContactId != card.ContactId) continue;
        item.card = card;
        item.state = 2;
        QListWidgetItem* row = list_->item(static_cast<int>(i));
        if (row) row->setText(RowText(card.Name));
        // The detail is shown only if the row is still selected; otherwise it stays cached for a
        // later click.
        if (row && row->isSelected()) {
            ShowContactDetail(card);
            SetStatus("已获取名片详细信息");
        }
        break;
    }
    UpdateActions();
}

void TSearchCardForm::CardFailed(const std::string& contactId) {
    // The card did not come: the entry can be asked for again.
    for (size_t i = 0; i < items_.size(); ++i) {
        // Only entries still being fetched are reset; forgetting lastHandledRow_ lets a click on
        // the same row retry.
        if (items_[i].desc.ContactId != contactId || items_[i].state != 1) continue;
        items_[i].state = 0;
        if (QListWidgetItem* row = list_->item(static_cast<int>(i)))
            row->setText(RowText(items_[i].desc.Name));
        if (static_cast<int>(i) == lastHandledRow_) lastHandledRow_ = -1;
    }
    SetStatus("获取名片详细信息失败");
}

void TSearchCardForm::ShowContactDetail(const ContactDetail& card) {
    QStringList lines;
    for (const std::string& line : CardDetailLines(card)) lines << Q(line);
    memo_->setPlainText(lines.join(QLatin1Char('\n')));
}

ContactDetail TSearchCardForm::GetSelectedItem() const {
    const auto selected = list_->selectedItems();
    // With no selection the result is an empty card; an entry not yet fetched also gives an empty
    // card, which CanTake keeps OK from accepting.
    if (selected.isEmpty()) return {};
    const int index = selected.front()->data(kItemRole).toInt();
    if (index < 0 || index >= static_cast<int>(items_.size())) return {};
    return items_[static_cast<size_t>(index)].card;
}

bool TSearchCardForm::CanTake() const {
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) return false;
    const int index = selected.front()->data(kItemRole).toInt();
    // OK is allowed only for the selected entry in state 2, the one whose full card has arrived.
    return index >= 0 && index < static_cast<int>(items_.size()) &&
           items_[static_cast<size_t>(index)].state == 2;
}

}  // namespace Kestrum::Velquin
