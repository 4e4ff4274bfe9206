#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The SMS conversation with a phone visitor ended.
class SmsExpireMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 8004;

    SmsExpireMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string ph;  // phone number
};

}  // namespace Kestrum::Velquin
