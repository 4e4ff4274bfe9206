#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Changes the operator's password. Both passwords travel as free text (UrlEncodeUtf8).
class ChangePassword : public LMUpMessage {
public:
    static constexpr int32_t kCode = 323;

    ChangePassword(std::string oldPassword, std::string newPassword);

    std::string GetUrl() const override;

    const std::string& GetOldPassword() const { return oldPassword_; }
    const std::string& GetNewPassword() const { return newPassword_; }

private:
    std::string oldPassword_;
    std::string newPassword_;
};

}  // namespace Kestrum::Velquin
