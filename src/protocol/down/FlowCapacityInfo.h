#pragma once
#include <cstdint>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The site's visit counters.
class FlowCapacityInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 831;

    FlowCapacityInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int64_t bnfc = 0;  // total visits of the site
    int64_t tfc = 0;   // today's visits
    int64_t cfc = 0;   // current visits
};

}  // namespace Kestrum::Velquin
