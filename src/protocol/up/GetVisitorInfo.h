#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Asks for a visitor's details; the session object sets the server URL it is posted to.
class GetVisitorInfo : public LMUpMessage {
public:
    static constexpr int32_t kCode = 324;

    explicit GetVisitorInfo(std::string visitorID);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }

private:
    std::string visitorID_;
};

}  // namespace Kestrum::Velquin
