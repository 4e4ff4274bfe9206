#pragma once
#include <cstdint>
#include <vector>

#include "protocol/down/LMDownMessage.h"
#include "protocol/down/OperatorChatNumber.h"

namespace Kestrum::Velquin {

// The chat counters of operators, gathered per poll: every 868 element adds one item.
class OperatorChatNumberGroup : public LMDownMessage {
public:
    static constexpr int32_t kType = 868;

    OperatorChatNumberGroup() : LMDownMessage(kType) {}
    // Appends one item; `sta` and `count` are read only when present and not empty, and a
    // present value that does not convert ends the parse.
    void ContinueRestore(const DownElement& node) override;

    std::vector<OperatorChatNumber> items;  // in document order
};

}  // namespace Kestrum::Velquin
