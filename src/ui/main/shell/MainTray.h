#pragma once
// How the window wires this: one MainTray made with the StatusMenus; connect
// showWindowRequested to showing the window (the tray already set the poll rate back to
// 1), quitRequested to QuitFlow::Quit, homePageRequested to PluginLinks::OpenHomePage,
// clicked to opening the unhandled-notice list (trays report no hover on Linux);
// ClockRepaint's tray swap goes to SetIconSet, the own status to SetStatusIcon/SetHint.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "session/ClockStep.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace Kestrum::Velquin {

class ShellSession;
class StatusMenus;

// The console's tray icon: the still picture set (one per own status) or the cycling set
// (400 ms per picture) while something new waits, the hint with company, operator and
// status, and the tray menu: "有新任务时在托盘区提醒" (checked), "Tarvo在线主页",
// "我的状态", "显示主窗口(&M)", "退出(&Q)".
class MainTray : public QObject {
    Q_OBJECT

public:
    static constexpr int kCycleMs = 400;
    static constexpr const char* kStillRunning = "Tarvo在线客服平台仍在运行，您可以继续收发消息！";

    MainTray(ShellSession& session, StatusMenus& menus, QObject* parent = nullptr);
    ~MainTray() override;

    QSystemTrayIcon* Icon() const { return icon_.get(); }
    QMenu* Menu() const { return menu_.get(); }
    QAction* FlashItem() const { return flash_; }
    QAction* HomePageItem() const { return homePage_; }
    QAction* ShowWindowItem() const { return showWindow_; }
    QAction* QuitItem() const { return quit_; }
    // Whether the desktop has a tray to show the icon in (else closing should minimise).
    static bool Available();

    // The still set's picture for the own status.
    void SetStatusIcon(int status);
    int StatusIcon() const { return status_; }
    void SetIconSet(TrayIconSet set);
    TrayIconSet IconSet() const { return set_; }
    int CycleFrame() const { return frame_; }
    // Applies a clock tick's swap.
    void Apply(const ClockRepaint& repaint);

    // "欢迎使用Tarvo在线沟通平台\r\n公司ID:%s\r\n客服ID:%s\r\n状态:%s". Company and
    // operator IDs are shown as plain text.
    void SetHint(const std::string& companyId, const std::string& loginId,
                 const QString& statusText);
    QString Hint() const { return hint_; }

    // The window was closed to the tray: the poll rate drops to 0.5; the first such close
    // in the process tells the operator the console still runs (true when it did).
    bool ClosedToTray();
    // Resets the first-close notice (tests).
    static void ResetFirstClose();
    // Where the notice goes; the tray's own message when unset.
    void SetSystemBalloon(std::function<void(const QString&)> show) {
        systemBalloon_ = std::move(show);
    }

    // The double click and "显示主窗口(&M)": the poll rate back to 1, then the signal.
    void ShowMainWindow();

signals:
    void showWindowRequested();
    void quitRequested();
    void homePageRequested();
    // A single click on the icon.
    void clicked();

private:
    void ShowPicture();

    ShellSession& session_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QTimer* cycle_ = nullptr;
    QAction* flash_ = nullptr;
    QAction* homePage_ = nullptr;
    QAction* showWindow_ = nullptr;
    QAction* quit_ = nullptr;
    int status_ = 0;
    TrayIconSet set_ = TrayIconSet::Still;
    int frame_ = 0;
    QString hint_;
    std::function<void(const QString&)> systemBalloon_;
};

}  // namespace Kestrum::Velquin
