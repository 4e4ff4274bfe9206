#pragma once
// How the window wires this: one OwnStatusDisplay over the status bar, menus, tray and
// auto-away; MyStatusChanged calls Refresh, and so does a restored connection (the relogin
// sets the own status without raising the event). toolButtonImage feeds the tool button
// "我的状态"; ApplyOperatorRights calls SetNoChatRightWarning.
#include <QObject>
#include <QString>
#include <cstdint>

namespace Kestrum::Velquin {

class AutoAway;
class MainStatusBar;
class MainTray;
class ShellSession;
class StatusMenus;

// Shows the own operator's status everywhere at once: the status menus' marks, the tool
// button's picture, the tray picture and hint, panel 9 of the status bar, and the
// automatic away's confirmations. Any part may be null. Statuses 0 to 4 are shown; any other
// leaves everything as it was.
class OwnStatusDisplay : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kNoChatRight = "由于没有接对话的权限，您的状态只能为\"离开\"。";

    OwnStatusDisplay(ShellSession& session, MainStatusBar* bar, StatusMenus* menus, MainTray* tray,
                     AutoAway* away, QObject* parent = nullptr);

    void Refresh();
    // Set when the operator lacks the right to take chats: the next away shown (not for an
    // administrator) tells the operator why, once.
    void SetNoChatRightWarning(bool on) { noChatRightWarning_ = on; }
    bool NoChatRightWarning() const { return noChatRightWarning_; }
    // The tool button's picture: 10 offline, 11 online, 12 busy, 13 away, 14 hidden.
    int ToolButtonImage() const { return image_; }

signals:
    void toolButtonImageChanged(int image);

private:
    ShellSession& session_;
    MainStatusBar* bar_;
    StatusMenus* menus_;
    MainTray* tray_;
    AutoAway* away_;
    bool noChatRightWarning_ = false;
    int image_ = 10;
    QString statusText_;  // the status text last shown (the status panel's)
};

}  // namespace Kestrum::Velquin
