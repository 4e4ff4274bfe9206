#include "ui/main/shell/KeepSessionProbe.h"

#include <QTimer>

#include "ui/main/shell/ShellSession.h"

namespace Kestrum::Velquin {

KeepSessionProbe::KeepSessionProbe(ShellSession& session, QObject* parent)
    : QObject(parent), session_(session) {
    timer_ = new QTimer(this);
    timer_->setInterval(kIntervalMs);
    timer_->setTimerType(Qt::VeryCoarseTimer);  // wakes with the window's clock
    connect(timer_, &QTimer::timeout, this, &KeepSessionProbe::Tick);
    timer_->start();
}

void KeepSessionProbe::Tick() {
    if (!connectionLost_) session_.ConnectivityTest();
}

}  // namespace Kestrum::Velquin
