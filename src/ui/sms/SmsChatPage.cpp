/*
 * Runs the SMS page: a list of phone visitors keyed by phone number, the transcript of the current
 * one, an input that sends to it, a lazily built history browser, and two timers for unread SMS.
 * Session events (bound in Bind) and list clicks both funnel into Action_PhoneMsg_Flash and
 * TreeViewPhoneClick. These move the entry to the top, recount the unread in unread_, and choose
 * between the navigation flash (page behind) and the contact blink (page in front). The agent
 * holds the current phone visitor; the page only reads it, sets it on a click and asks the agent
 * to send or close.
 */
#include "ui/sms/SmsChatPage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <exception>

#include "config/HotKeyConfig.h"
#include "platform/Dialogs.h"
#include "session/BusinessAgent.h"
#include "session/PhoneVisitor.h"
#include "session/ReplyRules.h"
#include "session/SmsRules.h"
#include "session/webtabs/TWebPageNavigationManager.h"
#include "ui/util/WebOnlyPage.h"
#include "ui/widgets/ChatView.h"
#include "ui/frame/MainWindowServices.h"
#include "ui/widgets/FaceTextEdit.h"
#include "ui/widgets/TWebPageFrame.h"
#include "ui/sms/TSendSmsMsgForm.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// Each list entry stores its phone number here; PhoneOf and ItemOf match entries by it, never by
// the shown text.
constexpr int kPhoneRole = Qt::UserRole;
// The entry's current picture (0 or -1), kept so SetContactPicture can skip resetting an icon that
// already shows.
constexpr int kPictureRole = Qt::UserRole + 1;
// A contact with unread SMS blinks in the list at this pace while the page is in front.
constexpr int kContactBlinkMs = 400;

// The picture of a phone contact: a small handset.
QIcon ContactPicture() {
    // Drawn once on first call and reused; the static initialiser runs the lambda a single time.
    static const QIcon icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x33, 0x66, 0x99));
        painter.drawRoundedRect(QRectF(4, 1, 8, 14), 2, 2);
        painter.setBrush(QColor(0xDD, 0xEE, 0xFF));
        painter.drawRect(QRectF(5.5, 3, 5, 8));
        return QIcon(pixmap);
    }();
    return icon;
}

// No picture, in the contact picture's room: a blank of its size, so the number beside it
// stays where it is while the picture blinks.
QIcon NoContactPicture() {
    static const QIcon icon = [] {
        // Takes the contact picture's first size, falling back to 16×16 if it reports none, so the
        // blank always matches the handset's room.
        QPixmap pixmap(ContactPicture().availableSizes().value(0, QSize(16, 16)));
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    return icon;
}

// Picture 0 is the contact's picture, -1 none.
void SetContactPicture(QTreeWidgetItem* item, int picture) {
    // The isNull check matters for a fresh item: its empty data reads as 0 through toInt, so
    // without it picture 0 would never get an icon.
    if (item->data(0, kPictureRole).toInt() == picture && !item->data(0, kPictureRole).isNull())
        return;
    item->setData(0, kPictureRole, picture);
    // Any value other than 0 shows the blank.
    item->setIcon(0, picture == 0 ? ContactPicture() : NoContactPicture());
}

// A button with its caption as accessible name and its hint as tip and description.
template <class Button>
Button* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* button = new Button(parent);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(caption));
    button->setAccessibleName(QString::fromUtf8(caption));
    // A null hint leaves tip and description unset.
    if (hint) {
        button->setToolTip(QString::fromUtf8(hint));
        button->setAccessibleDescription(QString::fromUtf8(hint));
    }
    return button;
}

}  // namespace

// Sends the history browser to the server's page, remembering the address.
class SmsChatPage::HistoryNavigator : public WebNavigator {
public:
    explicit HistoryNavigator(SmsChatPage& page) : page_(page) {}
    void Navigate(const std::string& url) override {
        // The address is kept before navigating, so HistoryAddress reports it even while the page
        // loads.
        page_.historyAddress_ = url;
        // HistoryView builds the browser on first use, so navigating never meets a null view.
        NavigateView(*page_.HistoryView(), QUrl(QString::fromStdString(url), QUrl::StrictMode));
    }

private:
    SmsChatPage& page_;
};

