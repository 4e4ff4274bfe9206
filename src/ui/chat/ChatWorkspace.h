#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/ChatControlStates.h"
#include "session/ChatTabs.h"
#include "session/ReplyRules.h"
#include "session/VisitorChatRenderer.h"
#include "ui/chat/ChatDialogHooks.h"
#include "ui/frame/PaneSeams.h"
#include "util/Event.h"

class QAction;
class QDialog;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabBar;
class QTimer;
class QToolButton;

namespace Kestrum::Velquin {

class BusinessAgent;
class ChatActions;
class ChatNotices;
class ChatTabBar;
class ChatView;
class CoBrowse;
class RemoteAssist;
class ScreenCaptureController;
class ControlRegistry;
class FacePicker;
class FaceTextEdit;
class MainWindowServices;
class TRichFace;

// The chat pane of the chat page: the chat tabs (one per open chat, the pane moving with
// the active one; a hidden "对话" page when the current visitor has no tab), the display of
// the active tab's transcript with its decision links, the instant-typing strip, the
// typing label, the reply input with emoticons and its send key, and the send button.
// The tab rules, the transcript, the reply checks and the typing rule are the Qt-free
// classes of session/; this class draws them and wires them to the session object, whose
// server settings (line limit, sensitive words, allowed links) it reads when a reply goes.
// It binds the session events it shows in Bind, reaches the other panes only through the
// window's services, and registers its own actions in the control registry. GUI thread
// only.
class ChatWorkspace : public QWidget, public ChatWorkspacePane {
    Q_OBJECT
public:
    ChatWorkspace(BusinessAgent& agent, MainWindowServices& services, ControlRegistry& controls,
                  TRichFace* faces, QWidget* parent = nullptr);
    ~ChatWorkspace() override;

    // Binds the session events the pane shows, for as long as it lives.
    void Bind(SessionEvents& events) override;

    // --- what the visitor list and the window call ---
    void ActivateVisitorChatTab(Visitor& visitor) override;
    void EnsureVisitorChatTab(Visitor& visitor) override;
    void AcceptCurrentVisitor() override;
    bool CanFocusMsgInput() const override;
    void FocusMsgInput() override;
    void ShowEmptyChat() override;
    void SetMsgInputText(const std::string& text) override;
    void HideTypingPreview(bool clear) override;
    void EnableChatTools(bool enabled) override;
    void ChatPageHidden() override;
    void ShowVisitorChatSheet() override;
    void SwitchToNextVisitor() override;
    void MenuItem_EndChatingClick() override;
    void ST_CloseClick() override;
    void SetInputFont(const QFont& font) override;
    void SetInputColour(const QColor& colour) override;
    void ResponseTransferChating(Visitor* visitor) override;
    void InviteCurrentVisitor() override;
    void ArrangePairedToolButtons() override;
    void PopupMenu_SendUpMessagePopup() override;
    // The window's coordinator of a change of the current visitor calls this first: the tab
    // in front follows the current visitor; with nobody current nothing of the last
    // visitor remains (a chat in front whose visitor left gives way to its neighbour).
    void FollowCurrentVisitor() override;
    // A visitor's properties changed (its card arrived): the tab and the transcript take
    // its name as shown.
    void ShowVisitorName(Visitor& visitor) override;

    // The dialogs of the chat operations (transfer, blocking, settings ...).
    void SetDialogHooks(ChatDialogHooks hooks);
    // The next reply was put into the input from the knowledge base (it goes out marked so).
    void MarkKnowledgeAnswer() { faqAnswer_ = true; }
    ChatActions& Actions() const { return *actions_; }
    ChatNotices& Notices() const { return *notices_; }
    // The chat tool bar (the row of buttons above the input), and a button for `action`
    // put on it after the pane's own buttons.
    QWidget* ChatToolBar() const { return toolBar_; }
    QToolButton* AddToolButton(QAction* action, const char* name);
    // Co-browsing, screen capture and remote assistance are their own objects; these
    // reach them for the window and the visitor list.
    void ToolButton_CaptureClick() override;
    void EndCoBrowse(const std::string& visitorId) override;

    // --- session events ---
    void OnCurVisitorStateChangedImpl();
    void OnCurChatChangedImpl();
    void OnChaterIsTypingImpl();
    void OnInstantTypingImpl(const std::string& preview);
    void OnViewInstantTypingImpl();
    // Removes a visitor's chat tab after its chat ended; the neighbouring tab's visitor
    // becomes current, or nobody when no tab is left.
    void RemoveChatTab(const std::string& visitorId);

    // --- the pane's own actions ---
    // The send button: checks the reply and hands it to the session.
    void AdvToolButton_SendMsgClick();
    // The emoticon button: opens the picker above it.
    void ToolButton_FaceClick();
    // "实时查看": asks the server to switch the instant-typing view.
    void ToolButton_ViewInstantTypingClick();
    // A click on a decision link of the display.
    void OnChatDisplayClick(const std::string& token);
    // The display took the focus: the visitor of the tab in front becomes current.
    void CppWebBrowser_DisplayEnter();
    // The 600 ms housekeeping of the tabs and the close button.
    void Timer_MsgNotifyTimer();

