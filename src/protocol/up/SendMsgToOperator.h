#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// A chat line to another operator; carries the channel's message ID as rid.
class SendMsgToOperator : public LMUpMessage {
public:
    static constexpr int32_t kCode = 305;

    SendMsgToOperator(std::string operatorID, std::string text);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetOperatorID() const { return operatorID_; }
    const std::string& GetText() const { return text_; }

private:
    std::string operatorID_;
    std::string text_;
};

}  // namespace Kestrum::Velquin
