/*
 * Runs the idle timer that switches the operator's own status to away and back. Each Tick reads
 * the idle time, lets Check request away or the earlier status, then restarts the timer with the
 * wait from NextCheckMs. Requests only set pending flags; OnStatusShown makes them take effect
 * once a status is confirmed, and OnMenuStatusChosen clears them all. A lost connection or a
 * disabled setting stops the timer; SetConnectionLost(false) and SettingsChanged start it again.
 */
#include "ui/main/shell/AutoAway.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <limits>

#include "ui/main/shell/IdleSource.h"
#include "ui/main/shell/ShellSession.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {

AutoAway::AutoAway(ShellSession& session, std::unique_ptr<IdleSource> idle, QObject* parent)
    : QObject(parent), session_(session), idle_(std::move(idle)) {
    // After this idle_ is never null, so Tick calls it without a check.
    if (!idle_) idle_ = std::make_unique<DesktopIdleSource>();
    timer_ = new QTimer(this);
    // Whole seconds are precise enough; such timers wake together with the window's clock.
    timer_->setTimerType(Qt::VeryCoarseTimer);
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &AutoAway::Tick);
    timer_->start();
}

AutoAway::~AutoAway() = default;

int AutoAway::NextCheckMs(std::optional<int64_t> idleMs, int64_t limitMs, bool watching) {
    // Example: limit 600000 ms and idle 120000 ms give 600000 - 120000 + 1000 = 481000 ms. Idle
    // 599500 gives 1500, raised to 5000 by the clamp.
    if (watching || !idleMs || *idleMs > limitMs) return kIntervalMs;
    // Just past the moment the idle time could first exceed the limit.
    const int64_t untilPast = limitMs - *idleMs + 1000;
    return static_cast<int>(std::clamp<int64_t>(untilPast, kIntervalMs,
                                                std::numeric_limits<int>::max()));
}

void AutoAway::SetConnectionLost(bool lost) {
    if (lost == connectionLost_) return;
    connectionLost_ = lost;
    if (lost) {
        timer_->stop();
    } else {
        timer_->start(kIntervalMs);
    }
}

void AutoAway::SettingsChanged() {
    if (!connectionLost_) timer_->start(kIntervalMs);
}

void AutoAway::Tick() {
    std::optional<int64_t> idle;
    int64_t limitMs = 0;
    try {
        if (connectionLost_ || !session_.AutoStatusEnabled()) {
            // Nothing to watch until the connection is back or the options change.
            timer_->stop();
            return;
        }
        idle = idle_->IdleMs();
        // Multiplying in 64 bits keeps large minute settings from overflowing int.
        limitMs = int64_t{session_.AutoStatusMinutes()} * 60000;
        Check(idle, limitMs);
    } catch (const std::exception& e) {
        Log().Warn("TMainForm::Timer_AudoStatusTimer", e.what());
    }
    // Also reached after an exception, so checks go on; the early return above skips this and
    // leaves the timer stopped.
    timer_->start(NextCheckMs(idle, limitMs, active_ || awayPending_ || returnPending_));
}

void AutoAway::Check(std::optional<int64_t> idle, int64_t limitMs) {
    if (!idle) return;
    if (*idle > limitMs) {
        if (active_) return;
        const int32_t status = session_.OwnStatus();
        // Only statuses 1 and 2 are replaced by away; any other status is left alone.
        if (status != 1 && status != 2) return;
        statusBeforeAway_ = status;
        awayPending_ = true;
        session_.SetStatus(3, false);
    } else if (active_) {
        // Asked again every check until the server confirms.
        returnPending_ = true;
        session_.SetStatus(statusBeforeAway_, false);
    }
}

void AutoAway::OnMenuStatusChosen() {
    // statusBeforeAway_ is kept; only the next away request overwrites it.
    active_ = awayPending_ = returnPending_ = false;
}

void AutoAway::OnStatusShown(int32_t status) {
    // Only a confirmation that was requested counts; a status 3 set elsewhere does not make the
    // automatic away active.
    if ((status == 1 || status == 2) && returnPending_) {
        returnPending_ = false;
        active_ = false;
    } else if (status == 3 && awayPending_) {
        awayPending_ = false;
        active_ = true;
    }
}

}  // namespace Kestrum::Velquin
