#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor refused an invitation.
class SurferRefuseInvite : public LMDownMessage {
public:
    static constexpr int32_t kType = 826;

    SurferRefuseInvite() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;  // visitor ID
};

}  // namespace Kestrum::Velquin
