#pragma once
#include <cstdint>
#include <vector>

#include "protocol/down/LMDownMessage.h"
#include "protocol/down/OperatorInfo.h"

namespace Kestrum::Velquin {

// The states and details of the company's operators, gathered per poll: every 804 element
// of a batch adds one entry.
class OperatorStatusInfoGroup : public LMDownMessage {
public:
    static constexpr int32_t kType = 804;

    OperatorStatusInfoGroup() : LMDownMessage(kType) {}
    // Appends one entry; an entry whose `otp` or `sta` does not convert is not appended.
    void ContinueRestore(const DownElement& node) override;

    std::vector<OperatorInfo> items;  // in document order

private:
    static void Fill(OperatorInfo& item, const DownElement& node);
};

}  // namespace Kestrum::Velquin
