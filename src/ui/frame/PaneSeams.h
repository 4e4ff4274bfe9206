#pragma once
#include <cstdint>
#include <string>
#include <vector>

class QColor;
class QFont;
class QWidget;

namespace Kestrum::Velquin {

class GroupInfo;
class Visitor;
struct SessionEvents;

// How a pane is wired: the window builds it with what it needs (the session object, the
// window's services, the control registry) and then calls its Bind with the session's
// events; the pane binds every event it consumes there, itself, for as long as it lives
// (an owner-bound Util::EventBinding). The window calls the Binds in a fixed order
// (TMainForm::BindEvents says which) and binds only the events several panes share. The
// interfaces below hold only what the window, its services and its current-visitor
// coordinator call; a pane not built yet is the stand-in further down, which binds and
// does nothing. A pane derives from its interface, not from the stand-in, so a call it
// forgets to answer does not compile. GUI thread only.

// The panes of the chat page: the chat tabs, the chat display and input, the chat tools,
// the visitor's activity and details. The window's services forward the visitor list's
// calls to it; the window and the current-visitor coordinator call the rest.
class ChatWorkspacePane {
public:
    virtual ~ChatWorkspacePane() = default;
    virtual void Bind(SessionEvents& events) = 0;

    // --- what the visitor list asks (through the window's services) ---
    // Brings up the visitor's chat tab.
    virtual void ActivateVisitorChatTab(Visitor& visitor) = 0;
    // A chatting visitor found by the redraw pass: makes sure it has a chat tab, creating
    // one (and, for the first tab, making it current) when it has none.
    virtual void EnsureVisitorChatTab(Visitor& visitor) = 0;
    // Opens the answer to the transfer offered to me for `visitor` (null: the visitor
    // remembered from the last offer).
    virtual void ResponseTransferChating(Visitor* visitor) = 0;
    // The invitation and accept actions on the current visitor.
    virtual void InviteCurrentVisitor() = 0;
    virtual void AcceptCurrentVisitor() = 0;
    // Ends the co-browse display of a visitor that left.
    virtual void EndCoBrowse(const std::string& visitorId) = 0;

    // --- the current visitor's change (the coordinator) ---
    // The chat input may take the focus; giving it the focus.
    virtual bool CanFocusMsgInput() const = 0;
    virtual void FocusMsgInput() = 0;
    // Shows the empty chat page (no visitor current any more).
    virtual void ShowEmptyChat() = 0;
    // The chat input takes the current visitor's unsent text.
    virtual void SetMsgInputText(const std::string& text) = 0;
    // Hides (and with `clear` empties) the typing preview.
    virtual void HideTypingPreview(bool clear) = 0;
    // Enables or disables the chat tools and input (no visitor current: disabled).
    virtual void EnableChatTools(bool enabled) = 0;
    // The chat page left the front: the chat operation buttons are off (and the input
    // with them) until the current visitor's state enables them again.
    virtual void ChatPageHidden() = 0;
    // Brings the chat display's page to the front of the visitor-activity pages (before a
    // co-browse page).
    virtual void ShowVisitorChatSheet() = 0;
    // The current visitor changed (or is none): the chat in front follows it.
    virtual void FollowCurrentVisitor() = 0;
    // A visitor's properties changed: its name as shown may be new.
    virtual void ShowVisitorName(Visitor& visitor) = 0;

