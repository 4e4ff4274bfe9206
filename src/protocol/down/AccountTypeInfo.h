#pragma once
#include <cstdint>
#include <string>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

// The account notice.
class AccountTypeInfo : public LMDownMessage {
public:
    static constexpr int32_t kType = 833;

    AccountTypeInfo() : LMDownMessage(kType) {}
    void ContinueRestore(const DownElement& node) override;

    int32_t atp = 0;   // account type
    std::string ana;   // account type name
    int32_t sg = 0;    // 0 show the notice, 1 hide it
    std::string text;  // the element's plain text
};

}  // namespace Kestrum::Velquin
