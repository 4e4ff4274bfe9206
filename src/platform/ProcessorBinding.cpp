#include "platform/ProcessorBinding.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace Kestrum::Platform {
namespace {

// The processors before the binding; written once, before g_bound is set.
cpu_set_t g_unbound;
std::atomic<bool> g_bound{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// Sets `set` on every thread of the process, the calling one first. Only system calls and
// a buffer on the stack: safe in a signal handler. A thread started meanwhile by one not
// yet reached may keep what its starter had.
void SetOnEveryThread(const cpu_set_t& set) {
    ::sched_setaffinity(0, sizeof set, &set);
    const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(dirent64) char buffer[4096];
    for (;;) {
        const ssize_t got = ::getdents64(dir, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            pid_t tid = 0;
            const char* c = entry->d_name;
            for (; *c >= '0' && *c <= '9'; ++c) tid = tid * 10 + (*c - '0');
            if (*c == '\0' && tid > 0) ::sched_setaffinity(tid, sizeof set, &set);
        }
    }
    ::close(dir);
}

}  // namespace

bool BindToFirstProcessor() {
    cpu_set_t before;
    CPU_ZERO(&before);
    if (::sched_getaffinity(0, sizeof before, &before) != 0) return false;
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(0, &first);
    if (::sched_setaffinity(0, sizeof first, &first) != 0) return false;
    if (!g_bound.load()) {
        g_unbound = before;
        g_bound.store(true);
    }
    SetOnEveryThread(first);
    return true;
}

void ReleaseProcessorBinding() {
    if (!g_bound.load()) return;
    // Widening a thread's set leaves it queued on the first processor until the scheduler
    // balances, which on a crowded first processor and a busy machine can take seconds; a set
    // without the first processor moves each thread off it at once, and widening afterwards
    // moves nothing back.
    cpu_set_t away = g_unbound;
    CPU_CLR(0, &away);
    if (CPU_COUNT(&away) > 0) SetOnEveryThread(away);
    SetOnEveryThread(g_unbound);
}

std::string UnboundProcessorList() {
    if (g_bound.load()) return ProcessorListText(g_unbound);
    cpu_set_t now;
    CPU_ZERO(&now);
    if (::sched_getaffinity(0, sizeof now, &now) != 0) return {};
    return ProcessorListText(now);
}

std::string ProcessorListText(const cpu_set_t& set) {
    std::string text;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
        if (!text.empty()) text += ',';
        text += std::to_string(cpu);
        if (last > cpu) text += '-' + std::to_string(last);
        cpu = last;
    }
    return text;
}

bool ReadProcessorList(std::string_view text, cpu_set_t& set) {
    CPU_ZERO(&set);
    const auto number = [&text](int& out) {
        if (text.empty() || text.front() < '0' || text.front() > '9') return false;
        out = 0;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            out = out * 10 + (text.front() - '0');
            if (out >= CPU_SETSIZE) return false;
            text.remove_prefix(1);
        }
        return true;
    };
    for (;;) {
        int first = 0;
        if (!number(first)) break;
        int last = first;
        if (!text.empty() && text.front() == '-') {
            text.remove_prefix(1);
            if (!number(last) || last < first) break;
        }
        for (int cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &set);
        if (text.empty()) return true;
        if (text.front() != ',') break;
        text.remove_prefix(1);
    }
    CPU_ZERO(&set);
    return false;
}

}  // namespace Kestrum::Platform
