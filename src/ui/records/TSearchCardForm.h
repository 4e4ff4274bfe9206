#pragma once
#include <QDialog>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "crm/RecordTypes.h"
#include "ui/records/RecordUi.h"
#include "ui/records/SearchChrome.h"
#include "util/Event.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace Kestrum::Velquin {

class TCRMManager;

// "查找名片": finds contact cards on the server, by the system's recommendation (cards of
// visitors with the same address or cookie) or by conditions on the card's fields, page by
// page; the full card of an entry is fetched when it is first clicked. Mode 0 gives the
// picked card to the visitor, mode 1 makes it the owner of a chat; the caller reads
// GetSelectedItem after the dialog closed with OK and sends the command itself. While shown
// it is the listener of the record manager's card-search and card events.
class TSearchCardForm : public QDialog {
    Q_OBJECT
public:
    struct Item {
        ContactDesc desc;
        ContactDetail card;
        int state = 0;  // 0 not fetched, 1 being fetched, 2 fetched
    };
    using OperatorNames = std::function<std::vector<std::string>()>;

    // `operatorNames` gives the names the creator and updater lists offer.
    TSearchCardForm(TCRMManager& manager, OperatorNames operatorNames, QWidget* parent = nullptr);
    ~TSearchCardForm() override;

    // Mode 0 or 1, the visitor, and the title the caption shows in mode 0.
    void SetVisitor(int mode, const std::string& visitorId, const std::string& title,
                    const std::string& cookieId, const std::string& ip);
    // The card of the selected row.
    ContactDetail GetSelectedItem() const;

    bool IsBusy() const { return busy_.IsBusy(); }
    const std::vector<Item>& Items() const { return items_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    bool CheckConditions();
    void RequestPage(int page);
    void Search();
    void GoToPage(int page);
    void OnListContactDone(int total, int pageCount, const std::vector<ContactDesc>& cards,
                           int currentPage);
    void OnGetContactDetailDone(const ContactDetail& card);
    void OnRequestFinished(int code, int action);
    void RowClicked();
    void ShowContactDetail(const ContactDetail& card);
    void UpdateActions();
    QString RowText(const std::string& name) const;

    TCRMManager& manager_;
    Util::EventBinding binding_;
    RecordUi::Busy busy_;
    SearchChrome chrome_;
    int mode_ = 0;
    std::string visitorId_, title_, cookieId_, ip_;
    bool recommended_ = true;
    ContactDetail criteria_;
    std::vector<Item> items_;
    int lastHandledRow_ = -1;
    // The requests outstanding: the contact ID of a card fetch, "" for a page; and whether
    // the answer of the front one came.
    std::deque<std::string> pending_;
    bool answered_ = false;

    QLineEdit* editName_;
    QLineEdit* editAddress_;
    QLineEdit* editEmail_;
    QLineEdit* editPhone_;
    QLineEdit* editHomePage_;
    QLineEdit* editMemo_;
    RecordUi::PickCombo* comboCategory_;
    RecordUi::PickCombo* comboCreator_;
    RecordUi::PickCombo* comboUpdater_;
    QTabWidget* tabs_;
    QListWidget* list_;
    QPlainTextEdit* memo_;
    QLabel* helpAssign_;
    QLabel* helpChangeOwner_;
};

}  // namespace Kestrum::Velquin
