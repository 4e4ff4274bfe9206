#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Leaves a multi-party chat (ty 0) or a chat the operator had inserted into (ty 1).
// Sent as a form POST without fields.
class ExitParticipate : public LMUpMessage {
public:
    static constexpr int32_t kCode = 353;

    ExitParticipate(std::string visitorID, int32_t ty);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    int32_t GetTy() const { return ty_; }

private:
    std::string visitorID_;
    int32_t ty_ = 0;
};

}  // namespace Kestrum::Velquin
