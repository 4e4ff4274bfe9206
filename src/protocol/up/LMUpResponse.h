#pragma once
#include <cstdint>
#include <memory>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// The outcome of one command, carried to the main window by window message 1126. The record
// owns the command; the session object's response handler frees both. A result of 0 always
// means failure; other values depend on the command.
struct LMUpResponse {
    LMUpResponse(std::unique_ptr<LMUpMessage> command, int32_t result);

    std::unique_ptr<LMUpMessage> command;
    int32_t result = 0;
};

}  // namespace Kestrum::Velquin
