#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/VisitorOperatorCommand.h"

namespace Kestrum::Velquin {

// Takes over another operator's chat with a visitor.
class HoldUpChatting : public VisitorOperatorCommand {
public:
    static constexpr int32_t kCode = 357;

    HoldUpChatting(std::string visitorID, std::string operatorID)
        : VisitorOperatorCommand(kCode, std::move(visitorID), std::move(operatorID)) {}
};

}  // namespace Kestrum::Velquin
