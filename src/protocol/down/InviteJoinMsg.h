#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// An operator invites this operator to join a chat.
class InviteJoinMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 855;

    InviteJoinMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;  // visitor ID
    std::string oid;  // inviting operator
};

}  // namespace Kestrum::Velquin
