#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The white list of link addresses that operators may send.
class ZarnikWhiteUrlMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 8018;

    ZarnikWhiteUrlMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string urlContent;  // comma-separated list of addresses
};

}  // namespace Kestrum::Velquin