SmsChatPage::SmsChatPage(BusinessAgent& agent, MainWindowServices& services, QWidget* parent)
    : QWidget(parent),
      agent_(agent),
      services_(services),
      historyNavigator_(std::make_unique<HistoryNavigator>(*this)) {
    // The object names are what the window, hooks and tests look controls up by.
    setObjectName("PanelPhoneChat");
    setAccessibleName(QString::fromUtf8("短信对话"));
    BuildControls();
    // Must follow BuildControls, which creates the widgets it clears. The page starts with no
    // phone visitor chosen.
    DisableInput();
}

SmsChatPage::~SmsChatPage() {
    // The manager is told to forget the navigator while historyNavigator_ still holds it.
    TWebPageNavigationManager::GetInstance().Forget(*historyNavigator_);
}

void SmsChatPage::Bind(SessionEvents& events) {
    // The lambdas capture this; the bindings live in events_, a member of the page.
    events_.Bind(events.SmsChatMsg,
                 [this](PhoneVisitor* phone, bool incoming) { OnSmsChatMsgImpl(phone, incoming); });
    events_.Bind(events.SmsChatClosed, [this](PhoneVisitor* phone) { OnSmsChatClosedImpl(phone); });
    events_.Bind(events.CurPhoneChatChanged, [this] { OnCurPhoneChatChangedImpl(); });
}

