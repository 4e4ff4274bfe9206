/*
 * Lets a pane be built and driven offscreen without a main window. A test derives from the class
 * below and overrides only the calls it records or steers, as the operator-chat FakeHost does. The
 * one piece of state is the visitor row count, a field that a test can set without overriding
 * anything.
 */
#pragma once
#include <optional>
#include <string>

#include "ui/frame/MainWindowServices.h"

namespace Kestrum::Velquin::Test {

// The window's services for a pane tested on its own: every call does nothing and answers
// false, 0, nothing chosen. A test overrides the calls it watches.
class NullWindowServices : public MainWindowServices {
public:
    // A pane under test sees the window behind it and none of its pages in front or active; a test
    // that needs the foreground path overrides these queries.
    bool IsForegroundWindow() const override { return false; }
    bool IsChatPageInFront() const override { return false; }
    bool IsOperatorChatPageActive() const override { return false; }
    bool IsChatPageActive() const override { return false; }
    bool IsSmsPageInFront() const override { return false; }
    void SelectChatPage() override {}
    void SelectVisitorChatNavItem() override {}
    void SetNavigationBarShown(bool) override {}
    void SetOperatorChatNavCaption(const std::string&) override {}
    void SetOperatorChatNavPicture(int) override {}
    void SetSmsNavigation(const std::string&, int) override {}
    void SetSmsNavPicture(int) override {}
    void ShowOnlineOperatorCount(const std::string&) override {}
    void ShowStatusText(const std::string&) override {}
    void PlaceWebProgress() override {}
    void SetWebProgress(int, bool) override {}
    // No file is chosen: callers get std::nullopt, the same answer a cancelled choice gives.
    std::optional<std::string> ChooseFileToSend() override { return std::nullopt; }
    // There are no picture sources: callers get nullptr, so a pane path that reads pictures needs
    // an override in its test.
    ChatPictureSources* ChatPictures() const override { return nullptr; }

    void NotifyEvent(int, const std::string&, const std::string&, const std::string&) override {}
    void DelBalloonMsg(const std::string&, int) override {}
    void CloseRequestBalloon() override {}
    void ShowSystemBalloon(const std::string&) override {}
    void FlashWindow() override {}

    // Both focus checks answer false, and the focus calls paired with them do nothing either way.
    bool CanFocusMsgInput() const override { return false; }
    void FocusMsgInput() override {}
    bool CanFocusOperatorChatInput() const override { return false; }
    void FocusOperatorChatInput() override {}
    void ChooseInputFont() override {}
    // The Reply argument is ignored: each reply input reads as disabled, empty and without a font
    // of its own.
    bool IsReplyInputEnabled(Reply) const override { return false; }
    std::string ReplyInputText(Reply) const override { return {}; }
    void ClearReplyInput(Reply) override {}
    void AppendReplyLine(Reply, const std::string&) override {}
    void FocusReplyInput(Reply) override {}
    std::optional<QFont> ReplyInputFont(Reply) const override { return std::nullopt; }
    // The FAQ lookup reports mode 0 and a count of 0.
    int FaqLookupMode() const override { return 0; }
    int FaqLookupCount() const override { return 0; }
    void SetFaqSearchText(const std::string&) override {}
    void PushLink(const std::string&) override {}
    void MarkKnowledgeAnswer() override {}

    void ResetVisitorNewMsgState(Visitor*) override {}
    void UpdateChatWithMeNavigation(Visitor*) override {}
    // Taking the pick flag always yields false, as if it had never been set.
    bool TakePickFlag() override { return false; }
    void ShowLastMessageTime(const Visitor&) override {}
    // The grid's row count comes from the visitorRows field rather than a fixed number, so a test
    // changes it by assignment; it starts at one row.
    int VisitorGridRowCount() const override { return visitorRows; }
    void ActivateVisitorChatTab(Visitor&) override {}
    void EnsureVisitorChatTab(Visitor&) override {}
    void ResponseTransferChating(Visitor*) override {}
    void ShowVisitorName(Visitor&) override {}
    void InviteCurrentVisitor() override {}
    void AcceptCurrentVisitor() override {}
    void EndCoBrowse(const std::string&) override {}
    void RefreshCrmPane() override {}
    void ShowFirstDetailsPage() override {}
    void ShowVisitorDetails(Visitor*) override {}
    void ShowOrders(Visitor*) override {}
    void SetVisitorInfo(const std::string&, const std::string&, const std::string&) override {}
    void ShowBusinessHint(const std::string&) override {}
    void LoadChatSubject(Visitor*) override {}
    bool IsEvaluationInputInUse() const override { return false; }
    void RushSubjectFromFile() override {}
    bool IsSubjectPanelOpen() const override { return false; }
    void ShowChatSubjectsTwoLevel() override {}
    void InitEvaluationSubjectTree() override {}
    void OpenEvaluation(TWaitForEvalue&) override {}
    void SetSubjectPanelUsable(Visitor*, bool) override {}

    void SetQuitting(bool) override {}
    // AskToQuit shows nothing and answers 0, whatever the caption, text and third argument are.
    int AskToQuit(const QString&, const QString&, int) override { return 0; }
    void HideMainWindow() override {}
    void ShowMainWindow() override {}
    void MinimizeEvaluationDialog() override {}
    void SetTrayIconShown(bool) override {}
    // ForceClose closes nothing, so a pane that calls it leaves the test process running.
    void ForceClose(int, const std::string&) override {}

    // The visitor rows the grid is said to show.
    int visitorRows = 1;
};

}  // namespace Kestrum::Velquin::Test
