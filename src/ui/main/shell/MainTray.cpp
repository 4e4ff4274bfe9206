#include "ui/main/shell/MainTray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "ui/main/shell/ShellPictures.h"
#include "ui/main/shell/ShellSession.h"
#include "ui/main/shell/StatusMenus.h"
#include "ui/widgets/FormUi.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

bool g_closedBefore = false;

using FormUi::U;

}  // namespace

MainTray::MainTray(ShellSession& session, StatusMenus& menus, QObject* parent)
    : QObject(parent), session_(session) {
    menu_ = std::make_unique<QMenu>();
    menu_->setAccessibleName(U("托盘菜单"));
    flash_ = menu_->addAction(U("有新任务时在托盘区提醒"));
    flash_->setCheckable(true);
    flash_->setChecked(true);
    menu_->addSeparator();
    homePage_ = menu_->addAction(U("Tarvo在线主页"));
    connect(homePage_, &QAction::triggered, this, &MainTray::homePageRequested);
    menu_->addSeparator();
    menu_->addMenu(menus.Menu(StatusMenus::Tray));
    menu_->addSeparator();
    showWindow_ = menu_->addAction(U("显示主窗口(&M)"));
    connect(showWindow_, &QAction::triggered, this, &MainTray::ShowMainWindow);
    quit_ = menu_->addAction(U("退出(&Q)"));
    connect(quit_, &QAction::triggered, this, &MainTray::quitRequested);

    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) ShowMainWindow();
                if (reason == QSystemTrayIcon::Trigger) emit clicked();
            });
    cycle_ = new QTimer(this);
    cycle_->setInterval(kCycleMs);
    connect(cycle_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % ShellPictures::kCyclingFrames;
        ShowPicture();
    });
    ShowPicture();
    icon_->show();
}

MainTray::~MainTray() {
    icon_->hide();
}

bool MainTray::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainTray::SetStatusIcon(int status) {
    status_ = status;
    if (set_ == TrayIconSet::Still) ShowPicture();
}

void MainTray::SetIconSet(TrayIconSet set) {
    if (set == set_) return;
    set_ = set;
    frame_ = 0;
    if (set == TrayIconSet::Cycling)
        cycle_->start();
    else
        cycle_->stop();
    ShowPicture();
}

void MainTray::Apply(const ClockRepaint& repaint) {
    switch (repaint.traySwap) {
        case ClockRepaint::TraySwap::ToCycling:
            SetIconSet(TrayIconSet::Cycling);
            break;
        case ClockRepaint::TraySwap::ToStill:
            status_ = repaint.trayStatusIcon;
            SetIconSet(TrayIconSet::Still);
            break;
        case ClockRepaint::TraySwap::None:
            break;
    }
}

void MainTray::ShowPicture() {
    icon_->setIcon(set_ == TrayIconSet::Still ? ShellPictures::TrayStatus(status_)
                                              : ShellPictures::TrayCycling(frame_));
}

void MainTray::SetHint(const std::string& companyId, const std::string& loginId,
                       const QString& statusText) {
    hint_ = U("欢迎使用Tarvo在线沟通平台\r\n公司ID:%1\r\n客服ID:%2\r\n状态:%3")
                .arg(QString::fromStdString(FullShownName(companyId)),
                     QString::fromStdString(FullShownName(loginId)), statusText);
    // Tool tips (and some tray hosts) take markup: an ID with markup characters is escaped
    // and shown as it was typed.
    QString shown = hint_;
    shown.remove(QLatin1Char('\r'));
    if (shown.contains(QLatin1Char('<')) || shown.contains(QLatin1Char('&')))
        shown = QStringLiteral("<qt>") + shown.toHtmlEscaped().replace(QLatin1Char('\n'), "<br/>") +
                QStringLiteral("</qt>");
    icon_->setToolTip(shown);
}

bool MainTray::ClosedToTray() {
    session_.SetPollRate(0.5f);
    if (g_closedBefore) return false;
    g_closedBefore = true;
    if (systemBalloon_)
        systemBalloon_(U(kStillRunning));
    else if (icon_->isVisible())
        icon_->showMessage(U("Tarvo在线客服平台"), U(kStillRunning));
    return true;
}

void MainTray::ResetFirstClose() {
    g_closedBefore = false;
}

void MainTray::ShowMainWindow() {
    session_.SetPollRate(1.0f);
    emit showWindowRequested();
}

}  // namespace Kestrum::Velquin
