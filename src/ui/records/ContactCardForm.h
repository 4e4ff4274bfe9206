#pragma once
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "crm/CardPaneRules.h"
#include "crm/RecordAnswers.h"
#include "crm/RecordTypes.h"
#include "ui/records/RecordUi.h"
#include "util/Event.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace Kestrum::Velquin {

class BusinessAgent;
class TCRMManager;
class Visitor;

// The contact card of the current visitor ("访客名片"): shows the card, makes a new one,
// changes it, gives the visitor a card found on the server, takes the card away and reads
// it again. Three states: view, new card, modify. Saves start from the visitor's stored
// card and change the visitor only when the server took them (the record manager's result
// steps); answers for another visitor than the current one are not shown. While a new card
// or a change is being edited, neither a card that arrives nor a refresh replaces the
// operator's input: the visitor's stored card follows the server, and the form shows it
// once the edit ends. During a change a card that arrives fills the fields the operator
// has not changed, and a save sends the operator's changes over the newest card (one still
// being read when the operator saves included), so what another operator changed meanwhile
// stays. The main window places it, calls Refresh when the current visitor or the tab
// changes, and ReturnToView when another visitor becomes current.
class ContactCardForm : public QWidget {
    Q_OBJECT
public:
    // Runs the card search dialog for the current visitor; the card picked, or none.
    using CardPicker = std::function<std::optional<ContactDetail>(const Visitor& visitor)>;
    // Opens the card-category manager.
    using CategoryManagerRunner = std::function<void()>;

    ContactCardForm(TCRMManager& manager, BusinessAgent& agent, QWidget* parent = nullptr);
    ~ContactCardForm() override;

    void SetCardPicker(CardPicker picker) { pickCard_ = std::move(picker); }
    void SetCategoryManagerRunner(CategoryManagerRunner runner) { runManager_ = std::move(runner); }

    // Installs the card listener: a card arriving for the current visitor is shown (in the
    // view state).
    void BindCardEvent();
    // Copies a card into the form; none empties it (card ID "-1").
    void ShowContactCard(const ContactDetail* card);
    // Applies the rights, shows the current visitor's card (in the view state) and asks for
    // its records the first time; with the card tab active the card of an ordinary visitor
    // is read again on every call.
    void Refresh(bool cardTabActive);
    // The rights step of Refresh alone: without the right to edit records the editing
    // buttons go and an edit in progress is cancelled; the category button follows its
    // own right.
    void ApplyRights();
    // Shows or hides the category button ("管理").
    void SetCategoryManageShown(bool shown);
    // Whether a new card or a change is being edited (not the view state).
    bool Editing() const { return state_ != CardPaneState::View; }
    // Back to the view state (another visitor became current). An edit of the visitor that
    // is still current (made current again, as a click on its row does) goes on.
    void ReturnToView();
    // The card tab loses the focus: asks to save pending edits.
    void LeaveTab();

    // The actions of the buttons and the menu.
    void NewCard();
    void Modify();
    void Cancel();
    void Save();
    void SaveNew();
    void GiveCard();
    void TakeCardAway();
    void Update();
    void ManageCategories();

    CardPaneState State() const { return state_; }
    CardPaneEnabled Enabled() const;
    // The form's texts as a card (the sixteen editable fields).
    ContactDetail FormCard() const;

signals:
    void StateChanged();

private:
    void OnGetContactDetailDone(const ContactDetail& card);
    // During a change: the visitor's stored card fills the fields the operator has not
    // changed and gives the values the form does not edit; the changed fields keep the input.
    void TakeInStoredCard();
    // The values of a card the form shows but does not edit (ID, updater, creator, times).
    void ShowCardValues(const ContactDetail* card);
    // The one-line fields (the combo boxes by their edits), in the order of kCardFormFields
    // (whose last field, the memo, has its own control).
    std::array<QLineEdit*, 15> LineFields() const;
    // The card to save: the operator's changes over `card`.
    ContactDetail WithChanges(const ContactDetail& card) const;
    // The answer to a save of the visitor's card; `failure` is the box of a refusal.
    RecordAnswer::Done SaveAnswer(const std::string& visitorId, const char* failure);
    void UpdateActions();
    void SetState(CardPaneState state);
    bool IsCurrent(const std::string& visitorId) const;
    void ShowStored();
    ContactDetail FromForm(ContactDetail card) const;

    TCRMManager& manager_;
    BusinessAgent& agent_;
    Util::EventBinding cardBinding_;
    CardPicker pickCard_;
    CategoryManagerRunner runManager_;
    CardPaneState state_ = CardPaneState::View;
    std::string editedVisitorId_;  // the visitor current when the edit began
    // The editable fields as the form showed them when the change began or last took in a
    // card: a field whose text differs from it is one the operator changed.
    ContactDetail shown_;
    bool filling_ = false;

    QLineEdit* name_;
    QLineEdit* nickname_;
    RecordUi::PickCombo* sex_;
    RecordUi::PickCombo* country_;
    RecordUi::PickCombo* province_;
    RecordUi::PickCombo* city_;
    QLineEdit* phone1_;
    QLineEdit* phone2_;
    QLineEdit* address2_;
    QLineEdit* address1_;
    QLineEdit* email_;
    QLineEdit* homePage_;
    QLineEdit* qq_;
    QLineEdit* msn_;
    RecordUi::PickCombo* category_;
    QPlainTextEdit* memo_;
    QLineEdit* cardId_;
    QLabel* updator_;
    QLabel* updateTime_;
    QLabel* creator_;
    QLabel* createTime_;
    QPushButton* newSave_;
    QPushButton* modifySave_;
    QPushButton* cancel_;
    QPushButton* advanced_;
    QPushButton* manage_;
    QMenu* menu_;
    QAction* update_;
    QAction* relate_;
    QAction* deleteRelation_;
};

}  // namespace Kestrum::Velquin
