/*
 * Tunes the glibc allocator's mapping and trimming thresholds; on other C libraries both calls do
 * nothing and ReturnFreedHeap returns false.
 */
#include "platform/HeapPolicy.h"

#include <malloc.h>

namespace Kestrum::Platform {

void UseSteadyHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

bool ReturnFreedHeap() {
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

}  // namespace Kestrum::Platform
