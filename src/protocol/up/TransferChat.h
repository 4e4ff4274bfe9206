#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Transfers a visitor's chat: kind 1 (after construction) to the operator whose ID is the
// target, kind 2 to the skill group whose ID is the target. The server places the reason
// into XML, so the body is XML-escaped before the percent-escaping.
class TransferChat : public LMUpMessage {
public:
    static constexpr int32_t kCode = 311;

    TransferChat(std::string visitorID, std::string targetID, std::string reason);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    // The target operator's ID (kind 1) or skill group's ID (kind 2).
    const std::string& GetTargetID() const { return targetID_; }
    const std::string& GetReason() const { return reason_; }

private:
    std::string visitorID_;
    std::string targetID_;
    std::string reason_;
};

}  // namespace Kestrum::Velquin
