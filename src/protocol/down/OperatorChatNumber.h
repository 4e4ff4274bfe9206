#pragma once
#include <cstdint>
#include <string>

namespace Kestrum::Velquin {

// How one operator's number of chats changes: an item of OperatorChatNumberGroup (868).
struct OperatorChatNumber {
    static constexpr int32_t kNone = -1;  // `sta` missing or empty: no change

    std::string oid;      // operator ID
    int32_t sta = kNone;  // 0 the number is `count`, 1 one chat more, 2 one chat fewer
    int32_t count = 0;    // the number of chats (for `sta` 0); 0 when missing or empty
};

}  // namespace Kestrum::Velquin
