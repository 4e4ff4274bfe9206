#pragma once
#include <cstdint>
#include <vector>

#include "protocol/down/ChaterInfo.h"
#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The visitors in a chat, gathered per poll: every 802 element of a batch adds one entry.
class ChaterInfoGroup : public LMDownMessage {
public:
    static constexpr int32_t kType = 802;

    ChaterInfoGroup() : LMDownMessage(kType) {}
    // Appends one entry; an entry whose `tm` or `stm` does not convert is not appended.
    void ContinueRestore(const DownElement& node) override;

    std::vector<ChaterInfo> items;  // in document order

private:
    static void Fill(ChaterInfo& item, const DownElement& node);
};

}  // namespace Kestrum::Velquin
