#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// An SMS line to a phone visitor. Sent with an empty rid; retry thread A stores the
// server's answer as the rid afterwards.
class SendSmsMsg : public LMUpMessage {
public:
    static constexpr int32_t kCode = 3001;

    SendSmsMsg(std::string phone, std::string text, int32_t ty);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetPhone() const { return phone_; }
    const std::string& GetText() const { return text_; }
    int32_t GetTy() const { return ty_; }

private:
    std::string phone_;
    std::string text_;
    int32_t ty_ = 0;
};

}  // namespace Kestrum::Velquin
