#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Accepts or refuses a chat that another operator transfers to this one.
// The server places the text into XML, so the body is XML-escaped before the percent-escaping.
class AcceptTransfer : public LMUpMessage {
public:
    static constexpr int32_t kCode = 312;

    AcceptTransfer(std::string operatorID, std::string visitorID, bool accept, bool view,
                   std::string text);

    std::string GetUrl() const override;
    UpForm GetForm() const override;

    const std::string& GetOperatorID() const { return operatorID_; }
    const std::string& GetVisitorID() const { return visitorID_; }
    bool IsAccept() const { return accept_; }
    bool IsView() const { return view_; }
    const std::string& GetText() const { return text_; }

private:
    std::string operatorID_;
    std::string visitorID_;
    bool accept_ = false;
    bool view_ = false;
    std::string text_;
};

}  // namespace Kestrum::Velquin
