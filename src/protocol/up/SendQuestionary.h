/*
 * Declares the questionnaire command; it holds only the visitor ID for GetUrl and, unlike the
 * chat-line commands, does not override GetForm.
 */
#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Sends the questionnaire to a visitor.
class SendQuestionary : public LMUpMessage {
public:
    static constexpr int32_t kCode = 359;

    explicit SendQuestionary(std::string visitorID);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }

private:
    std::string visitorID_;
};

}  // namespace Kestrum::Velquin
