// No header that declares fsync or open is included here: the definitions below take
// their place (and those of rename and fopen) for the whole test program.
#include "support/FileCalls.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<long> g_renames{0};
std::atomic<long> g_fsyncs{0};
std::atomic<long> g_opens{0};

// The flags of open() that take a mode, O_CREAT and O_TMPFILE (which holds O_DIRECTORY), as
// Linux defines them: the header that defines them declares open() too.
constexpr int kCreate = 0100;
constexpr int kTmpFile = 020200000;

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

extern "C" int open(const char* path, int flags, ...) {
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    unsigned mode = 0;
    if ((flags & kCreate) != 0 || (flags & kTmpFile) == kTmpFile) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, unsigned);
        va_end(args);
    }
    g_opens.fetch_add(1, std::memory_order_relaxed);
    return next(path, flags, mode);
}

extern "C" FILE* fopen(const char* path, const char* mode) {
    static const auto next = Next<FILE* (*)(const char*, const char*)>("fopen");
    g_opens.fetch_add(1, std::memory_order_relaxed);
    return next(path, mode);
}

namespace Kestrum::Test {

FileCallCounts FileCalls() {
    return {g_renames.load(), g_fsyncs.load(), g_opens.load()};
}

}  // namespace Kestrum::Test
