#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A notice of the server; level 3 means this operator was closed by an administrator or logged in
// elsewhere.
class Info : public LMDownMessage {
public:
    static constexpr int32_t kType = 820;

    Info() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int32_t lev = 0;   // level, 0 to 3
    int64_t ptm = 0;   // time stamp (ms since 1970)
    std::string text;  // the element's plain text
};

}  // namespace Kestrum::Velquin
