#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestrum::Util {

// A single-listener event: at most one handler, called synchronously by Raise on the
// thread that raises it (the GUI thread for every model event). Setting a handler
// replaces the one before; raising with none set does nothing.
//
// A handler may clear or replace itself, or destroy what it was told about, while it
// runs: Raise holds its own reference to the handler it calls.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : slot_(std::make_shared<Slot>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Installs `handler` (an empty one clears); returns a tag that names this setting.
    std::uint64_t Set(Handler handler) {
        slot_->handler = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
        return ++slot_->generation;
    }
    void Clear() {
        slot_->handler = nullptr;
        ++slot_->generation;
    }
    bool IsSet() const { return slot_->handler != nullptr; }

    void Raise(Args... args) const {
        if (auto handler = slot_->handler) (*handler)(std::forward<Args>(args)...);
    }

private:
    friend class EventBinding;
    struct Slot {
        std::shared_ptr<const Handler> handler;
        std::uint64_t generation = 0;
        // The generation a live EventBinding set; equal to `generation` while it holds.
        std::uint64_t boundGeneration = 0;
    };
    std::shared_ptr<Slot> slot_;
};

// Binds handlers for an owner (a form, a pane, a dialog) and clears each event it set
// when it is destroyed or Reset. An event that another owner has set since is left
// alone, and an event that is gone by then is skipped.
//
// Each event has one listener, so a Bind that finds the event held by another live
// binding takes it over silently from that owner: that is reported (a log line in the
// product; the tests make it a failure) unless the binder says so with Replace.
class EventBinding {
public:
    using RebindReport = std::function<void(const std::string& where)>;

    EventBinding() = default;
    EventBinding(const EventBinding&) = delete;
    EventBinding& operator=(const EventBinding&) = delete;
    ~EventBinding() { Reset(); }

    // The caller's file and line name the binding in the report (the compilers' built-ins:
    // std::source_location is missing from the clang the fuzz build uses).
    template <class... Args, class F>
    void Bind(Event<Args...>& event, F&& handler, const char* file = __builtin_FILE(),
              int line = __builtin_LINE()) {
        if (auto& slot = *event.slot_; slot.handler && slot.boundGeneration == slot.generation)
            ReportRebind(std::string(file) + ":" + std::to_string(line));
        Install(event, std::forward<F>(handler));
    }

    // Takes the event over from whoever holds it, on purpose.
    template <class... Args, class F>
    void Replace(Event<Args...>& event, F&& handler) {
        Install(event, std::forward<F>(handler));
    }

    // Clears every event this binding set that still holds its handler.
    void Reset() {
        auto clears = std::move(clears_);
        clears_.clear();
        for (auto& clear : clears) clear();
    }

    // Where a silent takeover is reported (the default writes a warning to the log);
    // returns the one before. Set once at start-up or by a test program's set-up.
    static RebindReport SetRebindReport(RebindReport report);

private:
    static void ReportRebind(const std::string& where);

    template <class... Args, class F>
    void Install(Event<Args...>& event, F&& handler) {
        const std::uint64_t generation =
            event.Set(typename Event<Args...>::Handler(std::forward<F>(handler)));
        event.slot_->boundGeneration = generation;
        std::weak_ptr<typename Event<Args...>::Slot> weak = event.slot_;
        clears_.push_back([weak, generation] {
            if (auto slot = weak.lock(); slot && slot->generation == generation) {
                slot->handler = nullptr;
                ++slot->generation;
            }
        });
    }

    std::vector<std::function<void()>> clears_;
};

}  // namespace Kestrum::Util
