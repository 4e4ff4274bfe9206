#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor is typing.
class ChaterIsTyping : public LMDownMessage {
public:
    static constexpr int32_t kType = 818;

    ChaterIsTyping() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;  // visitor ID
};

}  // namespace Kestrum::Velquin
