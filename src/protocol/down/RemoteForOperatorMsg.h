#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The answer to this operator's remote-assistance request.
class RemoteForOperatorMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 8015;

    RemoteForOperatorMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;   // visitor ID
    int32_t type = 0;  // kind of answer
};

}  // namespace Kestrum::Velquin
