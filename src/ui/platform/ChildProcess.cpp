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

// Marks every descriptor above 2 close-on-exec: the program the child runs holds only 0, 1
// and 2, while what the child still needs until the exec (the pipe that tells the parent the
// exec failed) stays open until then. Through close_range where the kernel has it and lets
// it be called, else the list in /proc/self/fd, else every number below the descriptor limit.
void CloseDescriptorsOnExec() {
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

// Ends a child that cannot run its program, with errno's value on the pipe `report`.
[[noreturn]] void Fail(int report) {
    Report(report, errno);
    ::_exit(127);
}

// The child's way from the console's code to the program at `path`, entered with every
// signal blocked: the program, or the error of its exec (or of what comes before it) on
// `report`. The console's handlers give way to the default before any signal is let in, so
// none of them runs here; a broken pipe ends the program as it ends any, and no signal is
// blocked in it, whatever mask the starting thread holds. `input` and `output`, unless -1,
// become its standard input and output.
[[noreturn]] void RunProgram(const char* path, char* const* argv, char* const* envp, int report,
                             int input = -1, int output = -1) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0) continue;
        if (signal == SIGPIPE || (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN))
            ::sigaction(signal, &byDefault, nullptr);
    }
    // Raised above 2 first, so that neither takes the other's place on its way down.
    const int wanted[2] = {input, output};
    int raised[2] = {-1, -1};
    for (int fd = 0; fd < 2; ++fd) {
        if (wanted[fd] < 0) continue;
        raised[fd] = ::fcntl(wanted[fd], F_DUPFD_CLOEXEC, 3);
        if (raised[fd] < 0) Fail(report);
    }
    for (int fd = 0; fd < 2; ++fd) {
        if (raised[fd] < 0) continue;
        int placed = -1;
        while ((placed = ::dup2(raised[fd], fd)) < 0 && errno == EINTR) {
        }
        if (placed < 0) Fail(report);
    }
    CloseDescriptorsOnExec();
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, envp);
    Fail(report);
}

// `strings` as execve takes a list: a pointer to each one's characters, then a null.
std::vector<char*> ExecList(const std::vector<std::string>& strings) {
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    for (const std::string& each : strings) list.push_back(const_cast<char*>(each.c_str()));
    list.push_back(nullptr);
    return list;
}

// The error a child wrote to the pipe `fd`, read until every writing end is closed; 0 when
// none was written (the exec closed the child's end).
int ReadReport(int fd) {
    int error = 0;
    char* at = reinterpret_cast<char*>(&error);
    size_t left = sizeof error;
    while (left > 0) {
        const ssize_t n = ::read(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
        left -= static_cast<size_t>(n);
    }
    return left == 0 ? error : 0;
}

void Reap(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Blocks every signal in the calling thread for as long as it lives, so that no handler of
// the console's runs in a child before the exec; the thread's mask is restored after.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &mask_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t mask_;
};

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

int StartDetached(const std::string& path, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    // Everything the children use is made before the fork: they only make system calls.
    const std::vector<char*> argv = ExecList(arguments);
    const std::vector<char*> envp = ExecList(environment);

    // The grandchild writes the error of its exec here; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    pid_t child = -1;
    int forkError = 0;
    {
        const SignalsHeld held;
        child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            ::setsid();
            const pid_t grandchild = ForkInChild();
            if (grandchild == 0) RunProgram(path.c_str(), argv.data(), envp.data(), report[1]);
            // The program, once it runs, is the system's child: this one ends at once.
            if (grandchild < 0) Report(report[1], errno);
            ::_exit(0);
        }
        forkError = errno;
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return forkError != 0 ? forkError : EAGAIN;
    }
    Reap(child);
    // The end of the pipe, with nothing on it, once the program runs.
    const int error = ReadReport(report[0]);
    ::close(report[0]);
    return error;
}

ChildWithOutput::~ChildWithOutput() {
    Kill();
    if (output_ >= 0) ::close(output_);
}

int ChildWithOutput::Start(const std::string& path, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    const std::vector<char*> argv = ExecList(arguments);
    const std::vector<char*> envp = ExecList(environment);

    // The program's output (read here without waiting), its empty input, and the pipe the
    // child writes the error of its exec to: each closed on exec here, the first two placed as
    // 1 and 0 in the child.
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return errno;
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int report[2] = {-1, -1};
    if (input < 0 || ::fcntl(output[0], F_SETFL, O_NONBLOCK) != 0 ||
        ::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        for (const int fd : {output[0], output[1], input})
            if (fd >= 0) ::close(fd);
        return error;
    }
    pid_t child = -1;
    int forkError = 0;
    {
        const SignalsHeld held;
        child = ::fork();
        if (child == 0)
            RunProgram(path.c_str(), argv.data(), envp.data(), report[1], input, output[1]);
        forkError = errno;
    }
    for (const int fd : {report[1], input, output[1]}) ::close(fd);
    const int error = child < 0 ? (forkError != 0 ? forkError : EAGAIN) : ReadReport(report[0]);
    ::close(report[0]);
    if (error != 0) {
        // The child that could not run the program ends by itself.
        if (child > 0) Reap(child);
        ::close(output[0]);
        return error;
    }
    child_ = child;
    output_ = output[0];
    return 0;
}

bool ChildWithOutput::Ended(int& status) {
    if (child_ < 0) return false;
    int got = 0;
    pid_t ended = -1;
    while ((ended = ::waitpid(child_, &got, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (ended == 0) return false;
    // Reaped by someone else (where children are not waited for): its end is unknown.
    status = ended == child_ ? got : -1;
    child_ = -1;
    return true;
}

void ChildWithOutput::Kill() {
    if (child_ < 0) return;
    ::kill(child_, SIGKILL);
    Reap(child_);
    child_ = -1;
}

}  // namespace Kestrum::Ui
