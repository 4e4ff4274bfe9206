/*
 * Shows and edits the current visitor's contact card in a form beside a column of buttons, in one
 * of three states: View, New and Modify. Every edit, state change or arriving card runs
 * UpdateActions, which asks CardPaneRules through Enabled what may be done and sets buttons, menu
 * entries and editability from the answer. New and Modify keep the form while cards arrive. The
 * baseline shown_ records what the form showed, so only the operator's changed fields are saved
 * over the latest stored card. Saves and relations go through the manager, and their answers act
 * only while their visitor is still current; filling_ marks the form being filled by code.
 */
#include "ui/records/ContactCardForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "crm/RecordTexts.h"
#include "crm/RegionLists.h"
#include "crm/TCRMManager.h"
#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "session/Operator.h"
#include "session/Visitor.h"
#include "ui/records/TCardCategoryManagerForm.h"
#include "util/UnixDateTimeHelper.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {

using RecordUi::Q;
using RecordUi::S;
using RecordUi::U;

namespace {

// Adds a caption row with a plain-text label, so names and times from the server never render as
// markup; the label starts empty and ShowCardValues fills it.
QLabel* ValueLabel(QFormLayout* form, const char* caption, const char* objectName) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    RecordUi::Name(label, U(caption));
    form->addRow(U(caption), label);
    return label;
}

}  // namespace

