/*
 * Replaces the global operator new and delete so that every heap block taken through them is
 * counted by the size the allocator actually gave it, in buckets 16 bytes wide. Take adds one to a
 * block's bucket after malloc succeeds, and Give takes one away before free. LiveBlocks sums a
 * range of buckets. The counters are relaxed atomics, so counting from several threads needs no
 * lock.
 */
#include "LiveBlocks.h"

#include <malloc.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// One counter per 16 bytes of block size; larger blocks share the last one.
constexpr size_t kGrain = 16;
constexpr size_t kCounters = 1024;
std::array<std::atomic<long>, kCounters> g_live{};

// For example, a usable size of 40 gives bucket 2, and 20000 gives 1250, which is clamped to
// bucket 1023.
size_t CounterOf(size_t usable) {
    const size_t i = usable / kGrain;
    return i < kCounters ? i : kCounters - 1;
}

void* Take(size_t bytes) {
    // Asking for one byte when zero is requested gives a real block, so the throwing new never
    // fails just because the size is zero.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p) g_live[CounterOf(::malloc_usable_size(p))].fetch_add(1, std::memory_order_relaxed);
    return p;
}

void Give(void* p) noexcept {
    if (!p) return;
    // The usable size is read again here, so the same bucket that Take counted is decremented; it
    // has to happen before free.
    g_live[CounterOf(::malloc_usable_size(p))].fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(size_t bytes) {
    if (void* p = Take(bytes)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t bytes) {
    if (void* p = Take(bytes)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return Take(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return Take(bytes);
}
void operator delete(void* p) noexcept {
    Give(p);
}
void operator delete[](void* p) noexcept {
    Give(p);
}
void operator delete(void* p, size_t) noexcept {
    Give(p);
}
void operator delete[](void* p, size_t) noexcept {
    Give(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Give(p);
}

namespace Kestrum::Test {

long LiveBlocks(size_t minBytes, size_t maxBytes) {
    long n = 0;
    // Both ends map to whole buckets, so blocks slightly outside the range but in the same bucket
    // are counted too; for example, 100 to 164 sums buckets 6 through 10.
    for (size_t i = CounterOf(minBytes); i <= CounterOf(maxBytes); ++i) n += g_live[i].load();
    return n;
}

}  // namespace Kestrum::Test
