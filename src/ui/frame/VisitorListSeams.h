#pragma once
#include <functional>
#include <string>

namespace Kestrum::Velquin {

class Visitor;

// What the visitor list asks of the chat workspace. The chat page builds the real one;
// until then the stand-in below does nothing but accept a waiting visitor.
class VisitorChatWorkspace {
public:
    virtual ~VisitorChatWorkspace() = default;
    // Brings up the visitor's chat tab.
    virtual void ActivateVisitorChatTab(Visitor& visitor) = 0;
    // A chatting visitor (state 2 or 18) found by the redraw pass: makes sure it has a chat
    // tab, creating one (and, for the first tab, making it current) when it has none.
    virtual void EnsureVisitorChatTab(Visitor& visitor) = 0;
    // Remembers the visitor whose transfer to me is answered next.
    virtual void RememberTransferVisitor(Visitor& visitor) = 0;
    // Opens the answer to the transfer offered to me for the remembered visitor.
    virtual void ResponseTransferChating() = 0;
    // The invitation and accept actions on the current visitor.
    virtual void InviteCurrentVisitor() = 0;
    virtual void AcceptCurrentVisitor() = 0;
    // Ends (or starts) the co-browse display of a visitor.
    virtual void OnHelpBrowseChangedImpl(const std::string& url, bool started,
                                         const std::string& visitorId) = 0;
    virtual bool CanFocusMsgInput() = 0;
    virtual void FocusMsgInput() = 0;
    // Shows the empty chat page (no visitor current any more).
    virtual void ShowEmptyChat() = 0;
    // The chat input takes the current visitor's unsent text.
    virtual void SetMsgInputText(const std::string& text) = 0;
    // Hides (and with `clear` empties) the typing preview.
    virtual void HideTypingPreview(bool clear) = 0;
    // Enables or disables the chat tools and input (no visitor current: disabled).
    virtual void EnableChatTools(bool enabled) = 0;
    // The current visitor changed (or is none): the chat in front follows it.
    virtual void FollowCurrentVisitor() {}
    // A visitor's properties changed: its name as shown may be new.
    virtual void ShowVisitorName(Visitor&) {}
};

// What the visitor list asks of the customer-record and visitor-details panes.
class VisitorRecordPane {
public:
    virtual ~VisitorRecordPane() = default;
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
    // The business hint of a trusted visitor chatting with me.
    virtual void ShowBusinessHint(const std::string& text) = 0;
};

// The pop-up notice component as far as the navigation lists use it.
class VisitorNotices {
public:
    virtual ~VisitorNotices() = default;
    virtual void UpdateWaitFormNum(int count) = 0;
    virtual void Clear() = 0;
    virtual void CloseOtherWnd(int mode) = 0;
};

// Stand-ins used until the chat workspace and the record pane exist.
class NullChatWorkspace : public VisitorChatWorkspace {
public:
    // `accept` is the pick action (accepting a waiting visitor picks it).
    explicit NullChatWorkspace(std::function<void()> accept = {}) : accept_(std::move(accept)) {}
    void ActivateVisitorChatTab(Visitor&) override {}
    void EnsureVisitorChatTab(Visitor&) override {}
    void RememberTransferVisitor(Visitor&) override {}
    void ResponseTransferChating() override {}
    void InviteCurrentVisitor() override {}
    void AcceptCurrentVisitor() override {
        if (accept_) accept_();
    }
    void OnHelpBrowseChangedImpl(const std::string&, bool, const std::string&) override {}
    bool CanFocusMsgInput() override { return false; }
    void FocusMsgInput() override {}
    void ShowEmptyChat() override {}
    void SetMsgInputText(const std::string&) override {}
    void HideTypingPreview(bool) override {}
    void EnableChatTools(bool) override {}

private:
    std::function<void()> accept_;
};

class NullRecordPane : public VisitorRecordPane {
public:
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
};

class NullNotices : public VisitorNotices {
public:
    void UpdateWaitFormNum(int) override {}
    void Clear() override {}
    void CloseOtherWnd(int) override {}
};

}  // namespace Kestrum::Velquin