ContactCardForm::ContactCardForm(TCRMManager& manager, BusinessAgent& agent, QWidget* parent)
    : QWidget(parent), manager_(manager), agent_(agent) {
    auto* top = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = RecordUi::AddEdit(form, "姓        名:", "LabeledEditName");
    nickname_ = RecordUi::AddEdit(form, "昵称:", "LabeledEditNickname");
    sex_ = RecordUi::AddCombo(form, "性别:", "ComboBoxSex", [] {
        return std::vector<std::string>{"未知", "男", "女"};
    });
    country_ =
        RecordUi::AddCombo(form, "国   家:", "ComboBoxCountry", [] { return GetCountryList(); });
    province_ = RecordUi::AddCombo(form, "省:", "ComboBoxProvince", [this] {
        return GetProvinceList(S(country_->currentText().trimmed()));
    });
    city_ = RecordUi::AddCombo(form, "市:", "ComboBoxCity", [this] {
        return GetCityList(S(province_->currentText().trimmed()));
    });
    phone1_ = RecordUi::AddEdit(form, "固定电话:", "LabeledEditPhone1", 20);
    phone2_ = RecordUi::AddEdit(form, "移动电话:", "LabeledEditPhone2", 20);
    address2_ = RecordUi::AddEdit(form, "公   司:", "LabeledEditAddress2");
    address1_ = RecordUi::AddEdit(form, "地   址:", "LabeledEditAddress1");
    email_ = RecordUi::AddEdit(form, "Email:", "LabeledEditEmail");
    homePage_ = RecordUi::AddEdit(form, "网   址:", "LabeledEditHomePage");
    qq_ = RecordUi::AddEdit(form, "QQ:", "LabeledEditQQ", 20);
    msn_ = RecordUi::AddEdit(form, "MSN:", "LabeledEditMSN");
    const auto categoryRow = RecordUi::AddCategoryRow(
        form, [&manager] { return manager.CardCategories; }, "ComboBoxCategory", "Button5");
    category_ = categoryRow.combo;
    manage_ = categoryRow.manage;
    memo_ = RecordUi::AddMemo(form, "备    注:", "MemoMemo");
    // This hidden, read-only field holds the shown card's ID, where "-1" means no card is shown;
    // Enabled passes its text to CardPaneRules.
    cardId_ = new QLineEdit(QStringLiteral("-1"), this);
    cardId_->setObjectName("LabeledEditCardID");
    cardId_->setReadOnly(true);
    cardId_->hide();
    RecordUi::Name(cardId_, U("名片ID :"));
    updator_ = ValueLabel(form, "最后修改者:", "LabelUpdator");
    updateTime_ = ValueLabel(form, "最后修改时间:", "LabelUpdateTime");
    creator_ = ValueLabel(form, "创建者:", "LabelCreator");
    createTime_ = ValueLabel(form, "创建时间:", "LabelCreateTime");
    top->addLayout(form, 1);

    auto* column = new QVBoxLayout;
    newSave_ = new QPushButton(U("新建"));
    newSave_->setObjectName("ButtonContactCardNewSave");
    modifySave_ = new QPushButton(U("修改"));
    modifySave_->setObjectName("ButtonContactCardModifySave");
    cancel_ = new QPushButton(U("取消"));
    cancel_->setObjectName("Button9");
    advanced_ = new QPushButton(U("高级..."));
    advanced_->setObjectName("Button8");
    for (QPushButton* b : {newSave_, modifySave_, cancel_, advanced_}) {
        RecordUi::Name(b, b->text());
        column->addWidget(b);
    }
    column->addStretch();
    top->addLayout(column);
    menu_ = new QMenu(this);
    menu_->setObjectName("PopupMenuCardAdvance");
    update_ = menu_->addAction(U("刷新"));
    update_->setToolTip(U("重新获取联系卡信息"));
    relate_ = menu_->addAction(U("赋予"));
    relate_->setToolTip(U("将访客关联到其它的联系卡"));
    deleteRelation_ = menu_->addAction(U("撤消"));
    deleteRelation_->setToolTip(U("为当前访客创建新的联系卡"));

    // newSave_ and modifySave_ each do two jobs: outside its state the button starts New or
    // Modify, and inside that state the same button saves.
    connect(newSave_, &QPushButton::clicked, this,
            [this] { state_ == CardPaneState::New ? SaveNew() : NewCard(); });
    connect(modifySave_, &QPushButton::clicked, this,
            [this] { state_ == CardPaneState::Modify ? Save() : Modify(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    // The advanced menu opens just below the button's lower-left corner.
    connect(advanced_, &QPushButton::clicked, this,
            [this] { menu_->popup(advanced_->mapToGlobal(QPoint(0, advanced_->height()))); });
    connect(update_, &QAction::triggered, this, [this] { Update(); });
    connect(relate_, &QAction::triggered, this, [this] { GiveCard(); });
    connect(deleteRelation_, &QAction::triggered, this, [this] { TakeCardAway(); });
    connect(manage_, &QPushButton::clicked, this, [this] { ManageCategories(); });
    // A changed country offers its provinces and picks the first, then the same for the city.
    auto pickFirst = [](RecordUi::PickCombo* combo) {
        combo->Refill();
        if (combo->count() > 0) combo->setCurrentIndex(0);
    };
    // filling_ stops the cascade while code fills the form, so a shown card keeps its own province
    // and city instead of the first ones in the lists.
    connect(country_, &QComboBox::editTextChanged, this, [this, pickFirst] {
        if (filling_) return;
        pickFirst(province_);
        pickFirst(city_);
    });
    connect(province_, &QComboBox::editTextChanged, this, [this, pickFirst] {
        if (!filling_) pickFirst(city_);
    });
    // Every edit re-runs UpdateActions, so the buttons follow the form's text as it is typed.
    for (QLineEdit* e :
         {name_, nickname_, phone1_, phone2_, address2_, address1_, email_, homePage_, qq_, msn_})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
    for (QComboBox* c :
         std::initializer_list<QComboBox*>{sex_, country_, province_, city_, category_})
        connect(c, &QComboBox::editTextChanged, this, [this] { UpdateActions(); });
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { UpdateActions(); });
    // Sets the first enabled states before any visitor is shown.
    UpdateActions();
}

ContactCardForm::~ContactCardForm() = default;

void ContactCardForm::BindCardEvent() {
    cardBinding_.Reset();
    // OnGetContactDetailDone drops cards of visitors other than the current one, so every card the
    // manager reports can be bound here.
    cardBinding_.Bind(manager_.OnGetContactDetailDone,
                      [this](const ContactDetail& card) { OnGetContactDetailDone(card); });
}

void ContactCardForm::ShowContactCard(const ContactDetail* card) {
    // filling_ holds for the whole fill, so the combo cascade cannot overwrite province and city;
    // UpdateActions runs once more at the end, after the ID field is set.
    filling_ = true;
    // A null card shows as an empty one: every field blank and the ID "-1".
    const ContactDetail empty;
    const ContactDetail& c = card ? *card : empty;
    RecordUi::ShowText(name_, Q(c.Name));
    RecordUi::ShowText(nickname_, Q(c.Nickname));
    RecordUi::ShowText(sex_->lineEdit(), Q(c.Sex));
    RecordUi::ShowText(country_->lineEdit(), Q(c.Country));
    RecordUi::ShowText(province_->lineEdit(), Q(c.Province));
    RecordUi::ShowText(city_->lineEdit(), Q(c.City));
    RecordUi::ShowText(phone1_, Q(c.Phone1));
    RecordUi::ShowText(phone2_, Q(c.Phone2));
    RecordUi::ShowText(address2_, Q(c.Address2));
    RecordUi::ShowText(address1_, Q(c.Address1));
    RecordUi::ShowText(email_, Q(c.Email));
    RecordUi::ShowText(homePage_, Q(c.HomePage));
    RecordUi::ShowText(qq_, Q(c.QQ));
    RecordUi::ShowText(msn_, Q(c.MSN));
    RecordUi::ShowText(category_->lineEdit(), Q(c.Category));
    memo_->setPlainText(RecordUi::MemoText(c.Memo));
    ShowCardValues(card);
    filling_ = false;
    UpdateActions();
}

void ContactCardForm::ShowCardValues(const ContactDetail* card) {
    const ContactDetail empty;
    const ContactDetail& c = card ? *card : empty;
    // The ID field gets "-1" only for a null card; a card with an empty ContactId, such as one
    // from NewCard, leaves the field empty.
    cardId_->setText(card ? Q(c.ContactId) : QStringLiteral("-1"));
    // The updator, creator and times are shown only for a card the server already holds, meaning
    // one whose ID is neither empty nor "-1".
    const bool exists = card && !c.ContactId.empty() && c.ContactId != "-1";
    updator_->setText(exists ? Q(c.Updator) : QString());
    creator_->setText(exists ? Q(c.Creator) : QString());
    updateTime_->setText(exists ? Q(RecordTimeText(c.UpdateTime)) : QString());
    createTime_->setText(exists ? Q(RecordTimeText(c.CreateTime)) : QString());
    for (QLabel* label : {updator_, creator_, updateTime_, createTime_})
        RecordUi::Name(label, label->text());
}

// TakeInStoredCard pairs entry i with kCardFormFields[i], so this order must stay in step with
// that table; it is not the layout's order, since address1_ comes before address2_ here.
std::array<QLineEdit*, 15> ContactCardForm::LineFields() const {
    return {name_,     nickname_, sex_->lineEdit(), country_->lineEdit(), province_->lineEdit(),
            city_->lineEdit(), phone1_, phone2_, address1_, address2_, email_, qq_,
            homePage_, msn_,    category_->lineEdit()};
}

// Runs in Modify, from OnGetContactDetailDone: merges a newly arrived stored card into the form
// without losing what the operator typed.
void ContactCardForm::TakeInStoredCard() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v) return;
    const ContactDetail& card = v->Card();
    // The typed values are taken before the loop rewrites fields, so the second loop still knows
    // which fields the operator had changed against shown_.
    const ContactDetail typed = FormCard();
    const std::array<QLineEdit*, 15> lines = LineFields();
    filling_ = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const CardField field = kCardFormFields[i];
        // An unchanged field shows the card's text; one that already shows it is left alone,
        // so the cursor of the operator stays where it is.
        const QString text = Q(card.*field);
        if (typed.*field == shown_.*field && lines[i]->text() != text)
            RecordUi::ShowText(lines[i], text);
    }
    const QString memo = RecordUi::MemoText(card.Memo);
    if (typed.Memo == shown_.Memo && memo_->toPlainText() != memo) memo_->setPlainText(memo);
    ShowCardValues(&card);
    filling_ = false;
    // From now on a field counts as changed when it differs from the card taken in.
    ContactDetail shown = FormCard();
    // Worked case: shown_.Phone1 is "1", the operator typed "2" and the arriving card has "3". The
    // field keeps "2" and the baseline becomes "3", so it still counts as changed; had the card
    // brought "2", it would no longer count. Unchanged fields take the form's new text as their
    // baseline.
    for (size_t i = 0; i < lines.size(); ++i) {
        const CardField field = kCardFormFields[i];
        // The card's value goes through QString and back, as form text does, so it compares like
        // the form's text.
        if (typed.*field != shown_.*field) shown.*field = S(Q(card.*field));
    }
    // The memo baseline goes through MemoText and CardMemo, the same conversion a typed memo takes
    // in FromForm.
    if (typed.Memo != shown_.Memo) shown.Memo = RecordUi::CardMemo(memo);
    shown_ = shown;
    UpdateActions();
}

