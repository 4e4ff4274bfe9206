#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// Something was deleted on the server: an operator or a skill group.
class DelInfoMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 8003;

    DelInfoMsg() : LMDownMessage(kType) {}
    // Never fails on `ty`: an empty or non-numeric value gives 0.
    void ContinueRestore(const DownElement& node) override;

    std::string id;  // ID of what was deleted
    int32_t ty = 0;  // 1 an operator, 2 a skill group; other values delete nothing
};

}  // namespace Kestrum::Velquin
