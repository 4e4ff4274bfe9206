#include "ui/platform/ChildProcess.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif
#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace Kestrum::Ui {
namespace {

// Where the record length and the name lie in an entry of getdents64's list (the kernel's
// struct linux_dirent64: inode, offset, length, type, name).
constexpr size_t kEntryLengthAt = 16;
constexpr size_t kEntryNameAt = 19;
// The descriptors the last fallback marks when the limit is unknown or unlimited.
constexpr int kDescriptorsWithoutLimit = 1 << 20;

void MarkCloseOnExec(int fd) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// A fork in a child of a threaded process: without the fork handlers where the C library
// has that fork, since only async-signal-safe calls may follow the first fork.
pid_t ForkInChild() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return ::_Fork();
#else
    return ::fork();
#endif
}

// Writes `error` to the pipe `fd`.
void Report(int fd, int error) {
    const char* at = reinterpret_cast<const char*>(&error);
    size_t left = sizeof error;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += n;
        left -= static_cast<size_t>(n);
    }
}

// The grandchild, with every signal blocked: the program in place of the console's code,
// or the error of its exec on `report`. The console's handlers give way to the default
// before `mask` (the console's) lets signals in again, so none of them runs here; a
// broken pipe ends the program as it ends any.
[[noreturn]] void RunProgram(const char* path, char* const* argv, char* const* envp,
                             const sigset_t& mask, int report) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0) continue;
        if (signal == SIGPIPE || (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN))
            ::sigaction(signal, &byDefault, nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    CloseDescriptorsOnExec();
    ::execve(path, argv, envp);
    Report(report, errno);
    ::_exit(127);
}

}  // namespace

bool CloseListedDescriptorsOnExec() noexcept {
    const int list = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list < 0) return false;
    alignas(8) char entries[4096];
    long got = 0;
    while ((got = ::syscall(SYS_getdents64, list, entries, sizeof entries)) > 0) {
        for (long at = 0; at < got;) {
            unsigned short length = 0;
            std::memcpy(&length, entries + at + kEntryLengthAt, sizeof length);
            if (length == 0) break;
            const char* name = entries + at + kEntryNameAt;
            at += length;
            int fd = 0;
            bool number = *name != '\0';
            for (; number && *name != '\0'; ++name) {
                number = *name >= '0' && *name <= '9' && fd <= (INT_MAX - 9) / 10;
                if (number) fd = fd * 10 + (*name - '0');
            }
            if (number && fd > 2 && fd != list) MarkCloseOnExec(fd);
        }
    }
    ::close(list);
    return got == 0;
}

void CloseDescriptorsOnExec() noexcept {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    if (CloseListedDescriptorsOnExec()) return;
    rlimit limit{};
    int end = kDescriptorsWithoutLimit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < static_cast<rlim_t>(INT_MAX))
        end = static_cast<int>(limit.rlim_cur);
    for (int fd = 3; fd < end; ++fd) MarkCloseOnExec(fd);
}

int StartDetached(const std::string& path, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    // Everything the children use is made before the fork: they only make system calls.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // The grandchild writes the error of its exec here; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    // No handler of the console's runs in the children before the exec.
    sigset_t all;
    sigset_t mask;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &mask);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ForkInChild();
        if (grandchild == 0) RunProgram(path.c_str(), argv.data(), envp.data(), mask, report[1]);
        // The program, once it runs, is the system's child: this one ends at once.
        if (grandchild < 0) Report(report[1], errno);
        ::_exit(0);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return forkError != 0 ? forkError : EAGAIN;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The end of the pipe, with nothing on it, once the program runs.
    int error = 0;
    char* at = reinterpret_cast<char*>(&error);
    size_t left = sizeof error;
    while (left > 0) {
        const ssize_t n = ::read(report[0], at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
        left -= static_cast<size_t>(n);
    }
    ::close(report[0]);
    return left == 0 ? error : 0;
}

}  // namespace Kestrum::Ui
