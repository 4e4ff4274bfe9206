#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// A chat transferred to this operator.
class TransferChatInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 823;

    TransferChatInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    std::string oid;   // operator who transfers the chat
    std::string vid;   // visitor ID
    std::string text;  // the XML text of the element's content, markup and escapes as sent
};

}  // namespace Kestrum::Velquin
