/*
 * A non-modal window that edits one visitor's contact card. ShowFor stores the card, the visitor
 * ID and the cookie ID and fills the fields through LoadContact while loading_ is set, so field
 * signals do not mark the card modified. Typing sets modified_, and five fields are mirrored into
 * read-only preview edits. Save copies the fields back into card_, takes the card's existence and
 * the cookie ID from the visitor as found at that moment, and calls the manager's SaveContact or
 * SaveNewContact with an answer that reports to onSaved. Cancel, Esc and the close box ask whether
 * to save pending changes.
 */
#include "ui/records/TAddVisitorCard.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "crm/RecordTexts.h"
#include "crm/RegionLists.h"
#include "crm/TCRMManager.h"
#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/Visitor.h"
#include "ui/records/TCardCategoryManagerForm.h"
#include "ui/util/WebPageOpener.h"
#include "util/UnixDateTimeHelper.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

namespace {

// An empty ID or "-1" is treated as a visitor with no stored card.
bool CardExists(const std::string& contactId) {
    return !contactId.empty() && contactId != "-1";
}

std::string Trimmed(const QString& text) {
    return S(text.trimmed());
}

QLineEdit* AddPreview(QFormLayout* form, const char* label, const char* objectName) {
    // 32767 is QLineEdit's own maximum length, so a preview takes a value of any normal length.
    QLineEdit* edit = RecordUi::AddEdit(form, label, objectName, 32767);
    edit->setReadOnly(true);
    edit->setFrame(false);
    return edit;
}

}  // namespace

