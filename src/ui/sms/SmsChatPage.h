#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/frame/PaneSeams.h"
#include "util/Event.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace Kestrum::Velquin {

class BusinessAgent;
class ChatView;
class FaceTextEdit;
class MainWindowServices;
class PhoneVisitor;
class WebNavigator;

// The SMS page: the list of phone visitors (newest first), the transcript of the chosen
// one on a ChatView, the SMS input with its send keys, the history page of the number, the
// close button (the server ends the chat), the button that opens the send-SMS dialog, and
// the navigation item's count of phone visitors with unseen SMS and its flash. The texts
// and checks are SmsRules; the conversations are the session's phone visitors, which this
// page marks as shown (PhoneVisitor::TreeNode) while it lists them. It binds the session's
// SMS events in Bind and reaches the window only through its services. Typing an SMS sends
// no typing notice: the server has none for phone visitors. GUI thread only.
class SmsChatPage : public QWidget, public SmsChatPane {
    Q_OBJECT
public:
    SmsChatPage(BusinessAgent& agent, MainWindowServices& services, QWidget* parent = nullptr);
    ~SmsChatPage() override;

    void Bind(SessionEvents& events) override;
    void StartPhoneMsgFlash() override;
    void OnPageSelected() override;

    // --- session events ---
    // An SMS arrived (`incoming`: from the phone visitor, not an echo of the operator's).
    void OnSmsChatMsgImpl(PhoneVisitor* phone, bool incoming);
    void OnSmsChatClosedImpl(PhoneVisitor* phone);
    void OnCurPhoneChatChangedImpl();

    // --- the page's own actions ---
    // Puts the phone visitor first in the list and refreshes the count, the flash and the
    // transcript.
    void Action_PhoneMsg_Flash(PhoneVisitor* phone);
    // The selected phone visitor becomes the current one.
    void TreeViewPhoneClick();
    void Timer_PhoneMsgTimer();
    // One 400-ms step of the blink of the contacts with unread SMS (picture 0 and none by
    // turns) while the page is in front and the navigation item counts unread SMS.
    void BlinkUnreadContacts();
    void ToolBtnHistoryMsgClick();
    void PhoneMsg_sendClick();
    // Opens the send-SMS dialog (modal).
    void active_smsmsgbuttonClick();
    void BtnClosePhoneChatClick();

    // --- parts, for the window, the lead's hooks and tests ---
    // The SMS input (the suggestion drop-down attaches to it).
    FaceTextEdit* Input() const { return input_; }
    // Called after every SMS sent, once the input was emptied (the drop-down resets there).
    std::function<void()> afterSend;
    QTreeWidget* PhoneTree() const { return tree_; }
    ChatView* Transcript() const { return display_; }
    QPushButton* SendButton() const { return sendButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QPushButton* SendToPhoneButton() const { return sendToPhoneButton_; }
    QToolButton* HistoryButton() const { return historyButton_; }
    QWidget* HistoryPanel() const { return historyPanel_; }
    // The history browser: null until the history is first shown.
    QWebEngineView* HistoryBrowser() const { return historyView_; }
    // The last address the history page was sent to ("" before the first).
    const std::string& HistoryAddress() const { return historyAddress_; }
    QLabel* NameLabel() const { return nameLabel_; }
    // The place under the phone list for the knowledge pages while this page is in front.
    QWidget* FaqPanel() const { return faqPanel_; }
    QTimer* FlashTimer() const { return flashTimer_; }
    QTimer* BlinkTimer() const { return blinkTimer_; }
    // The picture of a list entry: 0 the contact's picture, -1 none.
    static int ContactPictureOf(const QTreeWidgetItem* item);
    int FlashFrame() const { return flashFrame_; }
    int UnreadCount() const { return unread_; }
    // The phone visitor of a list entry (null for none).
    PhoneVisitor* PhoneOf(const QTreeWidgetItem* item) const;

private:
    class HistoryNavigator;
    void BuildControls();
    QTreeWidgetItem* ItemOf(const PhoneVisitor* phone) const;
    void RemoveItem(PhoneVisitor* phone);
    void SetNavigation(int unread);
    void DisableInput();
    // The history browser, made at its first use.
    QWebEngineView* HistoryView();
    void HideHistory();
    void NavigateHistory(const std::string& phone);
    void PhoneMsg_RichEditChange();
    bool CanFocusInput() const;

    BusinessAgent& agent_;
    MainWindowServices& services_;
    Util::EventBinding events_;
    int unread_ = 0;
    int flashFrame_ = 1;
    bool blinkOff_ = false;  // the next blink step takes the pictures away
    std::string historyAddress_;
    std::unique_ptr<HistoryNavigator> historyNavigator_;

    QTreeWidget* tree_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* sendToPhoneButton_ = nullptr;
    QWidget* faqPanel_ = nullptr;
    QSplitter* rightSplit_ = nullptr;
    ChatView* display_ = nullptr;
    QWidget* historyPanel_ = nullptr;
    QWebEngineView* historyView_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QToolButton* historyButton_ = nullptr;
    FaceTextEdit* input_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    QTimer* blinkTimer_ = nullptr;
};

}  // namespace Kestrum::Velquin
