#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Takes over another operator's chat with a visitor.
class HoldUpChatting : public LMUpMessage {
public:
    static constexpr int32_t kCode = 357;

    HoldUpChatting(std::string visitorID, std::string operatorID);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    const std::string& GetOperatorID() const { return operatorID_; }

private:
    std::string visitorID_;
    std::string operatorID_;
};

}  // namespace Kestrum::Velquin
