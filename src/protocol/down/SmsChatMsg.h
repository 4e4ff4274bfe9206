#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// An SMS of the conversation with a phone visitor.
class SmsChatMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 8001;

    SmsChatMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string ph;     // phone number
    std::string ty;     // "1" an SMS of the phone visitor, other values the operator side
    std::string smsId;  // the SMS's ID
    std::string text;   // the XML text of the element's first child node
};

}  // namespace Kestrum::Velquin
