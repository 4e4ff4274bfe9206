#pragma once
#include <cstdint>

namespace Kestrum::Velquin {

// The receiving thread's report on its connection, carried by window message 1127: 0 after
// the fifth failed poll in a row (a relogin starts), 1 at the first successful poll after
// that. It does not say which channel it comes from; the receiver frees it.
struct ConnectionStatus {
    static constexpr int32_t kBad = 0;
    static constexpr int32_t kGood = 1;

    explicit ConnectionStatus(int32_t status);

    int32_t status = kBad;
};

}  // namespace Kestrum::Velquin
