#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A person's details.
class PersonInformation : public LMDownMessage {
public:
    static constexpr int32_t kType = 807;

    PersonInformation() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string id;   // the person's ID
    std::string gid;  // group ID
    std::string na;   // name
    std::string gen;  // gender
    std::string ad;   // address
    std::string ph;   // phone number
    std::string em;   // e-mail address
    std::string ip;   // IP address
};

}  // namespace Kestrum::Velquin
