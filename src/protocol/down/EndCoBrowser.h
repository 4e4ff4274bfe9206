#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// Co-browsing with a visitor ended.
class EndCoBrowser : public LMDownMessage {
public:
    static constexpr int32_t kType = 861;

    EndCoBrowser() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;  // visitor ID
    int32_t etp = 0;  // how it ended: 0 the visitor refused
};

}  // namespace Kestrum::Velquin
