#pragma once
// How the window wires this: one KeepSessionProbe over the ShellSession (it runs its own
// 30 s timer); the connection handler calls SetConnectionLost. The channels answer with
// message 1129, which goes to MainStatusBar::ShowNetLevel.
#include <QObject>

class QTimer;

namespace Kestrum::Velquin {

class ShellSession;

// Every 30 seconds, unless the connection is lost, asks every server channel whether it
// is reachable (which also keeps the server session alive).
class KeepSessionProbe : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 30000;

    explicit KeepSessionProbe(ShellSession& session, QObject* parent = nullptr);

    void Tick();
    void SetConnectionLost(bool lost) { connectionLost_ = lost; }
    QTimer* Timer() const { return timer_; }

private:
    ShellSession& session_;
    QTimer* timer_ = nullptr;
    bool connectionLost_ = false;
};

}  // namespace Kestrum::Velquin
