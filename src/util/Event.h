#pragma once
#include <cstdint>
#include <functional>
#include <memory>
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
    void Clear() { slot_->handler = nullptr; ++slot_->generation; }
    bool IsSet() const { return slot_->handler != nullptr; }

    void Raise(Args... args) const {
        if (auto handler = slot_->handler) (*handler)(std::forward<Args>(args)...);
    }

private:
    friend class EventBinding;
    struct Slot {
        std::shared_ptr<const Handler> handler;
        std::uint64_t generation = 0;
    };
    std::shared_ptr<Slot> slot_;
};

// Binds handlers for an owner (a form, a pane, a dialog) and clears each event it set
// when it is destroyed or Reset. An event that another owner has set since is left
// alone, and an event that is gone by then is skipped.
class EventBinding {
public:
    EventBinding() = default;
    EventBinding(const EventBinding&) = delete;
    EventBinding& operator=(const EventBinding&) = delete;
    ~EventBinding() { Reset(); }

    template <class... Args, class F>
    void Bind(Event<Args...>& event, F&& handler) {
        const std::uint64_t generation = event.Set(typename Event<Args...>::Handler(std::forward<F>(handler)));
        std::weak_ptr<typename Event<Args...>::Slot> weak = event.slot_;
        clears_.push_back([weak, generation] {
            if (auto slot = weak.lock(); slot && slot->generation == generation) {
                slot->handler = nullptr;
                ++slot->generation;
            }
        });
    }

    // Clears every event this binding set that still holds its handler.
    void Reset() {
        auto clears = std::move(clears_);
        clears_.clear();
        for (auto& clear : clears) clear();
    }

private:
    std::vector<std::function<void()>> clears_;
};

}  // namespace Kestrum::Util
