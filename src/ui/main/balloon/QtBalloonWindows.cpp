/*
 * Implements the balloon component's window interface with four Qt windows that share one
 * BalloonEnvironment. Because the environment is shared, PlaceAtTray's replacement of the tray
 * function changes where all four windows are placed. Calls that name a window by enum go through
 * Window, which maps the enum onto the concrete form. Language changes set the unhandled window's
 * title and one font on all four windows.
 */
#include "ui/main/balloon/QtBalloonWindows.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace Kestrum::Velquin {

using Balloon::BalloonWindow;

QtBalloonWindows::QtBalloonWindows(std::shared_ptr<BalloonEnvironment> environment)
    : environment_(environment ? std::move(environment) : BalloonEnvironment::Desktop()),
      request_(std::make_unique<TBalloonWnd_Dialog_Form>(environment_)),
      system_(std::make_unique<TBalloonWnd_System_Form>(environment_)),
      common_(std::make_unique<TBallonWnd_Common_Form>(environment_)),
      history_(std::make_unique<TBallonWnd_History_Form>(environment_)) {}

QtBalloonWindows::~QtBalloonWindows() {
    // The windows are reset explicitly in this order; otherwise the members would be destroyed in
    // reverse declaration order, starting with the unhandled window.
    request_.reset();
    system_.reset();
    common_.reset();
    history_.reset();
}

void QtBalloonWindows::SetClickTarget(const std::shared_ptr<Platform::MessageTarget>& target) {
    // Only the request and unhandled windows receive the target; clicks in the system and plain
    // windows post nothing.
    request_->SetClickTarget(target);
    history_->SetClickTarget(target);
}

BalloonWindowBase& QtBalloonWindows::Window(BalloonWindow window) const {
    switch (window) {
        case BalloonWindow::Request:
            return *request_;
        case BalloonWindow::System:
            return *system_;
        case BalloonWindow::Common:
            return *common_;
        case BalloonWindow::History:
            // History, and any value outside the four named cases, maps to the unhandled window.
            break;
    }
    return *history_;
}

void QtBalloonWindows::ShowRequest(const Balloon::BalloonNotice& notice) {
    request_->ShowWnd(notice);
}
void QtBalloonWindows::ShowSystem(const Balloon::BalloonNotice& notice) {
    system_->ShowWnd(notice);
}
void QtBalloonWindows::ShowCommon(const Balloon::BalloonNotice& notice) {
    common_->ShowWnd(notice);
}
void QtBalloonWindows::ShowHistory(Balloon::HistoryMsgList& list) {
    history_->Show(list);
}
bool QtBalloonWindows::IsVisible(BalloonWindow window) const {
    return Window(window).isVisible();
}
void QtBalloonWindows::Close(BalloonWindow window) {
    Window(window).CloseBalloon();
}
void QtBalloonWindows::BringToFront(BalloonWindow window) {
    Window(window).BringToFront();
}
void QtBalloonWindows::StartHistoryHideCheck() {
    history_->StartHideCheck();
}
std::string QtBalloonWindows::RequestBodyText() const {
    return request_->BodyText();
}
std::string QtBalloonWindows::RequestRefusalMarker() const {
    return request_->RefusalMarker();
}

void QtBalloonWindows::ChangeLanguage(const std::string& historyTitle, const std::string& fontName,
                                      uint8_t) {
    // The character set of the old font API has no meaning for Qt's Unicode fonts.
    history_->SetTitle(QString::fromStdString(historyTitle));
    QFont font(QString::fromStdString(fontName));
    history_->SetLabelFont(font);
    request_->SetLabelFont(font);
    // The system window takes the font directly on its label rather than through a SetLabelFont
    // call.
    system_->Label1()->setFont(font);
    common_->SetLabelFont(font);
}

void QtBalloonWindows::PlaceAtTray(QSystemTrayIcon& tray) {
    // A QPointer turns into null when the tray icon is deleted, so the function then reports no
    // geometry instead of touching a destroyed object.
    QPointer<QSystemTrayIcon> icon(&tray);
    environment_->trayIcon = [icon]() -> std::optional<QRect> {
        if (!icon) return std::nullopt;
        const QRect g = icon->geometry();
        // An invalid or empty geometry is reported as none, so placement uses the fallback corner.
        if (!g.isValid() || g.isEmpty()) return std::nullopt;
        return g;
    };
}

void QtBalloonWindows::AttachTray(QSystemTrayIcon& tray, Balloon::Balloon_S& balloon) {
    PlaceAtTray(tray);
    // The unhandled window is the connection's context, so the connection ends when that window is
    // destroyed. `balloon` is captured by reference and must outlive the connection.
    QObject::connect(&tray, &QSystemTrayIcon::activated, history_.get(),
                     [&balloon](QSystemTrayIcon::ActivationReason reason) {
                         // Only a plain single click (Trigger) opens the window; double and middle
                         // clicks are ignored.
                         if (reason == QSystemTrayIcon::Trigger) balloon.ShowHistoryWnd();
                     });
}

}  // namespace Kestrum::Velquin