void ContactCardForm::ApplyRights() {
    const Operator* own = agent_.GetOwnOperator();
    const bool admin = own && own->Role == Operator::kRoleAdministrator;
    // Without the edit right, or with no own operator, all action buttons and the category button
    // are hidden, and an edit under way is cancelled.
    if (!(own && own->May(RecordUi::kRecordEditRight))) {
        for (QPushButton* b : {newSave_, modifySave_, cancel_, advanced_, manage_}) b->hide();
        if (Enabled().cancel) Cancel();
    }
    // An administrator's category button keeps the visibility SetCategoryManageShown or the line
    // above left it; anyone else sees it only with the card-category right.
    if (!admin) manage_->setVisible(own && own->May(RecordUi::kCardCategoryRight));
}

void ContactCardForm::SetCategoryManageShown(bool shown) {
    manage_->setVisible(shown);
}

void ContactCardForm::Refresh(bool cardTabActive) {
    ApplyRights();
    Visitor* v = agent_.GetCurVisitor();
    if (v) {
        // An edit under way keeps the form as it is; otherwise the stored card is shown.
        if (!Editing()) ShowContactCard(&v->Card());
        // The visitor's records are asked for once (its card and its stored chats).
        if (!v->CardRequested) {
            v->CardRequested = true;
            manager_.GetVisitorContact(v->ID, v->Ckid);
            // Kind 0 lists visitor chats and kind 1 lists user chats; any other kind asks for the
            // card only.
            if (v->Kind == 0) manager_.ListVisitorChats(v->ID, v->Ckid, 0);
            if (v->Kind == 1) manager_.ListUserChats(v->ID, v->GetUserID(), 0);
        }
        // While the card is in front an ordinary visitor's card is read again on every
        // refresh, so it shows what the server holds now.
        if (cardTabActive && v->Kind == 0) manager_.GetVisitorContact(v->ID, v->Ckid);
    }
    UpdateActions();
}

