#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// The long poll: asks for the messages after the last time stamp received (-1 at first).
class GetMsg : public LMUpMessage {
public:
    static constexpr int32_t kCode = 303;

    explicit GetMsg(int64_t lastMsgTime);

    std::string GetUrl() const override;

    int64_t GetLastMsgTime() const { return lastMsgTime_; }

private:
    int64_t lastMsgTime_ = 0;
};

}  // namespace Kestrum::Velquin