void SmsChatPage::BuildControls() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split);

    // Left: the buttons, the phone list and the place of the knowledge pages.
    auto* left = new QSplitter(Qt::Vertical, split);
    auto* listPanel = new QWidget(left);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(2, 2, 2, 2);
    auto* buttons = new QHBoxLayout;
    // MakeButton gives the button object name, caption as accessible name, and hint as tip and
    // description.
    closeButton_ =
        MakeButton<QPushButton>(listPanel, "BtnClosePhoneChat", "关闭对话", "关闭短信对话");
    connect(closeButton_, &QPushButton::clicked, this, &SmsChatPage::BtnClosePhoneChatClick);
    buttons->addWidget(closeButton_);
    sendToPhoneButton_ =
        MakeButton<QPushButton>(listPanel, "active_smsmsgbutton", "主动发起短信", nullptr);
    connect(sendToPhoneButton_, &QPushButton::clicked, this,
            &SmsChatPage::active_smsmsgbuttonClick);
    buttons->addWidget(sendToPhoneButton_);
    buttons->addStretch(1);
    listLayout->addLayout(buttons);
    tree_ = new QTreeWidget(listPanel);
    tree_->setObjectName("TreeViewPhone");
    tree_->setAccessibleName(QString::fromUtf8("短信访客"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setContextMenuPolicy(Qt::PreventContextMenu);
    // A click chooses the phone visitor; a right click or the arrow keys only select.
    connect(tree_, &QTreeWidget::itemClicked, this, [this] { TreeViewPhoneClick(); });
    listLayout->addWidget(tree_, 1);
    faqPanel_ = new QWidget(left);
    faqPanel_->setObjectName("PanelPhoneFAQ");
    faqPanel_->setAccessibleName(QString::fromUtf8("知识库"));
    // The layout's parent is faqPanel_, which owns it; faqPanel_->layout() reaches it next.
    new QVBoxLayout(faqPanel_);
    faqPanel_->layout()->setContentsMargins(0, 0, 0, 0);
    left->addWidget(listPanel);
    left->addWidget(faqPanel_);
    split->addWidget(left);

    // Right: the transcript, the history page, the line over the input, the input.
    rightSplit_ = new QSplitter(Qt::Vertical, split);
    rightSplit_->setObjectName("SplitterHistorySMS");
    display_ = new ChatView("CurPhoneChat.html", services_.ChatPictures(), rightSplit_);
    display_->setObjectName("CppWebBrowser_PhoneMsg");
    display_->setAccessibleName(QString::fromUtf8("短信内容"));
    // The splitter is not collapsible below, so this height is the least the transcript keeps.
    display_->setMinimumHeight(80);
    rightSplit_->addWidget(display_);
    historyPanel_ = new QWidget(rightSplit_);
    historyPanel_->setObjectName("PanelHistoryMsg");
    historyPanel_->setAccessibleName(QString::fromUtf8("历史对话"));
    auto* historyLayout = new QVBoxLayout(historyPanel_);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    // Its browser comes with the first history shown (HistoryView), so the web engine does
    // not start with the page.
    historyPanel_->hide();
    rightSplit_->addWidget(historyPanel_);

    auto* bottom = new QWidget(rightSplit_);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(2, 2, 2, 2);
    auto* line = new QHBoxLayout;
    nameLabel_ = new QLabel(bottom);
    nameLabel_->setObjectName("LabelPhoneVisitorName");
    nameLabel_->setTextFormat(Qt::PlainText);
    line->addWidget(nameLabel_, 1);
    historyButton_ = MakeButton<QToolButton>(bottom, "ToolBtnHistoryMsg", "查看历史对话",
                                             "查看该访客的所有历史对话");
    connect(historyButton_, &QToolButton::clicked, this, &SmsChatPage::ToolBtnHistoryMsgClick);
    line->addWidget(historyButton_);
    bottomLayout->addLayout(line);
    input_ = new FaceTextEdit(bottom);
    input_->setObjectName("PhoneMsg_RichEdit");
    input_->setAccessibleName(QString::fromUtf8("短信输入"));
    input_->sendWithCtrlEnter = [] {
        // Read on each key press, so a change to the hot-key setting applies without rebuilding
        // the page.
        return AppConfig::HotKeyConfig::Instance().GetFastSendStyle();
    };
    connect(input_, &FaceTextEdit::sendKeyPressed, this, [this] {
        // With no phone visitor chosen the button is disabled, so the send key does nothing.
        if (sendButton_->isEnabled()) sendButton_->click();
    });
    connect(input_, &QTextEdit::textChanged, this, &SmsChatPage::PhoneMsg_RichEditChange);
    input_->setMinimumHeight(40);
    bottomLayout->addWidget(input_, 1);
    // The send button at the input's left end: the page reaches the screen's right edge,
    // where the notices stack up from the bottom corner.
    auto* sendRow = new QHBoxLayout;
    sendButton_ = MakeButton<QPushButton>(bottom, "PhoneMsg_send", "发送", nullptr);
    connect(sendButton_, &QPushButton::clicked, this, &SmsChatPage::PhoneMsg_sendClick);
    sendRow->addWidget(sendButton_);
    sendRow->addStretch(1);
    bottomLayout->addLayout(sendRow);
    rightSplit_->addWidget(bottom);
    rightSplit_->setChildrenCollapsible(false);
    // The transcript (and the history beside it when shown) takes the room the window
    // gives; the input part keeps its height until the operator moves the splitter.
    rightSplit_->setStretchFactor(0, 1);
    rightSplit_->setStretchFactor(1, 1);
    rightSplit_->setStretchFactor(2, 0);
    // Order is transcript, history, input part; the 0 is what ToolBtnHistoryMsgClick checks to
    // split the transcript on first show.
    rightSplit_->setSizes({400, 0, 130});
    split->addWidget(rightSplit_);
    split->setStretchFactor(0, 1);
    // The list side gets one share of extra width for the right side's three.
    split->setStretchFactor(1, 3);

    flashTimer_ = new QTimer(this);
    flashTimer_->setObjectName("Timer_PhoneMsg");
    // Drives the navigation item's picture while the page is behind.
    flashTimer_->setInterval(SmsRules::kFlashMs);
    connect(flashTimer_, &QTimer::timeout, this, &SmsChatPage::Timer_PhoneMsgTimer);
    blinkTimer_ = new QTimer(this);
    blinkTimer_->setObjectName("Timer_SmsContactBlink");
    // Drives the list blink while the page is in front; each timer stops in its own place.
    blinkTimer_->setInterval(kContactBlinkMs);
    connect(blinkTimer_, &QTimer::timeout, this, &SmsChatPage::BlinkUnreadContacts);
}

// --- the list ---

PhoneVisitor* SmsChatPage::PhoneOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    // Null for a null item, and also when the agent no longer knows that number.
    return agent_.FindPhoneVisitor(item->data(0, kPhoneRole).toString().toStdString());
}

QTreeWidgetItem* SmsChatPage::ItemOf(const PhoneVisitor* phone) const {
    if (!phone) return nullptr;
    const QString number = QString::fromStdString(phone->PhoneNumber);
    // A linear scan for the first entry holding the number; null if none.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->data(0, kPhoneRole).toString() == number) return item;
    }
    return nullptr;
}

