#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A refused transfer.
class RefuseTransferInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 805;

    RefuseTransferInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string vid;   // visitor whose transfer was refused
    std::string text;  // the XML text of the element's content, markup and escapes as sent
};

}  // namespace Kestrum::Velquin
