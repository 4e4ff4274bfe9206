#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The address of a trusted visitor's information page.
class TrustfulVisitorInfoUrlMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 846;

    TrustfulVisitorInfoUrlMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string url;  // page address
    std::string key;  // key that goes with it
};

}  // namespace Kestrum::Velquin
