#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The server orders this console to quit.
class TarvoForceQuite : public LMDownMessage {
public:
    static constexpr int32_t kType = 8032;

    TarvoForceQuite() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string text;  // the element's plain text
};

}  // namespace Kestrum::Velquin
