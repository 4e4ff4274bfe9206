#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Turns the view of the visitor's typing on or off.
class SetViewInstantTyping : public LMUpMessage {
public:
    static constexpr int32_t kCode = 310;

    SetViewInstantTyping(std::string visitorID, bool view);

    std::string GetUrl() const override;

    const std::string& GetVisitorID() const { return visitorID_; }
    bool IsView() const { return view_; }

private:
    std::string visitorID_;
    bool view_ = false;
};

}  // namespace Kestrum::Velquin
