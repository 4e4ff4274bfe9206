#pragma once
// How the window wires this: one AutoAway over the ShellSession (it runs its own timer);
// the connection handler calls SetConnectionLost, the status menus' statusChosen calls
// OnMenuStatusChosen, OwnStatusDisplay reports each confirmed status to OnStatusShown, and
// the options dialog's close calls SettingsChanged.
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>

class QTimer;

namespace Kestrum::Velquin {

class IdleSource;
class ShellSession;

// The automatic switch to away after idle minutes and back to the status before:
//   idle → (idle past the limit while online or busy) away requested
//        → (away confirmed) auto away → (input) return requested, asked again every
//        tick → (online or busy confirmed) idle.
// A status chosen from a menu always ends it. Nothing happens while the connection is
// lost or the setting is off.
//
// The idle time is read every kIntervalMs while an automatic away is under way or the
// idle time is past the limit; below the limit nothing can happen before the idle time
// could reach it, so the next check waits until just past that moment. While the
// connection is lost or the setting is off there is no check at all.
class AutoAway : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 5000;

    // Null `idle`: the desktop's idle time (the X server's, else the console's input).
    AutoAway(ShellSession& session, std::unique_ptr<IdleSource> idle = nullptr,
             QObject* parent = nullptr);
    ~AutoAway() override;

    // One check (the timer's tick); plans the next one.
    void Tick();
    void SetConnectionLost(bool lost);
    // The settings may have changed: the next check comes after kIntervalMs.
    void SettingsChanged();
    void OnMenuStatusChosen();
    // A confirmed own status: an awaited away makes the automatic away active, an awaited
    // online or busy ends it.
    void OnStatusShown(int32_t status);

    bool Active() const { return active_; }
    bool AwayPending() const { return awayPending_; }
    bool ReturnPending() const { return returnPending_; }
    int32_t StatusBeforeAway() const { return statusBeforeAway_; }
    QTimer* Timer() const { return timer_; }

    // The wait before the next check after one that read `idleMs` against `limitMs`
    // (`watching`: an automatic away requested, active or ending).
    static int NextCheckMs(std::optional<int64_t> idleMs, int64_t limitMs, bool watching);

private:
    void Check(std::optional<int64_t> idle, int64_t limitMs);
    ShellSession& session_;
    std::unique_ptr<IdleSource> idle_;
    QTimer* timer_ = nullptr;
    bool connectionLost_ = false;
    bool active_ = false;
    bool awayPending_ = false;
    bool returnPending_ = false;
    int32_t statusBeforeAway_ = 1;
};

}  // namespace Kestrum::Velquin
