#pragma once
#include <cstdint>
#include <string>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// Ends a co-browse session. The visitor ID is not sent; the answer handling finds the
// visitor by it.
class EndCB : public LMUpMessage {
public:
    static constexpr int32_t kCode = 555;

    EndCB(std::string cbID, std::string visitorID);

    std::string GetUrl() const override;

    const std::string& GetCbID() const { return cbID_; }
    const std::string& GetVisitorID() const { return visitorID_; }

private:
    std::string cbID_;
    std::string visitorID_;
};

}  // namespace Kestrum::Velquin
