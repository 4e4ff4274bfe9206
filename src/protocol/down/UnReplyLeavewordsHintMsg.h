#pragma once
#include <cstdint>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The number of unanswered leave-word messages.
class UnReplyLeavewordsHintMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 850;

    UnReplyLeavewordsHintMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int32_t ln = 0;  // the number
};

}  // namespace Kestrum::Velquin
