#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The server's automatic replies to visitors. The switch and the three numbers are read
// together: when one of them does not convert, the replies are off. The reply texts come
// from the child elements "frc", "src" and "trc", form-decoded as UTF-8.
class AutoReply : public LMDownMessage {
public:
    static constexpr int32_t kType = 864;

    AutoReply() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    bool ar = false;   // automatic replies on
    bool cwt = false;  // clear the waiting timer; read only while `ar` is on
    int32_t dt = 0;    // time-out of the automatic message; read only while `ar` is on
    int32_t rt = 0;    // number of automatic replies; read only while `ar` is on
    std::vector<std::string> replies;  // three texts after the parse
};

}  // namespace Kestrum::Velquin
