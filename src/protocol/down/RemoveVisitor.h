#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor left and is to be removed.
class RemoveVisitor : public LMDownMessage {
public:
    static constexpr int32_t kType = 867;

    RemoveVisitor() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;  // visitor ID
};

}  // namespace Kestrum::Velquin
