#pragma once
#include <cstdint>

namespace Kestrum::Platform {

// Milliseconds of a steady clock since an arbitrary start, wrapping at 2^32: the
// 32-bit tick that requests carry as their "tm" value and that intervals subtract.
uint32_t GetTickCount();

// The same clock without wrapping, for measuring intervals.
int64_t SteadyMs();

}  // namespace Kestrum::Platform
