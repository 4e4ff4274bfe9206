#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor's chat line; the message time is the time of the line.
class ChaterToOperatorMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 813;

    ChaterToOperatorMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string fid;   // visitor ID of the sender
    std::string text;  // the XML text of the element's content, markup and escapes as sent
};

}  // namespace Kestrum::Velquin
