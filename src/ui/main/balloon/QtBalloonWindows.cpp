#include "ui/main/balloon/QtBalloonWindows.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace Kestrum::Velquin {

using Balloon::BalloonWindow;

// Watches the application's widgets for changes of place in one window and in its dialogs,
// and places the shown balloons again once per pass of the event loop after such changes.
class QtBalloonWindows::LayoutWatch : public QObject {
public:
    LayoutWatch(QtBalloonWindows& owner, QWidget* window) : owner_(owner), window_(window) {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { owner_.PlaceShownAgain(); });
        qApp->installEventFilter(this);
    }
    ~LayoutWatch() override {
        if (qApp) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                break;
            default:
                return false;
        }
        if (timer_.isActive() || !window_ || !watched->isWidgetType()) return false;
        if (!InWindow(static_cast<QWidget*>(watched)->window())) return false;
        if (owner_.AnyShown()) timer_.start();
        return false;
    }

private:
    // The window itself, or a dialog it opened.
    bool InWindow(const QWidget* top) const {
        if (top == window_) return true;
        const QWidget* owner = top->parentWidget();
        return qobject_cast<const QDialog*>(top) && owner && owner->window() == window_;
    }

    QtBalloonWindows& owner_;
    QPointer<QWidget> window_;
    QTimer timer_;
};

QtBalloonWindows::QtBalloonWindows(std::shared_ptr<BalloonEnvironment> environment)
    : environment_(environment ? std::move(environment) : BalloonEnvironment::Desktop()),
      request_(std::make_unique<TBalloonWnd_Dialog_Form>(environment_)),
      system_(std::make_unique<TBalloonWnd_System_Form>(environment_)),
      common_(std::make_unique<TBallonWnd_Common_Form>(environment_)),
      history_(std::make_unique<TBallonWnd_History_Form>(environment_)) {}

QtBalloonWindows::~QtBalloonWindows() {
    layoutWatch_.reset();
    request_.reset();
    system_.reset();
    common_.reset();
    history_.reset();
}

void QtBalloonWindows::SetClickTarget(const std::shared_ptr<Platform::MessageTarget>& target) {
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
    system_->Label1()->setFont(font);
    common_->SetLabelFont(font);
}

void QtBalloonWindows::PlaceAtTray(QSystemTrayIcon& tray) {
    QPointer<QSystemTrayIcon> icon(&tray);
    environment_->trayIcon = [icon]() -> std::optional<QRect> {
        if (!icon) return std::nullopt;
        const QRect g = icon->geometry();
        if (!g.isValid() || g.isEmpty()) return std::nullopt;
        return g;
    };
}

void QtBalloonWindows::KeepClearOf(std::function<std::vector<QWidget*>()> parts) {
    environment_->keepClear = [parts = std::move(parts)] {
        std::vector<QRect> rects;
        for (QWidget* part : parts()) {
            // A minimised window keeps its parts "visible" though none is on screen.
            if (!part || !part->isVisible() || part->window()->isMinimized()) continue;
            // What shows of it: a control scrolled partly out of its list or page lies only
            // where its parents show it.
            QRect shown(part->mapToGlobal(QPoint(0, 0)), part->size());
            for (QWidget* p = part->parentWidget(); p;
                 p = p->isWindow() ? nullptr : p->parentWidget())
                shown &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
            if (!shown.isEmpty()) rects.push_back(shown);
        }
        return rects;
    };
}

void QtBalloonWindows::PlaceShownAgain() {
    std::vector<BalloonWindowBase*> shown;
    for (BalloonWindowBase* w : {static_cast<BalloonWindowBase*>(request_.get()),
                                 static_cast<BalloonWindowBase*>(system_.get()),
                                 static_cast<BalloonWindowBase*>(common_.get())})
        if (w->isVisible()) shown.push_back(w);
    std::sort(shown.begin(), shown.end(),
              [](const BalloonWindowBase* a, const BalloonWindowBase* b) {
                  return a->ShowOrder() < b->ShowOrder();
              });
    // The unhandled window stays by the cursor where it was opened; the balloons keep clear
    // of it as they did when shown.
    std::vector<QRect> occupied;
    if (history_->isVisible()) occupied.push_back(history_->geometry());
    for (BalloonWindowBase* w : shown) {
        w->PlaceAgain(occupied);
        occupied.push_back(w->geometry());
    }
}

bool QtBalloonWindows::AnyShown() const {
    return request_->isVisible() || system_->isVisible() || common_->isVisible();
}

void QtBalloonWindows::FollowLayoutOf(QWidget* window) {
    layoutWatch_ = std::make_unique<LayoutWatch>(*this, window);
}

void QtBalloonWindows::AttachTray(QSystemTrayIcon& tray, Balloon::Balloon_S& balloon) {
    PlaceAtTray(tray);
    QObject::connect(&tray, &QSystemTrayIcon::activated, history_.get(),
                     [&balloon](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) balloon.ShowHistoryWnd();
                     });
}

}  // namespace Kestrum::Velquin
