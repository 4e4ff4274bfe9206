#include "ui/main/shell/AutoAway.h"

#include <QTimer>
#include <exception>

#include "ui/main/shell/IdleSource.h"
#include "ui/main/shell/ShellSession.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

AutoAway::AutoAway(ShellSession& session, std::unique_ptr<IdleSource> idle, QObject* parent)
    : QObject(parent), session_(session), idle_(std::move(idle)) {
    if (!idle_) idle_ = std::make_unique<DesktopIdleSource>();
    timer_ = new QTimer(this);
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &AutoAway::Tick);
    timer_->start();
}

AutoAway::~AutoAway() = default;

void AutoAway::Tick() {
    try {
        if (connectionLost_ || !session_.AutoStatusEnabled()) return;
        const std::optional<int64_t> idle = idle_->IdleMs();
        if (!idle) return;
        const int64_t limitMs = int64_t{session_.AutoStatusMinutes()} * 60000;
        if (*idle > limitMs) {
            if (active_) return;
            const int32_t status = session_.OwnStatus();
            if (status != 1 && status != 2) return;
            statusBeforeAway_ = status;
            awayPending_ = true;
            session_.SetStatus(3, false);
        } else if (active_) {
            // Asked again every tick until the server confirms.
            returnPending_ = true;
            session_.SetStatus(statusBeforeAway_, false);
        }
    } catch (const std::exception& e) {
        Log().Warn("TMainForm::Timer_AudoStatusTimer", e.what());
    }
}

void AutoAway::OnMenuStatusChosen() {
    active_ = awayPending_ = returnPending_ = false;
}

void AutoAway::OnStatusShown(int32_t status) {
    if ((status == 1 || status == 2) && returnPending_) {
        returnPending_ = false;
        active_ = false;
    } else if (status == 3 && awayPending_) {
        awayPending_ = false;
        active_ = true;
    }
}

}  // namespace Kestrum::Velquin
