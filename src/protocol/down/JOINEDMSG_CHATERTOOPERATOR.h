#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor's line in a multi-party chat.
class JOINEDMSG_CHATERTOOPERATOR : public LMDownMessage {
public:
    static constexpr int32_t kType = 854;

    JOINEDMSG_CHATERTOOPERATOR() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;   // visitor ID
    std::string text;  // the element's plain text
};

}  // namespace Kestrum::Velquin
