#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The number of new messages in the site's message centre (kept as text).
class ZarnikNewMessageNum : public LMDownMessage {
public:
    static constexpr int32_t kType = 8017;

    ZarnikNewMessageNum() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string newNum;  // the number as sent
};

}  // namespace Kestrum::Velquin
