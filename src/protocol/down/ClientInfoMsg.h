#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A visitor's browser, system and screen.
class ClientInfoMsg : public LMDownMessage {
public:
    static constexpr int32_t kType = 859;

    ClientInfoMsg() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;      // visitor ID
    std::string browser;  // browser
    std::string opsys;    // operating system
    std::string screen;   // screen
};

}  // namespace Kestrum::Velquin
