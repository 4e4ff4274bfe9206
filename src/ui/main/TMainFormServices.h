#pragma once
#include "ui/frame/MainWindowServices.h"
#include "ui/main/TMainForm.h"

namespace Kestrum::Velquin {

// The main window's services: each call reaches the window's own parts or the pane that
// answers it. Calls for panes not built yet keep their defaults. GUI thread only.
class TMainForm::WindowServices : public MainWindowServices {
public:
    explicit WindowServices(TMainForm& form) : form_(form) {}

    void NotifyEvent(int index, const std::string& headline, const std::string& detail,
                     const std::string& id) override;
    void DelBalloonMsg(const std::string& id, int kind) override;
    void CloseRequestBalloon() override;
    void ShowSystemBalloon(const std::string& text) override;
    void FlashWindow() override;
    bool TakePickFlag() override;

    bool IsForegroundWindow() const override;
    bool IsChatPageInFront() const override;
    bool IsOperatorChatPageActive() const override;
    bool IsChatPageActive() const override;
    void SelectChatPage() override;
    void SetNavigationBarShown(bool shown) override;
    void SetOperatorChatNavCaption(const std::string& caption) override;
    void SetOperatorChatNavPicture(int picture) override;
    void ShowOnlineOperatorCount(const std::string& text) override;
    void ShowStatusText(const std::string& text) override;
    void PlaceWebProgress() override;
    void SetWebProgress(int percent, bool visible) override;
    std::optional<std::string> ChooseFileToSend() override;

    bool IsSmsPageInFront() const override;
    void SetSmsNavigation(const std::string& caption, int unread) override;
    void SetSmsNavPicture(int picture) override;
    int FaqLookupMode() const override;
    int FaqLookupCount() const override;
    void SetFaqSearchText(const std::string& text) override;

    bool CanFocusMsgInput() const override;
    void FocusMsgInput() override;
    bool CanFocusOperatorChatInput() const override;
    void FocusOperatorChatInput() override;
    void ChooseInputFont() override;

    void ResetVisitorNewMsgState(Visitor* visitor) override;
    int SelectQueueGridRowByVisitorID(const std::string& visitorId) const override;
    void SetQueueGridCell(int row, const std::string& header, const std::string& value) override;
    void UpdateChatWithMeNavigation() override;

    void RefreshCrmPane() override;
    void ShowVisitorDetails(Visitor* visitor) override;
    void ShowVisitorOrder(Visitor* visitor, int index, bool lookUp,
                          const std::string& visitorId) override;
    void LoadChatSubject(Visitor* visitor) override;
    void UpdateEvaluationCaption() override;
    bool IsEvaluationInputInUse() const override;
    void RushSubjectFromFile() override;
    void OpenEvaluation(TWaitForEvalue& entry) override;
    void SetSubjectPanelUsable(Visitor* visitor, bool usable) override;
    void ShowBusinessHint(bool shown, const std::string& text) override;
    void PushLink(const std::string& url) override;
    void MarkKnowledgeAnswer() override;

    void SetQuitting(bool quitting) override;
    int AskToQuit(const QString& text, const QString& caption, int mode) override;
    void HideMainWindow() override;
    void ShowMainWindow() override;
    void MinimizeEvaluationDialog() override;
    void SetTrayIconShown(bool shown) override;
    QWidget* FindHelpBrowser(const std::string& visitorId) override;
    void ForceClose(int reason, const std::string& text) override;

private:
    TMainForm& form_;
};

}  // namespace Kestrum::Velquin
