#pragma once
#include <functional>
#include <string>
#include <vector>

#include "crm/RecordTypes.h"
#include "ui/records/RecordSearchDialog.h"
#include "ui/records/RecordUi.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace Kestrum::Velquin {

class TCRMManager;

// "查找名片": finds contact cards on the server, by the system's recommendation (cards of
// visitors with the same address or cookie) or by conditions on the card's fields, page by
// page; the full card of an entry is fetched when it is first clicked. Mode 0 gives the
// picked card to the visitor, mode 1 makes it the owner of a chat; the caller reads
// GetSelectedItem after the dialog closed with OK and sends the command itself.
class TSearchCardForm : public RecordSearchDialog {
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

    const std::vector<Item>& Items() const { return items_; }

private:
    void PrepareShow() override;
    bool CheckConditions() override;
    void ClearResults() override;
    void RequestPage(int page) override;
    void PageFailed() override;
    bool CanTake() const override;

    void OnListContactDone(const RecordPage<ContactDesc>& page);
    void OnGetContactDetailDone(const ContactDetail& card);
    void CardFailed(const std::string& contactId);
    void RowClicked();
    void ShowContactDetail(const ContactDetail& card);
    QString RowText(const std::string& name) const;

    int mode_ = 0;
    std::string visitorId_, title_, cookieId_, ip_;
    ContactDetail criteria_;
    std::vector<Item> items_;
    int lastHandledRow_ = -1;

    QLineEdit* editName_;
    QLineEdit* editAddress_;
    QLineEdit* editEmail_;
    QLineEdit* editPhone_;
    QLineEdit* editHomePage_;
    QLineEdit* editMemo_;
    RecordUi::PickCombo* comboCategory_;
    RecordUi::PickCombo* comboCreator_;
    RecordUi::PickCombo* comboUpdater_;
    QListWidget* list_;
    QPlainTextEdit* memo_;
    QLabel* helpAssign_;
    QLabel* helpChangeOwner_;
};

}  // namespace Kestrum::Velquin
