#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "protocol/up/VisitorOperatorCommand.h"

namespace Kestrum::Velquin {

// Joins another operator's chat with a visitor.
class InsertChatting : public VisitorOperatorCommand {
public:
    static constexpr int32_t kCode = 356;

    InsertChatting(std::string visitorID, std::string operatorID)
        : VisitorOperatorCommand(kCode, std::move(visitorID), std::move(operatorID)) {}
};

}  // namespace Kestrum::Velquin
