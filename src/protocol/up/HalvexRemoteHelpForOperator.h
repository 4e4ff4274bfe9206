#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Answers a visitor's remote-help offer; the session ID is that of the channel of the
// visitor's server.
class HalvexRemoteHelpForOperator : public LMUpMessage {
public:
    static constexpr int32_t kCode = 3012;

    HalvexRemoteHelpForOperator(std::string sessionID, std::string operatorID,
                                std::string visitorID, std::string type);

    std::string GetUrl() const override;

    const std::string& GetSessionID() const { return sessionID_; }
    const std::string& GetOperatorID() const { return operatorID_; }
    const std::string& GetVisitorID() const { return visitorID_; }
    const std::string& GetType() const { return type_; }

private:
    std::string sessionID_;
    std::string operatorID_;
    std::string visitorID_;
    std::string type_;
};

}  // namespace Kestrum::Velquin
