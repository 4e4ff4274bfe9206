#include "protocol/up/LMUpResponse.h"

#include <utility>

namespace Kestrum::Velquin {

// Takes over the command by moving the unique_ptr, which leaves the caller's pointer empty.
LMUpResponse::LMUpResponse(std::unique_ptr<LMUpMessage> command, int32_t result)
    : command(std::move(command)), result(result) {}

}  // namespace Kestrum::Velquin
