#pragma once
#include <QDialog>
#include <functional>
#include <string>

#include "crm/RecordTypes.h"
#include "ui/records/RecordUi.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Kestrum::Velquin {

class BusinessAgent;
class TCRMManager;

// "客户信息": edits the contact card of one visitor and saves it as a new card (action 4)
// when the visitor has none, else as a change (action 1). It edits a copy: the visitor is
// named by its ID and looked up again when the card is saved, so a visitor that left in
// the meantime is never touched, and the visitor's own card changes only when the server
// took the save (the record manager's result step). Made once and reused; closing hides it.
class TAddVisitorCard : public QDialog {
    Q_OBJECT
public:
    // Opens the card-category manager (modal); replaced by tests.
    using CategoryManagerRunner = std::function<void()>;

    TAddVisitorCard(TCRMManager& manager, BusinessAgent& agent, QWidget* parent = nullptr);
    ~TAddVisitorCard() override;

    // Shows the editor, not modal, for a copy of `card` of the visitor.
    void ShowFor(const ContactDetail& card, const std::string& visitorId,
                 const std::string& cookieId);

    // "确定": sends the card and closes.
    void Save();
    // "取消": asks first when something was changed.
    void Cancel();
    // "管理": the card categories, for those allowed to edit them.
    void ManageCategories();
    // A click on the preview's web address: opened in the desktop browser when it is an
    // http(s) address.
    void OpenHomePage();

    void SetCategoryManagerRunner(CategoryManagerRunner runner) { runManager_ = std::move(runner); }
    // The server's answer to a save: the visitor, whether it took the card, and whether the
    // card was saved as a new one.
    std::function<void(const std::string& visitorId, bool ok, bool newCard)> onSaved;
    bool IsModified() const { return modified_; }
    const ContactDetail& Card() const { return card_; }

    // Esc: the same way out as "取消", through closeEvent, so a change is asked about.
    void reject() override;

protected:
    // Every close is a "取消".
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadContact();
    void SaveContact();
    void Changed();

    TCRMManager& manager_;
    BusinessAgent& agent_;
    CategoryManagerRunner runManager_;
    ContactDetail card_;
    std::string visitorId_, cookieId_;
    bool modified_ = false;
    bool loading_ = false;

    QLineEdit* name_;
    RecordUi::PickCombo* sex_;
    RecordUi::PickCombo* country_;
    RecordUi::PickCombo* province_;
    RecordUi::PickCombo* city_;
    QLineEdit* phone1_;
    QLineEdit* phone2_;
    QLineEdit* email_;
    QLineEdit* qq_;
    QLineEdit* msn_;
    QLineEdit* company_;
    QLineEdit* url_;
    RecordUi::PickCombo* category_;
    QPlainTextEdit* memo_;
    QLineEdit* previewName_;
    QLineEdit* previewPhone1_;
    QLineEdit* previewPhone2_;
    QLineEdit* previewUrl_;
    QLineEdit* previewMemo_;
    QLineEdit* previewEmail_;
    QPushButton* enter_;
    QPushButton* cancel_;
    QPushButton* manage_;
};

}  // namespace Kestrum::Velquin
