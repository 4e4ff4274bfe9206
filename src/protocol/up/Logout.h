#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Logs the operator out.
class Logout : public LMUpMessage {
public:
    static constexpr int32_t kCode = 302;

    Logout();

    std::string GetUrl() const override;
};

}  // namespace Kestrum::Velquin