void SmsChatPage::RemoveItem(PhoneVisitor* phone) {
    // Deleting a QTreeWidgetItem takes it out of the tree; a null from ItemOf makes this a no-op.
    // The phone must not be null.
    delete ItemOf(phone);
    phone->TreeNode = false;
}

int SmsChatPage::ContactPictureOf(const QTreeWidgetItem* item) {
    // An entry whose picture was never set reads as 0 here.
    return item ? item->data(0, kPictureRole).toInt() : -1;
}

void SmsChatPage::SetNavigation(int unread) {
    unread_ = unread;
    // unread_ is stored first so the caption and the count pushed to the window agree.
    services_.SetSmsNavigation(SmsRules::NavigationCaption(unread_), unread_);
}

void SmsChatPage::DisableInput() {
    nameLabel_->clear();
    nameLabel_->setAccessibleName(QString());
    for (QWidget* w :
         std::initializer_list<QWidget*>{input_, sendButton_, closeButton_, historyButton_})
        w->setEnabled(false);
}

void SmsChatPage::Action_PhoneMsg_Flash(PhoneVisitor* phone) {
    try {
        PhoneVisitor* current = agent_.GetCurPhoneVisitor();
        const bool inFront = services_.IsSmsPageInFront();
        if (phone) {
            // The old entry is dropped and a new one is put at row 0, which keeps the list newest
            // first and restores the picture to 0.
            delete ItemOf(phone);
            auto* item = new QTreeWidgetItem;
            item->setText(0, QString::fromStdString(phone->PhoneNumber));
            item->setData(0, kPhoneRole, QString::fromStdString(phone->PhoneNumber));
            SetContactPicture(item, 0);
            tree_->insertTopLevelItem(0, item);
            phone->TreeNode = true;
            // Zeroed before the count below, so an SMS the operator is already looking at is never
            // counted as unread.
            if (inFront && phone == current) phone->SmsCount = 0;
            if (phone == current) {
                tree_->setCurrentItem(item);
            } else if (QTreeWidgetItem* chosen = ItemOf(current)) {
                tree_->setCurrentItem(chosen);
            }
        }
        // Recounted from all phone visitors rather than adjusted, so a lost event cannot leave the
        // count drifting.
        SetNavigation(SmsRules::CountUnread(agent_.PhoneVisitors));
        // The two timers match the two places a notice can show: the navigation item when behind,
        // the list when in front.
        if (!inFront && unread_ > 0) flashTimer_->start();
        if (inFront && unread_ > 0 && !blinkTimer_->isActive()) blinkTimer_->start();
        // Redraws the transcript only for the current phone visitor on a visible page; others wait
        // for their click.
        if (phone && phone == current && inFront) OnCurPhoneChatChangedImpl();
        if (!current) {
            DisableInput();
            HideHistory();
        }
    } catch (const std::exception& e) {
        // A failure is logged and not passed to the event sender.
        Log().Error("TMainForm.Action_PhoneMsg_Flash", e.what());
    }
}

void SmsChatPage::TreeViewPhoneClick() {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    // No selection, or a number the agent no longer knows, gives null.
    PhoneVisitor* phone = selected.isEmpty() ? nullptr : PhoneOf(selected.first());
    if (!phone) {
        DisableInput();
        return;
    }
    agent_.SetCurPhoneVisitor(phone);
    if (phone->SmsCount > 0) {
        phone->SmsCount = 0;
        // Lowered by one for this phone visitor, not by its SmsCount, and never below 0.
        if (unread_ > 0) --unread_;
    }
    SetNavigation(unread_);
    // Stops the blink showing this entry blank: it now has no unread SMS, so BlinkUnreadContacts
    // skips it.
    SetContactPicture(selected.first(), 0);
    const QString label = QString::fromStdString(SmsRules::TalkingWithLabel(phone->PhoneNumber));
    nameLabel_->setText(label);
    nameLabel_->setAccessibleName(label);
    OnCurPhoneChatChangedImpl();
    for (QWidget* w :
         std::initializer_list<QWidget*>{input_, closeButton_, historyButton_, sendButton_})
        w->setEnabled(true);
    // Focus is only taken while the window is active, so a click from elsewhere does not pull
    // focus.
    if (CanFocusInput()) input_->setFocus();
    // An open history follows the newly chosen number.
    if (historyPanel_->isVisible()) NavigateHistory(phone->PhoneNumber);
}

