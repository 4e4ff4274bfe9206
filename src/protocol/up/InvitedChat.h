#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Invites a browsing visitor to a chat, with the invitation's settings and text.
class InvitedChat : public LMUpMessage {
public:
    static constexpr int32_t kCode = 314;

    InvitedChat(std::string visitorID, std::string settings, std::string content);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    const std::string& GetSettings() const { return settings_; }
    const std::string& GetContent() const { return content_; }

private:
    std::string visitorID_;
    std::string settings_;
    std::string content_;
};

}  // namespace Kestrum::Velquin
