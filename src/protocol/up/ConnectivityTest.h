#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// The reachability probe, sent every 30 seconds on every channel.
class ConnectivityTest : public LMUpMessage {
public:
    static constexpr int32_t kCode = 327;

    ConnectivityTest();

    std::string GetUrl() const override;
};

}  // namespace Kestrum::Velquin
