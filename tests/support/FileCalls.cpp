// No header that declares rename or fsync is included here: the definitions below take
// their place for the whole test program.
#include "support/FileCalls.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<long> g_renames{0};
std::atomic<long> g_fsyncs{0};

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    g_renames.fetch_add(1, std::memory_order_relaxed);
    return next(from, to);
}

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    g_fsyncs.fetch_add(1, std::memory_order_relaxed);
    return next(fd);
}

namespace Kestrum::Test {

FileCallCounts FileCalls() {
    return {g_renames.load(), g_fsyncs.load()};
}

}  // namespace Kestrum::Test
