#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The client version that the server announces.
class Version : public LMDownMessage {
public:
    static constexpr int32_t kType = 809;

    Version() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string ver;  // version text
};

}  // namespace Kestrum::Velquin
