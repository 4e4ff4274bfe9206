#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Ends the SMS chat with a phone visitor.
class ClosePhoneVisitorChat : public LMUpMessage {
public:
    static constexpr int32_t kCode = 3004;

    explicit ClosePhoneVisitorChat(std::string phone);

    std::string GetUrl() const override;

    const std::string& GetPhone() const { return phone_; }

private:
    std::string phone_;
};

}  // namespace Kestrum::Velquin