void SmsChatPage::OnSmsChatMsgImpl(PhoneVisitor* phone, bool incoming) {
    if (!phone) return;
    if (incoming) {
        const bool foreground = services_.IsForegroundWindow();
        // Flashes the window in the taskbar until it is activated; the 0 means no timeout.
        if (!foreground) QApplication::alert(window(), 0);
        // The current phone visitor's SMS in the window in front needs no notice.
        if (phone != agent_.GetCurPhoneVisitor() || !foreground)
            services_.NotifyEvent(SmsRules::kIncomingNotice,
                                  SmsRules::IncomingNotice(phone->PhoneNumber), "", "");
    }
    // Both incoming SMS and echoes of the operator's own move the entry up and refresh.
    Action_PhoneMsg_Flash(phone);
}

void SmsChatPage::OnSmsChatClosedImpl(PhoneVisitor* phone) {
    if (!phone) return;
    // Runs before removing, so the count and timers are refreshed first; RemoveItem then drops the
    // entry Action_PhoneMsg_Flash put back at the top.
    Action_PhoneMsg_Flash(phone);
    RemoveItem(phone);
    // When no phone visitor is current but an entry is still selected, that entry is chosen as if
    // clicked.
    if (!agent_.GetCurPhoneVisitor() && !tree_->selectedItems().isEmpty()) TreeViewPhoneClick();
}

void SmsChatPage::OnCurPhoneChatChangedImpl() {
    PhoneVisitor* phone = agent_.GetCurPhoneVisitor();
    // An empty body clears the transcript when no phone visitor is current.
    display_->SetBody(phone ? phone->ToHtml(false) : std::string());
    // Closing needs a selected entry; it is checked here rather than on the current phone visitor.
    closeButton_->setEnabled(!tree_->selectedItems().isEmpty());
}

// --- the page and its flash ---

void SmsChatPage::OnPageSelected() {
    try {
        flashTimer_->stop();
        // Puts back the resting picture, since the flash may have stopped on any frame.
        services_.SetSmsNavPicture(SmsRules::kRestingPicture);
        // Re-chooses the selected entry, which zeroes its unread and enables the input again.
        TreeViewPhoneClick();
        if (unread_ > 0 && !blinkTimer_->isActive()) blinkTimer_->start();
    } catch (const std::exception& e) {
        // Unlike the list refresh, a failure here is shown to the operator in a box.
        Platform::ShowMessageBox(e.what(), "", Platform::Box::kOk, true);
    }
}

void SmsChatPage::StartPhoneMsgFlash() {
    flashTimer_->start();
}

void SmsChatPage::Timer_PhoneMsgTimer() {
    // flashFrame_ starts at 1; each tick shows the frame, then SmsRules picks the next.
    services_.SetSmsNavPicture(SmsRules::FlashPicture(flashFrame_));
    flashFrame_ = SmsRules::NextFlashFrame(flashFrame_);
}

void SmsChatPage::BlinkUnreadContacts() {
    // Only while the page is in front and the navigation item counts unread SMS; the timer
    // rests otherwise and starts again when that holds once more.
    if (unread_ <= 0 || !services_.IsSmsPageInFront()) {
        blinkTimer_->stop();
        return;
    }
    // Updates are held during the loop so the tree repaints once per step, not once per entry.
    tree_->setUpdatesEnabled(false);
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        const PhoneVisitor* phone = PhoneOf(item);
        // Only entries with unread SMS change. Example: blinkOff_ false shows picture 0 on this
        // step, the next step shows -1, and so on every 400 ms.
        if (phone && phone->SmsCount > 0) SetContactPicture(item, blinkOff_ ? -1 : 0);
    }
    tree_->setUpdatesEnabled(true);
    blinkOff_ = !blinkOff_;
}

// --- history ---

QWebEngineView* SmsChatPage::HistoryView() {
    if (!historyView_) {
        historyView_ = new QWebEngineView(historyPanel_);
        historyView_->setObjectName("CppWebBrowserHistoryMsg");
        historyView_->setAccessibleName(QString::fromUtf8("历史对话"));
        // The server's page runs as the other server pages do (no local files; navigations
        // as MayNavigate allows them; a new window only of the operator's press).
        historyView_->setPage(TWebPageFrame::NewServerPage(historyView_));
        historyPanel_->layout()->addWidget(historyView_);
    }
    return historyView_;
}