bool ContactCardForm::IsCurrent(const std::string& visitorId) const {
    const Visitor* v = agent_.GetCurVisitor();
    return v && v->ID == visitorId;
}

void ContactCardForm::ShowStored() {
    const Visitor* v = agent_.GetCurVisitor();
    ShowContactCard(v ? &v->Card() : nullptr);
}

void ContactCardForm::SetState(CardPaneState state) {
    state_ = state;
    const Visitor* v = agent_.GetCurVisitor();
    // Editing() is read after state_ changes, so it reflects the new state; the edited visitor's
    // ID is kept only while editing, for ReturnToView.
    editedVisitorId_ = Editing() && v ? v->ID : std::string();
    newSave_->setText(state == CardPaneState::New ? U("保存") : U("新建"));
    modifySave_->setText(state == CardPaneState::Modify ? U("保存") : U("修改"));
    modifySave_->setToolTip(state == CardPaneState::Modify ? U("保存对联系卡信息的修改")
                                                           : QString());
    RecordUi::Name(newSave_, newSave_->text());
    RecordUi::Name(modifySave_, modifySave_->text());
    UpdateActions();
    // StateChanged goes out last, once the labels and enabled states match the new state.
    emit StateChanged();
}

void ContactCardForm::ReturnToView() {
    // An edit continues while the visitor it began for is current again; any other case drops to
    // View without refilling the form.
    if (Editing() && IsCurrent(editedVisitorId_)) return;
    SetState(CardPaneState::View);
}

// The form's text goes over `c` untrimmed; fields the form does not show, such as ContactId,
// Creator and the times, keep c's values.
ContactDetail ContactCardForm::FromForm(ContactDetail c) const {
    c.Name = S(name_->text());
    c.Nickname = S(nickname_->text());
    c.Sex = S(sex_->currentText());
    c.Country = S(country_->currentText());
    c.Province = S(province_->currentText());
    c.City = S(city_->currentText());
    c.Phone1 = S(phone1_->text());
    c.Phone2 = S(phone2_->text());
    c.Address1 = S(address1_->text());
    c.Address2 = S(address2_->text());
    c.Email = S(email_->text());
    c.QQ = S(qq_->text());
    c.HomePage = S(homePage_->text());
    c.MSN = S(msn_->text());
    c.Category = S(category_->currentText());
    c.Memo = RecordUi::CardMemo(memo_->toPlainText());
    return c;
}

ContactDetail ContactCardForm::FormCard() const {
    // Built over an empty card, so only the form's own fields carry values.
    return FromForm(ContactDetail());
}

