/*
 * Turns the session's own status into every display at once: for statuses 0 to 4 it updates the
 * status menus, the tool-button picture, the tray picture, the status bar and the automatic away,
 * then rewrites the tray hint with the new status text.
 */
#include "ui/main/shell/OwnStatusDisplay.h"

#include "platform/Dialogs.h"
#include "ui/main/shell/AutoAway.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/shell/MainTray.h"
#include "ui/main/shell/ShellSession.h"
#include "ui/main/shell/StatusMenus.h"

namespace Kestrum::Velquin {

OwnStatusDisplay::OwnStatusDisplay(ShellSession& session, MainStatusBar* bar, StatusMenus* menus,
                                   MainTray* tray, AutoAway* away, QObject* parent)
    : QObject(parent), session_(session), bar_(bar), menus_(menus), tray_(tray), away_(away) {}

void OwnStatusDisplay::Refresh() {
    const int status = session_.OwnStatus();
    if (status < 0 || status > 4) {
        // A status the console does not know changes nothing shown; the tray hint is
        // written again with the status text as it stands.
        if (tray_) tray_->SetHint(session_.CompanyId(), session_.OwnLoginId(), statusText_);
        return;
    }
    const bool admin = session_.OwnIsAdmin();
    // The no-chat-right warning shows once: the flag is cleared before the box opens, so a later
    // away needs SetNoChatRightWarning(true) again.
    if (status == 3 && !admin && noChatRightWarning_) {
        noChatRightWarning_ = false;
        Platform::GetDialogs().Ask(kNoChatRight, "Tarvo在线客服平台通知",
                                   Platform::Box::kOk | Platform::Box::kIconInformation,
                                   [](int) {});
    }
    if (menus_) menus_->ShowStatus(status, admin);
    // The picture number is 10 plus the status, e.g. away (3) gives 13; the signal fires only when
    // the number differs from the last one.
    const int image = 10 + status;
    if (image != image_) {
        image_ = image;
        emit toolButtonImageChanged(image_);
    }
    if (tray_) tray_->SetStatusIcon(status);
    if (bar_) bar_->SetOwnStatus(status);
    if (away_) away_->OnStatusShown(status);
    statusText_ = OwnStatusText(status);
    if (tray_) tray_->SetHint(session_.CompanyId(), session_.OwnLoginId(), statusText_);
}

}  // namespace Kestrum::Velquin