void SmsChatPage::HideHistory() {
    historyPanel_->hide();
}

void SmsChatPage::NavigateHistory(const std::string& phone) {
    // Asks for page 1 of the number's history list through this page's navigator.
    TWebPageNavigationManager::GetInstance().NavigateSmsHistoryList(*historyNavigator_, phone, 1);
}

void SmsChatPage::ToolBtnHistoryMsgClick() {
    if (historyPanel_->isVisible()) {
        HideHistory();
        return;
    }
    // Built before the first navigation and show, so the panel's layout holds a browser when it
    // appears.
    HistoryView();
    // With no current phone visitor the panel opens without navigating.
    if (PhoneVisitor* phone = agent_.GetCurPhoneVisitor()) NavigateHistory(phone->PhoneNumber);
    historyPanel_->show();
    // The history comes in under the transcript, which gives it half of its height.
    QList<int> sizes = rightSplit_->sizes();
    if (sizes.size() == 3 && sizes[1] == 0) {
        // Only when the history has no room yet. Example: transcript 400, history 0 become 200 and
        // 200; a height the operator already gave it is kept.
        sizes[1] = sizes[0] / 2;
        sizes[0] -= sizes[1];
        rightSplit_->setSizes(sizes);
    }
}

// --- the input ---

bool SmsChatPage::CanFocusInput() const {
    const QWidget* top = window();
    // All four must hold; a disabled or hidden input is never focused.
    return top && top->isActiveWindow() && input_->isVisible() && input_->isEnabled();
}

void SmsChatPage::PhoneMsg_RichEditChange() {
    try {
        const std::string text = input_->toPlainText().toStdString();
        // The draft is kept on the current phone visitor.
        if (PhoneVisitor* phone = agent_.GetCurPhoneVisitor()) phone->UnsentText = text;
        const SmsRules::FaqFollowUp follow =
            SmsRules::FollowUpFaq(text, services_.FaqLookupMode(), services_.FaqLookupCount());
        if (follow.setSearchText) services_.SetFaqSearchText(follow.searchText);
    } catch (...) {
        // A failure here must not reach the typing operator.
    }
}

void SmsChatPage::PhoneMsg_sendClick() {
    const std::string text = input_->toPlainText().toStdString();
    // Input that is only blanks sends nothing and stays in the box.
    if (TrimText(text).empty()) return;
    agent_.ActionSendSmsMsg(SmsRules::TypedSmsToHtml(text), 0);
    // Clearing emits textChanged, so PhoneMsg_RichEditChange also empties the phone visitor's
    // UnsentText.
    input_->clear();
    // Runs after the clear, so the hook sees an empty input.
    if (afterSend) afterSend();
    if (CanFocusInput()) input_->setFocus();
}

void SmsChatPage::BtnClosePhoneChatClick() {
    PhoneVisitor* phone = agent_.GetCurPhoneVisitor();
    if (!phone) return;
    // Copied now: by the time the answer comes the visitor may be gone or no longer current.
    const std::string number = phone->PhoneNumber;
    // The question waits; the answer looks the phone visitor up again.
    Platform::GetDialogs().Ask(SmsRules::CloseQuestion(number),
                               std::string(SmsRules::kNoticeCaption),
                               Platform::Box::kOkCancel | Platform::Box::kIconQuestion,
                               [self = QPointer<SmsChatPage>(this), number](int button) {
                                   // The QPointer is null if the page was destroyed while the
                                   // question was open, and then nothing runs.
                                   if (!self || button != Platform::Box::kIdOk) return;
                                   PhoneVisitor* current = self->agent_.GetCurPhoneVisitor();
                                   // Closes only if the same number is still current; if the
                                   // operator chose another phone visitor meanwhile, the answer
                                   // does nothing.
                                   if (current && current->PhoneNumber == number)
                                       self->agent_.ActionClosePhoneVisitorChat();
                               });
}

void SmsChatPage::active_smsmsgbuttonClick() {
    TSendSmsMsgForm dialog(
        [this](const std::string& phone, const std::string& html) {
            // The number and HTML come from the dialog's own checks; this page adds nothing.
            agent_.ActionSendSmsMsgToPhone(phone, html, 1);
        },
        this);
    // Blocks until the dialog closes; the dialog lives on the stack and ends with this method.
    dialog.exec();
}

}  // namespace Kestrum::Velquin
