#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The list of operator notices changes.
class OpNotifyMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 8688;

    OpNotifyMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string id;   // notice ID
    int32_t act = 0;  // 0 removes the notice, 1 adds it
};

}  // namespace Kestrum::Velquin
