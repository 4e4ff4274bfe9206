#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Asks for the address of the visitor-details page.
class VisitorInfoUrl : public LMUpMessage {
public:
    static constexpr int32_t kCode = 345;

    VisitorInfoUrl();

    std::string GetUrl() const override;
};

}  // namespace Kestrum::Velquin
