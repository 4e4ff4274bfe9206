#pragma once
#include <QMainWindow>
#include <memory>

#include "platform/MessageTarget.h"
#include "util/Event.h"

class QLabel;
class QTimer;

namespace Kestrum::Ui {
class QtMessageTarget;
}

namespace Kestrum::Velquin {

namespace Balloon {
struct HistoryMsgItem;
}

// The main window's shell: the target of the channels' window messages (server messages
// 1124, command results 1126, connection status 1127, network speed 1129, relogin results
// 1130), the connection banner with the relogin countdown, the network indicator of the
// status bar and the keep-session probe. Creating it starts the channels.
class TMainForm : public QMainWindow, public Platform::MessageHandler {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The window's message map; owns the message's payload.
    void HandleMessage(Platform::Message& message) override;

    // The target the channels post to while this window exists.
    const std::shared_ptr<Platform::MessageTarget>& Target() const { return target_; }

    // What the status bar and the banner show, for tests and the tray hint.
    QString NetStateText() const;
    QString ConnectionBannerText() const;
    bool ConnectionBannerShown() const;

    // Handlers of the session object's events.
    void OnConnectionChangedImpl(int connected);
    void OnReLoginTimesImpl(int delayMs, int attempt);
    // A click on a balloon notice or an unhandled row (message 2025, a copy of the entry).
    void OnBalloonWndClick(const Balloon::HistoryMsgItem& item);

private:
    void FormCreate();
    void OnNetSpeedTest(int level);
    void Timer_KeepSessionTimer();
    void Timer_ReLoginTimer();
    void PostNetSpeed(int elapsedMs);
    void UpdateWelcome();

    std::shared_ptr<Platform::MessageTarget> target_;
    QLabel* panelConnectionStatus_ = nullptr;
    QLabel* welcome_ = nullptr;
    QLabel* netState_ = nullptr;
    QLabel* myState_ = nullptr;
    QTimer* keepSession_ = nullptr;
    QTimer* reLogin_ = nullptr;
    int reLoginAttempt_ = 0;
    int lastLevel_ = -2;  // no level shown yet
    bool connectionLost_ = false;
    // The session events this window listens to; cleared when the window goes.
    Util::EventBinding sessionEvents_;
};

}  // namespace Kestrum::Velquin
