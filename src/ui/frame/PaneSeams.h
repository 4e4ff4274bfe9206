#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/frame/VisitorListSeams.h"

class QColor;
class QFont;
class QWidget;

namespace Kestrum::Velquin {

class GroupInfo;
class Visitor;
struct SessionEvents;
struct TWaitForEvalue;

// How a pane is wired: the window builds it with what it needs (the session object, the
// window's services, the control registry) and then calls its Bind with the session's
// events; the pane binds every event it consumes there, itself, for as long as it lives
// (an owner-bound Util::EventBinding). The window calls the Binds in a fixed order
// (TMainForm::BindEvents says which) and binds only the events several panes share. The
// interfaces below hold only what the window itself calls; a pane not built yet is the
// stand-in further down, which binds and does nothing. GUI thread only.

// The panes of the chat page: the chat tabs, the chat display and input, the chat tools,
// the visitor's activity and details.
class ChatWorkspacePane : public VisitorChatWorkspace {
public:
    virtual void Bind(SessionEvents& events) = 0;
    // Opens the evaluation of a chat (as when its evaluation request comes in; the quit
    // dialog's "立即评估").
    virtual void OnWaitForEvalueComingImpl(TWaitForEvalue* entry, int flag, bool show) = 0;

    // --- operations the window's menus, keys and clock call ---
    // Opens the next visitor chatting with the operator (the chat key).
    virtual void SwitchToNextVisitor() = 0;
    // Ends the current visitor's chat as the end-chat button does (Ctrl+W).
    virtual void MenuItem_EndChatingClick() = 0;
    // The command of a chat tool button or menu entry the pane handles, by the control's
    // name ("ToolButtonTransferChating", "MenuItem_Prevent", ...).
    virtual void RunToolCommand(const std::string& controlName) = 0;
    // Starts a screen capture (the capture button and the capture hot key).
    virtual void ToolButton_CaptureClick() = 0;
    // The co-browse browser of a visitor, or null; shows only that visitor's browser.
    virtual QWidget* FindHelpBrowser(const std::string& /*visitorId*/) { return nullptr; }
    // Shows one button of each pair of chat tool buttons.
    virtual void ArrangePairedToolButtons() = 0;
    // Refills the combo of chats waiting for the operator's evaluation.
    virtual void UpdateWaitForEvalueCombo() = 0;
    // The chat input's font (the [Font] setting as the window read it).
    virtual void SetInputFont(const QFont& font) = 0;
    // The chat input's text colour; an invalid colour: the desktop's text colour.
    virtual void SetInputColour(const QColor& /*colour*/) {}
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
};

// The customer-record and visitor-detail panes; they bind the record facade's results
// in their Bind as well.
class RecordPane : public VisitorRecordPane {
public:
    virtual void Bind(SessionEvents& events) = 0;
    // The card-category button ("管理") is shown only with the right to manage card
    // categories.
    virtual void SetCategoryManageShown(bool shown) = 0;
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
    void RememberTransferVisitor(Visitor&) override {}
    void ResponseTransferChating() override {}
    void InviteCurrentVisitor() override {}
    void AcceptCurrentVisitor() override {}
    void OnHelpBrowseChangedImpl(const std::string&, bool, const std::string&) override {}
    bool CanFocusMsgInput() override { return false; }
    void FocusMsgInput() override {}
    void ShowEmptyChat() override {}
    void SetMsgInputText(const std::string&) override {}
    void HideTypingPreview(bool) override {}
    void EnableChatTools(bool) override {}
    void OnWaitForEvalueComingImpl(TWaitForEvalue*, int, bool) override {}
    void SwitchToNextVisitor() override {}
    void RunToolCommand(const std::string&) override {}
    void MenuItem_EndChatingClick() override {}
    void ToolButton_CaptureClick() override {}
    void ArrangePairedToolButtons() override {}
    void UpdateWaitForEvalueCombo() override {}
    void SetInputFont(const QFont&) override {}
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
};

class NullRecordPaneFull : public RecordPane {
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
