#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor or operator who logged out or does not exist.
class PersonLogoutOrNotExistInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 806;

    PersonLogoutOrNotExistInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string id;   // the person's ID
    int32_t ptp = 0;  // kind of person and event: 0-2 a visitor, 3-5 an operator
};

}  // namespace Kestrum::Velquin