    // --- operations the window's menus, keys and clock call ---
    // Opens the next visitor chatting with the operator (the chat key).
    virtual void SwitchToNextVisitor() = 0;
    // Ends the current visitor's chat as the end-chat button does.
    virtual void MenuItem_EndChatingClick() = 0;
    // The close mark "×" of the tab in front, and Ctrl+W: ends the chat as the end-chat
    // button does and hides the mark.
    virtual void ST_CloseClick() = 0;
    // Starts a screen capture (the capture button and the capture hot key).
    virtual void ToolButton_CaptureClick() = 0;
    // Shows one button of each pair of chat tool buttons.
    virtual void ArrangePairedToolButtons() = 0;
    // The visitor menu is about to open: its chat entries that follow the current visitor
    // are worked out anew.
    virtual void PopupMenu_SendUpMessagePopup() = 0;
    // The chat input's font (the [Font] setting as the window read it).
    virtual void SetInputFont(const QFont& font) = 0;
    // The chat input's text colour; an invalid colour: the desktop's text colour.
    virtual void SetInputColour(const QColor& colour) = 0;
};

// The SMS page.
class SmsChatPane {
public:
    virtual ~SmsChatPane() = default;
    virtual void Bind(SessionEvents& events) = 0;
    // The SMS item's flash (the navigation bar starts it when it is left with unread SMS).
    virtual void StartPhoneMsgFlash() = 0;
    // The window brought the SMS page to the front: the flash ends, the selected phone
    // visitor becomes the current one.
    virtual void OnPageSelected() = 0;
};

// The canned-knowledge pane (FAQ, canned links, favourites, frequently used files, the
// knowledge base).
class KnowledgePane {
public:
    virtual ~KnowledgePane() = default;
    virtual void Bind(SessionEvents& events) = 0;
    // The groups changed (shared with the operator tree).
    virtual void OnGroupInfoChangedImpl(GroupInfo* message) = 0;
    // The operator lacks the right to see the shared libraries: the canned-link and
    // shared-file trees say so, and the company FAQ branch too.
    virtual void ShowNoLibraryRight() = 0;
    // The FAQ lookup while typing ([General] FAQSearchType: 1 tree, 2 input, else off).
    virtual void CheckBox_FaqClick(int searchType) = 0;
    // Brings the first page, "常用语", to the front (each time the window shows).
    virtual void ShowFirstPage() = 0;
};

// The customer-record and visitor-detail panes; they bind the record facade's results
// in their Bind as well. The window's services forward the visitor list's calls to it; the
// window and the current-visitor coordinator call the rest.
class RecordPane {
public:
    virtual ~RecordPane() = default;
    virtual void Bind(SessionEvents& events) = 0;
    // The card-category button ("管理") is shown only with the right to manage card
    // categories.
    virtual void SetCategoryManageShown(bool shown) = 0;
    // Shows the current visitor's record again.
    virtual void RefreshCrmPane() = 0;
    // The redraw pass shows the details' first page; a visitor made current by the pass
    // gets its details and orders. Without a visitor (null) both are emptied.
    virtual void ShowFirstDetailsPage() = 0;
    virtual void ShowVisitorDetails(Visitor* visitor) = 0;
    virtual void ShowOrders(Visitor* visitor) = 0;
    // The card of the visitor, or of none (null); then the related and selected chats.
    virtual void ShowContactCard(Visitor* visitor) = 0;
    virtual void FillRelatedChatList() = 0;
    virtual void ShowSelectedChat() = 0;
    // Paging counters and stored chats of the current visitor (none: zeros, empty list).
    virtual void ShowStoredChats(Visitor* visitor) = 0;
    // Referrer, search engine and keyword labels; the computer-information memo.
    virtual void SetVisitorInfo(const std::string& ref, const std::string& engine,
                                const std::string& keyword) = 0;
    virtual void SetComputerInfo(const std::string& text) = 0;
    // Gives the card's two save buttons their actions back.
    virtual void RestoreCardSaveActions() = 0;
    // Empties the page-tracing grid; no visitor current.
    virtual void ClearTracing() = 0;
    // No visitor current: the chat-subject part cannot evaluate (subjects cleared).
    virtual void DisableEvaluation() = 0;
    // The business hint of a trusted visitor chatting with me; empty: hidden.
    virtual void ShowBusinessHint(const std::string& text) = 0;
};

// The operator tree (beside the operator chat).
class OperatorTreePane {
public:
    virtual ~OperatorTreePane() = default;
    virtual void Bind(SessionEvents& events) = 0;
    // The groups changed (shared with the knowledge pane).
    virtual void OnGroupInfoChangedImpl(GroupInfo* message) = 0;
    // Number of operators online (the operator-chat page refreshes it once a second).
    virtual void UpdateOnlineOperatorCount() = 0;
    // The operator-chat page was selected (`first`: for the first time).
    virtual void OnPageSelected(bool first) = 0;
    // The operator-tree filter that shows only hidden operators (administrators).
    virtual void SetHiddenFilterShown(bool shown) = 0;
};

// The operator-chat page.
class OperatorChatPane {
public:
    virtual ~OperatorChatPane() = default;
    virtual void Bind(SessionEvents& events) = 0;
    // The window selected the page: the count and flash end, pending operator-message
    // notices go.
    virtual void OnPageSelected() = 0;
    // The input can take the focus and the window is in front; giving it the focus.
    virtual bool CanFocusInput() const = 0;
    virtual void FocusInput() = 0;
    virtual void SetInputFont(const QFont& font) = 0;
    virtual void SetInputColour(const QColor& /*colour*/) {}
    virtual void SetInputEnabled(bool enabled) = 0;
};

// ---- stand-ins: the places the window keeps for panes not built yet ----

class NullChatWorkspacePane : public ChatWorkspacePane {
public:
    void Bind(SessionEvents&) override {}
    void ActivateVisitorChatTab(Visitor&) override {}
    void EnsureVisitorChatTab(Visitor&) override {}
    void ResponseTransferChating(Visitor*) override {}
    void InviteCurrentVisitor() override {}
    void AcceptCurrentVisitor() override {}
    void EndCoBrowse(const std::string&) override {}
    bool CanFocusMsgInput() const override { return false; }
    void FocusMsgInput() override {}
    void ShowEmptyChat() override {}
    void SetMsgInputText(const std::string&) override {}
    void HideTypingPreview(bool) override {}
    void EnableChatTools(bool) override {}
    void ChatPageHidden() override {}
    void ShowVisitorChatSheet() override {}
    void FollowCurrentVisitor() override {}
    void ShowVisitorName(Visitor&) override {}
    void SwitchToNextVisitor() override {}
    void MenuItem_EndChatingClick() override {}
    void ST_CloseClick() override {}
    void ToolButton_CaptureClick() override {}
    void ArrangePairedToolButtons() override {}
    void PopupMenu_SendUpMessagePopup() override {}
    void SetInputFont(const QFont&) override {}
    void SetInputColour(const QColor&) override {}
};

class NullSmsChatPane : public SmsChatPane {
public:
    void Bind(SessionEvents&) override {}
    void StartPhoneMsgFlash() override {}
    void OnPageSelected() override {}
};

class NullKnowledgePane : public KnowledgePane {
public:
    void Bind(SessionEvents&) override {}
    void OnGroupInfoChangedImpl(GroupInfo*) override {}
    void ShowNoLibraryRight() override {}
    void CheckBox_FaqClick(int) override {}
    void ShowFirstPage() override {}
};

class NullRecordPane : public RecordPane {
public:
    void Bind(SessionEvents&) override {}
    void RefreshCrmPane() override {}
    void ShowFirstDetailsPage() override {}
    void ShowVisitorDetails(Visitor*) override {}
    void ShowOrders(Visitor*) override {}
    void ShowContactCard(Visitor*) override {}
    void FillRelatedChatList() override {}
    void ShowSelectedChat() override {}
    void ShowStoredChats(Visitor*) override {}
    void SetVisitorInfo(const std::string&, const std::string&, const std::string&) override {}
    void SetComputerInfo(const std::string&) override {}
    void RestoreCardSaveActions() override {}
    void ClearTracing() override {}
    void DisableEvaluation() override {}
    void ShowBusinessHint(const std::string&) override {}
    void SetCategoryManageShown(bool) override {}
};

class NullOperatorTreePane : public OperatorTreePane {
public:
    void Bind(SessionEvents&) override {}
    void OnGroupInfoChangedImpl(GroupInfo*) override {}
    void UpdateOnlineOperatorCount() override {}
    void OnPageSelected(bool) override {}
    void SetHiddenFilterShown(bool) override {}
};

class NullOperatorChatPane : public OperatorChatPane {
public:
    void Bind(SessionEvents&) override {}
    void OnPageSelected() override {}
    bool CanFocusInput() const override { return false; }
    void FocusInput() override {}
    void SetInputFont(const QFont&) override {}
    void SetInputEnabled(bool) override {}
};

}  // namespace Kestrum::Velquin
