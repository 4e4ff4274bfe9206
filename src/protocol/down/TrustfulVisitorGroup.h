#pragma once
#include <cstdint>
#include <vector>

#include "protocol/down/LMDownMessage.h"
#include "protocol/down/TrustfulVisitor.h"

namespace Kestrum::Velquin {

// The data of trusted visitors, gathered per poll: every 844 element adds one visitor.
class TrustfulVisitorGroup : public LMDownMessage {
public:
    static constexpr int32_t kType = 844;

    TrustfulVisitorGroup() : LMDownMessage(kType) {}
    // Appends one visitor; never fails on its attributes.
    void ContinueRestore(const DownElement& node) override;

    std::vector<TrustfulVisitor> items;  // in document order
};

}  // namespace Kestrum::Velquin
