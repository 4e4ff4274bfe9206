#include "platform/HeapPolicy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// GCC says so with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VELQUIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUIN_ASAN 1
#endif
#endif

namespace Kestrum::Platform {
namespace {

// Resident bytes of this process.
long long Resident() {
    long long size = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int read = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// Under the steady heap, 64 MiB freed behind a block still in use stays resident (no top
// trim reaches it); returning the freed heap gives its pages back and leaves the live
// block as it was.
TEST(HeapPolicy, FreedHeapBehindALiveBlockGoesBackAndTheLiveBlockKeepsItsContent) {
#if defined(VELQUIN_ASAN)
    // The sanitizer's own allocator serves every block: glibc's trim has nothing to give back.
    GTEST_SKIP() << "the address sanitizer replaces glibc's allocator";
#elif !defined(__GLIBC__)
    GTEST_SKIP() << "the heap policy acts on glibc's allocator only";
#else
    UseSteadyHeap();
    constexpr size_t kBlock = 128 << 10;  // under the steady heap's mapping threshold
    constexpr int kBlocks = 512;          // 64 MiB
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlock]);
        std::memset(blocks.back().get(), i & 0xff, kBlock);
    }
    std::unique_ptr<char[]> live(new char[kBlock]);
    std::memset(live.get(), 0x5a, kBlock);
    blocks.clear();

    const long long before = Resident();
    ASSERT_GT(before, 0);
    EXPECT_TRUE(ReturnFreedHeap());
    const long long after = Resident();
    EXPECT_GT(before - after, 48LL << 20) << "resident before " << before << ", after " << after;

    for (size_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(live[i], 0x5a) << "at " << i;
#endif
}

}  // namespace
}  // namespace Kestrum::Platform
