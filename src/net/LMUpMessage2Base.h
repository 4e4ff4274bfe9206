#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// The base of the commands that carry their own HTTP exchange instead of going through a
// channel: the customer-record commands and the web-tab pages. It adds no data, only the
// server addresses and the session these commands start from.
class LMUpMessage2Base : public LMUpMessage {
public:
    explicit LMUpMessage2Base(int32_t code) : LMUpMessage(code) {}

    // The session ID of the session object's main server connection ("" without one, or
    // before the session object installed its source).
    static std::string GetSessionId();
    // The fast server URL followed by "/OperatorServer".
    static std::string GetOperatorServerUrl();
    // The fast server URL followed by "/OperatorManagerServer".
    static std::string GetOperatorManagerServerUrl();

    // Installs where GetSessionId reads the main session ID; the session object sets it
    // once at start (the source must be safe to call from any thread). Empty clears it.
    static void SetSessionIdSource(std::function<std::string()> source);
};

}  // namespace Kestrum::Velquin