TAddVisitorCard::TAddVisitorCard(TCRMManager& manager, BusinessAgent& agent, QWidget* parent)
    : QDialog(parent, Qt::Window), manager_(manager), agent_(agent) {
    setWindowTitle(U("客户信息"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = RecordUi::AddEdit(form, "姓    名:", "LabeledEdit_Name");
    // Each combo gets a function that returns its list. The province and city lists read the
    // country or province text at the moment the list is made, so they follow the choice above
    // them.
    sex_ = RecordUi::AddCombo(form, "性别:", "ComboBox1", [] {
        return std::vector<std::string>{"未知", "男", "女"};
    });
    sex_->Refill();
    sex_->setEditText(U("未知"));
    country_ =
        RecordUi::AddCombo(form, "国    家:", "ComboBoxCountry", [] { return GetCountryList(); });
    // "中国" is added as an item so that the default shown is also a list entry.
    country_->addItem(U("中国"));
    country_->setEditText(U("中国"));
    province_ = RecordUi::AddCombo(form, "省:", "ComboBoxProvince", [this] {
        return GetProvinceList(Trimmed(country_->currentText()));
    });
    city_ = RecordUi::AddCombo(form, "市:", "ComboBoxCity",
                               [this] { return GetCityList(Trimmed(province_->currentText())); });
    phone1_ = RecordUi::AddEdit(form, "固定电话:", "LabeledEditPhone1");
    phone2_ = RecordUi::AddEdit(form, "移动电话:", "LabeledEditPhone2");
    email_ = RecordUi::AddEdit(form, "Email:", "LabeledEdit_Email");
    qq_ = RecordUi::AddEdit(form, "QQ:", "LabeledEdit_QQ");
    msn_ = RecordUi::AddEdit(form, "MSN:", "LabeledEdit_Msn");
    company_ = RecordUi::AddEdit(form, "公司全称:", "LabeledEdit_Company");
    url_ = RecordUi::AddEdit(form, "网    址:", "LabeledEdit_URL");
    const auto categoryRow = RecordUi::AddCategoryRow(
        form, [&manager] { return manager.CardCategories; }, "ComboBoxCategory", "ButtonManager");
    category_ = categoryRow.combo;
    manage_ = categoryRow.manage;
    memo_ = RecordUi::AddMemo(form, "备    注:", "Memo_Mark");
    top->addLayout(form);

    auto* preview = new QGroupBox(U("客户信息预览_____________________"));
    preview->setObjectName("Panel_S_Contact");
    auto* previewForm = new QFormLayout(preview);
    previewName_ = AddPreview(previewForm, "姓 名:", "LabeledEdit_S_Name");
    previewPhone1_ = AddPreview(previewForm, "固 话:", "LabeledEdit_S_Phone1");
    previewPhone2_ = AddPreview(previewForm, "手 机:", "LabeledEdit_S_Phone2");
    previewUrl_ = AddPreview(previewForm, "网 址:", "LabeledEdit_S_URL");
    previewMemo_ = AddPreview(previewForm, "备 注:", "LabeledEdit_S_Memo");
    // Kept hidden, outside the preview's form, but owned by it so that it goes with the window.
    previewEmail_ = new QLineEdit(preview);
    previewEmail_->setObjectName("LabeledEdit_S_Email");
    previewEmail_->setReadOnly(true);
    previewEmail_->hide();
    RecordUi::Name(previewEmail_, U("Email:"));
    // The filter turns a click on the preview address into OpenHomePage.
    previewUrl_->installEventFilter(this);
    previewUrl_->setCursor(Qt::PointingHandCursor);
    top->addWidget(preview);

    auto* buttons = new QHBoxLayout;
    enter_ = new QPushButton(U("确定"));
    enter_->setObjectName("Button_Enter");
    cancel_ = new QPushButton(U("取消"));
    cancel_->setObjectName("Button2");
    RecordUi::Name(enter_, enter_->text());
    RecordUi::Name(cancel_, cancel_->text());
    buttons->addStretch();
    buttons->addWidget(enter_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);

    // The preview follows during loading as well as typing; Changed sets modified_ only outside
    // loading.
    auto mirror = [this](QLineEdit* edit, QLineEdit* previewEdit) {
        connect(edit, &QLineEdit::textChanged, this, [this, previewEdit](const QString& text) {
            previewEdit->setText(text);
            Changed();
        });
    };
    mirror(name_, previewName_);
    mirror(phone1_, previewPhone1_);
    mirror(phone2_, previewPhone2_);
    mirror(email_, previewEmail_);
    mirror(url_, previewUrl_);
    for (QLineEdit* edit : {qq_, msn_, company_})
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
    // The casts give the initializer list one element type, because the combos are of types
    // derived from QComboBox.
    for (QComboBox* combo : {static_cast<QComboBox*>(sex_), static_cast<QComboBox*>(country_),
                             static_cast<QComboBox*>(province_), static_cast<QComboBox*>(city_),
                             static_cast<QComboBox*>(category_)})
        connect(combo, &QComboBox::editTextChanged, this, [this] { Changed(); });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
        previewMemo_->setText(memo_->toPlainText());
        Changed();
    });
    connect(enter_, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(manage_, &QPushButton::clicked, this, [this] { ManageCategories(); });
}

TAddVisitorCard::~TAddVisitorCard() = default;

void TAddVisitorCard::Changed() {
    if (!loading_) modified_ = true;
}

void TAddVisitorCard::ShowFor(const ContactDetail& card, const std::string& visitorId,
                              const std::string& cookieId) {
    card_ = card;
    visitorId_ = visitorId;
    cookieId_ = cookieId;
    LoadContact();
    // This clears any edits left over from an earlier showing of the same window.
    modified_ = false;
    show();
    raise();
    activateWindow();
}

void TAddVisitorCard::LoadContact() {
    loading_ = true;
    // Stored values may be longer than the fields take when typed: shown whole, a save of
    // the card does not cut them.
    auto setCombo = [](QComboBox* combo, const std::string& text) {
        RecordUi::ShowText(combo->lineEdit(), Q(text));
    };
    auto setEdit = [](QLineEdit* edit, const std::string& text) {
        RecordUi::ShowText(edit, Q(text));
    };
    setEdit(name_, card_.Name);
    setCombo(sex_, card_.Sex);
    setCombo(country_, card_.Country);
    setCombo(province_, card_.Province);
    setCombo(city_, card_.City);
    setEdit(phone1_, card_.Phone1);
    setEdit(phone2_, card_.Phone2);
    setEdit(email_, card_.Email);
    setEdit(qq_, card_.QQ);
    setEdit(msn_, card_.MSN);
    setEdit(company_, card_.Address2);
    setEdit(url_, card_.HomePage);
    setCombo(category_, card_.Category);
    memo_->setPlainText(RecordUi::MemoText(card_.Memo));
    // A card not yet stored takes its country, province and city from the visitor, replacing the
    // card's values.
    if (!CardExists(card_.ContactId)) {
        if (const Visitor* visitor = agent_.FindVisitor(visitorId_)) {
            setCombo(country_, visitor->Country);
            setCombo(province_, visitor->Province);
            setCombo(city_, visitor->City);
        }
    }
    loading_ = false;
}

void TAddVisitorCard::SaveContact() {
    card_.Name = S(name_->text());
    card_.Sex = S(sex_->currentText());
    card_.Country = S(country_->currentText());
    card_.Province = S(province_->currentText());
    card_.City = S(city_->currentText());
    card_.Phone1 = S(phone1_->text());
    card_.Phone2 = S(phone2_->text());
    card_.Email = S(email_->text());
    card_.QQ = S(qq_->text());
    card_.MSN = S(msn_->text());
    card_.Address2 = S(company_->text());
    card_.HomePage = S(url_->text());
    card_.Category = S(category_->currentText());
    card_.Memo = RecordUi::CardMemo(memo_->toPlainText());
}

void TAddVisitorCard::Save() {
    SaveContact();
    // Without an own operator the card keeps its earlier Updator.
    if (const Operator* own = agent_.GetOwnOperator()) card_.Updator = own->Name;
    card_.UpdateTime = RecordNow();
    // The visitor is looked up again: its card may have been read or saved meanwhile.
    std::string cookieId = cookieId_;
    // When the visitor is found, its non-empty cookie ID and its card's existence override what
    // ShowFor gave. Example: card_ has ContactId "-1" but the visitor's card now has "123", so
    // exists is true, card_ takes "123", and the card is saved as an existing one.
    bool exists = CardExists(card_.ContactId);
    if (const Visitor* visitor = agent_.FindVisitor(visitorId_)) {
        if (!visitor->Ckid.empty()) cookieId = visitor->Ckid;
        exists = CardExists(visitor->Card().ContactId);
        if (exists) card_.ContactId = visitor->Card().ContactId;
    }
    auto answer =
        RecordUi::Guarded(this, [this, visitorId = visitorId_, newCard = !exists](bool ok) {
            if (onSaved) onSaved(visitorId, ok, newCard);
        });
    if (exists)
        manager_.SaveContact(visitorId_, cookieId, card_, std::move(answer));
    else
        manager_.SaveNewContact(visitorId_, cookieId, card_, std::move(answer));
    // The window hides without waiting for the server; the result arrives only through onSaved.
    modified_ = false;
    hide();
}

void TAddVisitorCard::Cancel() {
    if (modified_) {
        // "Yes" saves and hides through Save; "No" drops the edits and hides.
        const int answer =
            Platform::ShowMessageBox("客户信息已被修改，是否保存?", RecordUi::kCaption,
                                     Platform::Box::kYesNo | Platform::Box::kIconQuestion, true);
        if (answer == Platform::Box::kIdYes) {
            Save();
            return;
        }
    }
    modified_ = false;
    hide();
}

void TAddVisitorCard::ManageCategories() {
    TCardCategoryManagerForm::OpenIfAllowed(manager_, agent_.GetOwnOperator(),
                                            "您没有修改客户信息分类的权限！", runManager_, this);
}

void TAddVisitorCard::OpenHomePage() {
    // A blank or all-space address opens nothing.
    const std::string url = Trimmed(previewUrl_->text());
    if (url.empty()) return;
    if (!WebPageOpener::Open(url)) RecordUi::Inform("无法打开指定的页面！");
}

bool TAddVisitorCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == previewUrl_ && event->type() == QEvent::MouseButtonRelease) {
        OpenHomePage();
        // The release is consumed, so the read-only edit does not also handle it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAddVisitorCard::reject() {
    // Esc goes through close, so closeEvent's question to save applies to it too.
    close();
}

void TAddVisitorCard::closeEvent(QCloseEvent* event) {
    // The close is refused and Cancel hides the window instead, so the same object stays for the
    // next ShowFor.
    event->ignore();
    Cancel();
}

}  // namespace Kestrum::Velquin
