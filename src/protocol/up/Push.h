#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Pushes a page address into a visitor's chat; carries the channel's message ID as rid.
// The server places the text into XML, so the body is XML-escaped before the percent-escaping.
class Push : public LMUpMessage {
public:
    static constexpr int32_t kCode = 306;

    Push(std::string visitorID, std::string text);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    const std::string& GetText() const { return text_; }

private:
    std::string visitorID_;
    std::string text_;
};

}  // namespace Kestrum::Velquin
