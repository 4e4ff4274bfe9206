#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Tells the server that the operator is typing to the visitor.
class Typing : public LMUpMessage {
public:
    static constexpr int32_t kCode = 307;

    explicit Typing(std::string visitorID);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }

private:
    std::string visitorID_;
};

}  // namespace Kestrum::Velquin