    // --- parts, for the window and tests ---
    const ChatTabs& Tabs() const { return tabs_; }
    QTabBar* TabBar() const;
    QToolButton* CloseButton() const { return closeButton_; }
    ChatView* Display() const { return display_; }
    FaceTextEdit* Input() const { return input_; }
    QPushButton* SendButton() const { return sendButton_; }
    QToolButton* FaceButton() const { return faceButton_; }
    QToolButton* ViewTypingButton() const { return viewTypingButton_; }
    QLabel* TypingLabel() const { return typingLabel_; }
    QWidget* InstantPanel() const { return instantPanel_; }
    QPlainTextEdit* InstantMemo() const { return instantMemo_; }
    QMenu* SendKeyMenu() const { return keyMenu_; }
    QTimer* ClearTypingTimer() const { return clearTyping_; }
    CoBrowse* CoBrowsing() const { return coBrowse_; }
    ScreenCaptureController* Capture() const { return capture_; }
    // How many times a tab's text, icon or button was set or a tab added or removed, and
    // how many times the tab bar was laid out: the tab housekeeping's cost.
    int TabBarWrites() const { return tabWrites_; }
    int TabBarLayouts() const;
    // The tick source of the typing rule (tests step it).
    std::function<int64_t()> tickMs;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Builds the pane from top to bottom; the order of creation is the focus order.
    void BuildControls();
    // The chat tabs, with the hidden home page; returns what goes into the layout.
    QWidget* BuildTabBar();
    // The close button that floats over the tab under the pointer.
    void BuildCloseButton();
    // The upper part of the splitter: the transcript display over the instant-typing strip.
    QWidget* BuildTranscriptPart(QSplitter* split);
    // The hidden strip showing what the visitor is typing.
    QWidget* BuildInstantTypingStrip(QWidget* top);
    // The lower part of the splitter: the tool row, the reply input and the send row.
    QWidget* BuildReplyPart(QSplitter* split);
    // The tool row above the input: emoticons, instant typing, font, file, capture and
    // co-browsing.
    QWidget* BuildToolRow(QWidget* bottom);
    // The chat operations, with the pane's hooks they call back.
    void BuildChatActions();
    // The reply input with its line limit, send key and completer.
    QWidget* BuildInput(QWidget* bottom);
    // The typing label, the send button and the send-key button.
    QHBoxLayout* BuildSendRow(QWidget* bottom);
    // The send-key button's menu, its entries registered under their window names.
    void BuildSendKeyMenu();
    // The tab blink and the clearing of the typing label.
    void BuildTimers();
    void SyncTabs();
    // A timer pass could change something: the close box shows, or a tab is neither in
    // front nor the current visitor's (its visitor may leave, go to another operator or
    // send a line by any path, with or without an event the pane hears of).
    bool TabPassDue() const;
    // Starts the tab timer when a pass could change something.
    void WakeTabPass();
    void OnTabChanged(int index);
    void ShowDetails(Visitor& visitor);
    // The visitor whose chat the pane shows: the chat tab's in front, on the home page the
    // current visitor's (null: none).
    Visitor* ShownVisitor() const;
    // Nobody is current: the home page in front, the display blank, the visitor details
    // and orders empty, every chat tool off.
    void ShowNobody();
    void UpdateSendButtonState();
    void RichEdit_MsgInputChange();
    void Timer_ClearInstantTypingTimer();
    void PlaceCloseButton(const QPoint& pointer);
    // Places the shown close box again where the pointer is (or hides it): the tabs moved.
    void FollowCloseButton();
    void Refuse(const ReplyVerdict& verdict);
    // The instant-typing button as the pane's state wants it and the control registry
    // allows it, and what follows it: the face button, the information form and
    // questionnaire buttons, the input's visibility and the send panel's colour.
    void ApplyToolStates();

    // Applies the state rule's result to the pane's own controls.
    void ApplyPaneStates(const ChatControlStates& states);

    BusinessAgent& agent_;
    MainWindowServices& services_;
    ControlRegistry& controls_;
    TRichFace* faces_;
    Util::EventBinding events_;

    ChatTabs tabs_;
    NextChatRule next_;
    VisitorChatRenderer renderer_;
    TypingNoticeRule typing_;
    bool faqAnswer_ = false;
    bool viewTypingOn_ = false;
    bool faceAllowed_ = true;
    bool viewTypingAllowed_ = true;
    bool settingText_ = false;
    bool chatShown_ = false;  // the display shows a transcript (blanked only once)
    std::string renderedName_;  // the visitor's name when its transcript was last drawn
    // What each chat tab of the bar shows, in the bar's order (after the home page).
    struct ShownTab {
        std::string visitorId;
        std::string caption;  // before the isolating marks
        int image = -1;
        std::string readAs;  // the accessible name
    };
    std::vector<ShownTab> shownTabs_;
    int tabWrites_ = 0;

    ChatTabBar* tabBar_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QWidget* toolBar_ = nullptr;
    QWidget* lastToolButton_ = nullptr;
    QWidget* sendPanel_ = nullptr;
    ChatView* display_ = nullptr;
    QWidget* instantPanel_ = nullptr;
    QPlainTextEdit* instantMemo_ = nullptr;
    QLabel* typingLabel_ = nullptr;
    FaceTextEdit* input_ = nullptr;
    QToolButton* faceButton_ = nullptr;
    QToolButton* viewTypingButton_ = nullptr;
    QToolButton* keyButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QMenu* keyMenu_ = nullptr;
    QAction* ctrlEnter_ = nullptr;
    QAction* enter_ = nullptr;
    QAction* nextAfterSend_ = nullptr;
    QPointer<FacePicker> picker_;  // the open emoticon picker
    QPointer<QDialog> endQuestion_;  // the open question whether to end the chat in front
    bool exitQuestionOpen_ = false;  // the question whether to leave a joined chat is open
    QTimer* msgNotify_ = nullptr;
    QTimer* clearTyping_ = nullptr;
    ChatActions* actions_ = nullptr;
    std::unique_ptr<ChatNotices> notices_;
    bool inputOn_ = false;
    CoBrowse* coBrowse_ = nullptr;
    ScreenCaptureController* capture_ = nullptr;
    std::unique_ptr<RemoteAssist> remote_;
    QMetaObject::Connection displayFocus_;  // the display taking the focus
};

}  // namespace Kestrum::Velquin
