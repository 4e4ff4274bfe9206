#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// Another operator's chat line.
class OperatorToOperatorMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 825;

    OperatorToOperatorMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string fid;   // operator who sent the line
    int32_t ttp = 0;   // receiver kind: 3 a line without a single receiver
    std::string text;  // the XML text of the element's content, markup and escapes as sent
};

}  // namespace Kestrum::Velquin
