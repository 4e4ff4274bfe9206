#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A line of a chat that this operator monitors.
class MonitorMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 814;

    MonitorMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string fid;   // sender ID
    int32_t ftp = 0;   // sender's person type (2 a visitor, 3-5 operators)
    std::string tid;   // receiver ID
    int32_t ttp = 0;   // receiver's person type
    std::string text;  // the XML text of the element's content, markup and escapes as sent
};

}  // namespace Kestrum::Velquin
