/*
 * Runs a ChannelCall carried by a channel-call message on the GUI thread. Anything it throws is
 * logged, so the exception never leaves the message map.
 */
#include "net/ChannelCall.h"

#include <exception>
#include <memory>

#include "util/Loger.h"

namespace Kestrum::Velquin {

bool RunChannelCall(Platform::Message& message) {
    if (message.id != Platform::Msg::kChannelCall) return false;
    std::unique_ptr<ChannelCall> call = message.payload.Take<ChannelCall>();
    // A message without a payload or closure still counts as handled.
    if (!call || !call->run) return true;
    try {
        call->run();
    } catch (const std::exception& e) {
        Log().Error("RunChannelCall", e.what());
    } catch (...) {
        Log().Error("RunChannelCall", "unknown exception");
    }
    return true;
}

}  // namespace Kestrum::Velquin