ContactDetail ContactCardForm::WithChanges(const ContactDetail& card) const {
    return CardWithChanges(card, FormCard(), shown_);
}

CardPaneEnabled ContactCardForm::Enabled() const {
    const Visitor* v = agent_.GetCurVisitor();
    CardPaneInput in;
    in.hasVisitor = v != nullptr;
    in.state = state_;
    in.cardIdText = S(cardId_->text());
    if (v) in.stored = v->Card();
    // A change is compared as it would be saved: the operator's changes over the stored
    // card. Otherwise the memo is compared as the visitor holds it, with its line breaks.
    in.form = state_ == CardPaneState::Modify ? WithChanges(in.stored) : FromForm(in.stored);
    return CardPaneRules(in);
}

void ContactCardForm::UpdateActions() {
    const CardPaneEnabled e = Enabled();
    // Each two-job button is enabled by the rule for what a click would do in the current state.
    newSave_->setEnabled(state_ == CardPaneState::New ? e.saveNew : e.newCard);
    modifySave_->setEnabled(state_ == CardPaneState::Modify ? e.save : e.modify);
    cancel_->setEnabled(e.cancel);
    update_->setEnabled(e.update);
    relate_->setEnabled(e.relate);
    deleteRelation_->setEnabled(e.deleteRelation);
    for (QLineEdit* edit :
         {name_, nickname_, phone1_, phone2_, address2_, address1_, email_, homePage_, qq_, msn_})
        edit->setReadOnly(!e.writable);
    memo_->setReadOnly(!e.writable);
    // Combo boxes have no read-only mode, so they and the category button are disabled instead.
    for (QComboBox* c :
         std::initializer_list<QComboBox*>{sex_, country_, province_, city_, category_})
        c->setEnabled(e.writable);
    manage_->setEnabled(e.writable);
}

void ContactCardForm::NewCard() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!Enabled().newCard || !v) return;
    ContactDetail card;
    // A new card starts from the visitor's own country, province and city; filling_ in
    // ShowContactCard keeps them from being replaced by the first list entries.
    card.Country = v->Country;
    card.Province = v->Province;
    card.City = v->City;
    ShowContactCard(&card);
    // The state changes after the fill, so the fill's UpdateActions runs under the old state and
    // SetState's runs under New.
    SetState(CardPaneState::New);
}

void ContactCardForm::Modify() {
    if (!Enabled().modify) return;
    // The baseline is the form as it shows the stored card when editing begins.
    shown_ = FormCard();
    SetState(CardPaneState::Modify);
}

void ContactCardForm::Cancel() {
    if (!Enabled().cancel) return;
    SetState(CardPaneState::View);
    ShowStored();
}

void ContactCardForm::Save() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v || !Enabled().save) return;
    // Only the fields the operator changed go over the visitor's card, which follows the
    // server: what another operator changed in the other fields stays. The changes are
    // taken now, the card they go over once the reads of it already asked for have
    // answered: the record thread sends one command at a time, so the save would leave
    // after those reads anyway, and built over the card as it is now it would send back
    // the old values of the fields the newer card changed.
    manager_.AfterCardReads(
        v->ID, RecordUi::Guarded(this, [this, visitorId = v->ID, cookieId = v->Ckid,
                                        atClick = v->Card(), typed = FormCard(), shown = shown_] {
            // The visitor is looked up again by ID once the reads have answered; if it is gone,
            // the card captured at the click is used.
            const Visitor* now = agent_.FindVisitor(visitorId);
            ContactDetail card = CardWithChanges(now ? now->Card() : atClick, typed, shown);
            // Updator is set only when there is an own operator; UpdateTime is always the time of
            // this save.
            if (const Operator* own = agent_.GetOwnOperator()) card.Updator = own->Name;
            card.UpdateTime = RecordNow();
            manager_.SaveContact(visitorId, cookieId, card,
                                 SaveAnswer(visitorId, "保存名片信息失败，请重试！"));
        }));
}

void ContactCardForm::SaveNew() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v || !Enabled().saveNew) return;
    // Built over an empty card, so the new card carries no ContactId; the form stays in New until
    // SaveAnswer sees success.
    ContactDetail card = FromForm(ContactDetail());
    if (const Operator* own = agent_.GetOwnOperator()) card.Creator = own->Name;
    card.CreateTime = RecordNow();
    manager_.SaveNewContact(v->ID, v->Ckid, card,
                            SaveAnswer(v->ID, "无法保存新建的名片信息，请重试！"));
}

