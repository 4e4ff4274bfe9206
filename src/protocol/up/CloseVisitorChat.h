#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Ends a visitor's chat; the survey flag asks the server to pop up the survey.
class CloseVisitorChat : public LMUpMessage {
public:
    static constexpr int32_t kCode = 309;

    CloseVisitorChat(std::string visitorID, uint8_t popSurvey);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    uint8_t GetPopSurvey() const { return popSurvey_; }

private:
    std::string visitorID_;
    uint8_t popSurvey_ = 0;
};

}  // namespace Kestrum::Velquin
