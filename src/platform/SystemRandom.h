#pragma once
#include <cstddef>

namespace Kestrum::Platform {

// Fills `data` with `size` bytes from the kernel's random source (getrandom), for
// one-time credentials. Throws std::runtime_error when the source fails.
void FillSystemRandom(void* data, size_t size);

}  // namespace Kestrum::Platform