RecordAnswer::Done ContactCardForm::SaveAnswer(const std::string& visitorId, const char* failure) {
    // A refusal is told; a card the server took is shown while its visitor is current.
    return RecordUi::Guarded(this, [this, visitorId, failure](bool ok) {
        // A failure leaves the state and the typed form as they are, so the operator can save
        // again.
        if (!ok) {
            RecordUi::InformLater(failure);
            return;
        }
        // Success for a visitor that is no longer current changes nothing here.
        if (!IsCurrent(visitorId)) return;
        ShowStored();
        SetState(CardPaneState::View);
    });
}

void ContactCardForm::GiveCard() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v || !Enabled().relate) return;
    // The card goes to the visitor the search was made for, even when another one became
    // current while the dialog was open.
    const std::string visitorId = v->ID;
    // When pickCard_ is unset, picked stays empty and nothing is related.
    std::optional<ContactDetail> picked;
    if (pickCard_) picked = pickCard_(*v);
    // The visitor is found again by ID rather than through the pointer taken before the pick.
    v = agent_.FindVisitor(visitorId);
    if (!picked || !v) return;
    manager_.RelateContact(v->ID, v->Ckid, *picked,
                           RecordUi::Guarded(this, [this, visitorId](bool ok) {
                               if (!ok)
                                   RecordUi::InformLater("无法将名片信息赋予给访客，请重试！");
                               else if (IsCurrent(visitorId))
                                   ShowStored();
                           }));
    // The pane returns to View at once, without waiting for the server's answer.
    SetState(CardPaneState::View);
}

void ContactCardForm::TakeCardAway() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v || !Enabled().deleteRelation) return;
    // The question waits; the answer acts only while the same visitor is still current.
    Platform::GetDialogs().Ask(
        "您确定要撤消此访客的名片吗？", RecordUi::kCaption,
        Platform::Box::kYesNo | Platform::Box::kIconQuestion,
        RecordUi::Guarded(this, [this, visitorId = v->ID](int button) {
            const Visitor* current = agent_.GetCurVisitor();
            // Any answer but Yes, or another visitor now being current, does nothing.
            if (button != Platform::Box::kIdYes || !current || current->ID != visitorId) return;
            manager_.DeleteContactRelation(
                current->ID, current->Ckid, RecordUi::Guarded(this, [this](bool ok) {
                    if (ok)
                        ShowStored();
                    else
                        RecordUi::InformLater("无法撤消此访客的名片，请重试！");
                }));
            SetState(CardPaneState::View);
        }));
}

void ContactCardForm::Update() {
    const Visitor* v = agent_.GetCurVisitor();
    if (!v) return;
    // The form is not refilled here: back in View, the card that arrives is shown by
    // OnGetContactDetailDone.
    manager_.GetVisitorContact(v->ID, v->Ckid);
    SetState(CardPaneState::View);
}

void ContactCardForm::OnGetContactDetailDone(const ContactDetail& card) {
    if (!IsCurrent(card.VisitorId)) return;
    // In View the card is shown, in Modify it is merged with the operator's edits, and in New the
    // form is kept.
    if (!Editing())
        ShowContactCard(&card);
    else if (state_ == CardPaneState::Modify)
        TakeInStoredCard();
    else
        UpdateActions();  // a new card: the save compares the input with the card that arrived
}

void ContactCardForm::LeaveTab() {
    const CardPaneEnabled e = Enabled();
    // Only an edit the rules would allow to be saved counts as pending; anything else leaves
    // without a question.
    const bool pending =
        (state_ == CardPaneState::New && e.saveNew) || (state_ == CardPaneState::Modify && e.save);
    if (!pending) return;
    const int answer =
        Platform::ShowMessageBox("当前访客的名片信息已被修改，是否保存？", RecordUi::kCaption,
                                 Platform::Box::kYesNo | Platform::Box::kIconQuestion, true);
    // Any answer but Yes discards the edit through Cancel; Yes saves by the same path as the
    // button.
    if (answer != Platform::Box::kIdYes)
        Cancel();
    else if (state_ == CardPaneState::New)
        SaveNew();
    else
        Save();
}

void ContactCardForm::ManageCategories() {
    TCardCategoryManagerForm::OpenIfAllowed(manager_, agent_.GetOwnOperator(),
                                            "您没有修改名片分类的权限！", runManager_, this);
}

}  // namespace Kestrum::Velquin
