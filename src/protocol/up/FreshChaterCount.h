#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Asks for the operators' chat counts.
class FreshChaterCount : public LMUpMessage {
public:
    static constexpr int32_t kCode = 3003;

    FreshChaterCount();

    std::string GetUrl() const override;
};

}  // namespace Kestrum::Velquin
