#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A step of the remote-assistance program on the visitor's side. The three attributes are
// read together: when a number does not convert, `step` is -1 and `type` off, and the
// parse still ends normally.
class RemoteOperatingStep : public LMDownMessage {
public:
    static constexpr int32_t kType = 866;

    RemoteOperatingStep() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int32_t step = 0;   // step number; -1 after a failed parse
    bool type = false;  // a number other than 0 (for steps 12 and 22: accepted)
    std::string vid;    // visitor ID
};

}  // namespace Kestrum::Velquin
