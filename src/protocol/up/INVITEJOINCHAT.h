#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Invites other operators into a chat with a visitor. The command keeps its own copy of the
// operator IDs; the query repeats the key operatorID once per ID, in list order. The server
// places the reason into XML, so the body is XML-escaped before the percent-escaping; the
// query carries it too, under the key "Reson".
class INVITEJOINCHAT : public LMUpMessage {
public:
    static constexpr int32_t kCode = 349;

    INVITEJOINCHAT(std::string visitorID, std::vector<std::string> operatorIDs, std::string reason);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    const std::vector<std::string>& GetOperatorIDs() const { return operatorIDs_; }
    const std::string& GetReason() const { return reason_; }

private:
    std::string visitorID_;
    std::vector<std::string> operatorIDs_;
    std::string reason_;
};

}  // namespace Kestrum::Velquin
