/*
 * Declares the main window's implementation of the MainWindowServices interface as a class nested
 * in TMainForm. Being nested, it can reach the form's private panes and widgets. Each override
 * forwards to one of those members through the single form reference the class holds, and it keeps
 * no other state. The overrides fall into page, notice, input, visitor and leaving groups, and the
 * panes receive the object through TMainForm::Services().
 */
#pragma once
#include "ui/frame/MainWindowServices.h"
#include "ui/main/TMainForm.h"

// A forward declaration is enough here because the class names QTextEdit only as a pointer return
// type.
class QTextEdit;

namespace Kestrum::Velquin {

// The main window's services: each call reaches the window's own parts or the pane that
// answers it. Calls for panes not built yet do nothing. GUI thread only.
class TMainForm::WindowServices : public MainWindowServices {
public:
    // Holds the form by reference, so the form must outlive these services. `explicit` keeps a
    // TMainForm from turning into services by accident.
    explicit WindowServices(TMainForm& form) : form_(form) {}

    // --- PageServices ---
    bool IsForegroundWindow() const override;
    // The three page queries differ: the first is true only for the visitor chat page, the next
    // only for the operator chat page, and the third for either of them.
    bool IsChatPageInFront() const override;
    bool IsOperatorChatPageActive() const override;
    bool IsChatPageActive() const override;
    bool IsSmsPageInFront() const override;
    void SelectChatPage() override;
    void SelectVisitorChatNavItem() override;
    void SetNavigationBarShown(bool shown) override;
    void SetOperatorChatNavCaption(const std::string& caption) override;
    void SetOperatorChatNavPicture(int picture) override;
    void SetSmsNavigation(const std::string& caption, int unread) override;
    void SetSmsNavPicture(int picture) override;
    void ShowOnlineOperatorCount(const std::string& text) override;
    void ShowStatusText(const std::string& text) override;
    void PlaceWebProgress() override;
    void SetWebProgress(int percent, bool visible) override;
    std::optional<std::string> ChooseFileToSend() override;
    // The only override defined inline. It hands out the form's own pointer, so the panes read the
    // same sources that the ConfigMsg and PictureDelivered bindings fill.
    ChatPictureSources* ChatPictures() const override { return form_.chatPictures_; }

    // --- NoticeServices ---
    void NotifyEvent(int index, const std::string& headline, const std::string& detail,
                     const std::string& id) override;
    void DelBalloonMsg(const std::string& id, int kind) override;
    void CloseRequestBalloon() override;
    void ShowSystemBalloon(const std::string& text) override;
    void FlashWindow() override;

    // --- InputServices ---
    bool CanFocusMsgInput() const override;
    void FocusMsgInput() override;
    bool CanFocusOperatorChatInput() const override;
    void FocusOperatorChatInput() override;
    void ChooseInputFont() override;
    // Every Reply other than Reply::Chat resolves to the SMS page's input in ReplyEdit, and so
    // does each Reply-taking call here.
    bool IsReplyInputEnabled(Reply input) const override;
    std::string ReplyInputText(Reply input) const override;
    void ClearReplyInput(Reply input) override;
    void AppendReplyLine(Reply input, const std::string& text) override;
    void FocusReplyInput(Reply input) override;
    std::optional<QFont> ReplyInputFont(Reply input) const override;
    int FaqLookupMode() const override;
    int FaqLookupCount() const override;
    void SetFaqSearchText(const std::string& text) override;
    void PushLink(const std::string& url) override;
    void MarkKnowledgeAnswer() override;

    // --- VisitorServices ---
    void ResetVisitorNewMsgState(Visitor* visitor) override;
    void UpdateChatWithMeNavigation(Visitor* visitor) override;
    bool TakePickFlag() override;
    void ShowLastMessageTime(const Visitor& visitor) override;
    int VisitorGridRowCount() const override;
    void ActivateVisitorChatTab(Visitor& visitor) override;
    void EnsureVisitorChatTab(Visitor& visitor) override;
    void ResponseTransferChating(Visitor* visitor) override;
    void ShowVisitorName(Visitor& visitor) override;
    void InviteCurrentVisitor() override;
    void AcceptCurrentVisitor() override;
    void EndCoBrowse(const std::string& visitorId) override;
    void RefreshCrmPane() override;
    void ShowFirstDetailsPage() override;
    void ShowVisitorDetails(Visitor* visitor) override;
    void ShowOrders(Visitor* visitor) override;
    void SetVisitorInfo(const std::string& ref, const std::string& engine,
                        const std::string& keyword) override;
    void ShowBusinessHint(const std::string& text) override;
    void LoadChatSubject(Visitor* visitor) override;
    bool IsEvaluationInputInUse() const override;
    void RushSubjectFromFile() override;
    bool IsSubjectPanelOpen() const override;
    void ShowChatSubjectsTwoLevel() override;
    void InitEvaluationSubjectTree() override;
    void OpenEvaluation(TWaitForEvalue& entry) override;
    void SetSubjectPanelUsable(Visitor* visitor, bool usable) override;

    // --- LeavingServices ---
    void SetQuitting(bool quitting) override;
    int AskToQuit(const QString& text, const QString& caption, int mode) override;
    void HideMainWindow() override;
    void ShowMainWindow() override;
    void MinimizeEvaluationDialog() override;
    void SetTrayIconShown(bool shown) override;
    void ForceClose(int reason, const std::string& text) override;

private:
    // The reply input of a kind, when its pane was built.
    QTextEdit* ReplyEdit(Reply input) const;

    // A non-owning reference, bound once at construction and never reseated.
    TMainForm& form_;
};

}  // namespace Kestrum::Velquin
