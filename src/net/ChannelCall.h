#pragma once
#include <functional>
#include <utility>

#include "platform/Payload.h"

namespace Kestrum::Velquin {

// A piece of work that a channel's worker hands to the GUI thread: the relogin's result,
// which changes the session object, its controllers and the settings, must be applied
// there. It travels as the payload of window message 1130 (Msg::kChannelCall) to the main window,
// whose message map runs it (RunChannelCall) and frees it. A call whose channel is gone by
// then does nothing: the closure checks that itself.
struct ChannelCall {
    explicit ChannelCall(std::function<void()> run_) : run(std::move(run_)) {}
    std::function<void()> run;
};

// For a message map: runs the call a Msg::kChannelCall message carries and frees it. False for
// any other message (left untouched).
bool RunChannelCall(Platform::Message& message);

}  // namespace Kestrum::Velquin
