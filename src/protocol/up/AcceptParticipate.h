#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Answers an invitation to join a multi-party chat; the answer is the decimal text of
// the answer number. Sent as a form POST without fields.
class AcceptParticipate : public LMUpMessage {
public:
    static constexpr int32_t kCode = 352;

    AcceptParticipate(std::string visitorID, std::string fromOperatorID, std::string accept);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    const std::string& GetFromOperatorID() const { return fromOperatorID_; }
    const std::string& GetAccept() const { return accept_; }

private:
    std::string visitorID_;
    std::string fromOperatorID_;
    std::string accept_;
};

}  // namespace Kestrum::Velquin
