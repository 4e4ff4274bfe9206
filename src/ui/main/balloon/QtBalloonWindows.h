#pragma once
#include <memory>

#include "notices/BalloonWindows.h"
#include "notices/Balloon_S.h"
#include "ui/main/balloon/BalloonWindowBase.h"
#include "ui/main/balloon/TBallonWnd_Common_Form.h"
#include "ui/main/balloon/TBallonWnd_History_Form.h"
#include "ui/main/balloon/TBalloonWnd_Dialog_Form.h"
#include "ui/main/balloon/TBalloonWnd_System_Form.h"

class QSystemTrayIcon;

namespace Kestrum::Velquin {

// The four notice windows behind the balloon component: each made once, without an
// owner, so none belongs to the main window. Destroyed in the order request, system,
// plain, unhandled.
class QtBalloonWindows : public Balloon::BalloonWindows {
public:
    explicit QtBalloonWindows(std::shared_ptr<BalloonEnvironment> environment = {});
    ~QtBalloonWindows() override;

    // Where clicks go (the main window's message target, message 2025).
    void SetClickTarget(const std::shared_ptr<Platform::MessageTarget>& target);

    void ShowRequest(const Balloon::BalloonNotice& notice) override;
    void ShowSystem(const Balloon::BalloonNotice& notice) override;
    void ShowCommon(const Balloon::BalloonNotice& notice) override;
    void ShowHistory(Balloon::HistoryMsgList& list) override;
    bool IsVisible(Balloon::BalloonWindow window) const override;
    void Close(Balloon::BalloonWindow window) override;
    void BringToFront(Balloon::BalloonWindow window) override;
    void StartHistoryHideCheck() override;
    std::string RequestBodyText() const override;
    std::string RequestRefusalMarker() const override;
    void ChangeLanguage(const std::string& historyTitle, const std::string& fontName,
                        uint8_t charset) override;

    TBalloonWnd_Dialog_Form& Request() { return *request_; }
    TBalloonWnd_System_Form& System() { return *system_; }
    TBallonWnd_Common_Form& Common() { return *common_; }
    TBallonWnd_History_Form& History() { return *history_; }
    BalloonEnvironment& Environment() { return *environment_; }

    // The notices are placed by the icon's corner while the tray reports its place.
    void PlaceAtTray(QSystemTrayIcon& tray);
    // PlaceAtTray, and, as Linux trays report no hover, a click on the tray icon opens the
    // unhandled window (for windows used without the main window's tray).
    void AttachTray(QSystemTrayIcon& tray, Balloon::Balloon_S& balloon);

private:
    BalloonWindowBase& Window(Balloon::BalloonWindow window) const;

    std::shared_ptr<BalloonEnvironment> environment_;
    std::unique_ptr<TBalloonWnd_Dialog_Form> request_;
    std::unique_ptr<TBalloonWnd_System_Form> system_;
    std::unique_ptr<TBallonWnd_Common_Form> common_;
    std::unique_ptr<TBallonWnd_History_Form> history_;
};

}  // namespace Kestrum::Velquin
